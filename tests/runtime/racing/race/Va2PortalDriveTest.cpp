// A car driven through a portal in the physics scene: the trigger body reports the car
// inside, the gate tells which way it crossed, and the race hears each crossing once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

class CheckpointRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void ForceRacing() { m_iState = STATE_RACING; }
    void OnCheckPointCrossed(Va2VehicleRaceStats*, int iPortalId, int) override { m_crossings.push_back(iPortalId); }
    std::vector<int> m_crossings;
};

// What the frame loop does for one frame: the physics step with its reports, the portal's
// manage, then the car remembers where it was.
void Frame(Va2PortalTrigger& trigger, Va2Vehicle& vehicle)
{
    vehicle.m_pRigidBody->BeforePhysicsStep(Context()); // the kinematic car follows its actor
    Physics::PhysicsManager::GetInstance()->Step();
    Physics::PhysicsManager::GetInstance()->DeliverReports();
    trigger.Manage(Context());
    vehicle.PostUpdate(Context());
}

} // namespace

TEST(Va2PortalDrive, ACarDrivenThroughAGateAndBackIsReportedOnceEachWay)
{
    QorTest::EditModeScope scope;
    Physics::PhysicsManager::ResetInstance();
    {
        QorTest::ActorScope raceActor("Race");
        CheckpointRace* pRace = QorTest::AddComponent<CheckpointRace>(*raceActor);
        pRace->ForceRacing();

        // A 2 x 2 m gate at the origin facing +Y, inside a trigger box a little deeper.
        QorTest::ActorScope gate("Gate");
        GameServices::RigidBody* pZone = QorTest::AddComponent<GameServices::RigidBody>(*gate);
        QorTest::WriteText(*pZone, "Trigger", "true");
        QorTest::WriteText(*pZone, "Shape Size", "4 4 4");
        Va2PortalTrigger* pTrigger = QorTest::AddComponent<Va2PortalTrigger>(*gate);
        pTrigger->m_side = Va2PortalSide::FromIndex(Va2PortalSide::Both);
        Va2PortalAction* pAction = QorTest::AddComponent<Va2PortalAction>(*gate);
        pAction->m_type = Va2PortalType::FromIndex(Va2PortalType::CheckPoint);
        pAction->m_iID = 4;
        pAction->m_race.SetEntityName(StringId("Race"));
        ASSERT_EQ(0, pZone->Start(Context()));
        ASSERT_EQ(0, pTrigger->Start(Context()));

        // The car: a kinematic box that follows its actor.
        QorTest::ActorScope car("Car");
        car.Get()->SetPos(Vector3(0.f, 10.f, 0.f));
        GameServices::RigidBody* pBody = QorTest::AddComponent<GameServices::RigidBody>(*car);
        QorTest::WriteText(*pBody, "Dynamic", "true");
        QorTest::WriteText(*pBody, "Shape Size", "1 1 1");
        Va2Vehicle* pVehicle = QorTest::AddComponent<Va2Vehicle>(*car);
        QorTest::AddComponent<Va2VehicleRaceStats>(*car);
        ASSERT_EQ(0, pBody->Start(Context()));
        pBody->SetKinematic(true);
        pVehicle->m_pRigidBody = pBody;
        pVehicle->m_vLastPosition = car.Get()->GetPos();

        // 0.4 m a frame down the road (-Y), then back.
        for (int i = 0; i < 50; ++i) {
            car.Get()->SetPos(Vector3(0.f, 10.f - 0.4f * static_cast<float>(i + 1), 0.f));
            Frame(*pTrigger, *pVehicle);
        }
        EXPECT_EQ(pRace->m_crossings, std::vector<int>{4});
        EXPECT_EQ(pTrigger->GetLastCrossing(), Va2PortalSide::Normal);
        for (int i = 0; i < 50; ++i) {
            car.Get()->SetPos(Vector3(0.f, -10.f + 0.4f * static_cast<float>(i + 1), 0.f));
            Frame(*pTrigger, *pVehicle);
        }
        EXPECT_EQ(pRace->m_crossings, (std::vector<int>{4, 4}));
        EXPECT_EQ(pTrigger->GetLastCrossing(), Va2PortalSide::Reverse);

        // Beside the gate, through the trigger box only: nothing.
        for (int i = 0; i < 50; ++i) {
            car.Get()->SetPos(Vector3(1.5f, 10.f - 0.4f * static_cast<float>(i + 1), 0.f));
            Frame(*pTrigger, *pVehicle);
        }
        EXPECT_EQ(pRace->m_crossings.size(), 2u);
    }
    Physics::PhysicsManager::ResetInstance();
}
