// The peer's connections: connecting, the hello, closing, and turning ENet's events
// into packets.
#include "platform/online/peer/RakPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/online/peer/PluginInterface2.h"
#include "platform/online/peer/RakPeerWire.h"

namespace RakNet {

using namespace PeerWire;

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

void RakPeer::Service()
{
    // ENet reads at most 256 datagrams a pass and stops at a pass without an event. Datagrams
    // that make no event (LAN pings, strangers' noise) can come faster than that, once a
    // frame: the socket's buffer would overflow and drop a joiner's ping or a member's data
    // among them. So the socket is read on while a pass came back full, for a few
    // milliseconds at most.
    const Time uStart = GetTime();
    for (unsigned uPass = 0; m_pHost != nullptr && uPass < kMaxDrainPasses; ++uPass) {
        ENetEvent event;
        for (;;) {
            m_uPassDatagrams = 0;
            if (m_pHost == nullptr || enet_host_service(m_pHost, &event, 0) <= 0)
                break;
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
        if (m_uPassDatagrams < kEnetPassDatagrams || GetTime() - uStart >= kMaxDrainMs)
            break;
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
    ForgetDoomed(peer);
    if (Remote* remote = RecordOf(peer)) {
        SendHello(static_cast<size_t>(remote - m_vRemotes.data()));
        return;
    }
    // someone connected to us: taken within the bounds on strangers (PeerLimits)
    if (!TakeIncoming(peer, data))
        return;
    size_t uFree = 0;
    while (m_vRemotes[uFree].pPeer != nullptr)
        ++uFree;
    Remote& remote = m_vRemotes[uFree];
    remote = Remote{};
    remote.pPeer = peer;
    remote.address = ToSystemAddress(peer->address);
    remote.address.systemIndex = static_cast<uint16_t>(uFree);
    // a caller that never says hello must not hold the slot for long
    remote.uMadeAt = GetTime();
    remote.uAttemptDeadline = remote.uMadeAt + std::min(m_limits.uHelloTimeoutMs, m_uTimeoutMs);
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
        if (!remote->bConnected && !remote->bHeld)
            HandleHello(uIndex, packet->data, packet->dataLength);
        return;
    }
    if (!remote->bConnected) {
        HoldEarly(uIndex, packet->data, packet->dataLength);
        return;
    }
    QueueData(*remote, packet->data, packet->dataLength);
}

void RakPeer::QueueData(Remote& remote, const unsigned char* data, size_t length)
{
    if (IsLocalEventId(data[0]) || (data[0] == ID_TIMESTAMP && length > 5 && IsLocalEventId(data[5]))) {
        // a connection, a departure or a new host is what this side saw, never what a peer says
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: data from %s dressed as the layer's own %s (%zu bytes) dropped",
                remote.address.ToString(), MessageIdentifierName(data[0] == ID_TIMESTAMP ? data[5] : data[0]), length);
        return;
    }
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
    if (remote.bHeld)
        return; // one hello per connection
    if (length < kHelloBytes || data[0] != kHelloId || data[1] != kHelloVersion) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: bad hello (%zu bytes) from %s", length,
                remote.address.ToString());
        return;
    }
    const RakNetGUID guid((uint64_t(GetU32(data + 2)) << 32) | GetU32(data + 6));
    remote.guid = guid;
    // The hello's travel time counts as 0: on one machine the offset is about 0, on a LAN
    // it is off by the one-way delay (ENet's round-trip estimate starts far too high to use).
    remote.uClockOffset = GetTime() - GetU32(data + 10);
    remote.uStartedAt = GetTime() - GetU32(data + 14);
    bool bLive = false;
    for (size_t i = 0; i < m_vRemotes.size(); ++i)
        bLive = bLive || (i != index && m_vRemotes[i].bConnected && m_vRemotes[i].guid == guid);
    // a GUID a live connection holds, or our own, is settled by Admit; any other is judged
    if (!bLive && guid != m_myGuid && guid != UNASSIGNED_RAKNET_GUID) {
        switch (Judge(remote)) {
        case Verdict::REFUSE: Refuse(index, kDuplicate); return;
        case Verdict::HOLD: {
            remote.bHeld = true;
            remote.uAttemptDeadline = GetTime() + m_uTimeoutMs;
            const std::string sFrom = remote.address.ToString();
            QMU_LOG(Brenmor::Core::LOG_INFO, 0, "peer: %s says it is %s, which nobody has vouched for yet: held",
                    sFrom.c_str(), guid.ToString());
            return;
        }
        case Verdict::ADMIT: break;
        }
    }
    Admit(index);
}

void RakPeer::Admit(size_t index)
{
    Remote& remote = m_vRemotes[index];
    const RakNetGUID guid = remote.guid;
    remote.bHeld = false;
    // A GUID said by a connection the room's door has not let in yet proves nothing (anyone
    // can learn a game's GUID from the hello it says to any caller): a caller someone trusted
    // vouched for at its own address takes the GUID, and that connection goes.
    if (m_bIdentityCheck && IsVouchedAt(guid, remote.address)) {
        for (size_t i = 0; i < m_vRemotes.size(); ++i) {
            const Remote& other = m_vRemotes[i];
            if (i != index && other.pPeer != nullptr && other.bConnected && other.bWithheld && other.guid == guid &&
                other.address != remote.address)
                DropUnproved(i, remote.address);
        }
    }
    // A GUID is a claim, not a proof: a live connection keeps it. A second connection saying
    // it is that peer is refused, unless it comes from the very socket the live one talks to
    // (address and port: the two peers called each other at once). Only then do both sides
    // keep one connection, the one the lower GUID made, and agree on it without a word.
    for (size_t i = 0; i < m_vRemotes.size(); ++i) {
        Remote& other = m_vRemotes[i];
        const bool bDuplicate = i != index && other.bConnected && other.guid == guid;
        if (!bDuplicate && guid != m_myGuid && guid != UNASSIGNED_RAKNET_GUID)
            continue;
        const bool bSameSocket = bDuplicate && other.address == remote.address;
        if (bDuplicate && !bSameSocket) {
            const std::string sNew = remote.address.ToString();
            const std::string sLive = other.address.ToString();
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0,
                    "peer: %s says it is %s, which the live connection with %s holds: refused", sNew.c_str(),
                    guid.ToString(), sLive.c_str());
        }
        const auto MadeByLower = [&](const Remote& r) { return r.bOutgoing == (m_myGuid < guid); };
        if (bSameSocket && MadeByLower(remote) && !MadeByLower(other)) {
            // the new connection is the one both sides keep: the old one goes quietly
            ENetPeer* oldPeer = other.pPeer;
            oldPeer->data = nullptr;
            enet_peer_disconnect_later(oldPeer, kDuplicate);
            enet_host_flush(m_pHost);
            other.pPeer = nullptr;
            remote.bConnected = true;
            remote.guid = other.guid;
            remote.uClockOffset = other.uClockOffset;
            remote.uStartedAt = other.uStartedAt;
            ReleaseRecord(i);
            remote.guid.systemIndex = static_cast<uint16_t>(index);
            if (remote.bOutgoing)
                Report(ID_ALREADY_CONNECTED, remote);
            FlushEarly(remote);
            return;
        }
        Remote copy = remote;
        copy.vEarly.clear();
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
    remote.bWithheld = m_bWithholdNewcomers && !remote.bOutgoing;
    remote.guid.systemIndex = static_cast<uint16_t>(index);
    Report(remote.bOutgoing ? ID_CONNECTION_REQUEST_ACCEPTED : ID_NEW_INCOMING_CONNECTION, remote,
           Incoming::NEW_CONNECTION);
    FlushEarly(remote);
    // one the room's door has not let in yet binds nothing: it is bound when it is let in
    if (!m_bIdentityCheck || remote.bWithheld)
        return;
    BindMember(index);
}

void RakPeer::BindMember(size_t index)
{
    // who it first proved to be, and where: the others held under that GUID are settled by it
    // (one from the same socket is the crossed call, kept or dropped as in Admit)
    const RakNetGUID guid = m_vRemotes[index].guid;
    const SystemAddress address = m_vRemotes[index].address;
    Bind(guid, address, false);
    for (size_t j = 0; j < m_vRemotes.size(); ++j) {
        const Remote& held = m_vRemotes[j];
        if (j == index || held.pPeer == nullptr || !held.bHeld || held.guid != guid)
            continue;
        if (held.address == address)
            Admit(j);
        else
            Refuse(j, kDuplicate);
    }
}

bool RakPeer::IsVouchedAt(const RakNetGUID& guid, const SystemAddress& address) const
{
    for (const Binding& binding : m_vBindings)
        if (binding.guid == guid && binding.address == address)
            return true;
    return std::find(m_vVouchedAddresses.begin(), m_vVouchedAddresses.end(), address) != m_vVouchedAddresses.end();
}

void RakPeer::DropUnproved(size_t index, const SystemAddress& claimant)
{
    Remote& remote = m_vRemotes[index];
    const std::string sFrom = remote.address.ToString();
    const std::string sClaimant = claimant.ToString();
    QMU_LOG(Brenmor::Core::LOG_WARNING, 0,
            "peer: %s said it is %s, but was never let in; %s, vouched for, brings that GUID: the first closed",
            sFrom.c_str(), remote.guid.ToString(), sClaimant.c_str());
    const Remote copy = CloseAtOnce(index, kDuplicate);
    Report(ID_CONNECTION_LOST, copy, Incoming::CLOSED_CONNECTION, LCR_CONNECTION_LOST);
}

RakPeer::Verdict RakPeer::Judge(const Remote& remote) const
{
    if (!m_bIdentityCheck)
        return Verdict::ADMIT;
    for (const Binding& binding : m_vBindings)
        if (binding.guid == remote.guid)
            return binding.address == remote.address ? Verdict::ADMIT : Verdict::REFUSE;
    if (std::find(m_vVouchedAddresses.begin(), m_vVouchedAddresses.end(), remote.address) != m_vVouchedAddresses.end())
        return Verdict::ADMIT;
    return m_bAdmitNewcomers ? Verdict::ADMIT : Verdict::HOLD;
}

void RakPeer::Refuse(size_t index, uint32_t word)
{
    Remote& remote = m_vRemotes[index];
    Remote copy = remote;
    copy.vEarly.clear();
    const std::string sFrom = remote.address.ToString();
    std::string sBound = "?";
    for (const Binding& binding : m_vBindings)
        if (binding.guid == remote.guid)
            sBound = binding.address.ToString();
    if (word == kDuplicate)
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: %s says it is %s, which was vouched for at %s: refused",
                sFrom.c_str(), remote.guid.ToString(), sBound.c_str());
    else
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: %s said it is %s, which nobody vouched for in time: closed",
                sFrom.c_str(), remote.guid.ToString());
    remote.pPeer->data = nullptr;
    enet_peer_disconnect_later(remote.pPeer, word);
    enet_host_flush(m_pHost);
    remote.pPeer = nullptr;
    ReleaseRecord(index);
    if (copy.bOutgoing)
        Report(ID_CONNECTION_ATTEMPT_FAILED, copy, Incoming::FAILED_ATTEMPT, FCAR_CONNECTION_ATTEMPT_FAILED);
}

void RakPeer::SettleHeld()
{
    for (size_t i = 0; i < m_vRemotes.size(); ++i) {
        const Remote& remote = m_vRemotes[i];
        if (remote.pPeer == nullptr || !remote.bHeld)
            continue;
        const Verdict eVerdict = Judge(remote);
        if (eVerdict == Verdict::REFUSE) {
            Refuse(i, kDuplicate);
        } else if (eVerdict == Verdict::ADMIT) {
            const std::string sFrom = remote.address.ToString();
            QMU_LOG(Brenmor::Core::LOG_INFO, 0, "peer: %s, held as %s, is vouched for: taken", sFrom.c_str(),
                    remote.guid.ToString());
            Admit(i);
        }
    }
}

void RakPeer::Bind(const RakNetGUID& guid, const SystemAddress& address, bool bByVouch)
{
    // A few dozen players pass through a session: the oldest binding goes first, and a live
    // connection keeps its GUID whatever the list holds.
    constexpr size_t kMaxBindings = 64;
    RakNetGUID key = guid;
    key.systemIndex = 0;
    SystemAddress at = address;
    at.systemIndex = 0;
    for (Binding& binding : m_vBindings) {
        if (binding.guid == key) {
            binding.bByVouch = bByVouch || (binding.bByVouch && binding.address == at);
            binding.address = at;
            return;
        }
    }
    if (m_vBindings.size() >= kMaxBindings)
        m_vBindings.erase(m_vBindings.begin());
    m_vBindings.push_back(Binding{key, at, bByVouch});
}

void RakPeer::ReleaseBinding(const RakNetGUID& guid, const SystemAddress& address)
{
    for (const Remote& remote : m_vRemotes)
        if (remote.pPeer != nullptr && remote.bConnected && remote.guid == guid && remote.address == address)
            return; // the crossed call's other connection goes on with it
    m_vBindings.erase(std::remove_if(m_vBindings.begin(), m_vBindings.end(),
                                     [&](const Binding& b) {
                                         return !b.bByVouch && b.guid == guid && b.address == address;
                                     }),
                      m_vBindings.end());
}

void RakPeer::VouchForAddress(const SystemAddress& address)
{
    constexpr size_t kMaxAddresses = 16;
    if (address == UNASSIGNED_SYSTEM_ADDRESS || address.port == 0)
        return;
    SystemAddress key = address;
    key.systemIndex = 0;
    if (std::find(m_vVouchedAddresses.begin(), m_vVouchedAddresses.end(), key) == m_vVouchedAddresses.end()) {
        if (m_vVouchedAddresses.size() >= kMaxAddresses)
            m_vVouchedAddresses.erase(m_vVouchedAddresses.begin());
        m_vVouchedAddresses.push_back(key);
    }
    SettleHeld();
}

void RakPeer::VouchForGuid(const RakNetGUID& guid, const SystemAddress& address)
{
    if (guid == UNASSIGNED_RAKNET_GUID || guid == m_myGuid || address == UNASSIGNED_SYSTEM_ADDRESS ||
        address.port == 0)
        return;
    for (const Remote& remote : m_vRemotes) {
        if (remote.pPeer != nullptr && remote.bConnected && remote.guid == guid && remote.address != address) {
            // the live connection keeps it; the vouch decides who comes with it later
            const std::string sAt = address.ToString();
            const std::string sLive = remote.address.ToString();
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "peer: %s vouched for at %s while the live connection with %s holds it",
                    guid.ToString(), sAt.c_str(), sLive.c_str());
        }
    }
    SystemAddress key = address;
    key.systemIndex = 0;
    Bind(guid, key, true);
    SettleHeld();
}

void RakPeer::SetAdmitNewcomers(bool admit)
{
    m_bAdmitNewcomers = admit;
    if (admit)
        SettleHeld();
}

bool RakPeer::IsWithheld(const RakNetGUID& guid) const
{
    const Remote* pRemote = Find(AddressOrGUID(guid));
    return pRemote != nullptr && pRemote->bConnected && pRemote->bWithheld;
}

void RakPeer::ReleaseWithheld(const RakNetGUID& guid)
{
    Remote* pRemote = Find(AddressOrGUID(guid));
    if (pRemote == nullptr || !pRemote->bConnected || !pRemote->bWithheld)
        return;
    pRemote->bWithheld = false;
    const RakNetGUID released = pRemote->guid;
    if (m_bIdentityCheck)
        BindMember(static_cast<size_t>(pRemote - m_vRemotes.data()));
    for (PluginInterface2* plugin : std::vector<PluginInterface2*>(m_vPlugins))
        plugin->OnWithheldReleased(released);
}

void RakPeer::ClearVouches()
{
    m_bAdmitNewcomers = false;
    m_vVouchedAddresses.clear();
    m_vBindings.clear();
}

void RakPeer::FlushEarly(Remote& remote)
{
    std::vector<Packet*> vEarly;
    vEarly.swap(remote.vEarly);
    m_uEarlyBytesInAll -= std::min(m_uEarlyBytesInAll, remote.uEarlyBytes);
    remote.uEarlyBytes = 0;
    for (Packet* early : vEarly) {
        QueueData(remote, early->data, early->length);
        DeallocatePacket(early);
    }
}

void RakPeer::HandleDisconnect(ENetPeer* peer, uint32_t data)
{
    ForgetDoomed(peer);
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
        if (remote.bHeld) {
            Refuse(i, kDisconnectNotice); // nobody vouched for it in time
            continue;
        }
        if (!remote.bOutgoing) {
            m_refusals.Log("no hello", remote.address,
                           std::string(remote.address.ToString()) + " connected but sent no hello, closed");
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

RakPeer::Remote RakPeer::CloseAtOnce(size_t index, uint32_t reason)
{
    Remote& remote = m_vRemotes[index];
    Remote copy = remote;
    copy.vEarly.clear();
    ENetPeer* peer = remote.pPeer;
    peer->data = nullptr;
    remote.pPeer = nullptr;
    enet_peer_disconnect_now(peer, reason);
    ReleaseRecord(index);
    return copy;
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
    m_uEarlyBytesInAll -= std::min(m_uEarlyBytesInAll, remote.uEarlyBytes);
    const bool bWasMember = remote.bConnected;
    const RakNetGUID guid = remote.guid;
    const SystemAddress address = remote.address;
    remote = Remote{};
    // what a connection proved binds only while it lasts
    if (bWasMember)
        ReleaseBinding(guid, address);
}

void RakPeer::Report(unsigned char id, const Remote& remote, Incoming::Note note, int reason)
{
    Packet* packet = MakePacket(&remote, &id, 1);
    Incoming item{packet, note, !remote.bOutgoing, reason};
    m_dIncoming.push_back(item);
}

} // namespace RakNet
