/*
 * Runs one ENet host as a peer: Startup binds the socket and makes the connection records, Receive
 * drives the network and the plug-ins, and SendRaw hands outgoing data to the chosen connections.
 * Incoming messages wait in m_dIncoming until the plug-ins have seen them, then in m_dOutgoing
 * until the caller reads them. Receive has to be called regularly, even when no message is
 * expected, because it services the host and ticks the plug-ins. A null m_pHost means the peer is
 * stopped. Plug-ins and peer point at each other without ownership, so each side clears the link
 * when it goes away.
 */
#include "platform/online/peer/RakPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "platform/core/Log.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/PluginInterface2.h"
#include "platform/online/peer/RakPeerWire.h"

namespace RakNet {

using namespace PeerWire;

namespace {

// Which peer owns an ENet host, for the raw-datagram hook (main thread only).
std::vector<std::pair<ENetHost*, RakPeer*>>& HostOwners()
{
    // Startup adds an entry once its host exists, and Shutdown removes it before the host is
    // destroyed.
    static std::vector<std::pair<ENetHost*, RakPeer*>> s_vOwners;
    return s_vOwners;
}

// ENet passes its intercept callback the host but no user pointer, hence the lookup. Returning 0
// lets ENet process the datagram as usual, which is also the result for a host without an entry.
int ENET_CALLBACK InterceptHook(ENetHost* host, ENetEvent*)
{
    for (const auto& owner : HostOwners())
        if (owner.first == host)
            return owner.second->InterceptDatagram(host);
    return 0;
}

bool InitialiseEnetOnce()
{
    // The static initialiser runs once per process and its result is kept, so a failed
    // initialisation also fails every later Startup. Deinitialisation waits for process exit
    // because several peers may share the library.
    static const bool s_bReady = [] {
        if (enet_initialize() != 0)
            return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return s_bReady;
}

// Whether a UDP bind of the port fails because something holds it.
bool PortInUse(const ENetAddress& address)
{
    // Without a probe socket the cause stays unknown, and the caller then reports a plain bind
    // failure.
    const int iSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (iSocket < 0)
        return false;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    // ENet keeps the port in host order but the host address in network order, so only the port is
    // converted.
    sin.sin_port = htons(address.port);
    sin.sin_addr.s_addr = address.host;
    // errno is read in the same expression as the bind, before close can overwrite it.
    const bool bInUse = ::bind(iSocket, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0 && errno == EADDRINUSE;
    ::close(iSocket);
    return bInUse;
}

} // namespace

RakPeer::RakPeer() = default;

RakPeer::~RakPeer()
{
    // The plug-ins are still attached here, so they hear OnRakPeerShutdown. With a duration of 0
    // there is no wait for acknowledgements.
    Shutdown(0, 0, LOW_PRIORITY);
    // A plug-in that outlives the peer must not keep the pointer, or its destructor would call
    // DetachPlugin on a dead object. OnDetach is not called on this path.
    for (PluginInterface2* plugin : m_vPlugins)
        plugin->SetRakPeerInterface(nullptr);
}

// Checks the arguments, creates the host, resets the state of the previous run and tells the
// plug-ins last, when the GUID and the connection records are ready. A failed return leaves
// m_pHost null, so Startup can be called again, for example with another port.
StartupResult RakPeer::Startup(unsigned int maxConnections, SocketDescriptor* socketDescriptors,
                               unsigned int socketDescriptorCount, int)
{
    if (m_pHost != nullptr)
        return RAKNET_ALREADY_STARTED;
    if (socketDescriptors == nullptr || socketDescriptorCount == 0)
        return INVALID_SOCKET_DESCRIPTORS;
    if (maxConnections == 0 || maxConnections > 255)
        return INVALID_MAX_CONNECTIONS;
    if (!InitialiseEnetOnce())
        return STARTUP_OTHER_FAILURE;

    // Only the first descriptor is used, whatever the count says.
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = socketDescriptors[0].port;
    if (socketDescriptors[0].hostAddress[0] != '\0' &&
        enet_address_set_host_ip(&address, socketDescriptors[0].hostAddress) != 0)
        return INVALID_SOCKET_DESCRIPTORS;
    // one ENet slot beyond the limit, so that a refused caller can be told why, and spare
    // ones for strangers knocking (refused, closed, not yet reported): a crowd of them never
    // leaves ENet without a peer for a player's connect
    m_pHost = enet_host_create(&address, maxConnections + 1 + kSpareEnetPeers, kChannelCount, 0, 0);
    if (m_pHost == nullptr) {
        // Port 0 asks for any free port, so it cannot be the one in use and needs no probe.
        const bool bInUse = address.port != 0 && PortInUse(address);
        // A port in use is routine (another game on this machine holds it; the caller tries the
        // next one), so it is only an info line; any other bind failure is worth a warning.
        QMU_LOG(bInUse ? Brenmor::Core::LOG_INFO : Brenmor::Core::LOG_WARNING, 0, "peer: cannot bind UDP port %u%s",
                unsigned(address.port), bInUse ? " (in use)" : "");
        return bInUse ? SOCKET_PORT_ALREADY_IN_USE : SOCKET_FAILED_TO_BIND;
    }
    m_pHost->intercept = InterceptHook;
    m_pHost->maximumPacketSize = m_limits.uMaxPacketBytes;
    m_pHost->maximumWaitingData = m_limits.uMaxWaitingBytes;
    // One entry for each ENet peer, not for each connection: with maxConnections 8 this has 9 +
    // kSpareEnetPeers entries, while m_vRemotes below has 9.
    m_vForeignSince.assign(m_pHost->peerCount, 0);
    m_socketRates.Clear();
    m_addressRates.Clear();
    m_pongRates.Clear();
    m_pongRatesInAll.Clear();
    m_uEarlyBytesInAll = 0;
    m_uBytesSent = m_uBytesReceived = m_uDatagramsSent = m_uDatagramsReceived = 0;
    HostOwners().emplace_back(m_pHost, this);
    enet_socket_set_option(m_pHost->socket, ENET_SOCKOPT_BROADCAST, 1);
    // room for what comes between two reads (a frame, or a busy machine's longer pause) when
    // strangers send fast: a full buffer drops whatever comes next, a player's ping or data too
    enet_socket_set_option(m_pHost->socket, ENET_SOCKOPT_RCVBUF, static_cast<int>(kReceiveBufferBytes));

    m_vRemotes.assign(maxConnections + 1, Remote{});
    m_uMaxConnections = maxConnections;
    ClearVouches(); // a new socket: nobody is known at it yet
    std::random_device device;
    uint64_t uGuid;
    // Two 32-bit draws make the GUID. The all-ones value is drawn again because it means
    // "unassigned". Each Startup gives the peer a new GUID.
    do {
        uGuid = (uint64_t(device()) << 32) | device();
    } while (uGuid == UNASSIGNED_RAKNET_GUID.g);
    m_myGuid = RakNetGUID(uGuid);
    m_uStartTime = GetTime();
    // Iterates over a copy, since a callback may attach or detach plug-ins and so change
    // m_vPlugins.
    for (PluginInterface2* plugin : std::vector<PluginInterface2*>(m_vPlugins))
        plugin->OnRakPeerStartup();
    return RAKNET_STARTED;
}

// Asks each connection to close after its queued data, waits up to blockDuration ms, cuts off
// whoever is left, then frees the host and both queues. Calling it on a stopped peer does nothing.
// Received messages still waiting in the queues are dropped.
void RakPeer::Shutdown(unsigned int blockDuration, unsigned char, PacketPriority)
{
    if (m_pHost == nullptr)
        return;
    for (Remote& remote : m_vRemotes)
        if (remote.pPeer != nullptr)
            enet_peer_disconnect_later(remote.pPeer, kDisconnectNotice);
    // give the queued messages and the notices a chance to be acknowledged, never longer than asked
    const Time uStart = GetTime();
    ENetEvent event;
    // Looks at every ENet peer, not just those with a connection record, so strangers in the spare
    // slots are waited for too.
    const auto Waiting = [this] {
        for (size_t i = 0; i < m_pHost->peerCount; ++i)
            if (m_pHost->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                return true;
        return false;
    };
    while (Waiting() && GetTime() - uStart < blockDuration) {
        // Slices of at most 5 ms keep the Waiting test fresh. If the deadline passes between the
        // two clock reads, the subtraction wraps to a huge value and the cap still limits the wait
        // to 5 ms.
        const Time uLeft = blockDuration - (GetTime() - uStart);
        if (enet_host_service(m_pHost, &event, uLeft < 5 ? uLeft : 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    // the queued notices go out at least once; whoever still has data queued before its
    // notice gets one last notice, unreliable
    enet_host_flush(m_pHost);
    for (size_t i = 0; i < m_pHost->peerCount; ++i) {
        ENetPeer* peer = &m_pHost->peers[i];
        if (peer->state != ENET_PEER_STATE_DISCONNECTED && peer->state != ENET_PEER_STATE_ZOMBIE) {
            peer->data = nullptr;
            enet_peer_disconnect_now(peer, kDisconnectNotice);
        }
    }
    for (size_t i = 0; i < m_vRemotes.size(); ++i) {
        m_vRemotes[i].pPeer = nullptr;
        ReleaseRecord(i);
    }
    // The entry goes before the host is freed: a later host could be allocated at the same
    // address, and InterceptHook would then find this peer first.
    auto& owners = HostOwners();
    owners.erase(std::remove_if(owners.begin(), owners.end(), [&](const auto& o) { return o.first == m_pHost; }),
                 owners.end());
    // Last chance to read the host's counters. The totals stay readable after the shutdown, until
    // the next Startup resets them.
    CollectTraffic();
    enet_host_destroy(m_pHost);
    m_pHost = nullptr;
    m_vRemotes.clear();
    m_vDoomed.clear();
    m_vForeignSince.clear();
    for (Incoming& item : m_dIncoming)
        DeallocatePacket(item.pPacket);
    m_dIncoming.clear();
    for (Packet* packet : m_dOutgoing)
        DeallocatePacket(packet);
    m_dOutgoing.clear();
    // The peer is already stopped here, so a plug-in's Send returns 0. A packet pushed back now
    // stays queued, and a later Receive still returns it.
    for (PluginInterface2* plugin : std::vector<PluginInterface2*>(m_vPlugins))
        plugin->OnRakPeerShutdown();
}

// Null and a second attach are ignored. The pointer is set before OnAttach so that the plug-in can
// use the peer there. Attaching to a running peer does not call OnRakPeerStartup.
void RakPeer::AttachPlugin(PluginInterface2* plugin)
{
    if (plugin == nullptr || std::find(m_vPlugins.begin(), m_vPlugins.end(), plugin) != m_vPlugins.end())
        return;
    m_vPlugins.push_back(plugin);
    plugin->SetRakPeerInterface(this);
    plugin->OnAttach();
}

// OnDetach runs while the peer pointer is still set, so a plug-in can say goodbye through it. When
// the call comes from the PluginInterface2 destructor, the derived part is already gone and the
// empty base OnDetach runs.
void RakPeer::DetachPlugin(PluginInterface2* plugin)
{
    auto it = std::find(m_vPlugins.begin(), m_vPlugins.end(), plugin);
    if (it == m_vPlugins.end())
        return;
    m_vPlugins.erase(it);
    plugin->OnDetach();
    plugin->SetRakPeerInterface(nullptr);
}

void RakPeer::SetMaximumIncomingConnections(unsigned short numberAllowed)
{
    m_uMaxIncoming = numberAllowed;
}

unsigned short RakPeer::NumberOfConnections() const
{
    unsigned short uCount = 0;
    for (const Remote& remote : m_vRemotes)
        uCount += remote.bConnected ? 1 : 0;
    return uCount;
}

namespace {

// A silent peer is noticed only through an unanswered keep-alive, so the keep-alive comes
// often enough for the loss to show within about the time asked (ENet's default is 500 ms).
void SetPeerTimeout(ENetPeer* peer, Time timeoutMs)
{
    // Limit 0 keeps ENet's default retry limit, while equal minimum and maximum pin the time after
    // which an unanswered peer is dropped.
    enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
    // A quarter of the timeout, held within 50 to 500 ms: 1000 gives 250, 100 gives 50 and 10000
    // gives 500.
    const Time uPing = timeoutMs / 4 < 50 ? 50 : (timeoutMs / 4 > 500 ? 500 : timeoutMs / 4);
    enet_peer_ping_interval(peer, uPing);
}

} // namespace

void RakPeer::ApplyTimeout(ENetPeer* peer) const
{
    SetPeerTimeout(peer, m_uTimeoutMs);
}

// The unassigned address sets the default and applies it to every current link, replacing values
// set for single targets. Any other address changes just that link, and an unknown one changes
// nothing.
void RakPeer::SetTimeoutTime(Time timeMS, const SystemAddress& target)
{
    if (target == UNASSIGNED_SYSTEM_ADDRESS) {
        m_uTimeoutMs = timeMS;
        for (Remote& remote : m_vRemotes)
            if (remote.pPeer != nullptr)
                ApplyTimeout(remote.pPeer);
        return;
    }
    if (Remote* remote = Find(AddressOrGUID(target)))
        SetPeerTimeout(remote->pPeer, timeMS);
}

// numberOfSystems is the array's capacity on entry and the number written on return: with room for
// 2 and 3 connections it returns 2. A null array only counts the connections.
bool RakPeer::GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const
{
    if (numberOfSystems == nullptr)
        return false;
    const unsigned short uCapacity = remoteSystems != nullptr ? *numberOfSystems : 0xFFFF;
    unsigned short uCount = 0;
    for (const Remote& remote : m_vRemotes) {
        if (!remote.bConnected)
            continue;
        if (remoteSystems != nullptr) {
            if (uCount >= uCapacity)
                break;
            remoteSystems[uCount] = remote.address;
        }
        ++uCount;
    }
    *numberOfSystems = uCount;
    return true;
}

// A GUID finds established connections only, so IS_CONNECTING and IS_PENDING can be seen only when
// asking by address. A connection whose ENet peer has left the connected state reports
// IS_DISCONNECTING.
ConnectionState RakPeer::GetConnectionState(const AddressOrGUID systemIdentifier) const
{
    const Remote* remote = Find(systemIdentifier);
    if (remote == nullptr)
        return IS_NOT_CONNECTED;
    if (remote->bConnected)
        return remote->pPeer->state == ENET_PEER_STATE_CONNECTED ? IS_CONNECTED : IS_DISCONNECTING;
    return remote->bOutgoing ? IS_CONNECTING : IS_PENDING;
}

// Returns the next message or null; the caller owns it and gives it back through DeallocatePacket.
// A stopped peer still ticks its plug-ins and hands out what is queued.
Packet* RakPeer::Receive()
{
    if (m_pHost != nullptr) {
        Service();
        CloseDoomed();
        SweepForeignPeers();
        CheckConnectionAttempts();
        CollectTraffic();
    }
    for (PluginInterface2* plugin : std::vector<PluginInterface2*>(m_vPlugins))
        plugin->Update();
    // One packet at a time, as the application reads them: a packet the plug-ins pass on is
    // returned before the plug-ins see the next one, so a connection is known to the
    // application before the plug-ins handle the first data from that peer.
    while (!m_dIncoming.empty() && m_dOutgoing.empty()) {
        // Copied and removed before the plug-ins run, because a callback can change the queue, for
        // instance by shutting the peer down.
        Incoming item = m_dIncoming.front();
        m_dIncoming.pop_front();
        RunPlugins(item);
    }
    if (m_dOutgoing.empty())
        return nullptr;
    Packet* packet = m_dOutgoing.front();
    m_dOutgoing.pop_front();
    return packet;
}

// Passes one packet through the plug-ins in two rounds. The first tells all of them about a
// connection event; the second offers the packet itself until one consumes or keeps it. So a
// plug-in that swallows the packet never hides the event from the others.
void RakPeer::RunPlugins(Incoming& item)
{
    // what the plug-ins deliver while this packet passes comes after it
    std::vector<Packet*> vHeld;
    // The outer list is saved because a plug-in may call Receive from its callback, which nests
    // this method.
    std::vector<Packet*>* pOuter = m_pHeldPushes;
    m_pHeldPushes = &vHeld;
    const std::vector<PluginInterface2*> vPlugins(m_vPlugins);
    Packet* packet = item.pPacket;
    for (PluginInterface2* plugin : vPlugins) {
        if (item.eNote == Incoming::NEW_CONNECTION)
            plugin->OnNewConnection(packet->systemAddress, packet->guid, item.bIncomingConnection);
        else if (item.eNote == Incoming::CLOSED_CONNECTION)
            plugin->OnClosedConnection(packet->systemAddress, packet->guid, item.iReason);
        else if (item.eNote == Incoming::FAILED_ATTEMPT)
            plugin->OnFailedConnectionAttempt(packet, item.iReason);
    }
    for (PluginInterface2* plugin : vPlugins) {
        const PluginReceiveResult eResult = plugin->OnReceive(packet);
        if (eResult == RR_STOP_PROCESSING_AND_DEALLOCATE) {
            DeallocatePacket(packet);
            packet = nullptr;
            break;
        }
        if (eResult == RR_STOP_PROCESSING) {
            // The plug-in owns the packet now, so it is neither queued nor freed here.
            packet = nullptr;
            break;
        }
    }
    if (packet != nullptr)
        m_dOutgoing.push_back(packet);
    // Restored before the loop below, or PushBackPacket would append to vHeld while it is being
    // walked. If P passes while a plug-in pushes H, the caller reads P and then H; in a nested run
    // H moves to the outer list.
    m_pHeldPushes = pOuter;
    for (Packet* held : vHeld)
        PushBackPacket(held, false);
}

// Copies the bytes, so the source buffer can be released afterwards. Without a sender, the address
// and GUID stay unassigned.
Packet* RakPeer::MakePacket(const Remote* sender, const unsigned char* data, size_t length)
{
    Packet* packet = AllocatePacket(static_cast<unsigned int>(length));
    std::memcpy(packet->data, data, length);
    if (sender != nullptr) {
        packet->systemAddress = sender->address;
        packet->guid = sender->guid;
    }
    return packet;
}

Packet* RakPeer::AllocatePacket(unsigned int dataSize)
{
    Packet* packet = new Packet();
    // At least one zeroed byte is allocated, so data[0] can be read even in an empty packet.
    packet->data = new unsigned char[dataSize > 0 ? dataSize : 1]();
    packet->length = dataSize;
    packet->bitSize = dataSize * 8;
    return packet;
}

void RakPeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

// Takes over the packet. A push at the head skips the holding list and is read before the packet
// now passing through the plug-ins; other pushes made meanwhile come after it.
void RakPeer::PushBackPacket(Packet* packet, bool pushAtHead)
{
    if (packet == nullptr)
        return;
    if (pushAtHead)
        m_dOutgoing.push_front(packet);
    else if (m_pHeldPushes != nullptr)
        m_pHeldPushes->push_back(packet);
    else
        m_dOutgoing.push_back(packet);
}

RakPeer::Remote* RakPeer::Find(const AddressOrGUID& target)
{
    return const_cast<Remote*>(static_cast<const RakPeer*>(this)->Find(target));
}

// Records without an ENet peer are skipped, so a result always has a usable pPeer. An address also
// matches a link that is still being set up, while a GUID needs an established one. An undefined
// target finds nothing.
const RakPeer::Remote* RakPeer::Find(const AddressOrGUID& target) const
{
    for (const Remote& remote : m_vRemotes) {
        if (remote.pPeer == nullptr)
            continue;
        if (target.rakNetGuid != UNASSIGNED_RAKNET_GUID) {
            // with both, the one connection with that GUID at that address (a closed one's
            // packet never names another connection that took its GUID since)
            if (remote.bConnected && remote.guid == target.rakNetGuid &&
                (target.systemAddress == UNASSIGNED_SYSTEM_ADDRESS || remote.address == target.systemAddress))
                return &remote;
        } else if (target.systemAddress != UNASSIGNED_SYSTEM_ADDRESS && remote.address == target.systemAddress) {
            return &remote;
        }
    }
    return nullptr;
}

// The unassigned address stands for this peer itself. For a connection the reference points into
// its record, so copy it if the connections may change before it is used.
const RakNetGUID& RakPeer::GetGuidFromSystemAddress(const SystemAddress input) const
{
    if (input == UNASSIGNED_SYSTEM_ADDRESS)
        return m_myGuid;
    for (const Remote& remote : m_vRemotes)
        if (remote.bConnected && remote.address == input)
            return remote.guid;
    return UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeer::GetSystemAddressFromGuid(const RakNetGUID input) const
{
    // The second test keeps an unassigned input from matching a peer that has no GUID of its own
    // yet.
    if (input == m_myGuid && input != UNASSIGNED_RAKNET_GUID)
        return GetMyBoundAddress();
    for (const Remote& remote : m_vRemotes)
        if (remote.bConnected && remote.guid == input)
            return remote.address;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

Time RakPeer::GetRemoteUptime(const RakNetGUID input) const
{
    // uStartedAt is on the local clock, and the unsigned difference survives a wrap: started at
    // 4294967290 and now 10 gives 16 ms. An unknown GUID gives 0.
    for (const Remote& remote : m_vRemotes)
        if (remote.bConnected && remote.guid == input)
            return GetTime() - remote.uStartedAt;
    return 0;
}

int RakPeer::GetAveragePing(const RakNetGUID input) const
{
    for (const Remote& remote : m_vRemotes)
        if (remote.bConnected && remote.guid == input && remote.pPeer != nullptr)
            return static_cast<int>(remote.pPeer->roundTripTime);
    return -1;
}

SystemAddress RakPeer::GetMyBoundAddress() const
{
    if (m_pHost == nullptr)
        return UNASSIGNED_SYSTEM_ADDRESS;
    SystemAddress address = ToSystemAddress(m_pHost->address);
    // The wildcard address is no destination, so loopback stands in for it and the result can be
    // used to connect from the same machine.
    if (m_pHost->address.host == ENET_HOST_ANY)
        address.binaryAddress = htonl(INADDR_LOOPBACK);
    return address;
}

unsigned short RakPeer::GetBoundPort() const
{
    return m_pHost != nullptr ? m_pHost->address.port : 0;
}

uint32_t RakPeer::Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                       char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast)
{
    if (bitStream == nullptr)
        return 0;
    return SendRaw(bitStream->GetData(), bitStream->GetNumberOfBytesUsed(), priority, reliability, orderingChannel,
                   systemIdentifier, broadcast);
}

uint32_t RakPeer::Send(const char* data, const int length, PacketPriority priority, PacketReliability reliability,
                       char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast)
{
    if (data == nullptr || length <= 0)
        return 0;
    return SendRaw(reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(length), priority, reliability,
                   orderingChannel, systemIdentifier, broadcast);
}

// With broadcast, the target is the one connection to leave out, and an undefined target leaves
// out nobody. Without it, the target is the sole receiver. The result is a nonzero receipt if at
// least one connection took the message, otherwise 0; it says nothing about delivery.
uint32_t RakPeer::SendRaw(const unsigned char* data, size_t length, PacketPriority priority,
                          PacketReliability reliability, char orderingChannel, const AddressOrGUID& target,
                          bool broadcast)
{
    if (m_pHost == nullptr || length == 0)
        return 0;
    // char may be signed, so negative values are refused before the cast turns them into large
    // channel numbers.
    if (orderingChannel < 0 || static_cast<unsigned>(orderingChannel) >= kUserChannels) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: channel %d out of range 0..%u, nothing sent",
                int(orderingChannel), kUserChannels - 1);
        return 0;
    }
    // UNRELIABLE may arrive in any order. UNRELIABLE_SEQUENCED sets no flag, and ENet then drops
    // late arrivals. The three reliable kinds are treated alike, as ENet's reliable packets are
    // ordered within their channel.
    enet_uint32 uFlags = 0;
    if (reliability == UNRELIABLE)
        uFlags = ENET_PACKET_FLAG_UNSEQUENCED;
    else if (reliability != UNRELIABLE_SEQUENCED)
        uFlags = ENET_PACKET_FLAG_RELIABLE;
    const Remote* pTarget = Find(target);
    bool bSent = false;
    for (Remote& remote : m_vRemotes) {
        if (!remote.bConnected)
            continue;
        // what goes to everyone does not go to a peer the room's door has not let in yet
        const bool bChosen = broadcast ? &remote != pTarget && !remote.bWithheld : &remote == pTarget;
        if (!bChosen)
            continue;
        // Tested only once a receiver is found, so an oversized message with nobody to get it
        // causes no warning. The first receiver ends the call, so no one gets the message.
        if (length > m_limits.uMaxPacketBytes) {
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: a message of %zu bytes is larger than a peer takes (%zu): not sent",
                    length, m_limits.uMaxPacketBytes);
            return 0;
        }
        ENetPacket* packet = enet_packet_create(data, length, uFlags);
        if (packet == nullptr)
            continue;
        // ENet takes the packet over only on success; after a failure it must be destroyed here.
        // Each receiver has its own packet, so one failure does not affect the others.
        if (enet_peer_send(remote.pPeer, static_cast<enet_uint8>(orderingChannel), packet) != 0) {
            enet_packet_destroy(packet);
            continue;
        }
        bSent = true;
    }
    if (!bSent)
        return 0;
    // Other priorities stay queued until ENet is next serviced or flushed.
    if (priority == IMMEDIATE_PRIORITY)
        enet_host_flush(m_pHost);
    // 0 means "not sent", so the counter skips it when it wraps.
    if (++m_uSendReceipt == 0)
        m_uSendReceipt = 1;
    return m_uSendReceipt;
}

// Moves ENet's 32-bit counters into the wider totals and zeroes them, often enough through Receive
// that they do not overflow.
void RakPeer::CollectTraffic()
{
    if (m_pHost == nullptr)
        return;
    m_uBytesSent += m_pHost->totalSentData;
    m_uBytesReceived += m_pHost->totalReceivedData;
    m_uDatagramsSent += m_pHost->totalSentPackets;
    m_uDatagramsReceived += m_pHost->totalReceivedPackets;
    m_pHost->totalSentData = 0;
    m_pHost->totalReceivedData = 0;
    m_pHost->totalSentPackets = 0;
    m_pHost->totalReceivedPackets = 0;
}

// Adds what ENet has counted since the last CollectTraffic, so the figure is current between two
// Receive calls. The three getters below work the same way.
uint64_t RakPeer::GetBytesSent() const
{
    return m_uBytesSent + (m_pHost != nullptr ? m_pHost->totalSentData : 0);
}

uint64_t RakPeer::GetBytesReceived() const
{
    return m_uBytesReceived + (m_pHost != nullptr ? m_pHost->totalReceivedData : 0);
}

uint64_t RakPeer::GetDatagramsSent() const
{
    return m_uDatagramsSent + (m_pHost != nullptr ? m_pHost->totalSentPackets : 0);
}

uint64_t RakPeer::GetDatagramsReceived() const
{
    return m_uDatagramsReceived + (m_pHost != nullptr ? m_pHost->totalReceivedPackets : 0);
}

} // namespace RakNet
