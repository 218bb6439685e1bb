/*
 * Turns a lobby service's reply into the result code that the session manager reads. MessageResult
 * drops kinds it has no name for, logs the rest, then sets one code for success and another for
 * failure; a failure also posts a last-error number to the manager. Replies that carry rooms are
 * passed on to virtual hooks, which a driver overrides to keep the data. Join and sign-in replies
 * also depend on the manager's current state.
 */
#include "runtime/online/RaknetLobbyGeneric.h"

#include "platform/core/Log.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetNetworkManager.h"

namespace Brenmor::Network {

namespace {

// Doubles as the test for a known kind: MessageResult drops a reply when this gives null. A new
// kind needs a name here as well as a case there.
const char* KindName(Lobby2Reply::Kind eKind)
{
    switch (eKind) {
    case Lobby2Reply::Client_Login: return "Client_Login";
    case Lobby2Reply::Client_Logoff: return "Client_Logoff";
    case Lobby2Reply::Console_GetServerStatus: return "Console_GetServerStatus";
    case Lobby2Reply::Console_GetWorldListFromServer: return "Console_GetWorldListFromServer";
    case Lobby2Reply::Console_SearchRooms: return "Console_SearchRooms";
    case Lobby2Reply::Console_CreateRoom: return "Console_CreateRoom";
    case Lobby2Reply::Console_JoinRoom: return "Console_JoinRoom";
    case Lobby2Reply::Console_LeaveRoom: return "Console_LeaveRoom";
    case Lobby2Reply::Console_SignIntoRoom: return "Console_SignIntoRoom";
    case Lobby2Reply::Notification_Console_CableDisconnected: return "Notification_Console_CableDisconnected";
    case Lobby2Reply::Console_GetRoomDetails: return "Console_GetRoomDetails";
    case Lobby2Reply::Notification_Console_MemberJoinedRoom: return "Notification_Console_MemberJoinedRoom";
    case Lobby2Reply::Notification_Console_MemberLeftRoom: return "Notification_Console_MemberLeftRoom";
    }
    return nullptr;
}

} // namespace

void RaknetLobbyGeneric::MessageResult(const Lobby2Reply& reply)
{
    const char* pName = KindName(reply.kind);
    if (!pName) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "Brenmor::Network::RaknetLobbyGeneric::MessageResult",
                   "[*** Network ***] RaknetLobbyGeneric::MessageResult => unknown reply %d dropped",
                   static_cast<int>(reply.kind));
        return;
    }
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "Brenmor::Network::RaknetLobbyGeneric::MessageResult",
               "[*** Network ***] RaknetLobbyGeneric::MessageResult => %s : 0x%x, 0x%x", pName,
               static_cast<unsigned>(reply.iResultCode), reply.uRequestId);
    RaknetNetworkManager* pManager = m_pManager;
    // Read once, before a case can change anything. Without a manager it is NS_None, so a join
    // reply is ignored and a sign-in reply gets the joining codes.
    const int iState = pManager ? pManager->GetState() : NS_None;
    // Last-error numbers are separate from result codes, even where the digits match, as in the
    // world list's failure, which uses 6 for both.
    auto fail = [pManager](int iFailure) {
        if (pManager)
            pManager->SetLastError(iFailure);
    };
    const bool bOk = reply.iResultCode == 0;
    switch (reply.kind) {
    case Lobby2Reply::Client_Login:
        if (bOk) {
            m_iResultCode = 1;
        } else {
            fail(0);
            m_iResultCode = 2;
        }
        break;
    case Lobby2Reply::Client_Logoff:
        if (bOk) {
            m_iResultCode = 35;
        } else {
            fail(1);
            m_iResultCode = 36;
        }
        break;
    case Lobby2Reply::Console_GetServerStatus:
        if (bOk) {
            m_iResultCode = 3;
        } else {
            fail(2);
            m_iResultCode = 4;
        }
        break;
    case Lobby2Reply::Console_GetWorldListFromServer:
        // The base CheckWorldList returns false, so a driver that does not override it gets the
        // failure code even when the service reports success.
        if (bOk && CheckWorldList(reply)) {
            m_iResultCode = 5;
        } else {
            fail(6);
            m_iResultCode = 6;
        }
        break;
    case Lobby2Reply::Console_SearchRooms:
        if (bOk) {
            // Set before the hook runs, so a code that an override of BuildRoomsList sets is the
            // one that stays. The create and join cases keep the same order.
            m_iResultCode = 9;
            BuildRoomsList(reply);
        } else {
            fail(7);
            m_iResultCode = 10;
        }
        break;
    case Lobby2Reply::Console_CreateRoom:
        if (bOk) {
            m_iResultCode = 13;
            SetCurrentRoomAfterCreating(reply);
        } else {
            fail(8);
            m_iResultCode = 14;
        }
        break;
    case Lobby2Reply::Console_JoinRoom:
        // Leaving the code untouched keeps an old join's outcome from overwriting that of a later
        // operation.
        if (iState != NS_JoiningRoom)
            break; // a late reply: the join is over
        if (bOk) {
            m_iResultCode = 21;
            SetCurrentRoomAfterJoining(reply);
        } else {
            // A full room gives error 11 and a vanished one 10. Other refusals give 9 while rooms
            // are left to try and 13 on the last: with three rooms, attempts 0 and 1 give 9,
            // attempt 2 gives 13. The result code is 22 in each case.
            if (reply.iReplyCode == kReplyRoomFull)
                fail(11);
            else if (reply.iReplyCode == kReplyRoomGone || reply.iReplyCode == kReplyRoomGoneToo)
                fail(10);
            else
                fail(m_iAttemptIndex < m_iRoomCount - 1 ? 9 : 13);
            m_iResultCode = 22;
        }
        break;
    case Lobby2Reply::Console_LeaveRoom:
        if (bOk) {
            m_iResultCode = 33;
        } else {
            fail(12);
            m_iResultCode = 34;
        }
        // Done after a failed leave too, so the driver's room data is reset either way.
        ResetRooms();
        break;
    case Lobby2Reply::Console_SignIntoRoom:
        // Creating and joining both end with this reply, and only the state tells them apart: 15
        // or 16 while creating, 23 or 24 in any other state.
        if (iState == NS_CreatingRoom) {
            if (bOk) {
                m_iResultCode = 15;
            } else {
                fail(8);
                m_iResultCode = 16;
            }
        } else if (bOk) {
            m_iResultCode = 23;
        } else {
            fail(9);
            m_iResultCode = 24;
        }
        break;
    case Lobby2Reply::Notification_Console_CableDisconnected:
        // The range test relies on the numeric order of the states, so a state added or moved in
        // the enum changes when a pulled cable ends the session.
        if (pManager && iState >= NS_RaknetInitialized && iState <= NS_LobbyDisconnecting)
            pManager->LosingConnection(3);
        break;
    case Lobby2Reply::Console_GetRoomDetails:
    case Lobby2Reply::Notification_Console_MemberJoinedRoom:
    case Lobby2Reply::Notification_Console_MemberLeftRoom:
        break; // a room service's driver acts on these itself
    }
}

} // namespace Brenmor::Network
