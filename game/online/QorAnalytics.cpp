#include "game/online/QorAnalytics.h"

#include <cstdio>
#include <ctime>

#include "game/online/QorOnlineServices.h"
#include "game/profile/QorProfile.h"
#include "platform/core/Log.h"
#include "platform/core/VirtualPlatform.h"
#include "platform/system/SystemInfo.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/OnlineSettings.h"

QorAnalytics* QorAnalytics::s_pInstance = nullptr;
int64_t QorAnalytics::s_iClockOverride = 0;

const std::array<const char*, QorAnalytics::kRaceEndValueCount> QorAnalytics::kPropertyNames = {
    "GameMode", "Rally",    "SpecialStage", "Controller", "Weather",  "TimeOfDay",    "Car",
    "Team",     "CarSetup", "Ending",       "RaceTime",   "Category", "SchoolLesson", "LessonSuccess",
};

namespace {

// The platform the game was built for, as its build names it.
const char* BuildPlatform()
{
    return Brenmor::Core::GetVirtualPlatform() == Brenmor::Core::PLATFORM_PC ? "Win32"
                                                                             : Brenmor::Core::GetVirtualPlatformName();
}

// "%d" of the low 32 bits, as the service reads its numbers.
std::string Low32(int64_t iValue)
{
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(iValue))));
}

void AppendMember(std::string& sOut, const char* pName, const std::string& sEscapedValue)
{
    sOut += '"';
    sOut += pName;
    sOut += "\":\"";
    sOut += sEscapedValue;
    sOut += '"';
}

} // namespace

QorAnalytics::QorAnalytics()
    : m_sPlatform(Escape(PlatformText(BuildPlatform()))),
      m_sLanguage(Brenmor::SystemInfo::SystemInfo::GetSystemInfo().GetLanguageName()), m_iSessionId(Now())
{
}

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

int64_t QorAnalytics::Now() { return s_iClockOverride != 0 ? s_iClockOverride : static_cast<int64_t>(std::time(nullptr)); }

std::string QorAnalytics::Escape(std::string_view sText)
{
    std::string sOut;
    sOut.reserve(sText.size());
    for (const char c : sText) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
        case '/':
        case '\\':
            sOut += '\\';
            sOut += c;
            break;
        // control bytes are not allowed raw inside a JSON string: the service would refuse
        // the whole event
        case '\n': sOut += "\\n"; break;
        case '\r': sOut += "\\r"; break;
        case '\t': sOut += "\\t"; break;
        case '\b': sOut += "\\b"; break;
        case '\f': sOut += "\\f"; break;
        default:
            if (u < 0x20) {
                char acEscape[8];
                std::snprintf(acEscape, sizeof(acEscape), "\\u%04X", u);
                sOut += acEscape;
            } else {
                sOut += c;
            }
        }
    }
    return sOut;
}

std::string QorAnalytics::PlatformText(std::string_view sBuildPlatform)
{
    return sBuildPlatform == "Win32" ? std::string("Steam") : std::string(sBuildPlatform);
}

std::string QorAnalytics::BuildEventText(const RaceEndValues& values, uint32_t uUserNumber, int64_t iNow) const
{
    // a damaged save may hold any number there: the id the service sees stays non-negative
    const std::string sUserId = std::to_string(static_cast<int32_t>(uUserNumber & 0x7FFFFFFFu));
    std::string sOut = "[{";
    AppendMember(sOut, "user_id", Escape(sUserId));
    sOut += ',';
    AppendMember(sOut, "event_type", kEventType);
    sOut += ',';
    AppendMember(sOut, "platform", m_sPlatform);
    sOut += ',';
    AppendMember(sOut, "country", m_sLanguage);
    sOut += ",\"time\":" + Low32(iNow);
    sOut += ",\"session_id\":" + Low32(m_iSessionId);
    sOut += ",\"event_properties\":{";
    for (int i = 0; i < kRaceEndValueCount; ++i) {
        if (i > 0)
            sOut += ',';
        AppendMember(sOut, Escape(kPropertyNames[i]).c_str(), Escape(values[i]));
    }
    sOut += "}}]";
    return sOut;
}

std::string QorAnalytics::BuildFormBody(const std::string& sEventText, const std::string& sKey)
{
    std::string sBody;
    HttpClient::AppendParameter("api_key", sBody, sKey);
    HttpClient::AppendParameter("event", sBody, sEventText);
    return sBody;
}

void QorAnalytics::PostRaceEndEvent(const RaceEndValues& values)
{
    m_LastRaceEnd = values;
    ++m_iRaceEndEvents;
    if (!QorOnline::GetHttpClient())
        return;
    const OnlineSettings& settings = OnlineSettings::Get();
    if (!settings.HasAnalyticsKey()) {
        // No key is built in: without the service's key nothing is posted, rather than a
        // known key. Said once, and only when there is a service to post to.
        if (!settings.AnalyticsHost().empty() && !m_bNoKeyLogged)
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorAnalytics::PostRaceEndEvent",
                       "No analytics key is set (AnalyticsKey in online_settings.lua in the user folder, "
                       "docs/online-settings.md): race-end events are not posted");
        m_bNoKeyLogged = m_bNoKeyLogged || !settings.AnalyticsHost().empty();
        return;
    }
    const QorProfile* pProfile = QorProfile::Get();
    const uint32_t uUserNumber = pProfile ? pProfile->GetRecord().m_uProfileNumber : 0;
    const std::string sEvent = BuildEventText(values, uUserNumber, Now());
    // fire and forget: the task frees itself once run and its outcome is never looked at
    QorOnline::Send(QorOnline::MakeAnalyticsRequest(BuildFormBody(sEvent, settings.sAnalyticsKey)));
}
