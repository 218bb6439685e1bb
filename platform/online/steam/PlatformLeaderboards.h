#pragma once
// The signed-in user's leaderboard calls over the platform service: boards found or made by
// name, score uploads, downloaded sets of entries, files shared from remote storage and
// attached to the user's entry, and attached files downloaded for reading. Every call is
// asynchronous; its record is queued for the pump with the call's handle.
// A board handle is the service's board id; an attached file's handle is the service's file id.
// A shared file is held by this client (under a small handle of its own) until it is attached.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/online/steam/PlatformBoardReplies.h"
#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

class PlatformSession;

class PlatformLeaderboards {
public:
    // What the client keeps at once; the oldest goes first beyond these.
    static constexpr size_t kMaxEntrySets = 64;
    static constexpr size_t kMaxSharedFiles = 16;
    static constexpr size_t kMaxDownloads = 16;

    explicit PlatformLeaderboards(PlatformSession& session) : m_session(session) {}

    SteamAPICall_t Find(const char* pchName, bool bCreate, ELeaderboardSortMethod eSort,
                        ELeaderboardDisplayType eDisplay);
    int GetEntryCount(SteamLeaderboard_t hBoard) const;
    SteamAPICall_t UploadScore(SteamLeaderboard_t hBoard, ELeaderboardUploadScoreMethod eMethod, int32_t nScore,
                               const int32_t* pDetails, int cDetails);
    SteamAPICall_t Attach(SteamLeaderboard_t hBoard, UGCHandle_t hUGC);
    SteamAPICall_t DownloadEntries(SteamLeaderboard_t hBoard, ELeaderboardDataRequest eRequest, int nStart,
                                   int nEnd);
    SteamAPICall_t DownloadEntriesForUsers(SteamLeaderboard_t hBoard, const CSteamID* pUsers, int cUsers);
    bool GetDownloadedEntry(SteamLeaderboardEntries_t hEntries, int iEntry, LeaderboardEntry_t* pEntry,
                            int32_t* pDetails, int cDetailsMax) const;

    SteamAPICall_t FileShare(const char* pchFile);
    SteamAPICall_t Download(UGCHandle_t hContent);
    bool GetDetails(UGCHandle_t hContent, uint32_t* pnAppID, char** ppchName, int32_t* pnSize,
                    CSteamID* pOwner);
    int32_t Read(UGCHandle_t hContent, void* pvData, int32_t cubDataToRead, uint32_t uOffset,
                 EUGCReadAction eAction);

private:
    struct SharedFile {
        UGCHandle_t hHandle = 0;
        std::string sBytes;
    };
    struct DownloadedFile {
        UGCHandle_t hHandle = 0;
        std::string sName;     // the file id in decimal
        std::string sBytes;
        uint64_t uOwner = 0;   // from the entry that named the file; 0 when unknown
    };

    SteamAPICall_t GetEntries(SteamLeaderboard_t hBoard, const std::string& sQuery, const char* pWhat);

    PlatformSession& m_session;
    std::map<SteamLeaderboard_t, int> m_entryCounts;
    std::map<SteamLeaderboardEntries_t, std::vector<BoardEntryRecord>> m_entrySets;
    SteamLeaderboardEntries_t m_hLastEntrySet = 0;
    std::deque<SharedFile> m_shared;
    UGCHandle_t m_hLastShared = 0;
    std::deque<DownloadedFile> m_downloads;
    std::map<uint64_t, uint64_t> m_fileOwners; // file id -> user, from downloaded entries
};

} // namespace Brenmor::Platform
