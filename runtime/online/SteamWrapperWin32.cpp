#include "runtime/online/SteamWrapperWin32.h"

#include "runtime/online/SteamManager.h"

SteamWrapperWin32::SteamWrapperWin32()
{
    if (SteamManager::s_pInstance)
        return; // a wrapper made before us owns the running manager
    SteamManager::s_pInstance = new SteamManager();
    SteamManager::s_pInstance->Init();
}

SteamWrapperWin32::~SteamWrapperWin32()
{
    if (SteamManager::s_pInstance) {
        delete SteamManager::s_pInstance;
        SteamManager::s_pInstance = nullptr;
    }
}

bool SteamWrapperWin32::IsStarted() const { return SteamManager::s_pInstance && SteamManager::s_pInstance->IsStarted(); }
