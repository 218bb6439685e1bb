// A car built through its components, driven by a player: the steering events go through
// the pad filter and the drive-input stage into the vehicle, and the car turns the way the
// player steers.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/InputManager.h"
#include "platform/physics/PhysicActor.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"

using namespace Brenmor;

namespace {

enum class Turn { Left, Straight, Right };

// Heading change (rad) and sideways drift (m, world +X is the car's left at the start) of a
// car launched forward at 15 m/s while the event is held for 1.5 s.
struct TurnResult {
    float fYaw = 0.f; // > 0: turned anticlockwise seen from above, to the left
    float fDriftX = 0.f;
};

TurnResult DriveHolding(uint32_t uEvent, float fValue)
{
    Input::InputManager::ResetInstance();
    Va2PadInputFilter filter; // outlives the car, which lets go of it when it goes
    TurnResult result;
    {
        Va2Test::BuiltCar car;
        car.AddToCar<Va2HumanController>();
        EXPECT_EQ(car.Start(), 0);
        car.m_pSDK->m_pInputFilter = &filter;
        filter.SetVehicle(car.m_pSDK);
        car.Run(100, 0.f); // settle on the stage
        car.Launch(15.f);
        const Math::Vector3 start = car.Chassis()->GetGlobalPosition();

        Input::InputManager* pInput = Input::InputManager::GetInstance();
        if (uEvent != 0)
            pInput->InjectEvent(uEvent, static_cast<int32_t>(fValue * Va2InputFilter::kEventScale), 0);
        Game::GameContext& context = QorTest::EditModeScope::Context();
        Physics::PhysicsScene* pScene = Physics::PhysicsManager::GetInstance()->GetScene();
        for (int i = 0; i < 150; ++i) {
            pInput->Update();
            // the drive-input stage writes the analog inputs inside the step hook
            car.m_pSDK->BeforePhysicsStep(context);
            pScene->Simulate(Physics::PhysicsManager::kStepSeconds);
            car.m_pSDK->AfterPhysicsStep(context);
            car.m_pSDK->Manage(context);
        }
        const Math::Vector3 forward = car.Chassis()->GetGlobalOrientation().Rotate(Math::Vector3(0.f, -1.f, 0.f));
        // the car started facing -Y: the angle from there to its heading, about +Z
        result.fYaw = std::atan2(forward.x, -forward.y);
        result.fDriftX = car.Chassis()->GetGlobalPosition().x - start.x;
        car.m_pSDK->m_pInputFilter = nullptr;
        filter.SetVehicle(nullptr);
    }
    Input::InputManager::ResetInstance();
    return result;
}

} // namespace

// Steer-right (103) and a stick pushed right turn the car clockwise seen from above, to its
// right; steer-left (102) and the stick pushed left turn it the other way.
TEST(Va2SteeringScenario, HeldSteeringTurnsTheCarTheWayThePlayerSteers)
{
    struct Case {
        const char* pName;
        uint32_t uEvent;
        float fValue;
        Turn eTurn;
    } const cases[] = {
        {"nothing held", 0, 0.f, Turn::Straight},
        {"steer right key", Va2InputFilter::EVENT_STEER_RIGHT, 1.f, Turn::Right},
        {"steer left key", Va2InputFilter::EVENT_STEER_LEFT, 1.f, Turn::Left},
        {"stick right", Va2InputFilter::EVENT_STEER_AXIS, 0.8f, Turn::Right},
        {"stick left", Va2InputFilter::EVENT_STEER_AXIS, -0.8f, Turn::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        const TurnResult r = DriveHolding(c.uEvent, c.fValue);
        switch (c.eTurn) {
        case Turn::Straight:
            EXPECT_NEAR(r.fYaw, 0.f, 0.01f);
            EXPECT_NEAR(r.fDriftX, 0.f, 0.1f);
            break;
        case Turn::Right:
            EXPECT_LT(r.fYaw, -0.1f) << "clockwise, towards the car's right";
            EXPECT_LT(r.fDriftX, -0.5f) << "the car's right is world -X";
            break;
        case Turn::Left:
            EXPECT_GT(r.fYaw, 0.1f) << "anticlockwise, towards the car's left";
            EXPECT_GT(r.fDriftX, 0.5f);
            break;
        }
    }
}
