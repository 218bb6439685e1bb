// The handler's page of a board: selection and paging, the rows handed to the panels, the
// selected row's profile and ghost, and the check a downloaded ghost passes before use.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderBoardHandlerLog.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/profile/ProfileWin32.h"
#include "runtime/online/LeaderBoardService.h"

using namespace Brenmor::Game;

namespace {

// Shows the rows held in m_Results as a page and acts on the selected one. SelectRank moves the
// selection and the page, and raises m_bRetrieveNeeded when the page reaches past the held rows;
// FillPageData lays the page out from the same ranks. DownloadSelectedGhost keeps the entry's
// score and kind beside its request, so that ValidateGhost can later hold the ghost against them.
// Ranks start at 1 and row indexes at 0, with RowOfRank converting between them, and a selected
// rank of -1 means no selection.
int64_t RowValue(const LeaderBoardRow& row)
{
    // A row without columns, or whose first column is not an integer, counts as 0 instead of
    // failing.
    if (row.aColumns.empty())
        return 0;
    const LeaderBoardColumn& column = row.aColumns.front();
    return (column.GetType() == LeaderBoardColumn::kInt32 || column.GetType() == LeaderBoardColumn::kInt64)
               ? column.GetInt64()
               : 0;
}

std::u16string Text(const char* pFormat, int iValue)
{
    // An int prints as at most 11 characters with "%i", so 16 bytes hold it with its terminator.
    char acText[16];
    std::snprintf(acText, sizeof(acText), pFormat, iValue);
    return Brenmor::Core::Utf8ToWide(acText);
}

} // namespace

void QorLeaderBoardHandler::SelectRank(int32_t iRank)
{
    const int32_t iTotal = m_Results.iTotal;
    // The selection moves only over a finished read; while one runs or has failed the call changes
    // nothing.
    if (m_iRetrieveState != kStateReady || m_Results.aRows.empty() || iTotal <= 0)
        return;
    iRank = std::clamp(iRank, 1, iTotal);
    // whole pages until the rank is on the page (one page for a step to the next row)
    while (iRank >= m_iPageFirstRank + m_iPageSize)
        m_iPageFirstRank += m_iPageSize;
    // Stepping back can pass below 1 when the page did not start on a whole-page boundary: with a
    // page size of 10, a first rank of 4 and rank 2 asked for, it goes to -6. The clamp below
    // brings it to 1, and rank 2 is still on the page.
    while (iRank < m_iPageFirstRank)
        m_iPageFirstRank -= m_iPageSize;
    m_iPageFirstRank = std::clamp(m_iPageFirstRank, 1, iTotal);
    const int32_t iStart = std::max(m_iPageFirstRank, 1);
    const int32_t iEnd = std::min(m_iPageFirstRank + m_iPageSize - 1, iTotal);
    if (iStart < m_Results.iFirstRank || iEnd > m_Results.iLastRank ||
        RowOfRank(iEnd) < 0) { // ranks claimed but not held are read again
        // The selected rank is kept through this read, because ManageRetrieve calls
        // LocatePlayerRow only when no rank is selected.
        m_bRetrieveNeeded = true;
        m_iRequestedStartRank = iStart;
    }
    // A read around the player takes no start rank, so moving off the current row switches to
    // kModeGlobalPage, which StartRetrieve reads by rank range. SetTable turns it back for the
    // next board.
    if (m_iRetrieveMode == kModeAroundPlayer && iRank != m_iSelectedRank)
        m_iRetrieveMode = kModeGlobalPage;
    m_iSelectedRank = iRank;
}

void QorLeaderBoardHandler::FillPageData(QorLeaderboardPageData& page)
{
    page.eTable = m_eTable;
    page.iTableType = m_iTableType;
    page.iRetrieveMode = m_iRetrieveMode;
    page.iTotalEntries = 0;
    page.iRowCount = 0;
    page.iEmptyTextId = QorLeaderboardPageData::kTextEmpty;
    page.iSelectedRow = -1;
    page.ClearRows();
    if (m_iRetrieveState == kStateRetrieving)
        return;
    // A read that failed or was stopped says nothing of the board: not "nobody has a score"
    // (a refused ghost leaves the rows read before).
    if (m_iRetrieveState == kStateFailed && m_iErrorCode != LB_ERROR_ATTACHMENT_NOT_FOUND)
        return;
    const std::vector<LeaderBoardRow>& rows = m_Results.aRows;
    // SetRetrieveMode resets the selected rank but leaves the old rows in m_Results, so the -1
    // test also keeps the previous board's rows off the page.
    if (rows.empty() || m_Results.iTotal <= 0 || m_iSelectedRank == -1) {
        page.iEmptyTextId = QorLeaderboardPageData::EmptyTextForMode(m_iRetrieveMode);
        return;
    }
    page.iTotalEntries = m_Results.iTotal;
    // The board's best score is known only when the held rows begin at rank 1; a read further down
    // leaves it as ClearRows left it.
    if (rows.front().iRank == 1) {
        const int32_t iBest = QorLeaderboardPageData::BestScoreIndex(m_eTable, m_iTableType);
        int64_t iScore = 0;
        QorLeaderboardScore::Unpack(RowValue(rows.front()), iScore);
        if (iBest >= 0)
            page.aiBestScore[static_cast<size_t>(iBest)] = static_cast<int32_t>(iScore);
    }
    // rows from the page's first rank, never past those held
    const int64_t iStartRow = std::max<int64_t>(static_cast<int64_t>(m_iPageFirstRank) - m_Results.iFirstRank, 0);
    // With rows held from rank 1 and a page starting at rank 11, filling begins at row index 10.
    // It stops at the last held row or at a full page, whichever comes first.
    for (int64_t iRow = iStartRow;
         iRow < static_cast<int64_t>(rows.size()) && page.iRowCount < QorLeaderboardPageData::kRowCount; ++iRow) {
        const LeaderBoardRow& row = rows[static_cast<size_t>(iRow)];
        const size_t uSlot = static_cast<size_t>(page.iRowCount);
        int64_t iScore = 0;
        int64_t iModel = 0;
        const bool bIsTime = QorLeaderboardScore::UnpackWithModel(RowValue(row), iScore, iModel);
        page.abLocal[uSlot] = row.bLocal;
        page.aiRank[uSlot] = row.iRank;
        page.asRank[uSlot] = Text("%i", row.iRank);
        page.aiScore[uSlot] = static_cast<int32_t>(std::clamp<int64_t>(iScore, INT32_MIN, INT32_MAX));
        page.aiCarModel[uSlot] = iModel;
        page.asScore[uSlot] = FormatScore(iScore, bIsTime);
        page.asName[uSlot] = Brenmor::Core::Utf8ToWide(row.sName);
        page.bScoresAreTimes = bIsTime;
        if (row.bLocal)
            page.iLocalRank = row.iRank;
        if (row.iRank == m_iSelectedRank)
            page.iSelectedRow = page.iRowCount;
        ++page.iRowCount;
    }
}

// Takes a row index, not a rank, and trusts the caller for the kind of score, where FillPageData
// reads the kind from the packed value.
void QorLeaderBoardHandler::FormatEntryScore(int32_t iRow, bool bIsTime, std::u16string& sOut) const
{
    if (iRow < 0 || static_cast<size_t>(iRow) >= m_Results.aRows.size()) {
        sOut = NoTimeText(bIsTime);
        return;
    }
    const int64_t iValue = RowValue(m_Results.aRows[static_cast<size_t>(iRow)]);
    // The car model sits in the low kModelBits. The sign is dropped before the shift because
    // shifting a negative value right would round it away from zero.
    sOut = FormatScore((iValue < 0 ? -iValue : iValue) >> QorLeaderboardScore::kModelBits, bIsTime);
}

int32_t QorLeaderBoardHandler::GetSelectedRank() const
{
    // The selected rank can lie outside the held rows while the next page is being read; callers
    // then get -1.
    if (m_Results.aRows.empty() || m_iSelectedRank == -1 || RowOfRank(m_iSelectedRank) < 0)
        return -1;
    return m_iSelectedRank;
}

void QorLeaderBoardHandler::ShowSelectedPlayerProfile()
{
    const int32_t iRow = RowOfRank(m_iSelectedRank);
    if (m_Results.iTotal <= 0 || m_iSelectedRank == -1 || iRow < 0)
        return;
    const GameEngine* pEngine = GameEngine::s_pInstance;
    ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr;
    if (pProfile && pProfile->IsUserOnline(0)) {
        if (auto* pDesktop = dynamic_cast<ProfileWin32*>(pProfile))
            pDesktop->ShowGamerCard(m_Results.aRows[static_cast<size_t>(iRow)].uUserId);
        return;
    }
    // Being offline is reported as a failed read, so ManageRetrieve's failed branch handles it
    // through ShowRetrieveError.
    m_iRetrieveState = kStateFailed;
    m_iErrorCode = LB_ERROR_USER_NOT_CONNECTED;
}

void QorLeaderBoardHandler::DownloadSelectedGhost()
{
    const int32_t iRow = RowOfRank(m_iSelectedRank);
    if (m_Results.iTotal <= 0 || m_iSelectedRank == -1 || iRow < 0)
        return;
    const LeaderBoardRow& row = m_Results.aRows[static_cast<size_t>(iRow)];
    // Score and kind are taken now because the selection or the rows may have changed by the time
    // ValidateDownloadedGhost needs them.
    m_bDownloadedEntryIsTime = QorLeaderboardScore::Unpack(RowValue(row), m_iDownloadedEntryScore);
    m_DownloadedGhost.Clear(); // the row the menu noted stays
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    const int32_t iBoard = GetBoardId(m_eTable, m_iTableType);
    // A missing service or a board id out of range gives request id 0, which ManageRetrieve treats
    // as a connection error.
    m_uReadRequestId =
        (pService && iBoard >= 0 && iBoard < kBoardCount)
            ? pService->RetrieveGameData(iBoard, row.uUserId, QorGhostData::kMaxBlobBytes)
            : 0;
    m_fRetrieveTimer = 0.f;
    m_iRetrieveState = kStateRetrieving;
    m_bGhostDownloadRunning = true;
    if (!m_bErrorPromptShowing)
        MessageBoxManager::GetInstance()->PopMessageBox(Brenmor::StringId("DownloadGhost"));
}

void QorLeaderBoardHandler::OnNoGhostDataClosed()
{
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    if (pBoxes->IsMessagePoped(MessageBoxManager::kDefaultLayer))
        pBoxes->HideMessageBox(MessageBoxManager::kDefaultLayer);
    // The rows read before the ghost are still held, so the board goes back to ready without
    // another read.
    m_iRetrieveState = kStateReady;
    m_bErrorPromptShowing = false;
}

// Also drops the row details noted by the menu, which DownloadSelectedGhost keeps; the
// refused-watch note stays.
void QorLeaderBoardHandler::ClearDownloadedGhost()
{
    m_DownloadedGhost.Clear();
    m_iDownloadedGhostScore = 0;
    m_sDownloadedGhostPlayerName.clear();
    m_uDownloadedGhostPlayerId = 0;
    m_iGhostTime = 0;
}

bool QorLeaderBoardHandler::TellRefusedGhost(WatchOrigin eScreen)
{
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    // While another prompt stands the note is kept, so a later call can still tell the player.
    if (eScreen == WatchOrigin::None || m_eRefusedGhostOrigin != eScreen || !pBoxes || pBoxes->IsAMessageBoxPoped())
        return false;
    m_eRefusedGhostOrigin = WatchOrigin::None;
    QMU_LOG(Brenmor::Core::LOG_INFO, 1, "screen %s: the ghost could not be watched on its stage; the player is told",
            eScreen == WatchOrigin::WeeklyEvent ? "weekly event" : "leaderboards");
    pBoxes->PopMessageBox(Brenmor::StringId(kGhostRefusedBox));
    return true;
}

bool QorLeaderBoardHandler::ValidateGhost(const QorGhostData& ghost, int64_t iEntryScore, bool bEntryIsTime,
                                          uint32_t uCarCount)
{
    static constexpr const char* kFunction = "QorLeaderBoardHandler::ValidateDownloadedGhost";
    if (!ghost.GetData() || !ghost.IsValid())
        return false;
    const int32_t iCar = ghost.GetGhostCarIndex();
    // The sign is tested before the cast, which would turn a negative index into a large unsigned
    // one. A car count of 0 refuses every ghost.
    if (iCar < 0 || static_cast<uint32_t>(iCar) >= uCarCount) {
        QOR_LB_LOG(Brenmor::Core::LOG_ERROR, kFunction, "The ghost's car %d is not one of the %u cars", iCar, uCarCount);
        return false;
    }
    if (ghost.IsLegacyFormat() && !ghost.HasUsableLegacySamples())
        return false; // logged by the ghost
    if (!bEntryIsTime)
        return true;
    const float fTime = ghost.GetGhostTime();
    // Converting a NaN, an infinity or a float beyond the int64 range to an integer is undefined,
    // so these are refused before the cast below.
    if (!std::isfinite(fTime) || std::fabs(fTime) > 1.e12f)
        return false;
    const int64_t iGhostMs = static_cast<int64_t>(fTime);
    const int64_t iDifference = iGhostMs > iEntryScore ? iGhostMs - iEntryScore : iEntryScore - iGhostMs;
    // For an entry of 95000 ms, a ghost of 105000 ms differs by exactly 10000 and passes, while
    // 105001 ms is refused.
    if (iDifference > kGhostTimeTolerance) {
        QOR_LB_LOG(Brenmor::Core::LOG_ERROR, kFunction, "The ghost's time %lld ms is %lld ms from its entry's",
                   static_cast<long long>(iGhostMs), static_cast<long long>(iDifference));
        return false;
    }
    return true;
}

bool QorLeaderBoardHandler::ValidateDownloadedGhost() const
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // Without a race manager the car count is 0, so no downloaded ghost passes.
    return ValidateGhost(m_DownloadedGhost, m_iDownloadedEntryScore, m_bDownloadedEntryIsTime,
                         pRaces ? pRaces->GetCarCount() : 0u);
}
