// The standings panel's leaderboard page: the drawing of the page the leaderboard handler
// filled (header, filter, ten row cells or the tabs' message, page turns), its log lines
// (format at the top of QorRankingPanelLeaderboard.cpp), and the ghost races' result pages.
#include "game/career/QorRankingPanel.h"

#include <cstdio>
#include <string>

#include "game/career/QorRankingPanelHelpers.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/CarData.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/HudWidgets.h"
#include "platform/profile/ProfileBase.h"

using namespace QorRankingPanelDetail;
using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;

namespace {

// FillLeaderboardCell clears this node and then hangs the constructor's picture on it; both steps
// must use the same name, or a redrawn cell would keep its old picture.
constexpr const char* kMakerNode = "Manufacturer";
constexpr Brenmor::Graphics::Pivot kPicturePivot = Brenmor::Graphics::PIVOT_TOP_LEFT;

// Can be null, and the callers test for it: the ghost pages then fall back to an empty name and a
// default table instead of failing.
QorLeaderBoardHandler* Boards() { return QorLeaderBoardHandler::s_pInstance; }

// Takes milliseconds. For a gap the caller passes the magnitude and puts the sign in front itself.
std::u16string Time(int iMs) { return Ascii(QMUUtils::FormatTimeMs(iMs).c_str()); }

// The filter's name on screen, by retrieve mode (the global page around a rank is "my rank").
const char* FilterTextKey(int iMode)
{
    switch (iMode) {
    case 0: return "LEADERBOARD_FILTER_FRIENDS";
    case 2: return "LEADERBOARD_FILTER_TOP_RANK";
    default: return "LEADERBOARD_FILTER_MY_RANK";
    }
}

// Keeps all four modes apart, whereas FilterTextKey shows modes 1 and 3 under the same text. An
// unknown mode logs as "?".
const char* FilterLogName(int iMode)
{
    switch (iMode) {
    case 0: return "friends";
    case 1: return "my rank";
    case 2: return "global";
    case 3: return "global page";
    default: return "?";
    }
}

const char* BoardName(int eTable, int iType)
{
    // Table and type together give one board id. The id is checked against both ends of the name
    // table, and the entry itself may be null, so a pair without a board logs as "?" instead of
    // reading outside the array.
    const int32_t iBoard = QorLeaderBoardHandler::GetBoardId(eTable, iType);
    const char* const* pNames = QorLeaderBoardHandler::s_BoardNames;
    return pNames && iBoard >= 0 && iBoard < QorLeaderBoardHandler::kBoardCount && pNames[iBoard] ? pNames[iBoard]
                                                                                                    : "?";
}

// The car factory index of the car the downloaded ghost drove, -1 when it names none.
int64_t GhostCarModel(QorLeaderBoardHandler* pBoards)
{
    const QorRaceManager* pManager = RaceManager();
    if (!pBoards || !pManager)
        return -1;
    // The ghost's index is looked up as a car first and only then turned into the factory index.
    // The sign is tested before the cast, because -1 as an unsigned number would be a huge index.
    const int32_t iCar = pBoards->GetDownloadedGhost().GetGhostCarIndex();
    const CarData* pCar = iCar >= 0 ? pManager->GetCarDataByIndex(static_cast<uint32_t>(iCar)) : nullptr;
    return pCar ? pManager->GetCarIndex(pCar) : -1;
}

// The local player's name: the profile's, else the race player's.
std::u16string LocalPlayerName()
{
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    if (const Brenmor::Game::ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr) {
        // An empty profile name counts as no name, so the race player is asked next. With neither
        // at hand the result is an empty string, and FillLeaderboardCell then leaves out the car
        // picture too.
        std::u16string sName = pProfile->GetPlayerName(0);
        if (!sName.empty())
            return sName;
    }
    QorRaceManager* pManager = RaceManager();
    const QorRacePlayer* pPlayer = pManager ? pManager->GetCurrentRacePlayer() : nullptr;
    return pPlayer ? Brenmor::Core::Utf8ToWide(pPlayer->m_sName) : std::u16string();
}

int64_t LocalCarModel()
{
    QorRaceManager* pManager = RaceManager();
    const QorRacePlayer* pPlayer = pManager ? pManager->GetCurrentRacePlayer() : nullptr;
    return pPlayer && pPlayer->m_pCar ? pManager->GetCarIndex(pPlayer->m_pCar) : -1;
}

// Writes one row into the page's parallel arrays, which all share the index uRow; the index is not
// checked here, so the caller must keep it inside the page. The rank is kept both as a number, for
// the log, and as text, for the cell. iLocalRank changes only for a local row, so a page without
// one keeps the value it had.
void SetRow(QorLeaderboardPageData& page, size_t uRow, int iRank, int iScore, const std::u16string& sScore,
            const std::u16string& sName, int64_t iCarModel, bool bLocal)
{
    page.aiRank[uRow] = iRank;
    page.asRank[uRow] = Number(iRank);
    page.aiScore[uRow] = iScore;
    page.asScore[uRow] = sScore;
    page.asName[uRow] = sName;
    page.aiCarModel[uRow] = iCarModel;
    page.abLocal[uRow] = bLocal;
    if (bLocal)
        page.iLocalRank = iRank;
}

void SetBestScore(QorLeaderboardPageData& page, int iScore)
{
    // The slot depends on the page's table and type, so both must be set before this is called. A
    // negative index means the pair has no slot for a best score, and the score is dropped; the
    // cells then show no gaps.
    const int32_t iBest = QorLeaderboardPageData::BestScoreIndex(page.eTable, page.iTableType);
    if (iBest >= 0)
        page.aiBestScore[static_cast<size_t>(iBest)] = iScore;
}

} // namespace

// ---- The page ----------------------------------------------------------------------------------

void QorRankingPanel::DrawLeaderboardPage()
{
    // Draws the whole page from m_Page: the header texts first, then the two tabs, the chain of
    // row cells, the page-turn animation and the log. It can run many times for one page, so
    // one-shot flags are cleared on the way and the cells are built anew each time.
    QorLeaderBoardHandler* pBoards = Boards();
    const bool bStandings = m_eView == VIEW_DRIVER_STANDINGS || m_eView == VIEW_MANUFACTURER_STANDINGS;
    bool bIntro = false;
    // On the first draw of a page the previous row is set to the selected one and bIntro is
    // raised. Both keep the page-turn branch further down from playing over "rank_leaderboard".
    if (m_bPageChanged) {
        m_iPreviousPageRow = m_Page.iSelectedRow;
        if (m_pScene)
            m_pScene->AutoPlay("rank_leaderboard");
        m_bPageChanged = false;
        bIntro = true;
    }
    if (m_pScene) {
        // Clears the row cells of the last draw before a new chain is hung on the same node.
        m_pScene->ClearDummy("Cell");
        if (const RallyData* pRally = RallyAt(m_iRally))
            m_pScene->FillSublabel("TXT_Rally_Name", pRally->m_iNameId);
    }
    SetTextId("TXT_Entries_Titre", "RANKING_PARTICIPANTS");
    SetTextId("Infos_SS.TXT_Length_Sys", "DISTANCE_UNIT_KM");
    SetTextId("Infos_SS.TXT_Length_Titre", "SPECIALSTAGE_LENGTH_TITLE");
    SetText("TXT_Entries", Number(m_Page.iTotalEntries));

    // A quick race against a ghost reuses this page for its result, so it gets the local ranking
    // title instead of the online one, and no retrieve filter is named.
    const QorRaceManager* pManager = RaceManager();
    const bool bQuickRaceGhost =
        !m_bLeaderboardMode && m_eView == VIEW_STAGE_RESULT && pManager && pManager->m_bPlayAgainstGhost;
    if (!bQuickRaceGhost) {
        SetTextId("TXT_Filters", FilterTextKey(m_Page.iRetrieveMode));
        if (m_iContext != kContextWeekly) // the weekly page keeps its event's title
            SetTextId("TXT_Ranking_Titre", "MENU_RANKING_ONLINE");
    } else {
        SetTextId("TXT_Ranking_Titre", "MENU_RANKING_LOCAL");
        SetTextId("TXT_Filters", "MENU_ONMULTI_QUICKSTAGE");
    }

    // With rows the tabs play "idle"; without, they play "vide" and show the text that explains
    // the empty page.
    const bool bRows = m_Page.iRowCount > 0;
    for (HudNode* pTab : {m_pFirstTab, m_pSecondTab}) {
        if (!pTab)
            continue;
        // Only a tab that is itself a FlashRenderer can be animated; the message below is filled
        // for either kind of node.
        if (auto* pTabScene = dynamic_cast<FlashRenderer*>(pTab))
            pTabScene->AutoPlay(bRows ? "idle" : "vide");
        if (!bRows)
            pTab->FillSublabel("TXT_Message", m_Page.iEmptyTextId);
    }
    // Starts the chain of cells. With no scene, no rows or no cell resource it stays null and the
    // loop does not run at all.
    HudNode* pPlace = m_pScene && bRows && m_pCellResource ? m_pScene->GetChild("Cell") : nullptr;
    for (int i = 0; i < kRowCount && pPlace; ++i) {
        // Each cell carries its own "cell_next" node, on which the following cell is hung, so the
        // cells must be made in order. A cell is made for every row of the page, even past
        // iRowCount: with 3 entries the remaining cells are still added, and FillLeaderboardCell
        // leaves them blank.
        FlashRenderer* pCell = AddRowCell(*pPlace);
        if (!pCell)
            break;
        FillLeaderboardCell(*pCell, i);
        pPlace = pCell->GetDirectChild("cell_next");
    }

    if (!bIntro && m_pScene) {
        // A page turn shows when the selection jumps to the far edge. Paging up from row 0 lands
        // on the last row, which differs from the previous row, so the "up" animation plays;
        // paging down lands on row 0 in the same way. If the selection was already on that edge,
        // nothing plays.
        const int iRow = m_Page.iSelectedRow;
        if (m_bPagedUp && iRow == kRowCount - 1 && m_iPreviousPageRow != kRowCount - 1)
            m_pScene->AutoPlay(bStandings ? "change_up_carr" : "change_up_lead");
        else if (m_bPagedDown && iRow == 0 && m_iPreviousPageRow != 0)
            m_pScene->AutoPlay(bStandings ? "change_down_carr" : "change_down_lead");
    }
    m_iPreviousPageRow = m_Page.iSelectedRow;
    // The paging flags are used up here, so a redraw while the handler reads does not play the
    // page turn again.
    m_bPagedUp = m_bPagedDown = false;
    // Cleared before the check at the end, which may raise it again; in the other order a page
    // still being read would not be redrawn.
    m_bRedrawPage = false;
    // In leaderboard mode the log waits until no read is running or still wanted. Otherwise each
    // redraw during the read would log a half-filled page.
    const bool bLoading =
        m_bLeaderboardMode && pBoards && pBoards->IsEntered() && (IsRetrievingPage() || pBoards->IsRetrieveNeeded());
    if (!bLoading)
        LogLeaderboardPage();
    // while the handler reads, the page keeps being drawn until its rows are in
    if (pBoards && pBoards->GetRetrieveState() == QorLeaderBoardHandler::kStateRetrieving)
        m_bRedrawPage = true;
}

bool QorRankingPanel::IsRetrievingPage() const
{
    const QorLeaderBoardHandler* pBoards = Boards();
    return pBoards && pBoards->GetRetrieveState() == QorLeaderBoardHandler::kStateRetrieving;
}

// Fills one cell from row iRow of m_Page. A row past iRowCount still picks an animation, but is
// then cleared and stopped without any text.
void QorRankingPanel::FillLeaderboardCell(FlashRenderer& cell, int iRow) const
{
    const size_t uRow = static_cast<size_t>(iRow);
    const int32_t iBestIndex = QorLeaderboardPageData::BestScoreIndex(m_Page.eTable, m_Page.iTableType);
    // -1 stands for no known best score, which turns the gap off for the whole page.
    const int32_t iBest = iBestIndex >= 0 ? m_Page.aiBestScore[static_cast<size_t>(iBestIndex)] : -1;
    const bool bEntry = iRow < m_Page.iRowCount;
    // A gap of 0 means nothing to show: no best score, no entry, or a row level with the best.
    // With a best time of 60000 ms, a row at 61500 gets 1500; with a best of 200 points, a row at
    // 180 gets -20.
    const int iGap = iBest == -1 || !bEntry ? 0 : m_Page.aiScore[uRow] - iBest;
    // Gives one of four names: "leaderboard", "leaderboard_gap", "leaderboard_selected" or
    // "leaderboard_gap_selected". The gap part has to come before the selected part to match the
    // animations.
    const std::string sLook =
        std::string("leaderboard") + (iGap != 0 ? "_gap" : "") + (iRow == m_Page.iSelectedRow ? "_selected" : "");
    // A missing animation is only logged; the cell is filled all the same.
    if (cell.AutoPlay(sLook.c_str()) != 0)
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "QorRankingPanel: the row cell has no animation \"%s\"", sLook.c_str());
    // Done before the entry test, so that a blank row loses its picture too.
    cell.ClearDummy(kMakerNode);
    if (!bEntry) {
        cell.Stop();
        return;
    }
    // The name goes through the label itself rather than FillSublabel, because SetFit is set on
    // the label before the text.
    if (auto* pName = dynamic_cast<Brenmor::Graphics::HudTextLabel*>(cell.GetChild("TXT_Player"))) {
        pName->SetFit(true);
        pName->SetText(m_Page.asName[uRow]);
    }
    cell.FillSublabel("TXT_Position", m_Page.asRank[uRow].c_str());
    cell.FillSublabel("TXT_Time", m_Page.asScore[uRow].c_str());
    const QorRaceManager* pManager = RaceManager();
    // -1 means no car. The lower bound is tested before the cast to unsigned, the upper one
    // against the number of cars, and a row without a name gets no picture either.
    const int64_t iModel = m_Page.aiCarModel[uRow];
    if (pManager && iModel >= 0 && iModel < static_cast<int64_t>(pManager->GetCarCount()) &&
        !m_Page.asName[uRow].empty())
        if (const CarData* pCar = pManager->GetCarDataByIndex(static_cast<uint32_t>(iModel));
            pCar && pCar->m_pConstructor && !pCar->m_pConstructor->m_sSkin.empty())
            cell.AddSkin(kMakerNode, kMakerSkinset, pCar->m_pConstructor->m_sSkin.c_str(),
                         Brenmor::Graphics::HC_HUDCOORDS_1, kPicturePivot, kPicturePivot);
    if (iGap != 0) {
        // points boards rank the highest first: a row below the best shows "-"
        const int iMagnitude = iGap < 0 ? -iGap : iGap;
        const std::u16string sGap = m_Page.bScoresAreTimes ? Time(iMagnitude) : Number(iMagnitude);
        cell.FillSublabel("TXT_TimeGap", ((iGap < 0 ? u"-" : u"+") + sGap).c_str());
    }
}

void QorRankingPanel::LogLeaderboardPage() const
{
    // Writes one summary line and then one line per row, or a single line naming the message when
    // the page is empty.
    const char* pBoard = BoardName(m_Page.eTable, m_Page.iTableType);
    const char* pFilter = FilterLogName(m_Page.iRetrieveMode);
    if (m_Page.iRowCount <= 0) {
        const char* pMessage = QorGetLocalisationIdName(m_Page.iEmptyTextId);
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "leaderboard %s, %s: %d entries, no rows (%s)", pBoard, pFilter,
                m_Page.iTotalEntries, pMessage ? pMessage : "?");
        return;
    }
    // The page's arrays are read up to this count, so it is held to the rows a page can carry.
    const int iCount = m_Page.iRowCount < kRowCount ? m_Page.iRowCount : kRowCount;
    const int iSelected = m_Page.iSelectedRow;
    char acSelected[32];
    // The selection can lie outside the filled rows; the log then says "none" instead of reading a
    // rank that was not set.
    if (iSelected >= 0 && iSelected < iCount)
        std::snprintf(acSelected, sizeof(acSelected), "%d", m_Page.aiRank[static_cast<size_t>(iSelected)]);
    else
        std::snprintf(acSelected, sizeof(acSelected), "none");
    // Index 0 and iCount - 1 are both valid here, because an empty page has already returned.
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "leaderboard %s, %s: %d entries, rows %d-%d, selected %s", pBoard, pFilter,
            m_Page.iTotalEntries, m_Page.aiRank[0], m_Page.aiRank[static_cast<size_t>(iCount - 1)], acSelected);
    for (int i = 0; i < iCount; ++i) {
        const size_t u = static_cast<size_t>(i);
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "  %s. %s %s", Brenmor::Core::WideToUtf8(m_Page.asRank[u]).c_str(),
                Brenmor::Core::WideToUtf8(m_Page.asName[u]).c_str(),
                Brenmor::Core::WideToUtf8(m_Page.asScore[u]).c_str());
    }
}

// ---- Ghost races -------------------------------------------------------------------------------

bool QorRankingPanel::DrawGhostResultPage()
{
    // Returns true when it has drawn a ghost page and false when the race was no ghost race, so
    // the caller can tell whether a page is still to be drawn. If both flags are set, the
    // comparison wins.
    const QorRaceManager* pManager = RaceManager();
    if (!pManager)
        return false;
    if (pManager->m_bPlayAgainstGhost)
        DrawGhostComparison();
    else if (pManager->m_bFromLeaderboard)
        DrawLeaderboardGhostResult();
    else
        return false;
    // The ghost pages leave the second pair of button texts blank.
    SetText("TXT_Btn_L_2", u"");
    SetText("TXT_Btn_R_2", u"");
    return true;
}

void QorRankingPanel::DrawGhostComparison()
{
    // Builds a page of at most two rows from m_StageResult and hands it to the same drawing code
    // the online boards use.
    QorLeaderBoardHandler* pBoards = Boards();
    // the selection survives the refresh that ToggleSelectedRow asks for
    const int iSelected = m_Page.iSelectedRow == 1 ? 1 : 0;
    // Comes after the selected row was saved, which is then written back. Anything other than row
    // 1 falls back to row 0.
    ClearLeaderboardRows();
    m_Page.iSelectedRow = iSelected;
    m_Page.eTable = pBoards ? pBoards->GetTable() : QorLeaderboardTable::eTableMonteCarlo;
    m_Page.iTableType = pBoards ? pBoards->GetTableType() : 0;
    m_Page.iRetrieveMode = QorLeaderBoardHandler::kModeAroundPlayer;
    m_Page.iTotalEntries = 2;
    m_Page.bScoresAreTimes = true;
    size_t uRow = 0;
    // the stage result holds the player's row (with his team) and the ghost's, by time
    for (const auto& [iTime, entry] : m_StageResult) {
        if (uRow >= 2)
            break;
        // A row with a team is the player's; the ghost's row has none. This one test picks the
        // name, the car and the local mark.
        const bool bLocal = entry.first != nullptr;
        SetRow(m_Page, uRow, static_cast<int>(uRow) + 1, iTime, Time(iTime),
               bLocal ? LocalPlayerName() : (pBoards ? pBoards->m_sDownloadedGhostPlayerName : std::u16string()),
               bLocal ? LocalCarModel() : GhostCarModel(pBoards), bLocal);
        ++uRow;
    }
    m_Page.iRowCount = static_cast<int32_t>(uRow);
    m_Page.iTotalEntries = m_Page.iRowCount; // one when the ghost was refused and ran no time
    // The rows come in order of time, so row 0 holds the best. Times of 60000 and 61200 ms give
    // the first row no gap and the second one 1200 ms behind.
    if (uRow > 0)
        SetBestScore(m_Page, m_Page.aiScore[0]);
    FillSpecialCard();
    DrawLeaderboardPage();
}

void QorRankingPanel::DrawLeaderboardGhostResult()
{
    // Shows only the downloaded ghost's score as a page of one row, ranked 1.
    QorLeaderBoardHandler* pBoards = Boards();
    const bool bWeekly = m_iContext == kContextWeekly;
    ClearLeaderboardRows();
    // The weekly page takes its table from the panel and uses type 0; otherwise the handler says
    // which board the ghost came from.
    m_Page.eTable = bWeekly ? m_eLeaderboardTable : pBoards ? pBoards->GetTable() : 0;
    m_Page.iTableType = bWeekly || !pBoards ? 0 : pBoards->GetTableType();
    m_Page.iRetrieveMode = QorLeaderBoardHandler::kModeAroundPlayer;
    m_Page.iTotalEntries = 1;
    m_Page.iRowCount = 1;
    const int iScore = pBoards ? pBoards->m_iDownloadedGhostScore : 0;
    // weekly points are counted, not timed, unless the weekly selection says so
    m_Page.bScoresAreTimes = !bWeekly || m_uSelectionFlag != 0;
    SetRow(m_Page, 0, 1, iScore, m_Page.bScoresAreTimes ? Time(iScore) : Number(iScore),
           pBoards ? pBoards->m_sDownloadedGhostPlayerName : std::u16string(), GhostCarModel(pBoards), false);
    // The only row is its own best, so its gap is 0 and the cell keeps the plain look.
    SetBestScore(m_Page, iScore);
    FillSpecialCard();
    DrawLeaderboardPage();
}
