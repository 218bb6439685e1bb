// The stop-car trigger: a racing car entering it loses its controls (its listeners hear of
// it and its AI controller no longer drives it), whatever the crossing; a remote car, a prop
// and another volume's reports leave everything as it was.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/race/QorStopCarTrigger.h"
#include "platform/physics/CollisionInfo.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using namespace QorTest;
using GameServices::TriggerInfo;

namespace {

struct ControlListener : Va2VehicleListener {
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override
    {
        ++iEvents;
        iKind = event.iKind;
        pSender = pData;
    }
    int iEvents = 0;
    int iKind = -1;
    void* pSender = nullptr;
};

class QorStopCarTriggerTest : public ::testing::Test {
protected:
    QorStopCarTriggerTest()
    {
        GameServices::CreationDesc desc;
        m_pCar = AddComponent<Va2Vehicle>(*m_car);
        auto* pStats = AddComponent<Va2VehicleRaceStats>(*m_car);
        m_pAI = AddComponent<Va2VirtualController>(*m_car);
        EXPECT_EQ(pStats->PostObjectInit(desc), 0);
        EXPECT_EQ(m_pAI->PostObjectInit(desc), 0);
        m_pCar->AddListener(VA2_VEHICLE_EVENT_CONTROL_CHANGED, &m_listener);
        m_pTrigger = AddComponent<QorStopCarTrigger>(*m_zone);
    }
    ~QorStopCarTriggerTest() override { m_pCar->RemoveListener(VA2_VEHICLE_EVENT_CONTROL_CHANGED, &m_listener); }

    // A report of the zone's own volume, as the physics scene gives it.
    TriggerInfo Report(GameServices::Actor* pOther, uint32_t uStatus = TriggerInfo::kStatusEnter) const
    {
        TriggerInfo info;
        info.pTriggerActor = m_zone.Get();
        info.pOtherActor = pOther;
        info.uStatus = uStatus;
        return info;
    }
    // One frame of the AI flooring it: what reaches the car.
    float AIThrottleFrame()
    {
        m_pCar->m_fThrottleBrakeInput = 0.f;
        m_pAI->m_fThrottleBrake = 1.f;
        m_pAI->Manage(EditModeScope::Context());
        return m_pCar->m_fThrottleBrakeInput;
    }

    EditModeScope m_context;
    ActorScope m_car{"StopCar"};
    ActorScope m_zone{"StopZone"};
    Va2Vehicle* m_pCar = nullptr;
    Va2VirtualController* m_pAI = nullptr;
    QorStopCarTrigger* m_pTrigger = nullptr;
    ControlListener m_listener;
};

} // namespace

TEST_F(QorStopCarTriggerTest, ACarEnteringLosesItsControlsWhateverTheCrossing)
{
    struct Case {
        int iControl;
        uint32_t uStatus;
        bool bStopped;
    };
    const Case cases[] = {
        {Va2ControlKind::AI, TriggerInfo::kStatusEnter, true},
        {Va2ControlKind::Human, TriggerInfo::kStatusEnter, true},
        {Va2ControlKind::AI, TriggerInfo::kStatusLeave, true}, // every crossing counts
        {Va2ControlKind::AI, 0u, true},
        {Va2ControlKind::Network, TriggerInfo::kStatusEnter, false}, // stopped by its own machine
    };
    for (const Case& c : cases) {
        m_pCar->m_control.SetValue(c.iControl);
        m_pCar->m_abState[1] = true;
        m_listener = ControlListener();
        m_pTrigger->OnTriggerPhysics(Report(m_car.Get(), c.uStatus));
        EXPECT_EQ(m_pCar->GetState(1), !c.bStopped) << c.iControl << " " << c.uStatus;
        EXPECT_EQ(m_listener.iEvents, c.bStopped ? 1 : 0) << c.iControl << " " << c.uStatus;
        if (c.bStopped) {
            EXPECT_EQ(m_listener.iKind, VA2_VEHICLE_EVENT_CONTROL_CHANGED);
            EXPECT_EQ(m_listener.pSender, m_pCar);
        }
    }
    EXPECT_TRUE(m_pTrigger->DoTrigger(m_car.Get(), nullptr, 2));
    EXPECT_TRUE(m_pTrigger->DoTrigger(nullptr, nullptr, 2));
}

// Driven by its AI, the car gets the throttle until it reaches the zone, and none after.
TEST_F(QorStopCarTriggerTest, TheCarsControllerStopsDrivingIt)
{
    m_pCar->m_control.SetValue(Va2ControlKind::AI);
    EXPECT_EQ(AIThrottleFrame(), 1.f);
    m_pTrigger->OnTriggered(Report(m_car.Get()));
    EXPECT_EQ(AIThrottleFrame(), 0.f);
    EXPECT_EQ(AIThrottleFrame(), 0.f);
}

// A prop (a body without race statistics), a report of another volume and no actor at all
// change nothing.
TEST_F(QorStopCarTriggerTest, PropsAndOtherVolumesAreLeftAlone)
{
    ActorScope prop("Prop");
    auto* pPropCar = AddComponent<Va2Vehicle>(*prop); // a car body, but not racing
    m_pTrigger->OnTriggerPhysics(Report(prop.Get()));
    EXPECT_TRUE(pPropCar->GetState(1));

    TriggerInfo other = Report(m_car.Get());
    other.pTriggerActor = prop.Get();
    m_pTrigger->OnTriggerPhysics(other);
    m_pTrigger->OnTriggerPhysics(Report(nullptr));
    EXPECT_TRUE(m_pCar->GetState(1));
    EXPECT_EQ(m_listener.iEvents, 0);
}

TEST_F(QorStopCarTriggerTest, StartAndStopDoNothing)
{
    EXPECT_EQ(m_pTrigger->Start(EditModeScope::Context()), 0);
    EXPECT_EQ(m_pTrigger->Stop(EditModeScope::Context()), 0);
    EXPECT_TRUE(m_pCar->GetState(1));
}
