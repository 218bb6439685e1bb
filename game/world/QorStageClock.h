#pragma once
// The stage's clock: the hour and minute of the level's day-time component, which the sky,
// the sun and the cars' lamps follow. The race sets it from the chosen time of day and
// weather; the cars read it for their headlight beam level.
namespace Brenmor::GameServices {
class DayTime;
}

class QorStageClock {
public:
    static constexpr const char* kClockActorName = "DayTime";

    // The clock of the first actor (in actor-list order) that carries one; null when none does.
    static Brenmor::GameServices::DayTime* FindLevelClock();
    // Hour of a QorTimeofDay value: 9 at dawn, 18 in the evening, 12 otherwise.
    static int HourOf(int eTimeOfDay);
    // Minute of a QorWeather value: 15 cloudy, 29 in strong precipitations, 0 otherwise. The
    // minutes carry the weather's share of the light: overcast skies turn the lamps on earlier.
    static int MinuteOf(int eWeather);
    // Sets the level's clock to the time of day and weather. A level without a clock gets one
    // (an actor "DayTime"), so that a stage built without a sky still shows the chosen hour.
    // Returns the clock set.
    static Brenmor::GameServices::DayTime* SetLevelClock(int eTimeOfDay, int eWeather);
};
