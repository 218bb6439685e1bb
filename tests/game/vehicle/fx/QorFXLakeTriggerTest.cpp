// The lake trigger: a car entering is handed the water's surface and colour and is in the
// water only when its front wheels are under it; leaving takes it out; its drive train
// aquaplanes while it is in. The trigger's test frame is the actor's box, flattened.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorFXLakeTrigger.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace {

using Brenmor::GameServices::TriggerInfo;

// The built car stands with its wheel centres 0.4 m up, tyres of 0.35 m: a wheel counts as
// under water from a surface 0.15 m up.
class QorFXLakeTriggerTest : public ::testing::Test {
protected:
    QorFXLakeTriggerTest() : m_car("WadingCar"), m_lake("Lake")
    {
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        m_pAction = QorTest::AddComponent<QorFXLakeTriggerAction>(*m_lake);
        m_pAction->m_waterColor = {0.4f, 0.35f, 0.2f, 0.8f};
    }
    void SetSurface(float fZ)
    {
        Brenmor::Math::Matrix34 pose;
        pose.translation = {5.f, -3.f, fZ};
        m_lake.Get()->SetLocalTransform(pose);
    }
    bool Trigger(int iEvent, Brenmor::GameServices::Actor* pActor = nullptr)
    {
        return m_pAction->DoTrigger(pActor ? pActor : m_car.m_pCar, nullptr, iEvent);
    }

    Va2Test::BuiltCar m_car;
    QorTest::ActorScope m_lake;
    QorVehicle* m_pVehicle = nullptr;
    QorFXLakeTriggerAction* m_pAction = nullptr;
};

TEST_F(QorFXLakeTriggerTest, EnteringPutsTheCarInTheWaterOnlyWithItsFrontWheelsUnderTheSurface)
{
    struct Case {
        float fSurface; // m
        bool bInWater;
    };
    const Case cases[] = {{0.10f, false}, {0.14f, false}, {0.16f, true}, {1.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fSurface);
        m_pVehicle->m_bInWater = false;
        m_pVehicle->m_vWaterColor = {};
        SetSurface(c.fSurface);
        EXPECT_TRUE(Trigger(QorFXLakeTriggerAction::kEventEnter));
        EXPECT_EQ(c.bInWater, m_pVehicle->m_bInWater);
        EXPECT_EQ(c.bInWater, m_car.m_pSDK->m_bAquaplaning);
        EXPECT_FLOAT_EQ(c.bInWater ? 0.35f : 0.f, m_pVehicle->m_vWaterColor.y);
        EXPECT_FLOAT_EQ(c.bInWater ? 0.8f : 0.f, m_pVehicle->m_vWaterColor.w);
    }
}

TEST_F(QorFXLakeTriggerTest, BothFrontWheelsMustBeUnder)
{
    Brenmor::Math::Matrix34 raised = m_car.m_apWheelActors[1]->GetLocalTransform();
    raised.translation.z += 0.5f; // the front right wheel over a rock
    m_car.m_apWheelActors[1]->SetLocalTransform(raised);
    SetSurface(0.3f);
    Trigger(QorFXLakeTriggerAction::kEventEnter);
    EXPECT_FALSE(m_pVehicle->m_bInWater);
}

TEST_F(QorFXLakeTriggerTest, LeavingAlwaysTakesTheCarOutAndOtherKindsChangeNothing)
{
    SetSurface(1.f);
    Trigger(QorFXLakeTriggerAction::kEventEnter);
    ASSERT_TRUE(m_pVehicle->m_bInWater);
    for (int iOther : {0, 1, 3, 8, -2}) {
        EXPECT_TRUE(Trigger(iOther));
        EXPECT_TRUE(m_pVehicle->m_bInWater) << iOther;
        EXPECT_TRUE(m_car.m_pSDK->m_bAquaplaning) << iOther;
    }
    EXPECT_TRUE(Trigger(QorFXLakeTriggerAction::kEventLeave)); // wheels still under: out all the same
    EXPECT_FALSE(m_pVehicle->m_bInWater);
    EXPECT_FALSE(m_car.m_pSDK->m_bAquaplaning);
}

TEST_F(QorFXLakeTriggerTest, AnActorWithoutACarIsIgnored)
{
    QorTest::ActorScope rock("Rock");
    SetSurface(1.f);
    EXPECT_TRUE(Trigger(QorFXLakeTriggerAction::kEventEnter, rock.Get()));
    EXPECT_TRUE(m_pAction->DoTrigger(nullptr, nullptr, QorFXLakeTriggerAction::kEventEnter));
    EXPECT_FALSE(m_pVehicle->m_bInWater);
}

TEST_F(QorFXLakeTriggerTest, ThePhysicsVolumeOnTheSameActorDrivesTheAction)
{
    SetSurface(1.f);
    TriggerInfo info;
    info.pTriggerActor = m_lake.Get();
    info.pOtherActor = m_car.m_pCar;
    info.uStatus = TriggerInfo::kStatusEnter;
    m_pAction->OnTriggerPhysics(info);
    EXPECT_TRUE(m_pVehicle->m_bInWater);
    info.uStatus = TriggerInfo::kStatusLeave;
    m_pAction->OnTriggerPhysics(info);
    EXPECT_FALSE(m_pVehicle->m_bInWater);
}

TEST(QorFXLakeTriggerMatrix, TestsPointsInTheActorsBoxHalvedAcrossAndStretchedUp)
{
    QorTest::EditModeScope editMode;
    QorTest::ActorScope actor("LakeVolume");
    Brenmor::Math::Matrix34 pose; // a quarter turn about Z, scaled 4, 6, 1
    pose.xAxis = {0.f, 4.f, 0.f};
    pose.yAxis = {-6.f, 0.f, 0.f};
    pose.zAxis = {0.f, 0.f, 1.f};
    pose.translation = {10.f, 20.f, 3.f};
    actor.Get()->SetLocalTransform(pose);
    auto* pTrigger = QorTest::AddComponent<QorFXLakeTrigger>(*actor);
    pTrigger->ComputeTriggerMatrix();
    const Brenmor::Math::Matrix34& m = pTrigger->GetTriggerMatrix();
    struct Case {
        Brenmor::Math::Vector3 world, local;
    };
    const Case cases[] = {
        {{10.f, 20.f, 3.f}, {0.f, 0.f, 0.f}},
        {{10.f, 22.f, 3.f}, {1.f, 0.f, 0.f}},  // 0.5 x 4 along the turned x axis
        {{7.f, 20.f, 3.f}, {0.f, 1.f, 0.f}},   // 0.5 x 6 along the turned y axis
        {{10.f, 20.f, 5.f}, {0.f, 0.f, 1.f}},  // 2 x 1 up
        {{11.f, 19.f, 2.f}, {-0.5f, -1.f / 3.f, -0.5f}},
    };
    for (const Case& c : cases) {
        const Brenmor::Math::Vector3 p = m.TransformPoint(c.world);
        EXPECT_NEAR(c.local.x, p.x, 1e-5f);
        EXPECT_NEAR(c.local.y, p.y, 1e-5f);
        EXPECT_NEAR(c.local.z, p.z, 1e-5f);
    }
}

} // namespace
