// Keys held while the player does not drive: a car standing on the test stage, the game's
// driving-input handler, the brake held for four seconds (at a standstill a held brake
// selects reverse and then drives the car backwards) and then the accelerator and the
// steering with it. A car the player drives moves; a car whose control the game has taken
// (a menu in front of a showroom car or of the headquarters' car, the rally school's menus,
// the player's controller switched off, the start line before the countdown, the end of a
// race) stays where it stood.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/app/QorComponentRegistration.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/vehicle/QorHumanController.h"
#include "platform/files/FileSystemController.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

constexpr int kStepsPerSecond = 100; // 10 ms physics steps

// A menu over the game: an input handler in front of the driving one.
struct Menu : Input::InputHandler {
    int GetPriority() const override { return 5; }
};

enum class Taken {
    None,            // the player drives
    MenuShowroom,    // a menu in front, no race (showroom, headquarters)
    MenuRallySchool, // a menu in front in the rally school
    ControllerOff,   // the handler in front, the player's controller switched off
    StartLine,       // the race holds the car on its start line, before the countdown
    RaceEnd,         // the race ended: the car is braked to rest and handed to its AI
};

struct Outcome {
    float fMoved = 0.f;      // m from where the car stood
    float fHandbrake = 0.f;  // last analog handbrake input
    uint32_t uGear = 0;      // PhysX gear at the end (0 reverse, 1 neutral)
};

class HeldKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Input::InputManager::ResetInstance();
        Input::InputHandler::ClearHandlers();
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    }
    void TearDown() override
    {
        Input::InputHandler::ClearHandlers();
        if (QorDrivingInputHandler::s_pInstance) {
            QorDrivingInputHandler::s_pInstance->Destroy();
            delete QorDrivingInputHandler::s_pInstance;
            QorDrivingInputHandler::s_pInstance = nullptr;
        }
        Input::InputManager::ResetInstance();
        Core::FileSystemController::ResetInstance();
    }

    static void Hold(uint32_t uEvent, float fValue)
    {
        Input::InputManager::GetInstance()->InjectEvent(uEvent, static_cast<int32_t>(fValue * Input::kEventScale), 0);
    }

    Outcome Drive(Taken eTaken)
    {
        Outcome outcome;
        Va2Test::BuiltCar car("PlayerCar");
        car.AddToCar<Va2VehicleRaceStats>();
        auto* pVehicle = car.AddToCar<Va2Vehicle>();
        auto* pController = car.AddToCar<QorHumanController>();
        EXPECT_EQ(car.Start(), 0);
        GameServices::CreationDesc desc;
        EXPECT_EQ(pVehicle->PostObjectInit(desc), 0);
        EXPECT_EQ(pController->PostObjectInit(desc), 0);
        pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));

        EXPECT_EQ(QorDrivingInputHandler::Create(), 0);
        QorDrivingInputHandler& handler = *QorDrivingInputHandler::s_pInstance;
        Input::InputHandler::PushCurrentHandler(&handler);
        handler.Update();
        EXPECT_EQ(car.m_pSDK->m_pInputFilter, handler.GetActiveFilter()) << "the player's car";

        // The rally school's component, as its level holds one: it reads the sample lessons.
        GameServices::Actor* pSchoolActor = nullptr;
        if (eTaken == Taken::MenuRallySchool) {
            GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
            QorRegisterComponents(pFactory);
            pSchoolActor = pFactory->CreateActor(StringId("RallySchool"));
            GameServices::CreationDesc schoolDesc;
            pFactory->CreateComponent(*pSchoolActor, StringId("QorRallySchool"), schoolDesc);
            EXPECT_NE(g_pQorRallySchool, nullptr);
        }
        Menu menu;
        switch (eTaken) {
        case Taken::MenuShowroom:
        case Taken::MenuRallySchool:
            Input::InputHandler::PushCurrentHandler(&menu);
            break;
        case Taken::ControllerOff:
            pController->SetControlEnabled(false);
            break;
        case Taken::StartLine:
            handler.OnRaceReset();
            break;
        case Taken::RaceEnd:
            handler.StopPlayerCar();
            pController->SetAIDriving(true); // what the finish does to the player's controller
            break;
        case Taken::None:
            break;
        }

        Game::GameContext& context = QorTest::EditModeScope::Context();
        Physics::PhysicsScene* pScene = Physics::PhysicsManager::GetInstance()->GetScene();
        Input::InputManager* pInput = Input::InputManager::GetInstance();
        auto run = [&](int iSteps) {
            for (int i = 0; i < iSteps; ++i) {
                pInput->Update();
                handler.Update();
                car.m_pSDK->BeforePhysicsStep(context);
                pScene->Simulate(Physics::PhysicsManager::kStepSeconds);
                car.m_pSDK->AfterPhysicsStep(context);
                car.m_pSDK->Manage(context);
            }
        };
        run(kStepsPerSecond / 2); // settle on the stage
        const Math::Vector3 start = car.Chassis()->GetGlobalPosition();
        Hold(Va2InputFilter::EVENT_BRAKE, 1.f);
        run(4 * kStepsPerSecond);
        Hold(Va2InputFilter::EVENT_ACCELERATE, 1.f);
        Hold(Va2InputFilter::EVENT_STEER_RIGHT, 1.f);
        run(2 * kStepsPerSecond);
        const Math::Vector3 end = car.Chassis()->GetGlobalPosition();
        outcome.fMoved = std::hypot(end.x - start.x, end.y - start.y);
        outcome.fHandbrake = car.Vehicle()->mDriveDynData.getAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE);
        outcome.uGear = car.Vehicle()->mDriveDynData.getCurrentGear();

        Input::InputHandler::ClearHandlers();
        handler.Destroy();
        delete QorDrivingInputHandler::s_pInstance;
        QorDrivingInputHandler::s_pInstance = nullptr;
        if (pSchoolActor)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(pSchoolActor);
        return outcome;
    }
};

} // namespace

// The same keys held in each case; only who the game says controls the car differs.
TEST_F(HeldKeysTest, OnlyACarThePlayerDrivesMovesWithTheHeldKeys)
{
    struct Case {
        const char* pName;
        Taken eTaken;
        bool bMoves;
    } const cases[] = {
        {"the player drives: the held brake backs the car away", Taken::None, true},
        {"a menu in front, no race (a showroom or the headquarters)", Taken::MenuShowroom, false},
        {"a menu in front in the rally school", Taken::MenuRallySchool, false},
        {"the player's controller switched off", Taken::ControllerOff, false},
        {"the race holds the car on its start line", Taken::StartLine, false},
        {"the race ended", Taken::RaceEnd, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        const Outcome outcome = Drive(c.eTaken);
        if (c.bMoves) {
            EXPECT_GT(outcome.fMoved, 2.f);
            EXPECT_EQ(outcome.uGear, 0u) << "reverse";
        } else {
            EXPECT_LT(outcome.fMoved, 0.05f);
            EXPECT_NE(outcome.uGear, 0u) << "no reverse selected";
        }
        if (c.eTaken == Taken::MenuRallySchool) {
            EXPECT_GT(outcome.fHandbrake, 0.f) << "the school holds the car where it stands";
        }
    }
}
