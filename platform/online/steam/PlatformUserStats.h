#pragma once
// The signed-in user's statistics and achievements: a local copy read from the service by
// RequestCurrentStats, changed by the setters, and sent (only what changed) by StoreStats.
#include <map>
#include <set>
#include <string>

#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

class PlatformSession;

class PlatformUserStats : public ISteamUserStats {
public:
    explicit PlatformUserStats(PlatformSession& session) : m_session(session) {}
    bool RequestCurrentStats() override;
    // The setters and getters need the copy RequestCurrentStats brought; false before it.
    bool SetAchievement(const char* pchName) override;
    bool GetAchievement(const char* pchName, bool* pbAchieved) override;
    bool SetStat(const char* pchName, int32_t nData) override;
    bool GetStat(const char* pchName, int32_t* pData) override;
    bool StoreStats() override;
    bool ResetAllStats(bool bAchievementsToo) override;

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
};

} // namespace Brenmor::Platform
