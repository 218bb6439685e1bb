// The backend's writing tasks: score uploads with the ghost decision, and the ghost sent as
// an attachment of the user's entries.
#include <climits>
#include <cstdio>

#include "platform/core/Log.h"
#include "runtime/online/LeaderBoardSteamTasks.h"

namespace Brenmor::Game {

void LeaderBoardSteamTask::Cancel()
{
    // The flag must be set before the wake-up, or a woken wait could find it still clear and go on
    // waiting.
    m_pLink->bCancelled.store(true);
    m_pSteam->Wake();
}

// Only records the outcome; the calling Exec has to return by itself right after it.
void LeaderBoardSteamTask::EndCancelled()
{
    m_iStatus = LB_STATUS_ERROR;
    m_iError = LB_ERROR_OTHER;
}

// Does not stop the task: the caller decides whether to return or carry on, as the score upload
// does with its next board. A later failure replaces the error code, and the status stays ERROR.
void LeaderBoardSteamTask::Fail(int32_t iError)
{
    m_iStatus = LB_STATUS_ERROR;
    m_iError = iError;
}

bool LeaderBoardSteamTask::LookUp(int32_t iBoard, SteamLeaderboard_t& hBoard, const char* pLogFunction)
{
    int32_t iLookupError = LB_ERROR_NONE;
    hBoard = m_pSteam->LookUpBoard(m_pLink, *this, iBoard, iLookupError);
    // The flag is tested as well as the error, so a cancel that arrives while the lookup succeeds
    // still ends the task. The handle is cleared so that no caller can go on with it.
    if (IsCancelled() || iLookupError == LB_ERROR_OTHER) {
        hBoard = 0;
        EndCancelled();
        return false;
    }
    if (hBoard == 0) {
        // a lookup of a known board that could not start has told its cause (the platform
        // away, a board without a name): this line only follows it into the log
        const bool bCauseTold =
            iLookupError == LB_ERROR_CONNECTION_ERROR && iBoard >= 0 && iBoard < LeaderBoardSteam::kMaxBoards;
        if (pLogFunction)
            QMU_LOG_FN(bCauseTold ? Core::LOG_INFO : Core::LOG_ERROR, 0, pLogFunction,
                       "Failed to retrieve Steam Leaderboard table with id : %i", iBoard);
        Fail(iLookupError);
    }
    // True is also returned after a failed lookup, so callers must test the handle too. This lets
    // the score upload skip one board while other tasks stop.
    return true;
}

// Begins with OK instead of "in progress": a write that meets no failure needs no further
// assignment, and one Fail along the way is enough to mark the whole write. Only the first entry's
// column count is checked here; the loops of the tasks check every entry, including its type.
bool LeaderBoardSteamTask::StartWrite(const LeaderBoardWriteRequest& request)
{
    m_iStatus = LB_STATUS_OK;
    m_iError = LB_ERROR_NONE;
    if (request.aEntries.empty() || request.aEntries.front().aColumns.size() != 1) {
        Fail(LB_ERROR_DATA_ERROR);
        return false;
    }
    return true;
}

// ---- Score upload ----

LeaderBoardSteam::LeaderboardSaveTask::LeaderboardSaveTask(LeaderBoardSteam* pSteam,
                                                           const LeaderBoardWriteRequest& request)
    : LeaderBoardSteamTask(E_TASK_WRITE, pSteam), m_request(request)
{
    m_iProfileId = request.iProfileId;
}

// Uploads the entries one after the other, each with its own lookup and wait. A board that fails
// marks the task as failed without stopping the rest, while a malformed entry or a cancel ends it
// at once. The ghost is decided after the loop, when the outcome of all boards is known.
void LeaderBoardSteam::LeaderboardSaveTask::Exec(LeaderBoardBase* pService)
{
    (void)pService;
    const char* const pExec = "Brenmor::Game::LeaderBoardSteam::LeaderboardSaveTask::Exec";
    const char* const pOnUpload = "Brenmor::Game::LeaderBoardSteam::LeaderboardSaveTask::OnUploadScore";
    if (!StartWrite(m_request))
        return;
    // The ghost follows only for its own board's entry: that entry's rank and change decide.
    bool bGhostEntryUploaded = false;
    bool bGhostEntryChanged = false;
    int32_t iGhostEntryRank = -1;
    for (const LeaderBoardWriteRequest::BoardEntry& entry : m_request.aEntries) {
        // Entries are checked as they are reached, so boards ahead of a malformed entry have
        // already been uploaded when the task ends here.
        if (entry.aColumns.size() != 1 || entry.aColumns.front().GetType() != LeaderBoardColumn::kInt32) {
            Fail(LB_ERROR_DATA_ERROR);
            return;
        }
        SteamLeaderboard_t hBoard = 0;
        // No function name is passed, so LookUp itself logs nothing for a board that fails here.
        if (!LookUp(entry.iBoardId, hBoard, nullptr))
            return;
        if (hBoard == 0)
            continue; // failed; the next boards are still written
        // The type check above guarantees a 32-bit value, so the narrowing loses nothing.
        const int32_t iScore = static_cast<int32_t>(entry.aColumns.front().GetInt64());
        QMU_LOG_FN(Core::LOG_INFO, 0, pExec, "***STEAM : UploadLeaderboardScore : %i", iScore);
        LeaderboardScoreUploaded_t record;
        bool bIOFailure = true;
        if (!m_pSteam->CallAndWait<LeaderboardScoreUploaded_t>(
                m_pLink,
                [hBoard, iScore]() -> SteamAPICall_t {
                    ISteamUserStats* pStats = SteamUserStats();
                    // The platform keeps the better of the stored and the new score. A worse score
                    // is therefore a successful upload with its change flag at 0, not an error.
                    return pStats ? pStats->UploadLeaderboardScore(hBoard, k_ELeaderboardUploadScoreMethodKeepBest,
                                                                   iScore, nullptr, 0)
                                  : k_uAPICallInvalid;
                },
                record, bIOFailure)) {
            EndCancelled();
            return;
        }
        bool bChanged = false;
        if (bIOFailure || !record.m_bSuccess) {
            Fail(LB_ERROR_CONNECTION_ERROR);
            QMU_LOG_FN(Core::LOG_ERROR, 0, pOnUpload, "***STEAM : Failed to upload score %i", iScore);
        } else {
            bChanged = record.m_bScoreChanged != 0;
            if (bChanged)
                QMU_LOG_FN(Core::LOG_INFO, 0, pOnUpload, "***STEAM : Successfully uploaded score : %i", iScore);
            else
                QMU_LOG_FN(Core::LOG_INFO, 0, pOnUpload, "***STEAM : Score did not change: %i", iScore);
            // The rank is taken over even if the score did not change. With several boards, the
            // last successful upload leaves its rank here.
            m_iNewRank = record.m_nGlobalRankNew;
            m_pSteam->SetLastUploadedRank(record.m_nGlobalRankNew);
        }
        // Kept apart from the other boards' results, so a good rank elsewhere cannot trigger the
        // ghost. A failed upload leaves the rank at -1.
        if (entry.iBoardId == m_request.iGhostBoardId) {
            bGhostEntryUploaded = !bIOFailure && record.m_bSuccess;
            bGhostEntryChanged = bChanged;
            iGhostEntryRank = bGhostEntryUploaded ? record.m_nGlobalRankNew : -1;
        }
    }
    // Nothing in the loop sets the status back to OK, so one failed board out of three makes this
    // false and no ghost is requested, even if the ghost's own board was written.
    m_bScoresWritten = m_iStatus == LB_STATUS_OK;
    const bool bHasGhost = m_request.pGhost && !m_request.pGhost->empty();
    const int32_t iLimit = m_pSteam->GetGhostRankLimit();
    // Ranks count from 1: an unknown rank (-1, or 0) never qualifies.
    if (m_bScoresWritten && bHasGhost && bGhostEntryUploaded && bGhostEntryChanged && iGhostEntryRank >= 1 &&
        static_cast<uint32_t>(iGhostEntryRank) <= static_cast<uint32_t>(iLimit))
        m_pSteam->RequestGhostUpload(m_uRequestId, m_request);
}

// ---- Ghost upload ----

LeaderBoardSteam::LeaderboardSendGameDataTask::LeaderboardSendGameDataTask(LeaderBoardSteam* pSteam,
                                                                           const LeaderBoardWriteRequest& request)
    : LeaderBoardSteamTask(E_TASK_WRITE_GAME_DATA, pSteam), m_request(request)
{
    m_iProfileId = request.iProfileId;
}

// For each board the ghost is written to remote storage, shared to get a handle, and attached to
// the user's entry. Each step needs the result of the one before it. The first failure ends the
// task, and boards handled earlier keep their attachment.
void LeaderBoardSteam::LeaderboardSendGameDataTask::Exec(LeaderBoardBase* pService)
{
    (void)pService;
    const char* const pExec = "Brenmor::Game::LeaderBoardSteam::LeaderboardSendGameDataTask::Exec";
    if (!StartWrite(m_request))
        return;
    const std::shared_ptr<const std::vector<uint8_t>> pGhost = m_request.pGhost;
    // The status is already OK from StartWrite, so a write without a ghost ends as a success.
    if (!pGhost || pGhost->empty())
        return; // nothing to send
    // The storage call takes a signed 32-bit size; a larger one would not survive the cast below.
    if (pGhost->size() > static_cast<size_t>(INT32_MAX)) {
        Fail(LB_ERROR_DATA_ERROR);
        return;
    }
    for (const LeaderBoardWriteRequest::BoardEntry& entry : m_request.aEntries) {
        if (entry.aColumns.size() != 1 || entry.aColumns.front().GetType() != LeaderBoardColumn::kInt32) {
            Fail(LB_ERROR_DATA_ERROR);
            return;
        }
        SteamLeaderboard_t hBoard = 0;
        if (!LookUp(entry.iBoardId, hBoard, pExec) || hBoard == 0)
            return;
        char acName[32];
        // The board id gives each board a file of its own: board 5 uses SavedData5.bat, and a
        // later ghost for it writes to the same name. The longest possible name has 24 characters,
        // so the buffer is large enough.
        std::snprintf(acName, sizeof(acName), "SavedData%d.bat", entry.iBoardId);
        const std::string sName = acName;

        auto pWritten = std::make_shared<std::atomic<bool>>(false);
        // The captured pointer shares ownership of the ghost, so its bytes stay alive for the
        // write even if the task is cancelled and gone.
        if (!m_pSteam->RunOnMainThread(m_pLink, [pWritten, pGhost, sName]() {
                ISteamRemoteStorage* pStorage = SteamRemoteStorage();
                pWritten->store(pStorage && pStorage->FileWrite(sName.c_str(), pGhost->data(),
                                                                 static_cast<int32_t>(pGhost->size())));
            })) {
            EndCancelled();
            return;
        }
        if (!pWritten->load()) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, pExec, "Failed to save Attachement data in the file : %s", sName.c_str());
            Fail(LB_ERROR_DATA_ERROR);
            return;
        }

        RemoteStorageFileShareResult_t shared;
        bool bIOFailure = true;
        if (!m_pSteam->CallAndWait<RemoteStorageFileShareResult_t>(
                m_pLink,
                [sName]() -> SteamAPICall_t {
                    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
                    return pStorage ? pStorage->FileShare(sName.c_str()) : k_uAPICallInvalid;
                },
                shared, bIOFailure)) {
            EndCancelled();
            return;
        }
        // The transport and the platform's own result can fail separately, and the file handle is
        // used only when both are good.
        if (bIOFailure || shared.m_eResult != k_EResultOK) {
            Fail(LB_ERROR_DATA_ERROR);
            return;
        }

        LeaderboardUGCSet_t attached;
        const UGCHandle_t hFile = shared.m_hFile;
        if (!m_pSteam->CallAndWait<LeaderboardUGCSet_t>(
                m_pLink,
                [hBoard, hFile]() -> SteamAPICall_t {
                    ISteamUserStats* pStats = SteamUserStats();
                    return pStats ? pStats->AttachLeaderboardUGC(hBoard, hFile) : k_uAPICallInvalid;
                },
                attached, bIOFailure)) {
            EndCancelled();
            return;
        }
        if (bIOFailure || attached.m_eResult != k_EResultOK) {
            Fail(LB_ERROR_DATA_ERROR);
            return;
        }
    }
}

} // namespace Brenmor::Game
