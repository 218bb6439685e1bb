// The handler's board viewing: entering and leaving a table, the reads and their state,
// paging and selection, the page rows, a row's profile and ghost, and the weekly scores.
// Rows come from the service and are outside input: every row index is checked against the
// rows actually held.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/common/QorMemberCallback.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderBoardHandlerLog.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/WString.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/online/LeaderBoardService.h"

using namespace Brenmor::Game;

namespace {

// Drives a board from entry to rows on screen. Entering, or changing the table or filter, resets
// the paging state and raises m_bRetrieveNeeded; StartRetrieve sends the matching request and
// notes its id, and ManageRetrieve polls that id until it succeeds, fails or times out. Finished
// rows go to LocatePlayerRow, or to OnWeeklyReadDone while a weekly score is pending. Board reads,
// ghost downloads and weekly reads share one request id, one state and one timer, so a new request
// replaces the one being followed.
std::u16string Ascii(const std::string& sText) { return Brenmor::Core::Utf8ToWide(sText); }

} // namespace

std::u16string QorLeaderBoardHandler::NoTimeText(bool bIsTime)
{
    return bIsTime ? Ascii(QMUUtils::FormatTimeMs(-1)) : u"-";
}

std::u16string QorLeaderBoardHandler::FormatScore(int64_t iScore, bool bIsTime)
{
    // Clamped because both the time formatter's argument and "%i" take an int; a larger score
    // shows as the int limit instead of wrapping.
    const int iClamped = static_cast<int>(std::clamp<int64_t>(iScore, INT32_MIN, INT32_MAX));
    if (bIsTime)
        return Ascii(QMUUtils::FormatTimeMs(iClamped));
    char acText[16];
    std::snprintf(acText, sizeof(acText), "%i", iClamped);
    return Ascii(acText);
}

int32_t QorLeaderBoardHandler::RowOfRank(int32_t iRank) const
{
    // Assumes the held rows have consecutive ranks from iFirstRank: with ten rows from rank 11,
    // rank 15 is row 4 and rank 21 gives -1. The subtraction is done in 64 bits so that extreme
    // ranks cannot overflow.
    const int64_t iRow = static_cast<int64_t>(iRank) - m_Results.iFirstRank;
    return (iRow >= 0 && iRow < static_cast<int64_t>(m_Results.aRows.size())) ? static_cast<int32_t>(iRow) : -1;
}

void QorLeaderBoardHandler::CancelCurrentRead()
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (!pService || !pService->IsStarted())
        return;
    // The read followed is the one asked to stop, running or still waiting (behind a write,
    // or while an older read ends: that one goes on). It ends stopped, not failed: nothing
    // went wrong that the player must be told of (the loading prompt's button, a board or
    // filter changed meanwhile).
    if (m_iRetrieveState == kStateRetrieving && m_uReadRequestId != 0) {
        pService->RequestCancel(m_uReadRequestId);
        // ManageRetrieve compares this id with the request that ended, to tell a stopped read from
        // a failed one.
        m_uStoppedReadId = m_uReadRequestId;
        return;
    }
    // None followed: whatever read runs at the service's next update, or the read still
    // waiting for the worker when none runs; a running write is never asked to stop.
    const auto isRead = [](int32_t iKind) { return iKind == E_TASK_READ || iKind == E_TASK_READ_GAME_DATA; };
    const int32_t iKind = pService->GetCurrentTaskKind();
    if (isRead(iKind) || (iKind < 0 && isRead(pService->GetPendingTaskKind())))
        pService->RequestCancel();
}

// ---- Entering and leaving ----

void QorLeaderBoardHandler::TryEnterLeaderBoard(int32_t eTable, int32_t iTableType)
{
    if (!IsUploadInProgress()) {
        EnterLeaderBoard(eTable, iTableType);
        return;
    }
    // One deferred entry is held, so a second call made during the upload replaces the first.
    m_eDeferredTable = eTable;
    m_iDeferredTableType = iTableType;
    m_bDeferredEntry = true;
    const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const uint8_t uFlag = (pGui && pGui->IsInGameMenuBlocked()) ? 1 : 0;
    MessageBoxManager::GetInstance()->PopMessageBox(kPromptLayer, Brenmor::StringId("LoadingInProgressCancel"), uFlag,
                                                    nullptr, nullptr);
}

void QorLeaderBoardHandler::EnterLeaderBoard(int32_t eTable, int32_t iTableType)
{
    m_bEntered = true;
    m_bErrorPromptShowing = false;
    m_iErrorCode = LB_ERROR_NONE;
    QOR_LB_LOG(Brenmor::Core::LOG_INFO, "QorLeaderBoardHandler::EnterLeaderBoard",
               "Entering leaderboard table %s, table type %i", QorLeaderboardTable(eTable).GetName(), iTableType);
    // The weekly flags have to go before the board is read: left set, they would send its rows to
    // OnWeeklyReadDone and keep StartRetrieve from showing the loading prompt.
    if (IsWeeklyScoreRequestPending()) {
        CancelCurrentRead();
        m_bTopScoreRequested = false;
        m_bPlayerScoreRequested = false;
    }
    // The mode is set before the table because SetTable turns a leftover kModeGlobalPage into
    // kModeAroundPlayer, and a newly entered board should open on the global list.
    SetRetrieveMode(kModeGlobal);
    SetTable(eTable, iTableType);
}

// Resets the handler's own flags and hides the default layer's prompt; no request is cancelled
// here. The table and type are kept, which ReenterLeftTable relies on.
void QorLeaderBoardHandler::ExitLeaderBoard()
{
    m_bEntered = false;
    m_bTopScoreRequested = false;
    m_bPlayerScoreRequested = false;
    m_bAwaitingUpload = false;
    m_bWeeklyUpload = false;
    m_bCongratulationShowing = false;
    m_bScoreWriteSucceeded = false;
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    if (pBoxes->IsMessagePoped(MessageBoxManager::kDefaultLayer))
        pBoxes->HideMessageBox(MessageBoxManager::kDefaultLayer);
    m_bRetryPromptShowing = false;
    m_bErrorPromptShowing = false;
}

bool QorLeaderBoardHandler::ReenterLeftTable()
{
    // A deferred entry counts as entered, so a view calling this repeatedly does not queue it
    // again or pop the waiting prompt again.
    if (m_bEntered || m_bDeferredEntry)
        return false;
    TryEnterLeaderBoard(m_eTable, m_iTableType);
    return true;
}

void QorLeaderBoardHandler::ExitLeaderBoardWithSound()
{
    ExitLeaderBoard();
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
}

void QorLeaderBoardHandler::SetRetrieveMode(int32_t iMode)
{
    // The cancel must come before the state is set to idle below: CancelCurrentRead picks out the
    // followed request only in kStateRetrieving.
    if (m_iRetrieveState == kStateRetrieving)
        CancelCurrentRead();
    m_bRetrieveNeeded = true;
    m_iRequestedStartRank = 1;
    m_iPageFirstRank = 1;
    m_iRetrieveMode = std::clamp<int32_t>(iMode, kModeFriends, kModeGlobalPage);
    m_iRetrieveState = kStateIdle;
    // With no rank selected, ManageRetrieve lets LocatePlayerRow choose the selection once the new
    // rows arrive.
    m_iSelectedRank = -1;
}

void QorLeaderBoardHandler::SetTable(int32_t eTable, int32_t iTableType)
{
    if (m_iRetrieveState == kStateRetrieving) {
        m_bGhostDownloadRunning = false;
        CancelCurrentRead();
    }
    // kModeGlobalPage means the player had moved away from his own row, a place that has no
    // meaning on another board, so the new one opens around him again.
    if (m_iRetrieveMode == kModeGlobalPage)
        m_iRetrieveMode = kModeAroundPlayer;
    m_eTable = eTable;
    m_iTableType = iTableType;
    // Called even though the mode is unchanged, for its reset of the paging, the selection and the
    // read flag.
    SetRetrieveMode(m_iRetrieveMode);
}

// ---- Reads ----

void QorLeaderBoardHandler::StartRetrieve()
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    const int32_t iBoard = GetBoardId(m_eTable, m_iTableType);
    const int32_t iFirst = std::max(m_iRequestedStartRank, 1);
    // Both ends of the range are included: a start rank of 11 with a window of 10 reads ranks 11
    // to 20.
    const int32_t iLast = iFirst + m_iRetrieveWindow - 1;
    uint32_t uId = 0;
    if (!pService || iBoard < 0 || iBoard >= kBoardCount) {
        QOR_LB_LOG(Brenmor::Core::LOG_ERROR, "QorLeaderBoardHandler::StartRetrieve",
                   "No leaderboard to read for table %d type %d", m_eTable, m_iTableType);
    } else if (m_iRetrieveMode == kModeFriends) {
        uId = pService->RetrieveFriendsRange(iBoard, iFirst, iLast);
    } else if (m_iRetrieveMode == kModeAroundPlayer) {
        // The requested start rank is not used here; the service finds the player's place, and
        // LocatePlayerRow takes the first rank from the results.
        uId = pService->RetrieveAroundUser(iBoard, kAroundPlayerCount);
    } else {
        uId = pService->RetrieveRange(iBoard, iFirst, iLast);
    }
    m_uReadRequestId = uId; // 0 reads as a failed read
    m_fRetrieveTimer = 0.f;
    // Set even when no request could be made, so that the id of 0 goes through ManageRetrieve's
    // usual error handling.
    m_iRetrieveState = kStateRetrieving;
    m_bGhostDownloadRunning = false;
    // Weekly scores are read without a loading prompt, and an error prompt already showing is not
    // covered by one.
    if (!m_bErrorPromptShowing && !IsWeeklyScoreRequestPending()) {
        const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        const uint8_t uFlag = (pGui && pGui->IsInGameMenuBlocked()) ? 1 : 0;
        MessageBoxManager::GetInstance()->PopMessageBox(kPromptLayer, Brenmor::StringId("LoadingInProgressCancel"),
                                                        uFlag, nullptr, nullptr);
    }
}

// Follows the current request by one step per call. A failed state goes to ShowRetrieveError, a
// ready one takes down the prompt on kPromptLayer, and an idle one does nothing.
void QorLeaderBoardHandler::ManageRetrieve()
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    if (m_iRetrieveState == kStateFailed) {
        ShowRetrieveError();
        return;
    }
    if (m_iRetrieveState == kStateReady) {
        if (pBoxes->IsMessagePoped(kPromptLayer))
            pBoxes->HideMessageBox(kPromptLayer);
        return;
    }
    if (m_iRetrieveState != kStateRetrieving)
        return;
    LeaderBoardRequestState state;
    if (pService && m_uReadRequestId != 0) {
        state = pService->GetRequestState(m_uReadRequestId);
    } else {
        state.iStatus = LB_STATUS_ERROR;
        state.iError = LB_ERROR_CONNECTION_ERROR;
    }
    if (state.iStatus == LB_STATUS_OK) {
        // A success forgets the last error told, so the same failure is logged as an error again
        // if it comes back.
        m_iLastToldReadError = LB_ERROR_NONE;
        if (m_bGhostDownloadRunning) {
            const std::vector<uint8_t> bytes = pService->TakeDownloadedGameData(m_uReadRequestId);
            // An empty download leaves the ghost cleared by DownloadSelectedGhost, and the check
            // below then refuses it.
            if (!bytes.empty())
                m_DownloadedGhost.SetData(bytes.data(), bytes.size()); // refuses (logged) a blob over the cap
        } else {
            // Rows are replaced only by a row read, so the board stays in place while a ghost
            // downloads.
            m_Results = pService->GetResults();
        }
        if (IsWeeklyScoreRequestPending()) {
            OnWeeklyReadDone();
            return;
        }
        if (m_bGhostDownloadRunning && !ValidateDownloadedGhost()) {
            QOR_LB_LOG(Brenmor::Core::LOG_ERROR, "QorLeaderBoardHandler::ManageLeaderBoard",
                       "The downloaded ghost (%d bytes) does not fit its entry: discarded", m_DownloadedGhost.GetSize());
            m_DownloadedGhost.Clear();
            m_iRetrieveState = kStateFailed;
            // This code marks a refused ghost rather than a failed board read; FillPageData goes
            // on showing the held rows for it.
            m_iErrorCode = LB_ERROR_ATTACHMENT_NOT_FOUND;
        } else {
            m_iRetrieveState = kStateReady;
        }
        // Noted before the flag is cleared on the next line, because a finished ghost download
        // must not move the selection.
        const bool bRowsRead = !m_bGhostDownloadRunning;
        m_bGhostDownloadRunning = false;
        if (bRowsRead && m_iSelectedRank == -1)
            LocatePlayerRow();
    } else if (state.iStatus == LB_STATUS_ERROR) {
        // The test for 0 matters because m_uStoppedReadId is 0 when nothing was stopped; without
        // it, a request that could not be made would pass for a stopped one.
        const bool bStopped = m_uReadRequestId != 0 && m_uReadRequestId == m_uStoppedReadId;
        // A failure is an error once per cause: reads failing again for the same reason (the
        // platform away, read after read as the player browses) go to the log only, until a
        // read succeeds.
        const bool bTold = !bStopped && state.iError == m_iLastToldReadError;
        QOR_LB_LOG(bStopped || bTold ? Brenmor::Core::LOG_INFO : Brenmor::Core::LOG_ERROR,
                   "QorLeaderBoardHandler::ManageLeaderBoard", "The leaderboard %s %u %s (error %d)",
                   m_bGhostDownloadRunning ? "ghost download" : "read", m_uReadRequestId,
                   bStopped ? "was stopped" : "failed", state.iError);
        // A stop is not remembered as an error told, so it cannot hide a real failure that
        // follows.
        if (!bStopped)
            m_iLastToldReadError = state.iError;
        m_uStoppedReadId = 0;
        if (IsWeeklyScoreRequestPending()) {
            // Both texts fall back to the no-time text and both flags clear, so a screen waiting
            // for the weekly scores is released.
            m_sTopScoreText = NoTimeText(m_bWeeklyScoresAreTimes);
            m_sPlayerScoreText = m_sTopScoreText;
            m_bTopScoreRequested = false;
            m_bPlayerScoreRequested = false;
            return;
        }
        m_iRetrieveState = kStateFailed;
        m_iErrorCode = state.iError;
        if (bStopped) {
            // A stopped read is no fault of the connection: the board is left without the
            // error prompt ("UserAccess" would tell the player the leaderboards are out of
            // reach), where closing that prompt would have led.
            m_bGhostDownloadRunning = false;
            m_bRetrieveNeeded = false;
            m_bEntered = false;
            m_bErrorPromptShowing = false;
            // The layer is shared with the upload and retry prompts, so the box is hidden only
            // when it is the loading one.
            if (const QMUMessageBoxContainer* pWaiting = pBoxes->GetMessageBox(kPromptLayer);
                pWaiting && pWaiting->IsShown() && pWaiting->GetId() == Brenmor::StringId("LoadingInProgressCancel"))
                pBoxes->HideMessageBox(kPromptLayer);
        }
    } else {
        // a read waiting behind an upload counts too: no read may keep the screen waiting for ever
        m_fRetrieveTimer += QMUGameContext::GetUnmodifiedTime();
        // StartRetrieve and DownloadSelectedGhost both reset the timer, giving each request its
        // own full timeout.
        if (m_fRetrieveTimer > kRetrieveTimeout) {
            QOR_LB_LOG(Brenmor::Core::LOG_ERROR, "QorLeaderBoardHandler::ManageLeaderBoard",
                       "The leaderboard read did not answer within %.0f s", kRetrieveTimeout);
            m_iRetrieveState = kStateFailed;
            m_iErrorCode = LB_ERROR_CONNECTION_ERROR;
        }
    }
}

void QorLeaderBoardHandler::LocatePlayerRow()
{
    const int32_t iFirst = m_Results.iFirstRank;
    const int32_t iLast = m_Results.iLastRank;
    const int32_t iTotal = m_Results.iTotal;
    m_iRequestedStartRank = std::max(iFirst, 1);
    // The first held rank is the starting choice. It stands for the global modes, and for friends
    // when none of the rows is the player's.
    m_iSelectedRank = m_Results.aRows.empty() ? -1 : m_iRequestedStartRank;
    m_iPageFirstRank = 1;
    if (m_iRetrieveMode == kModeGlobal || m_iRetrieveMode == kModeGlobalPage) {
        // A first rank beyond the board's total cannot be selected, as on a board with no entries.
        if (m_iSelectedRank > iTotal)
            m_iSelectedRank = -1;
        return;
    }
    // Around the player, only his own row may be selected. Without one the rank stays -1 and
    // FillPageData shows the mode's empty text.
    if (m_iRetrieveMode == kModeAroundPlayer)
        m_iSelectedRank = -1;
    if (iTotal <= 0 || iFirst <= 0 || iLast < iFirst)
        return;
    // only the rows held, whatever the last rank claims
    for (size_t i = 0; i < m_Results.aRows.size(); ++i) {
        const int32_t iRank = iFirst + static_cast<int32_t>(i);
        if (iRank > iLast || iRank > iTotal)
            break;
        if (!m_Results.aRows[i].bLocal)
            continue;
        m_iSelectedRank = iRank;
        // For friends the page starts on a whole-page boundary: with a page size of 10, rank 17
        // gives 17 - (16 % 10) = 11. Around the player it starts at the first row read, so the
        // rows above him stay visible.
        m_iPageFirstRank =
            m_iRetrieveMode == kModeAroundPlayer ? iFirst : std::max(iFirst, iRank - ((iRank - 1) % m_iPageSize));
    }
}

// ---- Weekly scores ----

void QorLeaderBoardHandler::GetPlayerAndTopWeeklyScore(bool bScoresAreTimes, int32_t eWeeklyTable)
{
    QOR_LB_LOG(Brenmor::Core::LOG_INFO, "QorLeaderBoardHandler::GetPlayerAndTopWeeklyScore",
               "QorLeaderBoardHandler : Retrieving weekly score from table %i", GetBoardId(eWeeklyTable, 0));
    m_bWeeklyScoresAreTimes = bScoresAreTimes;
    m_bTopScoreRequested = true;
    m_bPlayerScoreRequested = true;
    // Beyond the cancel inside SetTable, this also stops a read that the service is running but
    // the handler no longer follows.
    CancelCurrentRead();
    SetTable(eWeeklyTable, 0);
    // SetTable keeps the filter last used, but the best score is taken from the first row, so the
    // read has to be the global list from rank 1.
    m_iRetrieveMode = kModeGlobal;
    m_iRequestedStartRank = 1;
    m_iPageFirstRank = 1;
    m_iRetrieveState = kStateIdle;
    m_iSelectedRank = -1;
    m_bRetrieveNeeded = true;
}

// Needs one read or two. If the first, from rank 1, holds the player's row, both texts come from
// it; otherwise the best score is stored and a second read around the player supplies his. If that
// one lacks his row too, he gets the no-time text.
void QorLeaderBoardHandler::OnWeeklyReadDone()
{
    // The player's part runs first because a still pending top score marks the first read.
    // Clearing that flag earlier would give him the no-time text without looking around his rank.
    if (m_bPlayerScoreRequested) {
        int32_t iLocalRow = -1;
        for (size_t i = 0; i < m_Results.aRows.size() && iLocalRow < 0; ++i)
            if (m_Results.aRows[i].bLocal)
                iLocalRow = static_cast<int32_t>(i);
        if (iLocalRow >= 0) {
            FormatEntryScore(iLocalRow, m_bWeeklyScoresAreTimes, m_sPlayerScoreText);
            m_bPlayerScoreRequested = false;
        } else if (m_bTopScoreRequested) {
            // This resets the paging state but leaves m_Results alone, so the best score can still
            // be taken from row 0 below.
            SetRetrieveMode(kModeAroundPlayer); // the player's own row is read next
        } else {
            m_sPlayerScoreText = NoTimeText(m_bWeeklyScoresAreTimes);
            m_bPlayerScoreRequested = false;
        }
    }
    if (m_bTopScoreRequested) {
        FormatEntryScore(0, m_bWeeklyScoresAreTimes, m_sTopScoreText); // no row: the no-time text
        m_bTopScoreRequested = false;
    }
}
