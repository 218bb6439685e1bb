// The AI's steering PID: its windowed integral over a ring of samples, its derivative rules
// and its output with the settings' gains; and the turning radius the steering aims along.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2AiPid.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace QorTest;
using Brenmor::Math::Vector3;

namespace {

struct PidFixture : ::testing::Test {
    ActorScope actor{"PidSettings"};
    Va2AISettings* pSettings = AddComponent<Va2AISettings>(*actor);
    void Gains(float p, float i, float d, float fWindow)
    {
        pSettings->m_fPIDProportionnal = p;
        pSettings->m_fPIDIntegral = i;
        pSettings->m_fPIDDerivate = d;
        pSettings->m_fPIDIntegralDuration = fWindow;
    }
};

} // namespace

TEST_F(PidFixture, IntegralCoversTheWindowOnlyAndAFullRingStandsForAllOfIt)
{
    struct Case {
        const char* pWhat;
        float fWindow;   // s
        int iSamples;    // of (error 1, dt 0.1 s) ...
        float fLastError; // ... then one of (this error, 0.1 s)
        float fIntegral;
    };
    const Case kCases[] = {
        // 0.3 s window over 0.1 s samples: the newest three
        {"window of three samples", 0.3f, 10, 2.f, 0.1f * 2.f + 0.2f},
        // 0.25 s: two whole samples and half of the third
        {"partial last sample", 0.25f, 10, 2.f, 0.1f * 2.f + 0.1f + 0.05f},
        // fewer samples than the window: only what is held
        {"short history", 10.f, 2, 2.f, 0.1f * 2.f + 0.2f},
        // 40 samples of 0.1 s cannot cover 10 s: the 4 s held are scaled up to 10 s
        {"full ring scaled", 10.f, 45, 1.f, 10.f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        Gains(0.f, 1.f, 0.f, c.fWindow);
        Va2AiPid pid(pSettings);
        for (int i = 0; i < c.iSamples; ++i)
            pid.Update(1.f, 0.1f);
        pid.Update(c.fLastError, 0.1f);
        EXPECT_NEAR(pid.GetIntegral(), c.fIntegral, 1e-4f);
        EXPECT_NEAR(pid.GetOutput(), c.fIntegral + 0.f, 1e-4f); // integral gain 1 alone
    }
}

TEST_F(PidFixture, IntegralIsTheLastWindowOfAChangingErrorLongAfterTheRingWrapped)
{
    // A steering error that swings from side to side at a frame rate that wobbles, for many
    // times the ring's length: the integral is always the error over the last 0.4 s, newest
    // sample first, the oldest one cut at the window's start.
    const float kWindow = 0.4f;
    Gains(0.f, 1.f, 0.f, kWindow);
    Va2AiPid pid(pSettings);
    std::vector<std::pair<float, float>> history; // (error, dt)
    for (int i = 0; i < 300; ++i) {
        const float fError = std::sin(0.37f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 7);
        const float fDt = (i % 3 == 0) ? 1.f / 50.f : 1.f / 60.f;
        pid.Update(fError, fDt);
        history.emplace_back(fError, fDt);
        float fBudget = kWindow, fIntegral = 0.f;
        for (auto it = history.rbegin(); it != history.rend() && fBudget > 0.f; ++it) {
            const float fTaken = std::min(it->second, fBudget);
            fIntegral += fTaken * it->first;
            fBudget -= fTaken;
        }
        ASSERT_NEAR(pid.GetIntegral(), fIntegral, 1e-5f) << "after update " << i;
    }
}

namespace {

// The windowed integral walked plainly: every sample the window reaches visited, newest first,
// the budget stepped down by each; a full ring short of the window scaled up to the window.
float WindowIntegralOfOld(const std::vector<std::pair<float, float>>& history, float fWindow)
{
    const int iCount = std::min(static_cast<int>(history.size()), Va2AiPid::kSampleCount);
    float fBudget = fWindow, fIntegral = 0.f;
    int iUsed = 0;
    for (auto it = history.rbegin(); iUsed < iCount && fBudget > 0.f; ++it, ++iUsed) {
        if (it->second <= fBudget) {
            fIntegral += it->second * it->first;
            fBudget -= it->second;
        } else {
            fIntegral += fBudget * it->first;
            fBudget = 0.f;
        }
    }
    if (iUsed == iCount && iCount == Va2AiPid::kSampleCount && fBudget > 0.f && fWindow - fBudget > 0.f)
        fIntegral *= fWindow / (fWindow - fBudget);
    return fIntegral;
}

} // namespace

TEST_F(PidFixture, IntegralIsBitForBitTheOldWalkAtSteadyAndChangingFrameRates)
{
    // Frame rates held for a while, then changed, the window retuned on the way (a window that
    // takes whole samples only, one that cuts a sample, one longer than the ring, none): the
    // integral after every update is the old walk's, to the bit.
    struct Case {
        const char* pWhat;
        float fWindow; // s
    };
    const Case kCases[] = {
        {"window of a few frames", 0.1f}, {"window cutting a frame", 0.41f}, {"window of whole frames", 0.5f},
        {"window beyond the ring", 3.f},  {"no window", 0.f},                {"window shorter than a frame", 0.004f},
    };
    const float kDts[] = {1.f / 60.f, 1.f / 30.f, 0.02f, 1.f / 60.f, 0.1f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        Gains(0.f, 1.f, 0.f, c.fWindow);
        Va2AiPid pid(pSettings);
        std::vector<std::pair<float, float>> history; // (error, dt)
        for (int i = 0; i < 600; ++i) {
            // steady stretches of varying length, a lone odd frame now and then
            float fDt = kDts[(i / 70) % 5];
            if (i % 97 == 13)
                fDt = 0.0137f;
            const float fError = std::sin(0.21f * static_cast<float>(i)) * 0.3f - 0.002f * static_cast<float>(i % 11);
            if (i == 300)
                pSettings->m_fPIDIntegralDuration = c.fWindow * 0.5f + 0.05f;
            pid.Update(fError, fDt);
            history.emplace_back(fError, fDt);
            const float fWindow = pSettings->m_fPIDIntegralDuration;
            ASSERT_EQ(std::bit_cast<uint32_t>(pid.GetIntegral()), std::bit_cast<uint32_t>(WindowIntegralOfOld(history, fWindow)))
                << "after update " << i << ": " << pid.GetIntegral() << " against " << WindowIntegralOfOld(history, fWindow);
        }
        // a reset starts the ring again
        pid.Reset();
        history.clear();
        for (int i = 0; i < 50; ++i) {
            pid.Update(0.01f * static_cast<float>(i), 1.f / 60.f);
            history.emplace_back(0.01f * static_cast<float>(i), 1.f / 60.f);
            ASSERT_EQ(std::bit_cast<uint32_t>(pid.GetIntegral()),
                      std::bit_cast<uint32_t>(WindowIntegralOfOld(history, pSettings->m_fPIDIntegralDuration)))
                << "after reset, update " << i;
        }
    }
}

TEST_F(PidFixture, DerivativeAndOutputFollowTheirRules)
{
    Gains(0.5f, 0.f, 2.f, 0.3f);
    Va2AiPid pid(pSettings);
    EXPECT_EQ(pid.GetOutput(), 0.f); // empty
    pid.Update(1.f, 0.f);            // dt <= 0 is refused: the first frame after creation
    pid.Update(1.f, -0.1f);
    EXPECT_EQ(pid.GetSampleCount(), 0);
    EXPECT_EQ(pid.GetOutput(), 0.f);

    pid.Update(0.2f, 0.1f);
    EXPECT_EQ(pid.GetDerivative(), 0.f); // one sample
    EXPECT_NEAR(pid.GetOutput(), 0.5f * 0.2f, 1e-6f);
    pid.Update(0.6f, 0.1f);
    EXPECT_NEAR(pid.GetDerivative(), (0.6f - 0.2f) / 0.1f, 1e-4f);
    EXPECT_NEAR(pid.GetOutput(), 2.f * 4.f + 0.5f * 0.6f, 1e-4f);
    pid.Update(0.7f, 0.0005f); // a step of 1 ms or less gives the huge derivative
    EXPECT_EQ(pid.GetDerivative(), 999999.f);

    // The accumulated error sums |error| once per accepted update, not weighted by dt.
    EXPECT_NEAR(pid.GetAccumulatedError(), 0.2f + 0.6f + 0.7f, 1e-5f);
    pid.Update(-0.5f, 0.1f);
    EXPECT_NEAR(pid.GetAccumulatedError(), 2.f, 1e-5f);
    pid.ClearAccumulatedError();
    EXPECT_EQ(pid.GetAccumulatedError(), 0.f);
}

TEST(Va2AiSteering, TurningRadiusThroughAPointIsSignedByTheCarsSide)
{
    // A car at the origin facing +Y world: its forward (local -Y) is world +Y, so local +X
    // is world -X.
    ActorScope car("RadiusCar");
    Brenmor::Math::Matrix34 pose;
    pose.xAxis = {-1.f, 0.f, 0.f};
    pose.yAxis = {0.f, -1.f, 0.f};
    pose.zAxis = {0.f, 0.f, 1.f};
    (*car).SetWorldTransform(pose);
    Va2Vehicle* pVehicle = AddComponent<Va2Vehicle>(*car);
    struct Case {
        Vector3 point;
        float fRadius;
    };
    const Case kCases[] = {
        {{0.f, 20.f, 0.f}, 0.f},             // straight ahead
        {{-10.f, 10.f, 0.f}, 10.f},          // a quarter circle of 10 m towards +X (left)
        {{10.f, 10.f, 0.f}, -10.f},          // the same towards -X
        {{-2.f, 20.f, 0.f}, (4.f + 400.f) / 4.f},
    };
    for (const Case& c : kCases)
        EXPECT_NEAR(Va2AiMgr::GetTurningRadiusTo(*pVehicle, c.point), c.fRadius, 1e-3f);
}
