#pragma once
// The sample car on a large flat ground of one of the game's surfaces, for the benchmarks that
// measure how the car drives: the ground is one physical material of the world physics (the
// stages' own surface table, DATA:/PREFABS/WORLD_PHYSIC.PPF), so the car's friction table,
// grip and drag are those it has on a stage of that surface. The car is the sample car's
// prefab built through its components as the race manager spawns it, driven through its AI
// controller's pedal and steering, frame by frame as the game's loop runs its hooks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#ifndef QOR_SOURCE_DIR
#error "QOR_SOURCE_DIR names the source tree whose data/ the benchmarks read"
#endif

#include "game/app/QorComponentRegistration.h"
#include "game/world/QorWorldPhysic.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshComponent.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "tests/support/ComponentLuaState.h"

namespace BenchCar {

inline const char* const kCarPrefab = "DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF";
inline const char* const kWorldPhysicPrefab = "DATA:/PREFABS/WORLD_PHYSIC.PPF";
constexpr float kGroundHalfSize = 6000.f; // m: a circle at top speed on snow is about 1 km across
constexpr float kGroundCell = 100.f;      // m; the wheels ray-cast, the body never touches
constexpr float kStartY = 5000.f;         // m: cars face -Y, so the straight runs to the far edge
constexpr float kRearAxle = 1.3f;         // m behind the body's reference point (the prefab's wheels)
constexpr float kFrameSeconds = 1.f / 60.f;
constexpr int64_t kFrameMicros = 16667;
constexpr int64_t kStepMicros = 10000;

// A ground of the world physics: its name in the benchmarks' output and its material's name
// (the physical material the world physics loads for it).
struct Surface {
    const char* pName;
    const char* pMaterial;
};
inline const Surface kSurfaces[] = {{"tarmac", "Tarmac"}, {"gravel", "Gravel"}, {"snow", "Snow"}};

// One flat ground of one surface with the stages' world physics, the object factory, the
// setting tree and a Lua state for the components.
class World {
public:
    explicit World(const Surface& surface)
    {
        using namespace Brenmor;
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::RegisterPhysicsComponents(pFactory);
        GameServices::RegisterComponent<GameServices::Mesh>(pFactory);
        QorRegisterComponents(pFactory);
        pFactory->SetArchetypeLoader(&Game::LevelFile::LoadArchetype);
        Va2SettingMgr::Create();
        Physics::PhysicsManager::ResetInstance();
        m_pWorldActor = pFactory->CreateActorFromArchetype(StringId(kWorldPhysicPrefab), StringId("WorldPhysic"));
        m_pWorldPhysic = m_pWorldActor ? GameServices::GetComponent<QorWorldPhysic>(m_pWorldActor) : nullptr;
        if (!m_pWorldPhysic)
            return;
        m_pWorldPhysic->Start(m_context);
        Physics::PhysicalMaterial* pMaterial = Physics::GetPhysicalMaterialManager()->Find(surface.pMaterial);
        if (!pMaterial)
            return;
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
        m_pGround = Physics::CollisionMesh::Create(std::move(vertices), std::move(indices),
                                                   std::move(triangleMaterials),
                                                   std::vector<Physics::PhysicalMaterial*>{pMaterial});
        if (m_pGround)
            Physics::PhysicsFactory::CreateStaticMesh(m_pGround, Math::Matrix34(),
                                                      Physics::PhysicsManager::GetInstance()->GetScene(), "ground");
    }
    ~World()
    {
        using namespace Brenmor;
        if (m_pWorldPhysic)
            m_pWorldPhysic->Stop(m_context);
        if (m_pWorldActor)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pWorldActor);
        Physics::PhysicsManager::ResetInstance();
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Destroy();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool HasGround() const { return m_pGround != nullptr; }
    Brenmor::Game::GameContext& Context() { return m_context; }

private:
    TestSupport::ComponentLuaStateScope m_lua;
    Brenmor::Game::GameContext m_context;
    Brenmor::GameServices::Actor* m_pWorldActor = nullptr;
    QorWorldPhysic* m_pWorldPhysic = nullptr;
    std::shared_ptr<Brenmor::Physics::CollisionMesh> m_pGround;
};

// The sample car from its prefab, started in the engine's order, handed to its AI controller.
class Car {
public:
    explicit Car(World& world) : m_world(world)
    {
        using namespace Brenmor;
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        m_pActor = pFactory->CreateActorFromArchetype(StringId(kCarPrefab), StringId("BenchCar"));
        if (!m_pActor)
            return;
        Math::Matrix34 pose;
        pose.translation = {0.f, kStartY, 0.75f};
        m_pActor->SetLocalTransform(pose);
        m_pVehicle = GameServices::GetComponent<Va2Vehicle>(m_pActor);
        m_pSDK = GameServices::GetComponent<VA2VehicleSDK>(m_pActor);
        m_pDriver = GameServices::GetComponent<Va2VirtualController>(m_pActor);
        GameServices::RigidBody* pBody = GameServices::GetComponent<GameServices::RigidBody>(m_pActor);
        if (!m_pDriver) { // a car without one still measures; the bench adds the AI's input path
            GameServices::CreationDesc desc;
            m_pDriver = new Va2VirtualController(*m_pActor, desc);
            m_pActor->AddComponent(m_pDriver);
            m_pDriver->PostObjectInit(desc);
        }
        if (!m_pVehicle || !m_pSDK || !pBody)
            return;
        Game::GameContext& context = world.Context();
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
        m_bBuilt = m_pSDK->m_pVehicle && m_pSDK->m_pChassis && m_pSDK->m_pFrictionPairs;
    }
    ~Car()
    {
        using namespace Brenmor;
        if (!m_pActor)
            return;
        Game::GameContext& context = m_world.Context();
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
    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;

    bool IsBuilt() const { return m_bBuilt; }
    // The AI steers no tighter than its planning table's circle at the speed; a measure of
    // the tyres' own limit lets it steer to full lock (a 3 m circle at every speed).
    void LiftSteeringLimit()
    {
        if (Va2VehicleCarac* pCarac = Brenmor::GameServices::GetComponent<Va2VehicleCarac>(m_pActor))
            pCarac->SetTurningRadius(std::vector<float>(pCarac->GetSpeedRef().size(), 3.f));
    }
    VA2VehicleSDK& DriveTrain() const { return *m_pSDK; }
    float Speed() const { return std::fabs(m_pSDK->GetForwardSpeed()); } // m/s
    float TopSpeed() const { return m_pSDK->GetTopSpeed(); }             // m/s, from the gearing
    float YawRate() const { return m_pSDK->m_pChassis->GetAngularVelocity().z; } // rad/s, > 0 left
    Brenmor::Math::Vector3 Position() const { return m_pSDK->m_pChassis->GetGlobalPosition(); }
    Brenmor::Math::Vector3 Velocity() const { return m_pSDK->m_pChassis->GetLinearVelocity(); }
    // How much faster than the car its fastest wheel turns: 0 rolling, 0.2 spinning 20 % over.
    float WheelSpin() const
    {
        const Brenmor::Vehicle::PxVehicleDrive4W& v = *m_pSDK->m_pVehicle;
        const float fSpeed = std::max(Speed(), 1.f);
        float fSpin = 0.f;
        for (uint32_t i = 0; i < 4; ++i)
            fSpin = std::max(fSpin, (v.mWheelsDynData.mWheelSpeeds[i] * v.mWheelsSimData.getWheelData(i).mRadius -
                                     Speed()) / fSpeed);
        return fSpin;
    }
    // The throttle of a driver going flat out: down, but lifted while the wheels spin more
    // than 15 % over the car's speed (on snow the spinning wheels would otherwise lose all side
    // grip and the car would spin; no driver keeps the pedal down through that).
    float FlatOutPedal() const { return WheelSpin() > 0.15f ? 0.f : 1.f; }
    // Engine speed, rad/s.
    float EngineSpeed() const { return m_pSDK->m_pVehicle->mDriveDynData.getEngineRotationSpeed(); }
    float Heading() const // rad from -Y, > 0 turned towards +X
    {
        const Brenmor::Math::Vector3 f = m_pVehicle->GetForwardDirection();
        return std::atan2(f.x, -f.y);
    }
    // Slip angle (rad) of the rear axle: between the car's heading and the direction the
    // middle of the rear axle travels, in plan. The body's own slip on a tight circle is mostly
    // geometry (the rear axle cuts inside); the rear axle's is the tyres sliding.
    float RearSlip() const
    {
        const Brenmor::Math::Vector3 f = m_pVehicle->GetForwardDirection();
        const float fLength = std::hypot(f.x, f.y);
        if (fLength < 1e-3f)
            return 0.f;
        const float fx = f.x / fLength, fy = f.y / fLength;
        const float w = YawRate();
        const Brenmor::Math::Vector3 v = Velocity();
        // rear axle kRearAxle m behind the chassis' reference point: r = -F d, v + w z x r
        const float rx = -fx * kRearAxle, ry = -fy * kRearAxle;
        const float vx = v.x - w * ry, vy = v.y + w * rx;
        const float fPlan = std::hypot(vx, vy);
        if (fPlan < 0.5f)
            return 0.f;
        return std::acos(std::clamp((vx * fx + vy * fy) / fPlan, -1.f, 1.f));
    }
    bool OnGround() const
    {
        const Brenmor::Math::Vector3 p = Position();
        return std::fabs(p.x) < kGroundHalfSize - 50.f && std::fabs(p.y) < kGroundHalfSize - 50.f && p.z > -1.f &&
               p.z < 3.f;
    }

    // The player's steering limit at the car's speed: the pad filter's speed curve.
    float SteeringLimit() const
    {
        const float fTop = TopSpeed();
        return Va2InputFilter::EvaluateCurve(m_padFilter.m_speedCurve, fTop > 0.f ? Speed() / fTop : 0.f);
    }

    // One frame of 1/60 s: the AI's pedal (1 throttle, 0 released, -1 brake) and steering
    // (> 0 left) for the frame, the 10 ms physics steps the frame owes with their hooks, then
    // the per-frame hooks.
    void Frame(float fPedal, float fSteer)
    {
        using namespace Brenmor;
        m_pDriver->m_fThrottleBrake = fPedal;
        m_pDriver->m_fSteering = std::clamp(fSteer, -1.f, 1.f);
        Game::GameContext& context = m_world.Context();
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
        m_fTime += kFrameSeconds;
    }
    // Steering that keeps the car on its heading (-Y) while it runs straight: a car turned
    // left (heading > 0) or turning left (yaw rate > 0) steers right (< 0).
    float HoldHeading() const { return std::clamp(-(1.f * Heading() + 0.3f * YawRate()), -0.2f, 0.2f); }
    float Time() const { return m_fTime; }

private:
    void RunHook(Brenmor::GameServices::CallbackType eKind,
                 int (Brenmor::GameServices::Component::*hook)(Brenmor::Game::GameContext&))
    {
        using namespace Brenmor;
        std::vector<StrongPtr<GameServices::Component>> components;
        for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
            for (const StrongPtr<GameServices::Component>& pComponent : pActor->GetComponents())
                if (pComponent->IsCallbackRegistered(eKind))
                    components.push_back(pComponent);
        for (const StrongPtr<GameServices::Component>& pComponent : components)
            if (pComponent->GetRefCount() > 1)
                ((*pComponent).*hook)(m_world.Context());
    }

    World& m_world;
    Brenmor::GameServices::Actor* m_pActor = nullptr;
    Va2Vehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pSDK = nullptr;
    Va2VirtualController* m_pDriver = nullptr;
    Va2PadInputFilter m_padFilter; // for its default curves only
    bool m_bBuilt = false;
    int64_t m_iOwedMicros = 0;
    float m_fTime = 0.f;
};

// Straight ahead flat out until the speed (m/s) or the time limit (s); false when it fell short.
inline bool RunUpTo(Car& car, float fSpeed, float fTimeLimit)
{
    const float fStart = car.Time();
    while (car.Speed() < fSpeed) {
        if (car.Time() - fStart > fTimeLimit || !car.OnGround())
            return false;
        car.Frame(car.FlatOutPedal(), car.HoldHeading());
    }
    return true;
}

} // namespace BenchCar
