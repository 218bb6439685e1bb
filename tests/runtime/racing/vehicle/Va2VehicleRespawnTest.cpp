// The vehicle's respawn placement onto the ground under the respawn point (stepping back
// off surfaces no car may be put on), the state events its own actor hears with their
// parameters, the engine player slots of human cars and who drives a car in a session.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/GameContext.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/object/EngineEvent.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/TestCar.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
namespace VT = Brenmor::Vehicle::Test;

namespace {

// Height of the rig's car frame above the ground when its tyres touch it: wheel 0 hangs
// 0.3 m from the frame and has the default 0.35 m radius.
constexpr float kLift = 0.65f;

// A car of the rig driving the test stage's vehicle, and static slabs to put it on.
class RespawnWorld {
public:
    RespawnWorld()
    {
        m_pStage = std::make_unique<VT::TestStage>();
        m_pCar = std::make_unique<VT::TestCar>(*m_pStage, Math::Vector3(0.f, 0.f, VT::kRideHeight + 0.05f));
        m_pRig = std::make_unique<Va2Test::CarRig>();
        m_pRig->m_pVehicleSDK->m_pVehicle = m_pCar->vehicle;
        m_pVehicle = Va2Test::CarRig::Add<Va2Vehicle>(*m_pRig->m_pCar);
        m_pVehicle->m_pVehicleSDK = m_pRig->m_pVehicleSDK;
    }
    ~RespawnWorld()
    {
        m_pRig->m_pVehicleSDK->m_pVehicle = nullptr; // the test car owns the drive
        m_pRig.reset();
        m_pCar.reset();
        m_pStage.reset();
    }

    // A 1 m thick slab of the given extent whose top face is at z 50 (before the tilt about
    // x), or at fTop; flag 128 marks a surface no car may be put on.
    void Slab(float fMinY, float fMaxY, uint32_t uFlags, float fTilt = 0.f, float fMinX = 80.f, float fMaxX = 120.f,
              float fTop = 50.f)
    {
        Physics::PhysicalMaterial* pMaterial = Physics::GetPhysicalMaterialManager()->GetOrCreate(
            uFlags ? "RespawnTestNoRespawn" : "RespawnTestGround", 1.f, 0.f, uFlags);
        ASSERT_EQ(pMaterial->GetFlags(), uFlags);
        Physics::ShapeDesc shape;
        shape.type = Physics::ShapeType::Box;
        shape.dimensions = {fMaxX - fMinX, fMaxY - fMinY, 1.f};
        shape.material = pMaterial;
        Physics::ActorDesc desc;
        desc.scene = &m_pStage->scene;
        desc.globalPose = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(fTilt, {1.f, 0.f, 0.f}),
                                                         {0.5f * (fMinX + fMaxX), 0.5f * (fMinY + fMaxY), fTop - 0.5f});
        desc.shapes.push_back(shape);
        ASSERT_NE(Physics::PhysicsFactory::CreateActor(desc), nullptr);
    }

    void Respawn(const Math::Vector3& point)
    {
        m_pVehicle->m_vRespawnPosition = point;
        m_pVehicle->SetState(3, true);
        m_pVehicle->SetState(3, false);
    }

    std::unique_ptr<VT::TestStage> m_pStage;
    std::unique_ptr<VT::TestCar> m_pCar;
    std::unique_ptr<Va2Test::CarRig> m_pRig;
    Va2Vehicle* m_pVehicle = nullptr;
};

} // namespace

TEST(Va2VehicleRespawn, TheCarGoesOntoTheGroundUnderTheChosenPoint)
{
    struct Slab {
        float fMinY, fMaxY;
        uint32_t uFlags;
        float fMinX = 80.f, fMaxX = 120.f, fTop = 50.f;
    };
    struct Case {
        const char* pWhat;
        std::vector<Slab> slabs;
        Math::Vector3 expected; // the car frame after the placement
    };
    const Case cases[] = {
        {"plain ground 3 m below the point", {{-20.f, 40.f, 0u}}, {100.f, 0.f, 50.f + kLift}},
        {"water under the point: 7 m back", {{-3.f, 3.f, 128u}, {3.5f, 40.f, 0u}}, {100.f, 7.f, 50.f + kLift}},
        {"water up to 10 m: 14 m back", {{-3.f, 10.f, 128u}, {10.5f, 40.f, 0u}}, {100.f, 14.f, 50.f + kLift}},
        {"water everywhere: the point itself", {{-3.f, 40.f, 128u}}, {100.f, 0.f, 50.f + kLift}},
        {"a pool on the right 7 m back: 14 m back", // the right side lies towards -x
         {{-3.f, 3.f, 128u}, {3.5f, 40.f, 0u}, {7.f, 9.f, 128u, 98.f, 100.f, 50.2f}},
         {100.f, 14.f, 50.f + kLift}},
        {"a pool on the left 7 m back: 14 m back",
         {{-3.f, 3.f, 128u}, {3.5f, 40.f, 0u}, {5.f, 7.f, 128u, 100.5f, 102.f, 50.2f}},
         {100.f, 14.f, 50.f + kLift}},
        {"water only ahead of the point stays", {{-3.f, 40.f, 0u}, {-20.f, -3.5f, 128u}}, {100.f, 0.f, 50.f + kLift}},
    };
    for (const Case& c : cases) {
        RespawnWorld world;
        for (const Slab& s : c.slabs)
            world.Slab(s.fMinY, s.fMaxY, s.uFlags, 0.f, s.fMinX, s.fMaxX, s.fTop);
        world.Respawn({100.f, 0.f, 53.f});
        const Math::Vector3 p = world.m_pCar->chassis->GetGlobalPosition();
        EXPECT_NEAR((p - c.expected).Length(), 0.f, 1e-3f)
            << c.pWhat << ": at " << p.x << " " << p.y << " " << p.z;
        EXPECT_NEAR((world.m_pVehicle->m_vLastPosition - c.expected).Length(), 0.f, 1e-3f) << c.pWhat;
        EXPECT_EQ(world.m_pCar->chassis->GetLinearVelocity().Length(), 0.f) << c.pWhat;
    }
}

// On a slope the car stands square to the ground, lifted along its normal.
TEST(Va2VehicleRespawn, OnASlopeTheCarStandsOnTheGroundNormal)
{
    RespawnWorld world;
    world.Slab(-20.f, 20.f, 0u, 0.2f);
    world.Respawn({100.f, 0.f, 53.f});
    const Math::Vector3 normal(0.f, -std::sin(0.2f), std::cos(0.2f));
    const Math::Vector3 ground(100.f, 0.f, 49.5f + 0.5f / std::cos(0.2f));
    const Math::Vector3 up = world.m_pCar->chassis->GetGlobalOrientation().Rotate({0.f, 0.f, 1.f});
    EXPECT_NEAR((up - normal).Length(), 0.f, 1e-4f);
    EXPECT_NEAR((world.m_pCar->chassis->GetGlobalPosition() - (ground + normal * kLift)).Length(), 0.f, 1e-3f);
    const Math::Vector3 forward = world.m_pCar->chassis->GetGlobalOrientation().Rotate({0.f, -1.f, 0.f});
    EXPECT_LT(forward.x * forward.x, 1e-8f) << "the heading is kept";
}

// Without ground under the point the car is put at the point, lifted by its wheels.
TEST(Va2VehicleRespawn, WithoutGroundThePointItselfIsUsed)
{
    RespawnWorld world;
    world.Respawn({100.f, 0.f, 200.f});
    EXPECT_NEAR((world.m_pCar->chassis->GetGlobalPosition() - Math::Vector3(100.f, 0.f, 200.f + kLift)).Length(), 0.f,
                1e-3f);
}

namespace {

// Records the events its actor hears, with their parameters.
class EventRecorder : public GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(EventRecorder)
public:
    EventRecorder(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}
    bool OnEvent(const GameServices::Event& event) override
    {
        if (event.name == StringId("VehicleStateChanged"))
            m_states.push_back({event.aiParams[0], event.aiParams[1]});
        if (event.name == StringId("VehicleStateChanged"))
            m_sSignature = event.pSignature;
        if (event.name == StringId("VehicleTeleported"))
            ++m_iTeleports;
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> m_states;
    std::string m_sSignature;
    int m_iTeleports = 0;
};

} // namespace

QMU_IMPLEMENT_TYPE(EventRecorder, "Va2VehicleTestEventRecorder", Brenmor::GameServices::Component)

// "VehicleStateChanged" tells the car's own actor which state changed and how; another
// actor hears nothing.
TEST(Va2VehicleEvents, StateChangesReachTheOwnActorWithIndexAndFlag)
{
    Va2Test::CarRig rig;
    Va2Vehicle* pVehicle = Va2Test::CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    EventRecorder* pOwn = Va2Test::CarRig::Add<EventRecorder>(*rig.m_pCar);
    EventRecorder* pOther = Va2Test::CarRig::Add<EventRecorder>(*rig.m_apWheelActors[0]);
    pVehicle->SetState(5, true);
    pVehicle->SetState(4, true);
    pVehicle->SetState(3, true); // clears the exclusive state 4 first
    EXPECT_EQ(pOwn->m_states, (std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {4, 1}, {3, 1}, {4, 0}}));
    EXPECT_EQ(pOwn->m_sSignature, "ii");
    pVehicle->Teleport({1.f, 2.f, 3.f}, Math::Quaternion());
    EXPECT_EQ(pOwn->m_iTeleports, 1);
    EXPECT_TRUE(pOther->m_states.empty());
    EXPECT_EQ(pOther->m_iTeleports, 0);
}

// Each human car gets its own engine player slot; a freed slot is given again.
TEST(Va2VehiclePlayers, HumanCarsTakeTheirOwnPlayerSlots)
{
    QMUGameEngine engine;
    Va2Test::CarRig rig;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    Va2Vehicle* apVehicles[3] = {};
    GameServices::Actor* apCars[3] = {};
    for (int i = 0; i < 3; ++i) {
        apCars[i] = pFactory->CreateActor(StringId("PlayerCar"), 0, rig.m_pCar);
        apVehicles[i] = Va2Test::CarRig::Add<Va2Vehicle>(*apCars[i]);
    }
    apVehicles[0]->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    apVehicles[1]->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    EXPECT_EQ(apVehicles[0]->m_uPlayerIndex, 0);
    EXPECT_EQ(apVehicles[1]->m_uPlayerIndex, 1);
    EXPECT_EQ(apVehicles[2]->m_uPlayerIndex, Va2Vehicle::kNoPlayer) << "an AI car holds no slot";
    apVehicles[0]->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
    EXPECT_EQ(apVehicles[0]->m_uPlayerIndex, Va2Vehicle::kNoPlayer);
    apVehicles[2]->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    EXPECT_EQ(apVehicles[2]->m_uPlayerIndex, 0) << "the freed slot";
    EXPECT_EQ(engine.GetPlayerSlot(apCars[2]), 0);
    EXPECT_EQ(engine.GetPlayerSlot(apCars[0]), Game::GameEngine::kNoPlayerSlot);
}

namespace {

class SessionStub : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return m_bActive; }
    int GetLocalSlotIndex() const override { return 2; }
    bool m_bActive = true;
};

} // namespace

// In a session the network decides which cars this machine drives, by their slot; without
// one, exactly the human cars.
TEST(Va2VehiclePlayers, ASessionDecidesWhoDrivesACar)
{
    QMUGameEngine engine;
    auto pSession = std::make_unique<SessionStub>();
    SessionStub* pStub = pSession.get();
    engine.SetNetworkManager(std::move(pSession));
    Va2Test::CarRig rig;
    Va2Vehicle* pVehicle = Va2Test::CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    struct Case {
        bool bSession;
        int iControl;
        int iNetworkIndex;
        bool bExpected;
    };
    const Case cases[] = {
        {true, Va2ControlKind::Network, 2, true},  {true, Va2ControlKind::Human, 1, false},
        {true, Va2ControlKind::AI, 2, true},       {false, Va2ControlKind::Human, 1, true},
        {false, Va2ControlKind::Network, 2, false}, {false, Va2ControlKind::AI, 2, false},
    };
    for (const Case& c : cases) {
        pStub->m_bActive = c.bSession;
        pVehicle->SetControl(Va2ControlKind::FromIndex(c.iControl));
        pVehicle->m_iNetworkIndex = c.iNetworkIndex;
        EXPECT_EQ(pVehicle->IsLocallyControlled(), c.bExpected)
            << "session " << c.bSession << ", control " << c.iControl << ", slot " << c.iNetworkIndex;
    }
}

// A car shown outside a race carries the actor flag 0x10: it takes no player slot when made
// human, and a respawned car does not wait for it to move away before colliding again.
// Another actor flag (0x2) changes neither.
TEST(Va2VehiclePlayers, ACarOutOfPlayTakesNoSlotAndBlocksNoRespawnedCar)
{
    QMUGameEngine engine;
    Va2Test::CarRig rig;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    struct Case {
        uint32_t uFlags;
        bool bOutOfPlay;
    };
    const Case cases[] = {{0u, false}, {0x10u, true}, {0x2u, false}, {0x12u, true}};
    for (const Case& c : cases) {
        GameServices::Actor* pCar = pFactory->CreateActor(StringId("ShownCar"), 0, rig.m_pCar);
        Va2Vehicle* pShown = Va2Test::CarRig::Add<Va2Vehicle>(*pCar);
        pCar->AddFlags(c.uFlags);
        pShown->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
        EXPECT_EQ(pShown->m_uPlayerIndex == Va2Vehicle::kNoPlayer, c.bOutOfPlay) << c.uFlags;

        // A car respawned right on top of the shown one, its collisions still off.
        GameServices::Actor* pRespawned = pFactory->CreateActor(StringId("RespawnedCar"), 0, rig.m_pCar);
        Va2Vehicle* pVehicle = Va2Test::CarRig::Add<Va2Vehicle>(*pRespawned);
        auto* pBody = Va2Test::CarRig::Add<GameServices::RigidBody>(*pRespawned);
        pVehicle->m_pRigidBody = pBody;
        pVehicle->m_fRadiusSphereRespawn = 5.f;
        pVehicle->m_iSavedCollisionGroup = 2;
        pBody->SetCollisionGroup(0);
        pVehicle->RestoreCollisionAfterRespawn();
        EXPECT_EQ(pBody->GetCollisionGroup(), c.bOutOfPlay ? 2 : 0) << c.uFlags;

        pFactory->DestroyActor(pRespawned);
        pFactory->DestroyActor(pCar);
    }
}
