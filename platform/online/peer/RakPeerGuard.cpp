// What a stranger can make the peer hold before it is a member, each bound in count and in
// bytes (PeerLimits): new connections by rate, connections waiting for their hello, data sent
// before the hello, unfinished packets in ENet, ENet peers nobody owns any more. A room always
// keeps room for a player: the oldest connection still waiting for its hello goes first.
#include "platform/online/peer/RakPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Log.h"
#include "platform/online/peer/PluginInterface2.h"
#include "platform/online/peer/RakPeerWire.h"

namespace RakNet {

using namespace PeerWire;

namespace {

std::string Describe(const SystemAddress& address)
{
    return address.ToString();
}

SystemAddress AddressOnly(const SystemAddress& address)
{
    SystemAddress key = address;
    key.port = 0;
    key.systemIndex = 0;
    return key;
}

// Counts the packets ENet holds unfinished or out of order for a peer, stopping past uLimit
// (so the count itself costs no more than the bound).
size_t PendingCommands(const ENetPeer* peer, size_t uLimit)
{
    size_t uCount = 0;
    for (size_t c = 0; c < peer->channelCount && uCount <= uLimit; ++c) {
        const ENetChannel& channel = peer->channels[c];
        for (const ENetList* list : {&channel.incomingReliableCommands, &channel.incomingUnreliableCommands}) {
            for (ENetListNode* node = list->sentinel.next; node != &list->sentinel && uCount <= uLimit;
                 node = node->next)
                ++uCount;
        }
    }
    return uCount;
}

} // namespace

namespace PeerWire {

size_t LargestAnnouncedPacket(const unsigned char* data, size_t length)
{
    if (data == nullptr || length < 2)
        return 0;
    const uint16_t uFlags = static_cast<uint16_t>((data[0] << 8) | data[1]);
    const size_t uHeader = (uFlags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    size_t uLargest = 0;
    size_t uOffset = uHeader;
    while (uOffset + sizeof(ENetProtocolCommandHeader) <= length) {
        const unsigned uCommand = data[uOffset] & ENET_PROTOCOL_COMMAND_MASK;
        const size_t uSize = enet_protocol_command_size(static_cast<enet_uint8>(uCommand));
        if (uSize == 0 || uOffset + uSize > length)
            break;
        ENetProtocol command;
        std::memcpy(&command, data + uOffset, uSize);
        size_t uPayload = 0;
        switch (uCommand) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: uPayload = ntohs(command.sendReliable.dataLength); break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: uPayload = ntohs(command.sendUnreliable.dataLength); break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: uPayload = ntohs(command.sendUnsequenced.dataLength); break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
            uPayload = ntohs(command.sendFragment.dataLength);
            uLargest = std::max<size_t>(uLargest, ntohl(command.sendFragment.totalLength));
            break;
        default: break;
        }
        uOffset += uSize + uPayload;
    }
    return uLargest;
}

} // namespace PeerWire

std::string RakPeer::RateRefusal(const SystemAddress& from, bool bSocketWithin) const
{
    return Describe(from) + " connects more often than " +
           std::to_string(bSocketWithin ? m_limits.uAddressPerSecond : m_limits.uSocketPerSecond) +
           " times a second from its " + (bSocketWithin ? "address" : "socket") + ": refused";
}

bool RakPeer::EnetHasFreePeer(const ENetHost* host)
{
    for (size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state == ENET_PEER_STATE_DISCONNECTED)
            return true;
    return false;
}

void RakPeer::SetLimits(const PeerLimits& limits)
{
    m_limits = limits;
    if (m_pHost != nullptr) {
        m_pHost->maximumPacketSize = m_limits.uMaxPacketBytes;
        m_pHost->maximumWaitingData = m_limits.uMaxWaitingBytes;
    }
}

bool RakPeer::HasEvictableWaiting() const
{
    return std::any_of(m_vRemotes.begin(), m_vRemotes.end(), [this](const Remote& r) { return IsWaiting(r); });
}

bool RakPeer::TakeIncoming(ENetPeer* peer, uint32_t data)
{
    const SystemAddress from = ToSystemAddress(peer->address);
    // the refusal goes out once and ENet's peer is free at once: a stranger knocking fast
    // never fills ENet's table with refusals waiting to be acknowledged
    const auto Turn = [&](uint32_t word) {
        peer->data = nullptr;
        enet_peer_disconnect_now(peer, word);
        return false;
    };
    if (data != kConnectMagic) {
        m_refusals.Log("connect word", from, Describe(from) + " connected without the game's connect word: refused");
        return Turn(kRefusedFull);
    }
    // the rate of new connections, per socket and per address (a refused one spends nothing)
    const Time uNow = GetTime();
    const SystemAddress address = AddressOnly(from);
    const bool bSocket = m_socketRates.Peek(from, m_limits.uSocketBurst, m_limits.uSocketPerSecond, uNow);
    const bool bAddress = m_addressRates.Peek(address, m_limits.uAddressBurst, m_limits.uAddressPerSecond, uNow);
    if (!bSocket || !bAddress) {
        m_refusals.Log("connect rate", from, RateRefusal(from, bSocket));
        return Turn(kRefusedFull);
    }
    m_socketRates.Take(from, m_limits.uSocketBurst, m_limits.uSocketPerSecond, uNow);
    m_addressRates.Take(address, m_limits.uAddressBurst, m_limits.uAddressPerSecond, uNow);

    // Room for it: a connection from the same socket still waiting for its hello is replaced;
    // past the caps on waiting connections (from its address, in all), or with no free
    // incoming connection, the oldest waiting one goes.
    const auto OldestWaiting = [&](bool bSameAddress) {
        size_t uOldest = m_vRemotes.size();
        for (size_t i = 0; i < m_vRemotes.size(); ++i) {
            const Remote& r = m_vRemotes[i];
            if (!IsWaiting(r) || (bSameAddress && r.address.binaryAddress != from.binaryAddress))
                continue;
            if (uOldest == m_vRemotes.size() ||
                static_cast<int32_t>(r.uMadeAt - m_vRemotes[uOldest].uMadeAt) < 0)
                uOldest = i;
        }
        return uOldest;
    };
    const auto CountWaiting = [&](bool bSameAddress) {
        unsigned uCount = 0;
        for (const Remote& r : m_vRemotes)
            uCount += IsWaiting(r) && (!bSameAddress || r.address.binaryAddress == from.binaryAddress) ? 1 : 0;
        return uCount;
    };
    for (size_t i = 0; i < m_vRemotes.size(); ++i)
        if (IsWaiting(m_vRemotes[i]) && m_vRemotes[i].address == from)
            DropStranger(i, "replaced", Describe(from) + " connected again before its hello: the first connection closed");
    while (CountWaiting(true) >= std::max(1u, m_limits.uMaxWaitingPerAddress))
        DropStranger(OldestWaiting(true), "waiting per address",
                     Describe(from) + ": " + std::to_string(m_limits.uMaxWaitingPerAddress) +
                         " connections from its address wait for their hello already: the oldest closed");
    while (CountWaiting(false) >= std::max(1u, m_limits.uMaxWaiting))
        DropStranger(OldestWaiting(false), "waiting",
                     std::to_string(m_limits.uMaxWaiting) +
                         " connections wait for their hello already: the oldest closed to make room for " + Describe(from));
    while (!HasFreeIncomingSlot() && HasEvictableWaiting())
        DropStranger(OldestWaiting(false), "room", "no free incoming connection: the oldest waiting for its hello "
                                                   "closed to make room for " + Describe(from));
    if (!HasFreeIncomingSlot()) {
        m_refusals.Log("full", from, Describe(from) + " connected, but every incoming connection is a member's: refused");
        return Turn(kRefusedFull);
    }
    return true;
}

void RakPeer::DropStranger(size_t index, const char* pKind, const std::string& sWhy)
{
    if (index >= m_vRemotes.size() || m_vRemotes[index].pPeer == nullptr)
        return;
    Remote& remote = m_vRemotes[index];
    m_refusals.Log(pKind, remote.address, sWhy);
    const Remote copy = CloseAtOnce(index, kRefusedFull);
    if (copy.bOutgoing)
        Report(ID_CONNECTION_ATTEMPT_FAILED, copy, Incoming::FAILED_ATTEMPT, FCAR_CONNECTION_ATTEMPT_FAILED);
}

bool RakPeer::HoldEarly(size_t index, const unsigned char* data, size_t length)
{
    Remote& remote = m_vRemotes[index];
    const char* pBound = nullptr;
    if (remote.vEarly.size() >= m_limits.uEarlyPackets)
        pBound = "packets";
    else if (remote.uEarlyBytes + length > m_limits.uEarlyBytes)
        pBound = "bytes";
    else if (m_uEarlyBytesInAll + length > m_limits.uEarlyBytesInAll)
        pBound = "bytes in all";
    if (pBound != nullptr) {
        const std::string sWhy =
            Describe(remote.address) + " sent more than " +
            (std::strcmp(pBound, "packets") == 0 ? std::to_string(m_limits.uEarlyPackets) + " packets"
             : std::strcmp(pBound, "bytes") == 0 ? std::to_string(m_limits.uEarlyBytes) + " bytes"
                                                 : std::to_string(m_limits.uEarlyBytesInAll) + " bytes (all strangers)") +
            " before it was a member: closed";
        DropStranger(index, "early data", sWhy);
        return false;
    }
    remote.vEarly.push_back(MakePacket(&remote, data, length));
    remote.uEarlyBytes += length;
    m_uEarlyBytesInAll += length;
    return true;
}

int RakPeer::GuardDatagram(ENetHost* host)
{
    const unsigned char* data = host->receivedData;
    const size_t length = host->receivedDataLength;
    if (data == nullptr || length < 2)
        return 0;
    const uint16_t uFlags = static_cast<uint16_t>((data[0] << 8) | data[1]);
    const unsigned uPeerId = uFlags & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    const size_t uHeader = (uFlags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    if (uPeerId == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        // a connect: when ENet has no free peer for it, the one nobody owns for longest goes,
        // but only for a caller within its rate of new connections. One past it is dropped
        // here: a stranger connecting as fast as a socket can would otherwise take the place
        // of every caller still shaking hands, a player among them (whose game answers once
        // a frame, where the stranger answers at once).
        if (length > uHeader && (data[uHeader] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT &&
            !EnetHasFreePeer(host)) {
            const SystemAddress from = ToSystemAddress(host->receivedAddress);
            const Time uNow = GetTime();
            const bool bSocket = m_socketRates.Peek(from, m_limits.uSocketBurst, m_limits.uSocketPerSecond, uNow);
            const bool bAddress =
                m_addressRates.Peek(AddressOnly(from), m_limits.uAddressBurst, m_limits.uAddressPerSecond, uNow);
            if (!bSocket || !bAddress) {
                m_refusals.Log("connect rate", from, RateRefusal(from, bSocket));
                return 1;
            }
            MakeRoomInEnet();
        }
        return 0;
    }
    if (uPeerId >= host->peerCount)
        return 0;
    ENetPeer* peer = &host->peers[uPeerId];
    const unsigned uSession = (uFlags & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT;
    if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE ||
        peer->address.host != host->receivedAddress.host || peer->address.port != host->receivedAddress.port ||
        (peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && uSession != peer->incomingSessionID) ||
        (uFlags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
        return 0; // ENet drops it itself (nobody here compresses)
    for (const Doomed& doomed : m_vDoomed)
        if (doomed.pPeer == peer)
            return 1;
    const Remote* remote = RecordOf(peer);
    const bool bMember = remote != nullptr && remote->bConnected;
    const SystemAddress from = ToSystemAddress(host->receivedAddress);
    std::string sWhy;
    const size_t uAnnounced = LargestAnnouncedPacket(data, length);
    const size_t uPendingLimit = bMember ? m_limits.uMaxPending : m_limits.uMaxPendingBeforeHello;
    if (uAnnounced > m_limits.uMaxPacketBytes) {
        sWhy = Describe(from) + " announced a packet of " + std::to_string(uAnnounced) + " bytes (at most " +
               std::to_string(m_limits.uMaxPacketBytes) + "): closed";
    } else if (PendingCommands(peer, uPendingLimit) > uPendingLimit) {
        sWhy = Describe(from) + " has more than " + std::to_string(uPendingLimit) +
               " packets unfinished or out of order" + (bMember ? "" : " before its hello") + ": closed";
    } else {
        return 0;
    }
    m_vDoomed.push_back(Doomed{peer, sWhy});
    return 1;
}

void RakPeer::ForgetDoomed(ENetPeer* peer)
{
    m_vDoomed.erase(std::remove_if(m_vDoomed.begin(), m_vDoomed.end(), [&](const Doomed& d) { return d.pPeer == peer; }),
                    m_vDoomed.end());
}

void RakPeer::CloseDoomed()
{
    std::vector<Doomed> vDoomed;
    vDoomed.swap(m_vDoomed);
    for (const Doomed& doomed : vDoomed) {
        ENetPeer* peer = doomed.pPeer;
        Remote* remote = RecordOf(peer);
        if (remote == nullptr) {
            // nobody's: ENet's own state for it goes at once
            if (peer->state != ENET_PEER_STATE_DISCONNECTED) {
                m_refusals.Log("pending", ToSystemAddress(peer->address), doomed.sWhy);
                enet_peer_reset(peer);
            }
            continue;
        }
        const size_t uIndex = static_cast<size_t>(remote - m_vRemotes.data());
        if (!remote->bConnected) {
            DropStranger(uIndex, "pending", doomed.sWhy);
            continue;
        }
        // a member over the bound is lost to the game, as a connection that broke
        m_refusals.Log("pending", remote->address, doomed.sWhy);
        Remote copy = *remote;
        copy.vEarly.clear();
        remote->pPeer = nullptr;
        peer->data = nullptr;
        enet_peer_disconnect_now(peer, kDisconnectNotice);
        ReleaseRecord(uIndex);
        Report(ID_CONNECTION_LOST, copy, Incoming::CLOSED_CONNECTION, LCR_CONNECTION_LOST);
    }
}

void RakPeer::SweepForeignPeers()
{
    if (m_pHost == nullptr)
        return;
    m_vForeignSince.resize(m_pHost->peerCount, 0);
    const Time uNow = GetTime();
    const Time uGrace = std::min(m_limits.uHelloTimeoutMs, m_uTimeoutMs);
    for (size_t i = 0; i < m_pHost->peerCount; ++i) {
        ENetPeer* peer = &m_pHost->peers[i];
        const bool bForeign = peer->data == nullptr && peer->state != ENET_PEER_STATE_DISCONNECTED &&
                              peer->state != ENET_PEER_STATE_ZOMBIE;
        if (!bForeign) {
            m_vForeignSince[i] = 0;
            continue;
        }
        // The clock runs from when the peer came to its present state: one that ENet let go
        // and gave to a new caller between two looks is a new stranger, whose clock starts
        // now. The state rides in the low bits (the clock is kept to 16 ms).
        const Time uState = static_cast<Time>(peer->state) + 1;
        if (m_vForeignSince[i] == 0 || (m_vForeignSince[i] & 0xF) != uState) {
            m_vForeignSince[i] = (uNow & ~Time(0xF)) | uState; // never 0: 0 means "not foreign"
            continue;
        }
        if (static_cast<Time>((uNow & ~Time(0xF)) - (m_vForeignSince[i] & ~Time(0xF))) >= uGrace) {
            enet_peer_reset(peer);
            m_vForeignSince[i] = 0;
        }
    }
}

bool RakPeer::MakeRoomInEnet()
{
    m_vForeignSince.resize(m_pHost->peerCount, 0);
    // one already refused or closed goes first, then the one that has been nobody's longest
    // (a caller still shaking hands may be a player)
    const auto Closing = [](const ENetPeer& peer) {
        return peer.state == ENET_PEER_STATE_DISCONNECT_LATER || peer.state == ENET_PEER_STATE_DISCONNECTING ||
               peer.state == ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT;
    };
    size_t uOldest = m_pHost->peerCount;
    for (size_t i = 0; i < m_pHost->peerCount; ++i) {
        const ENetPeer& peer = m_pHost->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED)
            return true; // ENet has room
        if (peer.data != nullptr || peer.state == ENET_PEER_STATE_ZOMBIE)
            continue;
        if (uOldest == m_pHost->peerCount) {
            uOldest = i;
            continue;
        }
        const ENetPeer& oldest = m_pHost->peers[uOldest];
        if (Closing(peer) != Closing(oldest)) {
            if (Closing(peer))
                uOldest = i;
            continue;
        }
        if (m_vForeignSince[i] != 0 && (m_vForeignSince[uOldest] == 0 ||
                                        static_cast<int32_t>(m_vForeignSince[i] - m_vForeignSince[uOldest]) < 0))
            uOldest = i;
    }
    if (uOldest == m_pHost->peerCount)
        return false;
    enet_peer_reset(&m_pHost->peers[uOldest]);
    m_vForeignSince[uOldest] = 0;
    return true;
}

} // namespace RakNet
