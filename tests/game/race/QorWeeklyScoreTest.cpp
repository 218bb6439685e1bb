// The points-based weekly score frame by frame: the drain, the drift, jump, damage and
// off-road points with their two idle seconds before they count, and what the HUD is told.
#include <gtest/gtest.h>

#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/online/QorEvent.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/QorWeeklyScore.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

using namespace Brenmor;

namespace {

constexpr float kStep = 0.01f; // s, one physics step per frame

struct Recorder : QorWeeklyScoreDisplay {
    struct Commit {
        float fScore;
        bool bBonus;
        QorHudEvent eKind;
        int iFrame;
    };
    void UpdatePoints(float fPoints, QorHudEvent eKind) override { updates.push_back({fPoints, eKind}); }
    void CommitPoints(float fScore, bool bBonus, QorHudEvent eKind) override
    {
        commits.push_back({fScore, bBonus, eKind, iFrame});
    }
    void SetScore(float fScore) override { fShownScore = fScore; }
    std::vector<std::pair<float, QorHudEvent>> updates;
    std::vector<Commit> commits;
    float fShownScore = -1.f;
    int iFrame = 0;
};

class WeeklyScoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("WeeklyScoreCar"));
        m_pStats = new QorVehicleRaceStats(*m_pActor, m_desc);
        m_pActor->AddComponent(m_pStats);
        m_pStats->m_fScore = 1000.f;
    }
    void TearDown() override
    {
        GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pActor);
        GameServices::ObjectFactory::ResetInstance();
    }
    // Runs frames of kStep seconds with the same sample.
    void Run(float fSeconds, const QorWeeklyScoreSample& sample)
    {
        const int iFrames = static_cast<int>(fSeconds / kStep + 0.5f);
        for (int i = 0; i < iFrames; ++i, ++m_display.iFrame)
            QorWeeklyScore::Update(*m_pStats, m_event, sample, kStep, &m_display);
    }

    QorTest::EditModeScope m_editMode;
    GameServices::CreationDesc m_desc;
    GameServices::Actor* m_pActor = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
    QorEvent m_event;
    Recorder m_display;
};

// With every rate 0 only the drain counts, whatever the car does.
TEST_F(WeeklyScoreTest, WithoutRatesTheScoreOnlyDrains)
{
    struct Case {
        int iDrain;
        float fSeconds;
        float fExpected;
        bool bBusy; // drifting, airborne, off the road and damaged at once
    };
    const Case cases[] = {{10, 60.f, 400.f, false}, {10, 60.f, 400.f, true}, {0, 5.f, 1000.f, true}, {-4, 10.f, 1040.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drain " << c.iDrain << " busy " << c.bBusy);
        m_pStats->m_fScore = 1000.f;
        m_pStats->m_fDamageBaseline = 0.f;
        for (int i = 0; i < 4; ++i)
            m_pStats->m_afAccumulators[i] = m_pStats->m_afIdleTimers[i] = 0.f;
        m_display = {};
        m_event.m_iMalusPerSeconde = c.iDrain;
        QorWeeklyScoreSample sample;
        if (c.bBusy)
            sample = {true, true, true, 0.25f, 100.f, 50.f};
        Run(c.fSeconds, sample);
        EXPECT_NEAR(m_pStats->m_fScore, c.fExpected, 0.5f);
        EXPECT_NEAR(m_display.fShownScore, c.fExpected, 0.5f);
        EXPECT_TRUE(m_display.updates.empty());
        EXPECT_TRUE(m_display.commits.empty());
    }
}

// A jump of 1.5 s then 2 s on the ground: the points count once, two seconds after landing.
TEST_F(WeeklyScoreTest, JumpPointsCountTwoSecondsAfterLanding)
{
    m_event.m_iJumpDistancePoints = 3;
    QorWeeklyScoreSample air;
    air.bAirborne = true;
    air.fDistance = 0.2f; // 20 m/s
    Run(1.5f, air);
    EXPECT_NEAR(m_pStats->m_afAccumulators[QorWeeklyScore::SLOT_JUMP], 90.f, 0.01f); // 30 m x 3
    ASSERT_FALSE(m_display.updates.empty());
    EXPECT_EQ(m_display.updates.back().second, E_JUMP);
    const int iLanding = m_display.iFrame;
    Run(1.9f, QorWeeklyScoreSample{});
    EXPECT_TRUE(m_display.commits.empty());
    Run(0.6f, QorWeeklyScoreSample{});
    ASSERT_EQ(m_display.commits.size(), 1u);
    const Recorder::Commit& commit = m_display.commits[0];
    EXPECT_NEAR((commit.iFrame - iLanding) * kStep, 2.f, 0.015f);
    EXPECT_TRUE(commit.bBonus);
    EXPECT_EQ(commit.eKind, E_JUMP);
    EXPECT_FLOAT_EQ(commit.fScore, 1000.f); // the score before the jump's points
    EXPECT_NEAR(m_pStats->m_fScore, 1090.f, 0.01f);
    EXPECT_EQ(m_pStats->m_afAccumulators[QorWeeklyScore::SLOT_JUMP], 0.f);
}

// A negative drift rate makes drifting a malus all the way to the HUD.
TEST_F(WeeklyScoreTest, NegativeDriftRateIsAMalus)
{
    m_event.m_iDriftDistancePoints = -2;
    QorWeeklyScoreSample drift;
    drift.bDrifting = true;
    drift.fDistance = 0.1f;
    Run(1.f, drift);
    ASSERT_FALSE(m_display.updates.empty());
    EXPECT_NEAR(m_display.updates.back().first, -20.f, 0.01f);
    EXPECT_EQ(m_display.updates.back().second, E_DRIFT);
    Run(2.1f, QorWeeklyScoreSample{});
    ASSERT_EQ(m_display.commits.size(), 1u);
    EXPECT_FALSE(m_display.commits[0].bBonus);
    EXPECT_EQ(m_display.commits[0].eKind, E_DRIFT);
    EXPECT_NEAR(m_pStats->m_fScore, 980.f, 0.01f);
}

// Off the road the points grow and no commit happens that frame, however long the last
// off-road points have waited.
TEST_F(WeeklyScoreTest, OffRoadFrameSkipsItsCommitCheck)
{
    m_event.m_iOffRoadDistancePoints = -5;
    QorWeeklyScoreSample off;
    off.bOffRoad = true;
    off.fDistance = 0.1f;
    Run(0.5f, off);                   // -25
    m_pStats->m_afIdleTimers[QorWeeklyScore::SLOT_OFF_ROAD] = 5.f; // long past the limit
    Run(0.01f, off);                  // -25.5, no commit
    EXPECT_TRUE(m_display.commits.empty());
    EXPECT_NEAR(m_display.updates.back().first, -25.5f, 0.01f);
    EXPECT_EQ(m_display.updates.back().second, E_OFF_ROAD);
    EXPECT_NEAR(m_display.fShownScore, 1000.f, 0.01f);
    Run(2.1f, QorWeeklyScoreSample{});
    ASSERT_EQ(m_display.commits.size(), 1u);
    EXPECT_EQ(m_display.commits[0].eKind, E_OFF_ROAD);
    EXPECT_NEAR(m_pStats->m_fScore, 974.5f, 0.01f);
}

// Damage points: percent of the whole health lost since the last damage points, times the rate.
TEST_F(WeeklyScoreTest, DamagePointsCountThePercentLostSinceTheLastPoints)
{
    struct Step {
        float fDamage;         // of a full health of 200
        float fAccumulated;    // points gathered after the frame
    };
    const Step steps[] = {{20.f, 50.f}, {20.f, 50.f}, {30.f, 75.f}, {25.f, 75.f}};
    m_event.m_iDamagePoints = 5;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "damage " << s.fDamage);
        QorWeeklyScoreSample sample;
        sample.fFullHealth = 200.f;
        sample.fDamage = s.fDamage;
        Run(kStep, sample);
        EXPECT_NEAR(m_pStats->m_afAccumulators[QorWeeklyScore::SLOT_DAMAGE], s.fAccumulated, 0.01f);
    }
    EXPECT_EQ(m_display.updates.size(), 2u);
}

// A repaired car counts its new damage from its repaired state, not from the damage it had.
TEST_F(WeeklyScoreTest, ARepairedCarCountsNewDamageFromItsRepairedState)
{
    m_event.m_iDamagePoints = 2;
    const float steps[][2] = {{40.f, 80.f}, {0.f, 80.f}, {10.f, 100.f}}; // damage of 100, points held after
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "damage " << s[0]);
        QorWeeklyScoreSample sample;
        sample.fFullHealth = 100.f;
        sample.fDamage = s[0];
        Run(kStep, sample);
        EXPECT_NEAR(m_pStats->m_afAccumulators[QorWeeklyScore::SLOT_DAMAGE], s[1], 0.01f);
    }
}

} // namespace
