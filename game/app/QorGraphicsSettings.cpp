#include "game/app/QorGraphicsSettings.h"

QorGraphicsSettings* QorGraphicsSettings::s_pInstance = nullptr;

int QorGraphicsSettings::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorGraphicsSettings();
    return 0;
}

int QorGraphicsSettings::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}
