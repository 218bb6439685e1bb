// The sample car's planning characteristics as the AI reads them: the car built from its
// prefab through the object factory, its Va2VehicleCarac read back. The table must be one the
// AI can plan with: reference speeds rising to the car's top speed, radii that widen with
// speed, no tighter turn than the steering lock allows and no corner taken faster than 2 g
// (more than any surface of the stage gives, aerodynamic grip included); stops and steering
// times of a real car.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "tests/support/SampleCarFactory.h"

using namespace Brenmor;

namespace {

constexpr float kGravity = 9.81f; // m/s2
constexpr float kMostLateral = 2.f * kGravity; // m/s2

using SampleCarCarac = TestSupport::SampleCarFactory;

} // namespace

TEST_F(SampleCarCarac, PrefabTableRisesToTopSpeedWithinGripAndSteeringLock)
{
    Core::LogCapture log;
    GameServices::Actor* pCar = GameServices::ObjectFactory::GetInstance()->CreateActorFromArchetype(
        StringId("DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF"), StringId("Car"));
    ASSERT_NE(pCar, nullptr);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u) << "every property name of the prefab is known";
    const Va2VehicleCarac* pCarac = GameServices::GetComponent<Va2VehicleCarac>(pCar);
    const VA2VehicleSDK* pSDK = GameServices::GetComponent<VA2VehicleSDK>(pCar);
    ASSERT_NE(pCarac, nullptr);
    ASSERT_NE(pSDK, nullptr);

    // The AI drives the car through a virtual controller that sits beside the player's one.
    const auto& components = pCar->GetComponents();
    int iHuman = -1, iVirtual = -1;
    for (size_t i = 0; i < components.size(); ++i) {
        if (dynamic_cast<const Va2HumanController*>(components[i].Get()))
            iHuman = static_cast<int>(i);
        if (dynamic_cast<const Va2VirtualController*>(components[i].Get()))
            iVirtual = static_cast<int>(i);
    }
    ASSERT_GE(iHuman, 0);
    EXPECT_GT(iVirtual, iHuman);

    // Geometry of the car from its wheels: wheelbase and the front wheels' lock.
    const GameServices::Actor* pFront = pCar->FindChild(StringId("front_left_wheel"));
    const GameServices::Actor* pRear = pCar->FindChild(StringId("rear_left_wheel"));
    ASSERT_NE(pFront, nullptr);
    ASSERT_NE(pRear, nullptr);
    const Va2PhysicWheel* pFrontWheel = GameServices::GetComponent<Va2PhysicWheel>(pFront);
    ASSERT_NE(pFrontWheel, nullptr);
    const float fWheelbase =
        std::fabs(pFront->GetLocalTransform().translation.y - pRear->GetLocalTransform().translation.y);
    ASSERT_GT(fWheelbase, 1.f);
    ASSERT_GT(pFrontWheel->GetMaxSteer(), 0.f);
    const float fTightest = fWheelbase / std::tan(pFrontWheel->GetMaxSteer()); // m, at full lock
    // top speed: the wheels turning with the engine at its most in top gear
    const std::vector<float> gears = pSDK->GetGearboxRatios();
    ASSERT_FALSE(gears.empty());
    ASSERT_GT(gears.back() * pSDK->GetGearboxFinalRatio(), 0.f);
    const float fTopKmh = pSDK->GetEngineMaxOmega() / (gears.back() * pSDK->GetGearboxFinalRatio()) *
                          pFrontWheel->GetWheelRadius() * 3.6f;
    ASSERT_GT(fTopKmh, 100.f);

    const std::vector<float> speeds = pCarac->GetSpeedRef();
    const std::vector<float> radii = pCarac->GetTurningRadius();
    ASSERT_GE(speeds.size(), 5u);
    ASSERT_EQ(radii.size(), speeds.size()) << "one radius per reference speed";
    EXPECT_GT(speeds.front(), 0.f);
    // the braking deceleration is the last reference over the braking time: it is the top speed
    EXPECT_NEAR(speeds.back(), fTopKmh, 0.03f * fTopKmh);
    for (size_t i = 0; i < speeds.size(); ++i) {
        const float v = speeds[i] / 3.6f;
        if (i > 0) {
            EXPECT_GT(speeds[i], speeds[i - 1]) << "reference " << i;
            EXPECT_GE(radii[i], radii[i - 1]) << "reference " << i;
        }
        EXPECT_GE(radii[i], fTightest) << speeds[i] << " km/h";
        EXPECT_LE(v * v / radii[i], kMostLateral) << speeds[i] << " km/h: more grip than the car has";
        EXPECT_LT(radii[i], 2000.f) << speeds[i] << " km/h";
    }

    // Stops: hard braking between 0.3 g and 1.2 g; coasting takes longer than braking.
    ASSERT_GT(pCarac->GetBrakingTime(), 0.f);
    const float fBraking = speeds.back() / 3.6f / pCarac->GetBrakingTime();
    EXPECT_GE(fBraking, 0.3f * kGravity);
    EXPECT_LE(fBraking, 1.2f * kGravity);
    EXPECT_GT(pCarac->GetDecelerationTime(), pCarac->GetBrakingTime());
    // Steering times inside the range the setting tree allows, and a return no slower than the turn-in.
    EXPECT_GT(pCarac->GetTimeToMaxSteering(), 0.f);
    EXPECT_LE(pCarac->GetTimeToMaxSteering(), 1.f);
    EXPECT_GT(pCarac->GetTimeToResetSteering(), 0.f);
    EXPECT_LE(pCarac->GetTimeToResetSteering(), pCarac->GetTimeToMaxSteering());
}
