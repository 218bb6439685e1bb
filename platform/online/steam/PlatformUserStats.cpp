#include "platform/online/steam/PlatformUserStats.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformCallbackQueue.h"
#include "platform/online/steam/PlatformReplies.h"
#include "platform/online/steam/PlatformSession.h"

namespace Brenmor::Platform {

namespace {

std::string StatsPath(uint64_t uUserId) { return "/v1/users/" + std::to_string(uUserId) + "/stats"; }

} // namespace

uint64_t PlatformUserStats::GameId() const { return m_session.GetSettings().uAppId; }

bool PlatformUserStats::RequestCurrentStats()
{
    if (!m_session.IsSignedIn())
        return false;
    m_session.GetClient().Post({"GET", StatsPath(m_session.GetUserId())}, [this](const HttpAnswer& answer) {
        UserStatsReceived_t record;
        record.m_nGameID = GameId();
        record.m_steamIDUser = CSteamID(m_session.GetUserId());
        StatsReply reply;
        std::string sError;
        if (answer.iStatus == 401)
            m_session.OnUnauthorized();
        if (!CheckAnswer(answer, "statistics request")) {
            record.m_eResult = answer.Answered() ? k_EResultFail : k_EResultNoConnection;
        } else if (!ParseStatsReply(answer.sBody, reply, sError)) {
            QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad statistics reply: %s", sError.c_str());
            record.m_eResult = k_EResultFail;
        } else {
            // what was set here and not stored yet stays as set
            for (const auto& [sName, iValue] : reply.stats)
                if (!m_changedStats.count(sName))
                    m_stats[sName] = iValue;
            m_achieved.insert(reply.achievements.begin(), reply.achievements.end());
            m_bReceived = true;
            record.m_eResult = k_EResultOK;
        }
        QueueCallback(record);
    });
    return true;
}

bool PlatformUserStats::CanChange(const char* pchName, const char* pWhat) const
{
    if (!m_bReceived || !m_session.IsSignedIn())
        return false;
    if (!pchName || !IsValidStatName(pchName)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: invalid %s name \"%s\"", pWhat, pchName ? pchName : "(null)");
        return false;
    }
    return true;
}

bool PlatformUserStats::SetAchievement(const char* pchName)
{
    if (!CanChange(pchName, "achievement"))
        return false;
    if (m_achieved.count(pchName))
        return true; // already unlocked: nothing to send
    // the service takes at most 64 achievements per store
    if (m_changedAchievements.size() >= kMaxAchievements) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: more than %zu achievements wait to be stored", kMaxAchievements);
        return false;
    }
    m_achieved.insert(pchName);
    m_changedAchievements.insert(pchName);
    return true;
}

bool PlatformUserStats::GetAchievement(const char* pchName, bool* pbAchieved)
{
    if (!m_bReceived || !pchName || !pbAchieved || !IsValidStatName(pchName))
        return false;
    *pbAchieved = m_achieved.count(pchName) != 0;
    return true;
}

bool PlatformUserStats::SetStat(const char* pchName, int32_t nData)
{
    if (!CanChange(pchName, "statistic"))
        return false;
    if (!m_changedStats.count(pchName) && m_changedStats.size() >= kMaxAchievements) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: more than %zu statistics wait to be stored", kMaxAchievements);
        return false;
    }
    m_stats[pchName] = nData;
    m_changedStats.insert(pchName);
    return true;
}

bool PlatformUserStats::GetStat(const char* pchName, int32_t* pData)
{
    if (!m_bReceived || !pchName || !pData || !IsValidStatName(pchName))
        return false;
    const auto it = m_stats.find(pchName);
    *pData = it == m_stats.end() ? 0 : it->second; // a statistic never set counts from 0
    return true;
}

bool PlatformUserStats::StoreStats()
{
    if (!m_bReceived || !m_session.IsSignedIn())
        return false;
    nlohmann::json stats = nlohmann::json::object();
    for (const std::string& sName : m_changedStats)
        stats[sName] = m_stats[sName];
    nlohmann::json achievements = nlohmann::json::array();
    for (const std::string& sName : m_changedAchievements)
        achievements.push_back(sName);
    const nlohmann::json body = {{"stats", stats}, {"achievements", achievements}};
    std::set<std::string> sentStats;
    std::set<std::string> sentAchievements;
    sentStats.swap(m_changedStats);
    sentAchievements.swap(m_changedAchievements);
    m_session.GetClient().Post(
        {"POST", StatsPath(m_session.GetUserId()), body.dump()},
        [this, sentStats, sentAchievements](const HttpAnswer& answer) {
            UserStatsStored_t record;
            record.m_nGameID = GameId();
            StoreStatsReply reply;
            std::string sError;
            if (answer.iStatus == 401)
                m_session.OnUnauthorized();
            bool bStored = CheckAnswer(answer, "statistics store");
            if (bStored && !ParseStoreStatsReply(answer.sBody, reply, sError)) {
                QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad statistics store reply: %s", sError.c_str());
                bStored = false;
            }
            if (!bStored) {
                // sent again with the next store
                m_changedStats.insert(sentStats.begin(), sentStats.end());
                m_changedAchievements.insert(sentAchievements.begin(), sentAchievements.end());
                record.m_eResult = answer.Answered() ? k_EResultFail : k_EResultNoConnection;
                QueueCallback(record);
                return;
            }
            record.m_eResult = k_EResultOK;
            QueueCallback(record);
            for (const std::string& sName : reply.newAchievements) {
                UserAchievementStored_t achievement;
                achievement.m_nGameID = GameId();
                std::strncpy(achievement.m_rgchAchievementName, sName.c_str(),
                             sizeof(achievement.m_rgchAchievementName) - 1);
                QueueCallback(achievement);
            }
        });
    return true;
}

bool PlatformUserStats::ResetAllStats(bool bAchievementsToo)
{
    if (!m_session.IsSignedIn())
        return false;
    m_stats.clear();
    m_changedStats.clear();
    if (bAchievementsToo) {
        m_achieved.clear();
        m_changedAchievements.clear();
    }
    const nlohmann::json body = {{"achievements", bAchievementsToo}};
    m_session.GetClient().Post({"POST", StatsPath(m_session.GetUserId()) + "/reset", body.dump()},
                               [this](const HttpAnswer& answer) {
                                   if (answer.iStatus == 401)
                                       m_session.OnUnauthorized();
                                   CheckAnswer(answer, "statistics reset");
                               });
    return true;
}

} // namespace Brenmor::Platform
