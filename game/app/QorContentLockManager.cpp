#include "game/app/QorContentLockManager.h"

QorContentLockManager* QorContentLockManager::s_pInstance = nullptr;

int QorContentLockManager::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorContentLockManager();
    return 0;
}

int QorContentLockManager::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}
