#include "platform/online/peer/FullyConnectedMesh2.h"

#include <arpa/inet.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/RakPeerInterface.h"

namespace RakNet {

namespace {

// An introduction lists at most this many participants; a longer list is refused whole.
constexpr uint8_t kMaxListed = 32;
constexpr uint8_t kAskForAnswer = 1;
// A missing member is called again this often, this many times at most (a member that left
// the room for good is not called forever).
constexpr int64_t kRetryEveryMs = 1000;
constexpr unsigned kAttempts = 10;
// How far a claimed start may lie before the start the peer's hello gave (the hello's trip).
constexpr uint64_t kClaimMarginMs = 2000;

} // namespace

FullyConnectedMesh2::FullyConnectedMesh2() : m_iMyStartMs(GetTime()) {}
FullyConnectedMesh2::~FullyConnectedMesh2() = default;

RakNetGUID FullyConnectedMesh2::GetConnectedHost() const
{
    return m_hostGuid;
}

SystemAddress FullyConnectedMesh2::GetConnectedHostAddr() const
{
    return m_hostAddress;
}

bool FullyConnectedMesh2::IsHostSystem() const
{
    return rakPeerInterface != nullptr && m_hostGuid != UNASSIGNED_RAKNET_GUID &&
           m_hostGuid == rakPeerInterface->GetMyGUID();
}

void FullyConnectedMesh2::ResetHostCalculation()
{
    m_iMyStartMs = GetTime();
    Clear();
    // the connected participants answer with their own start times
    SendIntroduction(AddressOrGUID(UNASSIGNED_RAKNET_GUID), ID_FCM2_REQUEST_FCMGUID, true);
}

void FullyConnectedMesh2::Clear()
{
    m_vParticipants.clear();
    m_vMissing.clear();
    m_hostGuid = UNASSIGNED_RAKNET_GUID;
    m_hostAddress = UNASSIGNED_SYSTEM_ADDRESS;
}

unsigned FullyConnectedMesh2::GetParticipantCount() const
{
    return static_cast<unsigned>(m_vParticipants.size());
}

void FullyConnectedMesh2::GetParticipantList(std::vector<RakNetGUID>& participantList) const
{
    participantList.clear();
    for (const Participant& participant : m_vParticipants)
        participantList.push_back(participant.guid);
}

void FullyConnectedMesh2::OnAttach()
{
    m_iMyStartMs = GetTime();
}

void FullyConnectedMesh2::Update()
{
    if (rakPeerInterface == nullptr || m_vMissing.empty())
        return;
    const int64_t iNow = GetTime();
    for (auto it = m_vMissing.begin(); it != m_vMissing.end();) {
        if (rakPeerInterface->GetSystemAddressFromGuid(it->guid) != UNASSIGNED_SYSTEM_ADDRESS ||
            it->uAttemptsLeft == 0) {
            it = m_vMissing.erase(it);
            continue;
        }
        if (iNow >= it->iNextAttemptMs) {
            it->iNextAttemptMs = iNow + kRetryEveryMs;
            // an attempt still running answers "in progress" and costs nothing
            if (rakPeerInterface->Connect(it->address.ToString(false), it->address.port, nullptr, 0) ==
                CONNECTION_ATTEMPT_STARTED)
                --it->uAttemptsLeft;
        }
        ++it;
    }
}

void FullyConnectedMesh2::OnRakPeerStartup()
{
    m_iMyStartMs = GetTime();
    Clear();
    m_introducer = UNASSIGNED_RAKNET_GUID;
}

void FullyConnectedMesh2::OnRakPeerShutdown()
{
    Clear();
    m_introducer = UNASSIGNED_RAKNET_GUID;
}

void FullyConnectedMesh2::OnNewConnection(const SystemAddress&, RakNetGUID rakNetGUID, bool)
{
    // a peer the room's door has not let in yet is no participant: it learns of nobody, and
    // nobody is told of it, until it is (OnWithheldReleased)
    if (rakPeerInterface != nullptr && rakPeerInterface->IsWithheld(rakNetGUID))
        return;
    SendIntroduction(AddressOrGUID(rakNetGUID), ID_FCM2_REQUEST_FCMGUID, false);
}

void FullyConnectedMesh2::OnWithheldReleased(RakNetGUID rakNetGUID)
{
    // what it said while withheld was dropped: it is asked again, and its answer makes it a
    // participant with a start time measured now
    SendIntroduction(AddressOrGUID(rakNetGUID), ID_FCM2_REQUEST_FCMGUID, true);
}

void FullyConnectedMesh2::OnClosedConnection(const SystemAddress&, RakNetGUID rakNetGUID, int)
{
    const auto it = std::find_if(m_vParticipants.begin(), m_vParticipants.end(),
                                 [&](const Participant& p) { return p.guid == rakNetGUID; });
    if (it == m_vParticipants.end())
        return;
    m_vParticipants.erase(it);
    RecalculateHost();
}

void FullyConnectedMesh2::SendIntroduction(const AddressOrGUID& target, unsigned char messageId, bool askForAnswer)
{
    if (rakPeerInterface == nullptr)
        return;
    BitStream message;
    message.Write(static_cast<uint8_t>(messageId));
    message.Write(static_cast<uint8_t>(askForAnswer ? kAskForAnswer : 0));
    message.Write(static_cast<uint32_t>(GetTime() - m_iMyStartMs));
    const size_t uListed = std::min<size_t>(m_vParticipants.size(), kMaxListed);
    message.Write(static_cast<uint8_t>(uListed));
    for (size_t i = 0; i < uListed; ++i) {
        message.Write(m_vParticipants[i].guid.g);
        message.Write(static_cast<uint32_t>(ntohl(m_vParticipants[i].address.binaryAddress)));
        message.Write(m_vParticipants[i].address.port);
    }
    SendUnified(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, target.IsUndefined());
}

void FullyConnectedMesh2::SendNewParticipant(const Participant& joined)
{
    BitStream message;
    message.Write(static_cast<uint8_t>(ID_FCM2_VERIFIED_JOIN));
    message.Write(joined.guid.g);
    message.Write(static_cast<uint32_t>(ntohl(joined.address.binaryAddress)));
    message.Write(joined.address.port);
    for (const Participant& participant : m_vParticipants)
        if (participant.guid != joined.guid)
            SendUnified(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(participant.guid), false);
}

void FullyConnectedMesh2::SendParticipantsTo(const Participant& joined)
{
    // The introduction this peer sent the newcomer left out whoever became a participant
    // while the newcomer was still connecting (joins at the same moment), and the notices
    // about those went only to participants, which the newcomer was not yet: without this,
    // two such newcomers never hear of each other.
    for (const Participant& participant : m_vParticipants) {
        if (participant.guid == joined.guid)
            continue;
        BitStream message;
        message.Write(static_cast<uint8_t>(ID_FCM2_VERIFIED_JOIN));
        message.Write(participant.guid.g);
        message.Write(static_cast<uint32_t>(ntohl(participant.address.binaryAddress)));
        message.Write(participant.address.port);
        SendUnified(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(joined.guid), false);
    }
}

PluginReceiveResult FullyConnectedMesh2::OnReceive(Packet* packet)
{
    if (packet == nullptr || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    const unsigned char uId = packet->data[0];
    const bool bMesh = uId == ID_FCM2_REQUEST_FCMGUID || uId == ID_FCM2_RESPOND_CONNECTION_COUNT ||
                       uId == ID_FCM2_VERIFIED_JOIN;
    if (bMesh && rakPeerInterface != nullptr && rakPeerInterface->IsWithheld(packet->guid))
        return RR_STOP_PROCESSING_AND_DEALLOCATE; // not a participant yet: its word on the mesh counts for nothing
    switch (uId) {
    case ID_FCM2_REQUEST_FCMGUID:
    case ID_FCM2_RESPOND_CONNECTION_COUNT: ReadIntroduction(packet); return RR_STOP_PROCESSING_AND_DEALLOCATE;
    case ID_FCM2_VERIFIED_JOIN: ReadNewParticipant(packet); return RR_STOP_PROCESSING_AND_DEALLOCATE;
    default: return RR_CONTINUE_PROCESSING;
    }
}

void FullyConnectedMesh2::ReadIntroduction(Packet* packet)
{
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBits(8);
    uint8_t uFlags = 0, uCount = 0;
    uint32_t uElapsed = 0;
    if (!in.Read(uFlags) || !in.Read(uElapsed) || !in.Read(uCount) || uCount > kMaxListed ||
        in.GetNumberOfUnreadBits() < uCount * (64u + 32u + 16u)) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "mesh: bad introduction (%u bytes) from %s dropped", packet->length,
                packet->guid.ToString());
        return;
    }
    struct Listed {
        RakNetGUID guid;
        SystemAddress address;
    };
    std::vector<Listed> vListed(uCount);
    for (Listed& listed : vListed) {
        uint32_t uHostOrder = 0;
        in.Read(listed.guid.g);
        in.Read(uHostOrder);
        in.Read(listed.address.port);
        listed.address.binaryAddress = htonl(uHostOrder);
    }
    // A peer's host calculation cannot have begun before the peer itself: a claim beyond the
    // uptime its hello gave (with a margin for the trip) would make it the earliest of all.
    const Time uUptime = rakPeerInterface != nullptr ? rakPeerInterface->GetRemoteUptime(packet->guid) : 0;
    if (static_cast<uint64_t>(uElapsed) > static_cast<uint64_t>(uUptime) + kClaimMarginMs) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0,
                "mesh: introduction from %s claims %u ms since its start but the peer has run %u ms: refused",
                packet->guid.ToString(), uElapsed, static_cast<unsigned>(uUptime));
        return;
    }
    Participant sender;
    sender.guid = packet->guid;
    sender.address = packet->systemAddress;
    sender.iStartMs = static_cast<int64_t>(GetTime()) - uElapsed;
    AddParticipant(sender);
    // a peer that restarted its host calculation learns our start time again
    if ((uFlags & kAskForAnswer) != 0)
        SendIntroduction(AddressOrGUID(packet->guid), ID_FCM2_RESPOND_CONNECTION_COUNT, false);
    for (const Listed& listed : vListed) {
        NoteListed(packet->guid, listed.guid, listed.address, packet->systemAddress);
        ConsiderConnecting(listed.guid, listed.address, packet->systemAddress);
    }
}

void FullyConnectedMesh2::ReadNewParticipant(Packet* packet)
{
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBits(8);
    RakNetGUID guid;
    SystemAddress address;
    uint32_t uHostOrder = 0;
    if (!in.Read(guid.g) || !in.Read(uHostOrder) || !in.Read(address.port)) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "mesh: bad join notice (%u bytes) from %s dropped", packet->length,
                packet->guid.ToString());
        return;
    }
    address.binaryAddress = htonl(uHostOrder);
    NoteListed(packet->guid, guid, address, packet->systemAddress);
    ConsiderConnecting(guid, address, packet->systemAddress);
}

void FullyConnectedMesh2::NoteListed(const RakNetGUID& sender, const RakNetGUID& guid, SystemAddress address,
                                     const SystemAddress& senderAddress)
{
    if (rakPeerInterface == nullptr || m_introducer == UNASSIGNED_RAKNET_GUID || sender != m_introducer)
        return;
    // the host's view: with one socket per game, the address every member sees that member at
    if (address.IsLoopback() && !senderAddress.IsLoopback())
        address.binaryAddress = senderAddress.binaryAddress;
    rakPeerInterface->VouchForGuid(guid, address);
}

void FullyConnectedMesh2::ConsiderConnecting(const RakNetGUID& guid, SystemAddress address, const SystemAddress& sender)
{
    if (rakPeerInterface == nullptr || !m_bConnectToNewParticipants || guid == UNASSIGNED_RAKNET_GUID)
        return;
    const RakNetGUID myGuid = rakPeerInterface->GetMyGUID();
    // the lower GUID of each pair calls, so two peers never cross their connections
    if (guid == myGuid || !(myGuid < guid))
        return;
    if (rakPeerInterface->GetSystemAddressFromGuid(guid) != UNASSIGNED_SYSTEM_ADDRESS)
        return;
    // a member the sender reaches on its own loopback lives on the sender's machine
    if (address.IsLoopback() && !sender.IsLoopback())
        address.binaryAddress = sender.binaryAddress;
    if (address.port == 0)
        return;
    const auto it = std::find_if(m_vMissing.begin(), m_vMissing.end(), [&](const Missing& m) { return m.guid == guid; });
    if (it != m_vMissing.end()) {
        // heard of again (another list, another notice): worth calling again even after giving up
        it->address = address;
        it->uAttemptsLeft = std::max(it->uAttemptsLeft, 1u);
        return;
    }
    Missing missing;
    missing.guid = guid;
    missing.address = address;
    missing.uAttemptsLeft = kAttempts;
    missing.iNextAttemptMs = GetTime(); // called at the next update
    m_vMissing.push_back(missing);
}

void FullyConnectedMesh2::AddParticipant(const Participant& participant)
{
    auto it = std::find_if(m_vParticipants.begin(), m_vParticipants.end(),
                           [&](const Participant& p) { return p.guid == participant.guid; });
    if (it != m_vParticipants.end()) {
        it->iStartMs = participant.iStartMs;
    } else {
        m_vParticipants.push_back(participant);
        SendNewParticipant(participant);
        SendParticipantsTo(participant);
    }
    RecalculateHost();
}

void FullyConnectedMesh2::RecalculateHost()
{
    if (rakPeerInterface == nullptr)
        return;
    // alone and never part of a mesh: no host yet
    if (m_vParticipants.empty() && m_hostGuid == UNASSIGNED_RAKNET_GUID)
        return;
    RakNetGUID best = rakPeerInterface->GetMyGUID();
    SystemAddress bestAddress = rakPeerInterface->GetMyBoundAddress();
    int64_t iBestStart = m_iMyStartMs;
    for (const Participant& participant : m_vParticipants) {
        if (participant.iStartMs < iBestStart || (participant.iStartMs == iBestStart && participant.guid < best)) {
            best = participant.guid;
            bestAddress = participant.address;
            iBestStart = participant.iStartMs;
        }
    }
    if (best == m_hostGuid)
        return;
    m_hostGuid = best;
    m_hostAddress = bestAddress;
    Packet* packet = rakPeerInterface->AllocatePacket(1);
    packet->data[0] = ID_FCM2_NEW_HOST;
    packet->guid = best;
    packet->systemAddress = bestAddress;
    rakPeerInterface->PushBackPacket(packet, false);
}

} // namespace RakNet
