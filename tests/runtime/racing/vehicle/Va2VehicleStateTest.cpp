// The vehicle's listener hub and state flags, and the turning characteristics it steers by.
#include <gtest/gtest.h>

#include "platform/engine/GameContext.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"

using namespace Brenmor;
using Va2Test::CarRig;

namespace {

// Keeps the index and flag of each event in arrival order, so a test can compare a whole sequence
// and not just a count. The cast of pData holds only for state-change payloads, so register it for
// that event alone.
class StateListener : public Va2VehicleListener {
public:
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override
    {
        const auto* pPayload = static_cast<const Va2VehicleStateEvent::Payload*>(pData);
        m_events.push_back({pPayload->iIndex, pPayload->bFlag});
    }
    std::vector<std::pair<int32_t, bool>> m_events;
};

} // namespace

TEST(Va2VehicleHub, SeventeenthListenerIsDroppedAndDuplicatesGoOneAtATime)
{
    CarRig rig;
    Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    // One more than the hub's 16 slots, so the last entry, index 16, finds no room.
    StateListener listeners[17];
    for (StateListener& l : listeners)
        pVehicle->AddListener(VA2_VEHICLE_EVENT_STATE_CHANGED, &l);
    pVehicle->SetState(5, true);
    EXPECT_EQ(listeners[15].m_events.size(), 1u);
    EXPECT_TRUE(listeners[16].m_events.empty()) << "all 16 slots were taken";

    // Entering state 4 while it is the exclusive state clears it again: two events, ends false.
    pVehicle->SetState(4, true);
    // Drops what the earlier calls recorded, leaving just the pair that the second entry into
    // state 4 sends.
    listeners[0].m_events.clear();
    pVehicle->SetState(4, true);
    EXPECT_EQ(listeners[0].m_events, (std::vector<std::pair<int32_t, bool>>{{4, true}, {4, false}}));
    EXPECT_FALSE(pVehicle->GetState(4));

    // Setting the current control does nothing at all.
    listeners[0].m_events.clear();
    pVehicle->SetControl(pVehicle->GetControl());
    EXPECT_TRUE(listeners[0].m_events.empty());
}

TEST(Va2VehicleCaracLookup, TurningRadiusAndSpeedByTable)
{
    CarRig rig;
    Va2VehicleCarac* pCarac = CarRig::Add<Va2VehicleCarac>(*rig.m_pCar);
    // Speeds are in km/h and pair by index with the radii below: 0 gives 10, 50 gives 30, 100
    // gives 80.
    pCarac->SetSpeedRef({0.f, 50.f, 100.f});
    pCarac->SetTurningRadius({10.f, 30.f, 80.f});
    struct Case {
        float fKmh;
        float fRadius;
    };
    // Between two entries the radius is linear: 75 km/h is halfway from 50 to 100, so 30 + 0.5 *
    // 50 = 55. Past the end the last slope goes on: 150 km/h gives 80 + 50 * (50 / 50) = 130.
    const Case cases[] = {{25.f, 20.f}, {150.f, 130.f}, {75.f, 55.f}, {0.f, 10.f}};
    // The lookup takes metres per second, hence the division by 3.6.
    for (const Case& c : cases)
        EXPECT_NEAR(pCarac->GetTurningRadiusAtSpeed(c.fKmh / 3.6f), c.fRadius, 1e-3f) << c.fKmh << " km/h";
    // The inverse lookup: radius 20 is halfway from 10 to 30, so the speed is halfway from 0 to
    // 50.
    EXPECT_NEAR(pCarac->GetSpeedForRadius(20.f) * 3.6f, 25.f, 1e-3f);
    // Extending the first segment down to radius 5 would give -12.5 km/h; the result stays at 0
    // instead.
    EXPECT_NEAR(pCarac->GetSpeedForRadius(5.f) * 3.6f, 0.f, 1e-3f) << "below the first radius";
}

// A reference speed below its predecessor is rewritten in the tree to the predecessor + 0.01.
TEST(Va2VehicleCaracLookup, NonAscendingSpeedIsCorrectedInTheTree)
{
    CarRig rig;
    Va2VehicleCarac* pCarac = CarRig::Add<Va2VehicleCarac>(*rig.m_pCar);
    pCarac->SetSpeedRef({40.f, 80.f});
    pCarac->SetTurningRadius({10.f, 30.f});
    Brenmor::GameServices::CreationDesc desc;
    ASSERT_EQ(pCarac->PostObjectInit(desc), 0);
    ASSERT_EQ(pCarac->Start(*Game::GameContext::s_pInstance), 0);
    Va2SettingMgr& tree = *Va2SettingMgr::GetInstance();
    // Index 1 is the second speed. 20 is below the 40 before it, so both the tree and the
    // component end at 40.01.
    tree.SetFloat(tree.GetID("Car.Va2VehicleCarac.SpeedRef.1"), 20.f);
    EXPECT_FLOAT_EQ(tree.GetFloat(tree.GetID("Car.Va2VehicleCarac.SpeedRef.1")), 40.01f);
    EXPECT_FLOAT_EQ(pCarac->GetSpeedRef()[1], 40.01f);
    pCarac->Stop(*Game::GameContext::s_pInstance);
}
