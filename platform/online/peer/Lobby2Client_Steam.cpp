/*
 * Turns the game's room requests into Steam matchmaking calls and gives the outcomes back as
 * messages. SendMsg numbers a request and writes an immediate result into it; where a separate
 * reply is due, that reply is queued at once or when the Steam call completes, and carries the
 * same number. Tick hands the queue to the callbacks, so replies and member notices reach the game
 * only there. One room id and one list of known members are shared by the request, completion and
 * member-change code, and that list decides which platform updates become joined or left notices.
 */
#include "platform/online/peer/Lobby2Client_Steam.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Log.h"
#include "platform/online/peer/RakPeerInterface.h"

namespace RakNet {

// The operation and the first argument after it are pasted onto string literals, so both must be
// literals themselves; a format held in a variable does not compile here.
#define L2C_LOG(level, operation, ...) \
    QMU_LOG_FN(level, 0, "RakNet::Lobby2Client_Steam::" operation, "[*** Lobby2 ***] " __VA_ARGS__)

namespace {

// Room creation stores the name under this lobby data key, and search and room details read it
// back. Clients using different keys would not see each other's room names.
constexpr const char* kNameKey = "name";

// A platform text cut to its bound; null reads as empty.
std::string Bounded(const char* pText, size_t uMaxBytes)
{
    // The bound counts bytes, not characters. strnlen stops at the bound, so a text with no
    // terminator within it is not read any further.
    if (!pText)
        return std::string();
    return std::string(pText, strnlen(pText, uMaxBytes));
}

// A member's peer address as the platform gives it: a dotted IPv4 address that can be
// connected to, and a port. Anything else is refused, so that a member cannot point the
// room's peers at a broadcast address or at port 0.
bool ReadPeerAddress(const std::string& sAddress, uint16_t uPort, SystemAddress& out)
{
    if (sAddress.empty() || sAddress.size() > 15 || uPort == 0)
        return false;
    // digits and dots only: no port or host name riding along in the text
    if (sAddress.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    SystemAddress address;
    if (!address.FromString(sAddress.c_str()))
        return false;
    if (address.binaryAddress == 0 || address.binaryAddress == 0xFFFFFFFFu)
        return false;
    address.port = uPort;
    // Written only once every check has passed, so a refused address leaves the caller's value as
    // it was.
    out = address;
    return true;
}

} // namespace

Lobby2Client_Steam::Lobby2Client_Steam()
{
    // The handler captures this object, so the registration must not outlive it; the destructor
    // takes it back.
    m_chatUpdate.Register([this](const LobbyChatUpdate_t& update) { OnLobbyChatUpdate(update); });
}

// The member-change handler and the pending calls all hold this object, so they are detached first
// and the room is left last. Replies still queued are dropped without being delivered.
Lobby2Client_Steam::~Lobby2Client_Steam()
{
    m_chatUpdate.Unregister();
    m_searchCall.Cancel();
    m_createCall.Cancel();
    m_joinCall.Cancel();
    if (m_uRoomId != 0)
        LeaveCurrentRoom();
}

// Setting any one of the three pointers switches all three lookups away from Steam. With only
// pMatchmaking given, Friends() and User() return null rather than falling back to the real
// interfaces, and GetLocalUserId() gives 0. Passing three nulls goes back to Steam.
void Lobby2Client_Steam::UsePlatform(ISteamMatchmaking* pMatchmaking, ISteamFriends* pFriends, ISteamUser* pUser)
{
    m_pMatchmaking = pMatchmaking;
    m_pFriends = pFriends;
    m_pUser = pUser;
}

// Supplied interfaces count as running even when the user interface is not among them, which is
// why a login also asks for User().
bool Lobby2Client_Steam::IsRunning() const
{
    if (m_pMatchmaking || m_pFriends || m_pUser)
        return true;
    return SteamAPI_IsRunning();
}

// Returns false without a platform or a room, leaving both outputs untouched. The owner is looked
// up on each call, so a change of owner shows up in the next answer.
bool Lobby2Client_Steam::GetRoomOwnerAddress(std::string& sAddress, uint16_t& uPort) const
{
    ISteamMatchmaking* pMatchmaking = Matchmaking();
    if (!pMatchmaking || m_uRoomId == 0)
        return false;
    const CSteamID room(m_uRoomId);
    return pMatchmaking->GetLobbyMemberPeerAddress(room, pMatchmaking->GetLobbyOwner(room), sAddress, uPort);
}

// Looked up anew on each use instead of being stored, so the answer follows Steam starting or
// stopping. Callers must handle null each time, even in the completion of a call that began with a
// valid interface.
ISteamMatchmaking* Lobby2Client_Steam::Matchmaking() const
{
    if (m_pMatchmaking || m_pFriends || m_pUser)
        return m_pMatchmaking;
    return SteamAPI_IsRunning() ? SteamMatchmaking() : nullptr;
}

ISteamFriends* Lobby2Client_Steam::Friends() const
{
    if (m_pMatchmaking || m_pFriends || m_pUser)
        return m_pFriends;
    return SteamAPI_IsRunning() ? SteamFriends() : nullptr;
}

ISteamUser* Lobby2Client_Steam::User() const
{
    if (m_pMatchmaking || m_pFriends || m_pUser)
        return m_pUser;
    return SteamAPI_IsRunning() ? SteamUser() : nullptr;
}

// 0 stands for no signed-in user. OnLobbyChatUpdate discards member id 0 before comparing, so an
// absent user is never mistaken for a member.
uint64_t Lobby2Client_Steam::GetLocalUserId() const
{
    ISteamUser* pUser = User();
    return pUser ? pUser->GetSteamID().ConvertToUint64() : 0;
}

// Copies the request's fields into a message of its own, because the reply is delivered at a later
// Tick and must not depend on the caller's request still existing.
std::unique_ptr<Lobby2Message> Lobby2Client_Steam::MakeReply(const Lobby2Message& request,
                                                             Lobby2ResultCode eResult) const
{
    auto pReply = std::make_unique<Lobby2Message>(request.GetID());
    pReply->requestId = request.requestId;
    pReply->roomId = request.roomId;
    pReply->publicRoom = request.publicRoom;
    pReply->maxMembers = request.maxMembers;
    pReply->roomName = request.roomName;
    pReply->resultCode = eResult;
    return pReply;
}

void Lobby2Client_Steam::Queue(std::unique_ptr<Lobby2Message> pMessage) { m_queue.push_back(std::move(pMessage)); }

// Reports failure for a request known only by its number, such as one whose call slot a newer
// request is taking. The reply carries no room fields, so the receiver has to match it by id and
// request number.
void Lobby2Client_Steam::QueueFailure(Lobby2MessageID eId, uint32_t uRequestId, Lobby2ResultCode eResult)
{
    auto pReply = std::make_unique<Lobby2Message>(eId);
    pReply->requestId = uRequestId;
    pReply->resultCode = eResult;
    Queue(std::move(pReply));
}

// Runs before CreateLobby and JoinLobby so that the address is already set when other members
// learn of the entry; OnLobbyChatUpdate raises no joined notice for a member whose address it
// cannot read. Without an active peer nothing is published, and the create or join still goes
// ahead.
void Lobby2Client_Steam::PublishPeerAddress()
{
    ISteamMatchmaking* pMatchmaking = Matchmaking();
    if (!pMatchmaking || !rakPeerInterface || !rakPeerInterface->IsActive())
        return;
    SystemAddress bound = rakPeerInterface->GetMyBoundAddress();
    const uint16_t uPort = rakPeerInterface->GetBoundPort();
    // A peer bound to every interface is reached on the loopback address, where the
    // platform service and the other games of this machine are.
    std::string sAddress = bound.binaryAddress == 0 ? std::string("127.0.0.1") : std::string(bound.ToString(false));
    L2C_LOG(Brenmor::Core::LOG_INFO, "PublishPeerAddress", "Lobby2Client_Steam::PublishPeerAddress => %s : %u",
            sAddress.c_str(), uPort);
    pMatchmaking->SetLocalPeerAddress(sAddress.c_str(), uPort);
    pMatchmaking->SetLocalPeerGuid(rakPeerInterface->GetMyGUID().g); // the member's join proof names it
}

// The request stays the caller's and is not kept: pending calls capture copies of the values they
// need. Its resultCode on return is only the immediate state. L2RC_PROCESSING means that the
// outcome comes in a separate message with the same requestId.
void Lobby2Client_Steam::SendMsg(Lobby2Message* pMessage)
{
    if (!pMessage)
        return;
    Lobby2Message& request = *pMessage;
    request.requestId = m_uNextRequestId++;
    ISteamMatchmaking* pMatchmaking = Matchmaking();
    // A refusal is told twice: at once in the request's resultCode, and again as a queued reply,
    // so a caller that waits only for messages still gets an answer.
    auto refuse = [&](Lobby2ResultCode eResult) {
        request.resultCode = eResult;
        Queue(MakeReply(request, eResult));
    };
    switch (request.GetID()) {
    case L2MID_Client_Login:
        // Signing in is the platform client's start: the answer is known at once.
        request.resultCode = IsRunning() && User() ? L2RC_SUCCESS : L2RC_NOT_LOGGED_IN;
        break;
    case L2MID_Client_Logoff:
        request.resultCode = L2RC_SUCCESS;
        Queue(MakeReply(request, L2RC_SUCCESS));
        break;
    case L2MID_Console_SearchRooms: {
        if (!pMatchmaking)
            return refuse(L2RC_NOT_LOGGED_IN);
        // There is one slot per kind of call. A search still pending loses it to the new one, so
        // its caller is told of the failure here. Create and join do the same with their own
        // slots.
        if (m_searchCall.IsActive())
            QueueFailure(L2MID_Console_SearchRooms, m_uSearchRequest, L2RC_GENERAL_ERROR);
        const SteamAPICall_t hCall = pMatchmaking->RequestLobbyList();
        if (hCall == k_uAPICallInvalid)
            return refuse(L2RC_GENERAL_ERROR);
        const uint32_t uRequest = request.requestId;
        // Remembered outside the handler as well, since a later search needs this number to fail
        // this one if it is still pending.
        m_uSearchRequest = uRequest;
        m_searchCall.Set(hCall, [this, uRequest](const LobbyMatchList_t& list, bool bIOFailure) {
            OnLobbyMatchList(list, bIOFailure, uRequest);
        });
        request.resultCode = L2RC_PROCESSING;
        break;
    }
    // Answered from what the platform already holds, with no asynchronous call. The request still
    // reads as processing, because the reply is delivered only at the next Tick.
    case L2MID_Console_GetRoomDetails: {
        if (!pMatchmaking)
            return refuse(L2RC_NOT_LOGGED_IN);
        if (request.roomId == 0)
            return refuse(L2RC_BAD_REQUEST);
        // The platform keeps what it last read of the lobby; a room not yet read answers
        // with its id alone, which is all a join needs.
        auto pReply = MakeReply(request, L2RC_SUCCESS);
        const CSteamID lobby(request.roomId);
        pReply->roomName = Bounded(pMatchmaking->GetLobbyData(lobby, kNameKey), Lobby2Message::kMaxRoomNameBytes);
        // Clamped so that an odd count from the platform stays in range: -1 becomes 0, and
        // anything above kMaxMembers becomes kMaxMembers.
        pReply->memberCount = std::clamp(pMatchmaking->GetNumLobbyMembers(lobby), 0, Lobby2Message::kMaxMembers);
        pReply->memberLimit = std::clamp(pMatchmaking->GetLobbyMemberLimit(lobby), 0, Lobby2Message::kMaxMembers);
        Queue(std::move(pReply));
        request.resultCode = L2RC_PROCESSING;
        break;
    }
    case L2MID_Console_CreateRoom: {
        if (!pMatchmaking)
            return refuse(L2RC_NOT_LOGGED_IN);
        // The range is checked before an older pending create is failed, so a bad request does not
        // disturb one already under way.
        if (request.maxMembers < 1 || request.maxMembers > Lobby2Message::kMaxMembers)
            return refuse(L2RC_BAD_REQUEST);
        if (m_createCall.IsActive())
            QueueFailure(L2MID_Console_CreateRoom, m_uCreateRequest, L2RC_GENERAL_ERROR);
        PublishPeerAddress();
        const SteamAPICall_t hCall =
            pMatchmaking->CreateLobby(request.publicRoom ? k_ELobbyTypePublic : k_ELobbyTypePrivate, request.maxMembers);
        if (hCall == k_uAPICallInvalid)
            return refuse(L2RC_GENERAL_ERROR);
        const uint32_t uRequest = request.requestId;
        // Cut here and captured by value, so the name set on the lobby later is the one given now,
        // even if the caller changes or frees the request meanwhile.
        const std::string sName = Bounded(request.roomName.c_str(), Lobby2Message::kMaxRoomNameBytes);
        m_uCreateRequest = uRequest;
        m_createCall.Set(hCall, [this, uRequest, sName](const LobbyCreated_t& created, bool bIOFailure) {
            OnLobbyCreated(created, bIOFailure, uRequest, sName);
        });
        request.resultCode = L2RC_PROCESSING;
        break;
    }
    case L2MID_Console_JoinRoom: {
        if (!pMatchmaking)
            return refuse(L2RC_NOT_LOGGED_IN);
        if (request.roomId == 0)
            return refuse(L2RC_Console_JoinRoom_ROOM_DOES_NOT_EXIST);
        if (m_joinCall.IsActive())
            QueueFailure(L2MID_Console_JoinRoom, m_uJoinRequest, L2RC_GENERAL_ERROR);
        PublishPeerAddress();
        const SteamAPICall_t hCall = pMatchmaking->JoinLobby(CSteamID(request.roomId));
        if (hCall == k_uAPICallInvalid)
            return refuse(L2RC_GENERAL_ERROR);
        const uint32_t uRequest = request.requestId;
        const uint64_t uRoom = request.roomId;
        m_uJoinRequest = uRequest;
        m_joinCall.Set(hCall, [this, uRequest, uRoom](const LobbyEnter_t& entered, bool bIOFailure) {
            OnLobbyEntered(entered, bIOFailure, uRequest, uRoom);
        });
        request.resultCode = L2RC_PROCESSING;
        break;
    }
    case L2MID_Console_LeaveRoom: {
        if (!pMatchmaking)
            return refuse(L2RC_NOT_LOGGED_IN);
        // Room 0 means the current one. Leaving some other room by id goes to the platform but
        // keeps the current room and its member list.
        const uint64_t uRoom = request.roomId != 0 ? request.roomId : m_uRoomId;
        if (uRoom == 0)
            return refuse(L2RC_BAD_REQUEST);
        pMatchmaking->LeaveLobby(CSteamID(uRoom));
        if (uRoom == m_uRoomId) {
            m_uRoomId = 0;
            m_aKnownMembers.clear();
        }
        request.resultCode = L2RC_PROCESSING;
        Queue(MakeReply(request, L2RC_SUCCESS));
        break;
    }
    default:
        L2C_LOG(Brenmor::Core::LOG_WARNING, "SendMsg", "Lobby2Client_Steam::SendMsg => message %d is not a request",
                static_cast<int>(request.GetID()));
        request.resultCode = L2RC_BAD_REQUEST;
        break;
    }
}

// Each message is destroyed when this returns, so a callback must copy whatever it wants to keep.
// With no callbacks set, the waiting messages are discarded rather than saved up.
void Lobby2Client_Steam::Tick()
{
    // A callback may send new requests: their replies wait for the next tick.
    std::deque<std::unique_ptr<Lobby2Message>> ready;
    ready.swap(m_queue);
    for (std::unique_ptr<Lobby2Message>& pMessage : ready)
        if (m_pCallbacks)
            m_pCallbacks->MessageResult(*pMessage);
}

void Lobby2Client_Steam::OnLobbyMatchList(const LobbyMatchList_t& list, bool bIOFailure, uint32_t uRequestId)
{
    auto pReply = std::make_unique<Lobby2Message>(L2MID_Console_SearchRooms);
    pReply->requestId = uRequestId;
    ISteamMatchmaking* pMatchmaking = Matchmaking();
    // A failed transfer is reported as a timeout even if the platform is gone too; the missing
    // platform is named only when the transfer itself succeeded.
    if (bIOFailure || !pMatchmaking) {
        pReply->resultCode = bIOFailure ? L2RC_TIMEOUT : L2RC_NOT_LOGGED_IN;
        Queue(std::move(pReply));
        return;
    }
    // Only the first rooms are ever tried: the list is cut before anything is read.
    const uint32_t uCount = std::min<uint32_t>(list.m_nLobbiesMatching, Lobby2Message::kMaxRooms);
    for (uint32_t i = 0; i < uCount; ++i) {
        const CSteamID lobby = pMatchmaking->GetLobbyByIndex(static_cast<int>(i));
        // An invalid id is skipped rather than failing the search, so the reply may hold fewer
        // rooms than uCount. An empty list still counts as success.
        if (!lobby.IsValid())
            continue;
        Lobby2Room room;
        room.uLobbyId = lobby.ConvertToUint64();
        room.sName = Bounded(pMatchmaking->GetLobbyData(lobby, kNameKey), Lobby2Message::kMaxRoomNameBytes);
        pReply->rooms.push_back(std::move(room));
    }
    pReply->resultCode = L2RC_SUCCESS;
    Queue(std::move(pReply));
}

void Lobby2Client_Steam::OnLobbyCreated(const LobbyCreated_t& created, bool bIOFailure, uint32_t uRequestId,
                                        const std::string& sName)
{
    auto pReply = std::make_unique<Lobby2Message>(L2MID_Console_CreateRoom);
    pReply->requestId = uRequestId;
    pReply->roomName = sName;
    ISteamMatchmaking* pMatchmaking = Matchmaking();
    if (bIOFailure) {
        pReply->resultCode = L2RC_TIMEOUT;
    } else if (created.m_eResult != k_EResultOK || created.m_ulSteamIDLobby == 0 || !pMatchmaking) {
        pReply->resultCode = L2RC_GENERAL_ERROR;
    } else {
        pReply->resultCode = L2RC_SUCCESS;
        pReply->roomId = created.m_ulSteamIDLobby;
        // Must come before the name is set, because SetLobbyData below takes the lobby from
        // m_uRoomId.
        EnterRoom(created.m_ulSteamIDLobby);
        if (!sName.empty())
            pMatchmaking->SetLobbyData(CSteamID(m_uRoomId), kNameKey, sName.c_str());
    }
    Queue(std::move(pReply));
}

void Lobby2Client_Steam::OnLobbyEntered(const LobbyEnter_t& entered, bool bIOFailure, uint32_t uRequestId,
                                        uint64_t uRoomId)
{
    auto pReply = std::make_unique<Lobby2Message>(L2MID_Console_JoinRoom);
    pReply->requestId = uRequestId;
    pReply->roomId = uRoomId;
    if (bIOFailure) {
        pReply->resultCode = L2RC_TIMEOUT;
    } else {
        switch (entered.m_EChatRoomEnterResponse) {
        case k_EChatRoomEnterResponseSuccess:
            // The answer must be for the room asked for: a record for another one is no join.
            if (entered.m_ulSteamIDLobby != 0 && entered.m_ulSteamIDLobby != uRoomId) {
                pReply->resultCode = L2RC_GENERAL_ERROR;
                break;
            }
            pReply->resultCode = L2RC_SUCCESS;
            EnterRoom(uRoomId);
            break;
        case k_EChatRoomEnterResponseDoesntExist: pReply->resultCode = L2RC_Console_JoinRoom_ROOM_DOES_NOT_EXIST; break;
        case k_EChatRoomEnterResponseFull: pReply->resultCode = L2RC_Console_JoinRoom_ROOM_FULL; break;
        case k_EChatRoomEnterResponseNotAllowed: pReply->resultCode = L2RC_Console_JoinRoom_ROOM_CLOSED; break;
        default: pReply->resultCode = L2RC_GENERAL_ERROR; break;
        }
    }
    Queue(std::move(pReply));
}

// The members present now are the starting point for OnLobbyChatUpdate: a later entry update for
// one of them raises no joined notice. The room id has to be set first, because GetRoomMembers
// reads it.
void Lobby2Client_Steam::EnterRoom(uint64_t uRoomId)
{
    m_uRoomId = uRoomId;
    m_aKnownMembers = GetRoomMembers();
    const uint64_t uSelf = GetLocalUserId();
    // The platform's list may not show this user yet. Adding it keeps it counted towards the
    // member limit that OnLobbyChatUpdate checks.
    if (uSelf != 0 && std::find(m_aKnownMembers.begin(), m_aKnownMembers.end(), uSelf) == m_aKnownMembers.end())
        m_aKnownMembers.push_back(uSelf);
}

// The caller has checked that there is a room. The local state is cleared even when the platform
// is no longer there to be told.
void Lobby2Client_Steam::LeaveCurrentRoom()
{
    if (ISteamMatchmaking* pMatchmaking = Matchmaking())
        pMatchmaking->LeaveLobby(CSteamID(m_uRoomId));
    m_uRoomId = 0;
    m_aKnownMembers.clear();
}

std::vector<uint64_t> Lobby2Client_Steam::GetRoomMembers() const
{
    std::vector<uint64_t> aMembers;
    ISteamMatchmaking* pMatchmaking = Matchmaking();
    if (!pMatchmaking || m_uRoomId == 0)
        return aMembers;
    const CSteamID lobby(m_uRoomId);
    // The clamp turns a negative count into 0 and bounds the list however many members the
    // platform reports. Invalid ids are then skipped, so the result can be shorter still.
    const int iCount = std::clamp(pMatchmaking->GetNumLobbyMembers(lobby), 0, static_cast<int>(kMaxTrackedMembers));
    for (int i = 0; i < iCount; ++i) {
        const CSteamID member = pMatchmaking->GetLobbyMemberByIndex(lobby, i);
        if (member.IsValid())
            aMembers.push_back(member.ConvertToUint64());
    }
    return aMembers;
}

// Keeps the known members in step with the platform and queues one notice per real change. Updates
// about this user are settled first and raise no notice; a repeated entry, or the departure of an
// unknown member, is ignored.
void Lobby2Client_Steam::OnLobbyChatUpdate(const LobbyChatUpdate_t& update)
{
    if (m_uRoomId == 0 || update.m_ulSteamIDLobby != m_uRoomId)
        return; // another room, or one this client left
    const uint64_t uMember = update.m_ulSteamIDUserChanged;
    const uint32_t uChange = update.m_rgfChatMemberStateChange;
    if (uMember == 0)
        return;
    if (uMember == GetLocalUserId()) {
        if (uChange & (k_EChatMemberStateChangeLeft | k_EChatMemberStateChangeDisconnected)) {
            // The platform took this user out (the lobby went, or it lost us): no room to
            // call newcomers from any more; the session's peers stay connected.
            L2C_LOG(Brenmor::Core::LOG_WARNING, "OnLobbyChatUpdate",
                    "Lobby2Client_Steam::OnLobbyChatUpdate => this user is no longer in room %llu",
                    static_cast<unsigned long long>(m_uRoomId));
            m_uRoomId = 0;
            m_aKnownMembers.clear();
        }
        return;
    }
    auto itKnown = std::find(m_aKnownMembers.begin(), m_aKnownMembers.end(), uMember);
    // The change is a set of bits, and leaving is tested before entering: an update carrying both
    // bits is treated as a departure.
    if (uChange & (k_EChatMemberStateChangeLeft | k_EChatMemberStateChangeDisconnected)) {
        if (itKnown == m_aKnownMembers.end())
            return; // never seen here: nobody connected to it
        m_aKnownMembers.erase(itKnown);
        auto pNote = std::make_unique<Lobby2Message>(L2MID_Notification_Console_MemberLeftRoom);
        pNote->resultCode = L2RC_SUCCESS;
        pNote->roomId = m_uRoomId;
        pNote->memberId = uMember;
        Queue(std::move(pNote));
        return;
    }
    if (!(uChange & k_EChatMemberStateChangeEntered) || itKnown != m_aKnownMembers.end())
        return; // a member present when this client entered is already connected or connecting
    if (m_aKnownMembers.size() >= kMaxTrackedMembers) {
        L2C_LOG(Brenmor::Core::LOG_WARNING, "OnLobbyChatUpdate",
                "Lobby2Client_Steam::OnLobbyChatUpdate => room %llu already has %zu members, member %llu ignored",
                static_cast<unsigned long long>(m_uRoomId), m_aKnownMembers.size(),
                static_cast<unsigned long long>(uMember));
        return;
    }
    ISteamMatchmaking* pMatchmaking = Matchmaking();
    std::string sAddress;
    uint16_t uPort = 0;
    SystemAddress address;
    if (!pMatchmaking ||
        !pMatchmaking->GetLobbyMemberPeerAddress(CSteamID(m_uRoomId), CSteamID(uMember), sAddress, uPort) ||
        !ReadPeerAddress(sAddress, uPort, address)) {
        // The text was supplied by another member, so it is cut before it goes into the log.
        const std::string sShown = Bounded(sAddress.c_str(), 64);
        L2C_LOG(Brenmor::Core::LOG_WARNING, "OnLobbyChatUpdate",
                "Lobby2Client_Steam::OnLobbyChatUpdate => member %llu has no usable peer address (\"%s\" : %u)",
                static_cast<unsigned long long>(uMember), sShown.c_str(), uPort);
        return;
    }
    // Recorded only once its address proved usable. A member refused above stays unknown: a later
    // entry update for it is tried afresh, and its departure raises no left notice.
    m_aKnownMembers.push_back(uMember);
    auto pNote = std::make_unique<Lobby2Message>(L2MID_Notification_Console_MemberJoinedRoom);
    pNote->resultCode = L2RC_SUCCESS;
    pNote->roomId = m_uRoomId;
    pNote->memberId = uMember;
    pNote->memberAddress = address;
    Queue(std::move(pNote));
}

bool Lobby2Client_Steam::SetRoomJoinable(bool bJoinable)
{
    ISteamMatchmaking* pMatchmaking = Matchmaking();
    if (!pMatchmaking || m_uRoomId == 0)
        return false;
    return pMatchmaking->SetLobbyJoinable(CSteamID(m_uRoomId), bJoinable);
}

// True means that the dialog was asked for, not that it appeared or that anyone was invited.
bool Lobby2Client_Steam::ShowInviteOverlay()
{
    ISteamFriends* pFriends = Friends();
    if (!pFriends || m_uRoomId == 0)
        return false;
    pFriends->ActivateGameOverlayInviteDialog(CSteamID(m_uRoomId));
    return true;
}

} // namespace RakNet
