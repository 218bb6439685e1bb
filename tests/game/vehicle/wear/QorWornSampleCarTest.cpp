// The sample car from its prefab on a flat ground, driven straight by its AI controller: the
// same car new and worn. Worn-out brakes (their modifier at 1) stop it from 25 m/s in a longer
// distance; an engine whose peak-torque modifier (strength 0.4) is at 0.8 makes less torque
// and gathers less speed in 5 s at full throttle. The worn state is the one the wear-and-tear
// manager applies to the car's drive train.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/app/QorComponentRegistration.h"
#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshComponent.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/ComponentLuaState.h"

using namespace Brenmor;

namespace {

using M = QorWatCarModifiers;

const char* const kCarPrefab = "DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF";
constexpr float kGroundHalfSize = 1500.f; // m
constexpr float kGroundCell = 100.f;      // m; the wheels ray-cast, the body never touches
constexpr float kStartY = 1200.f;         // m: the car faces -Y and runs towards the far edge
constexpr float kFrameSeconds = 1.f / 60.f;
constexpr int64_t kFrameMicros = 16667;
constexpr int64_t kStepMicros = 10000;

// One flat ground, the object factory with the game's components, the setting tree and a
// Lua state, for one test.
class FlatGround {
public:
    FlatGround()
    {
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        GameServices::ObjectFactory::ResetInstance();
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::RegisterPhysicsComponents(pFactory);
        GameServices::RegisterComponent<GameServices::Mesh>(pFactory);
        QorRegisterComponents(pFactory);
        pFactory->SetArchetypeLoader(&Game::LevelFile::LoadArchetype);
        Va2SettingMgr::Create();
        Physics::PhysicsManager::ResetInstance();
        std::vector<Math::Vector3> vertices;
        std::vector<uint32_t> indices;
        const int n = static_cast<int>(2.f * kGroundHalfSize / kGroundCell);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                vertices.push_back({-kGroundHalfSize + kGroundCell * static_cast<float>(i),
                                    -kGroundHalfSize + kGroundCell * static_cast<float>(j), 0.f});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const uint32_t a = static_cast<uint32_t>(j * (n + 1) + i), b = a + 1,
                               c = a + static_cast<uint32_t>(n + 1) + 1, d = a + static_cast<uint32_t>(n + 1);
                indices.insert(indices.end(), {a, b, c, a, c, d}); // counter-clockwise from above
            }
        std::vector<uint16_t> triangleMaterials(indices.size() / 3, 0);
        m_pGround = Physics::CollisionMesh::Create(
            std::move(vertices), std::move(indices), std::move(triangleMaterials),
            std::vector<Physics::PhysicalMaterial*>{Physics::PxSceneWrapper::GetDefaultMaterial()});
        if (m_pGround)
            Physics::PhysicsFactory::CreateStaticMesh(m_pGround, Math::Matrix34(),
                                                      Physics::PhysicsManager::GetInstance()->GetScene(), "ground");
    }
    ~FlatGround()
    {
        Physics::PhysicsManager::ResetInstance();
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Destroy();
        Core::FileSystemController::ResetInstance();
    }
    FlatGround(const FlatGround&) = delete;
    FlatGround& operator=(const FlatGround&) = delete;

    Game::GameContext& Context() { return m_context; }

private:
    TestSupport::ComponentLuaStateScope m_lua;
    Game::GameContext m_context;
    std::shared_ptr<Physics::CollisionMesh> m_pGround;
};

// The sample car from its prefab, started in the engine's order, driven by its AI controller.
class SampleCar {
public:
    explicit SampleCar(FlatGround& ground) : m_ground(ground)
    {
        m_pActor = GameServices::ObjectFactory::GetInstance()->CreateActorFromArchetype(StringId(kCarPrefab),
                                                                                        StringId("WornSampleCar"));
        if (!m_pActor)
            return;
        Math::Matrix34 pose;
        pose.translation = {0.f, kStartY, 0.75f};
        m_pActor->SetLocalTransform(pose);
        m_pVehicle = GameServices::GetComponent<Va2Vehicle>(m_pActor);
        m_pSDK = GameServices::GetComponent<VA2VehicleSDK>(m_pActor);
        m_pDriver = GameServices::GetComponent<Va2VirtualController>(m_pActor);
        GameServices::RigidBody* pBody = GameServices::GetComponent<GameServices::RigidBody>(m_pActor);
        if (!m_pVehicle || !m_pSDK || !m_pDriver || !pBody)
            return;
        Game::GameContext& context = ground.Context();
        pBody->Start(context);
        for (GameServices::Actor* pChild : m_pActor->GetChildren())
            for (const StrongPtr<GameServices::Component>& pComponent : pChild->GetComponents())
                pComponent->Start(context);
        for (const StrongPtr<GameServices::Component>& pComponent : m_pActor->GetComponents())
            if (pComponent.Get() != pBody && pComponent.Get() != m_pSDK)
                pComponent->Start(context);
        m_pSDK->Start(context);
        m_pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
        m_pDriver->SetControlEnabled(true);
        m_bBuilt = m_pSDK->m_pVehicle && m_pSDK->m_pChassis;
    }
    ~SampleCar()
    {
        if (!m_pActor)
            return;
        Game::GameContext& context = m_ground.Context();
        if (m_bBuilt) {
            m_pSDK->Stop(context);
            for (const StrongPtr<GameServices::Component>& pComponent : m_pActor->GetComponents())
                if (pComponent.Get() != m_pSDK)
                    pComponent->Stop(context);
            for (GameServices::Actor* pChild : m_pActor->GetChildren())
                for (const StrongPtr<GameServices::Component>& pComponent : pChild->GetComponents())
                    pComponent->Stop(context);
        }
        GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pActor);
    }
    SampleCar(const SampleCar&) = delete;
    SampleCar& operator=(const SampleCar&) = delete;

    bool IsBuilt() const { return m_bBuilt; }
    VA2VehicleSDK& SDK() { return *m_pSDK; }
    float Speed() const { return std::fabs(m_pSDK->GetForwardSpeed()); } // m/s
    float Y() const { return m_pSDK->m_pChassis->GetGlobalPosition().y; }

    // One frame of 1/60 s with the AI's pedal (1 throttle, 0 none, -1 brake), straight ahead:
    // the 10 ms physics steps the frame owes with their hooks, then the per-frame hooks.
    void Frame(float fPedal)
    {
        m_pDriver->m_fThrottleBrake = fPedal;
        m_pDriver->m_fSteering = 0.f;
        Game::GameContext& context = m_ground.Context();
        Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::GetInstance();
        context.BeginFrame(kFrameSeconds);
        m_iOwedMicros += kFrameMicros;
        while (m_iOwedMicros >= kStepMicros) {
            m_iOwedMicros -= kStepMicros;
            RunHook(GameServices::CALLBACK_BEFORE_PHYSICS_STEP, &GameServices::Component::BeforePhysicsStep);
            pPhysics->Step();
            pPhysics->DeliverReports();
            RunHook(GameServices::CALLBACK_AFTER_PHYSICS_STEP, &GameServices::Component::AfterPhysicsStep);
        }
        RunHook(GameServices::CALLBACK_MANAGE, &GameServices::Component::Manage);
        RunHook(GameServices::CALLBACK_POST_MANAGE, &GameServices::Component::PostManage);
        RunHook(GameServices::CALLBACK_POST_UPDATE, &GameServices::Component::PostUpdate);
    }

private:
    void RunHook(GameServices::CallbackType eKind, int (GameServices::Component::*hook)(Game::GameContext&))
    {
        std::vector<StrongPtr<GameServices::Component>> components;
        for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
            for (const StrongPtr<GameServices::Component>& pComponent : pActor->GetComponents())
                if (pComponent->IsCallbackRegistered(eKind))
                    components.push_back(pComponent);
        for (const StrongPtr<GameServices::Component>& pComponent : components)
            if (pComponent->GetRefCount() > 1)
                ((*pComponent).*hook)(m_ground.Context());
    }

    FlatGround& m_ground;
    GameServices::Actor* m_pActor = nullptr;
    Va2Vehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pSDK = nullptr;
    Va2VirtualController* m_pDriver = nullptr;
    bool m_bBuilt = false;
    int64_t m_iOwedMicros = 0;
};

struct Measured {
    float fBrakingDistance = 0.f; // m from 25 m/s to a stop
    float fSpeedAfter5s = 0.f;    // m/s from rest at full throttle
    float fMostEngineTorque = 0.f; // N m over those 5 s
};

// One car, worn as given (the sums of the brakes' and the engine's modifiers): 5 s at full
// throttle from rest, on to 25 m/s, then the brakes full on to a stop.
Measured Drive(float fBrakeWear, float fEngineWear)
{
    Measured run;
    FlatGround ground;
    SampleCar car(ground);
    EXPECT_TRUE(car.IsBuilt());
    if (!car.IsBuilt())
        return run;
    M::Values values;
    values.fEnginePeakTorque = 0.4f;
    M modifiers;
    modifiers.Init(&car.SDK(), values);
    modifiers.Accumulate(M::kBrakingAttenuation, fBrakeWear);
    modifiers.Accumulate(M::kEnginePeakTorque, fEngineWear);
    modifiers.ApplyChanges();
    for (int i = 0; i < 60; ++i)
        car.Frame(0.f); // settled on its wheels
    for (int i = 0; i < 300; ++i) {
        car.Frame(1.f);
        run.fMostEngineTorque = std::max(run.fMostEngineTorque, car.SDK().m_pVehicle->mDriveDynData.mEngineTorque);
    }
    run.fSpeedAfter5s = car.Speed();
    for (int i = 0; i < 60 * 30 && car.Speed() < 25.f; ++i)
        car.Frame(1.f);
    EXPECT_GE(car.Speed(), 25.f);
    const float fStart = car.Y();
    for (int i = 0; i < 60 * 30 && car.Speed() > 0.3f; ++i)
        car.Frame(-1.f);
    run.fBrakingDistance = std::fabs(car.Y() - fStart);
    return run;
}

} // namespace

TEST(QorWornSampleCar, WornBrakesLengthenTheBrakingDistance)
{
    const Measured fresh = Drive(0.f, 0.f);
    const Measured worn = Drive(1.f, 0.f);
    const Measured nearlyWorn = Drive(0.99f, 0.f);
    std::printf("sample car, 25 m/s to a stop: new brakes %.1f m, worn-out brakes %.1f m\n", fresh.fBrakingDistance,
                worn.fBrakingDistance);
    EXPECT_GT(fresh.fBrakingDistance, 15.f) << "a real stop from 90 km/h";
    EXPECT_GT(worn.fBrakingDistance, 1.5f * fresh.fBrakingDistance);
    EXPECT_NEAR(nearlyWorn.fBrakingDistance, fresh.fBrakingDistance, 0.05f * fresh.fBrakingDistance)
        << "brakes still working until their parts are used up";
}

TEST(QorWornSampleCar, AWornEngineLosesTorqueAndAcceleration)
{
    const Measured fresh = Drive(0.f, 0.f);
    const Measured worn = Drive(0.f, 0.8f);
    std::printf("sample car, 5 s at full throttle: new engine %.1f m/s (%.0f N m at most), worn %.1f m/s (%.0f N m)\n",
                fresh.fSpeedAfter5s, fresh.fMostEngineTorque, worn.fSpeedAfter5s, worn.fMostEngineTorque);
    EXPECT_GT(fresh.fSpeedAfter5s, 10.f);
    EXPECT_LT(worn.fSpeedAfter5s, 0.95f * fresh.fSpeedAfter5s);
    // 1 - 0.4 x 0.8 of the peak torque, the turbo's share left aside
    EXPECT_LT(worn.fMostEngineTorque, 0.8f * fresh.fMostEngineTorque);
    EXPECT_GT(worn.fMostEngineTorque, 0.6f * fresh.fMostEngineTorque);
}
