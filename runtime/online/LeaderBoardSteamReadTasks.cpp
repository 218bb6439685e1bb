// The backend's reading tasks: a board's entries by range, around the user or among
// friends, and the ghost attached to another player's entry.
#include <algorithm>

#include "platform/core/Log.h"
#include "runtime/online/LeaderBoardSteamTasks.h"

namespace Brenmor::Game {

namespace {

// What the main thread reads out of a downloaded set for the worker.
struct DownloadedRows {
    // Starts true so that a digest which never ran is not taken for a logged-off user; the digest
    // overwrites it with what the platform says.
    bool bLoggedOn = true;
    LeaderBoardResults results;
};

} // namespace

// ---- Entries download ----

LeaderBoardSteam::LeaderboardRetrieveTask::LeaderboardRetrieveTask(LeaderBoardSteam* pSteam, int32_t iBoard,
                                                                   int32_t iMode, int32_t iStart, int32_t iCount)
    : LeaderBoardSteamTask(E_TASK_READ, pSteam), m_iBoard(iBoard), m_iMode(iMode), m_iStart(iStart), m_iCount(iCount)
{
}

// Works in three stages: the board's handle is looked up, the mode and start are turned into a
// platform range, and one download is awaited. The digest passed to that wait copies the rows into
// shared memory, and they are published from here once every failure has been ruled out.
void LeaderBoardSteam::LeaderboardRetrieveTask::Exec(LeaderBoardBase* pService)
{
    (void)pService;
    const char* const pExec = "Brenmor::Game::LeaderBoardSteam::LeaderboardRetrieveTask::Exec";
    m_iStatus = LB_STATUS_IN_PROGRESS;
    m_iError = LB_ERROR_NONE;
    // Refused before any platform call; the range arithmetic below relies on a count of at least
    // 1.
    if (m_iCount < 1) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pExec, "leaderboard read of %d entries refused", m_iCount);
        Fail(LB_ERROR_DATA_ERROR);
        return;
    }
    SteamLeaderboard_t hBoard = 0;
    // False means cancelled, a handle of 0 means failed. LookUp has already set status and error
    // in both cases, so returning is enough.
    if (!LookUp(m_iBoard, hBoard, pExec) || hBoard == 0)
        return;

    // One download asks for at most a page of the platform's; at most 20 rows are kept.
    const int32_t iMode = m_iMode == LB_READ_AROUND_USER || m_iMode == LB_READ_FRIENDS ? m_iMode : LB_READ_GLOBAL;
    const int32_t iCount = std::min(m_iCount, kMaxRequested);
    int32_t iStart = m_iStart;
    if (iMode == LB_READ_GLOBAL && iStart == kFromEnd) {
        // The last iCount ranks of the board, as its lookup or last download counted them.
        auto pTotal = std::make_shared<std::atomic<int>>(0);
        // The counter is shared with the posted call, so the call still writes to live memory if a
        // cancel ends this wait first.
        if (!m_pSteam->RunOnMainThread(m_pLink, [pTotal, hBoard]() {
                ISteamUserStats* pStats = SteamUserStats();
                pTotal->store(pStats ? pStats->GetLeaderboardEntryCount(hBoard) : 0);
            })) {
            EndCancelled();
            return;
        }
        // With 250 entries and a count of 10 this gives 241, so the range is 241 to 250. An empty
        // board gives -9, which the clamp below raises to 1.
        iStart = pTotal->load() - iCount + 1;
    }
    // Ranks and friends positions count from 1: a read of a count from the top starts there.
    if (iMode != LB_READ_AROUND_USER)
        iStart = std::max(iStart, 1);
    ELeaderboardDataRequest eRequest = k_ELeaderboardDataRequestGlobal;
    int iRangeStart = iStart;
    // The sum is made in 64 bits because a friends read from the end still carries kFromEnd as its
    // start here, and adding the count to that would overflow 32 bits.
    int iRangeEnd = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(iStart) + iCount - 1, INT32_MAX));
    // Offsets are relative to the user, who sits at 0, and m_iStart plays no part. A count of 10
    // gives -5 to 4 and a count of 5 gives -2 to 2, so the user is counted in both.
    if (iMode == LB_READ_AROUND_USER) {
        eRequest = k_ELeaderboardDataRequestGlobalAroundUser;
        iRangeStart = -(iCount / 2);
        iRangeEnd = iCount % 2 == 0 ? iCount / 2 - 1 : iCount / 2;
    } else if (iMode == LB_READ_FRIENDS) {
        // The platform returns the whole friends list for this request and ignores the range, so
        // the digest has to cut out the wanted positions itself.
        eRequest = k_ELeaderboardDataRequestFriends;
    }

    auto pRows = std::make_shared<DownloadedRows>();
    const bool bFriends = iMode == LB_READ_FRIENDS;
    const bool bFriendsFromEnd = bFriends && m_iStart == kFromEnd;
    // Reads the downloaded set through the platform interfaces, which the worker must not call
    // itself. It captures by value and writes only to the shared rows, so it depends on nothing on
    // the worker's stack.
    auto digest = [pRows, hBoard, bFriends, bFriendsFromEnd, iStart, iCount](const LeaderboardScoresDownloaded_t& set,
                                                                             bool bIOFailure) {
        ISteamUser* pUser = SteamUser();
        // Recorded before the early return below, so that a failed download can still be told
        // apart from a lost login.
        pRows->bLoggedOn = pUser && pUser->BLoggedOn();
        ISteamUserStats* pStats = SteamUserStats();
        if (bIOFailure || !pStats)
            return;
        const int32_t iEntries = std::max(set.m_cEntryCount, 0);
        const int32_t iUsable = std::min(iEntries, kMaxRows);
        // Friends: positions S to S + C - 1 of the whole list (the last C when from the end).
        const int32_t iFirstPosition = bFriendsFromEnd ? std::max(iEntries - iCount + 1, 1) : iStart;
        // List positions count from 1 and entry indices from 0. Friends from position 3 with a
        // count of 5, out of 12, read indices 2 to 6. For the other modes the platform has already
        // applied the range, so reading starts at index 0.
        int32_t iFirst = bFriends ? iFirstPosition - 1 : 0;
        int32_t iLast = bFriends ? static_cast<int32_t>(std::min<int64_t>(iUsable - 1,
                                                                          static_cast<int64_t>(iFirstPosition) + iCount - 2))
                                 : iUsable - 1;
        iFirst = std::max(iFirst, 0);
        const CSteamID self = pUser ? pUser->GetSteamID() : CSteamID();
        ISteamFriends* pFriends = SteamFriends();
        LeaderBoardResults& results = pRows->results;
        for (int32_t i = iFirst; i <= iLast; ++i) {
            LeaderboardEntry_t entry;
            // An entry that cannot be read is left out and the others are still delivered.
            if (!pStats->GetDownloadedLeaderboardEntry(set.m_hSteamLeaderboardEntries, i, &entry, nullptr, 0))
                continue;
            LeaderBoardRow row;
            row.uUserId = entry.m_steamIDUser.ConvertToUint64();
            row.bLocal = entry.m_steamIDUser == self;
            const char* pName = pFriends ? pFriends->GetFriendPersonaName(entry.m_steamIDUser) : nullptr;
            row.sName = pName ? pName : "";
            // This is the rank on the whole board, also in a friends read, where it differs from
            // the position in the list.
            row.iRank = entry.m_nGlobalRank;
            row.aColumns.push_back(LeaderBoardColumn::Int32(entry.m_nScore));
            results.aRows.push_back(std::move(row));
        }
        // For friends the total is the length of the friends list; otherwise it is the size of the
        // whole board, not of the downloaded range.
        results.iTotal = bFriends ? iEntries : pStats->GetLeaderboardEntryCount(hBoard);
        if (!results.aRows.empty()) {
            // Friends results are numbered by list position, the others by global rank: five
            // friends from position 3 give 3 to 7. Without rows both fields keep their defaults.
            results.iFirstRank = bFriends ? iFirstPosition : results.aRows.front().iRank;
            results.iLastRank = results.iFirstRank + static_cast<int32_t>(results.aRows.size()) - 1;
        }
    };
    LeaderboardScoresDownloaded_t set;
    bool bIOFailure = true;
    if (!m_pSteam->CallAndWait<LeaderboardScoresDownloaded_t>(
            m_pLink,
            [hBoard, eRequest, iRangeStart, iRangeEnd]() -> SteamAPICall_t {
                ISteamUserStats* pStats = SteamUserStats();
                return pStats ? pStats->DownloadLeaderboardEntries(hBoard, eRequest, iRangeStart, iRangeEnd)
                              : k_uAPICallInvalid;
            },
            set, bIOFailure, digest)) {
        EndCancelled();
        return;
    }
    // Tested ahead of the I/O failure, so that having no entries while logged off is reported as a
    // connection error and not as bad data or an empty board.
    if (set.m_cEntryCount <= 0 && !pRows->bLoggedOn) {
        Fail(LB_ERROR_CONNECTION_ERROR);
        return;
    }
    if (bIOFailure) {
        Fail(LB_ERROR_DATA_ERROR);
        return;
    }
    // Logging has to come first, because publishing moves the rows away.
    LogLeaderBoardResults(pRows->results);
    m_pSteam->PublishResults(std::move(pRows->results));
    // Set last, so that the status turns OK only after the results have been handed over.
    m_iStatus = LB_STATUS_OK;
}

// ---- Ghost download ----

LeaderBoardSteam::LeaderboardRetrieveGameDataTask::LeaderboardRetrieveGameDataTask(LeaderBoardSteam* pSteam,
                                                                                   int32_t iBoard, uint64_t uUserId,
                                                                                   size_t uMaxBytes)
    : LeaderBoardSteamTask(E_TASK_READ_GAME_DATA, pSteam), m_iBoard(iBoard), m_uUserId(uUserId), m_uMaxBytes(uMaxBytes)
{
}

// Gets the file in three dependent steps: the user's entry gives the attachment's handle, the
// handle is downloaded, and the content is then read on the main thread into shared memory. Each
// step ends the task on failure, so the data is handed over only when the whole file was read.
void LeaderBoardSteam::LeaderboardRetrieveGameDataTask::Exec(LeaderBoardBase* pService)
{
    (void)pService;
    const char* const pExec = "Brenmor::Game::LeaderBoardSteam::LeaderboardRetrieveGameDataTask::Exec";
    m_iStatus = LB_STATUS_IN_PROGRESS;
    m_iError = LB_ERROR_NONE;
    SteamLeaderboard_t hBoard = 0;
    if (!LookUp(m_iBoard, hBoard, pExec) || hBoard == 0)
        return;

    struct EntryRead {
        bool bLoggedOn = true;
        // Says whether the entry below was filled in; its fields must not be read while this is
        // false.
        bool bRead = false;
        LeaderboardEntry_t entry;
    };
    auto pEntry = std::make_shared<EntryRead>();
    const CSteamID user(m_uUserId);
    LeaderboardScoresDownloaded_t set;
    bool bIOFailure = true;
    if (!m_pSteam->CallAndWait<LeaderboardScoresDownloaded_t>(
            m_pLink,
            [hBoard, user]() -> SteamAPICall_t {
                ISteamUserStats* pStats = SteamUserStats();
                // The id is captured by value, so the address passed here points into the posted
                // call itself and not at the worker's stack.
                return pStats ? pStats->DownloadLeaderboardEntriesForUsers(hBoard, &user, 1) : k_uAPICallInvalid;
            },
            set, bIOFailure,
            [pEntry](const LeaderboardScoresDownloaded_t& downloaded, bool bFailure) {
                ISteamUser* pUser = SteamUser();
                pEntry->bLoggedOn = pUser && pUser->BLoggedOn();
                ISteamUserStats* pStats = SteamUserStats();
                // One user was asked for, so the entry can only be at index 0.
                if (!bFailure && pStats)
                    pEntry->bRead = pStats->GetDownloadedLeaderboardEntry(downloaded.m_hSteamLeaderboardEntries, 0,
                                                                          &pEntry->entry, nullptr, 0);
            })) {
        EndCancelled();
        return;
    }
    // As in the entries download, a missing login is reported ahead of a general I/O failure.
    if (set.m_cEntryCount <= 0 && !pEntry->bLoggedOn) {
        Fail(LB_ERROR_CONNECTION_ERROR);
        return;
    }
    if (bIOFailure) {
        Fail(LB_ERROR_DATA_ERROR);
        return;
    }
    // No entry for that user is no attachment either.
    const UGCHandle_t hFile = pEntry->bRead ? pEntry->entry.m_hUGC : k_UGCHandleInvalid;
    // The platform also gives this handle for an entry that has no file attached, so both cases
    // end with the same error.
    if (hFile == k_UGCHandleInvalid) {
        Fail(LB_ERROR_ATTACHMENT_NOT_FOUND);
        return;
    }

    RemoteStorageDownloadUGCResult_t downloaded;
    if (!m_pSteam->CallAndWait<RemoteStorageDownloadUGCResult_t>(
            m_pLink,
            [hFile]() -> SteamAPICall_t {
                ISteamRemoteStorage* pStorage = SteamRemoteStorage();
                return pStorage ? pStorage->UGCDownload(hFile, 0) : k_uAPICallInvalid;
            },
            downloaded, bIOFailure)) {
        EndCancelled();
        return;
    }
    if (bIOFailure || downloaded.m_eResult != k_EResultOK) {
        Fail(LB_ERROR_DATA_ERROR);
        return;
    }

    // The size is checked against the caller's cap before anything is allocated.
    struct Content {
        bool bOk = false;
        int32_t iSize = 0;
        std::vector<uint8_t> bytes;
    };
    auto pContent = std::make_shared<Content>();
    const size_t uMaxBytes = m_uMaxBytes;
    // The details and the bytes are fetched in one posted call, so the size check and the read
    // belong to the same visit to the main thread.
    if (!m_pSteam->RunOnMainThread(m_pLink, [pContent, hFile, uMaxBytes]() {
            ISteamRemoteStorage* pStorage = SteamRemoteStorage();
            if (!pStorage)
                return;
            uint32_t uAppId = 0;
            char* pName = nullptr;
            int32_t iSize = 0;
            CSteamID owner;
            if (!pStorage->GetUGCDetails(hFile, &uAppId, &pName, &iSize, &owner))
                return;
            // Stored before the check so that the error line below can show the refused size; it
            // stays 0 when the details are unavailable.
            pContent->iSize = iSize;
            // The sign is tested before the cast, since a negative size would otherwise turn into
            // a huge unsigned one.
            if (iSize <= 0 || static_cast<size_t>(iSize) > uMaxBytes) {
                pStorage->UGCRead(hFile, nullptr, 0, 0, k_EUGCRead_Close); // drop the downloaded copy
                return;
            }
            pContent->bytes.resize(static_cast<size_t>(iSize));
            const int32_t iRead = pStorage->UGCRead(hFile, pContent->bytes.data(), iSize, 0, k_EUGCRead_Close);
            // A short read counts as a failure: 900 bytes out of 1000 are not handed on.
            pContent->bOk = iRead == iSize;
        })) {
        EndCancelled();
        return;
    }
    if (!pContent->bOk) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pExec, "attached file of %d bytes refused (at most %zu, whole read needed)",
                   pContent->iSize, uMaxBytes);
        Fail(LB_ERROR_DATA_ERROR);
        return;
    }
    // The request id ties the bytes to this request. They are moved, so pContent holds no data
    // afterwards, and the status turns OK only after the handover.
    m_pSteam->SetDownloadedGameData(m_uRequestId, std::move(pContent->bytes));
    m_iStatus = LB_STATUS_OK;
}

} // namespace Brenmor::Game
