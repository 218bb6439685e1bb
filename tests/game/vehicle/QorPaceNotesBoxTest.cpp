// The pace-note look-ahead box: how far ahead of the car it runs on the racing line, that
// it never moves back on its own, and the actor it keeps.
#include <gtest/gtest.h>

#include <string>

#include "components/ComponentTestFixture.h"
#include "game/app/QorGameEngine.h"
#include "game/race/QorRace.h"
#include "game/vehicle/QorPaceNotesBox.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/math/CatmullSpline.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace {

using Brenmor::Math::Vector3;

// The expected values pin three rules of ComputeTargetDistance: the speed is cut to whole km/h,
// its size rather than its sign counts, and the share of the full distance stops at one. At level
// 3, 260 km/h against a top speed of 200 gives 140 m, not 182.
TEST(QorPaceNotesBoxDistance, RunsAheadByTheShareOfTheFullDistanceSpeed)
{
    struct Case {
        const char* pWhat;
        float fSpeedKmh, fTopKmh;
        int iLevel;
        float fExpectedAhead; // m
    };
    // With a top speed of 0 there is no share to form, so a standing car gets 0 m and a moving one
    // the whole distance, 160 m at level 2. Levels outside 0 to 4 give no look-ahead instead of
    // being moved to the nearest level.
    const Case cases[] = {
        {"standstill", 0.f, 200.f, 2, 0.f},
        {"half the top speed at level 4", 100.f, 200.f, 4, 40.f},
        {"whole km/h: 100.9 counts as 100", 100.9f, 200.f, 4, 40.f},
        {"a quarter at level 0", 50.f, 200.f, 0, 50.f},
        {"at the top speed", 200.f, 200.f, 1, 180.f},
        {"beyond it", 260.f, 200.f, 3, 140.f},
        {"backwards counts by its size", -100.f, 200.f, 4, 40.f},
        {"no top speed, standing", 0.f, 0.f, 2, 0.f},
        {"no top speed, moving", 20.f, 0.f, 2, 160.f},
        {"level above 4", 100.f, 200.f, 5, 0.f},
        {"level below 0", 100.f, 200.f, -1, 0.f},
    };
    const QorPaceNotesBox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // The car's own distance of 1000 m is part of the result: the target is a place on the
        // line, not an offset. Half the top speed at level 4 therefore has to return 1040.
        EXPECT_NEAR(1000.f + c.fExpectedAhead,
                    QorPaceNotesBox::ComputeTargetDistance(1000.f, c.fSpeedKmh, c.fTopKmh, box.GetLookAhead(c.iLevel)),
                    1e-3f);
    }
}

TEST(QorPaceNotesBoxDistance, TheFullDistanceSpeedRatioLowersTheSpeedOfTheWholeDistance)
{
    // A ratio of 0.5 with a top speed of 200 km/h puts the full-distance speed at 100 km/h.
    // Driving 100 gives the whole 80 m, and 50 gives half of it, 40 m.
    const QorPaceNotesBox::LookAhead half{80.f, 0.5f};
    EXPECT_NEAR(80.f, QorPaceNotesBox::ComputeTargetDistance(0.f, 100.f, 200.f, half), 1e-3f);
    EXPECT_NEAR(40.f, QorPaceNotesBox::ComputeTargetDistance(0.f, 50.f, 200.f, half), 1e-3f);
}

TEST(QorPaceNotesBoxName, LongPlayerNamesAreCut)
{
    // The actor name is a narrow string while player names are UTF-16, so a character such as the
    // a-umlaut becomes a single question mark. The prefix counts towards kMaxNameLength, and a
    // 5000-character name must end at exactly that size.
    EXPECT_EQ("PaceNotesBox_Anna", QorPaceNotesBox::MakeActorName(u"Anna"));
    EXPECT_EQ("PaceNotesBox_J?rvi", QorPaceNotesBox::MakeActorName(u"J\u00e4rvi"));
    const std::string sLong = QorPaceNotesBox::MakeActorName(std::u16string(5000, u'x'));
    EXPECT_EQ(QorPaceNotesBox::kMaxNameLength, sLong.size());
    EXPECT_EQ(0u, sLong.find("PaceNotesBox_xxx"));
}

TEST(QorPaceNotesBoxStart, NeedsACar)
{
    QorPaceNotesBox box;
    // A null car is reported by the return code, and no actor may be left behind by the failed
    // start.
    EXPECT_EQ(0x10000, box.Start(nullptr));
    EXPECT_EQ(nullptr, box.m_pBoxActor);
}

// A car on a straight racing line along its forward axis.
class QorPaceNotesBoxTest : public ::testing::Test {
protected:
    // The player name must be set before the vehicle starts, because Start makes the box and names
    // it after the player. The "Main" actor has to exist by then too, as the box becomes its
    // child.
    QorPaceNotesBoxTest() : m_car("BoxCar"), m_main("Main")
    {
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        m_pVehicle->m_sPlayerName = u"Tester";
        EXPECT_EQ(0, m_pVehicle->Start(QorTest::EditModeScope::Context()));
        // The line runs towards negative y, the car's forward direction, and begins 100 m behind
        // the origin. That leaves room on the line for a box placed behind the car, as the -20 m
        // cases need.
        m_line.AddCp({0.f, 100.f, 0.f});
        m_line.AddCp({0.f, 0.f, 0.f});
        m_line.AddCp({0.f, -500.f, 0.f});
        m_line.AddCp({0.f, -1000.f, 0.f});
        m_line.Rebuild();
        // The vehicle is given the address of a member of this class. The destructor stops the
        // vehicle before the members are destroyed, and Stop clears that pointer.
        m_pVehicle->m_pRacingLine = &m_line;
    }
    ~QorPaceNotesBoxTest() override { m_pVehicle->Stop(QorTest::EditModeScope::Context()); }

    // Distance along the line from the car's position to the box.
    float BoxAhead() const
    {
        // Both positions are projected onto the line and subtracted, so an offset to the side does
        // not count. The result is negative when the box is behind the car.
        const auto* pBox = m_pVehicle->m_paceNotesBox.m_pBoxActor;
        return m_line.GetPositionOnSpline(pBox->GetPos()).fDistance -
               m_line.GetPositionOnSpline(m_car.m_pCar->GetPos()).fDistance;
    }
    void Drive(float fSpeed) // m/s forward
    {
        // The speed is set and the box updated once by hand, with no physics step in between.
        // Changes of BoxAhead between calls thus come from the box's rules and not from the car's
        // travel.
        m_car.Launch(fSpeed);
        m_pVehicle->m_paceNotesBox.Update();
    }

    Va2Test::BuiltCar m_car;
    QorTest::ActorScope m_main;
    QorVehicle* m_pVehicle = nullptr;
    Brenmor::GameServices::CatmullSpline m_line;
};

TEST_F(QorPaceNotesBoxTest, TheCarsStartMakesTheBoxUnderMainAndItsStopTakesItAwayWithTheLine)
{
    const auto* pBox = m_pVehicle->m_paceNotesBox.m_pBoxActor;
    ASSERT_NE(nullptr, pBox);
    EXPECT_EQ(std::string("PaceNotesBox_Tester"), pBox->GetName().c_str());
    EXPECT_EQ(m_main.Get(), pBox->GetParent());
    // The destructor calls Stop a second time after this one, so stopping a stopped vehicle has to
    // be harmless.
    m_pVehicle->Stop(QorTest::EditModeScope::Context());
    EXPECT_EQ(nullptr, m_pVehicle->m_paceNotesBox.m_pBoxActor);
    EXPECT_EQ(nullptr, m_pVehicle->m_pRacingLine) << "the line goes with the level";
    // Looking the actor up by name shows that it was really destroyed, not just that the box
    // dropped its pointer.
    EXPECT_EQ(nullptr, Brenmor::GameServices::ObjectFactory::GetInstance()->GetActorByName(
                           Brenmor::StringId("PaceNotesBox_Tester")));
}

TEST_F(QorPaceNotesBoxTest, SitsFurtherAheadTheFasterTheCarGoes)
{
    const float fTop = m_pVehicle->GetTopSpeed(); // m/s, the drive train's
    ASSERT_GT(fTop, 10.f);
    Drive(0.f);
    EXPECT_NEAR(0.f, BoxAhead(), 0.05f) << "at standstill on the car";
    float fPrevious = BoxAhead();
    // The shares must rise, since the box does not move back and a lower speed would leave it
    // where the higher one put it.
    for (float fShare : {0.25f, 0.5f, 0.75f}) {
        Drive(fTop * fShare);
        SCOPED_TRACE(fShare);
        // Each step of a quarter adds about 40 m of the 160 m, so 30 m is a clear minimum. The
        // tolerance below comes to 160 / fTop + 0.1: for a top speed of 50 m/s that is 3.3 m,
        // while one whole km/h is worth about 0.9 m.
        EXPECT_GT(BoxAhead(), fPrevious + 30.f);
        // level 2 without a profile: 160 m at the top speed, within the whole-km/h steps
        EXPECT_NEAR(160.f * fShare, BoxAhead(), 160.f * 3.6f / (fTop * 3.6f) + 0.1f);
        fPrevious = BoxAhead();
    }
}

TEST_F(QorPaceNotesBoxTest, NeverMovesBackUntilTheCarRespawns)
{
    // Half the top speed puts the box about 80 m ahead, far enough for a wrong move back to show
    // clearly in the checks that follow.
    Drive(m_pVehicle->GetTopSpeed() * 0.5f);
    const float fAhead = BoxAhead();
    ASSERT_GT(fAhead, 50.f);
    Drive(0.f);
    EXPECT_NEAR(fAhead, BoxAhead(), 0.05f) << "stopping does not pull it back";
    // Reversing at 10 m/s counts as 36 km/h by its size, which asks for a shorter distance than
    // the one already reached, so the box must stay.
    Drive(-10.f);
    EXPECT_NEAR(fAhead, BoxAhead(), 0.05f) << "nor does reversing";
    // The respawn has to drop the furthest distance kept so far. Otherwise the car, set back on
    // the line, would have its box stuck far ahead until it caught up.
    m_pVehicle->Respawn();
    Drive(0.f);
    EXPECT_NEAR(0.f, BoxAhead(), 0.1f) << "after a respawn it follows the car back";
}

TEST_F(QorPaceNotesBoxTest, WithoutALineTheBoxStaysWhereItIs)
{
    Drive(m_pVehicle->GetTopSpeed() * 0.5f);
    const Vector3 before = m_pVehicle->m_paceNotesBox.m_pBoxActor->GetPos();
    m_pVehicle->m_pRacingLine = nullptr;
    // Lowering the kept distance rules out the never-back rule as the reason the box stays: with a
    // line, the next update would count as a move forward.
    m_pVehicle->m_paceNotesBox.m_fLastDistance = -1.f;
    m_pVehicle->m_paceNotesBox.Update();
    EXPECT_EQ(before.y, m_pVehicle->m_paceNotesBox.m_pBoxActor->GetPos().y);
}

TEST_F(QorPaceNotesBoxTest, DebugSettingsPlaceItByHandOrChangeTheFullDistanceSpeed)
{
    QorGameEngine engine; // holds the debug settings
    QorDebugSettings& debug = engine.GetDebugSettings();
    const float fTop = m_pVehicle->GetTopSpeed();
    // The override halves the full-distance speed, so half the top speed already gives a share of
    // one and the whole 160 m of level 2.
    debug.m_bOverrideFullDistanceSpeedRatio = true;
    debug.m_fFullDistanceSpeedRatio = 0.5f;
    Drive(fTop * 0.5f);
    EXPECT_NEAR(160.f, BoxAhead(), 1.f) << "the whole distance from half the top speed";
    const float fLast = m_pVehicle->m_paceNotesBox.m_fLastDistance;

    debug.m_bPaceNoteBoxDebug = true;
    // The fixed offset replaces the speed calculation and is also free of the never-back rule: the
    // box goes from 160 m ahead to 20 m behind in one update.
    debug.m_iPaceNoteBoxDistance = -20;
    Drive(0.f);
    EXPECT_NEAR(-20.f, BoxAhead(), 0.05f) << "a fixed offset, behind the car too";
    EXPECT_EQ(fLast, m_pVehicle->m_paceNotesBox.m_fLastDistance) << "the ordinary run is left alone";
}

TEST_F(QorPaceNotesBoxTest, OnlyTheRunningGameEnginesDebugSettingsCount)
{
    QorGameEngine game; // its debug settings put the box 20 m behind the car
    game.GetDebugSettings().m_bPaceNoteBoxDebug = true;
    game.GetDebugSettings().m_iPaceNoteBoxDistance = -20;
    QMUGameEngine other; // an engine that is not the game's: no debug settings
    // Both globals are read after the two engines are constructed, so what is saved is the state
    // their constructors left.
    Brenmor::Game::GameEngine* const pWasRunning = Brenmor::Game::GameEngine::s_pInstance;
    QorGameEngine* const pWasGame = g_pQorGameEngine;
    struct Case {
        const char* pName;
        Brenmor::Game::GameEngine* pRunning;
        QorGameEngine* pGameGlobal;
        float fExpectedAhead; // m
    };
    // The first two rows show that the running engine alone decides, even with the game's global
    // unset. The last two show that a set global is not enough when another engine or none is
    // running.
    const Case aCases[] = {
        {"the game's engine runs", &game, &game, -20.f},
        {"the game's engine runs, its global not set", &game, nullptr, -20.f},
        {"another engine runs", &other, &game, 0.f},
        {"no engine runs", nullptr, &game, 0.f},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Game::GameEngine::s_pInstance = c.pRunning;
        g_pQorGameEngine = c.pGameGlobal;
        // Restart forgets the distance kept by the previous case, so each row starts with a box
        // that is free to be placed.
        m_pVehicle->m_paceNotesBox.Restart();
        Drive(0.f);
        EXPECT_NEAR(c.fExpectedAhead, BoxAhead(), 0.05f);
    }
    // The saved values go back before the two local engines are destroyed. The loop uses EXPECT
    // rather than ASSERT, so a failed row still reaches this point.
    Brenmor::Game::GameEngine::s_pInstance = pWasRunning;
    g_pQorGameEngine = pWasGame;
}

} // namespace
