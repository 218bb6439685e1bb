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

namespace RakNet {

namespace {

// ENet channels 0..3 carry the callers' messages; the hello travels on its own channel.
constexpr unsigned kUserChannels = 4;
constexpr unsigned kHelloChannel = 4;
constexpr unsigned kChannelCount = 5;

// The hello: id, version, GUID, sender's clock, ms since its start, listening port.
constexpr unsigned char kHelloId = 0x48;
constexpr unsigned char kHelloVersion = 1;
constexpr size_t kHelloBytes = 1 + 1 + 8 + 4 + 4 + 2;

// The reason word of an ENet disconnect; a time-out gives 0.
constexpr uint32_t kDisconnectNotice = 0x51444E31; // the other side closed on purpose
constexpr uint32_t kRefusedFull = 0x51444E32;      // no free incoming connection
constexpr uint32_t kDuplicate = 0x51444E33;        // the two sides are already connected
constexpr uint32_t kConnectMagic = 0x51504C31;     // the connect request's data word

// LAN discovery datagrams, outside ENet's protocol (docs/peer-layer.md).
constexpr unsigned char kPingMagic[8] = {'P', 'E', 'E', 'R', 'P', 'I', 'N', 'G'};
constexpr unsigned char kPongMagic[8] = {'P', 'E', 'E', 'R', 'P', 'O', 'N', 'G'};
constexpr size_t kPingBytes = 8 + 4 + 1;
constexpr size_t kPongHeaderBytes = 8 + 4;
constexpr unsigned kMaxPingResponse = 400;

// Data that overtakes a hello waits; a sender that floods before its hello loses the rest.
constexpr size_t kMaxEarlyPackets = 256;

void PutU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

uint32_t GetU32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

SystemAddress ToSystemAddress(const ENetAddress& address)
{
    SystemAddress result;
    result.binaryAddress = address.host; // ENet keeps the address in network order
    result.port = address.port;
    return result;
}

// Which peer owns an ENet host, for the raw-datagram hook (main thread only).
std::vector<std::pair<ENetHost*, RakPeer*>>& HostOwners()
{
    static std::vector<std::pair<ENetHost*, RakPeer*>> s_vOwners;
    return s_vOwners;
}

int ENET_CALLBACK InterceptHook(ENetHost* host, ENetEvent*)
{
    for (const auto& owner : HostOwners())
        if (owner.first == host)
            return owner.second->InterceptDatagram(host);
    return 0;
}

bool InitialiseEnetOnce()
{
    static const bool s_bReady = [] {
        if (enet_initialize() != 0)
            return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return s_bReady;
}

bool ResolveHost(const char* host, ENetAddress& address)
{
    if (enet_address_set_host_ip(&address, host) == 0)
        return true;
    return enet_address_set_host(&address, host) == 0;
}

// Whether a UDP bind of the port fails because something holds it.
bool PortInUse(const ENetAddress& address)
{
    const int iSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (iSocket < 0)
        return false;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(address.port);
    sin.sin_addr.s_addr = address.host;
    const bool bInUse = ::bind(iSocket, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0 && errno == EADDRINUSE;
    ::close(iSocket);
    return bInUse;
}

} // namespace

RakPeer::RakPeer() = default;

RakPeer::~RakPeer()
{
    Shutdown(0, 0, LOW_PRIORITY);
    for (PluginInterface2* plugin : m_vPlugins)
        plugin->SetRakPeerInterface(nullptr);
}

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

    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = socketDescriptors[0].port;
    if (socketDescriptors[0].hostAddress[0] != '\0' &&
        enet_address_set_host_ip(&address, socketDescriptors[0].hostAddress) != 0)
        return INVALID_SOCKET_DESCRIPTORS;
    // one ENet slot beyond the limit, so that a refused caller can be told why
    m_pHost = enet_host_create(&address, maxConnections + 1, kChannelCount, 0, 0);
    if (m_pHost == nullptr) {
        const bool bInUse = address.port != 0 && PortInUse(address);
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: cannot bind UDP port %u%s", unsigned(address.port),
                bInUse ? " (in use)" : "");
        return bInUse ? SOCKET_PORT_ALREADY_IN_USE : SOCKET_FAILED_TO_BIND;
    }
    m_pHost->intercept = InterceptHook;
    HostOwners().emplace_back(m_pHost, this);
    enet_socket_set_option(m_pHost->socket, ENET_SOCKOPT_BROADCAST, 1);

    m_vRemotes.assign(maxConnections + 1, Remote{});
    m_uMaxConnections = maxConnections;
    std::random_device device;
    uint64_t uGuid;
    do {
        uGuid = (uint64_t(device()) << 32) | device();
    } while (uGuid == UNASSIGNED_RAKNET_GUID.g);
    m_myGuid = RakNetGUID(uGuid);
    m_uStartTime = GetTime();
    for (PluginInterface2* plugin : std::vector<PluginInterface2*>(m_vPlugins))
        plugin->OnRakPeerStartup();
    return RAKNET_STARTED;
}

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
    const auto Waiting = [this] {
        for (size_t i = 0; i < m_pHost->peerCount; ++i)
            if (m_pHost->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                return true;
        return false;
    };
    while (Waiting() && GetTime() - uStart < blockDuration) {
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
    auto& owners = HostOwners();
    owners.erase(std::remove_if(owners.begin(), owners.end(), [&](const auto& o) { return o.first == m_pHost; }),
                 owners.end());
    enet_host_destroy(m_pHost);
    m_pHost = nullptr;
    m_vRemotes.clear();
    for (Incoming& item : m_dIncoming)
        DeallocatePacket(item.pPacket);
    m_dIncoming.clear();
    for (Packet* packet : m_dOutgoing)
        DeallocatePacket(packet);
    m_dOutgoing.clear();
    for (PluginInterface2* plugin : std::vector<PluginInterface2*>(m_vPlugins))
        plugin->OnRakPeerShutdown();
}

void RakPeer::AttachPlugin(PluginInterface2* plugin)
{
    if (plugin == nullptr || std::find(m_vPlugins.begin(), m_vPlugins.end(), plugin) != m_vPlugins.end())
        return;
    m_vPlugins.push_back(plugin);
    plugin->SetRakPeerInterface(this);
    plugin->OnAttach();
}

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

void RakPeer::ApplyTimeout(ENetPeer* peer) const
{
    enet_peer_timeout(peer, 0, m_uTimeoutMs, m_uTimeoutMs);
}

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
        enet_peer_timeout(remote->pPeer, 0, timeMS, timeMS);
}

ConnectionAttemptResult RakPeer::Connect(const char* host, unsigned short remotePort, const char*, int, void*,
                                         unsigned, unsigned sendConnectionAttemptCount,
                                         unsigned timeBetweenSendConnectionAttemptsMS, Time timeoutTime)
{
    if (m_pHost == nullptr || host == nullptr || host[0] == '\0' || remotePort == 0)
        return INVALID_PARAMETER;
    ENetAddress address{};
    if (!ResolveHost(host, address))
        return CANNOT_RESOLVE_DOMAIN_NAME;
    address.port = remotePort;
    const SystemAddress target = ToSystemAddress(address);
    for (const Remote& remote : m_vRemotes) {
        if (remote.pPeer == nullptr || remote.address != target)
            continue;
        return remote.bConnected ? ALREADY_CONNECTED_TO_ENDPOINT : CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS;
    }
    size_t uFree = 0;
    while (uFree < m_uMaxConnections && m_vRemotes[uFree].pPeer != nullptr)
        ++uFree;
    if (uFree >= m_uMaxConnections) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: no free connection for %s", target.ToString());
        return INVALID_PARAMETER;
    }
    ENetPeer* peer = enet_host_connect(m_pHost, &address, kChannelCount, kConnectMagic);
    if (peer == nullptr)
        return INVALID_PARAMETER;
    ApplyTimeout(peer);
    Remote& remote = m_vRemotes[uFree];
    remote = Remote{};
    remote.pPeer = peer;
    remote.bOutgoing = true;
    remote.address = target;
    remote.address.systemIndex = static_cast<uint16_t>(uFree);
    // the attempt gives up after attempts x interval (at least one interval)
    const unsigned uAttempts = sendConnectionAttemptCount > 0 ? sendConnectionAttemptCount : 1;
    Time uBudget = uAttempts * timeBetweenSendConnectionAttemptsMS;
    if (timeoutTime > uBudget)
        uBudget = timeoutTime;
    remote.uAttemptDeadline = GetTime() + uBudget;
    peer->data = reinterpret_cast<void*>(uFree + 1);
    enet_host_flush(m_pHost);
    return CONNECTION_ATTEMPT_STARTED;
}

void RakPeer::CloseConnection(const AddressOrGUID target, bool sendDisconnectionNotification, unsigned char,
                              PacketPriority)
{
    Remote* remote = Find(target);
    if (remote == nullptr)
        return;
    const size_t uIndex = static_cast<size_t>(remote - m_vRemotes.data());
    const bool bWasConnected = remote->bConnected;
    const RakNetGUID guid = remote->guid;
    const SystemAddress address = remote->address;
    ENetPeer* peer = remote->pPeer;
    peer->data = nullptr; // whatever ENet still reports for it is not ours any more
    remote->pPeer = nullptr;
    if (sendDisconnectionNotification) {
        // after what is already queued for it, so a last message still arrives
        enet_peer_disconnect_later(peer, kDisconnectNotice);
        enet_host_flush(m_pHost); // goes out now; nobody waits for the answer
    } else {
        enet_peer_reset(peer);
    }
    ReleaseRecord(uIndex);
    if (bWasConnected)
        for (PluginInterface2* plugin : std::vector<PluginInterface2*>(m_vPlugins))
            plugin->OnClosedConnection(address, guid, LCR_CLOSED_BY_USER);
}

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

ConnectionState RakPeer::GetConnectionState(const AddressOrGUID systemIdentifier) const
{
    const Remote* remote = Find(systemIdentifier);
    if (remote == nullptr)
        return IS_NOT_CONNECTED;
    if (remote->bConnected)
        return remote->pPeer->state == ENET_PEER_STATE_CONNECTED ? IS_CONNECTED : IS_DISCONNECTING;
    return remote->bOutgoing ? IS_CONNECTING : IS_PENDING;
}

Packet* RakPeer::Receive()
{
    if (m_pHost != nullptr) {
        Service();
        CheckConnectionAttempts();
    }
    for (PluginInterface2* plugin : std::vector<PluginInterface2*>(m_vPlugins))
        plugin->Update();
    while (!m_dIncoming.empty()) {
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

void RakPeer::RunPlugins(Incoming& item)
{
    // what the plug-ins deliver while this packet passes comes after it
    std::vector<Packet*> vHeld;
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
            packet = nullptr;
            break;
        }
    }
    if (packet != nullptr)
        m_dOutgoing.push_back(packet);
    m_pHeldPushes = pOuter;
    for (Packet* held : vHeld)
        PushBackPacket(held, false);
}

void RakPeer::Service()
{
    ENetEvent event;
    while (m_pHost != nullptr && enet_host_service(m_pHost, &event, 0) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: HandleConnect(event.peer, event.data); break;
        case ENET_EVENT_TYPE_RECEIVE:
            HandleReceive(event.peer, event.packet, event.channelID);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: HandleDisconnect(event.peer, event.data); break;
        default: break;
        }
    }
}

RakPeer::Remote* RakPeer::RecordOf(ENetPeer* peer)
{
    const size_t uIndex = reinterpret_cast<size_t>(peer->data);
    if (uIndex == 0 || uIndex > m_vRemotes.size() || m_vRemotes[uIndex - 1].pPeer != peer)
        return nullptr;
    return &m_vRemotes[uIndex - 1];
}

unsigned RakPeer::IncomingCount() const
{
    unsigned uCount = 0;
    for (const Remote& remote : m_vRemotes)
        uCount += (remote.pPeer != nullptr && !remote.bOutgoing) ? 1 : 0;
    return uCount;
}

bool RakPeer::HasFreeIncomingSlot() const
{
    unsigned uUsed = 0;
    for (const Remote& remote : m_vRemotes)
        uUsed += remote.pPeer != nullptr ? 1 : 0;
    return IncomingCount() < m_uMaxIncoming && uUsed < m_uMaxConnections;
}

void RakPeer::HandleConnect(ENetPeer* peer, uint32_t data)
{
    if (Remote* remote = RecordOf(peer)) {
        SendHello(static_cast<size_t>(remote - m_vRemotes.data()));
        return;
    }
    // someone connected to us
    if (!HasFreeIncomingSlot() || data != kConnectMagic) {
        peer->data = nullptr;
        enet_peer_disconnect(peer, kRefusedFull);
        return;
    }
    size_t uFree = 0;
    while (m_vRemotes[uFree].pPeer != nullptr)
        ++uFree;
    Remote& remote = m_vRemotes[uFree];
    remote = Remote{};
    remote.pPeer = peer;
    remote.address = ToSystemAddress(peer->address);
    remote.address.systemIndex = static_cast<uint16_t>(uFree);
    // a caller that never says hello must not hold the slot for ever
    remote.uAttemptDeadline = GetTime() + m_uTimeoutMs;
    peer->data = reinterpret_cast<void*>(uFree + 1);
    ApplyTimeout(peer);
    SendHello(uFree);
}

void RakPeer::SendHello(size_t index)
{
    unsigned char aHello[kHelloBytes];
    aHello[0] = kHelloId;
    aHello[1] = kHelloVersion;
    PutU32(aHello + 2, static_cast<uint32_t>(m_myGuid.g >> 32));
    PutU32(aHello + 6, static_cast<uint32_t>(m_myGuid.g));
    const Time uNow = GetTime();
    PutU32(aHello + 10, uNow);
    PutU32(aHello + 14, uNow - m_uStartTime);
    aHello[18] = static_cast<unsigned char>(GetBoundPort() >> 8);
    aHello[19] = static_cast<unsigned char>(GetBoundPort());
    ENetPacket* packet = enet_packet_create(aHello, sizeof(aHello), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(m_vRemotes[index].pPeer, kHelloChannel, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(m_pHost);
}

void RakPeer::HandleReceive(ENetPeer* peer, ENetPacket* packet, unsigned channel)
{
    Remote* remote = RecordOf(peer);
    if (remote == nullptr || packet->dataLength == 0)
        return;
    const size_t uIndex = static_cast<size_t>(remote - m_vRemotes.data());
    if (channel == kHelloChannel) {
        if (!remote->bConnected)
            HandleHello(uIndex, packet->data, packet->dataLength);
        return;
    }
    if (!remote->bConnected) {
        if (remote->vEarly.size() < kMaxEarlyPackets)
            remote->vEarly.push_back(MakePacket(remote, packet->data, packet->dataLength));
        return;
    }
    QueueData(*remote, packet->data, packet->dataLength);
}

void RakPeer::QueueData(Remote& remote, const unsigned char* data, size_t length)
{
    Packet* packet = MakePacket(&remote, data, length);
    if (packet->data[0] == ID_TIMESTAMP) {
        // the sender's clock becomes ours; a frame too short to hold a time is dropped
        if (packet->length < 5) {
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: timestamped frame of %u bytes from %s dropped",
                    packet->length, remote.address.ToString());
            DeallocatePacket(packet);
            return;
        }
        PutU32(packet->data + 1, GetU32(packet->data + 1) + remote.uClockOffset);
    }
    m_dIncoming.push_back(Incoming{packet});
}

void RakPeer::HandleHello(size_t index, const unsigned char* data, size_t length)
{
    Remote& remote = m_vRemotes[index];
    if (length < kHelloBytes || data[0] != kHelloId || data[1] != kHelloVersion) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: bad hello (%zu bytes) from %s", length,
                remote.address.ToString());
        return;
    }
    const RakNetGUID guid((uint64_t(GetU32(data + 2)) << 32) | GetU32(data + 6));
    const Time uRemoteNow = GetU32(data + 10);
    // the same system twice (or ourselves): keep one connection, the one the lower GUID made
    for (size_t i = 0; i < m_vRemotes.size(); ++i) {
        Remote& other = m_vRemotes[i];
        const bool bDuplicate = i != index && other.bConnected && other.guid == guid;
        if (!bDuplicate && guid != m_myGuid && guid != UNASSIGNED_RAKNET_GUID)
            continue;
        const auto MadeByLower = [&](const Remote& r) { return r.bOutgoing == (m_myGuid < guid); };
        if (bDuplicate && MadeByLower(remote) && !MadeByLower(other)) {
            // the new connection is the one both sides keep: the old one goes quietly
            ENetPeer* oldPeer = other.pPeer;
            oldPeer->data = nullptr;
            enet_peer_disconnect_later(oldPeer, kDuplicate);
            enet_host_flush(m_pHost);
            other.pPeer = nullptr;
            remote.bConnected = true;
            remote.guid = other.guid;
            remote.uClockOffset = other.uClockOffset;
            ReleaseRecord(i);
            remote.guid.systemIndex = static_cast<uint16_t>(index);
            if (remote.bOutgoing)
                Report(ID_ALREADY_CONNECTED, remote);
            FlushEarly(remote);
            return;
        }
        Remote copy = remote;
        copy.vEarly.clear();
        copy.guid = guid;
        remote.pPeer->data = nullptr;
        enet_peer_disconnect_later(remote.pPeer, kDuplicate); // after our hello
        enet_host_flush(m_pHost);
        remote.pPeer = nullptr;
        ReleaseRecord(index);
        if (copy.bOutgoing)
            Report(bDuplicate ? ID_ALREADY_CONNECTED : ID_CONNECTION_ATTEMPT_FAILED, copy,
                   bDuplicate ? Incoming::NONE : Incoming::FAILED_ATTEMPT, FCAR_CONNECTION_ATTEMPT_FAILED);
        return;
    }
    remote.bConnected = true;
    remote.guid = guid;
    remote.guid.systemIndex = static_cast<uint16_t>(index);
    // The hello's travel time counts as 0: on one machine the offset is about 0, on a LAN
    // it is off by the one-way delay (ENet's round-trip estimate starts far too high to use).
    remote.uClockOffset = GetTime() - uRemoteNow;
    Report(remote.bOutgoing ? ID_CONNECTION_REQUEST_ACCEPTED : ID_NEW_INCOMING_CONNECTION, remote,
           Incoming::NEW_CONNECTION);
    FlushEarly(remote);
}

void RakPeer::FlushEarly(Remote& remote)
{
    std::vector<Packet*> vEarly;
    vEarly.swap(remote.vEarly);
    for (Packet* early : vEarly) {
        QueueData(remote, early->data, early->length);
        DeallocatePacket(early);
    }
}

void RakPeer::HandleDisconnect(ENetPeer* peer, uint32_t data)
{
    Remote* remote = RecordOf(peer);
    if (remote == nullptr)
        return;
    const size_t uIndex = static_cast<size_t>(remote - m_vRemotes.data());
    Remote copy = *remote;
    copy.vEarly.clear();
    remote->pPeer = nullptr;
    peer->data = nullptr;
    ReleaseRecord(uIndex);
    if (copy.bConnected) {
        const bool bNotice = data == kDisconnectNotice || data == kDuplicate;
        Report(bNotice ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST, copy, Incoming::CLOSED_CONNECTION,
               bNotice ? LCR_DISCONNECTION_NOTIFICATION : LCR_CONNECTION_LOST);
    } else if (copy.bOutgoing && data != kDuplicate) {
        const bool bFull = data == kRefusedFull;
        Report(bFull ? ID_NO_FREE_INCOMING_CONNECTIONS : ID_CONNECTION_ATTEMPT_FAILED, copy, Incoming::FAILED_ATTEMPT,
               bFull ? FCAR_NO_FREE_INCOMING_CONNECTIONS : FCAR_CONNECTION_ATTEMPT_FAILED);
    }
}

void RakPeer::CheckConnectionAttempts()
{
    const Time uNow = GetTime();
    for (size_t i = 0; i < m_vRemotes.size(); ++i) {
        Remote& remote = m_vRemotes[i];
        if (remote.pPeer == nullptr || remote.bConnected || static_cast<int32_t>(uNow - remote.uAttemptDeadline) < 0)
            continue;
        if (!remote.bOutgoing) {
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: %s connected but sent no hello, closed",
                    remote.address.ToString());
            remote.pPeer->data = nullptr;
            enet_peer_disconnect(remote.pPeer, kDisconnectNotice);
            remote.pPeer = nullptr;
            ReleaseRecord(i);
            continue;
        }
        Remote copy = remote;
        copy.vEarly.clear();
        remote.pPeer->data = nullptr;
        enet_peer_reset(remote.pPeer);
        remote.pPeer = nullptr;
        ReleaseRecord(i);
        Report(ID_CONNECTION_ATTEMPT_FAILED, copy, Incoming::FAILED_ATTEMPT, FCAR_CONNECTION_ATTEMPT_FAILED);
    }
}

void RakPeer::ReleaseRecord(size_t index)
{
    Remote& remote = m_vRemotes[index];
    if (remote.pPeer != nullptr) {
        remote.pPeer->data = nullptr;
        enet_peer_reset(remote.pPeer);
    }
    for (Packet* early : remote.vEarly)
        DeallocatePacket(early);
    remote = Remote{};
}

void RakPeer::Report(unsigned char id, const Remote& remote, Incoming::Note note, int reason)
{
    Packet* packet = MakePacket(&remote, &id, 1);
    Incoming item{packet, note, !remote.bOutgoing, reason};
    m_dIncoming.push_back(item);
}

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

const RakPeer::Remote* RakPeer::Find(const AddressOrGUID& target) const
{
    for (const Remote& remote : m_vRemotes) {
        if (remote.pPeer == nullptr)
            continue;
        if (target.rakNetGuid != UNASSIGNED_RAKNET_GUID) {
            if (remote.bConnected && remote.guid == target.rakNetGuid)
                return &remote;
        } else if (target.systemAddress != UNASSIGNED_SYSTEM_ADDRESS && remote.address == target.systemAddress) {
            return &remote;
        }
    }
    return nullptr;
}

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
    if (input == m_myGuid && input != UNASSIGNED_RAKNET_GUID)
        return GetMyBoundAddress();
    for (const Remote& remote : m_vRemotes)
        if (remote.bConnected && remote.guid == input)
            return remote.address;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

SystemAddress RakPeer::GetMyBoundAddress() const
{
    if (m_pHost == nullptr)
        return UNASSIGNED_SYSTEM_ADDRESS;
    SystemAddress address = ToSystemAddress(m_pHost->address);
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

uint32_t RakPeer::SendRaw(const unsigned char* data, size_t length, PacketPriority priority,
                          PacketReliability reliability, char orderingChannel, const AddressOrGUID& target,
                          bool broadcast)
{
    if (m_pHost == nullptr || length == 0)
        return 0;
    if (orderingChannel < 0 || static_cast<unsigned>(orderingChannel) >= kUserChannels) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: channel %d out of range 0..%u, nothing sent",
                int(orderingChannel), kUserChannels - 1);
        return 0;
    }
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
        const bool bChosen = broadcast ? &remote != pTarget : &remote == pTarget;
        if (!bChosen)
            continue;
        ENetPacket* packet = enet_packet_create(data, length, uFlags);
        if (packet == nullptr)
            continue;
        if (enet_peer_send(remote.pPeer, static_cast<enet_uint8>(orderingChannel), packet) != 0) {
            enet_packet_destroy(packet);
            continue;
        }
        bSent = true;
    }
    if (!bSent)
        return 0;
    if (priority == IMMEDIATE_PRIORITY)
        enet_host_flush(m_pHost);
    if (++m_uSendReceipt == 0)
        m_uSendReceipt = 1;
    return m_uSendReceipt;
}

void RakPeer::SetOfflinePingResponse(const char* data, const unsigned int length)
{
    if (data == nullptr || length == 0) {
        m_vPingResponse.clear();
        return;
    }
    const unsigned int uKept = length < kMaxPingResponse ? length : kMaxPingResponse;
    m_vPingResponse.assign(data, data + uKept);
}

void RakPeer::GetOfflinePingResponse(char** data, unsigned int* length)
{
    if (data != nullptr)
        *data = m_vPingResponse.empty() ? nullptr : reinterpret_cast<char*>(m_vPingResponse.data());
    if (length != nullptr)
        *length = static_cast<unsigned int>(m_vPingResponse.size());
}

bool RakPeer::Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned)
{
    if (m_pHost == nullptr || host == nullptr || remotePort == 0)
        return false;
    ENetAddress address{};
    if (!ResolveHost(host, address))
        return false;
    address.port = remotePort;
    unsigned char aPing[kPingBytes];
    std::memcpy(aPing, kPingMagic, sizeof(kPingMagic));
    PutU32(aPing + 8, GetTime());
    aPing[12] = onlyReplyOnAcceptingConnections ? 1 : 0;
    ENetBuffer buffer{};
    buffer.data = aPing;
    buffer.dataLength = sizeof(aPing);
    return enet_socket_send(m_pHost->socket, &address, &buffer, 1) > 0;
}

int RakPeer::InterceptDatagram(ENetHost* host)
{
    const unsigned char* data = host->receivedData;
    const size_t length = host->receivedDataLength;
    if (data == nullptr || length < 8)
        return 0;
    if (std::memcmp(data, kPingMagic, 8) == 0) {
        // answer only with a response set and, when asked, a free incoming connection
        if (length != kPingBytes || m_vPingResponse.empty() || (data[12] != 0 && !HasFreeIncomingSlot()))
            return 1;
        std::vector<unsigned char> vPong(kPongHeaderBytes + m_vPingResponse.size());
        std::memcpy(vPong.data(), kPongMagic, 8);
        std::memcpy(vPong.data() + 8, data + 8, 4);
        std::memcpy(vPong.data() + kPongHeaderBytes, m_vPingResponse.data(), m_vPingResponse.size());
        ENetBuffer buffer{};
        buffer.data = vPong.data();
        buffer.dataLength = vPong.size();
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        return 1;
    }
    if (std::memcmp(data, kPongMagic, 8) == 0) {
        if (length < kPongHeaderBytes || length > kPongHeaderBytes + kMaxPingResponse)
            return 1;
        Remote sender;
        sender.address = ToSystemAddress(host->receivedAddress);
        sender.guid = GetGuidFromSystemAddress(sender.address);
        const size_t uResponse = length - kPongHeaderBytes;
        std::vector<unsigned char> vData(1 + 4 + uResponse);
        vData[0] = ID_UNCONNECTED_PONG;
        std::memcpy(vData.data() + 1, data + 8, 4);
        std::memcpy(vData.data() + 5, data + kPongHeaderBytes, uResponse);
        m_dIncoming.push_back(Incoming{MakePacket(&sender, vData.data(), vData.size())});
        return 1;
    }
    return 0;
}

} // namespace RakNet
