#pragma once
// The engine's RPC plug-in: attached to the session's peer, it sees every incoming packet
// before the session manager's packet loop, recognises the game's messages by their
// message byte (134 + message id) and hands each to its receive handler. The engine
// plug-in has no handlers and sends nothing; the game's plug-in installs its table and
// overrides the send operations. It also keeps one remote-car history per slot and a
// queue of messages to send at the start of the next packet loop.
#include <array>
#include <cstdint>
#include <list>
#include <memory>

#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/PluginInterface2.h"
#include "platform/online/peer/RakNetTypes.h"
#include "runtime/online/NetworkSlot.h"
#include "runtime/online/VehicleStateHistory.h"

namespace Brenmor::Network {

class RaknetNetworkManager;

class RaknetRPC : public RakNet::PluginInterface2 {
public:
    using Handler = void (*)(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet);
    static constexpr int kMessageBase = 134; // first user message id

    explicit RaknetRPC(RaknetNetworkManager* pManager);
    ~RaknetRPC() override;

    // A game message (byte 134 + n with a handler n) is handled and stopped here; every
    // other packet goes on to the session manager.
    RakNet::PluginReceiveResult OnReceive(RakNet::Packet* pPacket) override;

    virtual uint32_t Send(int iId, const RakNet::BitStream& payload, RakNet::PacketPriority ePriority,
                          RakNet::PacketReliability eReliability, char cChannel, const RakNet::AddressOrGUID& target,
                          bool bBroadcast)
    {
        return 0;
    }
    virtual void SendVehicleState(RaknetNetworkManager* pManager, const RakNet::AddressOrGUID& target, int iSlot) {}
    virtual void ApplyRemoteState(float fFrameTime, int iSlot) {}
    virtual void QorRPC_CheckPoint_Send(const RakNet::AddressOrGUID& target, int iAction, int iFlag, int iCheckPoint,
                                        int iVehicle, int iTime)
    {
    }
    virtual void QorRPC_SpectatorTarget_Send(const RakNet::AddressOrGUID& target, bool bWatched) {}
    virtual void QorRPC_BreakableForce_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iPosition,
                                            float fForce)
    {
    }
    virtual void QorRPC_PenaltyTime_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iTime) {}
    virtual void QorRPC_RaceTimout_Send(RaknetNetworkManager* pManager) {}
    virtual void QorRPC_RaceFinished_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iTime) {}
    virtual void QorRPC_RaceGiveUp_Send(const RakNet::AddressOrGUID& target) {}
    virtual void QorRPC_LobbySlots_Send(RaknetNetworkManager* pManager) {}
    virtual void QorRPC_LobbySlot_Send(RaknetNetworkManager* pManager, const RakNet::AddressOrGUID& host) {}
    // A joiner of an online room shows the host the join proof the platform gave it.
    virtual void QorRPC_JoinProof_Send(RaknetNetworkManager* pManager, const RakNet::AddressOrGUID& host) {}
    virtual void QorRPC_EveryOneReadyCancelled_Send(RaknetNetworkManager* pManager) {}
    virtual void QorRPC_LobbyTrack_Send(RaknetNetworkManager* pManager, bool bResetReady) {}

    // Every history emptied, its clock set to now.
    void ResetHistories();
    // Queues a message for the start of the next packet loop (the payload is copied).
    void QueueDeferredMessage(int iId, const RakNet::BitStream& payload, RakNet::PacketPriority ePriority,
                              RakNet::PacketReliability eReliability, char cChannel,
                              const RakNet::AddressOrGUID& target);
    // Sends the queued messages through Send (broadcast for an unassigned target) and empties the queue.
    void FlushDeferredMessages();
    void ClearDeferredMessages();
    size_t GetDeferredMessageCount() const { return m_lDeferred.size(); }
    // iSlot 0..7 (the caller checks; another index is logged and answers a scratch history).
    VehicleStateHistory& GetHistory(int iSlot);
    // Null for an index outside 0..7: the form for indexes read from a message.
    VehicleStateHistory* FindHistory(int iSlot);
    RaknetNetworkManager* GetManager() const { return m_pManager; }
    int GetHandlerCount() const { return m_iHandlerCount; }

    // True when both the target's GUID and address are unassigned: "to everyone".
    static bool IsBroadcastTarget(const RakNet::AddressOrGUID& target);

protected:
    // Entry n handles message 134 + n; the table must outlive the plug-in.
    void SetHandlers(const Handler* pTable, int iCount);

private:
    struct DeferredMessage {
        int iId = 0;
        RakNet::PacketPriority ePriority = RakNet::HIGH_PRIORITY;
        RakNet::PacketReliability eReliability = RakNet::RELIABLE_ORDERED;
        char cChannel = 0;
        RakNet::AddressOrGUID target;
        std::unique_ptr<RakNet::BitStream> pPayload;
    };

    RaknetNetworkManager* m_pManager = nullptr;
    const Handler* m_pHandlers = nullptr;
    int m_iHandlerCount = 0;
    std::list<DeferredMessage> m_lDeferred;
    std::array<VehicleStateHistory, kNetworkSlotCount> m_aHistories{};
    VehicleStateHistory m_scratchHistory{};
};

} // namespace Brenmor::Network
