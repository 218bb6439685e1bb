#pragma once
// Where and when to race: a rally of the race manager, one of its special stages, the time
// of day and the weather. The race selection submenu shows and edits one; the quick race,
// the hot seat and the lobby hand it to the race manager (SetRaceSelection).
#include "game/enums/QorWeatherEnums.h"

struct QorRaceSelection {
    int m_iRally = -1;   // position in the race manager's rallies; -1 none
    // Position of the special in the rally; the rally's count of regular specials stands
    // for its extra special; -1 none.
    int m_iSpecial = -1;
    int m_eTimeOfDay = kUnset; // QorTimeofDay value: Dawn 0, Noon 1, Evening 2; 3 unset
    int m_eWeather = kUnset;   // QorWeather value: Clear 0, Cloudy 1, StrongPrecipitations 2; 3 unset

    static constexpr int kUnset = 3; // the enumerations' end value

    bool operator==(const QorRaceSelection& other) const
    {
        return m_iRally == other.m_iRally && m_iSpecial == other.m_iSpecial && m_eTimeOfDay == other.m_eTimeOfDay &&
               m_eWeather == other.m_eWeather;
    }
    bool operator!=(const QorRaceSelection& other) const { return !(*this == other); }
};
