#pragma once
// The platform-service manager: starts the platform service, keeps its interfaces and
// tracks whether the signed-in user's statistics and achievements have arrived. Made and
// started by the platform wrapper's constructor, deleted by the wrapper's destructor.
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

private:
    bool m_bStarted = false;
    bool m_bStatsReceived = false;
};
