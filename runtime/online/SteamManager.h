#pragma once
// The platform-service manager: starts the platform client, keeps its remote-storage and
// matchmaking interfaces, asks for the signed-in user's statistics and achievements and
// logs the statistics callbacks. Made and started by the platform wrapper's constructor,
// deleted by the wrapper's destructor.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/online/steam/SteamApi.h"

class SteamManager {
public:
    static SteamManager* s_pInstance;

    // Registers the four callbacks; not started, no interfaces, no statistics.
    SteamManager();
    ~SteamManager();
    SteamManager(const SteamManager&) = delete;
    SteamManager& operator=(const SteamManager&) = delete;

    // Starts the platform client, keeps its interfaces, takes the app id as the game id and,
    // when the user is logged on, asks for the statistics. 0 in all cases.
    int Init();

    bool IsStarted() const { return m_bStarted; }
    // Set once the user's statistics and achievements have been received.
    bool HasReceivedStats() const { return m_bStatsReceived; }
    // The app id in the low half; only statistics records of this game are taken.
    uint64_t GetGameId() const { return m_uGameId; }
    ISteamRemoteStorage* GetRemoteStorage() const { return m_pRemoteStorage ? m_pRemoteStorage->pInterface : nullptr; }
    bool IsCloudEnabledForApp() const { return m_pRemoteStorage && m_pRemoteStorage->bCloudEnabledForApp; }
    ISteamMatchmaking* GetMatchmaking() const { return m_pMatchmaking ? m_pMatchmaking->pInterface : nullptr; }

    // The region of a two-letter country: "US", "CA", "GL", "MX" are "NORTHAMERICA", "JP"
    // is "JAPAN", every other (and none) "EUROPE".
    static const char* RegionOfCountry(const char* pCountry);
    // The region of the user's IP country; the text is left as it was without the utilities.
    void GetRegion(std::string& sRegion) const;

    // User statistics: marks an achievement (by its API name) as reached, then sends the
    // user's statistics and achievements. Requests are recorded in order, and go to the
    // platform when it has the user's statistics. 0, or 0x10000 while the service is not
    // started (nothing is recorded then).
    int SetAchievement(const char* pName);
    int StoreStats();
    const std::vector<std::string>& GetSetAchievements() const { return m_aSetAchievements; }
    int GetStoreStatsCount() const { return m_iStoreStatsCount; }
    // Tests: as if the service had started and delivered (or not) the user's statistics.
    void SetStateForTests(bool bStarted, bool bStatsReceived)
    {
        m_bStarted = bStarted;
        m_bStatsReceived = bStatsReceived;
    }

    // The callbacks (records of another game are ignored).
    void OnUserStatsReceived(const UserStatsReceived_t& record);
    void OnUserStatsStored(const UserStatsStored_t& record);
    void OnAchievementStored(const UserAchievementStored_t& record);
    void OnGameOverlayActivated(const GameOverlayActivated_t& record);

private:
    struct RemoteStorageRecord {
        ISteamRemoteStorage* pInterface = nullptr;
        bool bCloudEnabledForApp = false;
    };
    struct MatchmakingRecord {
        ISteamMatchmaking* pInterface = nullptr;
    };

    bool m_bStarted = false;
    std::unique_ptr<RemoteStorageRecord> m_pRemoteStorage;
    std::unique_ptr<MatchmakingRecord> m_pMatchmaking;
    uint64_t m_uGameId = 0;
    bool m_bStatsReceived = false;
    CCallback<UserStatsReceived_t> m_onUserStatsReceived;
    CCallback<UserStatsStored_t> m_onUserStatsStored;
    CCallback<UserAchievementStored_t> m_onAchievementStored;
    CCallback<GameOverlayActivated_t> m_onGameOverlayActivated;

    std::vector<std::string> m_aSetAchievements;
    int m_iStoreStatsCount = 0;
};
