#include "runtime/online/SteamManager.h"

SteamManager* SteamManager::s_pInstance = nullptr;

int SteamManager::Init()
{
    m_bStarted = false; // no platform service to start on this build
    return 0;
}

int SteamManager::SetAchievement(const char* pName)
{
    if (!m_bStarted || !pName)
        return 0x10000;
    m_aSetAchievements.emplace_back(pName);
    return 0;
}

int SteamManager::StoreStats()
{
    if (!m_bStarted)
        return 0x10000;
    ++m_iStoreStatsCount;
    return 0;
}
