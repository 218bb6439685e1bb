#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/online/VehicleStateHistory.h"

using namespace Brenmor::Network;

namespace {

struct State {
    uint32_t uTime;
    float fX = 0.f;      // m, position along x
    float fSpeedX = 0.f; // m/s along x
};

// A history holding the states, oldest first, as they would have arrived.
VehicleStateHistory Received(const std::vector<State>& states)
{
    VehicleStateHistory history;
    history.Reset(0);
    for (const State& state : states) {
        VehicleSnapshot& snapshot = history.PushSnapshot();
        snapshot = VehicleSnapshot();
        snapshot.uTime = state.uTime;
        snapshot.afPosition[0] = state.fX;
        snapshot.afLinearVelocity[0] = state.fSpeedX;
    }
    return history;
}

// The unit quaternion of a turn about z by the angle (degrees).
void TurnAboutZ(float fDegrees, float afOut[4])
{
    const float fHalf = fDegrees * 3.14159265f / 360.f;
    afOut[0] = 0.f;
    afOut[1] = 0.f;
    afOut[2] = std::sin(fHalf);
    afOut[3] = std::cos(fHalf);
}

TEST(VehicleStateHistory, ReceivingTurnsTheRingNewestFirstAndKeeps24)
{
    VehicleStateHistory history;
    history.Reset(0);
    for (uint32_t k = 1; k <= 30; ++k)
        history.PushSnapshot().uTime = 100 * k;
    EXPECT_EQ(history.iCount, 24);
    EXPECT_EQ(history.Newest().uTime, 3000u);
    EXPECT_EQ(history.At(1).uTime, 2900u);
    EXPECT_EQ(history.At(23).uTime, 700u); // the 7th state: the six before it were overwritten
}

TEST(VehicleStateHistory, ResetEmptiesAndRestoresTheStartingFigures)
{
    VehicleStateHistory history = Received({{1000}, {1100}, {1200}});
    history.fSmoothedDelay = 42.f;
    history.fTargetDelay = 43.f;
    history.fBlendFactor = 0.09f;
    history.uRenderTime = 1234;
    history.iFrames = 5;
    history.iExtrapolatedFrames = 3;
    history.fLargestError = 7.f;
    history.Reset(5000);
    EXPECT_EQ(history.iCount, 0);
    for (int i = 0; i < VehicleStateHistory::kCapacity; ++i)
        EXPECT_EQ(history.aOrder[i], i);
    EXPECT_FLOAT_EQ(history.fSmoothedDelay, 100.f);
    EXPECT_FLOAT_EQ(history.fTargetDelay, 100.f);
    EXPECT_FLOAT_EQ(history.fBlendFactor, 0.03f);
    EXPECT_EQ(history.uRenderTime, 0u);
    EXPECT_EQ(history.iFrames, 0);
    EXPECT_EQ(history.iExtrapolatedFrames, 0);
    EXPECT_FLOAT_EQ(history.fLargestError, 0.f);
    EXPECT_EQ(history.uLastReceived, 5000u);
}

TEST(VehicleStateHistory, AverageIntervalOverTheKeptStates)
{
    struct Case {
        std::vector<State> states;
        float fExpected; // ms
    } cases[] = {
        {{}, 0.f},
        {{{100}}, 0.f},
        {{{100}, {200}, {400}}, 150.f},
        {{{4294967200u}, {4294967290u}, {84}}, 90.f}, // across the clock's wrap
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AverageInterval(Received(c.states)), c.fExpected) << c.states.size() << " states";
}

TEST(VehicleStateHistory, ComputeDelayCases)
{
    struct Case {
        const char* pName;
        std::vector<State> states;
        float fCurrent; // ms
        uint32_t uNow;  // ms
        float fExpected;
    } cases[] = {
        {"one state: unchanged", {{1000}}, 100.f, 1300, 100.f},
        // average 66.5, target 46.55; the newest is 167 ms old, past the delay
        {"caught up: target plus the newest's age", {{1000}, {1066}, {1133}}, 100.f, 1300, 46.55f + 167.f},
        {"caught up, target below 20", {{1000}, {1010}}, 100.f, 1200, 20.f + 190.f},
        {"behind: the target is smallest", {{1000}, {1066}, {1133}}, 100.f, 1180, 46.55f},
        {"behind: the current delay is smallest", {{1000}, {1500}, {1700}}, 100.f, 1710, 100.f},
        {"behind: the second newest's age is smallest", {{1000}, {1500}, {1520}}, 250.f, 1530, 30.f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeDelay(c.fCurrent, Received(c.states), c.uNow), c.fExpected, 1e-3f) << c.pName;
}

TEST(VehicleStateHistory, SampleFindsTheStatesAroundTheRenderTime)
{
    const VehicleStateHistory history = Received({{1000, 0.f}, {1100, 10.f}, {1200, 20.f}});
    struct Case {
        uint32_t uRender;
        int iIndex;   // order index reached
        float fX;     // m
        uint32_t uTime;
    } cases[] = {
        {1150, 1, 15.f, 1150}, // halfway between the two newer states
        {1100, 1, 10.f, 1100}, // exactly on a state: that state
        {1250, 0, 20.f, 1200}, // past the newest: the newest
        {900, 2, 0.f, 1000},   // before the oldest: the oldest
    };
    for (const Case& c : cases) {
        VehicleSnapshot out;
        EXPECT_EQ(Sample(history, out, c.uRender), c.iIndex) << c.uRender;
        EXPECT_FLOAT_EQ(out.afPosition[0], c.fX) << c.uRender;
        EXPECT_EQ(out.uTime, c.uTime) << c.uRender;
    }
}

TEST(VehicleStateHistory, InterpolateBlendsValuesAndTakesStepsFromTheNewer)
{
    VehicleSnapshot older;
    older.uTime = 1000;
    older.uMarker = 27;
    older.uMessage = 134;
    older.fSteering = -1.f;
    older.fEngineSpeed = 100.f;
    older.uGear = 2;
    older.uLightMode = 1;
    older.bHandbrake = false;
    VehicleSnapshot newer;
    newer.uTime = 1003;
    newer.uMarker = 99;
    newer.uMessage = 98;
    newer.fSteering = 1.f;
    newer.fEngineSpeed = 300.f;
    newer.uGear = 3;
    newer.uLightMode = 4;
    newer.bHandbrake = true;
    TurnAboutZ(90.f, newer.afOrientation);

    VehicleSnapshot out;
    Interpolate(out, newer, older, 0.5f);
    EXPECT_EQ(out.uTime, 1001u); // 1000 + trunc(1.5)
    EXPECT_FLOAT_EQ(out.fSteering, 0.f);
    EXPECT_FLOAT_EQ(out.fEngineSpeed, 200.f);
    EXPECT_EQ(out.uGear, 3);
    EXPECT_EQ(out.uLightMode, 4);
    EXPECT_TRUE(out.bHandbrake);
    EXPECT_EQ(out.uMarker, 27);
    EXPECT_EQ(out.uMessage, 134);
    float afHalf[4];
    TurnAboutZ(45.f, afHalf);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out.afOrientation[i], afHalf[i], 1e-5f) << i;
}

TEST(VehicleStateHistory, SlerpTakesTheShorterArc)
{
    float afFrom[4] = {0.f, 0.f, 0.f, 1.f};
    float afTo[4];
    TurnAboutZ(90.f, afTo);
    for (float& f : afTo)
        f = -f; // the same turn written the other way round
    float afOut[4];
    SlerpOrientation(afFrom, afTo, 0.5f, afOut);
    float afExpected[4];
    TurnAboutZ(45.f, afExpected);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(afOut[i], afExpected[i], 1e-5f) << i;
}

TEST(VehicleStateHistory, BlendTargetFromSoftToFirm)
{
    struct Case {
        float fError;     // m
        float fFrameTime; // s
        float fExpected;
    } cases[] = {
        {0.f, 0.1f, 0.03148326f},  // (atan(-15) + pi/2) / pi x 0.07 + 0.03
        {0.2f, 0.1f, 0.03148326f}, // two frames' worth: still soft
        {1.1f, 0.1f, 0.065f},      // the middle of the ramp
        {2.f, 0.1f, 0.09851674f},  // twenty frames' worth: firm
        {50.f, 0.1f, 0.09851674f},
        {1.f, 0.f, 0.09851674f},   // no frame time: any error counts as large
        {0.f, 0.f, 0.03148326f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeBlendTarget(c.fError, c.fFrameTime), c.fExpected, 1e-6f)
            << c.fError << " m over " << c.fFrameTime << " s";
}

TEST(VehicleStateHistory, ReplayWithOneStateLeavesTheCarAlone)
{
    VehicleStateHistory history = Received({{1000, 10.f, 5.f}});
    history.bExtrapolating = true;
    ReplayBody body;
    body.afPosition[0] = 3.f;
    VehicleSnapshot sample;
    EXPECT_FALSE(StepReplay(history, 0.1f, 1100, body, sample));
    EXPECT_FLOAT_EQ(body.afPosition[0], 3.f);
    EXPECT_FLOAT_EQ(body.afLinearVelocity[0], 0.f);
    EXPECT_FALSE(history.bExtrapolating);
    EXPECT_EQ(history.iFrames, 0);
    EXPECT_EQ(history.uRenderTime, 0u);
}

TEST(VehicleStateHistory, ReplayPullsTheBodyTowardsTheDelayedState)
{
    VehicleStateHistory history = Received({{1000, 0.f, 1.f}, {1100, 10.f, 1.f}});
    TurnAboutZ(90.f, history.aSnapshots[history.aOrder[0]].afOrientation);
    ReplayBody body; // at the origin, unturned, still
    VehicleSnapshot sample;
    ASSERT_TRUE(StepReplay(history, 0.1f, 1150, body, sample));

    // target delay min(100, 70, 150) = 70; smoothed 100 + (70 - 100) x 0.1/0.6 = 95
    EXPECT_NEAR(history.fTargetDelay, 70.f, 1e-4f);
    EXPECT_NEAR(history.fSmoothedDelay, 95.f, 1e-4f);
    EXPECT_EQ(history.uRenderTime, 1055u);
    EXPECT_EQ(history.iFrames, 1);
    EXPECT_EQ(history.iExtrapolatedFrames, 0);
    EXPECT_FALSE(history.bExtrapolating);
    // sample 55 % of the way: x 5.5 m, 49.5 degrees; 95 ms ahead at 1 m/s: error 5.595 m (firm, 0.0985)
    EXPECT_NEAR(sample.afPosition[0], 5.5f, 1e-5f);
    const float fBlend = 0.03f + (0.09851674f - 0.03f) * 0.1f;
    EXPECT_NEAR(history.fBlendFactor, fBlend, 1e-6f);
    EXPECT_NEAR(body.afPosition[0], 5.595f * fBlend, 1e-5f);
    EXPECT_FLOAT_EQ(body.afLinearVelocity[0], 1.f);
    float afTurn[4];
    TurnAboutZ(49.5f * fBlend, afTurn);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(body.afOrientation[i], afTurn[i], 1e-5f) << i;
    // the newest state carried 95 ms on lies 10.095 m out; the body is that far short of it
    EXPECT_NEAR(history.fLargestError, 10.095f - 5.595f * fBlend, 1e-4f);
}

TEST(VehicleStateHistory, ReplayFrameTimeIsCappedAtHalfASecond)
{
    VehicleStateHistory history = Received({{1000}, {1100}});
    ReplayBody body;
    VehicleSnapshot sample;
    ASSERT_TRUE(StepReplay(history, 2.f, 1150, body, sample));
    // k = 0.5 / 0.6: the delay goes 5/6 of the way from 100 to 70 (uncapped it would reach 70)
    EXPECT_NEAR(history.fSmoothedDelay, 75.f, 1e-4f);
}

TEST(VehicleStateHistory, RenderTimeAdvancesWithoutNewStatesAndCountsExtrapolation)
{
    VehicleStateHistory history = Received({{1000, 0.f}, {1100, 10.f}});
    history.uRenderTime = 1200; // ahead of the delayed time, as after a teleport
    ReplayBody body;
    VehicleSnapshot sample;
    for (uint32_t uExpected : {1205u, 1210u, 1215u}) {
        ASSERT_TRUE(StepReplay(history, 0.016f, 1210, body, sample));
        EXPECT_EQ(history.uRenderTime, uExpected);
        EXPECT_TRUE(history.bExtrapolating);
        EXPECT_FLOAT_EQ(sample.afPosition[0], 10.f); // the newest state is held
    }
    EXPECT_EQ(history.iFrames, 3);
    EXPECT_EQ(history.iExtrapolatedFrames, 3);
}

} // namespace
