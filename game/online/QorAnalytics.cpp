#include "game/online/QorAnalytics.h"

#include "platform/core/Log.h"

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

void QorAnalytics::PostRaceEndEvent(const RaceEndValues& values)
{
    std::string sLine;
    for (const std::string& sValue : values) {
        if (!sLine.empty())
            sLine += ", ";
        sLine += sValue;
    }
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorAnalytics::PostRaceEndEvent", "race end: %s", sLine.c_str());
    m_LastRaceEnd = values;
    ++m_iRaceEndEvents;
}
