// A new binding reaches the race cars a local player drives: the car bound from the applied
// set answers the new key.
#include <gtest/gtest.h>

#include <memory>

#include "components/ComponentTestFixture.h"
#include "game/inputs/QorBindingManager.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/GameContext.h"
#include "platform/input/InputManager.h"
#include "platform/input/QMUInputManager.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"
#include "support/MakeRaceManager.h"

namespace {

using Brenmor::Input::InputManager;
using Brenmor::Input::kEventScale;
constexpr int kKeyboard = Brenmor::Input::DEVICE_FAMILY_KEYBOARD;
constexpr int kKeyboardLayer = 2; // the layer the cars bind keyboard controls on
constexpr int kUpArrow = 200;
constexpr int kKeyK = 37;

// A changed binding is passed on to a car that a human controls and that is active. The other two
// cars must keep the controls they were bound with, so the up arrow still works for them and K
// does not.
TEST(QorBindingRefresh, ACarBoundFromTheAppliedSetDrivesByTheNewKey)
{
    struct Case {
        const char* pLabel;
        int eControl;
        bool bInactive;
        bool bRebound;
    };
    const Case cases[] = {
        {"the player's car", Va2ControlKind::Human, false, true},
        {"a car the AI drives", Va2ControlKind::AI, false, false},
        {"an inactive car", Va2ControlKind::Human, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pLabel);
        // The cases share nothing: input manager, sample data and race manager are renewed before
        // the binding manager is created over them.
        InputManager::ResetInstance();
        TestSupport::ResetOnSampleData();
        Brenmor::StrongPtr<QorRaceManager> pRaceManager = TestSupport::MakeRaceManager();
        QorBindingManager bindings;
        Brenmor::Game::BaseObject::Desc desc;
        ASSERT_EQ(bindings.Create(nullptr, &desc), 0);
        {
            // The inner scope ends the car's life before that of the binding manager and the race
            // manager declared outside it.
            Va2Test::BuiltCar car("PlayerCar");
            car.AddToCar<Va2VehicleRaceStats>();
            QorVehicle* pVehicle = car.AddToCar<QorVehicle>();
            ASSERT_EQ(car.Start(), 0);
            Brenmor::GameServices::CreationDesc creation;
            ASSERT_EQ(pVehicle->PostObjectInit(creation), 0);
            pVehicle->BindInputs(); // the car as it starts: the up arrow accelerates
            pVehicle->SetControl(Va2ControlKind(static_cast<Va2ControlKind::Value>(c.eControl)));
            // Who controls the car and whether it is active must be set before the capture,
            // because they are looked at when the new binding is applied.
            pVehicle->m_bInactive = c.bInactive;
            pRaceManager->m_aVehicles = {pVehicle};

            // the player binds K to accelerate
            QMUInputManager* pInput = QMUInputManager::GetInstance();
            Brenmor::Game::GameContext context;
            uint32_t uFrame = 1;
            auto frame = [&]() {
                context.BeginFrame(0.1f);
                pInput->Update(uFrame++);
                bindings.OnManage(&context);
            };
            bindings.StartCaptureBinding(QorBindingManager::eKindKeyboard, 100);
            // Two frames of 0.1 s use up the arming delay of 0.2 s; the other two are spare.
            for (int i = 0; i < 4; ++i)
                frame();
            pInput->InjectControl(kKeyboard, kKeyK, kEventScale);
            frame();
            pInput->InjectControl(kKeyboard, kKeyK, 0);
            frame();
            ASSERT_EQ(bindings.GetCaptureResult(), QorBindingManager::eResultCaptured);

            // Reads action 100 for player 0 while the key is still down, then releases it, so that
            // the second call is not influenced by the first.
            auto accelerate = [&](int iControl) {
                pInput->InjectControl(kKeyboard, iControl, kEventScale);
                frame();
                const int32_t iValue = pInput->GetEventState(100, 0, kKeyboardLayer);
                pInput->InjectControl(kKeyboard, iControl, 0);
                frame();
                return iValue;
            };
            EXPECT_EQ(accelerate(kKeyK), c.bRebound ? kEventScale : 0);
            EXPECT_EQ(accelerate(kUpArrow), c.bRebound ? 0 : kEventScale);
            // Emptied while the car still exists, so the race manager is not left with a pointer
            // to a destroyed vehicle.
            pRaceManager->m_aVehicles.clear();
        }
    }
    InputManager::ResetInstance();
}

} // namespace
