// The AI's braking look-ahead: driving flat out down a straight, the driver simulates its
// braking in half-second steps along its racing line and brakes now when a turn it will
// reach is too tight for the speed it will still have there.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/math/Matrix34.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"

using namespace QorTest;
using Brenmor::Math::Vector3;

namespace {

constexpr float kSpeed = 25.f;       // m/s, 90 km/h down the straight
constexpr float kTopSpeed = 50.f;    // m/s
constexpr float kBraking = 8.f;      // m/s per s, a rally car braking on gravel
constexpr float kGrip = 0.8f;        // friction coefficient of the car in a turn

// A car held at a fixed speed.
class SteadyCar : public Va2Vehicle {
public:
    using Va2Vehicle::Va2Vehicle;
    float GetAbsForwardSpeed() const override { return kSpeed; }
    float GetTopSpeed() const override { return kTopSpeed; }
};

class BrakingCarac : public Va2VehicleCarac {
public:
    using Va2VehicleCarac::Va2VehicleCarac;
    void SetBrakingDeceleration(float f) { m_fBrakingDeceleration = f; }
};

// The corner speed a real car can hold: v = sqrt(mu g R).
class GripAiMgr : public Va2AiMgr {
public:
    using Va2AiMgr::Va2AiMgr;
    float GetMaxSpeedForRadius(float fRadius, const Va2Vehicle& vehicle) const override
    {
        if (fRadius == 0.f)
            return vehicle.GetTopSpeed();
        return std::sqrt(kGrip * 9.81f * std::fabs(fRadius));
    }
};

// Control points every 10 m north up to the corner, then every 10 m east: a right angle.
std::vector<Va2PathTest::ControlPoint> RoadTurningAt(float fCornerY)
{
    std::vector<Va2PathTest::ControlPoint> points;
    for (float y = 0.f; y <= fCornerY; y += 10.f)
        points.push_back({{0.f, y, 0.f}, std::nullopt});
    for (float x = 10.f; x <= 100.f; x += 10.f)
        points.push_back({{x, fCornerY, 0.f}, std::nullopt});
    return points;
}

// The road turning fCornerY m ahead and a steady braking car at its start, at the origin
// facing north (a car drives along its local -Y), with its controller and the AI's settings.
struct LookAheadRig {
    explicit LookAheadRig(float fCornerY)
        : road("LookAheadRoad"), car("LookAheadCar"), aiActor("LookAheadAi"), path(MakeRoad(road, fCornerY))
    {
        Brenmor::Math::Matrix34 pose;
        pose.xAxis = {-1.f, 0.f, 0.f};
        pose.yAxis = {0.f, -1.f, 0.f};
        pose.zAxis = {0.f, 0.f, 1.f};
        (*car).SetWorldTransform(pose);
        auto* pVehicle = AddComponent<SteadyCar>(*car);
        auto* pCarac = AddComponent<BrakingCarac>(*car);
        pCarac->SetBrakingDeceleration(kBraking);
        pVehicle->m_pCarac = pCarac;
        pController = AddComponent<Va2VirtualController>(*car);
        pController->SetVehicle(pVehicle);
        pSettings = AddComponent<Va2AISettings>(*aiActor);
    }
    static const Brenmor::GameServices::Actor& MakeRoad(ActorScope& road, float fCornerY)
    {
        Va2PathTest::MakePath(*road, RoadTurningAt(fCornerY));
        return *road;
    }
    ActorScope road;
    ActorScope car;
    ActorScope aiActor;
    const Va2FastPath path;
    Va2VirtualController* pController = nullptr;
    Va2AISettings* pSettings = nullptr;
};

} // namespace

TEST(Va2AiBrakingLookAhead, BrakesForATurnReachedWhileTheSimulatedSpeedIsStillAboveTheFloor)
{
    // 25 m/s braking at 8 m/s2 takes about 3 s; the look-ahead runs until the simulated speed
    // falls below the speed-control floor of 20 km/h (5.6 m/s), not 20 m/s.
    struct Case {
        const char* pWhat;
        float fCornerY; // m ahead of the car
        float fPedal;
    };
    const Case kCases[] = {
        {"a straight road", 1000.f, 1.f},
        // reached in the second second of braking, when the car would still do 13-17 m/s:
        // far above the 7 m/s the corner allows
        {"a right angle 70 m ahead", 70.f, -1.f},
        // further than the car would travel before it slows to 20 km/h
        {"a right angle 300 m ahead", 300.f, 1.f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        EditModeScope scope;
        LookAheadRig rig(c.fCornerY);
        ASSERT_NE(rig.path.GetSpline(), nullptr);
        const Va2FastPath& path = rig.path;
        ActorScope& car = rig.car;
        ActorScope& aiActor = rig.aiActor;
        Va2VirtualController* pController = rig.pController;
        Va2AISettings* pSettings = rig.pSettings;
        ASSERT_EQ(pSettings->m_fSpeedCtrlMinSpeed, 20.f); // km/h

        auto* pAi = AddComponent<GripAiMgr>(*aiActor);
        Va2AiDriver driver(pSettings, true);
        driver.SetController(pController);
        driver.m_pPath = &path;
        path.Project((*car).GetPos(), driver.m_projection);
        ASSERT_TRUE(driver.m_projection.IsValid());
        driver.m_vAimPoint = {0.f, 20.f, 0.f}; // straight ahead: the turn it aims through allows full speed

        const Va2AiMgr::DriveOutput out = pAi->DriveAlongPath(driver);
        EXPECT_EQ(out.fPedal, c.fPedal);
        driver.SetController(nullptr);
    }
}

TEST(Va2AiBrakingLookAhead, AimPlacedThisFrameGivesTheSameDecisionAsTheSearchOfTheLine)
{
    // The look-ahead's first point is where the aim point was placed this frame (unless the
    // look-ahead distance sat at its floor). A driver whose aim was placed must decide as one
    // searching its line afresh; an aim placed elsewhere tells nothing about the first point.
    struct Case {
        const char* pWhat;
        float fCornerY;    // m ahead of the car
        float fAimOffset;  // m from the look-ahead's first point to where the aim was placed
    };
    const Case kCases[] = {
        {"straight road, aim at the first point", 1000.f, 0.f},
        {"right angle 70 m ahead, aim at the first point", 70.f, 0.f},
        {"right angle 300 m ahead, aim at the first point", 300.f, 0.f},
        {"right angle 30 m ahead, aim at the first point", 30.f, 0.f},
        // an aim placed in the far turn, its direction east: the straight ahead is no turn
        {"right angle 300 m ahead, aim placed in it", 300.f, 300.f - 0.55f * kSpeed + 5.f},
        {"right angle 70 m ahead, aim placed behind", 70.f, -10.f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        EditModeScope scope;
        LookAheadRig rig(c.fCornerY);
        ASSERT_NE(rig.path.GetSpline(), nullptr);
        const Va2FastPath& path = rig.path;
        ActorScope& car = rig.car;
        ActorScope& aiActor = rig.aiActor;
        Va2VirtualController* pController = rig.pController;
        Va2AISettings* pSettings = rig.pSettings;
        auto* pAi = AddComponent<GripAiMgr>(*aiActor);

        Va2AiDriver searching(pSettings, true);
        Va2AiDriver placed(pSettings, true);
        Va2AiMgr::DriveOutput outputs[2];
        Va2AiDriver* apDrivers[2] = {&searching, &placed};
        for (int i = 0; i < 2; ++i) {
            Va2AiDriver& driver = *apDrivers[i];
            driver.SetController(pController);
            driver.m_pPath = &path;
            path.Project((*car).GetPos(), driver.m_projection);
            ASSERT_TRUE(driver.m_projection.IsValid());
            // as the manager places it: the projection plus the look-ahead
            const float fAimDistance = driver.GetForecastDistance() + c.fAimOffset;
            if (&driver == &placed)
                driver.PlaceAim(*path.GetSpline(), fAimDistance);
            driver.m_vAimPoint = {0.f, 20.f, 0.f}; // straight ahead: the steering's turn allows full speed
            outputs[i] = pAi->DriveAlongPath(driver);
            driver.SetController(nullptr);
        }
        EXPECT_EQ(outputs[1].fPedal, outputs[0].fPedal);
        EXPECT_EQ(outputs[1].fSteering, outputs[0].fSteering);
    }
}

TEST(Va2AiBrakingLookAhead, ALongLookAheadDecidesOverAndOverAndLeavesTheDriversStateAlone)
{
    // Soft brakes make a long look-ahead: about 80 half-second steps down a 2 km straight, more
    // steps than the driver keeps start segments for. Frame after frame the car creeps on and the
    // look-ahead starts each point from where it was found last frame; the decision stays the
    // straight's, and no step's segment lands on the driver's other state.
    EditModeScope scope;
    LookAheadRig rig(2000.f);
    ASSERT_NE(rig.path.GetSpline(), nullptr);
    auto* pCarac = static_cast<BrakingCarac*>(rig.pController->GetVehicle()->m_pCarac);
    pCarac->SetBrakingDeceleration(0.5f); // 50 s to stop from 25 m/s
    auto* pAi = AddComponent<GripAiMgr>(*rig.aiActor);
    Va2AiDriver driver(rig.pSettings, true);
    driver.SetController(rig.pController);
    driver.m_pPath = &rig.path;
    driver.m_vAimPoint = {0.f, 20.f, 0.f};
    for (int iFrame = 0; iFrame < 5; ++iFrame) {
        SCOPED_TRACE(iFrame);
        Brenmor::Math::Matrix34 pose = (*rig.car).GetWorldTransform();
        pose.translation = {0.f, 0.4f * static_cast<float>(iFrame), 0.f};
        (*rig.car).SetWorldTransform(pose);
        rig.path.Project((*rig.car).GetPos(), driver.m_projection);
        ASSERT_TRUE(driver.m_projection.IsValid());
        // what lies beside the start segments in the driver
        driver.m_fRailSpeed = 12.5f;
        driver.m_bRailRestart = true;
        driver.m_iMode = Va2AiDriver::MODE_RACE;
        driver.m_iPreviousMode = Va2AiDriver::MODE_START;
        driver.m_fJamTime = -3.25f;
        const Va2AiMgr::DriveOutput out = pAi->DriveAlongPath(driver);
        EXPECT_EQ(out.fPedal, 1.f);
        EXPECT_EQ(driver.m_fRailSpeed, 12.5f);
        EXPECT_TRUE(driver.m_bRailRestart);
        EXPECT_EQ(driver.m_iMode, Va2AiDriver::MODE_RACE);
        EXPECT_EQ(driver.m_iPreviousMode, Va2AiDriver::MODE_START);
        EXPECT_EQ(driver.m_fJamTime, -3.25f);
    }
    driver.SetController(nullptr);
}
