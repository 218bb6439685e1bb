/*
 * Carries out the session manager's lobby requests through the platform's lobby client and turns
 * the answers into result codes. Requests leave through Send. The replies enter the MessageResult
 * overload that takes a client message, which copies them into a Lobby2Reply and hands that to the
 * second overload, where room details and member notifications get their own treatment and the
 * rest goes to the generic driver. Update ticks the client and fills in the codes for steps the
 * platform has no answer to. The room list, the attempt index and the current room id are the
 * state that the requests share.
 */
#include "runtime/online/RaknetLobbySteam.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/online/peer/Lobby2Client_Steam.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/RaknetNetworkSpecific_Steam.h"

namespace Brenmor::Network {

// The operation and the format must be string literals, because they are joined to the class
// prefix and the log tag at compile time: "Login" is logged under
// "Brenmor::Network::RaknetLobbySteam::Login".
#define STEAM_LOG(operation, ...)                                                                     \
    QMU_LOG_FN(::Brenmor::Core::LOG_INFO, 0, "Brenmor::Network::RaknetLobbySteam::" operation, \
               "[*** Network ***] " __VA_ARGS__)
#define STEAM_WARN(operation, ...)                                                                       \
    QMU_LOG_FN(::Brenmor::Core::LOG_WARNING, 0, "Brenmor::Network::RaknetLobbySteam::" operation, \
               "[*** Network ***] " __VA_ARGS__)

RaknetLobbySteam::RaknetLobbySteam(RaknetNetworkManager* pManager)
    : RaknetLobbyGeneric(pManager), m_pClient(std::make_unique<RakNet::Lobby2Client_Steam>())
{
    // From here on the client holds a pointer to this object, which the destructor has to take
    // back.
    m_pClient->SetCallbackInterface(this);
    m_pLobbyPlugin = m_pClient.get();
}

RaknetLobbySteam::~RaknetLobbySteam()
{
    // m_pClient is released only after this body has run, as a member, so the callback is
    // withdrawn first; otherwise the client could call into a driver that is already being
    // destroyed.
    m_pClient->SetCallbackInterface(nullptr);
    m_pLobbyPlugin = nullptr;
}

// The fill function runs once, before the message is sent and before Send returns, so the callers'
// lambdas may rely on values captured from their own frame. When no message can be made for the
// id, fill is not called at all.
template <class Fill>
RakNet::Lobby2ResultCode RaknetLobbySteam::Send(RakNet::Lobby2MessageID eId, Fill fill)
{
    std::unique_ptr<RakNet::Lobby2Message> pMessage = m_factory.Alloc(eId);
    if (!pMessage)
        return RakNet::L2RC_BAD_REQUEST;
    fill(*pMessage);
    m_pClient->SendMsg(pMessage.get());
    return pMessage->resultCode; // released here; the reply is a message of its own
}

uint64_t RaknetLobbySteam::AttemptedRoomId() const
{
    // Both the number of listed rooms and the array size bound the index. With 3 rooms listed,
    // index 2 gives the third room's id and index 3 gives 0.
    if (m_iAttemptIndex < 0 || m_iAttemptIndex >= m_iRoomCount || m_iAttemptIndex >= static_cast<int>(kMaxRooms))
        return 0;
    return m_aRooms[static_cast<size_t>(m_iAttemptIndex)].uRoomId;
}

// ---------------------------------------------------------------------------------------
// Replies

void RaknetLobbySteam::MessageResult(const RakNet::Lobby2Message& message)
{
    Lobby2Reply reply;
    // The client's message ids and the driver's reply kinds are separate enumerations, so a new
    // message needs a case here before the rest of the driver can see it.
    switch (message.GetID()) {
    case RakNet::L2MID_Client_Login: reply.kind = Lobby2Reply::Client_Login; break;
    case RakNet::L2MID_Client_Logoff: reply.kind = Lobby2Reply::Client_Logoff; break;
    case RakNet::L2MID_Console_SearchRooms: reply.kind = Lobby2Reply::Console_SearchRooms; break;
    case RakNet::L2MID_Console_GetRoomDetails: reply.kind = Lobby2Reply::Console_GetRoomDetails; break;
    case RakNet::L2MID_Console_CreateRoom: reply.kind = Lobby2Reply::Console_CreateRoom; break;
    case RakNet::L2MID_Console_JoinRoom: reply.kind = Lobby2Reply::Console_JoinRoom; break;
    case RakNet::L2MID_Console_LeaveRoom: reply.kind = Lobby2Reply::Console_LeaveRoom; break;
    case RakNet::L2MID_Notification_Console_MemberJoinedRoom:
        reply.kind = Lobby2Reply::Notification_Console_MemberJoinedRoom;
        break;
    case RakNet::L2MID_Notification_Console_MemberLeftRoom:
        reply.kind = Lobby2Reply::Notification_Console_MemberLeftRoom;
        break;
    // An unknown message ends here, before the reply is handed on, so it changes neither the
    // result code nor the rooms.
    default:
        STEAM_WARN("MessageResult", "RaknetLobbySteam::MessageResult => unknown message %d dropped",
                   static_cast<int>(message.GetID()));
        return;
    }
    reply.iResultCode = message.resultCode;
    reply.uRequestId = message.requestId;
    reply.iReplyCode = message.resultCode; // the join refusals name their reason here
    reply.uRoomId = message.roomId;
    // Copies no more entries than the message really has and no more than its own limit;
    // BuildRoomsList cuts the list again to the driver's array.
    const size_t uRooms = std::min(message.rooms.size(), RakNet::Lobby2Message::kMaxRooms);
    for (size_t i = 0; i < uRooms; ++i)
        reply.aRooms.push_back(Lobby2ReplyRoom{message.rooms[i].uLobbyId, message.rooms[i].sName});
    reply.uMemberId = message.memberId;
    // A message without an address leaves the reply's address text and port unset, which is how
    // the member-joined case below recognises a newcomer it cannot reach. ToString(false) leaves
    // the port out of the text, so it travels in its own field.
    if (message.memberAddress != RakNet::UNASSIGNED_SYSTEM_ADDRESS) {
        reply.sMemberAddress = message.memberAddress.ToString(false);
        reply.uMemberPort = message.memberAddress.port;
    }
    MessageResult(reply);
}

void RaknetLobbySteam::MessageResult(const Lobby2Reply& reply)
{
    // Read before the generic handling runs, so the choices below rest on the state in which the
    // reply arrived. Without a manager the state counts as NS_None and no state-dependent code is
    // set.
    const int iState = m_pManager ? m_pManager->GetState() : NS_None;
    switch (reply.kind) {
    case Lobby2Reply::Console_GetRoomDetails:
        RaknetLobbyGeneric::MessageResult(reply);
        // This has to come after the generic handling, because 18 replaces whatever code that
        // left. In other states the generic outcome stands.
        if (iState == NS_JoiningRoom)
            m_iResultCode = 18; // go on and join
        break;
    case Lobby2Reply::Notification_Console_MemberJoinedRoom:
        STEAM_LOG("MessageResult", "RaknetLobbySteam::MessageResult => Notification_Console_MemberJoinedRoom : 0x%x, 0x%x",
                  static_cast<unsigned>(reply.iResultCode), reply.uRequestId);
        if (!m_pManager)
            break;
        // The session can connect only to a full address, so a newcomer lacking either half is
        // logged and skipped, and the room goes on without a connection attempt from this side.
        if (reply.sMemberAddress.empty() || reply.uMemberPort == 0) {
            STEAM_WARN("MessageResult", "RaknetLobbySteam::MessageResult => member %llu without an address ignored",
                       static_cast<unsigned long long>(reply.uMemberId));
            break;
        }
        m_pManager->ConnectionAdd(reply.sMemberAddress.c_str(), reply.uMemberPort);
        break;
    case Lobby2Reply::Notification_Console_MemberLeftRoom: {
        STEAM_LOG("MessageResult", "RaknetLobbySteam::MessageResult => Notification_Console_MemberLeftRoom : 0x%x, 0x%x",
                  static_cast<unsigned>(reply.iResultCode), reply.uRequestId);
        const size_t uMembers = m_pClient->GetRoomMembers().size();
        // The count comes from the client's present member list, not from the message. One member
        // left means that only this player remains, so the wait for the host ends with 26; with
        // two or more the wait goes on.
        if (iState == NS_AwaitingRoomConnection && uMembers < 2)
            m_iResultCode = 26; // the room emptied before its host was reached
        break;
    }
    default: RaknetLobbyGeneric::MessageResult(reply); break;
    }
}

// Address and port must both match the owner's. While the platform has no owner address to give,
// no address passes as the host.
bool RaknetLobbySteam::IsRoomHostAddress(const RakNet::SystemAddress& address)
{
    RakNet::SystemAddress owner;
    return GetRoomHostAddress(owner) && owner == address;
}

bool RaknetLobbySteam::GetRoomHostAddress(RakNet::SystemAddress& address)
{
    // the owner's peer address as the platform holds it: the service, not a peer, says so
    std::string sAddress;
    // Port 0 counts as no address. On failure the caller's address is left untouched, so it must
    // not be used unless the result is true.
    uint16_t uPort = 0;
    if (!m_pClient || !m_pClient->GetRoomOwnerAddress(sAddress, uPort) || uPort == 0)
        return false;
    address = RakNet::SystemAddress(sAddress.c_str(), uPort);
    return true;
}

// ---------------------------------------------------------------------------------------
// Driver operations

void RaknetLobbySteam::Startup() { ResetRooms(); }

void RaknetLobbySteam::Update(float fFrameTime)
{
    // The tick comes first because replies are delivered during it: the codes they set are already
    // in place when the steps below are looked at.
    m_pClient->Tick();
    if (!m_pManager)
        return;
    const int iStep = m_pManager->GetStep();
    switch (m_pManager->GetState()) {
    case NS_RaknetInitializing:
        // The platform has no server status or world list to ask for.
        if (m_iResultCode == 0) {
            // These codes are written only while the result code is 0, so one that is already
            // there is not overwritten. Step 3 is answered with 3 and step 4 with 5, as if the
            // server status and the world list had arrived.
            if (iStep == 3)
                m_iResultCode = 3;
            else if (iStep == 4)
                m_iResultCode = 5;
        }
        break;
    case NS_CreatingRoom:
        // Unlike the initializing steps, this one and the joining step below set their code
        // whatever the previous one was, and do so on each update that finds the manager at step
        // 2.
        if (iStep == 2)
            m_iResultCode = 15; // the creator is in its lobby
        break;
    case NS_JoiningRoom:
        if (iStep == 2)
            m_iResultCode = 23; // the joiner is in the lobby
        break;
    default: break;
    }
}

uint64_t RaknetLobbySteam::GetLocalOnlineId() { return m_pClient->GetLocalUserId(); }

void RaknetLobbySteam::BuildRoomsList(const Lobby2Reply& reply)
{
    STEAM_LOG("BuildRoomsList", "RaknetLobbySteam::BuildRoomsList : 0x%x, 0x%x",
              static_cast<unsigned>(reply.iResultCode), reply.uRequestId);
    const size_t uCount = std::min(reply.aRooms.size(), kMaxRooms);
    for (size_t i = 0; i < kMaxRooms; ++i) {
        // Every slot is cleared, also those past the new list, so no room of a longer earlier list
        // survives. A reply with 3 rooms fills slots 0 to 2, blanks 3 to 19 and sets the count to
        // 3; a reply with 25 keeps the first 20.
        m_aRooms[i] = Room{};
        if (i >= uCount)
            continue;
        m_aRooms[i].uRoomId = reply.aRooms[i].uRoomId;
        m_aRooms[i].sName = reply.aRooms[i].sName;
        STEAM_LOG("BuildRoomsList", "     => Room %d = %s", static_cast<int>(i), m_aRooms[i].sName.c_str());
    }
    m_iRoomCount = static_cast<int>(uCount);
}

void RaknetLobbySteam::SetCurrentRoomAfterJoining(const Lobby2Reply& reply)
{
    STEAM_LOG("SetCurrentRoom", "RaknetLobbySteam::SetCurrentRoom after joining : 0x%x, 0x%x",
              static_cast<unsigned>(reply.iResultCode), reply.uRequestId);
    // This id is what makes IsInRoom true, and LeaveRoom, the join proof and the member check all
    // work on it. An id of 0 means being in no room.
    m_uCurrentRoomId = reply.uRoomId;
}

void RaknetLobbySteam::SetCurrentRoomAfterCreating(const Lobby2Reply& reply)
{
    STEAM_LOG("SetCurrentRoom", "RaknetLobbySteam::SetCurrentRoom after creating : 0x%x, 0x%x",
              static_cast<unsigned>(reply.iResultCode), reply.uRequestId);
    m_uCurrentRoomId = reply.uRoomId;
}

// The room entries themselves stay in the array, but with a count of 0 AttemptedRoomId returns 0
// for any index, so they can no longer be asked for by attempt.
void RaknetLobbySteam::ResetRooms()
{
    m_iAttemptIndex = 0;
    m_iRoomCount = 0;
    m_uCurrentRoomId = 0;
}

void RaknetLobbySteam::SetInvitationRoom()
{
    // The cast gives null when the manager is using its default hooks, as it does on a LAN or
    // without the platform running. The id is then 0 and the driver counts as being in no room.
    auto* pHooks = m_pManager ? dynamic_cast<RaknetNetworkSpecific_Steam*>(m_pManager->GetHooks()) : nullptr;
    const uint64_t uRoom = pHooks ? pHooks->GetInvitationRoomId() : 0;
    // The invited room takes the place of the first search result and is made the current room at
    // once, before any join has been answered.
    m_aRooms[0] = Room{uRoom, std::string()};
    m_uCurrentRoomId = uRoom;
}

bool RaknetLobbySteam::Login()
{
    STEAM_LOG("Login", "RaknetLobbySteam::Login");
    const RakNet::Lobby2ResultCode eResult = Send(RakNet::L2MID_Client_Login, [](RakNet::Lobby2Message&) {});
    // The rooms are reset whether or not the login went through, so nothing from an earlier
    // session is carried into this one.
    ResetRooms();
    // A request still being processed is accepted like a finished one; any other code makes the
    // login fail here without touching the result code.
    if (eResult != RakNet::L2RC_SUCCESS && eResult != RakNet::L2RC_PROCESSING)
        return false;
    m_iResultCode = 1; // signed in: no reply to wait for
    return true;
}

bool RaknetLobbySteam::Logoff()
{
    STEAM_LOG("Logoff", "RaknetLobbySteam::Logoff");
    Send(RakNet::L2MID_Client_Logoff, [](RakNet::Lobby2Message&) {});
    return true;
}

// The true returned here says nothing of the outcome, which comes later through MessageResult. The
// create, join, details and leave requests below work the same way.
bool RaknetLobbySteam::SearchRooms()
{
    STEAM_LOG("SearchRooms", "RaknetLobbySteam::SearchRooms");
    Send(RakNet::L2MID_Console_SearchRooms, [](RakNet::Lobby2Message&) {});
    return true;
}

bool RaknetLobbySteam::CreateRoom()
{
    STEAM_LOG("CreateRoom", "RaknetLobbySteam::CreateRoom");
    // The old id is dropped before the request goes out, so IsInRoom stays false until
    // SetCurrentRoomAfterCreating stores the new one.
    m_uCurrentRoomId = 0;
    const bool bPrivate = m_bPrivate;
    Send(RakNet::L2MID_Console_CreateRoom, [bPrivate](RakNet::Lobby2Message& message) {
        message.publicRoom = !bPrivate;
        message.maxMembers = kMemberLimit;
        message.roomName = bPrivate ? kPrivateRoomName : "";
    });
    return true;
}

bool RaknetLobbySteam::JoinRoom()
{
    STEAM_LOG("JoinRoom", "RaknetLobbySteam::JoinRoom");
    const uint64_t uRoom = AttemptedRoomId();
    Send(RakNet::L2MID_Console_JoinRoom, [uRoom](RakNet::Lobby2Message& message) { message.roomId = uRoom; });
    return true;
}

bool RaknetLobbySteam::GetRoomInfo()
{
    STEAM_LOG("GetRoomInfo", "RaknetLobbySteam::GetRoomInfo");
    // Uses the same attempt index as JoinRoom, so the details asked for and the room joined
    // afterwards are the same only as long as the index is not moved in between.
    const uint64_t uRoom = AttemptedRoomId();
    Send(RakNet::L2MID_Console_GetRoomDetails, [uRoom](RakNet::Lobby2Message& message) { message.roomId = uRoom; });
    return true;
}

bool RaknetLobbySteam::LeaveRoom()
{
    STEAM_LOG("LeaveRoom", "RaknetLobbySteam::LeaveRoom");
    // The current id is sent but not cleared, so IsInRoom stays true after this call until
    // ResetRooms, CreateRoom or another change of room replaces it.
    const uint64_t uRoom = m_uCurrentRoomId;
    Send(RakNet::L2MID_Console_LeaveRoom, [uRoom](RakNet::Lobby2Message& message) { message.roomId = uRoom; });
    return true;
}

bool RaknetLobbySteam::LockRoom()
{
    STEAM_LOG("LockRoom", "RaknetLobbySteam::LockRoom");
    // Locking and unlocking are set directly on the client instead of being sent as a lobby
    // message, so neither sets a result code here.
    m_pClient->SetRoomJoinable(false);
    return true;
}

bool RaknetLobbySteam::UnlockRoom()
{
    STEAM_LOG("UnlockRoom", "RaknetLobbySteam::UnlockRoom");
    m_pClient->SetRoomJoinable(true);
    return true;
}

bool RaknetLobbySteam::InviteFriend()
{
    STEAM_LOG("InviteFriend", "RaknetLobbySteam::InviteFriend");
    m_pClient->ShowInviteOverlay();
    return true;
}

} // namespace Brenmor::Network
