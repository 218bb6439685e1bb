// The leaderboard menu: its inputs and legend, opening and closing, and the per-frame
// follow-up of the leaderboard handler (the actions are in QorLeaderboardMenuActions.cpp).
#include "game/menu/frontend/QorLeaderboardMenu.h"

#include <cmath>
#include <cstdio>

#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/frontend/QorMain.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;

namespace {

// Without a locale manager the label is empty instead of a crash, so the bindings made in the
// constructor still go through.
std::u16string Label(const char* pKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetString16(pKey) : std::u16string();
}

// By text id rather than key, and in narrow characters: LogShownBoard uses it for the rally and
// special names in the log.
std::string Text(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetString(iId) : std::string();
}

// The filters as the run log names them (retrieve modes 0-3).
const char* FilterName(int32_t iMode)
{
    static const char* const s_apNames[] = {"friends", "my rank", "global", "global page"};
    return iMode >= 0 && iMode < 4 ? s_apNames[iMode] : "?";
}

// For the inputs the menu binds on itself. The prompts opened in Manage use QorMakeGuardedCallback
// with m_pLife instead, since their answer comes at some later time.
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
    BindInputs();
}

QorLeaderboardMenu::~QorLeaderboardMenu()
{
    // BuildLegend hung the legend under the HUD root, which is not part of this menu: it has to be
    // taken off there, or the root would keep a node of a menu that is gone.
    if (m_pLegend)
        m_pLegend->Unlink();
}

// Null while no handler exists, so callers test the result before using it.
QorLeaderBoardHandler* QorLeaderboardMenu::Handler() { return QorLeaderBoardHandler::s_pInstance; }

// A time as the boards show it: 3:47.416. A ghost's own clock comes from another player's
// file: anything but a finite time of at most a day reads as 0.
std::string QorLeaderboardMenu::FormatClock(double dMs)
{
    constexpr double kDayMs = 86400000.0;
    // The range is tested before the cast because converting a double that does not fit an int32_t
    // is undefined; a day (86400000) fits. Adding 0.5 rounds to the nearest millisecond. 227416.2
    // gives 227416: 227416 / 60000 = 3 minutes, 227 % 60 = 47 seconds, 416 ms, so "3:47.416".
    // There is no hours field: a full day reads "1440:00.000".
    const int32_t iSafe = std::isfinite(dMs) && dMs > 0.0 && dMs <= kDayMs ? static_cast<int32_t>(dMs + 0.5) : 0;
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%d:%02d.%03d", iSafe / 60000, iSafe / 1000 % 60, iSafe % 1000);
    return acText;
}

// Called once, from the constructor. RefreshBindings later removes and redoes the ghost and
// validate inputs according to the board and the row; the other bindings made here are left as
// they are.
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
    // A failing status does not stop the method: the legend is still built and the status is
    // returned at the end. The scene may be missing then, hence the test before naming it.
    const int iStatus = m_Panel.Create();
    // the weekly menu's panel shows the same scene: this one is found by its own name
    if (Graphics::FlashRenderer* pScene = m_Panel.GetScene())
        pScene->SetName(kSceneName);
    BuildLegend();
    // BuildLegend attaches the legend to the HUD root at once, so it is hidden here until Open
    // shows it.
    if (m_pLegend)
        m_pLegend->SetVisible(false);
    return iStatus;
}

void QorLeaderboardMenu::BuildLegend()
{
    // The old legend leaves the HUD root before the new one is made; otherwise each refresh would
    // add another legend on top of the last.
    if (m_pLegend) {
        m_pLegend->Unlink();
        m_pLegend.Reset();
    }
    const Math::Color text = Graphics::ToColor(Graphics::MakeColor32(45, 199, 141, 255));
    const Math::Color back = Graphics::ToColor(Graphics::MakeColor32(17, 17, 17, 192));
    // The stack is generated from this menu's bindings, so these must be up to date before the
    // call: RefreshBindings changes them first and builds the legend last.
    auto pStack = GenerateInputStack(*this, 32.f, kFontPath, kSkinsetPath, "Titre_G", "Titre_C", "Titre_D", text, back,
                                     28.f, 38.f, Graphics::PIVOT_RIGHT);
    // m_pLegend stays null here, which is why the other methods test it before each use.
    if (!pStack)
        return;
    // Both pivots are the bottom right corner, so the negative offsets below bring the legend
    // inwards from that corner.
    pStack->SetPivots(Graphics::PIVOT_BOTTOM_RIGHT, Graphics::PIVOT_BOTTOM_RIGHT);
    pStack->SetPosition(Graphics::HudCoords(-150.f, -84.f, 0.f, 0.f));
    m_pLegend = StrongPtr<Graphics::HudNode>(pStack.Get());
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudNode* pRoot = pGui->GetHudRootNode())
            pRoot->AddNode(m_pLegend.Get());
}

// ---- Opening and closing ----------------------------------------------------------------------

void QorLeaderboardMenu::SetPresetTable(int32_t eTable, int32_t iTableType)
{
    // Kept until the next Open, which uses the pair once and clears it. Both values must be set:
    // if either is its "no table" value, Open ignores the preset.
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
    // Comes after the preset table is selected, so that the panel opens with that board already
    // chosen.
    m_Panel.Open();
    m_Panel.BindStageNavigationInputs();
    m_ePresetTable = kNoTable;
    m_iPresetTableType = kNoTableType;
    m_bGhostRequested = false;
    // Forgetting the last logged line makes LogShownBoard write the board again at each opening,
    // even if it is the same one.
    m_sLoggedBoard.clear();
    const QorLeaderBoardHandler* pHandler = Handler();
    // Read after the panel has opened: if the handler is retrieving now, Manage sees the change
    // when it ends and refreshes the bindings, even if that happens before its first call.
    m_bHandlerWasBusy = pHandler && pHandler->GetRetrieveState() == QorLeaderBoardHandler::kStateRetrieving;
    // an upload still running defers the panel's entry to the frame it ends
    m_bAwaitingEntry = pHandler && !pHandler->IsEntered();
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

void QorLeaderboardMenu::Cancel()
{
    if (QorLeaderBoardHandler* pHandler = Handler())
        pHandler->ExitLeaderBoardWithSound();
    m_Panel.Cancel();
    QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: back to the home menu");
    // With a QorMain, Open3dMenu does the return. Without one the menu pops itself, but only when
    // it is on top, so that another menu is not popped in its place.
    if (QorMain* pMain = QorMain::s_pInstance) {
        pMain->Open3dMenu();
        return;
    }
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && pGui->GetTopMenu() == this)
        pGui->PopBack();
}

void QorLeaderboardMenu::MoveUp()
{
    // Whether a ghost can be downloaded depends on the selected row, so the bindings and the
    // legend are redone after each move.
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
    // A non-zero status from the panel ends the frame here, before the handler is looked at.
    if (const int iStatus = m_Panel.Manage())
        return iStatus;
    QorLeaderBoardHandler* pHandler = Handler();
    // Once the handler has been entered the wait is over until the next Open: from then on,
    // finding it not entered means the leaderboard was left, and the menu closes without grace.
    if (pHandler && pHandler->IsEntered())
        m_bAwaitingEntry = false;
    // a prompt's cancel or an exit left the leaderboard: so does the menu; an entry an upload
    // holds back is no leave (the handler enters once the upload has ended)
    bool bEntryHeldBack = false;
    if (m_bAwaitingEntry && pHandler && !pHandler->IsEntered()) {
        if (pHandler->IsUploadInProgress() || pHandler->IsAwaitingUpload())
            m_iEntryGraceFrames = kEntryGraceFrames;
        // The counter is compared before it is decremented, so a value of 3 holds the menu for
        // three frames and the fourth closes it. It is refilled above while an upload runs or is
        // awaited, so the countdown starts once neither is the case.
        bEntryHeldBack = m_iEntryGraceFrames-- > 0;
    }
    if (!pHandler || (!pHandler->IsEntered() && !bEntryHeldBack)) {
        QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: the leaderboard was left; the menu closes");
        m_bAwaitingEntry = false;
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && pGui->GetTopMenu() == this)
            pGui->PopBack();
        return 0;
    }
    // The entry is still held back: the menu stays open, but there is no board to follow or log
    // yet.
    if (!pHandler->IsEntered())
        return 0;
    const int32_t iState = pHandler->GetRetrieveState();
    const bool bBusy = iState == QorLeaderBoardHandler::kStateRetrieving;
    // The frame a retrieval ends: the rows may have changed under the selection, so the ghost
    // input is decided again.
    if (!bBusy && m_bHandlerWasBusy)
        RefreshBindings();
    m_bHandlerWasBusy = bBusy;
    LogShownBoard();

    // back from a stage that refused the ghost chosen here: the player is told why, once the
    // board is read (the handler waits for no other prompt to stand)
    if (!bBusy && !m_bGhostRequested)
        pHandler->TellRefusedGhost(QorLeaderBoardHandler::WatchOrigin::Leaderboards);
    if (m_bGhostRequested && !bBusy) {
        // Cleared before the outcome is examined, so that a download is answered by one prompt and
        // not again on the following frames.
        m_bGhostRequested = false;
        if (iState == QorLeaderBoardHandler::kStateFailed) {
            // the handler's own prompt tells why ("NoGhostData", a connection error ...)
            QMU_LOG(Core::LOG_INFO, 1, "ghost: the download failed (error %d)", pHandler->GetErrorCode());
            return 0;
        }
        FillPage();
        const QorGhostData& ghost = pHandler->GetDownloadedGhost();
        Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
        if (ghost.IsCurrentFormat()) {
            QMU_LOG(Core::LOG_INFO, 1, "ghost: downloaded (%d bytes, %s): race against it or watch it",
                    ghost.GetSize(), FormatClock(ghost.GetGhostTime()).c_str());
            // Two callbacks, one to race and one to watch. Both are guarded by the menu's life
            // token because the player answers after this method has returned.
            pBoxes->PopMessageBox(StringId(kGhostChoiceBox), QorMakeGuardedCallback(m_pLife, &QorLeaderboardMenu::RaceAgainstGhost, this),
                                  QorMakeGuardedCallback(m_pLife, &QorLeaderboardMenu::WatchGhost, this));
        } else if (ghost.IsLegacyFormat()) {
            QMU_LOG(Core::LOG_INFO, 1, "ghost: downloaded in the older format (%s): it can only be raced",
                    FormatClock(ghost.GetGhostTime()).c_str());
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
    // Both inputs are removed first and bound again only if they apply. A rally total, which is no
    // single stage, thus ends with neither a ghost to download nor a race to launch.
    UnbindInput(kInputGhostDownload);
    UnbindInput(Input::INPUT_MENU_VALIDATE);
    QorLeaderBoardHandler* pHandler = Handler();
    if (pHandler && pHandler->GetTableType() != kRallyTotalType) {
        // The page is read again first: m_Page may still hold the rows of an earlier board or
        // selection.
        FillPage();
        const int32_t iRow = m_Page.iSelectedRow;
        const int32_t iRank = pHandler->GetSelectedRank();
        // The row is checked against the filled rows and the array size before it indexes aiRank,
        // so a row of -1 stops at the first test. The ghost is offered when the row holds a rank
        // above 0 and the handler's selected rank lies between 1 and kGhostRankLimit.
        if (iRow >= 0 && iRow < m_Page.iRowCount && iRow < QorLeaderboardPageData::kRowCount &&
            m_Page.aiRank[static_cast<size_t>(iRow)] > 0 && iRank > 0 && iRank <= kGhostRankLimit)
            BindInput(kInputGhostDownload, Call(this, &QorLeaderboardMenu::DownloadGhost), Label(kLegendGhost));
        BindValidate(Call(this, &QorLeaderboardMenu::RaceStage), Label(kLegendRace));
    }
    BuildLegend();
    if (m_pLegend)
        m_pLegend->SetVisible(true);
}

void QorLeaderboardMenu::FillPage()
{
    // Without a handler m_Page keeps its previous content.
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
    // Missing race data does not stop the log; numbers replace the names. With no rally found,
    // table 12, type 3 and mode 2 give "table 12, type 3, global".
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByLeaderboardTable(eTable) : nullptr;
    std::string sLine = pRally ? Text(pRally->m_iNameId) : std::string("table ") + std::to_string(eTable);
    if (iType == kRallyTotalType) {
        sLine += ", rally total";
    } else {
        const SpecialData* pSpecial = pRally ? pRally->GetSpecialData(iType) : nullptr;
        sLine += ", " + (pSpecial ? Text(pSpecial->m_iNameId) : "type " + std::to_string(iType));
    }
    sLine += std::string(", ") + FilterName(pHandler->GetRetrieveMode());
    // Manage calls this on each frame with an entered handler; comparing the whole line limits the
    // log to changes of table, type or filter.
    if (sLine == m_sLoggedBoard)
        return;
    m_sLoggedBoard = sLine;
    QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: %s", sLine.c_str());
}
