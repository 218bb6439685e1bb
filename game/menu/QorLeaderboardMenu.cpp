/*
 * Shows the leaderboards through a ranking panel and turns the selected row into a ghost download,
 * a replay or a race. The leaderboard handler holds the shared state: the panel and this menu
 * steer it, and Manage polls it to learn that a retrieval has ended or that the leaderboard was
 * left. A download goes from DownloadGhost to Manage, which asks what to do with the ghost, and on
 * to RaceAgainstGhost or WatchGhost. Racing goes through the quick race menu, while watching sets
 * up the race manager directly. Both take the board from m_Page, which must be filled before they
 * run.
 */
#include "game/menu/QorLeaderboardMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/QorMain.h"
#include "game/menu/QorQuickraceMenu.h"
#include "game/menu/QorSetupSubmenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;

namespace {

// Without a locale manager the label is empty, so an input can still be bound.
std::u16string Label(const char* pKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetString16(pKey) : std::u16string();
}

std::string Text(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetString(iId) : std::string();
}

// The filters as the run log names them (retrieve modes 0-3).
const char* FilterName(int32_t iMode)
{
    static const char* const s_apNames[] = {"friends", "my rank", "global", "global page"};
    // A mode outside 0 to 3 logs as "?" instead of reading past the array.
    return iMode >= 0 && iMode < 4 ? s_apNames[iMode] : "?";
}

// A time as the boards show it: 3:47.416. A ghost's own clock comes from another player's
// file: anything but a finite time of at most a day reads as 0.
std::string Clock(double dMs)
{
    constexpr double kDayMs = 86400000.0;
    // The range test has to come before the cast, since converting a NaN or an oversized double to
    // int32_t is undefined. One day is 86400000 ms and fits easily; adding 0.5 rounds to the
    // nearest millisecond.
    const int32_t iSafe = std::isfinite(dMs) && dMs > 0.0 && dMs <= kDayMs ? static_cast<int32_t>(dMs + 0.5) : 0;
    char acText[32];
    // Minutes are not carried into hours. 227416 ms gives 227416 / 60000 = 3, 227 % 60 = 47 and a
    // rest of 416, so 3:47.416; a full day reads 1440:00.000.
    std::snprintf(acText, sizeof(acText), "%d:%02d.%03d", iSafe / 60000, iSafe / 1000 % 60, iSafe % 1000);
    return acText;
}

bool IsRallyInstalled(int eCountry)
{
    // Without an installation manager every rally counts as installed.
    const QorInstallationManager* pInstaller = QorInstallationManager::s_pInstance;
    return !pInstaller || pInstaller->IsRallyAccessible(eCountry);
}

bool IsStageLocked(int eCountry, int iSpecial)
{
    // A stage is locked when its whole rally is locked or when the special itself is. Without a
    // lock manager nothing is locked.
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    return pLocks && (pLocks->IsRallyLocked(QorNationality(eCountry)) ||
                      pLocks->IsSpecialLocked(QorNationality(eCountry), iSpecial));
}

template <class F>
CallbackPtr Call(QorLeaderboardMenu* pMenu, F pFunction)
{
    return QorMakeMemberCallback(pMenu, pFunction);
}

CallbackPtr PanelCall(QorRankingPanel* pPanel, void (QorRankingPanel::*pFunction)())
{
    return QorMakeMemberCallback(pPanel, pFunction);
}

} // namespace

QorLeaderboardMenu::QorLeaderboardMenu()
{
    SetName(kMenuName);
    m_abFlags[0] = 0;
    m_abFlags[1] = 1;
    m_Panel.m_iContext = QorRankingPanel::kContextLeaderboard;
    // Bound before Create, which builds the first legend from this menu's inputs.
    BindInputs();
}

QorLeaderboardMenu::~QorLeaderboardMenu()
{
    // BuildLegend hangs the legend under the GUI's root node, so it is unlinked there before the
    // menu gives up its pointer.
    if (m_pLegend)
        m_pLegend->Unlink();
}

QorLeaderBoardHandler* QorLeaderboardMenu::Handler() { return QorLeaderBoardHandler::s_pInstance; }

// Makes the full set of bindings once. Afterwards RefreshBindings only takes away or restores the
// ghost download and the validate input, as the board and the selected row allow.
void QorLeaderboardMenu::BindInputs()
{
    BindInput(kInputGhostDownload, Call(this, &QorLeaderboardMenu::DownloadGhost), Label(kLegendGhost));
    BindSecondary(PanelCall(&m_Panel, &QorRankingPanel::ShowSelectedPlayerProfile), Label(kLegendProfile));
    // the menu's own MoveUp and MoveDown run instead: these two only give the legend
    BindMoveUp(PanelCall(&m_Panel, &QorRankingPanel::PageUp), Label(kLegendPrevious));
    BindMoveDown(PanelCall(&m_Panel, &QorRankingPanel::PageDown), Label(kLegendNext));
    BindMoveRight(PanelCall(&m_Panel, &QorRankingPanel::PreviousLeaderboardFilter));
    BindMoveLeft(PanelCall(&m_Panel, &QorRankingPanel::NextLeaderboardFilter));
    BindInput(kInputPreviousSpecial, PanelCall(&m_Panel, &QorRankingPanel::PreviousSpecial));
    BindInput(kInputNextSpecial, PanelCall(&m_Panel, &QorRankingPanel::NextSpecial));
    BindInput(kInputPreviousRally, PanelCall(&m_Panel, &QorRankingPanel::PreviousRally));
    BindInput(kInputNextRally, PanelCall(&m_Panel, &QorRankingPanel::NextRally));
    BindCancel(Call(this, &QorLeaderboardMenu::Cancel), Label(kLegendBack));
    BindValidate(Call(this, &QorLeaderboardMenu::RaceStage), Label(kLegendRace));
}

int QorLeaderboardMenu::Create()
{
    m_Panel.m_iContext = QorRankingPanel::kContextLeaderboard;
    // A failing panel does not stop the rest: the legend is still built and the status is handed
    // back at the end.
    const int iStatus = m_Panel.Create();
    // the weekly menu's panel shows the same scene: this one is found by its own name
    if (Graphics::FlashRenderer* pScene = m_Panel.GetScene())
        pScene->SetName(kSceneName);
    BuildLegend();
    // The legend belongs on screen only while the menu is open: Open shows it and Close hides it.
    if (m_pLegend)
        m_pLegend->SetVisible(false);
    return iStatus;
}

// Replaces the legend with one generated from the inputs as they are bound now, so a changed
// binding shows only after another call. The callers set the visibility of the new node
// themselves.
void QorLeaderboardMenu::BuildLegend()
{
    // The old legend leaves the root first, otherwise it would stay there beside the new one.
    if (m_pLegend) {
        m_pLegend->Unlink();
        m_pLegend.Reset();
    }
    const Math::Color text = Graphics::ToColor(Graphics::MakeColor32(45, 199, 141, 255));
    const Math::Color back = Graphics::ToColor(Graphics::MakeColor32(17, 17, 17, 192));
    auto pStack = GenerateInputStack(*this, 32.f, kFontPath, kSkinsetPath, "Titre_G", "Titre_C", "Titre_D", text, back,
                                     28.f, 38.f, Graphics::PIVOT_RIGHT);
    // The old legend is already gone here, so m_pLegend stays null when no stack comes back; Open,
    // Close and the destructor test for that.
    if (!pStack)
        return;
    pStack->SetPivots(Graphics::PIVOT_BOTTOM_RIGHT, Graphics::PIVOT_BOTTOM_RIGHT);
    pStack->SetPosition(Graphics::HudCoords(-150.f, -84.f, 0.f, 0.f));
    m_pLegend = StrongPtr<Graphics::HudNode>(pStack.Get());
    // Without a GUI or its root node the legend is kept but linked nowhere.
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudNode* pRoot = pGui->GetHudRootNode())
            pRoot->AddNode(m_pLegend.Get());
}

// ---- Opening and closing ----------------------------------------------------------------------

void QorLeaderboardMenu::SetPresetTable(int32_t eTable, int32_t iTableType)
{
    // Only remembered here. The next Open selects this board if neither value is its "none"
    // constant, then resets both, so one call affects one opening.
    m_ePresetTable = eTable;
    m_iPresetTableType = iTableType;
}

void QorLeaderboardMenu::Open()
{
    if (m_pLegend)
        m_pLegend->SetVisible(true);
    m_Panel.m_iContext = QorRankingPanel::kContextLeaderboard;
    // back from a race it launched: the board of that race again
    if (m_ePresetTable != kNoTable && m_iPresetTableType != kNoTableType)
        m_Panel.SelectLeaderboardTable(m_ePresetTable, m_iPresetTableType);
    m_Panel.Open();
    m_Panel.BindStageNavigationInputs();
    m_ePresetTable = kNoTable;
    m_iPresetTableType = kNoTableType;
    // What is left of the previous opening is dropped: a ghost requested then raises no prompt
    // now, and the shown board is logged again even if it is the same one.
    m_bGhostRequested = false;
    m_sLoggedBoard.clear();
    const QorLeaderBoardHandler* pHandler = Handler();
    // Manage refreshes the bindings when a retrieval ends, so one that is already running at this
    // moment has to count as busy.
    m_bHandlerWasBusy = pHandler && pHandler->GetRetrieveState() == QorLeaderBoardHandler::kStateRetrieving;
    // an upload still running defers the panel's entry to the frame it ends
    m_bAwaitingEntry = pHandler && !pHandler->IsEntered();
    // Manage closes a menu whose leaderboard is not entered. These frames hold that off while the
    // entry is still to come.
    m_iEntryGraceFrames = kEntryGraceFrames;
    QMUMenuBase::Open();
    RefreshBindings();
}

void QorLeaderboardMenu::Close()
{
    if (m_pLegend)
        m_pLegend->SetVisible(false);
    m_Panel.PlayTransition();
    QMUMenuBase::Close();
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->MenuClosed(this);
}

// Leaves the leaderboard in the handler before the menu itself goes. With the front end present
// its 3D menu is opened again; otherwise the menu takes itself off the GUI stack.
void QorLeaderboardMenu::Cancel()
{
    if (QorLeaderBoardHandler* pHandler = Handler())
        pHandler->ExitLeaderBoardWithSound();
    m_Panel.Cancel();
    QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: back to the home menu");
    if (QorMain* pMain = QorMain::s_pInstance) {
        pMain->Open3dMenu();
        return;
    }
    // PopBack takes no menu as argument, so the menu first makes sure that it is the one on top.
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && pGui->GetTopMenu() == this)
        pGui->PopBack();
}

void QorLeaderboardMenu::MoveUp()
{
    // The selection moves first, because RefreshBindings decides from the new row whether a ghost
    // can be downloaded.
    m_Panel.SelectPreviousLeaderboardRow();
    RefreshBindings();
}

void QorLeaderboardMenu::MoveDown()
{
    m_Panel.SelectNextLeaderboardRow();
    RefreshBindings();
}

// ---- Per frame --------------------------------------------------------------------------------

int QorLeaderboardMenu::Manage()
{
    // The panel runs first so that the checks below see the handler after the panel's work for
    // this frame. A failing status ends the frame here.
    if (const int iStatus = m_Panel.Manage())
        return iStatus;
    QorLeaderBoardHandler* pHandler = Handler();
    if (pHandler && pHandler->IsEntered())
        m_bAwaitingEntry = false;
    // a prompt's cancel or an exit left the leaderboard: so does the menu; an entry an upload
    // holds back is no leave (the handler enters once the upload has ended)
    bool bEntryHeldBack = false;
    // While an upload runs or is awaited the counter is set back on each call, so it really counts
    // down only once the upload is over. The entry then has the remaining frames to happen before
    // the menu counts as left.
    if (m_bAwaitingEntry && pHandler && !pHandler->IsEntered()) {
        if (pHandler->IsUploadInProgress() || pHandler->IsAwaitingUpload())
            m_iEntryGraceFrames = kEntryGraceFrames;
        // The value is tested before it is decremented: a count of 2 holds the menu for two more
        // calls, which read 2 and 1, and the third reads 0 and lets it close.
        bEntryHeldBack = m_iEntryGraceFrames-- > 0;
    }
    if (!pHandler || (!pHandler->IsEntered() && !bEntryHeldBack)) {
        QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: the leaderboard was left; the menu closes");
        m_bAwaitingEntry = false;
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && pGui->GetTopMenu() == this)
            pGui->PopBack();
        return 0;
    }
    // The entry is still held back, so there is no board to log and no download to follow yet.
    if (!pHandler->IsEntered())
        return 0;
    const int32_t iState = pHandler->GetRetrieveState();
    const bool bBusy = iState == QorLeaderBoardHandler::kStateRetrieving;
    // The change from retrieving to not retrieving means the results may be new. The selected row
    // can now stand for another rank, so its ghost binding is decided again.
    if (!bBusy && m_bHandlerWasBusy)
        RefreshBindings();
    m_bHandlerWasBusy = bBusy;
    LogShownBoard();

    // DownloadGhost raised the flag. The first frame without a running retrieval is taken as the
    // end of that download, and lowering the flag makes the prompt appear once.
    if (m_bGhostRequested && !bBusy) {
        m_bGhostRequested = false;
        if (iState == QorLeaderBoardHandler::kStateFailed) {
            // the handler's own prompt tells why ("NoGhostData", a connection error ...)
            QMU_LOG(Core::LOG_INFO, 1, "ghost: the download failed (error %d)", pHandler->GetErrorCode());
            return 0;
        }
        // Both answers to the prompt start from m_Page, so it is brought up to date before the
        // prompt opens.
        FillPage();
        const QorGhostData& ghost = pHandler->GetDownloadedGhost();
        Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
        if (ghost.IsCurrentFormat()) {
            QMU_LOG(Core::LOG_INFO, 1, "ghost: downloaded (%d bytes, %s): race against it or watch it",
                    ghost.GetSize(), Clock(ghost.GetGhostTime()).c_str());
            // The answer comes in a later frame, when the menu may be gone; that is why the
            // callbacks take m_pLife as a guard beside the menu pointer.
            pBoxes->PopMessageBox(StringId(kGhostChoiceBox), QorMakeGuardedCallback(m_pLife, &QorLeaderboardMenu::RaceAgainstGhost, this),
                                  QorMakeGuardedCallback(m_pLife, &QorLeaderboardMenu::WatchGhost, this));
        } else if (ghost.IsLegacyFormat()) {
            QMU_LOG(Core::LOG_INFO, 1, "ghost: downloaded in the older format (%s): it can only be raced",
                    Clock(ghost.GetGhostTime()).c_str());
            pBoxes->PopMessageBox(StringId(kGhostNoReplayBox),
                                  QorMakeGuardedCallback(m_pLife, &QorLeaderboardMenu::RaceAgainstGhost, this));
        } else {
            // nothing usable came: the waiting prompt must not stay up
            pBoxes->HideMessageBox(Game::MessageBoxManager::kDefaultLayer);
        }
    }
    return 0;
}

void QorLeaderboardMenu::RefreshBindings()
{
    // Both inputs are removed first and bound again only where they apply. The total of a rally is
    // not a single stage, so its board offers neither a ghost nor a race.
    UnbindInput(kInputGhostDownload);
    UnbindInput(Input::INPUT_MENU_VALIDATE);
    QorLeaderBoardHandler* pHandler = Handler();
    if (pHandler && pHandler->GetTableType() != kRallyTotalType) {
        FillPage();
        const int32_t iRow = m_Page.iSelectedRow;
        const int32_t iRank = pHandler->GetSelectedRank();
        // The row must lie inside the page and hold a positive rank, and the handler's selected
        // rank must lie between 1 and kGhostRankLimit. DownloadGhost tests the row again when the
        // input is pressed.
        if (iRow >= 0 && iRow < m_Page.iRowCount && iRow < QorLeaderboardPageData::kRowCount &&
            m_Page.aiRank[static_cast<size_t>(iRow)] > 0 && iRank > 0 && iRank <= kGhostRankLimit)
            BindInput(kInputGhostDownload, Call(this, &QorLeaderboardMenu::DownloadGhost), Label(kLegendGhost));
        BindValidate(Call(this, &QorLeaderboardMenu::RaceStage), Label(kLegendRace));
    }
    // The legend on screen still shows the earlier inputs, so it is generated again and then made
    // visible.
    BuildLegend();
    if (m_pLegend)
        m_pLegend->SetVisible(true);
}

void QorLeaderboardMenu::FillPage()
{
    // Without a handler m_Page keeps what it held last.
    if (QorLeaderBoardHandler* pHandler = Handler())
        pHandler->FillPageData(m_Page);
}

void QorLeaderboardMenu::LogShownBoard()
{
    const QorLeaderBoardHandler* pHandler = Handler();
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pHandler)
        return;
    const int32_t eTable = pHandler->GetTable();
    const int32_t iType = pHandler->GetTableType();
    // A table that belongs to no rally is logged by its number, and a special that is not found by
    // its type.
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByLeaderboardTable(eTable) : nullptr;
    std::string sLine = pRally ? Text(pRally->m_iNameId) : std::string("table ") + std::to_string(eTable);
    if (iType == kRallyTotalType) {
        sLine += ", rally total";
    } else {
        // Below the rally total, the table type is the index of the special within its rally.
        // MakeSelection relies on the same rule.
        const SpecialData* pSpecial = pRally ? pRally->GetSpecialData(iType) : nullptr;
        sLine += ", " + (pSpecial ? Text(pSpecial->m_iNameId) : "type " + std::to_string(iType));
    }
    sLine += std::string(", ") + FilterName(pHandler->GetRetrieveMode());
    // Manage comes here in each frame with an entered leaderboard, so a line is written only when
    // the rally, the special or the filter differs from the last one logged.
    if (sLine == m_sLoggedBoard)
        return;
    m_sLoggedBoard = sLine;
    QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: %s", sLine.c_str());
}

// ---- Actions ----------------------------------------------------------------------------------

void QorLeaderboardMenu::DownloadGhost()
{
    QorLeaderBoardHandler* pHandler = Handler();
    if (!pHandler)
        return;
    // The page is read again, because the selection or the results may have changed since the
    // input was bound.
    FillPage();
    const int32_t iRow = m_Page.iSelectedRow;
    if (iRow < 0 || iRow >= m_Page.iRowCount || iRow >= QorLeaderboardPageData::kRowCount)
        return;
    const size_t uRow = static_cast<size_t>(iRow);
    const int32_t iRank = m_Page.aiRank[uRow];
    // A second press during a download ends here, since the handler is then retrieving. The score,
    // name and id stored below therefore stay those of the running download.
    if (iRank <= 0 || iRank > kGhostRankLimit ||
        pHandler->GetRetrieveState() == QorLeaderBoardHandler::kStateRetrieving || pHandler->IsUploadInProgress())
        return;
    pHandler->DownloadSelectedGhost();
    m_bGhostRequested = true;
    // Score, name and id are stored at the time of the request, because the selection can move on
    // before the ghost arrives. WatchGhost names the run by them in the log.
    pHandler->m_iDownloadedGhostScore = m_Page.aiScore[uRow];
    pHandler->m_sDownloadedGhostPlayerName = m_Page.asName[uRow];
    // The id is looked up by rank in the handler's results. It stays 0 if no row there has this
    // rank.
    pHandler->m_uDownloadedGhostPlayerId = 0;
    for (const auto& row : pHandler->GetResults().aRows)
        if (row.iRank == iRank) {
            pHandler->m_uDownloadedGhostPlayerId = row.uUserId;
            break;
        }
    QMU_LOG(Core::LOG_INFO, 1, "ghost: downloading rank %d, %s, %s", iRank,
            Core::WideToUtf8(m_Page.asName[uRow]).c_str(), Core::WideToUtf8(m_Page.asScore[uRow]).c_str());
}

// Turns a leaderboard table and type into a stage that can be driven. The selection is written
// only after the last test, so a false result leaves it untouched; the rally total always gives
// false.
bool QorLeaderboardMenu::MakeSelection(int32_t eTable, int32_t iTableType, QorRaceSelection& selection)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const RallyData* pTableRally = pRaces ? pRaces->GetRallyDataByLeaderboardTable(eTable) : nullptr;
    if (!pTableRally || iTableType < 0 || iTableType >= kRallyTotalType)
        return false;
    // a country may have several rallies in the data: the one the menus drive stands for it,
    // when it keeps its times on this table and has the special
    const int iRally = pRaces->GetRallyIndexByCountry(pTableRally->m_eCountry);
    const RallyData* pRally = pRaces->GetRallyDataByIndex(iRally);
    if (!pRally || pRally->m_eLeaderboardTable != eTable || !pRally->GetSpecialData(iTableType))
        return false;
    selection.m_iRally = iRally;
    selection.m_iSpecial = iTableType;
    // The board supplies only the rally and the special, so weather and time of day are fixed
    // values.
    selection.m_eWeather = QorWeather::Clear;
    selection.m_eTimeOfDay = QorTimeofDay::Noon;
    return true;
}

QorQuickraceMenu* QorLeaderboardMenu::GetQuickRaceMenu() const
{
    // A quick race menu set on this object goes before the one of the front end. The result is
    // null when there is neither, and OpenQuickRace then launches nothing.
    if (m_pQuickRace)
        return m_pQuickRace;
    return QorMain::s_pInstance ? QorMain::s_pInstance->GetQuickRaceMenu() : nullptr;
}

void QorLeaderboardMenu::OpenQuickRace(QorQuickRaceOrigin eOrigin)
{
    QorQuickraceMenu::RaceSettings settings;
    settings.eOrigin = eOrigin;
    QorQuickraceMenu* pQuickRace = GetQuickRaceMenu();
    // The stage comes from m_Page and not from the handler, so the callers are responsible for a
    // filled page.
    if (!pQuickRace || !MakeSelection(m_Page.eTable, m_Page.iTableType, settings.selection)) {
        QMU_LOG(Core::LOG_WARNING, 0, "QorLeaderboardMenu: no stage for table %d, type %d; nothing launched",
                m_Page.eTable, m_Page.iTableType);
        return;
    }
    QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: %s on rally %d, special %d (origin %s)",
            eOrigin == QorQuickRaceOrigin::PlayAgainstGhost ? "race against the ghost" : "race the stage",
            settings.selection.m_iRally, settings.selection.m_iSpecial, QorQuickRaceOriginTable::GetName(eOrigin));
    // The menu opens with the main menu as its origin; the real origin and the stage reach it
    // afterwards through ApplyRaceSettings.
    pQuickRace->m_eOrigin = QorQuickRaceOrigin::MainMenu;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(pQuickRace);
    pQuickRace->ApplyRaceSettings(settings);
}

void QorLeaderboardMenu::RaceStage()
{
    // The board can have changed since the last fill, so the page is read at the moment of the
    // press.
    FillPage();
    OpenQuickRace(QorQuickRaceOrigin::Leaderboard);
}

// No fill is needed here: Manage filled the page just before it opened the prompt that leads to
// this call.
void QorLeaderboardMenu::RaceAgainstGhost() { OpenQuickRace(QorQuickRaceOrigin::PlayAgainstGhost); }

void QorLeaderboardMenu::WatchGhost()
{
    QorLeaderBoardHandler* pHandler = Handler();
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pHandler || !pRaces || !pHandler->GetDownloadedGhost().IsCurrentFormat())
        return;
    // the run the replay plays: its own clock, and the row it came from as the board showed it
    const QorGhostHeader header = pHandler->GetDownloadedGhost().GetHeader();
    const std::string sGhostName = Core::WideToUtf8(pHandler->m_sDownloadedGhostPlayerName);
    QorRaceSelection selection;
    // A failed selection leaves pRally null, so an unknown stage and one that is locked or not
    // installed end in the same message.
    const bool bSelected = MakeSelection(m_Page.eTable, m_Page.iTableType, selection);
    const RallyData* pRally = bSelected ? pRaces->GetRallyDataByIndex(selection.m_iRally) : nullptr;
    if (!pRally || !IsRallyInstalled(pRally->m_eCountry) || IsStageLocked(pRally->m_eCountry, selection.m_iSpecial)) {
        // the stage cannot be loaded here: the selection stays as it was
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kNotInstalledBox));
        return;
    }
    // the race start plays the downloaded ghost as a replay instead of a race
    pRaces->m_bWeeklyEventGhost = true;
    // Both flags change only after all tests have passed, so a refused ghost does not touch them.
    pRaces->m_bWatchReplayStarted = false;
    QorProfile* pProfile = QorProfile::Get();
    if (pProfile) {
        QorSaveRecord& record = pProfile->GetRecord();
        // The record takes each choice as a single byte.
        record.m_uRally = static_cast<uint8_t>(selection.m_iRally);
        record.m_uSpecial = static_cast<uint8_t>(selection.m_iSpecial);
        record.m_uTimeOfDay = static_cast<uint8_t>(selection.m_eTimeOfDay);
        record.m_uWeather = static_cast<uint8_t>(selection.m_eWeather);
    }
    const uint32_t uTeam = pProfile ? pProfile->GetRecord().m_uTeam : 0u;
    const uint32_t uCount = pRaces->GetTeamCount();
    // The saved team index is capped at the last team: with 12 teams a stored 20 becomes 11. The
    // test for 0 is needed because uCount - 1 is unsigned and would wrap to a huge index.
    const TeamData* pTeam = pRaces->GetTeamDataByIndex(uCount > 0 ? std::min(uTeam, uCount - 1) : 0u);
    const WString sName = pProfile ? pProfile->GetPlayerName(0) : WString();
    // Without a team the race is still loaded, but player 0 is left as it was.
    if (pTeam) {
        pRaces->SetRacePlayer(0, pTeam->m_pCar, pRaces->GetTeamIndex(pTeam), sName, false);
        // The player is read back after SetRacePlayer, so the profile's setup and driving aids go
        // into the entry that was just set.
        if (QorRacePlayer* pPlayer = pRaces->GetRacePlayerByIndex(0)) {
            QorSetupSubmenu::GiveRacePlayerTheProfileSetup(*pPlayer, pRally->GetSpecialData(selection.m_iSpecial));
            if (pProfile) {
                const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
                std::copy(aids.begin(), aids.end(), pPlayer->m_auDrivingAids);
            }
        }
    }
    QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: watch the ghost of %s (%s, its run %s) on rally %d, special %d",
            sGhostName.c_str(), Clock(pHandler->m_iDownloadedGhostScore).c_str(),
            Clock(header.fStageTimeMs).c_str(), selection.m_iRally, selection.m_iSpecial);
    pRaces->SetRaceSelection(selection.m_iRally, selection.m_iSpecial, selection.m_eTimeOfDay, selection.m_eWeather);
    pRaces->SetGameMode(QorGameMode::MODE_QUICKRACE);
    // Loading comes last, after the player, the stage and the game mode have been set.
    pRaces->LoadSelectedRace();
}
