// The race keeps the weekly score of the local car: the start line gives it the event's start
// score (points an earlier run still held are dropped) and every racing frame drains it, in a
// weekly challenge scored in points only; a timed challenge or another mode leaves the
// statistics' score alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/QorWeeklyScore.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Clock.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "support/CourseRace.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

// A course of a start line and an end line with one human car, its race entered at the
// pre-start in the mode and with the event given.
class WeeklyCourse {
public:
    WeeklyCourse(int eMode, const QorEvent& event, float fScoreBefore)
        : m_raceActor("Race"), m_hudActor("Hud"), m_pathActor("RacePath"), m_grid("Grid"),
          m_gridPos("GridPos", m_grid.Get()), m_car("Player")
    {
        QorRaceManager::s_pSingletonInstance = &m_manager;
        Va2RaceManager::s_pSingletonInstance = &m_manager;
        m_manager.SetGameMode(eMode);
        m_manager.m_CurrentEvent = event;
        m_pReplay = TestSupport::CreateReplayManager();
        m_pPath = QorTest::AddComponent<Va2RacePath>(*m_pathActor);
        QorTest::AddComponent<Va2StartRace>(*m_grid);
        QorTest::AddComponent<Va2StartPos>(*m_gridPos)->m_iId = 1;
        m_gridPos.Get()->SetPos({0.f, 20.f, 0.f});
        m_pPath->m_startActors.SetEntityName(StringId("Grid"));
        TestSupport::AddCoursePortal(m_portals, "Start", Va2PortalType::StartLine, {0.f, -5.f, 0.f});
        TestSupport::AddCoursePortal(m_portals, "End", Va2PortalType::EndLine, {0.f, -300.f, 0.f});
        m_pPath->m_checkPoints.SetNames({StringId("Start"), StringId("End")});
        m_pRace = QorTest::AddComponent<QorRace>(*m_raceActor);
        m_pRace->m_path.SetEntityName(StringId("RacePath"));

        m_pVehicle = QorTest::AddComponent<QorVehicle>(*m_car);
        m_pStats = QorTest::AddComponent<QorVehicleRaceStats>(*m_car);
        m_pStats->m_pVehicle = m_pVehicle;
        m_pVehicle->m_pRaceStats = m_pStats;
        m_pVehicle->m_control = Va2ControlKind::FromIndex(Va2ControlKind::Human);
        QorTest::AddComponent<Va2HumanController>(*m_car);
        m_manager.m_aVehicles.push_back(m_pVehicle);
        QorTest::AddComponent<Va2BaseHUD>(*m_hudActor);
        m_pStats->m_fScore = fScoreBefore;
        // points an earlier run still held, their idle time long past
        m_pStats->m_afAccumulators[QorWeeklyScore::SLOT_JUMP] = 50.f;
        m_pStats->m_afIdleTimers[QorWeeklyScore::SLOT_JUMP] = 5.f;
        Core::SetClock(0.0);
        m_pRace->Start(Context());
        m_pRace->Manage(Context()); // the pre-start frame
    }
    ~WeeklyCourse()
    {
        m_pRace->Stop(Context());
        m_pReplay = nullptr;
        QorReplayManager::s_pSingletonInstance = nullptr;
        QorRaceManager::s_pSingletonInstance = nullptr;
        Va2RaceManager::s_pSingletonInstance = nullptr;
    }
    WeeklyCourse(const WeeklyCourse&) = delete;
    WeeklyCourse& operator=(const WeeklyCourse&) = delete;

    QorTest::EditModeScope m_scope;
    QorRaceManager m_manager;
    StrongPtr<QorReplayManager> m_pReplay;
    QorTest::ActorScope m_raceActor, m_hudActor, m_pathActor, m_grid, m_gridPos, m_car;
    std::vector<std::unique_ptr<QorTest::ActorScope>> m_portals;
    Va2RacePath* m_pPath = nullptr;
    QorRace* m_pRace = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
};

TEST(QorWeeklyScoreRace, TheStartLineGivesTheStartScoreAndRacingDrainsIt)
{
    struct Case {
        const char* pName;
        int eMode;
        bool bTimeAttack;
        float fAtStart;   // the score on the start line
        float fAfter;     // after 1.5 s of racing
    };
    // start score 1000, 10 points a second; the score was 7 before the stage
    const Case cases[] = {
        {"points challenge", QorGameMode::MODE_WEEKLY_CHALLENGE, false, 1000.f, 985.f},
        {"timed challenge", QorGameMode::MODE_WEEKLY_CHALLENGE, true, 7.f, 7.f},
        {"quick race", QorGameMode::MODE_QUICKRACE, false, 7.f, 7.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        QorEvent event;
        event.m_iId = 3;
        event.m_bTimeAttack = c.bTimeAttack;
        event.m_iInitialScore = 1000;
        event.m_iMalusPerSeconde = 10;
        WeeklyCourse course(c.eMode, event, 7.f);
        ASSERT_EQ(course.m_pRace->GetState(), Va2Race::STATE_PRESTART);
        EXPECT_EQ(course.m_pStats->m_fScore, c.fAtStart);
        const bool bPoints = c.fAtStart != c.fAfter;
        EXPECT_EQ(course.m_pStats->m_afAccumulators[QorWeeklyScore::SLOT_JUMP], bPoints ? 0.f : 50.f)
            << "a points challenge starts with nothing held";
        course.m_pRace->StartCountdown();
        course.m_pRace->SetCountdownRunning(true);
        TestSupport::RunCourseFrames(*course.m_pRace, *course.m_pReplay, 20, 0.125f);
        ASSERT_EQ(course.m_pRace->GetState(), Va2Race::STATE_COUNTDOWN);
        EXPECT_EQ(course.m_pStats->m_fScore, c.fAtStart) << "the countdown drains nothing";
        TestSupport::RunCourseFrames(*course.m_pRace, *course.m_pReplay, 4, 0.125f);
        ASSERT_EQ(course.m_pRace->GetState(), Va2Race::STATE_RACING);
        const float fAtRacing = course.m_pStats->m_fScore;
        TestSupport::RunCourseFrames(*course.m_pRace, *course.m_pReplay, 15, 0.1f);
        EXPECT_NEAR(course.m_pStats->m_fScore, fAtRacing - (c.fAtStart - c.fAfter), 1e-3f);
    }
}

} // namespace
