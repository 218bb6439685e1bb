#pragma once
// The peer: one UDP socket (an ENet host) through which this machine connects to other
// peers, sends them messages on four ordered channels and receives theirs. Nothing runs
// in the background: ENet is serviced inside Receive (and Shutdown), on the main thread.
//
// A connection is reported only once both sides have exchanged a hello (GUID, start time,
// listening port): ID_CONNECTION_REQUEST_ACCEPTED to the side that called Connect,
// ID_NEW_INCOMING_CONNECTION to the other. The wire format is in docs/peer-layer.md.
#include <cstdint>

#include "platform/online/peer/PeerLimits.h"
#include "platform/online/peer/RakNetTypes.h"

namespace RakNet {

class BitStream;
class PluginInterface2;

class RakPeerInterface {
public:
    static RakPeerInterface* GetInstance();
    static void DestroyInstance(RakPeerInterface* peer);

    virtual ~RakPeerInterface() = default;

    // Binds one UDP socket on the first descriptor's port (0: any free port). A taken port
    // gives SOCKET_PORT_ALREADY_IN_USE. Draws this peer's GUID and records its start time.
    virtual StartupResult Startup(unsigned int maxConnections, SocketDescriptor* socketDescriptors,
                                  unsigned int socketDescriptorCount, int threadPriority = -99999) = 0;
    // Sends disconnection notices, services the socket for at most blockDuration ms (less
    // when every notice is acknowledged), then closes it.
    virtual void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0,
                          PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    virtual bool IsActive() const = 0;

    virtual void AttachPlugin(PluginInterface2* plugin) = 0;
    virtual void DetachPlugin(PluginInterface2* plugin) = 0;

    virtual void SetMaximumIncomingConnections(unsigned short numberAllowed) = 0;
    virtual unsigned short GetMaximumIncomingConnections() const = 0;
    // Connections whose hello has arrived.
    virtual unsigned short NumberOfConnections() const = 0;

    // Silence after which a connection counts as lost (UNASSIGNED_SYSTEM_ADDRESS: every
    // connection, now and later).
    virtual void SetTimeoutTime(Time timeMS, const SystemAddress& target) = 0;
    virtual void SetUnreliableTimeout(Time timeoutMS) = 0;
    virtual void SetOccasionalPing(bool doPing) = 0;

    // Non-blocking; the attempt gives up after sendConnectionAttemptCount x
    // timeBetweenSendConnectionAttemptsMS (or timeoutTime when that is larger than 0) and
    // then yields ID_CONNECTION_ATTEMPT_FAILED.
    virtual ConnectionAttemptResult Connect(const char* host, unsigned short remotePort, const char* passwordData,
                                            int passwordDataLength, void* publicKey = nullptr,
                                            unsigned connectionSocketIndex = 0,
                                            unsigned sendConnectionAttemptCount = 12,
                                            unsigned timeBetweenSendConnectionAttemptsMS = 500,
                                            Time timeoutTime = 0) = 0;
    // Never waits. With a notification the remote gets ID_DISCONNECTION_NOTIFICATION,
    // without one it gets ID_CONNECTION_LOST after its time-out.
    virtual void CloseConnection(const AddressOrGUID target, bool sendDisconnectionNotification,
                                 unsigned char orderingChannel = 0,
                                 PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    // *numberOfSystems: in, the capacity of remoteSystems (may be null to count); out, the count.
    virtual bool GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const = 0;
    virtual ConnectionState GetConnectionState(const AddressOrGUID systemIdentifier) const = 0;

    // Services the socket without waiting, runs the plug-ins and returns the next packet
    // for the caller, or null. Give every packet back with DeallocatePacket.
    virtual Packet* Receive() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;
    // For plug-ins that deliver their own packets to the caller: a packet of the length
    // (data zeroed, sender fields unassigned) and a way to queue it for Receive.
    virtual Packet* AllocatePacket(unsigned int dataSize) = 0;
    virtual void PushBackPacket(Packet* packet, bool pushAtHead) = 0;

    virtual RakNetGUID GetMyGUID() const = 0;
    // UNASSIGNED_SYSTEM_ADDRESS gives this peer's own GUID; an unknown address the
    // unassigned GUID.
    virtual const RakNetGUID& GetGuidFromSystemAddress(const SystemAddress input) const = 0;
    virtual SystemAddress GetSystemAddressFromGuid(const RakNetGUID input) const = 0;
    // How long a connected peer has been running, from what its hello said and the time
    // since; 0 for a system not connected.
    virtual Time GetRemoteUptime(const RakNetGUID input) const = 0;
    // The round trip to a connected peer as ENet measures it (ms, a running mean of the
    // acknowledgements' delays); -1 for a system not connected.
    virtual int GetAveragePing(const RakNetGUID input) const = 0;
    // 127.0.0.1 (or the bound address) with the bound port.
    virtual SystemAddress GetMyBoundAddress() const = 0;
    virtual unsigned short GetBoundPort() const = 0;

    // 0 when nothing could be sent (not started, no such connection, empty data, a
    // channel outside 0..3); otherwise a receipt number.
    virtual uint32_t Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                          char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast) = 0;
    virtual uint32_t Send(const char* data, const int length, PacketPriority priority,
                          PacketReliability reliability, char orderingChannel,
                          const AddressOrGUID systemIdentifier, bool broadcast) = 0;

    // Traffic through this peer's socket since Startup (kept after Shutdown until the next
    // Startup): the UDP payload of every datagram ENet sent or took in, ENet's own headers
    // and acknowledgements included. The IP and UDP headers (28 bytes a datagram on IPv4)
    // are not in them: add 28 x the datagram count for the bytes on the wire. LAN pongs this
    // peer sends are not counted; pings it receives are.
    virtual uint64_t GetBytesSent() const = 0;
    virtual uint64_t GetBytesReceived() const = 0;
    virtual uint64_t GetDatagramsSent() const = 0;
    virtual uint64_t GetDatagramsReceived() const = 0;

    // The answer to LAN pings (null or 0 clears it; at most 400 bytes are kept).
    virtual void SetOfflinePingResponse(const char* data, const unsigned int length) = 0;
    virtual void GetOfflinePingResponse(char** data, unsigned int* length) = 0;
    // One unconnected ping datagram (broadcast addresses allowed); answers arrive as
    // ID_UNCONNECTED_PONG packets.
    virtual bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
                      unsigned connectionSocketIndex = 0) = 0;

    // Who a peer is. A GUID is only what a hello says; with the check on, a peer is taken as
    // the GUID it names only when someone this peer trusts vouched for it: the address this
    // game chose to call (the room it joins, a member the lobby service named), the room's
    // host introducing that GUID at that address, or, on the room's host, any newcomer whose
    // GUID nobody holds. A connection nobody vouched for yet is held (not reported, its data
    // kept) until a vouch admits it; a GUID vouched for at another address is refused, logged
    // with both addresses; one still held after the time-out is closed. The first address a
    // GUID was taken at binds it until someone trusted vouches for it elsewhere. Off by default
    // (every hello is taken as it says).
    virtual void SetIdentityCheck(bool on) { (void)on; }
    virtual void VouchForAddress(const SystemAddress& address) { (void)address; }
    virtual void VouchForGuid(const RakNetGUID& guid, const SystemAddress& address)
    {
        (void)guid;
        (void)address;
    }
    virtual void SetAdmitNewcomers(bool admit) { (void)admit; }
    // Forgets every vouch and binding (leaving a room); newcomers are held again.
    virtual void ClearVouches() {}
    // A room whose door is kept by someone else (an online room's platform): each connection
    // that comes in from now on is withheld until ReleaseWithheld names it. A withheld peer
    // gets nothing sent to everyone and the plug-ins do not take it in (the mesh neither
    // introduces it nor counts it a participant); what is sent to it by name still goes.
    virtual void SetWithholdNewcomers(bool withhold) { (void)withhold; }
    virtual bool IsWithheld(const RakNetGUID& guid) const
    {
        (void)guid;
        return false;
    }
    // The door let it in: it is a peer like any other, and the plug-ins hear so.
    virtual void ReleaseWithheld(const RakNetGUID& guid) { (void)guid; }

    // What a stranger can make this peer hold before it is a member: connections, their
    // rate, bytes and unfinished packets (PeerLimits.h; defaults unless set). Set before or
    // after Startup.
    virtual void SetLimits(const PeerLimits& limits) { (void)limits; }
    virtual PeerLimits GetLimits() const { return PeerLimits{}; }
};

} // namespace RakNet
