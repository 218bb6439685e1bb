/*
 * Turns leaderboard and shared-file calls into HTTP requests and keeps what the answers bring for
 * later direct reads. A request method checks its arguments, posts, and returns a call handle at
 * once; the answer handler later fills a result record and queues it under that handle. Order
 * matters: entries must be downloaded before GetDownloadedEntry can read them, a file shared
 * before Attach, and an attached file downloaded before GetDetails or Read. Entry sets, shared
 * files and downloads sit in bounded stores, so an old handle can stop working. The remote storage
 * methods at the end forward to the same stores.
 */
#include "platform/online/steam/PlatformLeaderboards.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformCallbackQueue.h"
#include "platform/online/steam/PlatformRemoteStorage.h"
#include "platform/online/steam/PlatformReplies.h"
#include "platform/online/steam/PlatformSession.h"
#include "platform/online/steam/PlatformUserStats.h"

namespace Brenmor::Platform {

namespace {

std::string BoardPath(SteamLeaderboard_t hBoard) { return "/v1/leaderboards/" + std::to_string(hBoard); }

// Anything other than ascending is sent as descending, so an unexpected value still yields a word
// the request can carry.
const char* SortName(ELeaderboardSortMethod eSort)
{
    return eSort == k_ELeaderboardSortMethodAscending ? "ascending" : "descending";
}

// Both time types have their own word; the plain numeric type and any unexpected value share the
// default.
const char* DisplayName(ELeaderboardDisplayType eDisplay)
{
    switch (eDisplay) {
    case k_ELeaderboardDisplayTypeTimeSeconds: return "time_seconds";
    case k_ELeaderboardDisplayTypeTimeMilliSeconds: return "time_milliseconds";
    default: return "numeric";
    }
}

// The service's ranges: a global page from rank 1, a window of at most 100 around the user.
constexpr int kMaxWindow = static_cast<int>(kMaxBoardEntries);
// Offsets count from the user's own rank, so a window may start no lower than -100 and end no
// higher than 100.
constexpr int kMaxAroundOffset = 100;

} // namespace

// Looks a board up by name and, with bCreate, lets the service make it. Being signed out or
// passing a bad name returns the invalid handle and queues nothing, so a caller must test the
// handle before waiting for a record.
SteamAPICall_t PlatformLeaderboards::Find(const char* pchName, bool bCreate, ELeaderboardSortMethod eSort,
                                          ELeaderboardDisplayType eDisplay)
{
    if (!m_session.IsSignedIn())
        return k_uAPICallInvalid;
    if (!pchName || !IsValidBoardName(pchName)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: invalid leaderboard name \"%s\"", pchName ? pchName : "(null)");
        return k_uAPICallInvalid;
    }
    nlohmann::json body = {{"name", pchName}, {"create", bCreate}};
    // Sort and display matter only to a board that may be made now; a plain lookup leaves them out
    // of the body.
    if (bCreate) {
        body["sort"] = SortName(eSort);
        body["display"] = DisplayName(eDisplay);
    }
    // The handle is taken only after the checks have passed, so a refused call never leaves one
    // without a record.
    const SteamAPICall_t hCall = NewCallHandle();
    m_session.GetClient().Post({"POST", "/v1/leaderboards/find", body.dump()}, [this, hCall](const HttpAnswer& answer) {
        LeaderboardFindResult_t record;
        BoardReply reply;
        std::string sError;
        // a board that does not exist is an answer, not a failure of the call
        if (answer.iStatus == 404) {
            QueueCallback(record, hCall, false);
            return;
        }
        // A record is queued on both outcomes. If the check or the parse fails it goes out as it
        // was constructed, without a board id or the found mark.
        if (m_session.Check(answer, "leaderboard find")) {
            if (ParseBoardReply(answer.sBody, reply, sError)) {
                record.m_hSteamLeaderboard = reply.uBoardId;
                record.m_bLeaderboardFound = 1;
                // GetEntryCount answers from this map without a request, so the count is as old as
                // the last find or entries reply for the board.
                m_entryCounts[reply.uBoardId] = reply.iEntryCount;
            } else {
                QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad leaderboard reply: %s", sError.c_str());
            }
        }
        // The last argument is true only when no answer came at all. A refusal or an unreadable
        // reply still ends the call as a completed one, and the record's fields tell the outcome.
        QueueCallback(record, hCall, !answer.Answered());
    });
    return hCall;
}

// Returns 0 both for an empty board and for one no reply has described yet. An uploaded score does
// not change the number; the next find or entries download does.
int PlatformLeaderboards::GetEntryCount(SteamLeaderboard_t hBoard) const
{
    const auto it = m_entryCounts.find(hBoard);
    return it == m_entryCounts.end() ? 0 : it->second;
}

// Posts a score with up to kMaxBoardDetails extra integers. pDetails may be null only when
// cDetails is 0.
SteamAPICall_t PlatformLeaderboards::UploadScore(SteamLeaderboard_t hBoard, ELeaderboardUploadScoreMethod eMethod,
                                                 int32_t nScore, const int32_t* pDetails, int cDetails)
{
    if (!m_session.IsSignedIn() || hBoard == 0)
        return k_uAPICallInvalid;
    // The negative test comes first because the cast to size_t would turn -1 into a huge number.
    // The null test guards the copy loop below.
    if (cDetails < 0 || static_cast<size_t>(cDetails) > kMaxBoardDetails || (cDetails > 0 && !pDetails)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: a score with %d details is refused (at most %zu)", cDetails,
                kMaxBoardDetails);
        return k_uAPICallInvalid;
    }
    // Starting from an explicit array makes a score without details send [] rather than null.
    nlohmann::json details = nlohmann::json::array();
    for (int i = 0; i < cDetails; ++i)
        details.push_back(pDetails[i]);
    // Only the force-update method overwrites unconditionally; any other value is sent as
    // keep_best.
    const nlohmann::json body = {
        {"score", nScore},
        {"method", eMethod == k_ELeaderboardUploadScoreMethodForceUpdate ? "force_update" : "keep_best"},
        {"details", details}};
    const SteamAPICall_t hCall = NewCallHandle();
    m_session.GetClient().Post(
        {"POST", BoardPath(hBoard) + "/scores", body.dump()}, [this, hCall, hBoard, nScore](const HttpAnswer& answer) {
            // Board and score are filled in before the answer is examined, so a failed upload's
            // record still says which score it was about.
            LeaderboardScoreUploaded_t record;
            record.m_hSteamLeaderboard = hBoard;
            record.m_nScore = nScore;
            ScoreUploadReply reply;
            std::string sError;
            if (m_session.Check(answer, "leaderboard score upload")) {
                if (ParseScoreUploadReply(answer.sBody, reply, sError)) {
                    record.m_bSuccess = 1;
                    // Success and change are separate: an accepted upload may leave the entry as
                    // it was, for example a keep_best score below the one already held on a
                    // descending board.
                    record.m_bScoreChanged = reply.bChanged ? 1 : 0;
                    record.m_nGlobalRankNew = reply.iRankNew;
                    record.m_nGlobalRankPrevious = reply.iRankPrevious;
                } else {
                    QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad score upload reply: %s", sError.c_str());
                }
            }
            QueueCallback(record, hCall, !answer.Answered());
        });
    return hCall;
}

// Sends the bytes of a file FileShare has already fetched to the user's entry on this board. The
// handle must be one FileShare gave out, not the service's id of an attached file.
SteamAPICall_t PlatformLeaderboards::Attach(SteamLeaderboard_t hBoard, UGCHandle_t hUGC)
{
    if (!m_session.IsSignedIn() || hBoard == 0)
        return k_uAPICallInvalid;
    // The shared file stays in the store after attaching, so one handle can serve several boards
    // until newer shares push it out. With 16 kept, the 17th share drops the first.
    const auto it =
        std::find_if(m_shared.begin(), m_shared.end(), [hUGC](const SharedFile& file) { return file.hHandle == hUGC; });
    if (it == m_shared.end()) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: no shared file %llu to attach",
                static_cast<unsigned long long>(hUGC));
        return k_uAPICallInvalid;
    }
    HttpCall call{"PUT", BoardPath(hBoard) + "/entries/me/file", it->sBytes};
    call.sContentType = "application/octet-stream";
    const SteamAPICall_t hCall = NewCallHandle();
    m_session.GetClient().Post(call, [this, hCall, hBoard](const HttpAnswer& answer) {
        LeaderboardUGCSet_t record;
        record.m_hSteamLeaderboard = hBoard;
        uint64_t uFileId = 0;
        std::string sError;
        // The file id in the reply is parsed only to prove the reply is sound; the record does not
        // carry it. The branches after this one split failures into no answer, no room (507), and
        // the rest, which keep the record's initial result.
        if (m_session.Check(answer, "leaderboard file attach")) {
            if (ParseBoardFileReply(answer.sBody, uFileId, sError))
                record.m_eResult = k_EResultOK;
            else
                QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad file attach reply: %s", sError.c_str());
        } else if (!answer.Answered()) {
            record.m_eResult = k_EResultNoConnection;
        } else if (answer.iStatus == 507) {
            record.m_eResult = k_EResultLimitExceeded;
        }
        QueueCallback(record, hCall, !answer.Answered());
    });
    return hCall;
}

// Checks the range and turns it into a query string; GetEntries then checks sign-in and the board,
// and posts.
SteamAPICall_t PlatformLeaderboards::DownloadEntries(SteamLeaderboard_t hBoard, ELeaderboardDataRequest eRequest,
                                                     int nStart, int nEnd)
{
    std::string sQuery;
    switch (eRequest) {
    case k_ELeaderboardDataRequestGlobal:
        // Global ranks start at 1, and an empty or reversed range is refused rather than swapped.
        if (nStart < 1 || nEnd < nStart) {
            QMU_LOG(Core::LOG_ERROR, 0, "Platform service: leaderboard ranks %d to %d are refused", nStart, nEnd);
            return k_uAPICallInvalid;
        }
        // one page at most: the rest of a longer range is cut off
        nEnd = std::min(nEnd, nStart + (kMaxWindow - 1));
        sQuery = "range=global&start=" + std::to_string(nStart) + "&end=" + std::to_string(nEnd);
        break;
    case k_ELeaderboardDataRequestGlobalAroundUser:
        // Here nStart may be negative: -4 to 5 asks for the four ranks above the user, the user
        // and the five below.
        if (nEnd < nStart || nStart < -kMaxAroundOffset || nEnd > kMaxAroundOffset) {
            QMU_LOG(Core::LOG_ERROR, 0, "Platform service: leaderboard window %d to %d is refused", nStart, nEnd);
            return k_uAPICallInvalid;
        }
        // A window wider than one page keeps its start and loses its far end, as for the global
        // range.
        nEnd = std::min(nEnd, nStart + (kMaxWindow - 1));
        sQuery = "range=around_user&start=" + std::to_string(nStart) + "&end=" + std::to_string(nEnd);
        break;
    case k_ELeaderboardDataRequestFriends:
        // The friends range has no limits of its own, so nStart and nEnd are ignored.
        sQuery = "range=friends";
        break;
    default:
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: leaderboard request %d is not a range", static_cast<int>(eRequest));
        return k_uAPICallInvalid;
    }
    return GetEntries(hBoard, sQuery, "leaderboard entries");
}

// Asks for the entries of named users, at least one and at most kMaxBoardEntries. One invalid id
// refuses the whole call instead of being skipped.
SteamAPICall_t PlatformLeaderboards::DownloadEntriesForUsers(SteamLeaderboard_t hBoard, const CSteamID* pUsers,
                                                             int cUsers)
{
    if (!pUsers || cUsers < 1 || static_cast<size_t>(cUsers) > kMaxBoardEntries) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: entries of %d users are refused (1 to %zu)", cUsers,
                kMaxBoardEntries);
        return k_uAPICallInvalid;
    }
    std::string sQuery = "users=";
    for (int i = 0; i < cUsers; ++i) {
        if (!pUsers[i].IsValid())
            return k_uAPICallInvalid;
        // The comma goes before each id but the first, so ids 5 and 7 give "users=5,7".
        sQuery += (i ? "," : "") + std::to_string(pUsers[i].ConvertToUint64());
    }
    return GetEntries(hBoard, sQuery, "leaderboard user entries");
}

// Shared end of both entry downloads. pWhat is kept as a bare pointer until the answer arrives, so
// it must be a string literal or live as long.
SteamAPICall_t PlatformLeaderboards::GetEntries(SteamLeaderboard_t hBoard, const std::string& sQuery,
                                                const char* pWhat)
{
    if (!m_session.IsSignedIn() || hBoard == 0)
        return k_uAPICallInvalid;
    const SteamAPICall_t hCall = NewCallHandle();
    m_session.GetClient().Post({"GET", BoardPath(hBoard) + "/entries?" + sQuery},
                               [this, hCall, hBoard, pWhat](const HttpAnswer& answer) {
        LeaderboardScoresDownloaded_t record;
        record.m_hSteamLeaderboard = hBoard;
        BoardEntriesReply reply;
        std::string sError;
        if (m_session.Check(answer, pWhat)) {
            if (ParseBoardEntriesReply(answer.sBody, reply, sError)) {
                m_entryCounts[hBoard] = reply.iEntryCount;
                // Entries are walked while reply still owns them: the owner map lets a later
                // Download name the file's owner, which the file's own answer does not provide.
                for (const BoardEntryRecord& entry : reply.entries) {
                    if (entry.uFileId != 0)
                        m_fileOwners[entry.uFileId] = entry.uUserId;
                    // a board's players are shown by name (GetFriendPersonaName), friends or not
                    m_session.RememberName(entry.uUserId, entry.sName);
                }
                // The map is ordered by file id, so the trim removes the lowest ids, not the
                // earliest seen. A file whose owner was trimmed downloads normally but reports
                // owner 0.
                while (m_fileOwners.size() > kMaxEntrySets * kMaxBoardEntries)
                    m_fileOwners.erase(m_fileOwners.begin());
                // Counting up from 0 before use makes the first handle 1, and no handle is reused
                // for a later set.
                record.m_hSteamLeaderboardEntries = ++m_hLastEntrySet;
                // The size must be read before the entries are moved out on the next line.
                record.m_cEntryCount = static_cast<int>(reply.entries.size());
                m_entrySets[m_hLastEntrySet] = std::move(reply.entries);
                if (m_entrySets.size() > kMaxEntrySets)
                    m_entrySets.erase(m_entrySets.begin()); // handles grow: the first is the oldest
            } else {
                QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad leaderboard entries reply: %s", sError.c_str());
            }
        }
        QueueCallback(record, hCall, !answer.Answered());
    });
    return hCall;
}

// Copies one entry out of a downloaded set. It returns false for a null pEntry, an index out of
// range, or a set already dropped because more than kMaxEntrySets were downloaded.
bool PlatformLeaderboards::GetDownloadedEntry(SteamLeaderboardEntries_t hEntries, int iEntry,
                                              LeaderboardEntry_t* pEntry, int32_t* pDetails, int cDetailsMax) const
{
    const auto it = m_entrySets.find(hEntries);
    if (!pEntry || it == m_entrySets.end() || iEntry < 0 || static_cast<size_t>(iEntry) >= it->second.size())
        return false;
    const BoardEntryRecord& entry = it->second[static_cast<size_t>(iEntry)];
    pEntry->m_steamIDUser = CSteamID(entry.uUserId);
    pEntry->m_nGlobalRank = entry.iGlobalRank;
    pEntry->m_nScore = entry.iScore;
    // This is the full number of details, even when fewer are copied below: with 5 stored and
    // cDetailsMax 3, the caller gets three values and m_cDetails 5.
    pEntry->m_cDetails = static_cast<int32_t>(entry.details.size());
    // The service marks an entry without a file by id 0, while callers expect the API's own
    // invalid handle.
    pEntry->m_hUGC = entry.uFileId == 0 ? k_UGCHandleInvalid : entry.uFileId;
    if (pDetails && cDetailsMax > 0) {
        const size_t uCopy = std::min(entry.details.size(), static_cast<size_t>(cDetailsMax));
        std::copy_n(entry.details.begin(), uCopy, pDetails);
    }
    return true;
}

// Reads the user's own remote file into memory and gives it a local handle. The bytes are a
// snapshot: a later change to the remote file does not reach what Attach sends.
SteamAPICall_t PlatformLeaderboards::FileShare(const char* pchFile)
{
    if (!m_session.IsSignedIn())
        return k_uAPICallInvalid;
    // the name becomes part of the request's path: only the service's file names go
    if (!pchFile || !IsValidFileName(pchFile)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: invalid remote file name \"%s\"", pchFile ? pchFile : "(null)");
        return k_uAPICallInvalid;
    }
    HttpCall call{"GET", "/v1/users/" + std::to_string(m_session.GetUserId()) + "/files/" + pchFile};
    call.uMaxReplyBytes = kMaxFileBytes;
    const SteamAPICall_t hCall = NewCallHandle();
    // The name is copied into the handler because the caller's pointer may be gone when the answer
    // arrives.
    m_session.GetClient().Post(call, [this, hCall, sName = std::string(pchFile)](const HttpAnswer& answer) {
        RemoteStorageFileShareResult_t record;
        // At most one byte less than the field is copied, so the last byte stays as the record was
        // built; a long name is cut there.
        std::strncpy(record.m_rgchFilename, sName.c_str(), sizeof(record.m_rgchFilename) - 1);
        if (answer.iStatus == 404) {
            record.m_eResult = k_EResultFail; // nothing of that name to share
        } else if (m_session.Check(answer, "remote file share")) {
            // The size is tested again here, so the store's bound does not depend on how the
            // client applies uMaxReplyBytes.
            if (answer.sBody.size() > kMaxFileBytes) {
                QMU_LOG(Core::LOG_ERROR, 0, "Platform service: shared file \"%s\" is over %zu bytes", sName.c_str(),
                        kMaxFileBytes);
            } else {
                m_shared.push_back({++m_hLastShared, answer.sBody});
                if (m_shared.size() > kMaxSharedFiles)
                    m_shared.pop_front();
                record.m_eResult = k_EResultOK;
                record.m_hFile = m_hLastShared;
            }
        } else if (!answer.Answered()) {
            record.m_eResult = k_EResultNoConnection;
        }
        QueueCallback(record, hCall, !answer.Answered());
    });
    return hCall;
}

// Fetches an attached file by the service's file id and keeps it for GetDetails and Read. Both 0
// and the API's invalid handle mean no file and are refused before a request is made.
SteamAPICall_t PlatformLeaderboards::Download(UGCHandle_t hContent)
{
    if (!m_session.IsSignedIn() || hContent == 0 || hContent == k_UGCHandleInvalid)
        return k_uAPICallInvalid;
    HttpCall call{"GET", "/v1/leaderboard-files/" + std::to_string(hContent)};
    call.uMaxReplyBytes = kMaxFileBytes;
    const SteamAPICall_t hCall = NewCallHandle();
    m_session.GetClient().Post(call, [this, hCall, hContent](const HttpAnswer& answer) {
        RemoteStorageDownloadUGCResult_t record;
        record.m_hFile = hContent;
        record.m_nAppID = m_session.GetSettings().uAppId;
        if (m_session.Check(answer, "leaderboard file download")) {
            if (answer.sBody.size() > kMaxFileBytes) {
                QMU_LOG(Core::LOG_ERROR, 0, "Platform service: leaderboard file over %zu bytes", kMaxFileBytes);
            } else {
                DownloadedFile file;
                file.hHandle = hContent;
                file.sName = std::to_string(hContent);
                file.sBytes = answer.sBody;
                const auto owner = m_fileOwners.find(hContent);
                file.uOwner = owner == m_fileOwners.end() ? 0 : owner->second;
                // Dropping an earlier copy keeps one file per handle, and the fresh one goes to
                // the back, so it is the last to be pushed out.
                std::erase_if(m_downloads, [hContent](const DownloadedFile& f) { return f.hHandle == hContent; });
                m_downloads.push_back(std::move(file));
                if (m_downloads.size() > kMaxDownloads)
                    m_downloads.pop_front();
                // The file was moved into the deque, so the record is filled from the stored copy.
                // Trimming takes from the front and cannot remove it.
                const DownloadedFile& kept = m_downloads.back();
                record.m_eResult = k_EResultOK;
                record.m_nSizeInBytes = static_cast<int32_t>(kept.sBytes.size());
                std::strncpy(record.m_pchFileName, kept.sName.c_str(), sizeof(record.m_pchFileName) - 1);
                record.m_ulSteamIDOwner = kept.uOwner;
            }
        } else if (!answer.Answered()) {
            record.m_eResult = k_EResultNoConnection;
        }
        QueueCallback(record, hCall, !answer.Answered());
    });
    return hCall;
}

// Describes a downloaded file; each output may be null if not wanted. The name points into the
// stored file, so copy it before another download completes or a read closes a file.
bool PlatformLeaderboards::GetDetails(UGCHandle_t hContent, uint32_t* pnAppID, char** ppchName, int32_t* pnSize,
                                      CSteamID* pOwner)
{
    const auto it = std::find_if(m_downloads.begin(), m_downloads.end(),
                                 [hContent](const DownloadedFile& f) { return f.hHandle == hContent; });
    if (it == m_downloads.end())
        return false;
    if (pnAppID)
        *pnAppID = m_session.GetSettings().uAppId;
    if (ppchName)
        *ppchName = it->sName.data();
    if (pnSize)
        *pnSize = static_cast<int32_t>(it->sBytes.size());
    if (pOwner)
        *pOwner = CSteamID(it->uOwner);
    return true;
}

// Copies part of a downloaded file and returns the number of bytes copied. An unknown handle, a
// null buffer or a length of 0 or less returns 0 before the close action is looked at.
int32_t PlatformLeaderboards::Read(UGCHandle_t hContent, void* pvData, int32_t cubDataToRead, uint32_t uOffset,
                                   EUGCReadAction eAction)
{
    const auto it = std::find_if(m_downloads.begin(), m_downloads.end(),
                                 [hContent](const DownloadedFile& f) { return f.hHandle == hContent; });
    if (it == m_downloads.end() || !pvData || cubDataToRead <= 0)
        return 0;
    size_t uCopy = 0;
    // Testing the offset first keeps the subtraction from wrapping. For a 10-byte file, offset 8
    // and length 4 copy 2 bytes; offset 10 copies none.
    if (uOffset < it->sBytes.size()) {
        uCopy = std::min(it->sBytes.size() - uOffset, static_cast<size_t>(cubDataToRead));
        std::memcpy(pvData, it->sBytes.data() + uOffset, uCopy);
    }
    // Closing frees the file even when this read copied nothing, and the handle then needs a new
    // Download.
    if (eAction == k_EUGCRead_Close)
        m_downloads.erase(it);
    return static_cast<int32_t>(uCopy);
}

// Remote storage's share and download calls keep their files with the leaderboard calls.

SteamAPICall_t PlatformRemoteStorage::FileShare(const char* pchFile)
{
    // The share must land in the same store Attach searches, or its handle would not be found
    // there.
    return m_session.UserStats().Boards().FileShare(pchFile);
}

// The unnamed second argument is ignored; downloads are not ordered by it.
SteamAPICall_t PlatformRemoteStorage::UGCDownload(UGCHandle_t hContent, uint32_t)
{
    return m_session.UserStats().Boards().Download(hContent);
}

bool PlatformRemoteStorage::GetUGCDetails(UGCHandle_t hContent, uint32_t* pnAppID, char** ppchName,
                                          int32_t* pnFileSizeInBytes, CSteamID* pSteamIDOwner)
{
    return m_session.UserStats().Boards().GetDetails(hContent, pnAppID, ppchName, pnFileSizeInBytes, pSteamIDOwner);
}

// With the close action the file leaves the shared store, so UGCGetDetails-style queries through
// GetUGCDetails fail afterwards.
int32_t PlatformRemoteStorage::UGCRead(UGCHandle_t hContent, void* pvData, int32_t cubDataToRead, uint32_t uOffset,
                                       EUGCReadAction eAction)
{
    return m_session.UserStats().Boards().Read(hContent, pvData, cubDataToRead, uOffset, eAction);
}

} // namespace Brenmor::Platform
