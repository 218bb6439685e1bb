#include "runtime/online/SteamManager.h"

SteamManager* SteamManager::s_pInstance = nullptr;

int SteamManager::Init()
{
    m_bStarted = false; // no platform service to start on this build
    return 0;
}
