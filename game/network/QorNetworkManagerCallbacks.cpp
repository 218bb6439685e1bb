// The callback table's entries and the front end's entry points of a session: creating and
// joining a room, the lobby, everyone-ready and its cancel, leaving and losing the connection.
#include "game/network/QorNetworkManager.h"

#include <algorithm>

#include "game/app/QorGameEngine.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/hud/QorMultiTalkOverlay.h"
#include "game/menu/frontend/QorLobby.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkSpecific.h"
#include "runtime/online/RaknetRPC.h"

using namespace Brenmor;
using Brenmor::Network::NetworkSlot;

namespace {

Game::MessageBoxManager* Boxes() { return Game::MessageBoxManager::GetInstance(); }

// The tyre whose stored setup a stage takes: its first allowed tyre, else by its surface.
int StageTyreType(const SpecialData& special)
{
    // The result is used as an index into the profile's tyre setups, so a listed tyre is clamped
    // into the range 0 to TYPE_SNOW first; a negative entry becomes 0. Only the front of the list
    // counts, whatever follows it.
    if (!special.m_aAllowedTyres.empty())
        return std::clamp(special.m_aAllowedTyres.front(), 0, static_cast<int>(QorTyreType::TYPE_SNOW));
    // Reached when the stage lists no allowed tyres. Deep snow and ice share the snow tyre, and a
    // surface not named here falls back to gravel.
    switch (special.m_eSurface) {
    case QorSurfaceTypes::TARMAC:
        return QorTyreType::TYPE_TARMAC;
    case QorSurfaceTypes::SNOW:
    case QorSurfaceTypes::DEEPSNOW:
    case QorSurfaceTypes::ICE:
        return QorTyreType::TYPE_SNOW;
    default:
        return QorTyreType::TYPE_GRAVEL;
    }
}

} // namespace

// ---- Front-end entry points -------------------------------------------------------------------

void QorNetworkManager::Network_CreateMatch(bool bPrivate)
{
    // Stored before the call because the room may be created later, once the network is up;
    // CreateMatch then gets the choice back through IsPrivateMatch.
    SetPrivateMatch(bPrivate);
    CBNetwork_CreateMatch();
}

void QorNetworkManager::CBNetwork_CreateMatch()
{
    LogCall("QorNetworkManager::CBNetwork_CreateMatch");
    // Without a session the network is started first and no room is made yet; with the network
    // already initialized the room is created at once. In other states the request is dropped, so
    // a second press during start-up does nothing.
    if (GetState() == Network::NS_None) {
        StartNetwork(true);
    } else if (GetState() == Network::NS_RaknetInitialized) {
        LogCall("QorNetworkManager::CBNetwork_RaknetInitialized_Creation_Done");
        CreateMatch(IsPrivateMatch());
    }
}

void QorNetworkManager::CBNetwork_QuickMatch()
{
    LogCall("QorNetworkManager::CBNetwork_QuickMatch");
    // Cleared even though this path looks for a room: if none is found and the player chooses to
    // create one, CBNetwork_LobbyRoom_Create reads this flag, and a value left from an earlier
    // private match would make that room private.
    SetPrivateMatch(false);
    // The check comes before the state is looked at, so a game still downloading its data starts
    // no network. Without an installation manager the data counts as complete.
    if (QorInstallationManager::s_pInstance && !QorInstallationManager::s_pInstance->IsDownloadComplete()) {
        Boxes()->HideMessageBox(kPromptLevel);
        Boxes()->PopMessageBox(kPromptLevel, StringId("StreamingNotYetLoaded"), 0, nullptr, nullptr);
        return;
    }
    if (GetState() == Network::NS_None) {
        StartNetwork(false);
    } else if (GetState() == Network::NS_RaknetInitialized) {
        LogCall("QorNetworkManager::CBNetwork_RaknetInitialized_Joining_Done");
        QuickMatch();
    }
}

void QorNetworkManager::Network_LobbyRoom_Cancel()
{
    LogCall("QorNetworkManager::Network_LobbyRoom_Cancel");
    // Nothing is left yet: the box receives the leave entry as its callback, and that entry quits
    // the session through LeaveToHomeMenu. The other callback is null, so that answer keeps the
    // player in the lobby.
    Boxes()->PopMessageBox(kPromptLevel, StringId("Network_LeaveLobby"), 0, GetTableEntry(CB_LobbyRoom_Leave), nullptr);
}

// Guards the player's own cancel request. With 2.5 seconds left in NS_EveryoneReady the countdown
// is cancelled; with the remaining time at or below kCancelMargin the request is logged and
// otherwise ignored.
void QorNetworkManager::Network_EveryOneReadyLocal_Cancel()
{
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::Network_EveryOneReadyLocal_Cancel",
               "[*** Network ***] QorNetworkManager::Network_EveryOneReadyLocal_Cancel => %s / %1.2f",
               Network::NetworkStateName(GetState()), static_cast<double>(GetTimeOutRemaining()));
    // within the last second the countdown goes on: the race may already be loading elsewhere
    if (GetState() == Network::NS_EveryoneReady && GetTimeOutRemaining() > kCancelMargin)
        CBNetwork_EveryOneReady_Cancel();
}

void QorNetworkManager::SetLocalTeam(uint8_t uTeam)
{
    const int iLocal = FindLocalSlot();
    // FindSlot rejects an index that names no player, which protects the unchecked GetLobbySlot
    // access below. Outside the lobby the team stays as it is.
    if (GetState() != Network::NS_InLobby || !FindSlot(iLocal))
        return;
    // Written before the announcement, which is given just the slot index and no team.
    GetLobbySlot(iLocal).uTeam = uTeam;
    AnnounceLocalSlot(iLocal);
}

void QorNetworkManager::SendLocalSlot()
{
    const int iLocal = FindLocalSlot();
    if (GetState() != Network::NS_InLobby || !FindSlot(iLocal))
        return;
    // The slot is refilled from the current selection first; announcing without this would send
    // the values of the previous fill.
    FillSlotSelection(iLocal);
    AnnounceLocalSlot(iLocal);
}

// Sends the local slot by role. If the host index is 0 and the local slot is 0, this game is the
// host and sends the lobby slots; if the local slot is 2, it sends its own slot to the GUID held
// in slot 0. Callers must have updated the slot beforehand.
void QorNetworkManager::AnnounceLocalSlot(int iLocal)
{
    Network::RaknetRPC* pRpc = Rpc();
    if (!pRpc)
        return;
    // Until a host is known nothing is sent. The range test also keeps the index valid for
    // GetLobbySlot.
    const uint8_t uHost = GetHostSlotIndex();
    if (static_cast<int>(uHost) == iLocal)
        pRpc->QorRPC_LobbySlots_Send(this);
    else if (uHost != kNoHost && uHost < Network::kNetworkSlotCount)
        pRpc->QorRPC_LobbySlot_Send(this, RakNet::AddressOrGUID(GetLobbySlot(uHost).guid));
}

// Returns false, with the profile untouched, when there is no current stage or no profile; callers
// use the result to decide whether there is a new setup to show.
bool QorNetworkManager::TakeStageCarSetup()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const SpecialData* pSpecial = pRaces ? pRaces->GetCurrentSpecialData() : nullptr;
    QorProfile* pProfile = QorProfile::Get();
    if (!pSpecial || !pProfile)
        return false;
    // the stored setup of the stage's tyre becomes the current one (and is written back
    // into the entry its tyre byte names); a tyre never set up starts from its neutral
    // setup, else the slot would carry a block naming no tyre
    const int eTyre = StageTyreType(*pSpecial);
    // For an ice stage with no allowed tyres eTyre is TYPE_SNOW, so the snow entry is read. If the
    // tyre byte in that entry names another tyre, the entry was never filled and the neutral snow
    // setup replaces it.
    QorCarSetup setup = pProfile->GetRecord().m_aTyreSetups[static_cast<size_t>(eTyre)];
    if (setup.m_uTyreType != eTyre)
        setup = QorCarSetup::Neutral(static_cast<uint8_t>(eTyre));
    pProfile->SetCurrentSetup(setup);
    return true;
}

void QorNetworkManager::ApplyTrackCarSetup()
{
    // only while the lobby menu exists: it shows the setup and announces the slot
    if (QorLobby* pLobby = QorLobby::s_pInstance; pLobby && TakeStageCarSetup())
        pLobby->OnTrackCarSetupApplied();
}

void QorNetworkManager::Network_ShowPlayerProfile(uint8_t uSlot)
{
    // The slot number comes from the caller, so it is checked against the table size before it is
    // used as an index; being unsigned, it needs no lower bound.
    if (GetState() != Network::NS_InLobby || uSlot >= Network::kNetworkSlotCount)
        return;
    const NetworkSlot& slot = GetLobbySlot(uSlot);
    // An unassigned GUID marks an empty slot, which has no online profile to show.
    if (slot.guid == RakNet::UNASSIGNED_RAKNET_GUID)
        return;
    LogCall("RaknetNetworkManager::ShowPlayerProfile");
    if (Network::RaknetNetworkSpecific* pHooks = GetHooks())
        pHooks->ShowPlayerProfile(slot.uOnlineId);
}

void QorNetworkManager::Network_ShowPlayerInvitation()
{
    // Invitations are offered only while no session exists, so an invitation cannot be picked from
    // here on top of a running one.
    if (GetState() == Network::NS_None)
        ShowPlayerInvitations();
}

void QorNetworkManager::Network_JoinInvitation(uint64_t uLobbyId)
{
    LogCall("QorNetworkManager::Network_JoinInvitation");
    SetInvitation(uLobbyId);
}

// ---- Entries 2 to 20 ----------------------------------------------------------------------------

void QorNetworkManager::CBNetwork_RaknetInitialized_Creation_Done()
{
    LogCall("QorNetworkManager::CBNetwork_RaknetInitialized_Creation_Done");
    // The privacy choice was stored before the network started and survives the wait in the flag.
    // CBNetwork_LobbyRoom_Create also comes through here.
    CreateMatch(IsPrivateMatch());
}

void QorNetworkManager::CBNetwork_RaknetInitialized_Joining_Done()
{
    LogCall("QorNetworkManager::CBNetwork_RaknetInitialized_Joining_Done");
    QuickMatch();
}

void QorNetworkManager::CBNetwork_RaknetInitialized_Failed()
{
    // the session manager shows the failure it recorded
    LogCall("QorNetworkManager::CBNetwork_RaknetInitialized_Failed");
}

void QorNetworkManager::CBNetwork_LobbyRoom_Entered()
{
    LogCall("QorNetworkManager::CBNetwork_LobbyRoom_Entered");
    // The menu that led here is closed before the lobby opens, so the lobby takes its place in the
    // stack instead of lying on top of it.
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
        pGui->CloseCurrentMenu();
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetGameMode(QorGameMode::MODE_ONLINE);
    // A missing lobby menu or GUI skips just the screen; the callbacks below are still set, so the
    // session can go on.
    if (QorLobby* pLobby = QorMain::s_pInstance ? QorMain::s_pInstance->GetLobbyMenu() : nullptr)
        if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
            pGui->OpenMenu(pLobby);
    LogLobby("entered");
    // From here the next step is everyone being ready, whose entry starts the countdown.
    SetCallbacks(GetTableEntry(CB_LobbyRoom_EveryoneReady), nullptr);
}

void QorNetworkManager::LogLobby(const char* pWhat) const
{
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::LogLobby", "[*** Network ***] lobby: %s (%s)", pWhat,
               Network::NetworkStateName(GetState()));
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const NetworkSlot& slot = GetLobbySlot(i);
        if (slot.guid == RakNet::UNASSIGNED_RAKNET_GUID)
            continue;
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::LogLobby", "[*** Network ***] lobby: slot %d: %s, team %u, %s%s%s",
                   i, Core::WideToUtf8(slot.sName).c_str(), static_cast<unsigned>(slot.uTeam),
                   IsSlotReady(i) ? "ready" : "not ready", slot.bSpectator ? ", spectator" : "",
                   i == FindLocalSlot() ? " (you)" : "");
    }
}

void QorNetworkManager::CBNetwork_LobbyRoom_Leave()
{
    LogCall("QorNetworkManager::CBNetwork_LobbyRoom_Leave");
    LeaveToHomeMenu();
}

// Shared way out for leaving, a failed creation and a connection lost before the race. It only
// asks for the quit; the menus change later, in CBNetwork_LobbyRoom_Back.
void QorNetworkManager::LeaveToHomeMenu()
{
    // Both outcomes lead to the same entry, so the player reaches the home menu however the quit
    // ends. They are set before the state changes, so that the quit does not run with the
    // callbacks of the previous step.
    SetCallbacks(GetTableEntry(CB_LobbyRoom_Back), GetTableEntry(CB_LobbyRoom_Back));
    if (GetState() != Network::NS_None)
        SetState(Network::NS_RaknetQuit);
}

void QorNetworkManager::CBNetwork_LobbyRoom_Creation_Failed()
{
    LogCall("QorNetworkManager::CBNetwork_LobbyRoom_Creation_Failed");
    LeaveToHomeMenu();
}

void QorNetworkManager::CBNetwork_LobbyRoom_Joining_Failed()
{
    // Join-or-create is the quick match case, where finding no room can still end in creating one.
    // Without that flag there is nothing to offer.
    if (!IsJoinOrCreate()) {
        // a failed join of an invited room: leave
        CBNetwork_LobbyRoom_Leave();
        return;
    }
    LogCall("QorNetworkManager::CBNetwork_LobbyRoom_Joining_Failed");
    // Cleared before the question is asked, so a later join failure leaves the session unless the
    // flag has been set again.
    SetJoinOrCreate(false);
    Boxes()->HideMessageBox(kPromptLevel);
    // One answer runs the creation-failed entry, which simply goes back to the home menu; the
    // other creates a room over the network that is already running.
    Boxes()->PopMessageBox(kPromptLevel, StringId("Network_JoinCreateChoice"), 0,
                           GetTableEntry(CB_LobbyRoom_Creation_Failed), GetTableEntry(CB_LobbyRoom_Create));
}

void QorNetworkManager::CBNetwork_LobbyRoom_EveryoneReady()
{
    LogCall("QorNetworkManager::CBNetwork_LobbyRoom_EveryoneReady");
    // the session manager acts only in InLobby: arms entries 11 and 12, 4-second countdown
    NowEveryoneReady();
}

void QorNetworkManager::CBNetwork_LobbyRoom_Back()
{
    LogCall("QorNetworkManager::CBNetwork_LobbyRoom_Back");
    QorMain* pMain = QorMain::s_pInstance;
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    if (!pGui)
        return;
    // the room is gone: its lobby (and whatever it opened) leaves the stack, else it would
    // wait under the home menu and come back with its players when the screens above it go
    if (QorLobby* pLobby = QorLobby::s_pInstance; pLobby && pGui->IsMenuInStack(pLobby)) {
        // The stack test above guarantees that this loop ends. With the home menu, the lobby and a
        // screen opened from it, the loop closes that screen and stops at the lobby, which the
        // call after the loop closes.
        while (pGui->GetTopMenu() != pLobby)
            pGui->CloseCurrentMenu();
        pGui->CloseCurrentMenu();
    }
    if (pMain && pMain->GetMainMenu3d())
        pGui->OpenMenu(pMain->GetMainMenu3d());
}

void QorNetworkManager::CBNetwork_EveryOneReady_Done()
{
    LogCall("QorNetworkManager::CBNetwork_EveryOneReady_Done");
    EveryoneReadyDone();
    if (QorMultiTalkOverlay* pOverlay = g_pQorGameEngine ? g_pQorGameEngine->GetMultiTalkOverlay() : nullptr)
        pOverlay->RefreshPlayers();
}

// Has no time margin of its own: that test sits in Network_EveryOneReadyLocal_Cancel, so a direct
// call cancels even in the last moments of the countdown.
void QorNetworkManager::CBNetwork_EveryOneReady_Cancel()
{
    LogCall("QorNetworkManager::CBNetwork_EveryOneReady_Cancel");
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::CBNetwork_EveryOneReady_Cancel",
               "[*** Network ***] QorNetworkManager::CBNetwork_EveryOneReady_Cancel => %s / %1.2f",
               Network::NetworkStateName(GetState()), static_cast<double>(GetTimeOutRemaining()));
    EveryoneReadyCancelled();
}

void QorNetworkManager::CBNetwork_ConnectionDown()
{
    // The previous state tells what was lost. After NS_None there was no session, and after
    // NS_RaknetQuit the game was already leaving; returning here keeps the callbacks that the quit
    // armed, such as the way back to the home menu.
    const int iPrevious = GetPreviousState();
    if (iPrevious == Network::NS_None || iPrevious == Network::NS_RaknetQuit)
        return;
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkManager::CBNetwork_ConnectionDown",
               "[*** Network ***] QorNetworkManager::CBNetwork_ConnectionDown : Previous State = %s, "
               "ConnectionDownState = %s",
               Network::NetworkStateName(iPrevious), Network::NetworkStateName(GetConnectionDownState()));
    // Relies on the order of the state enum: NS_RaceLoading and whatever follows it count as the
    // race and go back through the engine, while earlier states need only the menus. A new state
    // must be placed on the right side of it.
    if (iPrevious < Network::NS_RaceLoading)
        LeaveToHomeMenu();
    else
        CBNetwork_QuitReturnMain();
}

void QorNetworkManager::CBNetwork_Racing_EveryoneReady()
{
    LogCall("QorNetworkManager::CBNetwork_Racing_EveryoneReady");
    // Set before the countdown starts, because Network_RacingWaitingForPlayers answers false in
    // any other state.
    SetState(Network::NS_RacePlaying);
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (QorRace* pRace = pRaces ? pRaces->GetCurrentRace() : nullptr)
        pRace->StartCountdown();
}

void QorNetworkManager::CBNetwork_RacingCountdown_Start()
{
    LogCall("QorNetworkManager::CBNetwork_RacingCountdown_Start");
    FollowLocalCar();
}

void QorNetworkManager::CBNetwork_ReturnMain()
{
    LogCall("QorNetworkManager::CBNetwork_ReturnMain");
    if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
        pEngine->ReturnMain();
}

// The counterpart of LeaveToHomeMenu for a session that has reached the race: the quit ends in the
// engine's ReturnMain, not in a change of the menu stack.
void QorNetworkManager::CBNetwork_QuitReturnMain()
{
    LogCall("QorNetworkManager::CBNetwork_QuitReturnMain");
    SetCallbacks(GetTableEntry(CB_ReturnMain), GetTableEntry(CB_ReturnMain));
    if (GetState() != Network::NS_None)
        SetState(Network::NS_RaknetQuit);
}

void QorNetworkManager::CBNetwork_QuitNoReturnMain()
{
    LogCall("QorNetworkManager::CBNetwork_QuitNoReturnMain");
    // Clearing both callbacks is what keeps the game where it is after the quit; an entry armed
    // earlier could otherwise still open a menu or return to the main one.
    SetCallbacks(nullptr, nullptr);
    if (GetState() != Network::NS_None)
        SetState(Network::NS_RaknetQuit);
}

// Goes straight to the creation entry without the state test of CBNetwork_CreateMatch, so it must
// run while the network is initialized.
void QorNetworkManager::CBNetwork_LobbyRoom_Create()
{
    Boxes()->HideMessageBox(-1);
    CBNetwork_RaknetInitialized_Creation_Done();
}
