/*
 * Runs a network session as a state machine that Update steps once per frame. The game's requests
 * are accepted only in the states that suit them; they arm a success and a failure callback from
 * the callback table, then change the state or leave a result code with the lobby driver. SetState
 * resets the step and the time limit along with the state, and the per-frame work reads them. A
 * room request that is cancelled while under way is not stopped: its answer is caught in the
 * callback methods, and the session is then quit.
 */
#include "runtime/online/RaknetNetworkManager.h"

#include "platform/core/Thread.h"
#include "platform/core/WString.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/online/peer/ConnectionGraph2.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkManagerLog.h"
#include "platform/online/steam/SteamApi.h"
#include "runtime/online/RaknetNetworkSpecific.h"
#include "runtime/online/RaknetNetworkSpecific_Steam.h"
#include "runtime/online/RaknetRPC.h"

namespace Brenmor::Network {

using Brenmor::Game::MessageBoxManager;

RaknetNetworkManager::RaknetNetworkManager()
    : m_pHooksDefault(std::make_unique<RaknetNetworkSpecific>()),
      m_pHooksPlatform(std::make_unique<RaknetNetworkSpecific_Steam>(this))
{
    // m_pHooks only borrows one of the two hook objects, so it is never the one to release.
    m_pHooks = m_pHooksDefault.get();
    ClearSlots();
    for (int i = 0; i < kNetworkSlotCount; ++i) {
        // Each race slot points to a setup buffer of its own that the manager owns, so these
        // pointers must be set again whenever a slot is reset as a whole.
        m_aRaceSlots[i] = NetworkSlot{};
        m_aRaceSlots[i].pSetup = m_aRaceSetups[i].data();
        m_aRaceSlots[i].uSetupSize = static_cast<uint32_t>(m_aRaceSetups[i].size());
    }
}

RaknetNetworkManager::~RaknetNetworkManager()
{
    m_iPacketLoopDepth = 0;
    // The session is closed while both hook objects still exist; the borrowed pointer is cleared
    // next, and only then are the owners released.
    NetworkExit();
    ClearSlots();
    m_pHooks = nullptr;
    m_pHooksPlatform.reset();
    m_pHooksDefault.reset();
}

RaknetNetworkSpecific* RaknetNetworkManager::PlatformHooks() const
{
    if (!m_bLan && m_pHooksPlatform && SteamAPI_IsRunning())
        return m_pHooksPlatform.get();
    return m_pHooksDefault.get();
}

// The hooks are fixed while a peer exists, so a session ends with the same ones it began with.
// Without a peer this runs on every idle frame, so EnsureRegistered is called repeatedly and not
// just on a change.
void RaknetNetworkManager::RefreshHooks()
{
    if (m_pPeer)
        return;
    m_pHooks = PlatformHooks();
    if (m_pHooks == m_pHooksPlatform.get())
        m_pHooksPlatform->EnsureRegistered();
}

bool RaknetNetworkManager::IsSessionActive() const
{
    return m_iState != NS_None && m_iState != NS_RaknetQuit && m_pPeer != nullptr;
}

float RaknetNetworkManager::GetNetworkCountdown() const
{
    // A state without a time limit gives -1, which keeps it apart from a limit that has run down
    // to 0.
    return NetworkStateTimeOut(m_iState) != 0 ? m_fTimeOutRemaining : -1.f;
}

// Fills a per-index cache entry and returns a pointer to it, so the content is overwritten by the
// next call for the same index. An index out of range or a slot without a peer gives null.
const Brenmor::Game::NetworkManager::Slot* RaknetNetworkManager::GetSlot(int iIndex) const
{
    if (iIndex < 0 || iIndex >= kNetworkSlotCount)
        return nullptr;
    // This relies on the order of the state enumeration: from NS_RaceLoading to NS_RaceGameResults
    // the copy made for the race is read, so changes to the lobby slots do not show.
    const bool bRace = m_iState >= NS_RaceLoading && m_iState <= NS_RaceGameResults;
    const NetworkSlot& slot = bRace ? m_aRaceSlots[iIndex] : m_aLobbySlots[iIndex];
    if (slot.guid == RakNet::UNASSIGNED_RAKNET_GUID)
        return nullptr;
    Slot& out = m_aEngineSlots[iIndex];
    out.iTeamIndex = slot.uTeam;
    out.bSpectator = slot.bSpectator;
    out.sPlayerName = Brenmor::Core::WideToUtf8(slot.sName);
    out.iNationality = slot.uCountry;
    return &out;
}

// ---------------------------------------------------------------------------------------
// Requests

void RaknetNetworkManager::StartNetwork(bool bCreation)
{
    // Only an idle manager starts a session; in any other state the call does nothing but log. The
    // success entry is 20 when creating and 3 when joining.
    if (m_iState == NS_None) {
        m_bRequestCancelled = false; // a new request: an old cancel is over
        SetState(NS_CheckAvailability);
        SetCallbacks(GetCallback(bCreation ? 20 : 3), GetCallback(4));
        m_bLan = false;
    }
    NET_LOG("StartNetwork", "RaknetNetworkManager::StartNetwork => %s : %s",
            m_bLan ? "NETWORK LAN, NOT ONLINE" : "NETWORK ONLINE, NOT LAN", bCreation ? "Creation" : "Joining");
}

void RaknetNetworkManager::CreateMatch(bool bPrivate)
{
    NET_LOG("CreateMatch", "RaknetNetworkManager::CreateMatch %s", bPrivate ? "PRIVATE" : "PUBLIC");
    if (m_iState != NS_RaknetInitialized || !m_pLobby)
        return;
    SetCallbacks(GetCallback(5), GetCallback(7));
    // The choice is handed over as a result code on the lobby driver, 11 for a private room and 12
    // for a public one; the state itself is not changed here.
    m_pLobby->SetResultCode(bPrivate ? 11 : 12);
}

void RaknetNetworkManager::QuickMatch()
{
    NET_LOG("QuickMatch", "RaknetNetworkManager::QuickMatch");
    if (m_iState != NS_RaknetInitialized || !m_pLobby)
        return;
    SetCallbacks(GetCallback(5), GetCallback(8));
    // A pending invitation names its room, so code 20 is left and m_bJoinOrCreate is cleared;
    // without one, code 8 is left and the flag is set.
    if (m_bInvitationPending) {
        m_bJoinOrCreate = false;
        m_pLobby->SetResultCode(20);
    } else {
        m_bJoinOrCreate = true;
        m_pLobby->SetResultCode(8);
    }
}

void RaknetNetworkManager::NowEveryoneReady()
{
    NET_LOG("NowEveryoneReady", "RaknetNetworkManager::NowEveryoneReady");
    if (m_iState != NS_InLobby)
        return;
    SetCallbacks(GetCallback(11), GetCallback(12));
    SetState(NS_EveryoneReady);
}

void RaknetNetworkManager::EveryoneReadyDone()
{
    NET_LOG("EveryoneReadyDone", "RaknetNetworkManager::EveryoneReadyDone");
    if (m_iState != NS_EveryoneReady)
        return;
    SetCallbacks(nullptr, nullptr);
    // From this state on GetSlot reads the race slots, so the copy has to follow in the same call,
    // before anyone can ask for a slot.
    SetState(NS_RaceLoading);
    CopyLobbySlotsToRace();
}

void RaknetNetworkManager::EveryoneReadyCancelled()
{
    NET_LOG("EveryoneReadyCancelled", "RaknetNetworkManager::EveryoneReadyCancelled");
    if (m_iState != NS_EveryoneReady)
        return;
    SetCallbacks(GetCallback(9), nullptr);
    // The event is deleted so that the readiness given before does not count once the lobby
    // resumes. The peers are told before this side goes back to the lobby state.
    DeleteReadyEvent(NRE_LobbyReady);
    if (m_pRpc)
        m_pRpc->QorRPC_EveryOneReadyCancelled_Send(this);
    SetState(NS_InLobby);
}

void RaknetNetworkManager::ToggleReady()
{
    NET_LOG("ToggleReady", "RaknetNetworkManager::ToggleReady");
    if (m_iState != NS_InLobby)
        return;
    // Being ready has two forms, the shared event or the held flag, and pressing again withdraws
    // either. Alone in the lobby, the first press only sets the flag and the second clears it, so
    // the event is never set by a lone player here.
    if (IsReadyEventSet(NRE_LobbyReady) || m_bLobbyReadyHeld) {
        m_bLobbyReadyHeld = false;
        SetReadyEvent(NRE_LobbyReady, false);
        return;
    }
    if (IsLobbyAlone()) {
        // a race needs someone to race: the player waits, ready, for the others
        NET_LOG("ToggleReady", "RaknetNetworkManager::ToggleReady => ready, waiting for the other players");
        m_bLobbyReadyHeld = true;
        return;
    }
    SetReadyEvent(NRE_LobbyReady, true);
}

void RaknetNetworkManager::ClearLobbyReady()
{
    if (m_iState != NS_InLobby)
        return;
    m_bLobbyReadyHeld = false;
    SetReadyEvent(NRE_LobbyReady, false);
}

void RaknetNetworkManager::ShowPlayerInvitations()
{
    NET_LOG("ShowPlayerInvitations", "RaknetNetworkManager::ShowPlayerInvitations");
    // The player can ask for this with no session running, so the choice of hooks is brought up to
    // date first.
    RefreshHooks();
    if (m_pHooks && !m_pHooks->ShowInvitations()) {
        MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
        // Any box already on layer 4 is taken down first, so repeated requests do not pile up
        // messages.
        pBoxes->HideMessageBox(4);
        pBoxes->PopMessageBox(Brenmor::StringId("Network_CheckServiceAccess_LiveNotConnected"), nullptr, nullptr, 4);
    }
}

void RaknetNetworkManager::InviteFriend()
{
    NET_LOG("InviteFriend", "RaknetNetworkManager::InviteFriend");
    if (m_iState == NS_InLobby && m_pLobby)
        m_pLobby->InviteFriend();
}

void RaknetNetworkManager::InitJoinInvite(bool bHold)
{
    // While one invitation is pending, a further one is ignored, and the running session is not
    // made to quit a second time.
    if (m_bInvitationPending)
        return;
    NET_LOG("InitJoinInvite", "RaknetNetworkManager::InitJoinInvite");
    m_bInvitationPending = true;
    // The callbacks are dropped before the quit, so the end of the old session is not reported to
    // whoever started it.
    SetCallbacks(nullptr, nullptr);
    m_bInvitationHold = bHold;
    // UpdatePendingInvitation acts only in NS_None, so a session in progress has to be quit before
    // the invitation can be taken up.
    if (m_iState != NS_None)
        SetState(NS_RaknetQuit);
}

void RaknetNetworkManager::ForwardToPlatform()
{
    if (m_pHooks)
        m_pHooks->ForwardToPlatform();
}

void RaknetNetworkManager::SetInvitation(uint64_t uRoomId)
{
    RefreshHooks();
    if (m_pHooks)
        m_pHooks->SetInvitation(uRoomId);
}

// ---------------------------------------------------------------------------------------
// State, callbacks, errors

void RaknetNetworkManager::SetState(int iState, bool bKeepTimeOut)
{
    NET_LOG("SetState", "RaknetNetworkManager::SetState => %s to %s", NetworkStateName(m_iState),
            NetworkStateName(iState));
    m_iPreviousState = m_iState;
    m_iState = iState;
    m_iStep = 0;
    // The held ready mark has a meaning only inside the lobby; kept any longer, it would make the
    // player ready on the next visit.
    if (iState != NS_InLobby)
        m_bLobbyReadyHeld = false;
    // Only a move to a state after NS_RaceLoading, up to and including NS_RacePlaying, keeps the
    // two early marks, since they belong to the race being started.
    if (iState == NS_RaceLoading || iState < NS_RaceLoading || iState > NS_RacePlaying) {
        // a new race, or none: what came early for the last one is forgotten
        m_bStartCompletedEarly = false;
        m_bCountDownCompletedEarly = false;
    }
    // With bKeepTimeOut the countdown of the previous state runs on, and so does its expired mark;
    // otherwise the new state starts with its full limit.
    if (!bKeepTimeOut) {
        m_bTimedOut = false;
        m_fTimeOutRemaining = static_cast<float>(NetworkStateTimeOut(iState));
    }
}

// The arguments are taken by value, so a caller may pass a callback the manager already holds, as
// LosingConnection does with m_pSuccess.
void RaknetNetworkManager::SetCallbacks(Brenmor::CallbackPtr pSuccess, Brenmor::CallbackPtr pFailure)
{
    // The arguments hold their references until the old callbacks are released.
    m_pSuccess = std::move(pSuccess);
    m_pFailure = std::move(pFailure);
}

int RaknetNetworkManager::CallBackSuccess()
{
    NET_LOG("CallBackSuccess", "RaknetNetworkManager::CallBackSuccess");
    // The answer to a cancelled request goes to nobody: it only moves the session towards its end.
    if (m_bRequestCancelled) {
        DropCancelledAnswer();
        return 1;
    }
    Brenmor::CallbackPtr pKeep = m_pSuccess; // the callback may re-arm the manager
    Brenmor::InvokeCallback(pKeep);
    return 1;
}

int RaknetNetworkManager::CallBackFailure()
{
    NET_LOG("CallBackFailure", "RaknetNetworkManager::CallBackFailure");
    if (m_bRequestCancelled) {
        DropCancelledAnswer();
        return 1;
    }
    // The local reference keeps the callback alive even if it replaces m_pFailure while it runs.
    Brenmor::CallbackPtr pKeep = m_pFailure;
    Brenmor::InvokeCallback(pKeep);
    return 1;
}

void RaknetNetworkManager::CancelRoomRequest()
{
    // A second cancel, or one outside the room request states, changes nothing.
    if (m_bRequestCancelled || !IsRoomRequestState(m_iState))
        return;
    NET_LOG("CancelRoomRequest", "RaknetNetworkManager::CancelRoomRequest => %s: the answer will be dropped",
            NetworkStateName(m_iState));
    m_bRequestCancelled = true;
    SetCallbacks(nullptr, nullptr);
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    pBoxes->HideMessageBox(kRequestWaitLayer);
    // nothing sent yet that could make a room: the session ends now
    if (m_iState == NS_CheckAvailability || m_iState == NS_CheckServiceAccess) {
        // No answer is to come from these two states, so the mark is cleared at once; left set, it
        // would swallow the first callback of a later session.
        m_bRequestCancelled = false;
        SetState(NS_None);
    } else if (m_iState == NS_RaknetInitialized) {
        // The mark stays set through this quit, so the quit's own callback ends up in
        // DropCancelledAnswer, which clears it.
        SetState(NS_RaknetQuit);
    }
}

// May run more than once for a single cancel. The first answer finds a live state and starts the
// quit, calls during the quit are ignored, and the call that finds NS_None clears the mark.
void RaknetNetworkManager::DropCancelledAnswer()
{
    if (m_iState == NS_None) {
        // the quit that followed the cancel is over
        NET_LOG("DropCancelledAnswer", "RaknetNetworkManager: the cancelled room request is over");
        m_bRequestCancelled = false;
        return;
    }
    if (m_iState == NS_RaknetQuit)
        return;
    // the answer came (a room made or joined, or a failure): the room is left, the session ends
    NET_LOG("DropCancelledAnswer", "RaknetNetworkManager: the answer of a cancelled room request (%s) is dropped; "
            "its room is left", NetworkStateName(m_iState));
    SetState(NS_RaknetQuit);
}

const Brenmor::CallbackPtr& RaknetNetworkManager::GetCallback(int iEntry) const
{
    static const Brenmor::CallbackPtr s_none;
    // A missing table or an entry out of range gives a reference to an empty callback that lives
    // for the whole program, so callers can pass the result straight to SetCallbacks.
    if (!m_pCallbackTable || iEntry < 0 || iEntry >= kCallbackCount)
        return s_none;
    return m_pCallbackTable[iEntry];
}

void RaknetNetworkManager::SetLastError(int iFailureCode)
{
    const char* pKey = nullptr;
    switch (iFailureCode) {
    case 0: pKey = "Network_Initializing_Login_Failed"; break;
    case 2: pKey = "Network_Initializing_GetServer_Failed"; break;
    case 6: pKey = "Network_Initializing_GetWorld_Failed"; break;
    case 7: pKey = "Network_SearchingRooms_Failed"; break;
    case 8: pKey = "Network_CreatingRoom_Failed"; break;
    case 9: pKey = "Network_JoiningRoom_Failed"; break;
    case 10: pKey = "Network_JoiningRoom_RoomDead"; break;
    case 11: pKey = "Network_JoiningRoom_RoomFull"; break;
    case 13: pKey = "Network_SearchingRooms_NoRoomFound"; break;
    case 14: pKey = "Network_CheckServiceAccess_SignOut_Error"; break;
    case 15: pKey = "Network_ConnectionDown_Cable"; break;
    case 16: pKey = "Network_ConnectionDown_Profile"; break;
    default: break; // log-off and leave failures, unknown codes: the text stays
    }
    if (pKey)
        m_sLastError = Brenmor::StringId(pKey);
}

void RaknetNetworkManager::LosingConnection(int iReason)
{
    NET_LOG("LosingConnection", "RaknetNetworkManager::LosingConnection => state : %s", NetworkStateName(m_iState));
    // A loss reported while the session is already going down is ignored, so the reason and state
    // stored for the first one are kept.
    if (m_iState == NS_None || m_iState == NS_RaknetQuit || m_iState == NS_ConnectionDown)
        return;
    // In these two states the earlier value of m_iConnectionDownState is left as it was.
    if (m_iState != NS_LobbyDisconnecting && m_iState != NS_RaknetInitialized) {
        NET_LOG("LosingConnection", "RaknetNetworkManager::LosingConnection => connectionDownState : %s",
                NetworkStateName(m_iConnectionDownState));
        m_iConnectionDownState = m_iState;
    }
    m_iConnectionDownReason = iReason;
    // Reason 2 gives the profile text, 3 the cable text and 4 the failed join; any other reason
    // falls back to the signed-out text, code 14.
    SetLastError(iReason == 2 ? 16 : iReason == 3 ? 15 : iReason == 4 ? 9 : 14);
    // Only the failure side is replaced; whoever waits for success stays armed.
    SetCallbacks(m_pSuccess, GetCallback(13));
    SetState(NS_ConnectionDown);
}

Brenmor::Game::ProfileBase* RaknetNetworkManager::GetProfile() const
{
    // A profile set on the manager goes before the engine's. The result is null when there is
    // neither, so callers have to test it.
    if (m_pProfile)
        return m_pProfile;
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    return pEngine ? pEngine->GetProfile() : nullptr;
}

void RaknetNetworkManager::SetPortRange(uint16_t uFirst, uint16_t uLast)
{
    m_uPortFirst = uFirst;
    // A reversed range shrinks to its first port: 5000 to 4000 becomes 5000 to 5000, so the last
    // port is never below the first.
    m_uPortLast = uLast < uFirst ? uFirst : uLast;
}

// ---------------------------------------------------------------------------------------
// Frame

int RaknetNetworkManager::Update(Brenmor::Game::GameContext& context)
{
    const float fStep = context.GetUnmodifiedTime();
    m_fFrameTime = fStep;
    // The platform may start or stop running between sessions, so the hooks are chosen anew while
    // idle.
    if (m_iState == NS_None)
        RefreshHooks();
    if (m_pHooks) {
        m_pHooks->FrameTick1();
        m_pHooks->FrameTick2();
        m_pHooks->FrameTick3();
        m_pHooks->FrameTick4();
        m_pHooks->FrameTick5();
        m_pHooks->UpdatePlatform(*this);
    }
    // Past initialization, a missing peer leaves nothing to update, so only an outstanding quit is
    // completed and reported before the frame ends.
    if (!m_pPeer && m_iState > NS_RaknetInitializing) {
        // Nothing is left to leave: a quit asked before the peer started ends here.
        if (m_iState == NS_RaknetQuit) {
            NetworkExit();
            HideBox(3);
            CallBackSuccess();
        }
        return 0;
    }
    UpdatePendingInvitation();
    // The time limit is counted before the state handler runs, so the handler sees an expiry in
    // the same frame.
    UpdateTimeOut(fStep);
    RunStateHandler();
    // The driver is updated after the state handler, so a result code it sets now can be seen by
    // the handler in the next frame at the earliest.
    if (m_pLobby)
        m_pLobby->Update(fStep);
    // The peer is tested again because the state handler or the driver may have closed the session
    // during this frame, and everything below needs it.
    if (!m_pPeer)
        return 0;
    if (m_pReadyEvent)
        m_pReadyEvent->Update();
    if (m_iState >= NS_RaceWaitingForPlayers && m_iState <= NS_RaceGameResults && m_pHooks)
        m_pHooks->SetRacing(true);
    ProcessRPC();
    UpdateRoomGate();
    UpdateVehicleStates(fStep);
    // Only an online session depends on the account. A user who is signed in but no longer online
    // is reported to the hooks on each frame that finds it so.
    if (!m_bLan && m_iState >= NS_RaknetInitialized && m_iState <= NS_LobbyDisconnecting) {
        Brenmor::Game::ProfileBase* pProfile = GetProfile();
        if (pProfile && pProfile->IsUserSignedIn(0) && !pProfile->IsUserOnline(0) && m_pHooks)
            m_pHooks->OnUserOffline(*this);
    }
    return 0;
}

void RaknetNetworkManager::UpdateTimeOut(float fStep)
{
    // A limit of 0 means none. Expiry only sets a mark, once, and leaves the reaction to others;
    // SetState clears it unless told to keep the limit.
    if (NetworkStateTimeOut(m_iState) == 0 || m_bTimedOut)
        return;
    m_fTimeOutRemaining -= fStep;
    if (m_fTimeOutRemaining <= 0.f) {
        m_fTimeOutRemaining = 0.f;
        m_bTimedOut = true;
        NET_LOG("UpdateTimeOut", "RaknetNetworkManager::UpdateTimeOut => Timeout in state : %s",
                NetworkStateName(m_iState));
    }
}

void RaknetNetworkManager::UpdateVehicleStates(float fStep)
{
    const bool bSending = (m_iState == NS_RacePlaying && m_iStep == 2) || m_iState == NS_RaceFinished ||
                          m_iState == NS_RaceGameResults;
    if (!bSending)
        return;
    // At a period of 1/15 s, a frame of 0.15 s starting from 0 goes past two periods, sends once
    // and carries about 0.017 s over.
    m_fVehicleStateAccumulator += fStep;
    if (m_fVehicleStateAccumulator < kVehicleStatePeriod)
        return;
    // One send per frame however long the frame; the remainder carries over below 1/15 s.
    while (m_fVehicleStateAccumulator >= kVehicleStatePeriod)
        m_fVehicleStateAccumulator -= kVehicleStatePeriod;
    SendVehicleStates();
}

void RaknetNetworkManager::UpdatePendingInvitation()
{
    // Starting an invitation needs an idle manager, a running level, a signed-in profile that is
    // not saving or loading, hooks that are ready and the main menu; until all hold, it simply
    // stays pending.
    if (!m_bInvitationHold && m_bInvitationPending && m_iState == NS_None) {
        Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
        Brenmor::Game::ProfileBase* pProfile = GetProfile();
        const bool bReady = pEngine && pEngine->IsLevelRunning() && pProfile && pProfile->IsUserSignedIn(0) &&
                            pProfile->GetUserState(0) >= 2 && !pProfile->IsSavingOrLoading() && m_pHooks &&
                            m_pHooks->IsReadyForInvitation();
        if (bReady && pEngine->IsMainMenu()) {
            if (!m_bInvitationStarted) {
                // The existing failure callback is kept, and entry 1 is called at once to begin
                // the join.
                SetCallbacks(GetCallback(1), m_pFailure);
                CallBackSuccess();
                m_bInvitationStarted = true;
            } else {
                // The pending mark outlives the start so that QuickMatch can still see it. Being
                // idle and ready in the main menu once more means that the attempt is over, so
                // both marks are cleared.
                m_bInvitationPending = false;
                m_bInvitationStarted = false;
            }
        }
    }
    // Cleared on every call, so a hold asked for by InitJoinInvite delays the invitation by one
    // update only.
    m_bInvitationHold = false;
}

void RaknetNetworkManager::StartVoiceChat()
{
    // Voice chat goes no further than its thread: it starts, says so, and is joined. The
    // main thread waits for it at most 10 x 100 ms.
    m_bVoiceThread = false;
    Brenmor::Core::Thread thread(Brenmor::GetBrenmorThreadConfig(kVoiceChatThreadName));
    // A non-zero result means that no thread is running, so the method returns without waiting or
    // joining.
    if (thread.Start([this] { m_bVoiceThread = true; }) != 0) {
        NET_WARN("StartVoiceChat", "RaknetNetworkManager::StartVoiceChat => the %s thread did not start",
                 kVoiceChatThreadName);
        return;
    }
    // Gives up the rest of the time slice so that the new thread can run, which may spare the
    // first full wait below.
    Brenmor::Core::Thread::Sleep(0);
    for (int iRound = 0; iRound < kVoiceChatWaitRounds && !m_bVoiceThread; ++iRound)
        Brenmor::Core::Thread::Sleep(kVoiceChatWaitMs);
    // The thread writes to this object, so it is joined before the method returns, whether or not
    // its mark was seen in time.
    thread.Join();
    m_bVoiceThread = false;
}

} // namespace Brenmor::Network
