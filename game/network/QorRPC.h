#pragma once
// The game's RPC plug-in: the twelve messages peers exchange during a session (the car
// state, seven race events, four lobby messages), framed and sent with their priorities,
// reliabilities and channels, and one receive handler per message. A peer's message is
// outside input: each handler reads every field with a checked read and acts only on what
// the sender may speak for (its own car, its own slot; the slot list and the track only from
// the elected host); anything else is logged and changes nothing. It also replays each
// remote car from its history of received states (ApplyRemoteState, once per frame).
#include <cstdint>

#include "game/network/QorFinishCheck.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/RakNetTypes.h"
#include "runtime/online/RaknetRPC.h"

class QorVehicle;

class QorRPC : public Brenmor::Network::RaknetRPC {
public:
    // Message ids: the message byte is 134 + id.
    enum MessageId : int {
        MSG_VehicleState = 0,
        MSG_CheckPoint = 1,
        MSG_SpectatorTarget = 2,
        MSG_BreakableForce = 3,
        MSG_PenaltyTime = 4,
        MSG_RaceTimout = 5,
        MSG_RaceFinished = 6,
        MSG_LobbySlots = 7,
        MSG_LobbySlot = 8,
        MSG_EveryOneReadyCancelled = 9,
        MSG_LobbyTrack = 10,
        MSG_RaceGiveUp = 11,
        MSG_JoinProof = 12,
        kMessageCount = 13,
    };
    // Log channel of the session's lines.
    static constexpr int kLogChannel = 0;
    // The end-of-race countdown a received race time-out starts (s).
    static constexpr float kRaceTimeOutSeconds = 60.f;

    explicit QorRPC(Brenmor::Network::RaknetNetworkManager* pManager);
    ~QorRPC() override;

    // Frames the payload (for id 0 the time stamp first) and hands it to the peer.
    uint32_t Send(int iId, const RakNet::BitStream& payload, RakNet::PacketPriority ePriority,
                  RakNet::PacketReliability eReliability, char cChannel, const RakNet::AddressOrGUID& target,
                  bool bBroadcast) override;
    // The slot's car state; nothing when the race manager has no car for the slot.
    void SendVehicleState(Brenmor::Network::RaknetNetworkManager* pManager, const RakNet::AddressOrGUID& target,
                          int iSlot) override;
    // One frame of the remote car's replay (frame time in s).
    void ApplyRemoteState(float fFrameTime, int iSlot) override;
    void QorRPC_CheckPoint_Send(const RakNet::AddressOrGUID& target, int iAction, int iFlag, int iCheckPoint,
                                int iVehicle, int iTime) override;
    void QorRPC_SpectatorTarget_Send(const RakNet::AddressOrGUID& target, bool bWatched) override;
    void QorRPC_BreakableForce_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iPosition,
                                    float fForce) override;
    void QorRPC_PenaltyTime_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iTime) override;
    void QorRPC_RaceTimout_Send(Brenmor::Network::RaknetNetworkManager* pManager) override;
    void QorRPC_RaceFinished_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iTime) override;
    // The local player gave his race up (sent before his finish without a time).
    void QorRPC_RaceGiveUp_Send(const RakNet::AddressOrGUID& target) override;
    void QorRPC_LobbySlots_Send(Brenmor::Network::RaknetNetworkManager* pManager) override;
    void QorRPC_LobbySlot_Send(Brenmor::Network::RaknetNetworkManager* pManager,
                               const RakNet::AddressOrGUID& host) override;
    void QorRPC_EveryOneReadyCancelled_Send(Brenmor::Network::RaknetNetworkManager* pManager) override;
    // An online room's joiner: the platform's join proof, to the room's host (nothing without one).
    void QorRPC_JoinProof_Send(Brenmor::Network::RaknetNetworkManager* pManager,
                               const RakNet::AddressOrGUID& host) override;
    void QorRPC_LobbyTrack_Send(Brenmor::Network::RaknetNetworkManager* pManager, bool bResetReady) override;

    // The frame of a message: [27][time, big-endian] for id 0, then 134 + id, then the
    // payload's bits (the peer pads the last byte with zeros).
    static void BuildFrame(int iId, const RakNet::BitStream& payload, uint32_t uTime, RakNet::BitStream& frame);
    // The race manager's car of a slot, or null.
    static QorVehicle* FindSlotCar(int iSlot);
    // A racer's connection closed: whoever comes back with its GUID is a new member.
    void OnClosedConnection(const RakNet::SystemAddress& systemAddress, RakNet::RakNetGUID rakNetGUID,
                            int lostConnectionReason) override;
    // What this game saw of the current race's runs (the finish rule's facts).
    QorFinishWatch& GetFinishWatch() { return m_finishWatch; }

protected:
    // Hands a framed message to the peer (the plug-in's unified send); tests record it.
    virtual uint32_t SendFrame(const RakNet::BitStream& frame, RakNet::PacketPriority ePriority,
                               RakNet::PacketReliability eReliability, char cChannel,
                               const RakNet::AddressOrGUID& target, bool bBroadcast);
    // The peer clock (ms).
    virtual uint32_t Now() const;
    // What the session knows of the sender and of this peer; tests answer without a peer.
    virtual int SenderSlot(const RakNet::Packet& packet) const;
    virtual bool IsSenderHost(const RakNet::Packet& packet) const;
    virtual bool IsLocalHost() const;
    virtual int LocalSlot() const;
    virtual RakNet::RakNetGUID LocalGuid() const;
    // The measured round trip to the sender (ms), 0 when unknown.
    virtual int SenderDelayMs(const RakNet::Packet& packet) const;
    // Brings the finish watch up to date with the session's state and this game's race.
    void WatchRace();
    // Why a finish (or an end-line crossing) of the sender's car at iClaimMs cannot have been
    // driven, or null; bAtEndLine: the crossing itself, whose id must follow the checkpoints.
    const char* FinishFault(const RakNet::Packet& packet, int iSlot, int iClaimMs, int iEndLineId, bool bAtEndLine);

    // The checks every received message passes before it changes anything; each failure
    // writes one warning naming the sender and what was wrong.
    // The sender's slot, or -1 (logged) when it holds none.
    int RequireSenderSlot(const RakNet::Packet& packet, const char* pMessage) const;
    // Whether the message's 4-bit vehicle index names the sender's own car (false, logged,
    // for another car or a car driven here); the car is null when the race has none for it.
    bool RequireSenderCar(const RakNet::Packet& packet, int iVehicle, const char* pMessage, QorVehicle*& pCar) const;
    // Writes the dropped-message warning.
    static void Refuse(const RakNet::Packet& packet, const char* pMessage, const char* pReason);

private:
    // Receive handlers: entry n of the table handles message n.
    static void Receive_VehicleState(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_CheckPoint(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_SpectatorTarget(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_BreakableForce(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_PenaltyTime(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_RaceTimout(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_RaceFinished(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_LobbySlots(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_LobbySlot(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_EveryOneReadyCancelled(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_LobbyTrack(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_RaceGiveUp(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static void Receive_JoinProof(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static const Handler s_aHandlers[kMessageCount];
    QorFinishWatch m_finishWatch;
};
