// The lobby menu: construction, the Lua functions and the submenus it opens, and what it
// hands to the session when the player chose a team or a stage.
#include "game/menu/frontend/QorLobby.h"

#include "game/career/QorCareerManager.h"

#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/network/QorNetworkManager.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/Random.h"
#include "runtime/online/RaknetRPC.h"

#include <algorithm>

using namespace Brenmor;

namespace {

QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }

// Gives an empty string without a locale manager or for a negative id, so a legend then shows its
// button alone.
std::u16string Text(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

} // namespace

QorLobby* QorLobby::s_pInstance = nullptr;

// The selection list starts with one entry, which the rest of the class relies on when it calls
// front() without a test. The legends are formatted once here, in the language active at
// construction. Each %%%% comes out as %%, so the back legend begins with %%Cancel%% followed by
// its text.
QorLobby::QorLobby() : m_aSelections(1)
{
    s_pInstance = this;
    m_sReadyLegend = WSprintf(u"%%%%Secondary%%%% %ls", Text(kReadyText).c_str());
    m_sSelectLegend = WSprintf(u"%%%%Validate%%%% %ls", Text(kSelectText).c_str());
    m_sProfileLegend = WSprintf(u"%%%%Validate%%%% %ls", Text(kProfileText).c_str());
    m_sInviteFriendLegend = WSprintf(u"%%%%Validate%%%% %ls", Text(kInviteFriendText).c_str());
    m_sInvitePartyLegend = WSprintf(u"%%%%Validate%%%% %ls", Text(kInvitePartyText).c_str());
    m_sSpectatorLegend = WSprintf(u"%%%%Y%%%% %ls", Text(kSpectatorText).c_str());
    m_sBackLegend = WSprintf(u"%%%%Cancel%%%% %ls", Text(kBackText).c_str());
    m_sLobbyLegend = m_sBackLegend;
    SetDepthLevel(kDepthLevel);
}

QorLobby::~QorLobby()
{
    // Cleared only if it still points here, so destroying an old lobby does not unregister a newer
    // one.
    if (s_pInstance == this)
        s_pInstance = nullptr;
    m_pLife.reset(); // pending animation ends and prompts find the menu gone
    // EnterPlayerList puts the panel on the input handler stack. The panel is a member about to be
    // destroyed, so it must not stay there.
    Input::InputHandler::PopCurrentHandler(&m_Panel);
    if (m_bLuaTablePublished)
        if (Core::LuaScript* pScript = Core::LuaScript::GetInstance())
            pScript->DeleteVar(kLuaTable);
    // The submenus, the panel and the lists are members: they go before the base.
}

// Builds the lobby in dependency order and returns the first nonzero status, leaving the later
// steps undone. The Lua table is filled and closed before the base class receives the Lua file,
// and the submenus follow because they hang on nodes the base and the panel provide.
int QorLobby::Create(const char* pTableName, const char* pLuaFile)
{
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    pScript->CreateTable(kLuaTable, true);
    RegisterLuaMemberFunction(pScript, this, &QorLobby::OpenGarage, "OpenGarage");
    RegisterLuaMemberFunction(pScript, this, &QorLobby::OpenTeamSubmenu, "OpenTeamSubmenu");
    RegisterLuaMemberFunction(pScript, this, &QorLobby::EditSpecial, "EditSpecial");
    RegisterLuaMemberFunction(pScript, this, &QorLobby::EnterPlayerList, "EnterPlayerList");
    pScript->CloseTable();
    // Set before the steps that can fail, so the destructor removes the table even after a Create
    // that stopped halfway.
    m_bLuaTablePublished = true;

    SetActionTables({kLuaTable});
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;

    // The team, race and setup submenus share this one node of the navigation menu, unlike the two
    // lists below, which live in the panel's scene.
    Graphics::HudNode* pSelectionRoot = QorNavigationMenu::GetSelectionNode();
    if (const int iStatus = m_TeamSelection.Create(this, pSelectionRoot))
        return iStatus;
    if (const int iStatus = m_RaceSelection.Create(this, pSelectionRoot))
        return iStatus;
    if (const int iStatus = m_SetupSubmenu.Create(this, pSelectionRoot))
        return iStatus;

    // The two lobby submenus live on clips of the lobby scene: the panel comes first.
    if (const int iStatus = m_Panel.Create(*this))
        return iStatus;
    Graphics::FlashRenderer* pScene = m_Panel.GetScene();
    if (const int iStatus = m_PlayerList.Create(this, pScene->GetChild("PlayerList")))
        return iStatus;
    if (const int iStatus = m_ReadySubmenu.Create(this, pScene->GetChild("Ready")))
        return iStatus;
    ArmSubmenus();

    m_aSavedItems = m_aItems;
    m_bReady = false;
    // The title is optional: if the flash, the child or the label type is missing, this is skipped
    // and Create still succeeds.
    if (Graphics::HudNode* pTitle = QorNavigationMenu::GetNavigationFlash())
        if (auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(pTitle->GetChild(kTitleChrono))) {
            pLabel->SetSingleLine(true);
            pLabel->SetFit(true);
        }
    return 0;
}

// The first callback slot receives a validated choice and the third a cancel; the second and
// fourth stay empty. The ready list has a cancel only.
void QorLobby::ArmSubmenus()
{
    // Bound to this opening's life token: a lobby closed for good drops them with the token,
    // and the next opening binds them again.
    m_TeamSelection.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorLobby::OnTeamChosen, this), nullptr,
                                 QorMakeGuardedCallback(m_pLife, &QorLobby::OnSubmenuCancelled, this), nullptr);
    m_RaceSelection.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorLobby::OnSpecialChosen, this), nullptr,
                                 QorMakeGuardedCallback(m_pLife, &QorLobby::OnSubmenuCancelled, this), nullptr);
    // The garage has its own cancel handler because its end must also bring the lobby back as the
    // open menu, which the shared OnSubmenuCancelled does not do.
    m_SetupSubmenu.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorLobby::OnSetupValidated, this), nullptr,
                                QorMakeGuardedCallback(m_pLife, &QorLobby::OnSetupCancelled, this), nullptr);
    m_ReadySubmenu.SetCallbacks(nullptr, nullptr, QorMakeGuardedCallback(m_pLife, &QorLobby::OnReadyCancel, this),
                                nullptr);
    m_bSubmenusArmed = true;
}

// A manager set on the lobby comes before the engine's. The cast gives null when the engine runs
// another kind of network manager. The session may be inactive, so code that needs a live room
// uses ActiveSession instead.
QorNetworkManager* QorLobby::GetNetworkManager() const
{
    if (m_pNetwork)
        return m_pNetwork;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    return pEngine ? dynamic_cast<QorNetworkManager*>(pEngine->GetNetworkManager()) : nullptr;
}

// Folds "no manager" and "no running session" into one null, so callers need a single test before
// they read the state or send.
QorNetworkManager* QorLobby::ActiveSession() const
{
    QorNetworkManager* pNetwork = GetNetworkManager();
    return pNetwork && pNetwork->IsSessionActive() ? pNetwork : nullptr;
}

QorMenuCarPreview* QorLobby::GetCarPreview() const
{
    if (m_pCarPreview)
        return m_pCarPreview;
    return QorMain::s_pInstance ? QorMain::s_pInstance->GetCarPreview() : nullptr;
}

// ---- Open and close -----------------------------------------------------------------------------

void QorLobby::Open()
{
    // Drops the ghost a leaderboard download may have left on the handler, so it is not carried
    // into the room.
    if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance)
        pBoards->ClearDownloadedGhost();
    if (QorRaceManager* pRaces = Races()) {
        // The player list must not be empty, since the lobby writes the local player to entry 0
        // when a team is chosen.
        if (pRaces->m_aRacePlayers.empty())
            pRaces->m_aRacePlayers.push_back(pRaces->m_DefaultPlayer);
        // A negative index means no stage was chosen yet. An existing selection is kept, so
        // opening the lobby again does not roll new weather over it.
        if (pRaces->m_iRallyIndex < 0) {
            // half the rooms start in the sun, the others under clouds or in rain or snow
            const int eWeather = Math::RandomIntInRange(0, 1) == 1
                                     ? static_cast<int>(QorWeather::Clear)
                                     : Math::RandomIntInRange(QorWeather::Cloudy, QorWeather::StrongPrecipitations);
            // the first rally: the first whose stages this installation can load (a room
            // whose stage cannot load would fail everyone's race)
            int iRally = 0;
            // If no rally is drivable, the index stays 0 and rally 0 is selected anyway.
            for (uint32_t i = 0; i < pRaces->GetRallyCount(); ++i)
                if (QorCareerManager::IsDrivable(pRaces->GetRallyDataByIndex(static_cast<int>(i)))) {
                    iRally = static_cast<int>(i);
                    break;
                }
            pRaces->SetRaceSelection(iRally, 0, QorTimeofDay::Noon, eWeather);
        }
        // The race manager holds the real selection; this entry is the lobby's copy, taken after
        // the default above has been filled in.
        m_aSelections.front() = {pRaces->m_iRallyIndex, pRaces->m_iSpecialIndex, pRaces->m_TimeOfDay, pRaces->m_Weather};
    }
    m_iSelectionSlot = 0;
    // Team 0 stands only until the session's slot is read below. When a slot exists its team wins,
    // so a lobby opened again shows the team already announced.
    m_uTeam = 0;
    // a room after the one closed for good: its lists answer to this opening
    if (!m_bSubmenusArmed)
        ArmSubmenus();
    if (QorNetworkManager* pNetwork = ActiveSession()) {
        if (const Network::NetworkSlot* pSlot = pNetwork->FindSlot(pNetwork->FindLocalSlot()))
            m_uTeam = pSlot->uTeam;
        // Host and client get different item actions, so this needs the session and is skipped
        // without one.
        RefreshItemActions(pNetwork->IsHost());
    }
    m_Panel.SetIdle(true);
    m_bReady = false;
    m_eTitleShown = TitleShown::Items;
    m_bWaitingLineShown = false;
    QorNavigationMenu::RefreshItems(0);
    QorNavigationMenu::Open();
}

// Tells two cases apart. While the menu is still on the stack it is merely covered, so its
// callbacks, input handler and open lists are kept. Off the stack, or when no GUI manager exists,
// it drops them all. The panel stops and the base closes in both cases.
void QorLobby::Close()
{
    m_Panel.Stop();
    // Taken off the stack (not only covered by the garage or a prompt), the lobby is closed for
    // good: its room is gone. What it started lands nowhere (a list's slide with the ready list
    // due after it), and none of its lists keeps the inputs of the screens shown next.
    if (const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); !pGui || !pGui->IsMenuInStack(this)) {
        // Replacing the token disables every callback guarded by the old one, including those of
        // running animations. It has to happen before the lists are closed below, so that nothing
        // they trigger reaches the lobby.
        m_pLife = QorMakeLifeToken();
        m_bSubmenusArmed = false; // their callbacks went with the old token
        Input::InputHandler::PopCurrentHandler(&m_Panel);
        // Closed without an end callback, since nothing is to follow in a room that is gone.
        for (QorLobbySubmenu* pList : {&m_PlayerList, &m_ReadySubmenu})
            if (pList->IsOpen())
                pList->Close(nullptr);
    }
    QorNavigationMenu::Close();
}

void QorLobby::OnStart() { m_SetupSubmenu.OnStart(); }

// Does not close the menu itself: it passes the cancel to the session, which has a different entry
// point for each state. In any other state, or without a session, the input does nothing.
void QorLobby::Cancel()
{
    QorNetworkManager* pNetwork = ActiveSession();
    if (!pNetwork)
        return;
    if (pNetwork->GetState() == Network::NS_InLobby)
        pNetwork->Network_LobbyRoom_Cancel();
    else if (pNetwork->GetState() == Network::NS_EveryoneReady)
        pNetwork->Network_EveryOneReadyLocal_Cancel();
}

const std::u16string& QorLobby::GetButtonLegendText() const
{
    // The player and ready lists belong to the lobby screen and use its own legend, as does the
    // lobby with no submenu. The other submenus use the legend of the navigation menu.
    if (m_pActiveSubmenu && m_pActiveSubmenu != &m_PlayerList && m_pActiveSubmenu != &m_ReadySubmenu)
        return QorNavigationMenu::GetButtonLegendText();
    return m_sLobbyLegend;
}

// ---- Lua functions ------------------------------------------------------------------------------

void QorLobby::OpenTeamSubmenu()
{
    // The team can be changed only in the NS_InLobby state; once the room has moved on to everyone
    // ready, this does nothing.
    const QorNetworkManager* pNetwork = ActiveSession();
    if (!pNetwork || pNetwork->GetState() != Network::NS_InLobby)
        return;
    const QorRaceManager* pRaces = Races();
    // The chooser starts on the team the lobby holds, or receives null when there is no race
    // manager.
    m_TeamSelection.SelectTeam(pRaces ? pRaces->GetTeamDataByIndex(m_uTeam) : nullptr);
    m_TeamSelection.SetWantedCamera(StringId(kTeamSubmenuName));
    PlayOpenAnimation(&m_TeamSelection);
    // Each SetIdle(false) made when a submenu opens is paired with a SetIdle(true) in that
    // submenu's chosen and cancelled callbacks. A new way out of a submenu must restore it too.
    m_Panel.SetIdle(false);
}

void QorLobby::EditSpecial()
{
    const QorNetworkManager* pNetwork = ActiveSession();
    // clients never edit the stage: the host's choice reaches them with the track message
    if (!pNetwork || pNetwork->GetState() != Network::NS_InLobby || !pNetwork->IsHost())
        return;
    // Read again from the race manager, because the stage may have changed since the lobby made
    // its copy, and the chooser should open on the current one.
    if (const QorRaceManager* pRaces = Races())
        m_aSelections.front() = {pRaces->m_iRallyIndex, pRaces->m_iSpecialIndex, pRaces->m_TimeOfDay, pRaces->m_Weather};
    m_RaceSelection.ApplySelection(m_aSelections.front());
    m_RaceSelection.SetWantedCamera(StringId(kRaceSubmenuName));
    PlayOpenAnimation(&m_RaceSelection);
    m_Panel.SetIdle(false);
}

// Less strict than the team and stage entries: it also opens without a session, and only the
// everyone ready state blocks it.
void QorLobby::OpenGarage()
{
    const QorNetworkManager* pNetwork = ActiveSession();
    if (pNetwork && pNetwork->GetState() == Network::NS_EveryoneReady)
        return;
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam = pRaces ? pRaces->GetTeamDataByIndex(m_uTeam) : nullptr;
    // Teams of this category get a message instead of the garage. It returns before the panel
    // leaves idle, since no submenu callback would come to restore it.
    if (pTeam && pTeam->m_eCategory == kJuniorChampionship) {
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kNoSetupBox), nullptr, nullptr);
        return;
    }
    // the selected special of the selected rally (its extra stage past the regular ones)
    m_SetupSubmenu.LoadSavedSetup(GetCarPreview(), pRaces ? pRaces->GetCurrentSpecialData() : nullptr);
    PlayOpenAnimation(&m_SetupSubmenu);
    m_Panel.SetIdle(false);
}

// Asks the manager even if its session is not active, and selects line -1 when there is none.
void QorLobby::EnterPlayerList()
{
    const QorNetworkManager* pNetwork = GetNetworkManager();
    m_Panel.SetSelectedLine(pNetwork ? pNetwork->FindLocalSlot() : -1);
    PlayOpenAnimation(&m_PlayerList);
    // Bound before the panel takes over the inputs, so the spectator input already answers when it
    // becomes the current handler. The guard uses the current token, so a lobby closed for good no
    // longer reacts to it.
    m_Panel.BindInput(kSpectatorInput, QorMakeGuardedCallback(m_pLife, &QorLobby::OnToggleSpectator, this));
    Input::InputHandler::PushCurrentHandler(&m_Panel);
}

// ---- Team, stage and setup ----------------------------------------------------------------------

void QorLobby::OnTeamChosen()
{
    // Runs as the chooser's callback and is also called directly by ChooseTeam, so the team is
    // read from the chooser in both cases.
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam = m_TeamSelection.GetSelectedCrew();
    // A missing race manager or crew gives -1, which matches neither branch below: the team is
    // kept and the panel just goes back to idle.
    const int iTeam = pRaces && pTeam ? pRaces->GetTeamIndex(pTeam) : -1;
    // the slot carries the team in one byte: a team past 255 cannot be announced
    if (iTeam >= 0 && iTeam <= 255) {
        // The local player is updated first and the session told afterwards. Without a session the
        // choice still holds locally.
        SetTeam(static_cast<uint32_t>(iTeam));
        if (QorNetworkManager* pNetwork = ActiveSession())
            pNetwork->SetLocalTeam(static_cast<uint8_t>(iTeam));
    } else if (iTeam > 255) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorLobby::OnTeamChosen", "Team %d cannot be announced; the team is kept", iTeam);
    }
    m_Panel.SetIdle(true);
}

// Chooses a team without opening the submenu, but through the chooser and OnTeamChosen, so its
// content rules and the announcement apply just as for a player's choice.
bool QorLobby::ChooseTeam(uint32_t uTeam)
{
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam = pRaces ? pRaces->GetTeamDataByIndex(uTeam) : nullptr;
    if (!pTeam)
        return false;
    m_TeamSelection.SelectTeam(pTeam);
    if (m_TeamSelection.GetSelectedCrew() != pTeam)
        return false; // a team the chooser does not offer (locked content)
    OnTeamChosen();
    return true;
}

// Changes this machine's state only: the lobby's team and race player 0, with that team's car.
// Telling the others is up to the caller, as OnTeamChosen does with SetLocalTeam.
void QorLobby::SetTeam(uint32_t uTeam)
{
    m_uTeam = uTeam;
    QorRaceManager* pRaces = Races();
    const TeamData* pTeam = pRaces ? pRaces->GetTeamDataByIndex(uTeam) : nullptr;
    if (!pTeam)
        return;
    const QorProfile* pProfile = QorProfile::Get();
    pRaces->SetRacePlayer(0, pTeam->m_pCar, static_cast<int>(uTeam), pProfile ? pProfile->GetPlayerName(0) : WString(),
                          false);
}

// Carries a chosen stage through in a fixed order: the lobby's copy, the race manager, the car
// setup, the preview, then the message to the room. The later steps work from what the earlier
// ones stored.
void QorLobby::OnSpecialChosen()
{
    m_iSelectionSlot = 0;
    const QorRaceSelection& selection = m_RaceSelection.m_CurrentSelection;
    m_aSelections.front() = selection;
    QorRaceManager* pRaces = Races();
    if (pRaces)
        pRaces->SetRaceSelection(selection.m_iRally, selection.m_iSpecial, selection.m_eTimeOfDay, selection.m_eWeather);
    // Placed after the stage is selected and before the refresh, which reads the profile's current
    // setup; a setup changed here must already be in place by then.
    QorNetworkManager::TakeStageCarSetup();
    RefreshCarPreview();
    // Tested again here because this also runs as a callback, when the room may have left
    // NS_InLobby since the chooser opened. The stage then stays local and no track message goes
    // out.
    if (QorNetworkManager* pNetwork = ActiveSession())
        if (pNetwork->IsHost() && pNetwork->GetState() == Network::NS_InLobby)
            if (Network::RaknetRPC* pRpc = pNetwork->GetRpc())
                pRpc->QorRPC_LobbyTrack_Send(pNetwork, true); // a new stage: everyone confirms again
    m_Panel.SetIdle(true);
}

// Applies the same host and state conditions as EditSpecial. The selection goes through the race
// submenu because OnSpecialChosen reads it from there and takes no argument.
bool QorLobby::ChooseSpecial(const QorRaceSelection& selection)
{
    const QorNetworkManager* pNetwork = ActiveSession();
    if (!pNetwork || pNetwork->GetState() != Network::NS_InLobby || !pNetwork->IsHost())
        return false;
    m_RaceSelection.ApplySelection(selection);
    OnSpecialChosen();
    return true;
}

// Makes the lobby the open menu again, then shows and announces the new setup. A cancelled garage
// does the same without the refresh, so nothing is sent.
void QorLobby::OnSetupValidated()
{
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(this);
    m_Panel.SetIdle(true);
    RefreshCarPreview();
}

void QorLobby::OnSetupCancelled()
{
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(this);
    m_Panel.SetIdle(true);
}

// Shared by the team and stage choosers: nothing was stored while they were open, so there is
// nothing to undo but the panel's state.
void QorLobby::OnSubmenuCancelled() { m_Panel.SetIdle(true); }

// The two halves are independent: without a preview or a profile the local slot is still sent to
// an active session, and without a session the preview is still updated.
void QorLobby::RefreshCarPreview()
{
    const QorProfile* pProfile = QorProfile::Get();
    if (QorMenuCarPreview* pPreview = GetCarPreview(); pPreview && pProfile)
        pPreview->RequestSetup(pProfile->GetRecord().m_CurrentSetup); // also marks it not yet applied
    if (QorNetworkManager* pNetwork = ActiveSession())
        pNetwork->SendLocalSlot();
}

// Takes the stage from the race manager into the lobby's copy, the opposite direction to
// OnSpecialChosen. It sends the local slot through the refresh but no track message, so it does
// not start another round of stage changes.
void QorLobby::OnTrackCarSetupApplied()
{
    if (const QorRaceManager* pRaces = Races())
        m_aSelections.front() = {pRaces->m_iRallyIndex, pRaces->m_iSpecialIndex, pRaces->m_TimeOfDay, pRaces->m_Weather};
    RefreshCarPreview();
}
