#include "game/online/QorAnalytics.h"

QorAnalytics* QorAnalytics::s_pInstance = nullptr;

int QorAnalytics::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorAnalytics();
    return 0;
}

int QorAnalytics::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}
