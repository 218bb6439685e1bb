#pragma once
// The platform-service manager: starts the platform service, keeps its interfaces and
// tracks whether the signed-in user's statistics and achievements have arrived. Made and
// started by the platform wrapper's constructor, deleted by the wrapper's destructor.
#include <string>
#include <vector>

class SteamManager {
public:
    static SteamManager* s_pInstance;

    SteamManager() = default;
    ~SteamManager() = default;
    SteamManager(const SteamManager&) = delete;
    SteamManager& operator=(const SteamManager&) = delete;

    // Starts the platform service; 0 in all cases. Until a platform service is present
    // the manager stays not started, so nothing is requested of it.
    int Init();

    bool IsStarted() const { return m_bStarted; }
    // Set once the user's statistics and achievements have been received.
    bool HasReceivedStats() const { return m_bStatsReceived; }

    // User statistics: marks an achievement (by its API name) as reached, then sends the
    // user's statistics and achievements. Requests are recorded in order. 0, or 0x10000
    // while the service is not started (nothing is recorded then).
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

private:
    std::vector<std::string> m_aSetAchievements;
    int m_iStoreStatsCount = 0;
    bool m_bStarted = false;
    bool m_bStatsReceived = false;
};
