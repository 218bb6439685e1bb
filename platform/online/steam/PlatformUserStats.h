#pragma once
// The signed-in user's statistics and achievements: a local copy read from the service by
// RequestCurrentStats, changed by the setters, and sent (only what changed) by StoreStats.
#include <map>
#include <set>
#include <string>

#include "platform/online/steam/PlatformLeaderboards.h"
#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

class PlatformSession;

class PlatformUserStats : public ISteamUserStats {
public:
    explicit PlatformUserStats(PlatformSession& session) : m_session(session), m_boards(session) {}
    bool RequestCurrentStats() override;
    // The setters and getters need the copy RequestCurrentStats brought; false before it.
    bool SetAchievement(const char* pchName) override;
    bool GetAchievement(const char* pchName, bool* pbAchieved) override;
    bool SetStat(const char* pchName, int32_t nData) override;
    bool GetStat(const char* pchName, int32_t* pData) override;
    bool StoreStats() override;
    bool ResetAllStats(bool bAchievementsToo) override;

    SteamAPICall_t FindLeaderboard(const char* pchName) override
    {
        return m_boards.Find(pchName, false, k_ELeaderboardSortMethodNone, k_ELeaderboardDisplayTypeNone);
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* pchName, ELeaderboardSortMethod eSort,
                                           ELeaderboardDisplayType eDisplay) override
    {
        return m_boards.Find(pchName, true, eSort, eDisplay);
    }
    int GetLeaderboardEntryCount(SteamLeaderboard_t hBoard) override { return m_boards.GetEntryCount(hBoard); }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t hBoard, ELeaderboardUploadScoreMethod eMethod,
                                          int32_t nScore, const int32_t* pDetails, int cDetails) override
    {
        return m_boards.UploadScore(hBoard, eMethod, nScore, pDetails, cDetails);
    }
    SteamAPICall_t AttachLeaderboardUGC(SteamLeaderboard_t hBoard, UGCHandle_t hUGC) override
    {
        return m_boards.Attach(hBoard, hUGC);
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t hBoard, ELeaderboardDataRequest eRequest,
                                              int nStart, int nEnd) override
    {
        return m_boards.DownloadEntries(hBoard, eRequest, nStart, nEnd);
    }
    SteamAPICall_t DownloadLeaderboardEntriesForUsers(SteamLeaderboard_t hBoard, const CSteamID* pUsers,
                                                      int cUsers) override
    {
        return m_boards.DownloadEntriesForUsers(hBoard, pUsers, cUsers);
    }
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t hEntries, int iEntry, LeaderboardEntry_t* pEntry,
                                       int32_t* pDetails, int cDetailsMax) override
    {
        return m_boards.GetDownloadedEntry(hEntries, iEntry, pEntry, pDetails, cDetailsMax);
    }
    // The leaderboard calls' state, shared with remote storage's file share and download.
    PlatformLeaderboards& Boards() { return m_boards; }

private:
    bool CanChange(const char* pchName, const char* pWhat) const;
    uint64_t GameId() const;

    PlatformSession& m_session;
    bool m_bReceived = false;
    std::map<std::string, int32_t> m_stats;
    std::set<std::string> m_achieved;
    // What changed since the last StoreStats went out; put back when a store fails.
    std::set<std::string> m_changedStats;
    std::set<std::string> m_changedAchievements;
    PlatformLeaderboards m_boards;
};

} // namespace Brenmor::Platform
