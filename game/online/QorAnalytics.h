#pragma once
// Analytics poster: sends one event to the analytics service at the end of each race.
// One instance, created with the game managers when none exists yet.
#include <array>
#include <string>

class QorAnalytics {
public:
    static QorAnalytics* s_pInstance;

    // Creates the instance: 0, or 0x10000 when it exists.
    static int Create();
    // Deletes the instance and clears the instance pointer: 0, or 0x10000 when there is none.
    static int Destroy();

    virtual ~QorAnalytics() = default;

    // The values of the end-of-race event, in the order the analytics service reads them:
    // mode, rally, special ("SS<n>"), input device, weather, time of day, car, team, setup
    // ("CUSTOM" or "DEFAULT"), choice, total time in s, car enumeration, two reserved.
    static constexpr int kRaceEndValueCount = 14;
    using RaceEndValues = std::array<std::string, kRaceEndValueCount>;
    // Posts the event; the analytics service has no connection in this build, so the event
    // is logged and kept as the last one posted.
    void PostRaceEndEvent(const RaceEndValues& values);
    const RaceEndValues& GetLastRaceEndEvent() const { return m_LastRaceEnd; }
    int GetRaceEndEventCount() const { return m_iRaceEndEvents; }

private:
    QorAnalytics() = default;

    RaceEndValues m_LastRaceEnd;
    int m_iRaceEndEvents = 0;
};
