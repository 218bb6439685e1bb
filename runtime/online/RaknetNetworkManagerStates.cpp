// What the session does in each state, every frame. A handler reads the step counter, the
// timed-out flag and the lobby driver's result code (the mailbox between the manager and
// the driver: setting it to 0 consumes a value), calls the driver, the platform hooks and
// the ready events, shows message boxes and runs the owner's pending callbacks.
#include "platform/gui/MessageBoxManager.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/RaknetNetworkManagerLog.h"
#include "runtime/online/RaknetNetworkSpecific.h"
#include "runtime/online/RaknetRPC.h"

namespace Brenmor::Network {

using Brenmor::Game::MessageBoxManager;
using Brenmor::StringId;

namespace {

// Message box layers: waiting boxes, then errors and questions.
constexpr int kWaitLayer = RaknetNetworkManager::kRequestWaitLayer;
// Errors sit on their own layer, so hiding the waiting box on a state change leaves an error
// message up.
constexpr int kErrorLayer = 4;

// The answers of a request's waiting prompt: Back cancels the request, Validate leaves the
// prompt up (the request goes on).
class WaitAnswer : public Brenmor::CallbackBase {
public:
    WaitAnswer(RaknetNetworkManager& manager, bool bCancel, StringId sKey)
        : m_manager(manager), m_bCancel(bCancel), m_sKey(sKey)
    {
    }
    size_t SizeOf() const override { return sizeof(WaitAnswer); }
    // Back goes to CancelRoomRequest. Validate pops the same prompt again with two new WaitAnswer
    // objects, unless the request has meanwhile ended or been cancelled.
    int Invoke() override
    {
        if (m_bCancel)
            m_manager.CancelRoomRequest();
        else if (RaknetNetworkManager::IsRoomRequestState(m_manager.GetState()) && !m_manager.IsRoomRequestCancelled())
            MessageBoxManager::GetInstance()->PopMessageBox(
                m_sKey, Brenmor::CallbackPtr(new WaitAnswer(m_manager, false, m_sKey)),
                Brenmor::CallbackPtr(new WaitAnswer(m_manager, true, m_sKey)), kWaitLayer);
        return 0;
    }

private:
    RaknetNetworkManager& m_manager; // the session manager outlives the prompts it pops
    bool m_bCancel;
    StringId m_sKey;
};

} // namespace

void RaknetNetworkManager::HideBox(int iLayer) { MessageBoxManager::GetInstance()->HideMessageBox(iLayer); }

// In a room request state the box carries the cancel and continue answers; in other states it has
// no callbacks, so nothing can be cancelled through it.
void RaknetNetworkManager::PopWaitBox(const char* pKey)
{
    if (m_bRequestCancelled)
        return; // a request the player backed out of shows nothing more
    const StringId sKey(pKey);
    if (IsRoomRequestState(m_iState))
        MessageBoxManager::GetInstance()->PopMessageBox(sKey, Brenmor::CallbackPtr(new WaitAnswer(*this, false, sKey)),
                                                        Brenmor::CallbackPtr(new WaitAnswer(*this, true, sKey)),
                                                        kWaitLayer);
    else
        MessageBoxManager::GetInstance()->PopMessageBox(sKey, nullptr, nullptr, kWaitLayer);
}

// Replaces the waiting box with an error. The owner's failure callback is handed to the box, not
// run here. Callers leave the failing state first, by SetState or NetworkExit.
void RaknetNetworkManager::FailWith(StringId sKey)
{
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    pBoxes->HideMessageBox(kWaitLayer);
    // Nobody waits for this error any more: no box is shown and DropCancelledAnswer settles the
    // request instead.
    if (m_bRequestCancelled) {
        DropCancelledAnswer();
        return;
    }
    pBoxes->PopMessageBox(sKey, m_pFailure, nullptr, kErrorLayer);
}

// Runs one handler per call, so a SetState made inside a handler is acted on in the next call. The
// driver test relies on the order of the state values: NS_RaknetInitializing may run without
// m_pLobby because its first step calls NetworkInit.
void RaknetNetworkManager::RunStateHandler()
{
    // From the login on, every handler works with the session's driver and hooks.
    if (!m_pHooks || (m_iState > NS_RaknetInitializing && !m_pLobby))
        return;
    // a cancelled request back in the initialised session (its room left after a failure)
    // ends the session; ended, the cancel is over
    if (m_bRequestCancelled && (m_iState == NS_RaknetInitialized || m_iState == NS_None))
        DropCancelledAnswer();
    switch (m_iState) {
    case NS_CheckAvailability: State_CheckAvailability(); break;
    case NS_CheckServiceAccess: State_CheckServiceAccess(); break;
    case NS_RaknetInitializing: State_RaknetInitializing(); break;
    case NS_RaknetInitialized: State_RaknetInitialized(); break;
    case NS_SearchingRoom: State_SearchingRoom(); break;
    case NS_CreatingRoom: State_CreatingRoom(); break;
    case NS_JoiningRoom: State_JoiningRoom(); break;
    case NS_AwaitingRoomConnection: State_AwaitingRoomConnection(); break;
    case NS_InLobby: State_InLobby(); break;
    case NS_EveryoneReady: State_EveryoneReady(); break;
    case NS_RaceLoading: State_RaceLoading(); break;
    case NS_RaceWaitingForPlayers: State_RaceWaitingForPlayers(); break;
    case NS_RacePlaying: State_RacePlaying(); break;
    case NS_RaceFinished: State_RaceFinished(); break;
    case NS_RaceGameResults: State_RaceGameResults(); break;
    case NS_LobbyDisconnecting: State_LobbyDisconnecting(); break;
    case NS_RaknetQuit: State_RaknetQuit(); break;
    case NS_ConnectionDown: State_ConnectionDown(); break;
    default: break; // None has no handler
    }
}

int RaknetNetworkManager::Result() const { return m_pLobby ? m_pLobby->GetResultCode() : 0; }

// Handlers use this to consume a result and also to post one themselves, as State_JoiningRoom does
// with 18. Without a driver the code is dropped.
void RaknetNetworkManager::SetResult(int iCode)
{
    if (m_pLobby)
        m_pLobby->SetResultCode(iCode);
}

// Step 0 starts the platform check, step 1 polls it, and an answer of 0 asks the same hook again
// next frame. The default hooks answer 1 twice, so NS_CheckServiceAccess is set on the second
// frame.
void RaknetNetworkManager::State_CheckAvailability()
{
    auto fail = [this] {
        HideBox(kWaitLayer);
        SetState(NS_None);
        m_pHooks->OnAvailabilityCheckFailed();
    };
    if (m_iStep == 0) {
        PopWaitBox("Network_CheckServiceAccess_Wait");
        const int iAnswer = m_pHooks->StartAvailabilityCheck();
        if (iAnswer == 1)
            m_iStep = 1;
        else if (iAnswer == 2)
            fail();
    } else if (m_iStep == 1) {
        const int iAnswer = m_pHooks->PollAvailabilityCheck();
        if (iAnswer == 1)
            SetState(NS_CheckServiceAccess);
        else if (iAnswer == 2 || iAnswer == 7)
            fail();
    }
}

void RaknetNetworkManager::State_CheckServiceAccess()
{
    auto refuse = [this](const char* pKey) {
        SetState(NS_None);
        FailWith(StringId(pKey));
    };
    if (m_iStep == 0) {
        const int iAnswer = m_pHooks->StartServiceAccessCheck();
        if (iAnswer == 1)
            m_iStep = 1;
        else if (iAnswer == 2)
            refuse("Network_CheckServiceAccess_Error");
        else if (iAnswer == 18)
            refuse("Network_CheckServiceAccess_LiveNotConnected");
    } else if (m_iStep == 1) {
        // Codes without a case, 0 among them, leave the step alone, and the check is polled again
        // next frame.
        switch (m_pHooks->PollServiceAccessCheck()) {
        case 1: SetState(NS_RaknetInitializing); break;
        case 2: refuse("Network_CheckServiceAccess_Error"); break;
        case 3: refuse("Network_CheckServiceAccess_SignOut_Error"); break;
        case 5: refuse("Network_CheckServiceAccess_Banned"); break;
        case 6: refuse("Network_CheckServiceAccess_PatchExists"); break;
        case 7: refuse("Network_AgeRestriction_Failed"); break;
        default: break;
        }
    }
}

// Step 0 creates the session and logs in, 1 waits for the login, 2 checks the server, 3 waits for
// its status, 4 for the world list, 5 for the voice answer, 6 for an old room to be left, and 7
// finishes. A failure tears the session down with NetworkExit before its message is shown.
void RaknetNetworkManager::State_RaknetInitializing()
{
    auto fail = [this](StringId sKey) {
        NetworkExit();
        FailWith(sKey);
    };
    if (m_bTimedOut) {
        fail(StringId("Network_Initializing_Timeout"));
        return;
    }
    switch (m_iStep) {
    case 0:
        // NetworkInit has to come first: m_pLobby is used without a null test from here on.
        if (NetworkInit() != 1)
            fail(StringId("Network_Initializing_Failed"));
        else if (m_pLobby->Login())
            m_iStep = 1;
        else
            fail(StringId("Network_Login_Failed"));
        break;
    case 1:
        if (Result() == 1) {
            Brenmor::Game::ProfileBase* pProfile = GetProfile();
            m_pLobby->SetUserName(pProfile ? pProfile->GetPlayerName(0) : std::u16string());
            SetResult(0);
            const int iAnswer = m_pHooks->CheckAgeRestriction();
            if (iAnswer == 1)
                m_iStep = 2;
            else if (iAnswer == 2)
                fail(StringId("Network_AgeRestriction_Error"));
        } else if (Result() == 2) {
            SetResult(0);
            fail(m_sLastError);
        }
        break;
    case 2: {
        const int iAnswer = m_pHooks->CheckServer();
        if (iAnswer == 1) {
            if (m_pLobby->GetServerStatus()) {
                m_iStep = 3;
                m_pLobby->RetryServerStatus();
            } else {
                fail(StringId("Network_Initializing_GetServer_Failed"));
            }
        } else if (iAnswer == 2) {
            fail(StringId("Network_Initializing_Failed"));
        } else if (iAnswer == 7) {
            fail(StringId("Network_AgeRestriction_Failed"));
        }
        break;
    }
    case 3:
        if (Result() == 3) {
            SetResult(0);
            if (m_pLobby->GetWorldList())
                m_iStep = 4;
            else
                fail(StringId("Network_Initializing_GetWorld_Failed"));
        } else if (Result() == 4) {
            // Result 4 asks for the status again and stays on this step, which fails only when the
            // retry call itself returns false or the state times out.
            SetResult(0);
            if (!m_pLobby->RetryServerStatus())
                fail(m_sLastError);
        }
        break;
    case 4:
        if (Result() == 5) {
            SetResult(0);
            const int iAnswer = m_pHooks->CheckVoiceChatAccess();
            // Any answer but 1 restricts voice and skips the poll: 1 goes to step 5, 2 straight to
            // step 7. Missing voice access does not fail the initialisation.
            m_bVoiceRestricted = iAnswer != 1;
            m_iStep = iAnswer == 1 ? 5 : 7;
        } else if (Result() == 6) {
            SetResult(0);
            fail(m_sLastError);
        }
        break;
    case 5: {
        const int iAnswer = m_pHooks->PollVoiceChatAccess();
        if (iAnswer == 0)
            break;
        m_bVoiceRestricted = iAnswer != 1;
        if (m_pLobby->IsInRoom()) {
            m_pLobby->LeaveRoom();
            m_iStep = 6;
        } else {
            m_iStep = 7;
        }
        break;
    }
    case 6:
        // The result is consumed only once IsRoomLeft agrees; until then 33 or 34 stays in the
        // mailbox and is tested again next frame.
        if ((Result() == 33 || Result() == 34) && m_pLobby->IsRoomLeft()) {
            SetResult(0);
            m_iStep = 7;
        }
        break;
    default:
        SetState(NS_RaknetInitialized);
        if (!m_bVoiceRestricted)
            StartVoiceChat();
        CallBackSuccess();
        break;
    }
}

// The idle state between rooms. After step 0 has cleared the last room, the mailbox is read as a
// request: 8 searches, 11 and 12 create, 20 joins by invitation. Other codes are left untouched.
void RaknetNetworkManager::State_RaknetInitialized()
{
    if (m_iStep == 0) {
        m_bConnected = false;
        m_roomGuid = RakNet::UNASSIGNED_RAKNET_GUID;
        CreateReadyEvents(NRE_LobbyReady, NRE_RacingEnding);
        m_iStep = 1;
    }
    // Kept in a local because SetResult(0) empties the mailbox before the private flag is derived:
    // 11 makes a private room, 12 does not.
    const int iRequest = Result();
    switch (iRequest) {
    case 8:
        SetResult(0);
        SetState(NS_SearchingRoom);
        break;
    case 11:
    case 12:
        SetResult(0);
        SetState(NS_CreatingRoom);
        m_pLobby->SetPrivate(iRequest == 11);
        break;
    case 20:
        SetResult(0);
        // An invitation names a single room, so the attempts are set to index 0 of 1. If that join
        // fails, State_JoiningRoom counts up to 1, finds 1 < 1 false and gives up.
        m_pLobby->SetAttemptIndex(0);
        m_pLobby->SetRoomCount(1);
        m_pLobby->SetInvitationRoom();
        SetState(NS_JoiningRoom);
        break;
    default: break;
    }
}


// A room operation that ran out of time leaves the room and shows its time-out message.
bool RaknetNetworkManager::LeaveRoomOnTimeOut(const char* pKey)
{
    if (!m_bTimedOut)
        return false;
    SetState(NS_LobbyDisconnecting);
    FailWith(StringId(pKey));
    return true;
}

// Waits for 9, done, or 10, failed. Finding no room ends like a failed search: the failure
// callback runs directly, without an error box.
void RaknetNetworkManager::State_SearchingRoom()
{
    if (LeaveRoomOnTimeOut("Network_SearchingRooms_Timeout"))
        return;
    if (m_iStep == 0) {
        PopWaitBox("Network_SearchRooms_Wait");
        m_pLobby->SearchRooms();
        m_iStep = 1;
        m_pLobby->SetAttemptIndex(0);
    } else if (m_iStep == 1) {
        if (Result() == 9) {
            SetResult(0);
            if (m_pLobby->GetRoomCount() >= 1) {
                SetState(NS_JoiningRoom);
            } else {
                SetState(NS_LobbyDisconnecting);
                CallBackFailure();
            }
        } else if (Result() == 10) {
            SetResult(0);
            SetState(NS_LobbyDisconnecting);
            CallBackFailure();
        }
    }
}

// Creation needs two results in turn: 13 moves to step 2, and 15 there makes this player slot 0
// and host. The failures 14 and 16 lead to step 3, which consumes them.
void RaknetNetworkManager::State_CreatingRoom()
{
    if (LeaveRoomOnTimeOut("Network_CreatingRoom_Timeout"))
        return;
    switch (m_iStep) {
    case 0:
        PopWaitBox("Network_CreatingRoom_Wait");
        if (m_pMesh)
            m_pMesh->ResetHostCalculation();
        m_pLobby->CreateRoom();
        m_iStep = 1;
        m_pLobby->SetAttemptIndex(0);
        break;
    case 1:
        if (Result() == 13) {
            SetResult(0);
            m_iStep = 2;
        } else if (Result() == 14) {
            m_iStep = 3;
        }
        break;
    case 2:
        if (Result() == 15) {
            SetResult(0);
            // The slot is filled and the host set before the state changes, since State_InLobby
            // asks IsHost on its first step to unlock the room.
            SlotSetLocal(0, GetMyGuid(), m_pLobby->GetLocalOnlineId(), m_pLobby->GetUserName(), GetLocalCountry());
            FillSlotSelection(0);
            SetHost(GetMyGuid()); // the room's creator is its host
            SetState(NS_InLobby);
            HideBox(kWaitLayer);
            CallBackSuccess();
        } else if (Result() == 16) {
            m_iStep = 3;
        }
        break;
    default:
        SetResult(0);
        SetState(NS_LobbyDisconnecting);
        FailWith(m_sLastError);
        break;
    }
}

// Tries the rooms one at a time. The steps run 0, 4, 1, 2: fetch the room's information, wait for
// it and join, then wait for the join results. Step 3 handles a failed try.
void RaknetNetworkManager::State_JoiningRoom()
{
    if (LeaveRoomOnTimeOut("Network_JoiningRoom_Timeout"))
        return;
    switch (m_iStep) {
    case 0:
        // When GetRoomInfo returns false the handler posts 18 itself, so step 4 can join on the
        // next frame without waiting for the driver.
        if (!m_pLobby->GetRoomInfo())
            SetResult(18);
        m_iStep = 4;
        break;
    case 4:
        if (Result() == 18) {
            if (!MessageBoxManager::GetInstance()->IsMessagePoped(kWaitLayer))
                PopWaitBox("Network_JoiningRoom_Wait");
            if (m_pMesh)
                m_pMesh->ResetHostCalculation();
            m_pLobby->JoinRoom();
            m_iStep = 1;
        }
        break;
    case 1:
        if (Result() == 21) {
            SetResult(0);
            m_iStep = 2;
        } else if (Result() == 22) {
            m_iStep = 3;
        } else if (Result() == 25) {
            // 25 is not consumed here: State_AwaitingRoomConnection waits for the same code and
            // would otherwise wait in vain.
            SetState(NS_AwaitingRoomConnection);
        }
        break;
    case 2:
        if (Result() == 23) {
            SetResult(0);
            SetState(NS_AwaitingRoomConnection);
        } else if (Result() == 24) {
            m_iStep = 3;
        } else if (Result() == 25) {
            SetState(NS_AwaitingRoomConnection);
        }
        break;
    case 3:
        SetResult(0);
        // With 3 rooms found, indexes 0, 1 and 2 are tried; after the third failure the index is
        // 3, 3 < 3 is false and joining ends.
        m_pLobby->SetAttemptIndex(m_pLobby->GetAttemptIndex() + 1);
        if (m_pLobby->GetAttemptIndex() < m_pLobby->GetRoomCount()) {
            SetState(NS_JoiningRoom, true); // one time-out covers every room tried
        } else {
            SetState(NS_LobbyDisconnecting);
            HideBox(kWaitLayer);
            // A join-or-create request reports the failure to the owner directly, with no message;
            // a plain join shows the error and passes the callback to the box.
            if (m_bJoinOrCreate) {
                CallBackFailure();
            } else {
                const StringId sKey = m_sLastError.IsEmpty() ? StringId("Network_JoiningRoom_RoomDead") : m_sLastError;
                if (m_bRequestCancelled)
                    DropCancelledAnswer();
                else
                    MessageBoxManager::GetInstance()->PopMessageBox(sKey, m_pFailure, nullptr, kErrorLayer);
            }
        }
        break;
    default: break;
    }
}

// Step 0 lets one frame pass before the mailbox is read. Then 25 enters the lobby and 26 goes back
// to try another room.
void RaknetNetworkManager::State_AwaitingRoomConnection()
{
    if (LeaveRoomOnTimeOut("Network_AwaitingRoom_Timeout"))
        return;
    if (m_iStep == 0) {
        m_iStep = 1;
    } else if (m_iStep == 1) {
        if (Result() == 25) {
            SetResult(0);
            SetState(NS_InLobby);
            HideBox(kWaitLayer);
            CallBackSuccess();
        } else if (Result() == 26) {
            SetResult(0);
            // The step is set after SetState so that State_JoiningRoom resumes at step 1. There
            // the posted 22 counts as a failed join and leads to step 3, where the attempt index
            // moves on.
            SetState(NS_JoiningRoom);
            m_iStep = 1;
            SetResult(22); // the room emptied: try the next one
            HideBox(kWaitLayer);
        }
    }
}

// Step 0 prepares the lobby and returns; a held ready is released from the next frame on. The host
// unlocks the room here and State_EveryoneReady locks it again.
void RaknetNetworkManager::State_InLobby()
{
    if (m_iStep == 0) {
        m_pHooks->SetRacing(false);
        if (IsHost())
            m_pLobby->UnlockRoom();
        if (m_pRpc)
            m_pRpc->ResetHistories();
        m_iStep = 1;
        m_bLobbyReadyHeld = false;
        SetReadyEvent(NRE_LobbyReady, false);
        AddAllToWaitLists();
        return;
    }
    ReleaseHeldReady();
    if (m_iStep == 1) {
        if (m_bVoiceRestricted && !m_bVoiceWarningShown) {
            // Set before the hook is asked, so the question is put once even when voice turns out
            // to be allowed.
            m_bVoiceWarningShown = true;
            if (!m_pHooks->IsVoiceChatAllowed())
                PopWaitBox("Network_AgeRestrictionVoiceChat");
        }
        m_iStep = 2;
    }
}

void RaknetNetworkManager::State_EveryoneReady()
{
    if (m_bTimedOut) {
        CallBackSuccess(); // every frame until the owner leaves the state
        return;
    }
    if (m_iStep == 0) {
        if (IsHost())
            m_pLobby->LockRoom();
        m_iStep = 1;
    }
}

// Does its work once, on step 0. The lobby event deleted here is created again by
// State_RaceGameResults on the way back to the lobby.
void RaknetNetworkManager::State_RaceLoading()
{
    if (m_iStep != 0)
        return;
    m_iStep = 1;
    m_pLobby->OnRaceLoading();
    m_bInRace = true;
    m_aiFinishMs.fill(-1);
    LaunchSpecial();
    DeleteReadyEvent(NRE_LobbyReady);
    SetReadyEvent(NRE_RacingEnding, false);
    AddAllToWaitLists();
}

void RaknetNetworkManager::State_RaceWaitingForPlayers()
{
    if (m_iStep == 0) {
        // The pending success callback must run before SetCallbacks replaces it.
        CallBackSuccess();
        SetCallbacks(GetCallback(14), nullptr);
        m_iStep = 1;
        SetReadyEvent(NRE_RacingStart, true);
        // The start event may have completed before this player got here. The flag kept note of
        // it, so the event is replayed now, and clearing the flag makes it count once.
        if (m_bStartCompletedEarly) {
            m_bStartCompletedEarly = false;
            OnEveryoneReady(NRE_RacingStart, true);
        }
    } else if (m_iStep != 1 && m_bTimedOut) {
        CallBackSuccess();
    }
    // A player alone does not wait for anyone.
    if (UsedSlotCount() <= 1 && m_iStep != 2)
        OnEveryoneReady(NRE_RacingStart, true);
}

void RaknetNetworkManager::State_RacePlaying()
{
    if (m_iStep == 0) {
        DeleteReadyEvent(NRE_RacingStart);
        // A countdown that completed early skips step 1, which has no branch here and merely waits
        // for the step to change. Step 2 watches for the end of the race.
        m_iStep = m_bCountDownCompletedEarly ? 2 : 1;
        m_bCountDownCompletedEarly = false;
        m_bRaceTimedOut = false;
    } else if (m_iStep == 2) {
        // Posting 29 lets the test below pass in the same frame, so a forced finish does not wait
        // for the driver's result.
        if (m_bRaceTimedOut && m_bTimedOut) {
            SetResult(29);
            Network_RacingForcingFinished();
        }
        if (Result() == 29 || Result() == 30) {
            // The time-out is sent to the others only when 29 came while m_bRaceTimedOut was
            // false; a forced finish or result 30 sends nothing.
            if (!m_bRaceTimedOut && Result() == 29 && m_pRpc)
                m_pRpc->QorRPC_RaceTimout_Send(this);
            SetResult(0);
            SetState(NS_RaceFinished);
        }
    } else if (m_iStep > 2) {
        if (UsedSlotCount() <= 1)
            OnEveryoneReady(NRE_RacingCountDown, true);
    }
}

void RaknetNetworkManager::State_RaceFinished()
{
    if (m_iStep == 0) {
        if (Result() == 31 || FinishedRatio() > 0.f) {
            SetResult(0);
            m_iStep = 1;
        }
    } else if (m_iStep == 1) {
        if (m_pLobby->CanProceed())
            SetState(NS_RaceGameResults);
    }
}

void RaknetNetworkManager::State_RaceGameResults()
{
    // The results wait shortens as players finish.
    const float fLimit = (1.f - FinishedRatio()) * static_cast<float>(NetworkStateTimeOut(NS_RaceGameResults));
    // The limit can shorten the wait but not lengthen it. With a time-out of 60 and a finished
    // ratio of 0.5 it is (1 - 0.5) * 60 = 30: 45 left becomes 30, while 20 left stays 20.
    if (fLimit < m_fTimeOutRemaining)
        m_fTimeOutRemaining = fLimit;
    if (m_bTimedOut && (m_iStep == 0 || m_iStep == 1)) {
        m_fVehicleStateAccumulator = 0.f;
        m_iStep = 2;
        DeleteReadyEvent(NRE_RacingEnding);
    }
    switch (m_iStep) {
    case 0:
        SetResult(0);
        m_iStep = 1;
        break;
    case 2: {
        const int iLocal = GetLocalSlotIndex();
        // Goes on once the event is gone, or when there is no slot or ready event to ask about.
        // The slot test comes first to keep a negative index out of m_aLobbySlots.
        if (iLocal < 0 || !m_pReadyEvent ||
            m_pReadyEvent->GetReadyStatus(NRE_RacingEnding, m_aLobbySlots[iLocal].guid) == RakNet::RES_UNKNOWN_EVENT)
            m_iStep = 3;
        break;
    }
    case 3:
        CreateReadyEvents(NRE_LobbyReady, NRE_RacingCountDown);
        AddAllToWaitLists();
        // Callback 17 is run by the next line. Callback 9 is set only after the change to
        // NS_InLobby, so this call cannot run it.
        SetCallbacks(GetCallback(17), nullptr);
        CallBackSuccess();
        ClearSpectatorFlags();
        SetResult(0);
        SetState(NS_InLobby);
        SetCallbacks(GetCallback(9), nullptr);
        break;
    default: break;
    }
}

void RaknetNetworkManager::State_LobbyDisconnecting()
{
    // Its time-out changes nothing: the state waits for the driver's leave result.
    if (m_iStep == 0) {
        LobbyExit();
        // With no room to leave, 33 is posted by hand, so step 1 finds the same result in both
        // cases.
        if (m_pLobby->IsInRoom())
            m_pLobby->LeaveRoom();
        else
            SetResult(33);
        m_iStep = 1;
    } else if (m_iStep == 1) {
        if ((Result() == 33 || Result() == 34) && m_pLobby->IsRoomLeft()) {
            SetResult(0);
            SetState(NS_RaknetInitialized);
        }
    }
}

// The steps run 0, 2, 1, 7: announce the quit, wait until the driver can proceed, wait for the
// room to be left, then close the session.
void RaknetNetworkManager::State_RaknetQuit()
{
    switch (m_iStep) {
    case 0: {
        MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
        pBoxes->HideMessageBox(kWaitLayer);
        pBoxes->HideMessageBox(kErrorLayer);
        PopWaitBox("Network_Quit_Wait");
        if (m_bInRace && m_pLobby->OnQuitRace())
            m_bInRace = false;
        m_iStep = 2;
        break;
    }
    case 2:
        if (m_pLobby->CanProceed()) {
            LobbyExit();
            if (m_pLobby->IsInRoom())
                m_pLobby->LeaveRoom();
            else
                SetResult(33);
            m_iStep = 1;
        }
        break;
    case 1:
        if (Result() == 33 || Result() == 34) {
            // The leave result is replaced with 35, a code the last step accepts, so that step
            // then needs just IsRoomLeft to agree.
            m_iStep = 7;
            SetResult(35);
        }
        break;
    default:
        if ((Result() == 35 || Result() == 36) && m_pLobby->IsRoomLeft()) {
            SetResult(0);
            NetworkExit();
            HideBox(kWaitLayer);
            CallBackSuccess();
        }
        break;
    }
}

// Unlike FailWith, this ignores a cancelled request: a lost connection is shown anyway. Step 1
// keeps the box from being popped again every frame.
void RaknetNetworkManager::State_ConnectionDown()
{
    if (m_iStep != 0)
        return;
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    pBoxes->HideMessageBox(kWaitLayer);
    pBoxes->HideMessageBox(kErrorLayer);
    pBoxes->PopMessageBox(m_sLastError, m_pFailure, nullptr, kErrorLayer);
    m_iStep = 1;
}

} // namespace Brenmor::Network
