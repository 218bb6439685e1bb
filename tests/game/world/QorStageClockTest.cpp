// The stage's clock: the race sets the level's day-time clock from the selected time of day
// (9:00 dawn, 12:00 noon, 18:00 evening) and weather (15 minutes cloudy, 29 in strong
// precipitations) as it starts; the first clock of the level is the one set, and a level
// without one gets one.
#include "game/world/QorStageClock.h"

#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/world/DayTime.h"
#include "support/MakeRaceManager.h"

using Brenmor::GameServices::DayTime;

namespace {

Brenmor::Game::GameContext& Context()
{
    return QorTest::EditModeScope::Context();
}

} // namespace

TEST(QorStageClock, TheRaceSetsTheFirstClockOfTheLevelFromTheSelection)
{
    QorTest::EditModeScope context;
    TestSupport::ResetOnSampleData();
    Brenmor::StrongPtr<QorRaceManager> pRaces = TestSupport::MakeRaceManager();
    QorTest::ActorScope sky("Sky"), otherSky("OtherSky"), raceActor("Race");
    DayTime* pClock = QorTest::AddComponent<DayTime>(*sky);
    DayTime* pOther = QorTest::AddComponent<DayTime>(*otherSky);
    pOther->SetClock(3, 3);
    QorRace* pRace = QorTest::AddComponent<QorRace>(*raceActor);
    struct Case {
        int eTimeOfDay, eWeather;
        int iHours, iMinutes;
    };
    const Case cases[] = {
        {QorTimeofDay::Dawn, QorWeather::Clear, 9, 0},
        {QorTimeofDay::Noon, QorWeather::Cloudy, 12, 15},
        {QorTimeofDay::Noon, QorWeather::StrongPrecipitations, 12, 29},
        {QorTimeofDay::Evening, QorWeather::Clear, 18, 0},
        {QorTimeofDay::Evening, QorWeather::Cloudy, 18, 15},
        {3, 3, 12, 0}, // nothing selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.eTimeOfDay) + "/" + std::to_string(c.eWeather));
        pRaces->m_TimeOfDay = c.eTimeOfDay;
        pRaces->m_Weather = c.eWeather;
        pRace->Start(Context()); // a race without a path refuses to run, once it has set the clock
        EXPECT_EQ(QorStageClock::FindLevelClock(), pClock);
        EXPECT_EQ(c.iHours, pClock->GetHours());
        EXPECT_EQ(c.iMinutes, pClock->GetMinutes());
        EXPECT_EQ(3, pOther->GetHours()) << "only the first clock is the stage's";
        pRace->Stop(Context());
    }
    pRaces = nullptr;
}

TEST(QorStageClock, ALevelWithoutAClockGetsOneSetToTheSelection)
{
    ASSERT_EQ(nullptr, QorStageClock::FindLevelClock());
    DayTime* pClock = QorStageClock::SetLevelClock(QorTimeofDay::Evening, QorWeather::StrongPrecipitations);
    ASSERT_NE(nullptr, pClock);
    EXPECT_EQ(pClock, QorStageClock::FindLevelClock());
    EXPECT_EQ(18, pClock->GetHours());
    EXPECT_EQ(29, pClock->GetMinutes());
    Brenmor::GameServices::Actor* pActor = pClock->GetOwner();
    EXPECT_STREQ(QorStageClock::kClockActorName, pActor->GetName().c_str());
    // set again, the same clock takes the new hour
    EXPECT_EQ(pClock, QorStageClock::SetLevelClock(QorTimeofDay::Dawn, QorWeather::Clear));
    EXPECT_EQ(9, pClock->GetHours());
    EXPECT_EQ(0, pClock->GetMinutes());
    Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
    EXPECT_EQ(nullptr, QorStageClock::FindLevelClock());
}
