/*
 * Runs the results menu after a stage: it fills the ranking panel to suit the game mode, binds the
 * buttons of the current page and moves on when the player validates. In career and season,
 * Continue steps through stage result, rally result, podium and standings, rebinding the buttons
 * at each new page; other modes leave the menu at once. A weekly event with limited tries first
 * asks the server: button callbacks send the requests, Manage polls them, and the replies lead to
 * Restart or Continue. These paths share the page number, the panel, the two request pointers and
 * the reply flags.
 */
#include "game/menu/race/QorEndStageMenu.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/enums/QorOnlineEnums.h"
#include "game/online/QorEvent.h"
#include "game/online/QorOnlineServices.h"
#include "game/online/QorServerReply.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/online/NetworkManager.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/online/HttpRequest.h"

namespace {

// Career states that end a rally on a podium.
constexpr int kStatePodium = 11;
// Both states show the rally podium and the standings. After the standings, 11 returns to the
// career, while 12 goes on to the season podium.
constexpr int kStateSeasonPodium = 12;

std::u16string Label(const char* pKey)
{
    const Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
    return pLocale->GetString16(pKey);
}

// True only with an engine, a network manager and an active session, so a caller that gets true
// may use the network manager.
bool IsNetworkSessionActive()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    const Brenmor::Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive();
}

template <class F>
Brenmor::CallbackPtr Call(QorEndStageMenu* pMenu, F pFunction)
{
    return QorMakeMemberCallback(pMenu, pFunction);
}

// Binds a button directly to a panel method that takes no arguments, without a forwarding method
// in the menu.
Brenmor::CallbackPtr PanelCall(QorRankingPanel* pPanel, void (QorRankingPanel::*pFunction)())
{
    return QorMakeMemberCallback(pPanel, pFunction);
}

// The player's row counted from 1 among the shown rows, 0 without one.
int PlayerRowNumber(const std::vector<QorRankingPanel::Row>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].bPlayer)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace

QorEndStageMenu::QorEndStageMenu() = default;

QorEndStageMenu::~QorEndStageMenu()
{
    // BuildButtonLegend hangs the legend under the HUD root, not under this menu, so it has to be
    // taken out of that tree here.
    if (m_pLegend)
        m_pLegend->Unlink();
    // a request still running belongs to the client's worker until its exchange returns
    QorOnline::Cancel(m_pCanTryRequest);
    QorOnline::Cancel(m_pSetTryRequest);
    m_ResultTable.clear();
}

// Null without a race manager or a current race; callers test it, because the menu can outlast the
// race.
QorRace* QorEndStageMenu::GetRace() const
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->GetCurrentRace() : nullptr;
}

int QorEndStageMenu::PreloadResources()
{
    // The first step that returns a non-zero status ends the preload, and that status goes back to
    // the caller.
    if (const int iStatus = PreloadSkinset(kSkinsetPath))
        return iStatus;
    if (const int iStatus = PreloadFont(kFontPath))
        return iStatus;
    // Context and rally are set before the panel's Create at the end, so that it finds them in
    // place.
    m_Panel.m_iContext = QorRankingPanel::kContextDefault;
    // the panel keeps the maps of the rally being driven only
    if (const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance)
        m_Panel.m_iRally = pManager->m_iRallyIndex;
    return m_Panel.Create();
}

// ---- Opening and closing -------------------------------------------------------------------

void QorEndStageMenu::InstallRebindCallback() { m_Panel.m_pRebindCallback = Call(this, &QorEndStageMenu::BindButtons); }

void QorEndStageMenu::Open()
{
    QMUMenuBase::Open();
    // Page and context are reset because an earlier showing may have ended on a later page or in
    // the weekly context.
    m_iPage = PAGE_STAGE_RESULT;
    m_Panel.m_iContext = QorRankingPanel::kContextDefault;
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager)
        return;
    const int eMode = pManager->GetGameMode();
    if (eMode == QorGameMode::MODE_CAREER || eMode == QorGameMode::MODE_SEASON) {
        // Rally and special are copied from the record: Continue moves the career on to the next
        // special but still needs the rally just driven.
        if (const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr) {
            m_iSpecial = pRecord->m_uCurrentSpecial;
            m_iRally = pRecord->m_uCurrentRally;
        }
        m_Panel.Open();
        m_Panel.ShowSpecialTimes(m_iRally, m_iSpecial);
    } else if (eMode == QorGameMode::MODE_WEEKLY_CHALLENGE) {
        if (pManager->m_iRallyIndex < 0 || pManager->m_iSpecialIndex < 0 || !pManager->GetCurrentRacePlayer())
            return;
        // The weekly context is set before the title, the selection and the opening of the panel.
        m_Panel.m_iContext = QorRankingPanel::kContextWeekly;
        const QorEvent& event = pManager->m_CurrentEvent;
        m_Panel.SetTitleAndSelection(pManager->m_iRallyIndex, pManager->m_iSpecialIndex, event.m_eLeaderboardTableID,
                                     event.GetLocalizedTitle(),
                                     event.m_bTimeAttack ? 1 : 0);
        m_Panel.Open();
    } else {
        Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
        const RallyData* pLevelRally = pEngine ? pManager->GetRallyDataByName(pEngine->GetLevelPath()) : nullptr;
        const QorRacePlayer* pPlayer = pManager->GetCurrentRacePlayer();
        if (!pLevelRally || pManager->m_iRallyIndex < 0 || pManager->m_iSpecialIndex < 0 || !pPlayer)
            return;
        // The order matters: the rows must exist before ShowPlayersPage looks for the player, and
        // the right page must be chosen before the panel opens.
        m_Panel.SetStageResult(pPlayer->m_iTeamIndex, m_ResultTable, pManager->m_iRallyIndex, pManager->m_iSpecialIndex);
        ShowPlayersPage();
        m_Panel.Open();
        LogShownRows();
    }
    // Lets the panel have the buttons bound again, since they depend on whether it is showing a
    // leaderboard.
    InstallRebindCallback();
    BindButtons();
}

void QorEndStageMenu::ShowPlayersPage()
{
    // a player far down the field still finds his own row on the screen that opens
    const auto& rows = m_Panel.GetRows();
    const auto it = std::find_if(rows.begin(), rows.end(), [](const QorRankingPanel::Row& row) { return row.bPlayer; });
    if (it == rows.end())
        return;
    const int iPlayerRow = static_cast<int>(it - rows.begin());
    // Pages down until the player's row falls inside the page. If a page held 10 rows and the
    // player were at index 12, the page from 0 is left because 0 + 10 <= 12, and one from 10 is
    // kept because 10 + 10 > 12.
    while (m_Panel.GetFirstRow() + QorRankingPanel::kRowCount <= iPlayerRow) {
        const int iFirst = m_Panel.GetFirstRow();
        m_Panel.PageDown();
        // A PageDown that no longer moves ends the loop, which would otherwise run forever.
        if (m_Panel.GetFirstRow() == iFirst)
            break;
    }
}

void QorEndStageMenu::LogShownRows() const
{
    const auto& rows = m_Panel.GetRows();
    // A negative position means there is no place in the class to report. The position counts from
    // 0 and gets 1 added, while PlayerRowNumber already counts from 1.
    if (m_iPlayerPosition >= 0)
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorEndStageMenu::Open", "the player: %d. in the class, %d. of %d in all",
                   m_iPlayerPosition + 1, PlayerRowNumber(rows), static_cast<int>(rows.size()));
    const size_t uFirst = static_cast<size_t>(m_Panel.GetFirstRow());
    // Logs just the page on screen; the test against the size covers a last page with fewer rows.
    for (size_t i = uFirst; i < rows.size() && i < uFirst + static_cast<size_t>(QorRankingPanel::kRowCount); ++i)
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorEndStageMenu::Open", "%s. %s %s %s%s",
                   Brenmor::Core::WideToUtf8(rows[i].sPosition).c_str(), Brenmor::Core::WideToUtf8(rows[i].sName).c_str(),
                   Brenmor::Core::WideToUtf8(rows[i].sTime).c_str(), Brenmor::Core::WideToUtf8(rows[i].sGap).c_str(),
                   rows[i].bPlayer ? " (player)" : "");
}

void QorEndStageMenu::Close()
{
    m_Panel.PlayTransition();
    QMUMenuBase::Close();
    if (m_pLegend) {
        m_pLegend->Unlink();
        // Cleared as well as unlinked, so that the destructor does not unlink the legend a second
        // time.
        m_pLegend.Reset();
    }
}

int QorEndStageMenu::Manage()
{
    // The requests are checked at each Manage call, so their replies are acted on here in the
    // menu's own update.
    PollWeeklyRequests();
    return m_Panel.Manage();
}

// ---- Pages ---------------------------------------------------------------------------------

void QorEndStageMenu::BackToCareerView()
{
    // In context 2 the panel stays in leaderboard mode and is only refreshed.
    if (m_Panel.IsShowingLeaderboard() && m_Panel.m_iContext != 2) {
        m_Panel.LeaveLeaderboardMode();
        m_Panel.BindInputs();
    }
    m_Panel.Refresh();
}

void QorEndStageMenu::CloseAndResumeCareer()
{
    // With a race still there, the race handles the whole way out, so the menu is not closed here.
    if (QorRace* pRace = GetRace()) {
        pRace->ContinueCareer();
        return;
    }
    // the race already gone: the same way out without it
    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    if (g_pQorCareerManager)
        g_pQorCareerManager->ResumeState();
}

void QorEndStageMenu::Continue()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const int eMode = pManager ? pManager->GetGameMode() : QorGameMode::MODE_NONE;
    // Only career and season have a chain of pages; every other mode leaves the results on the
    // first press.
    if (eMode != QorGameMode::MODE_CAREER && eMode != QorGameMode::MODE_SEASON) {
        QMUGuiManager::GetInstance()->CloseCurrentMenu();
        // in a network race the session takes every player back to the lobby together;
        // loading the main level here would leave the others waiting for this player
        Brenmor::Game::GameEngine* pSessionEngine = Brenmor::Game::GameEngine::s_pInstance;
        // An active session implies a network manager, so the call below needs no further null
        // test.
        if (IsNetworkSessionActive() && pSessionEngine) {
            pSessionEngine->GetNetworkManager()->CBNetwork_RacingResults();
            return;
        }
        if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
            pEngine->LoadMainLevel();
        return;
    }
    // Read anew at each press, so the rally result page tests the state left by the advance made
    // on the stage result page. Without a career manager the state is 0, which matches neither
    // podium.
    const int eState = g_pQorCareerManager ? g_pQorCareerManager->GetCareerState() : 0;
    const int ePlayerChampionship = g_pQorCareerManager ? g_pQorCareerManager->GetPlayerChampionship() : 3;
    switch (m_iPage) {
    case PAGE_STAGE_RESULT: {
        // Runs once per stage, since the page changes right after. The career is saved here, so
        // quitting from a later page keeps the stage. A restart has to come before this point,
        // because it clears the results of the record's current special.
        if (g_pQorCareerManager) {
            g_pQorCareerManager->AdvanceToNextSpecial();
            g_pQorCareerManager->AutoSave();
        }
        m_iPage = PAGE_RALLY_RESULT;
        // Set before BackToCareerView, which refreshes the panel.
        m_Panel.m_eChampionship = ePlayerChampionship;
        BackToCareerView();
        const RallyData* pRally = pManager->GetRallyDataByIndex(m_iRally);
        // The size of the playlist is passed where Open passes a special: a rally of 6 specials
        // gives 6, and an unknown rally gives 0.
        m_Panel.ShowSpecialTimes(m_iRally, pRally ? static_cast<int>(pRally->m_aPlaylist.size()) : 0);
        break;
    }
    case PAGE_RALLY_RESULT:
        // Without a podium to show, the rally result is the last page and the career resumes from
        // here.
        if (eState == kStatePodium || eState == kStateSeasonPodium) {
            m_iPage = PAGE_RALLY_PODIUM;
            BackToCareerView();
            // The panel plays its transition before the HUD shows the podium.
            m_Panel.PlayTransition();
            QorHUD::ShowRallyPodium();
        } else {
            CloseAndResumeCareer();
            return;
        }
        break;
    case PAGE_RALLY_PODIUM:
        m_iPage = PAGE_DRIVER_STANDINGS;
        // The cast gives null when there is no HUD or it is of another type; the standings are
        // then shown without hiding a podium.
        if (auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance))
            pHud->HidePodium();
        // Opened again because the panel played its transition when the podium page began.
        m_Panel.Open();
        m_Panel.m_eChampionship = ePlayerChampionship;
        BackToCareerView();
        m_Panel.ShowDriverStandings();
        break;
    case PAGE_DRIVER_STANDINGS:
        if (ePlayerChampionship != QorChampionships::JQOR) {
            m_iPage = PAGE_MANUFACTURER_STANDINGS;
            m_Panel.ShowManufacturerStandings();
            break;
        }
        [[fallthrough]]; // a championship without manufacturers goes on as from their page
    case PAGE_MANUFACTURER_STANDINGS:
        // The season podium follows the last standings page only when the career is in that state;
        // otherwise the chain ends here.
        if (eState == kStateSeasonPodium) {
            m_iPage = PAGE_SEASON_PODIUM;
            m_Panel.PlayTransition();
            QorHUD::ShowSeasonPodium();
        } else {
            CloseAndResumeCareer();
            return;
        }
        break;
    // Covers the season podium too, so one more press there ends the chain.
    default:
        CloseAndResumeCareer();
        return;
    }
    // Reached only after a change of page. The branches that leave the menu return earlier, so
    // nothing is bound on a menu that is going away.
    BindButtons();
}

void QorEndStageMenu::Restart()
{
    // In career and season the special's results are cleared before the race restarts, so the old
    // run does not stay in the record beside the new one.
    if (QorCareerManager::IsCareerOrSeasonMode() && g_pQorCareerManager)
        if (QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord())
            pRecord->ClearCurrentSpecialResults();
    if (QorRace* pRace = GetRace())
        pRace->Generic_Restart();
}

void QorEndStageMenu::AskRestart()
{
    Brenmor::Game::MessageBoxManager::GetInstance()->PopMessageBox(Brenmor::StringId("GuiRestartLevelWarn"),
                                                                   Call(this, &QorEndStageMenu::Restart), nullptr, 1);
}

void QorEndStageMenu::QuitCareer()
{
    if (g_pQorCareerManager)
        g_pQorCareerManager->QuitToMainMenu();
}

// ---- Bindings ------------------------------------------------------------------------------

void QorEndStageMenu::BindButtons()
{
    // Starts from nothing, so that no button of the previous page stays bound.
    ClearBindings();
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    QorRace* pRace = GetRace();
    const int eMode = pManager ? pManager->GetGameMode() : QorGameMode::MODE_NONE;
    const bool bWeekly = eMode == QorGameMode::MODE_WEEKLY_CHALLENGE;

    // The default, which the weekly case below binds again when the server has to be asked first.
    BindValidate(Call(this, &QorEndStageMenu::Continue), Label("GUI_CONTINUE"));
    // Applies to an event with limited tries, outside its ghost race, while no try has been
    // granted. Validate then goes through RequestCanPlayerTry instead of leaving directly.
    if (bWeekly && !pManager->m_bWeeklyEventGhost && !pManager->m_bWeeklyTry &&
        pManager->m_CurrentEvent.m_bLimitedTryPerDay) {
        BindValidate(Call(this, &QorEndStageMenu::RequestCanPlayerTry), Label("GUI_CONTINUE"));
        BindInput(kInputReplay, Call(this, &QorEndStageMenu::Restart), Label("GUI_RESTART"));
    }
    // Cannot apply together with the block above, since one needs m_bWeeklyEventGhost set and the
    // other needs it clear.
    if (bWeekly && pManager->m_bWeeklyEventGhost && !IsNetworkSessionActive() && pRace && pRace->CanShowReplay())
        BindInput(kInputReplay, QorMakeMemberCallback(pRace, &QorRace::Generic_Replay),
                  Label("MENU_AFTERRACE_REPLAYMODE"));

    // While the panel shows a leaderboard, its paging and filter buttons take the place of the
    // page's own.
    if (m_Panel.IsShowingLeaderboard()) {
        BindLeaderboardButtons();
    } else {
        switch (m_iPage) {
        case PAGE_STAGE_RESULT:
            BindStageResultButtons();
            break;
        case PAGE_RALLY_RESULT:
            BindRallyResultButtons();
            break;
        case PAGE_DRIVER_STANDINGS:
        case PAGE_MANUFACTURER_STANDINGS:
            BindStandingsButtons();
            break;
        // The podium pages have no panel to page through, so they keep only Validate and, where
        // allowed below, Cancel.
        default:
            break;
        }
    }

    if (eMode == QorGameMode::MODE_CAREER || eMode == QorGameMode::MODE_SEASON) {
        const int eState = g_pQorCareerManager ? g_pQorCareerManager->GetCareerState() : 0;
        const int ePlayerChampionship = g_pQorCareerManager ? g_pQorCareerManager->GetPlayerChampionship() : 3;
        const bool bPodiumState = eState == kStatePodium || eState == kStateSeasonPodium;
        // Comes after BindStageResultButtons, which binds the same button straight to Restart; in
        // career and season the player is asked first.
        if (m_iPage == PAGE_STAGE_RESULT && pRace && pRace->CanRestart())
            BindSecondary(Call(this, &QorEndStageMenu::AskRestart), Label("GUI_RESTART"));
        // Quitting is offered just where Continue would leave the menu too: a rally result without
        // a podium, the last standings page without a season podium, and the season podium itself.
        // On the rally result page of a podium state, for example, Cancel stays unbound until the
        // standings are through.
        const bool bQuit = (m_iPage == PAGE_RALLY_RESULT && !bPodiumState) ||
                           (m_iPage == PAGE_DRIVER_STANDINGS && ePlayerChampionship == QorChampionships::JQOR &&
                            eState != kStateSeasonPodium) ||
                           (m_iPage == PAGE_MANUFACTURER_STANDINGS && eState != kStateSeasonPodium) ||
                           m_iPage == PAGE_SEASON_PODIUM;
        if (bQuit)
            BindCancel(Call(this, &QorEndStageMenu::QuitCareer), Label("GUI_BACK_MAIN_MENU"));
    }
    // Built last, because it is generated from the bindings made above.
    BuildButtonLegend();
}

void QorEndStageMenu::BindStandingsButtons()
{
    BindMoveUp(PanelCall(&m_Panel, &QorRankingPanel::PageUp), Label("GUI_PREVIOUS"));
    BindMoveDown(PanelCall(&m_Panel, &QorRankingPanel::PageDown), Label("GUI_NEXT"));
    BindMoveLeft(PanelCall(&m_Panel, &QorRankingPanel::PreviousChampionship));
    BindMoveRight(PanelCall(&m_Panel, &QorRankingPanel::NextChampionship));
}

void QorEndStageMenu::BindStageResultButtons()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    QorRace* pRace = GetRace();
    if (pManager && pManager->m_bPlayAgainstGhost) {
        BindInput(kInputProfile, PanelCall(&m_Panel, &QorRankingPanel::ShowSelectedPlayerProfile),
                  Label("USER_SHOW_GAMERCARD_PC"));
        // the page holds the player's row and the ghost's: up and down select the other one
        BindMoveUp(PanelCall(&m_Panel, &QorRankingPanel::ToggleSelectedRow));
        BindMoveDown(PanelCall(&m_Panel, &QorRankingPanel::ToggleSelectedRow));
    } else {
        BindStandingsButtons();
    }
    // Offered with or without a ghost; the panel switches between its rows and the leaderboard.
    BindInput(kInputLeaderboard, PanelCall(&m_Panel, &QorRankingPanel::ToggleLeaderboardMode), Label("LEADERBOARD_PC"));
    // The callback targets the race itself, so it needs a race, and a replay is not offered during
    // a network session.
    if (!IsNetworkSessionActive() && pRace && pRace->CanShowReplay())
        BindInput(kInputReplay, QorMakeMemberCallback(pRace, &QorRace::Generic_Replay),
                  Label("MENU_AFTERRACE_REPLAYMODE"));
    if (pRace && pRace->CanRestart())
        BindSecondary(Call(this, &QorEndStageMenu::Restart), Label("GUI_RESTART"));
}

// Neither replay nor restart is offered, since Continue has already moved the career to the next
// special by now.
void QorEndStageMenu::BindRallyResultButtons()
{
    BindStandingsButtons();
    BindInput(kInputLeaderboard, PanelCall(&m_Panel, &QorRankingPanel::ToggleLeaderboardMode), Label("LEADERBOARD_PC"));
}

void QorEndStageMenu::BindLeaderboardButtons()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // Here up and down request another leaderboard page, where the standings page through rows the
    // panel already holds.
    BindMoveUp(PanelCall(&m_Panel, &QorRankingPanel::RequestPreviousLeaderboardPage), Label("GUI_PREVIOUS"));
    BindMoveDown(PanelCall(&m_Panel, &QorRankingPanel::RequestNextLeaderboardPage), Label("GUI_NEXT"));
    // A weekly challenge does not get this request button.
    if (!pManager || pManager->GetGameMode() != QorGameMode::MODE_WEEKLY_CHALLENGE)
        BindInput(kInputProfile, PanelCall(&m_Panel, &QorRankingPanel::RequestLeaderboard),
                  Label("LEADERBOARD_LOCAL_PC"));
    BindMoveLeft(PanelCall(&m_Panel, &QorRankingPanel::PreviousLeaderboardFilter));
    BindMoveRight(PanelCall(&m_Panel, &QorRankingPanel::NextLeaderboardFilter));
    BindSecondary(PanelCall(&m_Panel, &QorRankingPanel::OnLeaderboardAction), Label("USER_SHOW_GAMERCARD_PC"));
}

void QorEndStageMenu::BuildButtonLegend()
{
    // The old legend is taken down first, or two of them would hang under the HUD root one over
    // the other.
    if (m_pLegend) {
        m_pLegend->Unlink();
        m_pLegend.Reset();
    }
    // Colours are written as byte values over 255; the back's 192 / 255 makes it about three
    // quarters opaque.
    const Brenmor::Math::Color text(45.f / 255.f, 199.f / 255.f, 141.f / 255.f, 1.f);
    const Brenmor::Math::Color back(17.f / 255.f, 17.f / 255.f, 17.f / 255.f, 192.f / 255.f);
    auto pStack = GenerateInputStack(*this, 32.f, kFontPath, kSkinsetPath, "Titre_G", "Titre_C", "Titre_D", text, back,
                                     28.f, 38.f, Brenmor::Graphics::PIVOT_RIGHT);
    // Without a stack the menu simply has no legend, and m_pLegend stays null from the reset
    // above.
    if (!pStack)
        return;
    pStack->SetPivots(Brenmor::Graphics::PIVOT_BOTTOM_RIGHT, Brenmor::Graphics::PIVOT_BOTTOM_RIGHT);
    pStack->SetPosition(Brenmor::Graphics::HudCoords(-150.f, -84.f, 0.f, 0.f));
    // The reference is kept so that Close, the destructor or the next build can unlink this node.
    m_pLegend = Brenmor::StrongPtr<Brenmor::Graphics::HudNode>(pStack.Get());
    if (Brenmor::Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetHudRootNode())
        pRoot->AddNode(m_pLegend.Get());
}

// ---- Weekly tries --------------------------------------------------------------------------

void QorEndStageMenu::SendWeeklyRequest(const char16_t* pEndpoint, HttpRequest*& pSlot)
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager || !QorOnline::HasEventService())
        return; // no event service: Validate stays on what it was, so the player can leave
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    // Shown only when no other box is up, so that boxes do not pile up.
    if (!pBoxes->IsAMessageBoxPoped())
        pBoxes->PopMessageBox(3, Brenmor::StringId("LoadingWeekly"), 0, nullptr, nullptr);
    // A request still held in the slot is cancelled before its pointer is overwritten, as nothing
    // else in the menu refers to it.
    QorOnline::Cancel(pSlot);
    pSlot = QorWeeklyMenu::SendEventRequest(pEndpoint, pManager->m_CurrentEvent);
}

void QorEndStageMenu::RequestCanPlayerTry()
{
    if (m_pCanTryRequest)
        return; // one question at a time
    // Cleared so that an earlier yes cannot stand in for the new reply.
    m_bCanTry = false;
    // without the platform no try can be asked for: the player continues
    if (!QorOnline::IsPlatformAvailable()) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorEndStageMenu::RequestCanPlayerTry",
                   "The platform is not available; no try is asked for");
        StopBoardReads();
        Continue();
        return;
    }
    SendWeeklyRequest(u"/events/CanPlayerTry", m_pCanTryRequest);
    StopBoardReads();
}

void QorEndStageMenu::StopBoardReads()
{
    // The results are being left (another try or the menus): the board reads have no screen
    // left to fill. Only a read is cancelled: this race's score upload must reach its board.
    if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance) {
        pBoards->CancelCurrentRead();
        pBoards->ClearWeeklyScoreRequests();
    }
}

// The second half of the exchange: after CanPlayerTry has said yes, this claims the try, and the
// race restarts only if the claim succeeds.
void QorEndStageMenu::RequestSetPlayerTry() { SendWeeklyRequest(u"/events/SetPlayerTry", m_pSetTryRequest); }
void QorEndStageMenu::PollWeeklyRequests()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager)
        return;
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    const bool bLimited = pManager->m_CurrentEvent.m_bLimitedTryPerDay;
    // Nothing happens while the request is running; it is looked at again on the next call.
    if (m_pCanTryRequest && m_pCanTryRequest->IsFinished()) {
        if (m_pCanTryRequest->HasFailed()) {
            QorWeeklyMenu::ManageNetworkError(*m_pCanTryRequest);
            // After a failed question Validate is bound to Continue, so the player can leave
            // without asking the server again.
            BindValidate(Call(this, &QorEndStageMenu::Continue));
        } else {
            QorServerReply reply;
            if (reply.ParseFromJson(m_pCanTryRequest->GetResponseView()) == 0) {
                if (reply.IsSuccess()) {
                    // Two flags are needed: m_bTryReplyReady says that an answer has arrived, and
                    // m_bCanTry says which one.
                    m_bCanTry = true;
                    m_bTryReplyReady = true;
                } else if (reply.GetError() == QorServerError::E_EVENT_ALLREADY_DONE) {
                    // An event already done counts as a valid answer of no, not as an error to
                    // report.
                    m_bCanTry = false;
                    m_bTryReplyReady = true;
                } else {
                    QorWeeklyMenu::ManageServerError(reply.GetError());
                    BindValidate(Call(this, &QorEndStageMenu::Continue));
                }
            }
        }
        // The finished request belongs to the menu and is deleted here. The null pointer lets
        // RequestCanPlayerTry ask again and keeps the destructor from cancelling a deleted
        // request.
        delete m_pCanTryRequest;
        m_pCanTryRequest = nullptr;
    }
    if (m_bTryReplyReady) {
        // Cleared at once, so that the answer is handled a single time.
        m_bTryReplyReady = false;
        // No try counts as granted until the SetPlayerTry reply confirms it.
        pManager->m_bWeeklyTry = false;
        if (m_bCanTry) {
            if (bLimited) {
                // The loading box is hidden before the question appears. Yes claims the try, no
                // continues as if none were left.
                pBoxes->HideMessageBox();
                pBoxes->PopMessageBox(Brenmor::StringId("YesNo"), Call(this, &QorEndStageMenu::RequestSetPlayerTry),
                                      Call(this, &QorEndStageMenu::Continue), 1);
            } else {
                RequestSetPlayerTry();
            }
        } else if (bLimited) {
            pBoxes->HideMessageBox();
            // Handed to the event manager instead of being called here, because Continue can close
            // the menu while this method is still using its members.
            QMUScriptEventManager::AddTimedEvent(0.f, Call(this, &QorEndStageMenu::Continue));
        }
    }
    if (m_pSetTryRequest && m_pSetTryRequest->IsFinished()) {
        // Hidden whatever the outcome, before an error handler or the restart takes over.
        pBoxes->HideMessageBox();
        if (m_pSetTryRequest->HasFailed()) {
            pManager->m_bWeeklyTry = false;
            QorWeeklyMenu::ManageNetworkError(*m_pSetTryRequest);
        } else {
            QorServerReply reply;
            if (reply.ParseFromJson(m_pSetTryRequest->GetResponseView()) == 0) {
                if (reply.IsSuccess()) {
                    // Remembered for a limited event only; BindButtons then lets Validate continue
                    // without asking the server.
                    if (bLimited)
                        pManager->m_bWeeklyTry = true;
                    // Deferred like Continue above, so the request below is still deleted and its
                    // pointer cleared first.
                    QMUScriptEventManager::AddTimedEvent(0.f, Call(this, &QorEndStageMenu::Restart));
                } else {
                    // A refused claim leaves no try behind, so the next binding of the buttons
                    // puts the question to the server again.
                    pManager->m_bWeeklyTry = false;
                    QorWeeklyMenu::ManageServerError(reply.GetError());
                }
            }
        }
        delete m_pSetTryRequest;
        m_pSetTryRequest = nullptr;
    }
}
