// Driver animation: the layout it needs, the turn animations following the steering (and
// unwinding when it changes side), the idle poses by speed, the handbrake reach with the
// hand put on the lever by the IK, the hand's gear-change animation, the countdown, and the
// replay restoring the recorded steering and handbrake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/audio/AudioDriver.h"
#include "game/vehicle/anim/QorPilotAnim.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/anim/IKSimple2BonesSolver.h"
#include "platform/files/MemoryFile.h"
#include "platform/memory/LinearAllocator.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/render/MeshComponent.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "support/MemoryFiles.h"

using namespace Brenmor;
using GameServices::AnimAutomate;

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kTurnLastFrame = 55;
constexpr int kGearLastFrame = 12;
constexpr int kBrakeLastFrame = 10;

// A car whose speed the test sets; gears and inputs are the built drive's.
class SpeedCar : public QorVehicle {
public:
    using QorVehicle::QorVehicle;
    float GetAbsForwardSpeed() const override { return m_fTestSpeedKmh / 3.6f; }
    float m_fTestSpeedKmh = 0.f;
};

class StateRace : public QorRace {
public:
    using QorRace::QorRace;
    void SetState(int iState) { m_iState = iState; }
};

StrongPtr<Graphics::GraphNode> Node(const char* pName, Graphics::GraphNode* pParent, Math::Vector3 position)
{
    StrongPtr<Graphics::GraphNode> p(new Graphics::GraphNode(StringId(pName)));
    Math::Matrix34 m;
    m.translation = position;
    p->SetLocalMatrix(m);
    if (pParent)
        pParent->AddChild(p.Get());
    return p;
}

class PilotAnimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Audio::AudioDriver::ResetInstance(true);
        m_pCar = std::make_unique<Va2Test::BuiltCar>("PilotCar");
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pCar->AddToCar<QorVehicleSnd>();
        m_pVehicle = m_pCar->AddToCar<SpeedCar>();
        m_pController = m_pCar->AddToCar<Va2VirtualController>();
        ASSERT_EQ(0, m_pCar->Start());
        GameServices::CreationDesc desc;
        ASSERT_EQ(0, m_pVehicle->PostObjectInit(desc));
        ASSERT_EQ(0, m_pVehicle->Start(Context()));
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        m_pGroup = pFactory->CreateActor(StringId("ANIMATIONS"), 0, m_pCar->m_pCar);
        m_pDriver = pFactory->CreateActor(StringId("Pilot"), 0, m_pGroup);
        m_pWheel = pFactory->CreateActor(StringId("Wheel_Brake"), 0, m_pGroup);
        // the driver's right arm (in the car's frame: left +X, front -Y, up +Z) and the lever
        m_pDriverRoot = Node("pilot.mdl", nullptr, {});
        auto shoulder = Node("RightShoulder", m_pDriverRoot.Get(), {-0.2f, 0.f, 0.5f});
        auto arm = Node("RightArm", shoulder.Get(), {-0.1f, 0.f, 0.f});
        auto forearm = Node("RightForeArmRoll", arm.Get(), {0.f, 0.f, -0.3f});
        m_pHand = Node("RightHand", forearm.Get(), {0.f, -0.28f, 0.f});
        auto pinky = Node("RightHandPinky4", m_pHand.Get(), {0.f, -0.05f, 0.f});
        Node("RightHandThumb4", pinky.Get(), {0.02f, 0.f, 0.f});
        m_pWheelRoot = Node("wheel.mdl", nullptr, {});
        auto dummy = Node("Dummy_Break", m_pWheelRoot.Get(), {-0.35f, -0.2f, 0.f});
        m_pLever = Node("Break", dummy.Get(), {0.f, 0.f, 0.1f});
        m_pDriver->SetNode(m_pDriverRoot.Get());
        m_pWheel->SetNode(m_pWheelRoot.Get());
        QorTest::AddComponent<GameServices::Mesh>(*m_pDriver);
        QorTest::AddComponent<GameServices::Mesh>(*m_pWheel);
        m_pDriverAutomate = QorTest::AddComponent<AnimAutomate>(*m_pDriver);
        m_pWheelAutomate = QorTest::AddComponent<AnimAutomate>(*m_pWheel);
        for (AnimAutomate* p : {m_pDriverAutomate, m_pWheelAutomate}) {
            Anim::Automate& a = *p->GetAutomate();
            a.SetStateLastFrame(StringId("TURN_LEFT"), kTurnLastFrame);
            a.SetStateLastFrame(StringId("TURN_RIGHT"), kTurnLastFrame);
            a.SetStateLastFrame(StringId("IDLE_SIT"), 30);
            a.SetStateLastFrame(StringId("IDLE_RUN"), 30);
            a.SetStateLastFrame(StringId("BRAKE"), kBrakeLastFrame);
            a.SetStateLastFrame(StringId("GEAR_UP"), kGearLastFrame);
        }
        m_pAnim = QorTest::AddComponent<QorPilotAnim>(*m_pDriver);
        ASSERT_EQ(0, m_pAnim->PostObjectInit(desc));
        ASSERT_EQ(0, m_pAnim->Start(Context()));
        Drive(2, 0.f, 0.f, 0.f);
    }
    void TearDown() override
    {
        if (m_pDriver)
            m_pDriver->SetNode(nullptr);
        if (m_pWheel)
            m_pWheel->SetNode(nullptr);
        m_pCar.reset();
    }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    // fSteer is the turn the driver shows (above 0 the left turn): the controller steers the
    // other way, and the drive's steer-right input carries the controller's value.
    void Drive(int iGear, float fSpeedKmh, float fSteer, float fHandbrake)
    {
        Vehicle::PxVehicleDriveDynData& d = m_pCar->Vehicle()->mDriveDynData;
        d.setCurrentGear(static_cast<uint32_t>(iGear));
        d.setTargetGear(static_cast<uint32_t>(iGear));
        m_pController->m_fSteering = -fSteer;
        d.setAnalogInput(4, -fSteer);
        d.setAnalogInput(2, fHandbrake);
        m_pVehicle->m_fTestSpeedKmh = fSpeedKmh;
    }
    // One frame: the driver's rules, the automates play on, the hand IK.
    void Frame(int iCount = 1)
    {
        for (int i = 0; i < iCount; ++i) {
            Context().BeginFrame(kFrame);
            m_pAnim->PostManage(Context());
            m_pDriverAutomate->PostUpdate(Context());
            m_pWheelAutomate->PostUpdate(Context());
            m_pAnim->PostUpdate(Context());
        }
    }
    const Anim::Automate::Order* Order(AnimAutomate* p, int iChannel) const
    {
        return p->GetAutomate()->GetCurrentOrder(iChannel);
    }
    std::string State(AnimAutomate* p, int iChannel = 0) const
    {
        const Anim::Automate::Order* pOrder = Order(p, iChannel);
        return pOrder ? pOrder->GetState().c_str() : "";
    }
    float Progress() const
    {
        const Anim::Automate::Order* pOrder = Order(m_pDriverAutomate, 0);
        return static_cast<float>(pOrder->GetCurrentFrame()) / static_cast<float>(pOrder->GetLastFrame());
    }

    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    SpeedCar* m_pVehicle = nullptr;
    Va2VirtualController* m_pController = nullptr;
    GameServices::Actor* m_pGroup = nullptr;
    GameServices::Actor* m_pDriver = nullptr;
    GameServices::Actor* m_pWheel = nullptr;
    StrongPtr<Graphics::GraphNode> m_pDriverRoot, m_pWheelRoot, m_pHand, m_pLever;
    AnimAutomate* m_pDriverAutomate = nullptr;
    AnimAutomate* m_pWheelAutomate = nullptr;
    QorPilotAnim* m_pAnim = nullptr;
};

} // namespace

TEST_F(PilotAnimTest, StartSeatsTheDriverAndSetsTheArmAndHandChannelsOverTheirNodes)
{
    EXPECT_EQ(State(m_pDriverAutomate, 0), "IDLE_SIT");
    EXPECT_EQ(State(m_pDriverAutomate, 1), "IDLE_SIT");
    EXPECT_EQ(State(m_pDriverAutomate, 2), "NONE");
    EXPECT_EQ(State(m_pWheelAutomate, 1), "NONE");
    const Anim::Automate& driver = *m_pDriverAutomate->GetAutomate();
    // depth-first node list: shoulder 0, arm 1, forearm 2, hand 3, pinky 4, thumb 5
    EXPECT_EQ(driver.GetNodeRangeFirst(1), 0);
    EXPECT_EQ(driver.GetNodeRangeLast(1), 5);
    EXPECT_EQ(driver.GetNodeRangeFirst(2), 4);
    EXPECT_EQ(driver.GetNodeRangeLast(2), 5);
    EXPECT_EQ(m_pWheelAutomate->GetAutomate()->GetNodeRangeFirst(1), 0);
    EXPECT_EQ(m_pWheelAutomate->GetAutomate()->GetNodeRangeLast(1), 1);
}

TEST_F(PilotAnimTest, StartNeedsTheSteeringWheelBesideTheDriver)
{
    m_pWheel->SetName(StringId("Wheel"));
    EXPECT_EQ(m_pAnim->Start(Context()), 0x10000);
    // and post-initialisation a car two levels up
    QorTest::ActorScope loose("Loose");
    QorTest::AddComponent<AnimAutomate>(*loose);
    auto* pLoose = QorTest::AddComponent<QorPilotAnim>(*loose);
    GameServices::CreationDesc desc;
    EXPECT_EQ(pLoose->PostObjectInit(desc), 0x10000);
}

TEST_F(PilotAnimTest, TheTurnAnimationFollowsTheSteeringAndUnwindsBeforeTurningTheOtherWay)
{
    Drive(3, 60.f, 0.6f, 0.f);
    Frame(60);
    EXPECT_EQ(State(m_pDriverAutomate), "TURN_LEFT");
    EXPECT_EQ(State(m_pWheelAutomate), "TURN_LEFT");
    EXPECT_NEAR(Progress(), 0.6f, 0.06f);
    EXPECT_EQ(Order(m_pWheelAutomate, 0)->GetCurrentFrame(), Order(m_pDriverAutomate, 0)->GetCurrentFrame());

    // to the right: the left turn unwinds at -5 to its first frame, then the right turn loops
    Drive(3, 60.f, -0.4f, 0.f);
    Frame();
    EXPECT_EQ(State(m_pDriverAutomate), "TURN_LEFT");
    EXPECT_EQ(Order(m_pDriverAutomate, 0)->fRate, -5.f);
    int iFrames = 0;
    for (; iFrames < 120 && State(m_pDriverAutomate) == "TURN_LEFT"; ++iFrames)
        Frame();
    EXPECT_EQ(State(m_pDriverAutomate), "TURN_RIGHT");
    // 33 frames of animation at 5 x 30 per second: under a quarter second
    EXPECT_LE(iFrames, 15);
    Frame(60);
    EXPECT_NEAR(Progress(), 0.4f, 0.06f);

    // centred: the turn goes back to its first frame, then the braced idle above 20 km/h
    Drive(3, 60.f, 0.f, 0.f);
    Frame(60);
    EXPECT_EQ(State(m_pDriverAutomate), "IDLE_RUN");
}

// Outside a session the driver follows the car's controller, whatever its drive carries (a
// ghost's or an AI car's drive input is not the player's): the same wheel turns the same way.
TEST_F(PilotAnimTest, OutsideASessionTheDriverFollowsTheController)
{
    Drive(3, 60.f, 0.f, 0.f);
    m_pController->m_fSteering = -0.6f;
    Frame(60);
    EXPECT_EQ(State(m_pDriverAutomate), "TURN_LEFT");
    EXPECT_NEAR(Progress(), 0.6f, 0.06f);
    m_pController->m_fSteering = 0.f;
    m_pCar->Vehicle()->mDriveDynData.setAnalogInput(4, 0.6f);
    Frame(120);
    EXPECT_EQ(State(m_pDriverAutomate), "IDLE_RUN") << "the drive's input alone turns nothing";
}

// A session's machine that has a player reads every car's drive input, which its updates keep
// for the other players' cars too; the driver turns the same way as offline for the same wheel.
TEST_F(PilotAnimTest, InASessionTheDriveInputTurnsTheDriverTheWayTheControllerWould)
{
    class Session : public Game::NetworkManager {
    public:
        bool IsSessionActive() const override { return true; }
        int GetLocalSlotIndex() const override { return m_iLocal; }
        const Slot* GetSlot(int iIndex) const override { return iIndex == 1 ? &m_slot : nullptr; }
        int m_iLocal = 1;
        Slot m_slot;
    };
    QMUGameEngine engine;
    auto pSession = std::make_unique<Session>();
    Session* pSessionView = pSession.get();
    engine.SetNetworkManager(std::move(pSession));
    m_pVehicle->m_iNetworkIndex = 3; // another player's car, driven by the session's updates
    Drive(3, 60.f, 0.6f, 0.f);
    m_pController->m_fSteering = 0.f; // a network car's controller steers nothing here
    Frame(60);
    EXPECT_EQ(State(m_pDriverAutomate), "TURN_LEFT");
    EXPECT_NEAR(Progress(), 0.6f, 0.06f);

    // a machine without a player's slot (none given to it yet) follows the controller
    pSessionView->m_iLocal = -1;
    Drive(3, 60.f, 0.f, 0.f);
    m_pController->m_fSteering = 0.4f;
    m_pCar->Vehicle()->mDriveDynData.setAnalogInput(4, 0.f);
    Frame(120);
    EXPECT_EQ(State(m_pDriverAutomate), "TURN_RIGHT");
    EXPECT_NEAR(Progress(), 0.4f, 0.06f);
}

TEST_F(PilotAnimTest, SlowlyATurnThatReachedTheSteeringStops)
{
    Drive(3, 15.f, 0.5f, 0.f);
    Frame(60);
    ASSERT_EQ(State(m_pDriverAutomate), "TURN_LEFT");
    EXPECT_NEAR(Progress(), 0.5f, 0.05f);
    EXPECT_EQ(Order(m_pDriverAutomate, 0)->fRate, 0.f);
    const int iFrame = Order(m_pDriverAutomate, 0)->GetCurrentFrame();
    Frame(30);
    EXPECT_EQ(Order(m_pDriverAutomate, 0)->GetCurrentFrame(), iFrame);
}

TEST_F(PilotAnimTest, CentredSteeringSitsBelowTwentyKmhAndBracesAbove)
{
    struct Case {
        float fSpeed;
        const char* pBefore;
        const char* pExpected;
    } cases[] = {
        {10.f, "IDLE_RUN", "IDLE_SIT"}, {30.f, "IDLE_SIT", "IDLE_RUN"},
        {20.f, "IDLE_SIT", "IDLE_SIT"}, {20.f, "IDLE_RUN", "IDLE_RUN"},
    };
    for (const Case& c : cases) {
        m_pDriverAutomate->AddOrderLoop(StringId(c.pBefore), 1.f, 0.f);
        Drive(3, c.fSpeed, 0.f, 0.f);
        Frame();
        EXPECT_EQ(State(m_pDriverAutomate), c.pExpected) << c.fSpeed << " from " << c.pBefore;
    }
    // the wheel rests while seated
    Drive(3, 10.f, 0.f, 0.f);
    m_pDriverAutomate->AddOrderLoop(StringId("IDLE_RUN"), 1.f, 0.f);
    Frame();
    EXPECT_EQ(State(m_pWheelAutomate), "NONE");
}

TEST_F(PilotAnimTest, TheHandbrakeReachPutsTheHandOnTheLeverAndReturns)
{
    Drive(3, 60.f, 0.f, 1.f);
    Frame();
    EXPECT_EQ(State(m_pDriverAutomate, 1), "BRAKE");
    EXPECT_EQ(State(m_pWheelAutomate, 1), "BRAKE");
    EXPECT_EQ(m_pDriverAutomate->GetAutomate()->GetChannelBlending(1), 100.f);
    EXPECT_EQ(m_pWheelAutomate->GetAutomate()->GetChannelBlending(1), 100.f);
    // the reach plays at twice the speed: 10 frames in a sixth of a second
    Frame(20);
    EXPECT_EQ(m_pAnim->m_fHandIKBlend, 1.f);
    const Math::Vector3 hand = m_pHand->GetWorldMatrix().translation;
    const Math::Vector3 lever = m_pLever->GetWorldMatrix().translation;
    EXPECT_LT((hand - lever).Length(), 1e-3f);
    // the arm keeps its bones' lengths
    const Graphics::GraphNode* pForearm = m_pHand->GetParentNode();
    const Graphics::GraphNode* pArm = pForearm->GetParentNode();
    EXPECT_NEAR((pForearm->GetWorldMatrix().translation - pArm->GetWorldMatrix().translation).Length(), 0.3f, 1e-4f);
    EXPECT_NEAR((hand - pForearm->GetWorldMatrix().translation).Length(), 0.28f, 1e-4f);

    // released: the arm goes back to the body's pose, then both arm channels are off
    Drive(3, 60.f, 0.f, 0.f);
    Frame();
    EXPECT_EQ(m_pAnim->m_fHandIKBlend, 0.f);
    EXPECT_EQ(State(m_pDriverAutomate, 1), "IDLE_RUN");
    Frame(30);
    EXPECT_EQ(m_pAnim->m_fBrakeBlend, 0.f);
    EXPECT_EQ(m_pDriverAutomate->GetAutomate()->GetChannelBlending(1), 0.f);
    EXPECT_EQ(m_pWheelAutomate->GetAutomate()->GetChannelBlending(1), 0.f);
    EXPECT_EQ(State(m_pWheelAutomate, 1), "NONE");
}

TEST_F(PilotAnimTest, TheCountdownsHeldHandbrakeIsNotShownUntilAFrameAfterIt)
{
    QorRaceManager manager;
    QorRaceManager::s_pSingletonInstance = &manager;
    QorTest::ActorScope raceActor("Race");
    StateRace* pRace = QorTest::AddComponent<StateRace>(*raceActor);
    manager.SetCurrentRace(pRace);
    pRace->SetState(2);
    Drive(2, 0.f, 0.f, 1.f);
    Frame(10);
    EXPECT_FALSE(m_pAnim->m_bHandbrakeOn);
    pRace->SetState(3);
    Frame();
    EXPECT_FALSE(m_pAnim->m_bHandbrakeOn); // the first racing frame still follows the countdown
    EXPECT_NE(State(m_pDriverAutomate, 1), "BRAKE");
    Frame();
    EXPECT_TRUE(m_pAnim->m_bHandbrakeOn);
    EXPECT_EQ(State(m_pDriverAutomate, 1), "BRAKE");
    // outside countdown, racing and replay the driver does not move
    pRace->SetState(4);
    Drive(2, 60.f, 0.8f, 0.f);
    const uint32_t uOrders = m_pDriverAutomate->GetAutomate()->GetOrderCount();
    Frame(5);
    EXPECT_EQ(m_pDriverAutomate->GetAutomate()->GetOrderCount(), uOrders);
    manager.SetCurrentRace(nullptr);
    QorRaceManager::s_pSingletonInstance = nullptr;
}

TEST_F(PilotAnimTest, GearChangesPlayTheHandForwardsUpAndBackwardsDown)
{
    Anim::Automate& driver = *m_pDriverAutomate->GetAutomate();
    Drive(2, 60.f, 0.f, 0.f);
    Frame();
    Drive(3, 60.f, 0.f, 0.f);
    Frame();
    EXPECT_EQ(State(m_pDriverAutomate, 2), "GEAR_UP");
    EXPECT_EQ(driver.GetChannelBlending(2), 100.f);
    EXPECT_EQ(m_pAnim->m_fGearAnimDirection, 1.f);
    Frame(30); // 12 frames at 30 per second: done well within half a second
    EXPECT_EQ(driver.GetChannelBlending(2), 0.f);
    EXPECT_EQ(m_pAnim->m_fGearAnimDirection, 0.f);

    Drive(2, 60.f, 0.f, 0.f);
    Frame();
    EXPECT_EQ(m_pAnim->m_fGearAnimDirection, -1.f);
    EXPECT_EQ(driver.GetSpeed(2), -1.f);
    EXPECT_GT(Order(m_pDriverAutomate, 2)->GetCurrentFrame(), kGearLastFrame / 2); // from its end
    Frame(30);
    EXPECT_EQ(Order(m_pDriverAutomate, 2)->GetCurrentFrame(), 0);
    EXPECT_EQ(driver.GetChannelBlending(2), 0.f);

    // 2 > neutral > 3 is a change up from 2
    Drive(1, 60.f, 0.f, 0.f);
    Frame();
    EXPECT_EQ(m_pAnim->m_iLastGear, 2);
    EXPECT_EQ(m_pAnim->m_fGearAnimDirection, 0.f);
    Drive(3, 60.f, 0.f, 0.f);
    Frame();
    EXPECT_EQ(m_pAnim->m_fGearAnimDirection, 1.f);
    Frame(30);

    // a change while the arms are well into a turn is not shown, but is remembered
    Drive(3, 60.f, 0.9f, 0.f);
    Frame(60);
    ASSERT_GT(Progress(), 0.5090909f);
    const uint32_t uOrders = driver.GetOrderCount();
    Drive(4, 60.f, 0.9f, 0.f);
    Frame();
    EXPECT_EQ(m_pAnim->m_iLastGear, 4);
    EXPECT_EQ(m_pAnim->m_fGearAnimDirection, 0.f);
    EXPECT_EQ(driver.GetOrderCount(), uOrders);
}

TEST_F(PilotAnimTest, TheReplayRestoresTheRecordedSteeringAndHandbrake)
{
    std::vector<uint8_t> buffer(64 * 1024);
    Memory::LinearAllocator pool(buffer.data(), static_cast<uint32_t>(buffer.size()));
    m_pAnim->ReserveStorage(&pool, 600);
    struct Live {
        float fTime, fSteering;
        bool bHandbrake;
    };
    std::vector<Live> live;
    float fTime = 0.f;
    for (int i = 0; i < 240; ++i) {
        const float fSteer = 0.8f * std::sin(static_cast<float>(i) * 0.05f);
        Drive(3, 60.f, fSteer, (i / 40) % 2 == 1 ? 1.f : 0.f);
        Frame();
        m_pAnim->RecordFrame(fTime);
        live.push_back({fTime, m_pAnim->m_fSteering, m_pAnim->m_bHandbrakeOn});
        fTime += 1000.f * kFrame;
    }
    ASSERT_EQ(m_pAnim->GetTracks()[0].GetNbPoints(), 240);
    // the replay ignores the drive's inputs
    Drive(3, 0.f, 0.f, 0.f);
    // (the last interval has no point after it to shape the curve)
    for (size_t i = 1; i + 2 < live.size(); ++i) {
        // halfway between two recorded frames: the steering between theirs, the handbrake the earlier one's
        const float fMid = 0.5f * (live[i].fTime + live[i + 1].fTime);
        m_pAnim->ReplayFrame(fMid, fTime);
        const float fLo = std::fmin(live[i].fSteering, live[i + 1].fSteering);
        const float fHi = std::fmax(live[i].fSteering, live[i + 1].fSteering);
        EXPECT_GE(m_pAnim->m_fSteering, fLo - 0.01f) << i;
        EXPECT_LE(m_pAnim->m_fSteering, fHi + 0.01f) << i;
        EXPECT_EQ(m_pAnim->m_bHandbrakeOn, live[i].bHandbrake) << i;
    }
    m_pAnim->ReleaseStorage(); // before the pool goes
}

TEST(PilotAnimReplayableTest, FileFormIsHalfSteeringThenHandbrakeByte)
{
    QorPilotAnimReplayable r;
    r.m_hSteering = Math::FloatToHalf(-0.5f);
    r.m_uHandbrake = 1;
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
    ASSERT_EQ(r.Write(*file), 0);
    // -0.5 as binary16 is 0xB800, little-endian
    EXPECT_EQ(TestSupport::Bytes(file), (std::vector<uint8_t>{0x00, 0xB8, 0x01}));
    QorPilotAnimReplayable back;
    ASSERT_EQ(back.Read(*TestSupport::FileOver({0x00, 0xB8, 0x01})), 0);
    EXPECT_EQ(back, r);
    QorPilotAnimReplayable kept = r;
    EXPECT_NE(kept.Read(*TestSupport::FileOver({0x00, 0x3C})), 0); // cut short
    EXPECT_EQ(kept, r);
    QorPilotAnimReplayable other;
    other.m_hSteering = Math::FloatToHalf(0.25f);
    const QorPilotAnimReplayable blended = r + (other - r) * 0.5f;
    EXPECT_EQ(blended.Steering(), -0.125f);
    EXPECT_EQ(blended.m_uHandbrake, 1);
}

namespace {

// The driver's arm and the lever as the plain scalar path placed them before the scene kept
// its packed products: every world matrix the plain product of the local matrices up the
// chain, a forced placement the parent's inverse times it, and the same solve and hand step.
struct PlainSkeleton {
    struct Bone {
        const Graphics::GraphNode* pNode;
        int iParent; // -1 at a model's root
        Math::Matrix34 local;
    };
    std::vector<Bone> bones;

    int Add(const Graphics::GraphNode* pNode, int iParent)
    {
        bones.push_back({pNode, iParent, pNode->GetLocalMatrix()});
        return static_cast<int>(bones.size()) - 1;
    }
    Math::Matrix34 World(int i) const
    {
        Math::Matrix34 world = bones[i].local;
        for (int p = bones[i].iParent; p >= 0; p = bones[p].iParent)
            world = bones[p].local * world;
        return world;
    }
    void Force(int i, const Math::Matrix34& world)
    {
        bones[i].local = bones[i].iParent >= 0 ? World(bones[i].iParent).InverseRigid() * world : world;
    }
    // the two-bone solve with the driver's settings (no blend, 1 mm of slack, pole down -Y)
    void Solve(int iRoot, int iMiddle, int iEnd, const Math::Vector3& target)
    {
        const Math::Vector3 pole(0.f, -1.f, 0.f);
        const float fSlack = 0.001f, fBlend = 0.f;
        const Math::Vector3 root = World(iRoot).translation;
        Math::Matrix34 middle = World(iMiddle);
        Math::Matrix34 end = World(iEnd);
        if (!Anim::SolveTwoBones(root, middle.translation, end.translation, target, pole, fBlend, fSlack))
            return;
        Force(iMiddle, middle);
        Force(iEnd, end);
    }
    void HandStep(int iArm, int iForearm, int iHand, int iLever, float fBlend)
    {
        const Math::Vector3 hand = World(iHand).translation;
        const Math::Vector3 lever = World(iLever).translation;
        const Math::Vector3 target = fBlend >= 0.f ? hand + (lever - hand) * fBlend : hand;
        Solve(iArm, iForearm, iHand, target);
        Math::Matrix34 world = World(iHand);
        const float fScale = world.xAxis.Length();
        world.translation = target;
        world.xAxis = world.xAxis.Normalized() * fScale;
        world.yAxis = world.yAxis.Normalized() * fScale;
        world.zAxis = world.zAxis.Normalized() * fScale;
        Force(iHand, world);
    }
};

bool SameBits(const Math::Matrix34& a, const Math::Matrix34& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// A car driving through bends and bumps with the handbrake pulled and let go: after every frame
// each bone of the arm and the lever has the local and world matrices the plain path gives.
TEST_F(PilotAnimTest, TheHandIKLeavesEveryBoneWhereThePlainPathDid)
{
    // the nodes under the scene's root, as a mesh puts them (the root's own place is identity)
    StrongPtr<Graphics::GraphNode> pScene = new Graphics::GraphNode(StringId("SceneRoot"));
    pScene->AddChild(m_pDriverRoot.Get());
    pScene->AddChild(m_pWheelRoot.Get());
    Graphics::GraphNode* pForearm = m_pHand->GetParentNode();
    Graphics::GraphNode* pArm = pForearm->GetParentNode();
    Graphics::GraphNode* pShoulder = pArm->GetParentNode();
    PlainSkeleton plain;
    const int iScene = plain.Add(pScene.Get(), -1);
    const int iDriver = plain.Add(m_pDriverRoot.Get(), iScene);
    const int iShoulder = plain.Add(pShoulder, iDriver);
    const int iArm = plain.Add(pArm, iShoulder);
    const int iForearm = plain.Add(pForearm, iArm);
    const int iHand = plain.Add(m_pHand.Get(), iForearm);
    const int iWheel = plain.Add(m_pWheelRoot.Get(), iScene);
    const int iDummy = plain.Add(m_pLever->GetParentNode(), iWheel);
    const int iLever = plain.Add(m_pLever.Get(), iDummy);

    Drive(3, 60.f, 0.f, 0.f);
    Frame(); // the hand IK is built on the first frame
    for (PlainSkeleton::Bone& bone : plain.bones)
        bone.local = bone.pNode->GetLocalMatrix();
    for (int iFrame = 0; iFrame < 600; ++iFrame) {
        // the car's placement: along a winding road, yawing, pitching and rolling on bumps
        const float t = static_cast<float>(iFrame) * kFrame;
        const Math::Quaternion yaw = Math::Quaternion::FromAngleAxis(0.7f * std::sin(0.4f * t), {0.f, 0.f, 1.f});
        const Math::Quaternion pitch = Math::Quaternion::FromAngleAxis(0.05f * std::sin(7.f * t), {1.f, 0.f, 0.f});
        const Math::Quaternion roll = Math::Quaternion::FromAngleAxis(0.08f * std::sin(3.f * t), {0.f, 1.f, 0.f});
        const Math::Matrix34 car = Math::Matrix34::FromQuaternion(
            yaw * pitch * roll, {1500.f + 30.f * t, -820.f - 12.f * t * t, 95.f + 0.2f * std::sin(9.f * t)});
        m_pDriverRoot->SetLocalMatrix(car);
        m_pWheelRoot->SetLocalMatrix(car);
        plain.bones[iDriver].local = car;
        plain.bones[iWheel].local = car;
        // the handbrake pulled for a second every three
        Drive(3, 60.f, 0.f, (iFrame % 180) < 60 ? 1.f : 0.f);
        Frame();
        plain.HandStep(iArm, iForearm, iHand, iLever, m_pAnim->m_fHandIKBlend);
        for (int i = 0; i < static_cast<int>(plain.bones.size()); ++i) {
            const PlainSkeleton::Bone& bone = plain.bones[i];
            ASSERT_TRUE(SameBits(bone.pNode->GetLocalMatrix(), bone.local))
                << "local of " << bone.pNode->GetName().c_str() << " at frame " << iFrame;
            ASSERT_TRUE(SameBits(bone.pNode->GetWorldMatrix(), plain.World(i)))
                << "world of " << bone.pNode->GetName().c_str() << " at frame " << iFrame;
        }
    }
    m_pDriverRoot->Unlink();
    m_pWheelRoot->Unlink();
}
