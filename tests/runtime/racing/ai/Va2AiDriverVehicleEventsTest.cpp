// What the AI driver does when its own car reports an event: a state change starts its
// sequence again; a teleport (rail mode makes one each frame) or a change of the car's
// control flags leaves it driving as it was.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "platform/math/Quaternion.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

using namespace QorTest;

TEST(Va2AiDriverVehicleEvents, OnlyAStateChangeOfItsOwnCarStartsTheDriverAgain)
{
    struct Case {
        const char* pWhat;
        int iEvent; // 0 teleport, 1 state change, 2 control flags
        bool bReset;
    };
    const Case cases[] = {
        {"teleported", 0, false},
        {"state changed", 1, true},
        {"control flags changed", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        EditModeScope scope;
        ActorScope car("EventCar");
        ActorScope aiActor("EventAi");
        auto* pVehicle = AddComponent<Va2Vehicle>(*car);
        auto* pController = AddComponent<Va2VirtualController>(*car);
        pController->SetVehicle(pVehicle);
        auto* pSettings = AddComponent<Va2AISettings>(*aiActor);
        Va2AiDriver driver(pSettings, true);
        driver.SetController(pController);
        driver.Init();
        // a driver under way
        driver.m_iMode = Va2AiDriver::MODE_RACE;
        driver.m_iPreviousMode = Va2AiDriver::MODE_RACE;
        driver.m_fRailSpeed = 12.f;
        driver.m_fJamTime = 1.5f;
        switch (c.iEvent) {
        case 0:
            pVehicle->Teleport(Brenmor::Math::Vector3(5.f, 0.f, 0.f), Brenmor::Math::Quaternion());
            break;
        case 1:
            pVehicle->SetState(2, true);
            break;
        default: {
            Va2VehicleEvent event;
            event.iKind = VA2_VEHICLE_EVENT_CONTROL_CHANGED;
            pVehicle->NotifyListeners(event, pVehicle); // as the car sends it: itself as data
            break;
        }
        }
        EXPECT_EQ(driver.m_iMode, c.bReset ? Va2AiDriver::MODE_STOPPED : Va2AiDriver::MODE_RACE);
        EXPECT_EQ(driver.m_iPreviousMode, c.bReset ? Va2AiDriver::MODE_STOPPED : Va2AiDriver::MODE_RACE);
        EXPECT_EQ(driver.m_fRailSpeed, c.bReset ? 0.f : 12.f);
        EXPECT_EQ(driver.m_fJamTime, c.bReset ? 0.f : 1.5f);
        driver.Release();
        driver.SetController(nullptr);
    }
}
