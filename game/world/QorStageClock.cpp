/*
 * Turns the chosen time of day and weather into one clock setting for the level. SetLevelClock
 * looks for an existing day-time component, creates an actor to carry one if the search finds
 * none, then writes the hour and minute to it.
 */
#include "game/world/QorStageClock.h"

#include "game/enums/QorWeatherEnums.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/world/DayTime.h"

using namespace Brenmor;

GameServices::DayTime* QorStageClock::FindLevelClock()
{
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        if (auto* pClock = GameServices::GetComponent<GameServices::DayTime>(pActor))
            return pClock;
    return nullptr;
}

int QorStageClock::HourOf(int eTimeOfDay)
{
    if (eTimeOfDay == QorTimeofDay::Dawn)
        return 9;
    if (eTimeOfDay == QorTimeofDay::Evening)
        return 18;
    return 12;
}

int QorStageClock::MinuteOf(int eWeather)
{
    if (eWeather == QorWeather::Cloudy)
        return 15;
    if (eWeather == QorWeather::StrongPrecipitations)
        return 29;
    return 0;
}

GameServices::DayTime* QorStageClock::SetLevelClock(int eTimeOfDay, int eWeather)
{
    GameServices::DayTime* pClock = FindLevelClock();
    if (!pClock) {
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::Actor* pActor = pFactory ? pFactory->CreateActor(StringId(kClockActorName)) : nullptr;
        // Null comes back when there is no object factory or it yields no actor, so callers must
        // check the result.
        if (!pActor)
            return nullptr;
        GameServices::CreationDesc desc;
        pClock = new GameServices::DayTime(*pActor, desc);
        pActor->AddComponent(pClock);
    }
    // Hour and minute are chosen independently: evening with strong precipitations gives 18:29,
    // dawn with cloudy weather 9:15.
    pClock->SetClock(HourOf(eTimeOfDay), MinuteOf(eWeather));
    return pClock;
}
