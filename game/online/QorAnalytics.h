#pragma once
// Analytics poster: tells the analytics service how each race and rally-school lesson
// ended, as one event "Race End2" with fourteen text properties. One instance for the run,
// created with the game managers when none exists yet; it keeps the platform, the system
// language and the session start, and posts each event as a fire-and-forget HTTPS form post
// (api_key, event) through the engine's HTTP client. Without a client nothing is sent. The
// service key (OnlineSettings::sAnalyticsKey; none is built in) travels in the request body
// only and is never logged; without it nothing is posted and the refusal is logged once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QorAnalytics {
public:
    static QorAnalytics* s_pInstance;

    // Creates the instance: 0, or 0x10000 when it exists (the first one stays).
    static int Create();
    // Deletes the instance and clears the instance pointer: 0, or 0x10000 when there is none.
    static int Destroy();

    virtual ~QorAnalytics() = default;

    // The fourteen properties, in the order the service reads them: mode, rally, special
    // ("SS<n>"), input device, weather, time of day, car, team, setup ("CUSTOM" or
    // "DEFAULT"), race-end choice, race time in s with penalties ("%g"), car category,
    // school lesson ("NONE" in races) and lesson success ("true" or "false").
    static constexpr int kRaceEndValueCount = 14;
    using RaceEndValues = std::array<std::string, kRaceEndValueCount>;
    static const std::array<const char*, kRaceEndValueCount> kPropertyNames;
    static constexpr const char* kEventType = "Race End2";

    // Builds the event and posts it; nothing is sent without an HTTP client or without the
    // analytics key (an error naming AnalyticsKey is logged once when a service is configured).
    // The values are kept (GetLastRaceEndEvent) either way.
    void PostRaceEndEvent(const RaceEndValues& values);

    // A text made safe for a JSON string: '"', '/' and '\' get a backslash before them;
    // control bytes become \n \r \t \b \f or \u00XX so the event stays valid JSON.
    static std::string Escape(std::string_view sText);
    // "Steam" for the "Win32" build, else the platform text itself.
    static std::string PlatformText(std::string_view sBuildPlatform);
    // The event text: a JSON array holding one object, without spaces or line breaks.
    // uUserNumber is the profile's analytics number; iNow the clock in s since 1970.
    std::string BuildEventText(const RaceEndValues& values, uint32_t uUserNumber, int64_t iNow) const;
    // "api_key=<key>&event=<event text>", both form-encoded.
    static std::string BuildFormBody(const std::string& sEventText, const std::string& sKey);

    const std::string& GetPlatform() const { return m_sPlatform; }
    const std::string& GetLanguage() const { return m_sLanguage; }
    int64_t GetSessionId() const { return m_iSessionId; }
    const RaceEndValues& GetLastRaceEndEvent() const { return m_LastRaceEnd; }
    int GetRaceEndEventCount() const { return m_iRaceEndEvents; }

    // Tests: the clock (s since 1970) read instead of the system's when not 0.
    static int64_t s_iClockOverride;

private:
    QorAnalytics();
    static int64_t Now();

    std::string m_sPlatform;    // already escaped
    std::string m_sLanguage;    // the system language's name ("EN", "FR", ...)
    int64_t m_iSessionId = 0;   // s since 1970 when the instance was made
    RaceEndValues m_LastRaceEnd;
    int m_iRaceEndEvents = 0;
    bool m_bNoKeyLogged = false; // the refusal for want of the analytics key was logged
};
