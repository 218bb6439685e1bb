// The respawn volume: the volume it makes in the physics scene, and what a car that enters
// it gets (a respawn request, a penalty, both or neither) as the level configures it.
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorRespawnTriggerAction.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/PhysicsManager.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace {

using Brenmor::GameServices::TriggerInfo;

class QorRespawnTriggerActionTest : public ::testing::Test {
protected:
    QorRespawnTriggerActionTest() : m_car("EnteringCar"), m_volume("Volume")
    {
        m_pStats = m_car.AddToCar<QorVehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        // Only a car driven here is handled by the volume. The test with a Network car shows the
        // same report being ignored.
        m_pVehicle->m_control.SetValue(Va2ControlKind::Human);
        // a 10 x 6 x 4 m box 30 m ahead of the car, turned a quarter about Z
        Brenmor::Math::Matrix34 pose;
        // The axis lengths 5, 3 and 2 are half the box's sides, hence 10 x 6 x 4 m. The quarter
        // turn lays the 10 m side along world y, so the box reaches from y = -25 to y = -35.
        pose.xAxis = {0.f, 5.f, 0.f};
        pose.yAxis = {-3.f, 0.f, 0.f};
        pose.zAxis = {0.f, 0.f, 2.f};
        pose.translation = {0.f, -30.f, 1.f};
        m_volume.Get()->SetLocalTransform(pose);
        m_pAction = QorTest::AddComponent<QorRespawnTriggerAction>(*m_volume);
        EXPECT_EQ(0, m_pAction->PostObjectInit(desc));
    }
    ~QorRespawnTriggerActionTest() override { m_pAction->Stop(QorTest::EditModeScope::Context()); }

    // A report as the physics scene gives it: the car's chassis (group 2) entering.
    TriggerInfo Report(uint32_t uGroup = 2, uint32_t uStatus = TriggerInfo::kStatusEnter) const
    {
        TriggerInfo info;
        info.pOtherActor = m_car.m_pCar;
        info.otherSimulationFilter.word0 = uGroup;
        info.uStatus = uStatus;
        return info;
    }
    // A report is handled in two stages: OnTriggerPhysics takes note of it, and the next Manage
    // gives the car its respawn request and penalty. Tests that need something to happen in
    // between call the two themselves.
    void Enter(const TriggerInfo& info)
    {
        m_pAction->OnTriggerPhysics(info);
        m_pAction->Manage(QorTest::EditModeScope::Context());
    }

    Va2Test::BuiltCar m_car;
    QorTest::ActorScope m_volume;
    QorVehicleRaceStats* m_pStats = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    QorRespawnTriggerAction* m_pAction = nullptr;
};

TEST_F(QorRespawnTriggerActionTest, ACarEnteringGetsWhatTheVolumeIsSetTo)
{
    struct Case {
        bool bPenaltyOnly;
        int iPenaltyTime;
        bool bRequest;
        int iPenaltyMs;
    };
    // The penalty time works as a switch: 1 and 60 both give 5000 ms, while 0 and -3 give none.
    // The penalty-only flag takes away the respawn request and leaves the penalty as it is, so the
    // flag with a time of 0 does nothing.
    const Case cases[] = {
        {false, 0, true, 0},     {false, 1, true, 5000}, {false, 60, true, 5000},
        {true, 60, false, 5000}, {true, 0, false, 0},    {false, -3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "penalty only " << c.bPenaltyOnly << ", time " << c.iPenaltyTime);
        m_pAction->m_bPenaltyOnly = c.bPenaltyOnly;
        m_pAction->m_iPenaltyTime = c.iPenaltyTime;
        // All rows use the same car, and penalties add up, so both results are cleared before each
        // entry.
        m_pVehicle->m_bRespawnRequest = false;
        m_pStats->m_iPenalty = 0;
        Enter(Report());
        EXPECT_EQ(c.bRequest, m_pVehicle->m_bRespawnRequest);
        EXPECT_EQ(c.iPenaltyMs, m_pStats->m_iPenalty);
        EXPECT_EQ(0u, m_pAction->m_uiTriggered.load()) << "armed again";
    }
}

TEST_F(QorRespawnTriggerActionTest, OnlyADrivingCarEnteringCounts)
{
    // With a time set and penalty-only off, a report accepted by mistake would show up both as a
    // request and as a penalty.
    m_pAction->m_iPenaltyTime = 10;
    struct Case {
        const char* pWhat;
        TriggerInfo info;
    };
    TriggerInfo noActor = Report();
    noActor.pOtherActor = nullptr;
    TriggerInfo notACar = Report();
    // The volume's own actor serves as an actor that exists but carries no vehicle.
    notACar.pOtherActor = m_volume.Get();
    const Case cases[] = {
        {"another kind of body", Report(0)},
        {"a body of a car's group leaving", Report(2, TriggerInfo::kStatusLeave)},
        {"a report without an actor", noActor},
        {"an actor without a car", notACar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Enter(c.info);
        EXPECT_FALSE(m_pVehicle->m_bRespawnRequest);
        EXPECT_EQ(0, m_pStats->m_iPenalty);
        EXPECT_EQ(0u, m_pAction->m_uiTriggered.load());
    }
    // The control kind changes only after the table, so that the rows above are refused for their
    // own reason while the car is still a Human one.
    m_pVehicle->m_control.SetValue(Va2ControlKind::Network);
    Enter(Report());
    EXPECT_FALSE(m_pVehicle->m_bRespawnRequest) << "another player's car is theirs to handle";
    EXPECT_EQ(0, m_pStats->m_iPenalty);
}

// A session that keeps the penalties the race would send to the other players.
class PenaltyRecorder : public Brenmor::Game::NetworkManager {
public:
    // The session has to count as active, otherwise the penalties would not be sent to the other
    // players.
    bool IsSessionActive() const override { return true; }
    void Network_RaceRPC_PenaltyTime_Send(int iSlot, int iPenalty) override { m_sent.push_back({iSlot, iPenalty}); }
    std::vector<std::pair<int, int>> m_sent;
};

TEST_F(QorRespawnTriggerActionTest, TheOtherPlayersHearEveryPenaltyAsItIsGiven)
{
    QMUGameEngine engine;
    auto pNetwork = std::make_unique<PenaltyRecorder>();
    // Ownership passes to the engine on the next line. The raw pointer stays usable because the
    // engine lives until the end of the test.
    PenaltyRecorder* pRecorder = pNetwork.get();
    engine.SetNetworkManager(std::move(pNetwork));
    Brenmor::GameServices::CreationDesc desc;
    ASSERT_EQ(0, m_pStats->PostObjectInit(desc)); // the statistics know their car
    // This index is the slot sent with each penalty, the 3 in the pairs expected below.
    m_pVehicle->m_iNetworkIndex = 3;
    m_pAction->m_iPenaltyTime = 1;
    m_pAction->m_bPenaltyOnly = true;
    Enter(Report());
    // The second entry counts because the first Manage armed the volume again. What is sent is the
    // total so far, 5000 and then 10000, not the five seconds added each time.
    Enter(Report());
    // each entry adds five seconds, and the players hear the running penalty at once
    EXPECT_EQ(pRecorder->m_sent, (std::vector<std::pair<int, int>>{{3, 5000}, {3, 10000}}));
    EXPECT_EQ(10000, m_pStats->m_iPenalty);
    m_pStats->m_bFinished = true;
    Enter(Report());
    EXPECT_EQ(2u, pRecorder->m_sent.size()) << "a finished car's time is final";
}

TEST_F(QorRespawnTriggerActionTest, AFinishedCarKeepsItsTime)
{
    m_pAction->m_iPenaltyTime = 5;
    // The same penalty time would give 5000 ms to a car still racing, so the 0 below is due to the
    // finish alone.
    m_pStats->m_bFinished = true;
    Enter(Report());
    EXPECT_EQ(0, m_pStats->m_iPenalty);
}

TEST_F(QorRespawnTriggerActionTest, ACarGoneBeforeTheFrameIsIgnored)
{
    // not an ActorScope: the test destroys the actor itself
    Brenmor::GameServices::Actor* pOther =
        Brenmor::GameServices::ObjectFactory::GetInstance()->CreateActor(Brenmor::StringId("Passing"), 0, nullptr);
    TriggerInfo info = Report();
    info.pOtherActor = pOther;
    // The report is taken while the actor still exists, and the actor is destroyed before Manage
    // gets to it. Whatever is kept between the two calls must therefore be able to tell that the
    // actor is gone.
    m_pAction->OnTriggerPhysics(info);
    Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(pOther);
    m_pAction->Manage(QorTest::EditModeScope::Context()); // must not reach the destroyed actor
    // The mark is cleared although there was no car to handle, so the volume is ready for the next
    // one.
    EXPECT_EQ(0u, m_pAction->m_uiTriggered.load());
}

TEST_F(QorRespawnTriggerActionTest, StartMakesTheActorsBoxAsATriggerAndStopTakesItAway)
{
    ASSERT_EQ(0, m_pAction->Start(QorTest::EditModeScope::Context()));
    Brenmor::Physics::PhysicActor* pVolume = m_pAction->GetTriggerActor();
    ASSERT_NE(nullptr, pVolume);
    EXPECT_TRUE(pVolume->IsTrigger());
    EXPECT_TRUE(pVolume->IsStatic());
    const Brenmor::Physics::ShapeDesc* pShape = pVolume->GetShape(0);
    ASSERT_NE(nullptr, pShape);
    // Each side is twice the length of the matching axis of the actor's transform: 2 x 5, 2 x 3
    // and 2 x 2.
    EXPECT_NEAR(10.f, pShape->dimensions.x, 1e-4f);
    EXPECT_NEAR(6.f, pShape->dimensions.y, 1e-4f);
    EXPECT_NEAR(4.f, pShape->dimensions.z, 1e-4f);
    EXPECT_EQ(QorRespawnTriggerAction::kVolumeFilterWord, pShape->simulationFilter.word0);
    const Brenmor::Math::Matrix34 pose = pVolume->GetGlobalPose();
    // The actor's x axis (0, 5, 0) divided by its length gives (0, 1, 0). The scale lives in the
    // shape's dimensions and the pose keeps only rotation and position.
    EXPECT_NEAR(1.f, pose.xAxis.y, 1e-4f) << "turned with the actor, its scale taken out";
    EXPECT_NEAR(-30.f, pose.translation.y, 1e-4f);
    m_pAction->Stop(QorTest::EditModeScope::Context());
    EXPECT_EQ(nullptr, m_pAction->GetTriggerActor());
}

TEST_F(QorRespawnTriggerActionTest, InTheEditorThereIsNoVolume)
{
    // The mode must be set before the context is fetched for Start. It is static, so it is put
    // back at once, before the destructor stops the action and other tests run.
    QorTest::EditModeScope::Set(true);
    EXPECT_EQ(0, m_pAction->Start(QorTest::EditModeScope::Context()));
    QorTest::EditModeScope::Set(false);
    EXPECT_EQ(nullptr, m_pAction->GetTriggerActor());
}

TEST_F(QorRespawnTriggerActionTest, ACarDrivingIntoTheVolumeIsAskedToRespawn)
{
    ASSERT_EQ(0, m_pAction->Start(QorTest::EditModeScope::Context()));
    m_car.Launch(20.f);
    // The loop ends as soon as the request appears, so the position checked afterwards is where
    // the car was when it was asked. The 250 steps keep a failing run from going on forever.
    for (int i = 0; i < 250 && !m_pVehicle->m_bRespawnRequest; ++i) {
        m_car.Step(0.5f);
        // Reports reach the action only when delivered, so this has to come after the step and
        // before Manage, which acts on them.
        Brenmor::Physics::PhysicsManager::GetInstance()->GetScene()->DeliverReports();
        m_pAction->Manage(QorTest::EditModeScope::Context());
    }
    EXPECT_TRUE(m_pVehicle->m_bRespawnRequest);
    // The near face of the box is at y = -25. The limit of -22 leaves 3 m for the part of the car
    // that is ahead of its chassis position.
    EXPECT_LT(m_car.Chassis()->GetGlobalPosition().y, -22.f) << "not before it reached the box";
}

} // namespace
