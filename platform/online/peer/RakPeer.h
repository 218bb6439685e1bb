#pragma once
// The peer over ENet (made by RakPeerInterface::GetInstance). One ENet host; every
// connection has a record whose index is its system index. A connection counts only
// once the other side's hello has arrived; data that overtakes the hello waits in the
// record. Raw LAN ping datagrams share the socket and are taken out by ENet's intercept
// hook before ENet sees them.
//
// RakPeer.cpp: start-up, shut-down, plug-ins, Receive and Send; RakPeerConnections.cpp:
// connecting, the hello, closing and ENet's events; RakPeerOfflinePing.cpp: LAN ping;
// RakPeerGuard.cpp: what strangers can make it hold (PeerLimits).
#include <deque>
#include <string>
#include <vector>

#include <enet/enet.h>

#include "platform/online/peer/RakPeerInterface.h"

namespace RakNet {

class RakPeer final : public RakPeerInterface {
public:
    RakPeer();
    ~RakPeer() override;

    StartupResult Startup(unsigned int maxConnections, SocketDescriptor* socketDescriptors,
                          unsigned int socketDescriptorCount, int threadPriority) override;
    void Shutdown(unsigned int blockDuration, unsigned char orderingChannel,
                  PacketPriority disconnectionNotificationPriority) override;
    bool IsActive() const override { return m_pHost != nullptr; }
    void AttachPlugin(PluginInterface2* plugin) override;
    void DetachPlugin(PluginInterface2* plugin) override;
    void SetMaximumIncomingConnections(unsigned short numberAllowed) override;
    unsigned short GetMaximumIncomingConnections() const override { return m_uMaxIncoming; }
    unsigned short NumberOfConnections() const override;
    void SetTimeoutTime(Time timeMS, const SystemAddress& target) override;
    void SetUnreliableTimeout(Time timeoutMS) override { m_uUnreliableTimeout = timeoutMS; }
    void SetOccasionalPing(bool doPing) override { m_bOccasionalPing = doPing; }
    ConnectionAttemptResult Connect(const char* host, unsigned short remotePort, const char* passwordData,
                                    int passwordDataLength, void* publicKey, unsigned connectionSocketIndex,
                                    unsigned sendConnectionAttemptCount, unsigned timeBetweenSendConnectionAttemptsMS,
                                    Time timeoutTime) override;
    void CloseConnection(const AddressOrGUID target, bool sendDisconnectionNotification,
                         unsigned char orderingChannel, PacketPriority disconnectionNotificationPriority) override;
    bool GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const override;
    ConnectionState GetConnectionState(const AddressOrGUID systemIdentifier) const override;
    Packet* Receive() override;
    uint64_t GetBytesSent() const override;
    uint64_t GetBytesReceived() const override;
    uint64_t GetDatagramsSent() const override;
    uint64_t GetDatagramsReceived() const override;
    void DeallocatePacket(Packet* packet) override;
    Packet* AllocatePacket(unsigned int dataSize) override;
    void PushBackPacket(Packet* packet, bool pushAtHead) override;
    RakNetGUID GetMyGUID() const override { return m_myGuid; }
    const RakNetGUID& GetGuidFromSystemAddress(const SystemAddress input) const override;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID input) const override;
    Time GetRemoteUptime(const RakNetGUID input) const override;
    int GetAveragePing(const RakNetGUID input) const override;
    SystemAddress GetMyBoundAddress() const override;
    unsigned short GetBoundPort() const override;
    uint32_t Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                  char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast) override;
    uint32_t Send(const char* data, const int length, PacketPriority priority, PacketReliability reliability,
                  char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast) override;
    void SetOfflinePingResponse(const char* data, const unsigned int length) override;
    void GetOfflinePingResponse(char** data, unsigned int* length) override;
    bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
              unsigned connectionSocketIndex) override;

    void SetIdentityCheck(bool on) override { m_bIdentityCheck = on; }
    void VouchForAddress(const SystemAddress& address) override;
    void VouchForGuid(const RakNetGUID& guid, const SystemAddress& address) override;
    void SetAdmitNewcomers(bool admit) override;
    void ClearVouches() override;
    void SetWithholdNewcomers(bool withhold) override { m_bWithholdNewcomers = withhold; }
    bool IsWithheld(const RakNetGUID& guid) const override;
    void ReleaseWithheld(const RakNetGUID& guid) override;
    void SetLimits(const PeerLimits& limits) override;
    PeerLimits GetLimits() const override { return m_limits; }

    // ENet's raw-datagram hook: 1 when the datagram was a LAN ping or pong (handled here).
    int InterceptDatagram(ENetHost* host);

private:
    struct Remote {
        ENetPeer* pPeer = nullptr; // null: the record is free
        bool bOutgoing = false;    // this side called Connect
        bool bConnected = false;   // the hello arrived and the connection was reported
        bool bHeld = false;        // the hello arrived, but nobody vouched for its GUID yet
        bool bWithheld = false;    // taken, but the room's door has not let it in yet
        RakNetGUID guid;
        SystemAddress address;
        uint32_t uClockOffset = 0;   // add to the remote's time to get ours (mod 2^32)
        Time uStartedAt = 0;         // when the remote started, in our clock (its hello)
        Time uAttemptDeadline = 0;   // before the hello: the attempt fails (or the caller is dropped) then
        Time uMadeAt = 0;            // when ENet reported the connection (the oldest waiting one goes first)
        std::vector<Packet*> vEarly; // data that overtook the hello
        size_t uEarlyBytes = 0;      // the bytes of vEarly
    };
    // A packet on its way through the plug-ins, and the connection change it reports.
    struct Incoming {
        enum Note { NONE, NEW_CONNECTION, CLOSED_CONNECTION, FAILED_ATTEMPT };
        Packet* pPacket = nullptr;
        Note eNote = NONE;
        bool bIncomingConnection = false;
        int iReason = 0;
    };

    void Service();
    void HandleConnect(ENetPeer* peer, uint32_t data);
    void HandleReceive(ENetPeer* peer, ENetPacket* packet, unsigned channel);
    void HandleDisconnect(ENetPeer* peer, uint32_t data);
    void HandleHello(size_t index, const unsigned char* data, size_t length);
    // The connection is taken as the GUID its hello named (or given up for a live one).
    void Admit(size_t index);
    enum class Verdict { ADMIT, HOLD, REFUSE };
    Verdict Judge(const Remote& remote) const;
    // Closes a connection that said hello but is not taken; the caller of Connect hears of a
    // failed attempt.
    void Refuse(size_t index, uint32_t word);
    // Admits or refuses the held connections a new vouch decides.
    void SettleHeld();
    // bByVouch: someone trusted named the GUID there (it outlives connections); otherwise a
    // connection proved it there, and the binding goes when that connection closes.
    void Bind(const RakNetGUID& guid, const SystemAddress& address, bool bByVouch);
    // Whether someone trusted vouched for the GUID at that address (or for the address).
    bool IsVouchedAt(const RakNetGUID& guid, const SystemAddress& address) const;
    // The connection is a member the room let in: its GUID is bound to its address, and the
    // others held under that GUID are settled by it.
    void BindMember(size_t index);
    // Closes a connection the room's door has not let in yet, whose GUID a vouched caller
    // brings from elsewhere; the caller hears it lost.
    void DropUnproved(size_t index, const SystemAddress& claimant);
    // Forgets the binding a connection made, once no connection holds the GUID there.
    void ReleaseBinding(const RakNetGUID& guid, const SystemAddress& address);
    void CheckConnectionAttempts();
    void SendHello(size_t index);
    void ReleaseRecord(size_t index);
    // Closes the connection at once (what ENet held for it goes now, not when it
    // acknowledges) and frees its record; returns what the record was, without the packets
    // it held, for the report to the caller.
    Remote CloseAtOnce(size_t index, uint32_t reason);
    void Report(unsigned char id, const Remote& remote, Incoming::Note note = Incoming::NONE, int reason = 0);
    void QueueData(Remote& remote, const unsigned char* data, size_t length);
    void FlushEarly(Remote& remote);
    void RunPlugins(Incoming& item);
    Remote* RecordOf(ENetPeer* peer);
    Remote* Find(const AddressOrGUID& target);
    const Remote* Find(const AddressOrGUID& target) const;
    unsigned IncomingCount() const;
    bool HasFreeIncomingSlot() const;
    void ApplyTimeout(ENetPeer* peer) const;

    // RakPeerGuard.cpp. Whether a new incoming connection is taken (rate, room for it: the
    // oldest waiting connection may go to make it); false: refused and closed.
    bool TakeIncoming(ENetPeer* peer, uint32_t data);
    // An incoming connection that has not said hello yet (held ones have).
    bool IsWaiting(const Remote& remote) const { return remote.pPeer != nullptr && !remote.bOutgoing && !remote.bConnected && !remote.bHeld; }
    // Closes a waiting (or held) connection at once, freeing what it held; the caller of
    // Connect hears of a failed attempt.
    void DropStranger(size_t index, const char* pKind, const std::string& sWhy);
    // Keeps data that overtook the hello, within the bounds; false when the connection was
    // closed for sending too much.
    bool HoldEarly(size_t index, const unsigned char* data, size_t length);
    // The raw-datagram check before ENet reads a datagram: 1 to drop it.
    int GuardDatagram(ENetHost* host);
    // The refusal line of a caller past its connect rate (bSocketWithin: its socket's rate
    // held, its address's did not).
    std::string RateRefusal(const SystemAddress& from, bool bSocketWithin) const;
    static bool EnetHasFreePeer(const ENetHost* host);
    // Closes the connections a datagram check found over a bound (after ENet's service).
    void CloseDoomed();
    // A peer ENet let go of (or gave to a new connection) is no longer to be closed.
    void ForgetDoomed(ENetPeer* peer);
    // Resets ENet peers that are nobody's any more (refused, closed) once their grace is over.
    void SweepForeignPeers();
    bool MakeRoomInEnet();
    bool HasEvictableWaiting() const;
    Packet* MakePacket(const Remote* sender, const unsigned char* data, size_t length);
    uint32_t SendRaw(const unsigned char* data, size_t length, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel, const AddressOrGUID& target,
                     bool broadcast);

    ENetHost* m_pHost = nullptr;
    std::vector<Remote> m_vRemotes; // index = system index
    std::vector<PluginInterface2*> m_vPlugins; // not owned, attach order
    std::deque<Incoming> m_dIncoming;          // not yet seen by the plug-ins
    std::deque<Packet*> m_dOutgoing;           // for the caller
    std::vector<Packet*>* m_pHeldPushes = nullptr; // while a packet runs through the plug-ins
    RakNetGUID m_myGuid;
    Time m_uStartTime = 0;
    unsigned m_uMaxConnections = 0;
    unsigned short m_uMaxIncoming = 0;
    Time m_uTimeoutMs = 10000;
    Time m_uUnreliableTimeout = 0;
    bool m_bOccasionalPing = false;
    uint32_t m_uSendReceipt = 0;
    std::vector<unsigned char> m_vPingResponse; // at most kMaxPingResponse bytes
    // Who vouched for whom (SetIdentityCheck); each list bounded, the oldest entry goes first.
    struct Binding {
        RakNetGUID guid;
        SystemAddress address;
        bool bByVouch = false;
    };
    bool m_bIdentityCheck = false;
    bool m_bAdmitNewcomers = false;
    bool m_bWithholdNewcomers = false;
    std::vector<SystemAddress> m_vVouchedAddresses;
    std::vector<Binding> m_vBindings;
    // What strangers may make this peer hold, and what they hold now.
    PeerLimits m_limits;
    ConnectRateTable m_socketRates;
    ConnectRateTable m_addressRates;
    ConnectRateTable m_pongRates{64};       // per address
    ConnectRateTable m_pongRatesInAll{1};   // one key: every ping
    unsigned m_uPassDatagrams = 0;          // datagrams ENet read in its last pass
    // Whether a LAN ping from there is answered now (within the pong rates; spends a token).
    bool TakePong(const SystemAddress& from);
    RefusalLog m_refusals;
    size_t m_uEarlyBytesInAll = 0;
    std::vector<Time> m_vForeignSince; // per ENet peer: since when it is nobody's (0: it is ours or free)
    struct Doomed {
        ENetPeer* pPeer;
        std::string sWhy;
    };
    std::vector<Doomed> m_vDoomed;
    // ENet keeps its totals in 32 bits; they are moved into these at every Receive (and
    // before the socket closes), long before they could wrap.
    void CollectTraffic();
    uint64_t m_uBytesSent = 0;
    uint64_t m_uBytesReceived = 0;
    uint64_t m_uDatagramsSent = 0;
    uint64_t m_uDatagramsReceived = 0;
};

} // namespace RakNet
