// The arithmetic of the car's body tilt: its strength, the averaged forward acceleration and
// the rotation the body takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/enums/QorMenuEnums.h"
#include "game/vehicle/QorVehicleRumble.h"

namespace {

using namespace QorVehicleFeel;

TEST(QorVehicleFeelTest, TheTiltStrengthFollowsTheSuspensionTravelTheTyresAndTheView)
{
    struct Case {
        const char* pName;
        bool bShaders;
        float fTravel; // m, smallest maximum compression
        bool bTarmac;
        int iView;
        float fStrength;
    };
    const Case kCases[] = {
        {"no shaders: full, whatever the travel", false, 0.f, true, QorGameCameraViewId::Cockpit, 1.f},
        {"short travel", true, 0.15f, false, QorGameCameraViewId::Follow, 0.f},
        {"half travel", true, 0.25f, false, QorGameCameraViewId::Follow, 0.5f},
        {"long travel", true, 0.35f, false, QorGameCameraViewId::Follow, 1.f},
        {"longer travel is clamped", true, 0.6f, false, QorGameCameraViewId::Follow, 1.f},
        {"tarmac tyres halve it", true, 0.35f, true, QorGameCameraViewId::Follow, 0.5f},
        {"cockpit view", true, 0.35f, false, QorGameCameraViewId::Cockpit, 0.25f},
        {"second cockpit view", true, 0.35f, false, QorGameCameraViewId::GoProCockpit2, 0.25f},
        {"cockpit view, weaker already", true, 0.19f, false, QorGameCameraViewId::Cockpit, 0.2f},
        {"bonnet view", true, 0.35f, false, QorGameCameraViewId::Bonnet, 0.1f},
        {"bumper view keeps it", true, 0.35f, false, QorGameCameraViewId::Bumper, 1.f},
    };
    for (const Case& c : kCases)
        EXPECT_NEAR(TiltStrength(c.bShaders, c.fTravel, c.bTarmac, c.iView), c.fStrength, 1e-6f) << c.pName;
}

TEST(QorVehicleFeelTest, TheLongitudinalTermAveragesTheStepsOfTheLastSeventhOfASecond)
{
    constexpr int kCount = 15;
    struct Case {
        const char* pName;
        float fStep;                // s of every step
        std::vector<float> accel;   // oldest first, ending at the newest
        int iNext;                  // the ring's next slot
        float fExpected;
    };
    // at 1/60 s the last 9 steps make 0.15 s (>= 0.149): their mean
    std::vector<float> sixty(kCount, 0.f);
    for (int i = 0; i < kCount; ++i)
        sixty[i] = i < 6 ? 100.f : -5.f; // 6 old entries ignored, 9 newest at -5
    std::vector<float> wrapped(kCount, 50.f);
    wrapped[0] = -8.f; // the newest entry sits before slot 1: only it counts with 0.2 s steps
    const Case kCases[] = {
        {"1/60 s steps: the last 9", 1.f / 60.f, sixty, 0, -0.5f},
        {"0.2 s steps: the last one, across the ring's end", 0.2f, wrapped, 1, -0.8f},
        {"clamped to 1", 0.2f, std::vector<float>(kCount, 40.f), 0, 1.f},
        {"short steps: all 15", 0.001f, std::vector<float>(kCount, 3.f), 7, 0.3f},
        {"no history yet", 0.f, std::vector<float>(kCount, 0.f), 0, 0.f},
    };
    for (const Case& c : kCases) {
        const std::vector<float> times(kCount, c.fStep);
        EXPECT_NEAR(LongitudinalTerm(c.accel.data(), times.data(), kCount, c.iNext), c.fExpected, 1e-5f) << c.pName;
    }
}

// The body tilt reads the car's ring in place: over a drive's worth of samples (steps of
// several lengths, accelerations of both signs), at every position of the ring, the term is
// the one the copied arrays give, bit for bit.
TEST(QorVehicleFeelTest, TheRingReadInPlaceGivesTheTermOfTheCopiedArrays)
{
    constexpr int kCount = 15;
    struct Sample {
        float fTime = 0.f;
        float fValue = 0.f;
    };
    const float afSteps[] = {0.01f, 1.f / 60.f, 0.02f, 0.001f, 0.2f, 0.f};
    Sample aRing[kCount];
    uint32_t uSeed = 12345u;
    auto next = [&]() {
        uSeed = uSeed * 1664525u + 1013904223u;
        return static_cast<float>(uSeed >> 8) / 16777216.f; // 0..1
    };
    int iNext = 0;
    int iCompared = 0;
    for (int iFrame = 0; iFrame < 3000; ++iFrame) {
        // one new sample per frame, as the physics steps write them
        aRing[iNext] = {afSteps[(iFrame / 97) % 6], (next() - 0.45f) * 40.f};
        iNext = (iNext + 1) % kCount;
        float afAccel[kCount], afTime[kCount];
        for (int i = 0; i < kCount; ++i) {
            afAccel[i] = aRing[i].fValue;
            afTime[i] = aRing[i].fTime;
        }
        for (int iAsk : {iNext, (iNext + 7) % kCount}) {
            const float fCopied = LongitudinalTerm(afAccel, afTime, kCount, iAsk);
            const float fInPlace = LongitudinalTermOfRing(aRing, kCount, iAsk);
            ASSERT_EQ(0, std::memcmp(&fCopied, &fInPlace, sizeof(float)))
                << "frame " << iFrame << ", next " << iAsk << ": " << fCopied << " against " << fInPlace;
            ++iCompared;
        }
    }
    EXPECT_EQ(6000, iCompared);
    EXPECT_EQ(0.f, LongitudinalTermOfRing(aRing, 0, 0));
}

// The car's forward axis (-Y) after the body's rotation.
Brenmor::Math::Vector3 Nose(const Brenmor::Math::Matrix34& m)
{
    return m.TransformVector({0.f, -1.f, 0.f});
}
// The car's left axis (+X).
Brenmor::Math::Vector3 Left(const Brenmor::Math::Matrix34& m)
{
    return m.TransformVector({1.f, 0.f, 0.f});
}

TEST(QorVehicleFeelTest, TheBodyRollsWithSpeedUpTo100AndPitchesAtFullFrom50)
{
    constexpr float kRoll = 0.06f, kPitch = 0.08f;
    struct Case {
        const char* pName;
        float fYaw, fLong, fSpeed, fStrength;
        float fRollAngle;  // rad about Y
        float fPitchAngle; // rad about X
    };
    const Case kCases[] = {
        {"at rest", 1.f, -1.f, 0.f, 1.f, 0.f, 0.f},
        {"turning at 30 km/h", 2.f, 0.f, 30.f, 1.f, -2.f * 0.3f * kRoll, 0.f},
        {"turning at 100 km/h", 2.f, 0.f, 100.f, 1.f, -2.f * kRoll, 0.f},
        {"turning at 150 km/h: as at 100", 2.f, 0.f, 150.f, 1.f, -2.f * kRoll, 0.f},
        {"braking at 25 km/h", 0.f, -1.f, 25.f, 1.f, 0.f, 0.5f * kPitch},
        {"braking at 50 km/h", 0.f, -1.f, 50.f, 1.f, 0.f, kPitch},
        {"braking at 120 km/h: as at 50", 0.f, -1.f, 120.f, 1.f, 0.f, kPitch},
        {"accelerating at half strength", 0.f, 0.5f, 80.f, 0.5f, 0.f, -0.25f * kPitch},
    };
    for (const Case& c : kCases) {
        const Brenmor::Math::Matrix34 m = TiltRotation(c.fYaw, c.fLong, c.fSpeed, c.fStrength, kRoll, kPitch);
        // pitch about X: the nose goes down (-Z) by sin(angle)
        EXPECT_NEAR(Nose(m).z, -std::sin(c.fPitchAngle), 1e-6f) << c.pName;
        // roll about Y: the left side goes down (-Z) by sin(angle)
        EXPECT_NEAR(Left(m).z, -std::sin(c.fRollAngle), 1e-6f) << c.pName;
        EXPECT_EQ(m.translation, (Brenmor::Math::Vector3{0.f, 0.f, 0.f})) << c.pName;
    }
}

TEST(QorVehicleFeelTest, TheEulerRotationIsRyThenRx)
{
    // Ry(y) Rx(x) applied to the axes, written out by hand for y = 0.3, x = -0.2
    const float y = 0.3f, x = -0.2f;
    const Brenmor::Math::Matrix34 m = EulerYX(y, x);
    const float sy = std::sin(y), cy = std::cos(y), sx = std::sin(x), cx = std::cos(x);
    struct Case {
        Brenmor::Math::Vector3 in, out;
    };
    const Case kCases[] = {
        {{1.f, 0.f, 0.f}, {cy, 0.f, -sy}},
        {{0.f, 1.f, 0.f}, {sy * sx, cx, cy * sx}},
        {{0.f, 0.f, 1.f}, {sy * cx, -sx, cy * cx}},
    };
    for (const Case& c : kCases) {
        const Brenmor::Math::Vector3 v = m.TransformVector(c.in);
        EXPECT_NEAR(v.x, c.out.x, 1e-6f);
        EXPECT_NEAR(v.y, c.out.y, 1e-6f);
        EXPECT_NEAR(v.z, c.out.z, 1e-6f);
    }
}

} // namespace
