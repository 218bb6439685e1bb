// The game car's breakable parts on record and in replay: one state track for the parts
// that stay on the car and one transform track per part that can hang or fall off, the
// storage each takes, the lead-up of a breakage kept while a part is Clean, a loose part at
// rest that stops adding points, the recorded states and broken joints shown again in
// replay, and the interpolation of a part's placement between samples.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/vehicle/QorVehicleBreakables.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/memory/LinearAllocator.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "runtime/racing/vehicle/Va2BreakablesCar.h"

using namespace Brenmor;
using Record = QorVehicleBreakablesReplayable;

namespace {

constexpr float kLengthMs = 10000.f;

// The test car of the breakables fixture carrying the game's component, with the parts of
// the given file.
class BreakablesReplayCar : public ::testing::Test {
protected:
    explicit BreakablesReplayCar(const char* pPartsFile)
    {
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/vehicle/breakables"));
        Graphics::Scene::GetInstance().Reset();
        m_pCar = std::make_unique<Va2Test::BuiltCar>("BreakCar");
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        m_pBreakables = m_pCar->AddToCar<QorVehicleBreakables>();
        m_pBreakables->m_sBreakablesFile = pPartsFile;
        EXPECT_EQ(0, m_pCar->Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        m_pModel = new Graphics::GraphNode(StringId("CarModel"));
        Graphics::Scene::GetInstance().GetSceneGraph()->AddChild(m_pModel.Get());
        m_pModel->SetLocalMatrix(m_pCar->m_pCar->GetWorldTransform());
        m_pCar->m_pCar->SetNode(m_pModel.Get());
        GameServices::CreationDesc breakDesc;
        EXPECT_EQ(0, m_pBreakables->PostObjectInit(breakDesc));
        Va2Test::AddPartNodes(m_pModel.Get(), *m_pBreakables);
        EXPECT_EQ(0, m_pBreakables->Start(Context()));
    }
    ~BreakablesReplayCar() override
    {
        m_pBreakables->Stop(Context());
        m_pCar->m_pCar->SetNode(nullptr);
        m_pCar.reset();
        Graphics::Scene::GetInstance().Reset();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    BreakableData& Part(const char* pName) const { return *m_pBreakables->FindPart(pName); }
    int CurrentIndex(const char* pName) const { return Part(pName).StateIndex(Part(pName).pCurrentState); }
    QorVehicleBreakables::Track& TrackAt(int k) { return m_pBreakables->GetTracks()[static_cast<size_t>(k)]; }
    std::vector<float> Times(int k)
    {
        std::vector<float> times;
        for (int i = 0; i < TrackAt(k).GetNbPoints(); ++i)
            times.push_back(TrackAt(k).GetTime(i));
        return times;
    }
    void NextFrame()
    {
        Context().BeginFrame(0.01f);
        m_pBreakables->Manage(Context());
        m_pBreakables->PostManage(Context());
    }
    // A body that moves and turns: a body at rest is not sampled.
    static void Move(Physics::PhysicActor& body)
    {
        body.SetLinearVelocity(Math::Vector3(0.f, 0.f, 1.f));
        body.SetAngularVelocity(Math::Vector3(0.f, 1.f, 0.f));
    }
    void Reserve() { m_pBreakables->ReserveStorageForDuration(&m_pool, 0.01f, 1.f); }

    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(1 << 16);
    Memory::LinearAllocator m_pool{m_buffer.data(), static_cast<uint32_t>(m_buffer.size())};
    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    Va2Vehicle* m_pVehicle = nullptr;
    QorVehicleBreakables* m_pBreakables = nullptr;
    StrongPtr<Graphics::GraphNode> m_pModel;
};

// Part order (by name): Bumper_Front (hangs, track 1), Door_Left, Light_Front_Left, Spoiler
// (falls off, track 2), Zz_Disabled.
class QorVehicleBreakablesReplay : public BreakablesReplayCar {
protected:
    QorVehicleBreakablesReplay() : BreakablesReplayCar("DATA:/parts_good.lua") {}
};

// Part order: Aa_Disabled (no state), Door_Left, Light_Front_Left; only the state track.
class QorVehicleBreakablesDisabledFirst : public BreakablesReplayCar {
protected:
    QorVehicleBreakablesDisabledFirst() : BreakablesReplayCar("DATA:/parts_disabled_first.lua") {}
};

// Only the spoiler, which falls off: a transform track and no state part.
class QorVehicleBreakablesAllHang : public BreakablesReplayCar {
protected:
    QorVehicleBreakablesAllHang() : BreakablesReplayCar("DATA:/parts_all_hang.lua") {}
};

} // namespace

TEST_F(QorVehicleBreakablesAllHang, WithoutStatePartsTheStateTrackKeepsNothing)
{
    ASSERT_EQ(2u, m_pBreakables->GetTracks().size());
    EXPECT_EQ(0, m_pBreakables->m_iNbStateParts);
    EXPECT_EQ(100 * 28, m_pBreakables->GetStorageSize(0.01f, 1.f)); // the transform track alone
    Reserve();
    EXPECT_EQ(0u, TrackAt(0).Capacity());
    Core::LogCapture capture;
    m_pBreakables->RecordPhysicsStep(0.f);
    EXPECT_EQ(0, TrackAt(0).GetNbPoints());
    EXPECT_EQ(1, TrackAt(1).GetNbPoints());
    EXPECT_TRUE(capture.Contains("Not enough memory to add more point", Core::LOG_INFO));
}

TEST_F(QorVehicleBreakablesDisabledFirst, APartWithoutStatesTakesNoRecordedStateInReplay)
{
    ASSERT_EQ(1u, m_pBreakables->GetTracks().size());
    Reserve();
    m_pBreakables->RecordPhysicsStep(0.f);
    m_pBreakables->ApplyDamage(CollisionLocation::FrontLeft, 31.f, false); // the lamp breaks
    ASSERT_EQ(1, CurrentIndex("Light_Front_Left"));
    ASSERT_EQ(0, CurrentIndex("Door_Left"));
    m_pBreakables->RecordPhysicsStep(200.f);
    m_pBreakables->RepairAllParts();
    m_pBreakables->ReplayPhysicsStep(210.f, kLengthMs);
    // the first recorded value is the door's, the second the lamp's
    EXPECT_EQ(0, CurrentIndex("Door_Left"));
    EXPECT_EQ(1, CurrentIndex("Light_Front_Left"));
}

// An engine whose current level is set by hand.
class LevelEngine : public QMUGameEngine {
public:
    explicit LevelEngine(const std::string& sLevelPath) { m_sLevelPath = sLevelPath; }
};

TEST_F(QorVehicleBreakablesReplay, OnlyTheRallySchoolRecordsNoParts)
{
    struct Case {
        const char* pLevel;
        size_t uTracks;
    };
    const Case cases[] = {
        {"DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM", 0},
        {"DATA:/LEVELS/ALL_RALLYSCHOOL/all_rallyschool.PLM", 3}, // the name is compared as it is
        {"DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pLevel);
        LevelEngine engine(c.pLevel);
        m_pBreakables->Stop();
        m_pBreakables->SetTrackCount(0);
        EXPECT_EQ(0, m_pBreakables->Start());
        EXPECT_EQ(c.uTracks, m_pBreakables->GetTracks().size());
        EXPECT_EQ(c.uTracks != 0, m_pBreakables->IsActive());
    }
}

TEST_F(QorVehicleBreakablesReplay, TracksAndStorageFollowThePartsKinds)
{
    // the state track, then one track for each part that has a hanging or loose element
    ASSERT_EQ(3u, m_pBreakables->GetTracks().size());
    EXPECT_EQ(3, m_pBreakables->m_iNbStateParts); // door, lamp and the disabled part
    EXPECT_EQ(0, m_pBreakables->GetPriority());
    // 3 state parts x 3 points x 28 bytes, and 2 tracks x 100 points x 28 bytes for one second at 10 ms
    EXPECT_EQ(3 * 84 + 2 * 100 * 28, m_pBreakables->GetStorageSize(0.01f, 1.f));
    Reserve();
    EXPECT_EQ(9u, TrackAt(0).Capacity());
    EXPECT_EQ(100u, TrackAt(1).Capacity());
    EXPECT_EQ(100u, TrackAt(2).Capacity());
}

TEST_F(QorVehicleBreakablesReplay, ACleanPartAddsOnePointAndItsLeadUpOnlyWhenItChanges)
{
    Reserve();
    for (float t : {0.f, 10.f, 20.f, 30.f, 40.f})
        m_pBreakables->RecordPhysicsStep(t);
    EXPECT_EQ(std::vector<float>{0.f}, Times(0)); // nothing changed on the state parts
    EXPECT_EQ(std::vector<float>{0.f}, Times(1));
    EXPECT_EQ(std::vector<float>{0.f}, Times(2));

    // the bumper dented: its last three Clean samples, oldest first, then the dented one
    // (its hanging body moves with the car)
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 150.f, false);
    ASSERT_EQ(1, CurrentIndex("Bumper_Front"));
    Move(*Part("Bumper_Front").states[2].LiveBody());
    m_pBreakables->RecordPhysicsStep(50.f);
    EXPECT_EQ((std::vector<float>{0.f, 20.f, 30.f, 40.f, 50.f}), Times(1));
    EXPECT_EQ(BreakableType::Damage, TrackAt(1).GetPoint(4).m_Transform.m_uState);
    EXPECT_EQ(BreakableType::Clean, TrackAt(1).GetPoint(3).m_Transform.m_uState);

    // the door dented: one state list, door then lamp, the disabled part passed over
    NextFrame();
    m_pBreakables->ApplyDamage(CollisionLocation::Left, 60.f, false);
    ASSERT_EQ(1, CurrentIndex("Door_Left"));
    m_pBreakables->RecordPhysicsStep(60.f);
    m_pBreakables->RecordPhysicsStep(70.f);
    ASSERT_EQ((std::vector<float>{0.f, 60.f}), Times(0));
    const Record& list = TrackAt(0).GetPoint(1);
    ASSERT_TRUE(list.IsStateList());
    ASSERT_EQ(2, list.m_StateList.m_uCount);
    EXPECT_EQ(BreakableType::Damage, list.m_StateList.m_aStates[0]);
    EXPECT_EQ(BreakableType::Clean, list.m_StateList.m_aStates[1]);
}

TEST_F(QorVehicleBreakablesReplay, ALoosePartAtRestStopsAddingPoints)
{
    Reserve();
    m_pBreakables->RecordPhysicsStep(0.f);
    m_pBreakables->ApplyDamage(CollisionLocation::Rear, 41.f, false); // the spoiler falls off
    ASSERT_EQ(1, CurrentIndex("Spoiler"));
    Physics::PhysicActor* pBody = Part("Spoiler").pCurrentState->LiveBody();
    ASSERT_NE(nullptr, pBody);
    Move(*pBody);
    m_pBreakables->RecordPhysicsStep(10.f);
    EXPECT_EQ((std::vector<float>{0.f, 10.f}), Times(2));
    // either velocity exactly zero is rest
    pBody->SetLinearVelocity(Math::Vector3());
    m_pBreakables->RecordPhysicsStep(20.f);
    Move(*pBody);
    pBody->SetAngularVelocity(Math::Vector3());
    m_pBreakables->RecordPhysicsStep(30.f);
    EXPECT_EQ((std::vector<float>{0.f, 10.f}), Times(2));
    Move(*pBody);
    m_pBreakables->RecordPhysicsStep(40.f);
    EXPECT_EQ((std::vector<float>{0.f, 10.f, 40.f}), Times(2));
}

TEST_F(QorVehicleBreakablesReplay, ReplayShowsTheRecordedStatesJointsAndPlace)
{
    Reserve();
    m_pBreakables->RecordPhysicsStep(0.f);
    // bumper hanging by its left hinge (right one given), door dented
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 220.f, false);
    NextFrame();
    m_pBreakables->ApplyDamage(CollisionLocation::FrontRight, 60.f, false);
    NextFrame();
    m_pBreakables->ApplyDamage(CollisionLocation::Left, 60.f, false);
    const BreakableState& hanging = Part("Bumper_Front").states[2];
    ASSERT_EQ(2, CurrentIndex("Bumper_Front"));
    ASSERT_LT(hanging.afJointLives[1], 0.f);
    ASSERT_GT(hanging.afJointLives[0], 0.f);
    Physics::PhysicActor* pBody = hanging.LiveBody();
    ASSERT_NE(nullptr, pBody);
    const Math::Vector3 recordedAt(1.f, -3.f, 2.f);
    pBody->SetGlobalPose(Math::Quaternion(), recordedAt);
    Move(*pBody);
    m_pBreakables->RecordPhysicsStep(100.f);

    m_pBreakables->RepairAllParts();
    ASSERT_EQ(0, CurrentIndex("Bumper_Front"));
    ASSERT_EQ(0, CurrentIndex("Door_Left"));
    m_pBreakables->ReplayPhysicsStep(105.f, kLengthMs); // the last point at or before 105 ms
    EXPECT_EQ(2, CurrentIndex("Bumper_Front"));
    EXPECT_EQ(1, CurrentIndex("Door_Left"));
    EXPECT_EQ(0, CurrentIndex("Light_Front_Left"));
    EXPECT_FLOAT_EQ(50.f, hanging.afJointLives[0]); // an intact hinge gets its share of the life
    EXPECT_FLOAT_EQ(-1.f, hanging.afJointLives[1]);
    ASSERT_NE(nullptr, hanging.LiveBody());
    const Math::Vector3 shown = hanging.LiveBody()->GetGlobalPosition();
    EXPECT_NEAR(recordedAt.x, shown.x, 1e-4f);
    EXPECT_NEAR(recordedAt.y, shown.y, 1e-4f);
    EXPECT_NEAR(recordedAt.z, shown.z, 1e-4f);

    // back at the start, every part shows its first element again
    m_pBreakables->ReplayPhysicsStep(0.f, kLengthMs);
    EXPECT_EQ(0, CurrentIndex("Bumper_Front"));
    EXPECT_EQ(0, CurrentIndex("Door_Left"));
}

TEST_F(QorVehicleBreakablesReplay, ARecordedStateThePartLacksLeavesItAsItIs)
{
    Reserve();
    // a state list claiming the lamp (Clean, Break) is dented, and a bumper in a broken state
    Record list = Record::MakeStateList();
    list.AddState(BreakableType::Clean);
    list.AddState(BreakableType::Damage);
    TrackAt(0).AddPoint(list, 0.f);
    TrackAt(1).AddPoint(Record::MakeTransform({}, {}, BreakableType::Break, 0), 0.f);
    m_pBreakables->ReplayPhysicsStep(0.f, kLengthMs);
    EXPECT_EQ(0, CurrentIndex("Light_Front_Left"));
    EXPECT_EQ(0, CurrentIndex("Bumper_Front"));
    EXPECT_EQ(0, CurrentIndex("Door_Left"));
}

TEST(QorVehicleBreakablesInterp, PlacementBetweenSamples)
{
    using Interp = QorVehicleBreakablesReplayable::QorVehicleBreakablesInterp;
    const Math::Quat3s16Normalized none{};
    // a quarter turn about Z: (0, 0, sin 45, cos 45)
    const Math::Quat3s16Normalized quarter = Math::PackQuaternion16(Math::Quaternion(0.f, 0.f, 0.70710678f, 0.70710678f));
    auto at = [&](float x, const Math::Quat3s16Normalized& q = {}, uint8_t uState = 3, uint8_t uFlags = 0) {
        return Record::MakeTransform({x, 0.f, 0.f}, q, uState, uFlags);
    };
    struct Case {
        const char* pName;
        Record s0, s1, s2, s3;
        float f;
        float fExpectedX;
        bool bSecond; // the result is s2 itself
    };
    const Case cases[] = {
        // evenly spaced points on a line: the curve stays on it
        {"smooth", at(0.f), at(1.f, none, 3, 0x1), at(2.f, quarter, 2, 0x2), at(3.f), 0.5f, 1.5f, false},
        // more than 25 m between the two samples: a jump
        {"jump", at(0.f), at(1.f), at(27.f), at(28.f), 0.5f, 27.f, true},
        // more than 50 m from the point before: a jump
        {"jump from before", at(-50.f), at(1.f), at(1.5f), at(2.f), 0.5f, 1.5f, true},
        // the point after far away: a straight line between the two
        {"far after", at(0.f), at(1.f), at(3.f), at(60.f), 0.25f, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Record out;
        Interp().Interpolate(c.s0, c.s1, c.s2, c.s3, 0.f, 200.f, 400.f, 600.f, &out, c.f, 6.f);
        ASSERT_FALSE(out.IsStateList());
        EXPECT_NEAR(c.fExpectedX, out.m_Transform.m_vPosition.x, 1e-4f);
        if (c.bSecond) {
            EXPECT_TRUE(out == c.s2);
            continue;
        }
        EXPECT_EQ(c.s1.m_Transform.m_uState, out.m_Transform.m_uState);
        EXPECT_EQ(c.s1.m_Transform.m_uJointFlags, out.m_Transform.m_uJointFlags);
    }
    // halfway through a quarter turn is an eighth of a turn: sin 22.5 = 0.38268
    Record out;
    Interp().Interpolate(at(0.f), at(1.f, none), at(2.f, quarter), at(3.f), 0.f, 200.f, 400.f, 600.f, &out, 0.5f, 6.f);
    Math::Quaternion q;
    q = out.m_Transform.m_Rotation;
    EXPECT_NEAR(0.38268f, q.z, 1e-3f);
    EXPECT_NEAR(0.92388f, q.w, 1e-3f);
    // a state list is held as it is
    Record list = Record::MakeStateList();
    list.AddState(2);
    Interp().Interpolate(list, list, at(5.f), at(6.f), 0.f, 200.f, 400.f, 600.f, &out, 0.5f, 6.f);
    EXPECT_TRUE(out == list);
}
