// Race portals: which moves of a car cross a gate and in which direction, and what a
// crossing tells the race it names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Quaternion.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/CollisionInfo.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

// A gate actor at the origin, its axes scaled 5 (across), 1 and 2 (up): the gate spans
// x in [-5, 5] and z in [-2, 2]; a vertical gate's normal side is +Y.
Math::Matrix34 GateTransform(const Math::Quaternion& q = Math::Quaternion())
{
    Math::Matrix34 m = Math::Matrix34::FromQuaternion(q, Vector3(0.f, 0.f, 0.f));
    m.xAxis = m.xAxis * 5.f;
    m.zAxis = m.zAxis * 2.f;
    return m;
}

// A race that records the crossings it hears of.
class RecordingRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void ForceState(int iState) { m_iState = iState; }
    void ForceRaceTime(int iMs) { m_iRaceTime = iMs; }
    void OnStartLineCrossed(Va2VehicleRaceStats* pStats, bool bReverse, int iTimeMs) override
    {
        m_calls.push_back("start " + std::string(bReverse ? "reverse" : "forward") + " " + std::to_string(iTimeMs));
        m_pLastStats = pStats;
    }
    void OnEndLineCrossed(Va2VehicleRaceStats* pStats, int iPortalId, int iTimeMs) override
    {
        m_calls.push_back("end " + std::to_string(iPortalId) + " " + std::to_string(iTimeMs));
        m_pLastStats = pStats;
    }
    void OnCheckPointCrossed(Va2VehicleRaceStats* pStats, int iPortalId, int iTimeMs) override
    {
        m_calls.push_back("checkpoint " + std::to_string(iPortalId) + " " + std::to_string(iTimeMs));
        m_pLastStats = pStats;
    }
    std::vector<std::string> m_calls;
    Va2VehicleRaceStats* m_pLastStats = nullptr;
};

class Va2PortalTest : public ::testing::Test {
protected:
    Va2PortalTest() : m_gate("Gate"), m_car("Car"), m_raceActor("PortalRace")
    {
        m_gate.Get()->SetWorldTransform(GateTransform());
        m_pTrigger = QorTest::AddComponent<Va2PortalTrigger>(*m_gate);
        m_pAction = QorTest::AddComponent<Va2PortalAction>(*m_gate);
        m_pAction->m_race.SetEntityName(StringId("PortalRace"));
        m_pVehicle = QorTest::AddComponent<Va2Vehicle>(*m_car);
        m_pStats = QorTest::AddComponent<Va2VehicleRaceStats>(*m_car);
        m_pRace = QorTest::AddComponent<RecordingRace>(*m_raceActor);
    }

    void SetSide(int iSide) { m_pTrigger->m_side = Va2PortalSide::FromIndex(iSide); }
    // A two-way checkpoint gate iID, started, with the race running and a human-driven car.
    int StartCheckpoint(int iID)
    {
        SetSide(Va2PortalSide::Both);
        m_pAction->m_type = Va2PortalType::FromIndex(Va2PortalType::CheckPoint);
        m_pAction->m_iID = iID;
        m_pRace->ForceState(Va2Race::STATE_RACING);
        m_pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
        return m_pTrigger->Start(Context());
    }
    // The car was at p0 last frame and is at p1 now.
    void Move(const Vector3& p0, const Vector3& p1)
    {
        m_pVehicle->m_vLastPosition = p0;
        m_car.Get()->SetPos(p1);
    }
    void Enter(uint32_t uStatus = GameServices::TriggerInfo::kStatusEnter)
    {
        GameServices::TriggerInfo info;
        info.pTriggerActor = m_gate.Get();
        info.pOtherActor = m_car.Get();
        info.uStatus = uStatus;
        m_pTrigger->OnTriggerPhysics(info);
    }

    QorTest::EditModeScope m_scope;
    QorTest::ActorScope m_gate;
    QorTest::ActorScope m_car;
    QorTest::ActorScope m_raceActor;
    Va2PortalTrigger* m_pTrigger = nullptr;
    Va2PortalAction* m_pAction = nullptr;
    Va2Vehicle* m_pVehicle = nullptr;
    Va2VehicleRaceStats* m_pStats = nullptr;
    RecordingRace* m_pRace = nullptr;
};

} // namespace

TEST_F(Va2PortalTest, AVerticalGateReportsTheSideACarCrossesFrom)
{
    struct Case {
        const char* pWhat;
        int iSide;
        Vector3 p0, p1;
        uint32_t uExpected;
    };
    const Case cases[] = {
        {"through the middle, normal way", Va2PortalSide::Both, {0, 1, 0}, {0, -1, 0}, 1},
        {"through the middle, against", Va2PortalSide::Both, {0, -1, 0}, {0, 1, 0}, 4},
        {"near a corner", Va2PortalSide::Both, {4.9f, 0.5f, 1.9f}, {4.9f, -0.5f, 1.9f}, 1},
        {"beside the gate", Va2PortalSide::Both, {5.5f, 1, 0}, {5.5f, -1, 0}, 0},
        {"over the gate", Va2PortalSide::Both, {0, 1, 2.5f}, {0, -1, 2.5f}, 0},
        {"under the gate", Va2PortalSide::Both, {0, 1, -2.5f}, {0, -1, -2.5f}, 0},
        {"stays in front", Va2PortalSide::Both, {0, 2, 0}, {0, 1, 0}, 0},
        {"stays behind", Va2PortalSide::Both, {0, -1, 0}, {0, -2, 0}, 0},
        {"stops on the plane", Va2PortalSide::Both, {0, 1, 0}, {0, 0, 0}, 0},
        {"leaves the plane behind", Va2PortalSide::Both, {0, 0, 0}, {0, -0.5f, 0}, 1},
        {"normal only, normal way", Va2PortalSide::Normal, {0, 1, 0}, {0, -1, 0}, 1},
        {"normal only, against", Va2PortalSide::Normal, {0, -1, 0}, {0, 1, 0}, 0},
        {"reverse only, against", Va2PortalSide::Reverse, {0, -1, 0}, {0, 1, 0}, 4},
        {"reverse only, normal way", Va2PortalSide::Reverse, {0, 1, 0}, {0, -1, 0}, 0},
        {"no side", Va2PortalSide::None, {0, 1, 0}, {0, -1, 0}, 0},
        // A slanted move is judged where it meets the plane, wherever it starts or ends.
        {"slanted, meets the plane inside, ends aside", Va2PortalSide::Both, {0, 0.2f, 0}, {8, -1.8f, 0}, 1},
        {"slanted, starts aside, meets the plane inside", Va2PortalSide::Both, {-8, 1.8f, 0}, {0, -0.2f, 0}, 1},
        {"slanted, meets the plane beside the gate", Va2PortalSide::Both, {-8, 0.2f, 0}, {0, -1.8f, 0}, 0},
        {"slanted against, meets the plane inside", Va2PortalSide::Both, {8, -1.8f, 0}, {0, 0.2f, 0}, 4},
    };
    ASSERT_EQ(0, m_pTrigger->Start(Context()));
    for (const Case& c : cases) {
        SetSide(c.iSide);
        Move(c.p0, c.p1);
        EXPECT_EQ(m_pTrigger->ComputeFlags(m_car.Get()), c.uExpected) << c.pWhat;
    }
}

TEST_F(Va2PortalTest, AHorizontalGateLiesFlatAndIsCrossedFromAbove)
{
    // Turned a quarter about X, the gate's up axis lies along -Y: a flat 10 x 4 m gate.
    m_gate.Get()->SetWorldTransform(GateTransform(Math::Quaternion::FromAngleAxis(1.5707964f, Vector3(1, 0, 0))));
    m_pTrigger->m_shape = Va2PortalShape::FromIndex(Va2PortalShape::Horizontal);
    SetSide(Va2PortalSide::Both);
    ASSERT_EQ(0, m_pTrigger->Start(Context()));
    EXPECT_NEAR(m_pTrigger->GetNormal().z, 1.f, 1e-5f);
    struct Case {
        Vector3 p0, p1;
        uint32_t uExpected;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, -1}, 1},
        {{0, 0, -1}, {0, 0, 1}, 4},
        {{0, 1.5f, 1}, {0, 1.5f, -1}, 1},
        {{0, 2.5f, 1}, {0, 2.5f, -1}, 0},
        {{6, 0, 1}, {6, 0, -1}, 0},
        {{5.5f, -1.5f, 1}, {5.5f, -1.5f, -1}, 0},
    };
    for (const Case& c : cases) {
        Move(c.p0, c.p1);
        EXPECT_EQ(m_pTrigger->ComputeFlags(m_car.Get()), c.uExpected)
            << c.p0.x << "," << c.p0.y << "," << c.p0.z << " -> " << c.p1.x << "," << c.p1.y << "," << c.p1.z;
    }
}

TEST_F(Va2PortalTest, OnlyCarsAreTested)
{
    SetSide(Va2PortalSide::Both);
    ASSERT_EQ(0, m_pTrigger->Start(Context()));
    QorTest::ActorScope crate("Crate");
    crate.Get()->SetPos(Vector3(0, -1, 0));
    EXPECT_EQ(m_pTrigger->ComputeFlags(crate.Get()), 0u);
    EXPECT_EQ(m_pTrigger->ComputeFlags(nullptr), 0u);
}

TEST_F(Va2PortalTest, ACrossingTellsTheRacingRaceWhatThePortalIs)
{
    struct Case {
        const char* pWhat;
        int iType;
        int iFlag;
        int iState;
        int iControl;
        const char* pExpected; // "" for nothing
    };
    const Case cases[] = {
        {"start line forward", Va2PortalType::StartLine, 1, Va2Race::STATE_RACING, Va2ControlKind::Human,
         "start forward 4250"},
        {"start line reverse", Va2PortalType::StartLine, 4, Va2Race::STATE_RACING, Va2ControlKind::Human,
         "start reverse 4250"},
        {"end line forward", Va2PortalType::EndLine, 1, Va2Race::STATE_RACING, Va2ControlKind::AI, "end 7 4250"},
        {"end line reverse", Va2PortalType::EndLine, 4, Va2Race::STATE_RACING, Va2ControlKind::Human, ""},
        {"checkpoint forward", Va2PortalType::CheckPoint, 1, Va2Race::STATE_RACING, Va2ControlKind::Human,
         "checkpoint 7 4250"},
        {"checkpoint reverse", Va2PortalType::CheckPoint, 4, Va2Race::STATE_RACING, Va2ControlKind::Human,
         "checkpoint 7 4250"},
        {"network car", Va2PortalType::CheckPoint, 1, Va2Race::STATE_RACING, Va2ControlKind::Network, ""},
        {"counting down", Va2PortalType::CheckPoint, 1, Va2Race::STATE_COUNTDOWN, Va2ControlKind::Human, ""},
        {"finished", Va2PortalType::EndLine, 1, Va2Race::STATE_FINISHED, Va2ControlKind::Human, ""},
    };
    m_pAction->m_iID = 7;
    m_pRace->ForceRaceTime(4250);
    for (const Case& c : cases) {
        m_pRace->m_calls.clear();
        m_pRace->ForceState(c.iState);
        m_pAction->m_type = Va2PortalType::FromIndex(c.iType);
        m_pVehicle->SetControl(Va2ControlKind::FromIndex(c.iControl));
        EXPECT_TRUE(m_pAction->OnTrigger(m_car.Get(), m_pTrigger, c.iFlag)) << c.pWhat;
        const std::vector<std::string> expected =
            *c.pExpected ? std::vector<std::string>{c.pExpected} : std::vector<std::string>{};
        EXPECT_EQ(m_pRace->m_calls, expected) << c.pWhat;
        if (!expected.empty()) {
            EXPECT_EQ(m_pRace->m_pLastStats, m_pStats) << c.pWhat;
        }
    }
}

TEST_F(Va2PortalTest, ACarWithoutStatisticsOrARaceThatIsNotThereIsIgnored)
{
    m_pRace->ForceState(Va2Race::STATE_RACING);
    QorTest::ActorScope bare("BareCar");
    QorTest::AddComponent<Va2Vehicle>(*bare);
    EXPECT_TRUE(m_pAction->OnTrigger(bare.Get(), m_pTrigger, 1));
    m_pAction->m_race.SetEntityName(StringId("NoSuchRace"));
    EXPECT_TRUE(m_pAction->OnTrigger(m_car.Get(), m_pTrigger, 1));
    EXPECT_TRUE(m_pRace->m_calls.empty());
}

TEST_F(Va2PortalTest, ACarInsideTheVolumeIsTestedEachFrameUntilItLeaves)
{
    ASSERT_EQ(0, StartCheckpoint(2));

    Move({0, 1, 0}, {0, -1, 0});
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_TRUE(m_pRace->m_calls.empty()) << "a car the volume did not report is not tested";

    Enter();
    Move({0, 2, 0}, {0, 1, 0});
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_TRUE(m_pRace->m_calls.empty()) << "not through yet";

    Move({0, 1, 0}, {0, -1, 0});
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_EQ(m_pRace->m_calls, std::vector<std::string>{"checkpoint 2 0"});
    EXPECT_EQ(m_pTrigger->GetLastCrossing(), Va2PortalSide::Normal);

    // Leaving and crossing back in the same frame: the last test still sees it.
    Enter(GameServices::TriggerInfo::kStatusLeave);
    Move({0, -1, 0}, {0, 1, 0});
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_EQ(m_pRace->m_calls.size(), 2u);
    EXPECT_EQ(m_pTrigger->GetLastCrossing(), Va2PortalSide::Reverse);

    // The volume may lose a car deep inside it for a moment: a crossing in that gap counts.
    Move({0, 1, 0}, {0, -1, 0});
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_EQ(m_pRace->m_calls.size(), 3u) << "crossed just after the volume reported it leaving";

    // Once the car has been gone for longer than that, it is no longer tested.
    for (int i = 0; i < Va2PortalTrigger::kLeaveGraceFrames; ++i) {
        Move({0, -1, 0}, {0, -1, 0});
        ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    }
    Move({0, -1, 0}, {0, 1, 0});
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_EQ(m_pRace->m_calls.size(), 3u) << "a car that left is no longer tested";

    // While the level is edited nothing fires.
    Enter();
    QorTest::EditModeScope::Set(true);
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    QorTest::EditModeScope::Set(false);
    EXPECT_EQ(m_pRace->m_calls.size(), 3u);
}

// A car the volume reported leaving is still tested for the grace frames after the frame of
// its leaving: a crossing in the last of them counts, one in the frame after does not.
TEST_F(Va2PortalTest, ACarIsTestedForTheGraceFramesAfterItLeftAndNotOneMore)
{
    ASSERT_EQ(0, StartCheckpoint(5));
    struct Case {
        int iFramesAfterLeaving; // the crossing's frame, counted from the leaving one
        size_t uCalls;           // crossings counted in all after it
    };
    const Case kCases[] = {{Va2PortalTrigger::kLeaveGraceFrames, 1u}, {Va2PortalTrigger::kLeaveGraceFrames + 1, 1u}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iFramesAfterLeaving);
        Enter();
        Enter(GameServices::TriggerInfo::kStatusLeave);
        for (int i = 0; i < c.iFramesAfterLeaving; ++i) { // the leaving frame, then all but the last
            Move({0, -1, 0}, {0, -1, 0});
            ASSERT_EQ(0, m_pTrigger->Manage(Context()));
        }
        Move({0, -1, 0}, {0, 1, 0});
        ASSERT_EQ(0, m_pTrigger->Manage(Context()));
        EXPECT_EQ(m_pRace->m_calls.size(), c.uCalls);
    }
}

TEST_F(Va2PortalTest, AGateWithNoCarAtItStillFollowsItsOwnerAndACarAtItIsTestedFrameAfterFrame)
{
    ASSERT_EQ(0, StartCheckpoint(3));

    // Nobody at the gate: the frame is skipped, but the volume still follows a moved gate.
    Math::Matrix34 moved = GateTransform();
    moved.translation = Vector3(0.f, 0.f, 7.f);
    m_gate.Get()->SetWorldTransform(moved);
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_EQ(m_pTrigger->GetTriggerMatrix().translation.z, 7.f) << "the volume stayed where the gate was";
    m_gate.Get()->SetWorldTransform(GateTransform());
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_EQ(m_pTrigger->GetTriggerMatrix().translation.z, 0.f);

    // A car at the gate is tested every frame, across and back, with the copy of the cars
    // inside made again each frame (an action that fires may change what is inside).
    Enter();
    const Vector3 a{0, 1, 0}, b{0, -1, 0};
    const std::vector<std::string> expected{"checkpoint 3 0", "checkpoint 3 0", "checkpoint 3 0", "checkpoint 3 0"};
    for (int i = 0; i < 4; ++i) {
        Move(i % 2 ? b : a, i % 2 ? a : b);
        ASSERT_EQ(0, m_pTrigger->Manage(Context()));
        EXPECT_EQ(m_pTrigger->GetLastCrossing(), i % 2 ? Va2PortalSide::Reverse : Va2PortalSide::Normal) << i;
    }
    EXPECT_EQ(m_pRace->m_calls, expected);
}

TEST_F(Va2PortalTest, ACarOfSeveralBodiesIsInsideUntilTheLastOfThemHasLeft)
{
    ASSERT_EQ(0, StartCheckpoint(4));

    // The chassis and two hanging parts enter; one part swings out again while the car waits.
    Enter();
    Enter();
    Enter();
    Enter(GameServices::TriggerInfo::kStatusLeave);
    for (int i = 0; i <= Va2PortalTrigger::kLeaveGraceFrames + 2; ++i) {
        Move({0, 2, 0}, {0, 2, 0});
        ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    }
    Move({0, 1, 0}, {0, -1, 0});
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_EQ(m_pRace->m_calls, std::vector<std::string>{"checkpoint 4 0"})
        << "a part that left took the car out of the volume";

    // Once every body has left, the car is gone after the grace frames.
    Enter(GameServices::TriggerInfo::kStatusLeave);
    Enter(GameServices::TriggerInfo::kStatusLeave);
    for (int i = 0; i <= Va2PortalTrigger::kLeaveGraceFrames; ++i) {
        Move({0, -1, 0}, {0, -1, 0});
        ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    }
    Move({0, -1, 0}, {0, 1, 0});
    ASSERT_EQ(0, m_pTrigger->Manage(Context()));
    EXPECT_EQ(m_pRace->m_calls.size(), 1u) << "a car whose bodies all left is no longer tested";
}

namespace {

// A session that records the portal messages sent to it.
class PortalSession : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return m_bActive; }
    void Network_RaceRPC_CheckPoint_Send(int iType, int iFlag, int iId, int iSlot, int iTime) override
    {
        m_sent.push_back(std::to_string(iType) + " " + std::to_string(iFlag) + " " + std::to_string(iId) + " " +
                         std::to_string(iSlot) + " " + std::to_string(iTime));
    }
    bool m_bActive = true;
    std::vector<std::string> m_sent;
};

} // namespace

TEST_F(Va2PortalTest, InANetworkGameACrossingOfTheRacingRaceIsSentOnce)
{
    QMUGameEngine engine;
    auto pOwned = std::make_unique<PortalSession>();
    PortalSession* pSession = pOwned.get();
    engine.SetNetworkManager(std::move(pOwned));
    m_pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
    m_pVehicle->m_iNetworkIndex = 3; // the car's session slot
    m_pAction->m_type = Va2PortalType::FromIndex(Va2PortalType::CheckPoint);
    m_pAction->m_iID = 5;
    m_pRace->ForceRaceTime(1230);

    m_pRace->ForceState(Va2Race::STATE_COUNTDOWN);
    m_pAction->OnTrigger(m_car.Get(), m_pTrigger, 4);
    EXPECT_TRUE(pSession->m_sent.empty()) << "nothing is sent before the race runs";

    m_pRace->ForceState(Va2Race::STATE_RACING);
    m_pAction->OnTrigger(m_car.Get(), m_pTrigger, 4);
    EXPECT_EQ(pSession->m_sent, std::vector<std::string>{"2 4 5 3 1230"});

    pSession->m_bActive = false;
    m_pAction->OnTrigger(m_car.Get(), m_pTrigger, 1);
    EXPECT_EQ(pSession->m_sent.size(), 1u) << "no message without a session";

    // another player's car crossing here is that player's to tell
    pSession->m_bActive = true;
    m_pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Network));
    m_pAction->OnTrigger(m_car.Get(), m_pTrigger, 4);
    EXPECT_EQ(pSession->m_sent.size(), 1u) << "a network car is not told about";
}
