#include "game/app/QorInstallationManager.h"

QorInstallationManager* QorInstallationManager::s_pInstance = nullptr;

int QorInstallationManager::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorInstallationManager();
    return 0;
}

int QorInstallationManager::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}

void QorInstallationManager::Update() {}
