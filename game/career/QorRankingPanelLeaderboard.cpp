// The standings panel's online half: leaderboard mode (entering and leaving it, filters, row
// selection, the per-frame follow-up of the leaderboard handler, the loading prompt's buttons)
// and the selected row's profile. The page's drawing, its log lines and the ghost races'
// result pages are in QorRankingPanelLeaderboardPage.cpp.
//
// Log lines (level 1, read by the leaderboard menu's runs): every page drawn once it is
// loaded writes one header line and one line per row, in this form:
//   leaderboard <board>, <filter>: <total> entries, rows <first rank>-<last rank>, selected <rank>
//     <rank>. <name> <score>
// e.g. "leaderboard RALLY_FI_SS1, global: 3 entries, rows 1-3, selected 1" then
// "  1. alice 03'47\"416". <board> is the board's name ("WEEKLY_CHALLENGE_05", "?" for none),
// <filter> one of "friends", "my rank", "global", "global page"; "selected none" when no
// row is selected. A page without rows logs
//   leaderboard <board>, <filter>: <total> entries, no rows (<message key>)
// e.g. "leaderboard RALLY_FI_OVERALL, friends: 0 entries, no rows (LEADERBOARD_INFO_NO_FRIENDS_PC)".
#include "game/career/QorRankingPanel.h"

#include <string>

#include "game/career/QorRankingPanelHelpers.h"
#include "game/common/QorMemberCallback.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/core/Log.h"
#include "platform/core/StringId.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/profile/ProfileWin32.h"

using namespace QorRankingPanelDetail;
using Brenmor::Graphics::HudNode;

namespace {

constexpr int kTableUndef = QorLeaderboardTable::eTableUndef;
constexpr int kNoType = 7;
constexpr uint32_t kProfilePromptLayer = 4;
constexpr int kLoadingPromptLayer = 1;

QorLeaderBoardHandler* Boards() { return QorLeaderBoardHandler::s_pInstance; }

bool IsRetrieving(const QorLeaderBoardHandler& boards)
{
    return boards.GetRetrieveState() == QorLeaderBoardHandler::kStateRetrieving;
}

// Forward 0 -> 1 -> 2 -> 0, and from the global page (3) to global.
int NextFilter(int iMode) { return iMode == 0 ? 1 : iMode == 1 ? 2 : iMode == 3 ? 2 : 0; }
// Backward 0 -> 2 -> 1 -> 0, and from the global page (3) to friends.
int PreviousFilter(int iMode) { return iMode == 0 ? 2 : iMode == 2 ? 1 : 0; }

void PlayMoveSound()
{
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->PlaySound();
}

Brenmor::Game::ProfileBase* Profile()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    return pEngine ? pEngine->GetProfile() : nullptr;
}

// The rally's own board table; a rally without one reads the table of its index.
int RallyTable(int iRally)
{
    const RallyData* pRally = RallyAt(iRally);
    if (pRally && pRally->m_eLeaderboardTable >= 0 && pRally->m_eLeaderboardTable < QorLeaderboardTable::eTableCount)
        return pRally->m_eLeaderboardTable;
    return iRally >= 0 && iRally < QorLeaderboardTable::eTableCount ? iRally : kTableUndef;
}

} // namespace

// ---- The mode --------------------------------------------------------------------------------

void QorRankingPanel::SetLeaderboardMode(bool bOn)
{
    if (bOn == m_bLeaderboardMode || (!bOn && m_iContext == kContextLeaderboard))
        return;
    m_bPlayIntro = true;
    m_bLeaderboardMode = bOn;
    BindInputs();
    const RallyData* pRally = RallyAt(m_iRally);
    const int iSpecials = pRally ? static_cast<int>(pRally->m_aSpecials.size()) : 0;
    QorLeaderBoardHandler* pBoards = Boards();
    if (bOn) {
        m_iSpecialBeforeLeaderboard = m_iSpecial;
        if (InCareerOrSeason() && pRally) {
            // the career counts playlist positions, the boards special indices
            const int iLength = static_cast<int>(pRally->m_aPlaylist.size());
            m_iSpecial = m_iSpecial >= 0 && m_iSpecial < iLength
                             ? pRally->m_aPlaylist[static_cast<size_t>(m_iSpecial)].m_iSpecialId
                             : iSpecials + 1;
        }
        if (pBoards && !pBoards->IsEntered()) {
            if (m_ePresetTable != kTableUndef && m_iPresetType != kNoType) {
                SelectLeaderboardTable(m_ePresetTable, m_iPresetType);
                pBoards->TryEnterLeaderBoard(m_ePresetTable, m_iPresetType);
            } else {
                pBoards->TryEnterLeaderBoard(RallyTable(m_iRally), m_iSpecial == iSpecials + 1
                                                                        ? QorLeaderBoardHandler::kRallyTotalBoard
                                                                        : m_iSpecial);
            }
        }
        m_bPageChanged = true;
        return;
    }
    if (pBoards && pBoards->IsEntered())
        pBoards->ExitLeaderBoard();
    const QorCareerData* pRecord = m_iContext == kContextCareer ? ActiveRecord() : nullptr;
    if (pRecord && RallyAt(pRecord->GetCurrentRally())) {
        m_iRally = pRecord->GetCurrentRally();
        m_iSpecial = PlaylistLength();
        if (pRecord->GetCurrentSpecial() == 0) {
            m_eView = VIEW_DRIVER_STANDINGS;
            m_eChampionship = PlayerChampionship();
        }
    } else {
        m_iSpecial = m_iSpecialBeforeLeaderboard;
    }
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::ToggleLeaderboardMode()
{
    if (m_eView != VIEW_STAGE_RESULT)
        m_eView = VIEW_STAGE_TIMES;
    if (m_bLeaderboardMode)
        NextLeaderboardFilter();
    else
        SetLeaderboardMode(true);
    if (HudNode* pInfo = QorNavigationMenu::GetNavigationInfo())
        pInfo->FillSublabel("TXT_Navigation", GenerateInputDesc().c_str());
    Refresh();
    m_bRedrawPage = true;
}

void QorRankingPanel::OpenWeeklyLeaderboard()
{
    m_bLeaderboardMode = true;
    if (QorLeaderBoardHandler* pBoards = Boards())
        pBoards->TryEnterLeaderBoard(m_eLeaderboardTable, 0);
    m_bPageChanged = true;
}

void QorRankingPanel::SelectLeaderboardTable(int eTable, int iTableType)
{
    m_ePresetTable = eTable;
    m_iPresetType = iTableType;
    const QorRaceManager* pManager = RaceManager();
    if (const RallyData* pRally = pManager ? pManager->GetRallyDataByLeaderboardTable(eTable) : nullptr) {
        m_iRally = pManager->GetRallyFactory().IndexOfElement(pRally);
        m_iSpecial = iTableType;
    }
}

// ---- Filters and rows --------------------------------------------------------------------------

void QorRankingPanel::NextLeaderboardFilter()
{
    QorLeaderBoardHandler* pBoards = Boards();
    if (!pBoards)
        return;
    PlayMoveSound();
    const int32_t iMode = NextFilter(pBoards->GetRetrieveMode());
    // the weekly results stay on their board when its read failed or was stopped: read again
    if (m_iContext == kContextWeekly && m_bLeaderboardMode)
        pBoards->ReenterLeftTable();
    pBoards->SetRetrieveMode(iMode);
    Refresh();
    m_bRedrawPage = true;
}

void QorRankingPanel::PreviousLeaderboardFilter()
{
    QorLeaderBoardHandler* pBoards = Boards();
    if (!pBoards)
        return;
    PlayMoveSound();
    const int32_t iMode = PreviousFilter(pBoards->GetRetrieveMode());
    // the weekly results stay on their board when its read failed or was stopped: read again
    if (m_iContext == kContextWeekly && m_bLeaderboardMode)
        pBoards->ReenterLeftTable();
    pBoards->SetRetrieveMode(iMode);
    Refresh();
    m_bRedrawPage = true;
}

// The handler's selection moved by iRanks (negative: towards rank 1); the page follows.
static void MoveSelectedRank(QorLeaderBoardHandler* pBoards, int iRanks)
{
    PlayMoveSound();
    const int32_t iRank = pBoards ? pBoards->GetSelectedRank() : -1;
    if (iRank > 0)
        pBoards->SelectRank(iRank + iRanks);
}

void QorRankingPanel::SelectPreviousLeaderboardRow()
{
    ClearLeaderboardRows();
    MoveSelectedRank(Boards(), -1);
    m_bPagedUp = true;
    m_bRedrawPage = true;
}

void QorRankingPanel::SelectNextLeaderboardRow()
{
    ClearLeaderboardRows();
    MoveSelectedRank(Boards(), 1);
    m_bPagedDown = true;
    m_bRedrawPage = true;
}

void QorRankingPanel::MoveLeaderboardPage(bool bUp)
{
    ClearLeaderboardRows();
    MoveSelectedRank(Boards(), bUp ? -kRowCount : kRowCount);
    m_bRedrawPage = true;
    (bUp ? m_bPagedUp : m_bPagedDown) = true;
}

void QorRankingPanel::ClearLeaderboardRows()
{
    m_Page.ClearRows();
    m_Page.eTable = QorLeaderboardTable::eTableMonteCarlo;
    m_Page.iTableType = 0;
    m_Page.iTotalEntries = 0;
    m_Page.iRowCount = 0;
    m_Page.iSelectedRow = 0;
}

void QorRankingPanel::ToggleSelectedRow()
{
    m_Page.iSelectedRow = m_Page.iSelectedRow == 0 ? 1 : 0;
    Refresh();
}

// ---- Refreshes ---------------------------------------------------------------------------------

void QorRankingPanel::RefreshLeaderboard()
{
    ClearLeaderboardRows();
    if (m_ePresetTable == kTableUndef || m_iPresetType == kNoType) {
        const int iSpecials = LeaderboardSpecialCount();
        int iType = m_iSpecial;
        if (m_eView != VIEW_STAGE_RESULT && m_iSpecial > iSpecials) {
            m_iSpecial = iSpecials + 1;
            iType = QorLeaderBoardHandler::kRallyTotalBoard;
        }
        if (QorLeaderBoardHandler* pBoards = Boards())
            pBoards->SetTable(RallyTable(m_iRally), iType);
    } else {
        // the preset was entered by the switch-on: used once
        m_ePresetTable = kTableUndef;
        m_iPresetType = kNoType;
    }
    if (const QorLeaderBoardHandler* pBoards = Boards()) {
        // the page names the board and filter being read while its rows load
        m_Page.eTable = pBoards->GetTable();
        m_Page.iTableType = pBoards->GetTableType();
        m_Page.iRetrieveMode = pBoards->GetRetrieveMode();
    }
    if (m_iContext == kContextCareer) {
        SetText("TXT_Btn_L", u"%%LT%%");
        SetText("TXT_Btn_R", u"%%RT%%");
        SetText("Infos_SS.TXT_Btn_L", u"%%LB%%");
        SetText("Infos_SS.TXT_Btn_R", u"%%RB%%");
    }
    FillSpecialCard();
    DrawLeaderboardPage();
    m_bRedrawPage = true;
}

void QorRankingPanel::RefreshWeeklyLeaderboard()
{
    if (QorLeaderBoardHandler* pBoards = Boards())
        pBoards->SetTable(m_eLeaderboardTable, 0);
    FillSpecialCard();
    m_bRedrawPage = true;
}

// ---- Per frame ---------------------------------------------------------------------------------

void QorRankingPanel::BindLoadingPromptInputs()
{
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    QMUMessageBoxContainer* pPrompt = pBoxes->GetMessageBox(kLoadingPromptLayer);
    // only on the prompt being shown: a hidden container would hand the buttons to the next one
    if (!pPrompt || !pPrompt->IsShown())
        return;
    if (m_iContext != kContextDefault && m_iContext != kContextWeekly) {
        pPrompt->BindInput(kInputNextRally, QorMakeGuardedCallback(m_pLife, &QorRankingPanel::NextRally, this));
        pPrompt->BindInput(kInputPreviousRally,
                           QorMakeGuardedCallback(m_pLife, &QorRankingPanel::PreviousRally, this));
        pPrompt->BindInput(kInputNextSpecial, QorMakeGuardedCallback(m_pLife, &QorRankingPanel::NextSpecial, this));
        pPrompt->BindInput(kInputPreviousSpecial,
                           QorMakeGuardedCallback(m_pLife, &QorRankingPanel::PreviousSpecial, this));
    }
    pPrompt->BindMoveLeft(QorMakeGuardedCallback(m_pLife, &QorRankingPanel::PreviousLeaderboardFilter, this));
    pPrompt->BindMoveRight(QorMakeGuardedCallback(m_pLife, &QorRankingPanel::NextLeaderboardFilter, this));
    // the prompt's button stops the retrieve; the prompt may outlive the panel, hence the guard
    pPrompt->SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorRankingPanel::InvokeCancel, this), nullptr);
}

int QorRankingPanel::Manage()
{
    QorLeaderBoardHandler* pBoards = Boards();
    if (!pBoards)
        return 0;
    if (m_bLeaderboardMode && IsRetrieving(*pBoards) && !pBoards->IsGhostDownloadRunning() &&
        Brenmor::Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped())
        BindLoadingPromptInputs();
    // the ghost pages of the stage result are the panel's own, not the handler's
    if (m_bLeaderboardMode && pBoards->IsEntered()) {
        ClearLeaderboardRows();
        pBoards->FillPageData(m_Page);
        if (m_bRedrawPage && !pBoards->IsRetrieveNeeded() && !IsRetrieving(*pBoards))
            DrawLeaderboardPage();
    }
    if (pBoards->GetRetrieveState() == QorLeaderBoardHandler::kStateFailed && m_bLeaderboardMode &&
        m_iContext != kContextWeekly && !pBoards->IsEntered()) {
        // the handler's error prompt was closed: back to the local tables (the leaderboard
        // menu's panel stays on its board)
        if (m_iContext != kContextLeaderboard)
            SetLeaderboardMode(false);
        if (HudNode* pInfo = QorNavigationMenu::GetNavigationInfo())
            pInfo->FillSublabel("TXT_Navigation", GenerateInputDesc().c_str());
        Refresh();
    }
    return 0;
}

void QorRankingPanel::Cancel()
{
    QorLeaderBoardHandler* pBoards = Boards();
    if (pBoards && pBoards->IsEntered() && IsRetrieving(*pBoards))
        pBoards->CancelCurrentRead();
    GenericInputHandler::Cancel();
}

std::u16string QorRankingPanel::GenerateInputDesc() const
{
    std::u16string sLegend;
    for (const Brenmor::Input::InputBinding& binding : GetBindings()) {
        if (binding.sLegend.empty())
            continue;
        const char* pPicture = QMUMenuBase::GetInputPictureName(binding.uInputId);
        sLegend += (sLegend.empty() ? u"" : u"   ") + (u"%%" + Ascii(pPicture ? pPicture : "") + u"%% ") +
                   binding.sLegend;
    }
    return sLegend;
}

// ---- Profile -----------------------------------------------------------------------------------

void QorRankingPanel::ShowHandlersSelectedProfile()
{
    // the handler is looked up at the press: a binding never keeps a handler that went
    if (QorLeaderBoardHandler* pBoards = Boards())
        pBoards->ShowSelectedPlayerProfile();
}

void QorRankingPanel::ShowSelectedPlayerProfile()
{
    Brenmor::Game::ProfileBase* pProfile = Profile();
    if (!pProfile || !pProfile->IsUserOnline(0)) {
        Brenmor::Game::MessageBoxManager::GetInstance()->PopMessageBox(
            kProfilePromptLayer, Brenmor::StringId("XboxLiveNotConnected"), 0, nullptr, nullptr);
        return;
    }
    auto* pPlatform = dynamic_cast<Brenmor::Game::ProfileWin32*>(pProfile);
    QorLeaderBoardHandler* pBoards = Boards();
    const int iRow = m_Page.iSelectedRow;
    if (iRow >= 0 && iRow < m_Page.iRowCount && m_Page.abLocal[static_cast<size_t>(iRow)]) {
        if (pPlatform)
            pPlatform->ShowGamerCard(pPlatform->GetOnlinePlayerId());
        return;
    }
    if (!m_bLeaderboardMode && m_eView == VIEW_STAGE_RESULT && m_Page.iRowCount > 0) {
        // the ghost's row of a ghost race: the handler's selection is some other board's
        if (pPlatform && pBoards && pBoards->m_uDownloadedGhostPlayerId != 0)
            pPlatform->ShowGamerCard(pBoards->m_uDownloadedGhostPlayerId);
        return;
    }
    if (pBoards)
        pBoards->ShowSelectedPlayerProfile();
}
