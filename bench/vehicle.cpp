// Vehicle benchmark: our four-wheel car against Bullet's own raycast vehicle, side by side
// on the same test stage, 1, 8 and 16 cars. Prints microseconds per car per 10 ms step
// (physics step included) and the ratio ours / Bullet. Then the whole car of the racing
// library, built through its components and run as the frame loop runs them (step hooks
// around the scene step every 10 ms, the per-frame hooks at 60 frames a second, amortised
// per step), against Bullet again. Plain timing, no arguments.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <string>

// The stage file is found in the source tree the build names; without the build's macro,
// from this file's own path.
#ifndef QOR_SOURCE_DIR
static std::string BenchSourceDir()
{
    std::string path = __FILE__;
    const size_t cut = path.rfind("/bench/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}
#define QOR_SOURCE_DIR BenchSourceDir()
#endif

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshComponent.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "tests/platform/vehicle/TestCar.h"

using namespace Brenmor;
using namespace Brenmor::Vehicle;
using namespace Brenmor::Vehicle::Test;

namespace {

constexpr int kWarmUpSteps = 200;
constexpr int kTimedSteps = 2000;
constexpr int kRepeats = 5;
// Mean speed (m/s) of the cars at the end of the last timed run, to show both kinds drove.
double g_lastSpeed = 0.0;

// Cars side by side, 5 m apart, centred on the tarmac strip, 3 km of road ahead.
Math::Vector3 Slot(int i, int n)
{
    return {5.f * (static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)), 50.f, kRideHeight};
}

// Input pattern shared by both kinds of car: throttle with a slow weave.
float Steer(int step, int car) { return 0.02f * std::sin(0.02f * static_cast<float>(step) + static_cast<float>(car)); }

double TimeOurs(int nCars)
{
    TestStage stage;
    std::vector<std::unique_ptr<TestCar>> cars;
    std::vector<TestCar*> ptrs;
    for (int i = 0; i < nCars; ++i) {
        cars.push_back(std::make_unique<TestCar>(stage, Slot(i, nCars)));
        ptrs.push_back(cars.back().get());
    }
    auto drive = [&](int step) {
        for (int i = 0; i < nCars; ++i)
            ptrs[static_cast<size_t>(i)]->SetInputs(0.6f, 0.f, 0.f, Steer(step, i));
    };
    for (int s = 0; s < kWarmUpSteps; ++s) {
        drive(s);
        StepCars(stage, ptrs);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < kTimedSteps; ++s) {
        drive(s);
        StepCars(stage, ptrs);
    }
    const auto t1 = std::chrono::steady_clock::now();
    g_lastSpeed = 0.0;
    for (TestCar* c : ptrs)
        g_lastSpeed += c->chassis->GetLinearVelocity().Length() / nCars;
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / (kTimedSteps * nCars);
}

struct BulletCar {
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

double TimeBullet(int nCars)
{
    TestStage stage; // same stage mesh, a world of its own
    btDiscreteDynamicsWorld* world = stage.scene.GetBtWorld();
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 30.f;
    tuning.m_suspensionCompression = 4.4f;
    tuning.m_suspensionDamping = 2.3f;
    tuning.m_maxSuspensionTravelCm = 30.f;
    tuning.m_frictionSlip = 1.f;
    tuning.m_maxSuspensionForce = 20000.f;
    std::vector<BulletCar> cars(static_cast<size_t>(nCars));
    for (int i = 0; i < nCars; ++i) {
        BulletCar& c = cars[static_cast<size_t>(i)];
        c.shape = std::make_unique<btBoxShape>(btVector3(0.85f, 2.f, 0.3f));
        c.compound = std::make_unique<btCompoundShape>();
        btTransform local;
        local.setIdentity();
        local.setOrigin(btVector3(-kCentreOfMass.x, -kCentreOfMass.y, -kCentreOfMass.z));
        c.compound->addChildShape(local, c.shape.get());
        btTransform start;
        start.setIdentity();
        const Math::Vector3 p = Slot(i, nCars) + kCentreOfMass;
        start.setOrigin(btVector3(p.x, p.y, p.z));
        c.motion = std::make_unique<btDefaultMotionState>(start);
        const btVector3 inertia = btVector3(1.51f, 0.39f, 1.55f) * kCarMass;
        c.body = std::make_unique<btRigidBody>(kCarMass, c.motion.get(), c.compound.get(), inertia);
        c.body->setActivationState(DISABLE_DEACTIVATION);
        world->addRigidBody(c.body.get());
        c.raycaster = std::make_unique<btDefaultVehicleRaycaster>(world);
        c.vehicle = std::make_unique<btRaycastVehicle>(tuning, c.body.get(), c.raycaster.get());
        c.vehicle->setCoordinateSystem(0, 2, 1);
        world->addAction(c.vehicle.get());
        for (int w = 0; w < 4; ++w) {
            const float x = (w % 2 == 0) ? kHalfTrack : -kHalfTrack;
            const float y = w < 2 ? -kHalfBase : kHalfBase;
            const btVector3 connection(x - kCentreOfMass.x, y - kCentreOfMass.y, kWheelZ - kCentreOfMass.z + 0.15f);
            c.vehicle->addWheel(connection, btVector3(0, 0, -1), btVector3(-1, 0, 0), 0.3f, kWheelRadius, tuning,
                                w < 2);
        }
    }
    auto drive = [&](int step) {
        for (int i = 0; i < nCars; ++i) {
            btRaycastVehicle& v = *cars[static_cast<size_t>(i)].vehicle;
            // about our car's pace: pull until 40 m/s
            const float force = std::fabs(v.getCurrentSpeedKmHour()) < 144.f ? 2000.f : 0.f; // towards -Y
            v.applyEngineForce(force, 2);
            v.applyEngineForce(force, 3);
            v.setSteeringValue(Steer(step, i) * kMaxSteer, 0);
            v.setSteeringValue(Steer(step, i) * kMaxSteer, 1);
        }
    };
    for (int s = 0; s < kWarmUpSteps; ++s) {
        drive(s);
        stage.scene.Simulate(kStep);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < kTimedSteps; ++s) {
        drive(s);
        stage.scene.Simulate(kStep);
    }
    const auto t1 = std::chrono::steady_clock::now();
    g_lastSpeed = 0.0;
    for (BulletCar& c : cars)
        g_lastSpeed += c.body->getLinearVelocity().length() / nCars;
    for (BulletCar& c : cars) {
        world->removeAction(c.vehicle.get());
        world->removeRigidBody(c.body.get());
    }
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / (kTimedSteps * nCars);
}

// The whole car: a car actor with a dynamic body, the drive, the car root, race statistics,
// characteristics and both controllers, and four wheel actors with physics wheels, as a
// level file declares it. The AI controller is the driver.
struct WholeCar {
    GameServices::Actor* pActor = nullptr;
    GameServices::Actor* apWheelActors[VA2VehicleSDK::kWheelCount] = {};
    GameServices::RigidBody* pBody = nullptr;
    VA2VehicleSDK* pSDK = nullptr;
    Va2Vehicle* pVehicle = nullptr;
    Va2VirtualController* pDriver = nullptr;
    float fLaneX = 0.f; // m, world x of its start slot
};

template <typename T>
T* Add(GameServices::Actor& actor)
{
    GameServices::CreationDesc desc;
    T* p = new T(actor, desc);
    actor.AddComponent(p);
    return p;
}

bool WriteText(Core::MemberRegistry& object, const char* pName, const char* pText)
{
    const Core::MemberTraitsInterface* pMember = object.FindMember(StringId(pName));
    return pMember && pMember->WriteFromText(object, pText) == 0;
}

// Context, setting tree and the physics manager's scene with the stage in it, for the
// lifetime of one timed run; the cars are made and started in it.
class WholeCarWorld {
public:
    WholeCarWorld()
    {
        if (!Game::GameContext::s_pInstance)
            m_pContext = std::make_unique<Game::GameContext>();
        m_bOwnSettings = Va2SettingMgr::Create() == 0;
        Physics::PhysicsManager::ResetInstance();
        m_pMesh = Physics::CollisionMesh::LoadFile(std::string(QOR_SOURCE_DIR) + "/data/levels/teststage/stage.qmesh");
        if (m_pMesh)
            Physics::PhysicsFactory::CreateStaticMesh(m_pMesh, Math::Matrix34(),
                                                      Physics::PhysicsManager::GetInstance()->GetScene(), "stage");
    }
    ~WholeCarWorld()
    {
        Game::GameContext& context = Context();
        for (WholeCar& car : m_cars) {
            car.pSDK->Stop(context);
            for (const StrongPtr<GameServices::Component>& pComponent : car.pActor->GetComponents())
                if (pComponent.Get() != car.pSDK)
                    pComponent->Stop(context);
            for (GameServices::Actor* pWheel : car.apWheelActors)
                for (const StrongPtr<GameServices::Component>& pComponent : pWheel->GetComponents())
                    pComponent->Stop(context);
            GameServices::ObjectFactory::GetInstance()->DestroyActor(car.pActor);
        }
        Physics::PhysicsManager::ResetInstance();
        if (m_bOwnSettings)
            Va2SettingMgr::Destroy();
    }
    WholeCarWorld(const WholeCarWorld&) = delete;
    WholeCarWorld& operator=(const WholeCarWorld&) = delete;

    static Game::GameContext& Context() { return *Game::GameContext::s_pInstance; }

    // A car at the position (chassis origin, world), facing -Y; false when it did not build.
    bool AddCar(const Math::Vector3& position, int iIndex)
    {
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        WholeCar car;
        const std::string sName = "BenchCar" + std::to_string(iIndex);
        car.pActor = pFactory->CreateActor(StringId(sName.c_str()));
        Math::Matrix34 pose;
        pose.translation = position;
        car.pActor->SetLocalTransform(pose);
        car.pActor->AddFlags(GameServices::Actor::ACTOR_FLAG_DYNAMIC);
        car.pBody = Add<GameServices::RigidBody>(*car.pActor);
        const bool bBody = WriteText(*car.pBody, "Dynamic", "true") && WriteText(*car.pBody, "Shape Size", "1.7 4 0.6");
        car.pBody->SetMass(kCarMass);
        car.pBody->SetCenterOfMass(kCentreOfMass);
        car.pBody->SetCollisionGroup(2);
        Add<GameServices::Mesh>(*car.pActor)->SetModelPath("models/cars/bench_car.mdl"); // a car starts with a model
        car.pSDK = Add<VA2VehicleSDK>(*car.pActor);
        Va2Vehicle* pVehicle = Add<Va2Vehicle>(*car.pActor);
        car.pVehicle = pVehicle;
        car.fLaneX = position.x;
        Add<Va2VehicleRaceStats>(*car.pActor);
        Add<Va2VehicleCarac>(*car.pActor);
        Add<Va2HumanController>(*car.pActor);
        car.pDriver = Add<Va2VirtualController>(*car.pActor);
        pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
        const Math::Vector3 wheelPos[VA2VehicleSDK::kWheelCount] = {{kHalfTrack, -kHalfBase, kWheelZ},
                                                                    {-kHalfTrack, -kHalfBase, kWheelZ},
                                                                    {kHalfTrack, kHalfBase, kWheelZ},
                                                                    {-kHalfTrack, kHalfBase, kWheelZ}};
        Va2PhysicWheel* apWheels[VA2VehicleSDK::kWheelCount] = {};
        for (int i = 0; i < VA2VehicleSDK::kWheelCount; ++i) {
            car.apWheelActors[i] = pFactory->CreateActor(StringId(VA2VehicleSDK::kWheelActorNames[i]), 0, car.pActor);
            Math::Matrix34 local;
            local.translation = wheelPos[i];
            car.apWheelActors[i]->SetLocalTransform(local);
            Va2PhysicWheel* pWheel = Add<Va2PhysicWheel>(*car.apWheelActors[i]);
            pWheel->SetWheelRadius(kWheelRadius);
            pWheel->SetMaxSteer(i < 2 ? kMaxSteer : 0.f);
            pWheel->SetMaxBrakeTorque(1500.f);
            pWheel->SetMaxHandBrakeTorque(i < 2 ? 0.f : 4000.f);
            pWheel->SetSpringStrength(kSpring);
            pWheel->SetCompressionDamping(4500.f);
            pWheel->SetExtensionDamping(4500.f);
            pWheel->SetMaxDroop(0.15f);
            apWheels[i] = pWheel;
        }
        // Post-initialisation, wheels before the car, then the starts in the engine's order:
        // body, wheels, the other components, the drive last.
        GameServices::CreationDesc desc;
        int iStatus = 0;
        for (GameServices::Actor* pWheel : car.apWheelActors)
            iStatus |= pFactory->PostObjectInitActor(*pWheel, desc);
        iStatus |= pFactory->PostObjectInitActor(*car.pActor, desc);
        Game::GameContext& context = Context();
        iStatus |= car.pBody->Start(context);
        for (Va2PhysicWheel* pWheel : apWheels)
            iStatus |= pWheel->Start(context);
        for (const StrongPtr<GameServices::Component>& pComponent : car.pActor->GetComponents())
            if (pComponent.Get() != car.pBody && pComponent.Get() != car.pSDK)
                iStatus |= pComponent->Start(context);
        iStatus |= car.pSDK->Start(context);
        // outside a race a car starts as the player's; the bench's cars are the AI's
        pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
        m_cars.push_back(car);
        return bBody && iStatus == 0 && car.pSDK->m_pVehicle && car.pSDK->m_pChassis;
    }

    std::vector<WholeCar> m_cars;
    int64_t m_iOwedMicros = 0; // game time owed to physics, below one step after a frame

private:
    std::unique_ptr<Game::GameContext> m_pContext;
    bool m_bOwnSettings = false;
    std::shared_ptr<Physics::CollisionMesh> m_pMesh;
};

// One component hook on every subscribed component, in actor-list order, the way the
// frame loop runs it (the components are taken first, held while the hooks run).
void RunHook(Game::GameContext& context, GameServices::CallbackType eKind,
             int (GameServices::Component::*hook)(Game::GameContext&))
{
    std::vector<StrongPtr<GameServices::Component>> components;
    for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        for (const StrongPtr<GameServices::Component>& pComponent : pActor->GetComponents())
            if (pComponent->IsCallbackRegistered(eKind))
                components.push_back(pComponent);
    for (const StrongPtr<GameServices::Component>& pComponent : components)
        if (pComponent->GetRefCount() > 1)
            ((*pComponent).*hook)(context);
}

// Frames of 1/60 s with the frame loop's physics debt in whole microseconds: 10 ms steps
// with their hooks while the debt allows, then the per-frame hooks once. Answers the steps.
int RunWholeCarFrames(WholeCarWorld& world, int iFrames, int& iStep)
{
    constexpr int64_t kFrameMicros = 16667;
    constexpr int64_t kStepMicros = 10000;
    Game::GameContext& context = WholeCarWorld::Context();
    Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::GetInstance();
    int iSteps = 0;
    for (int f = 0; f < iFrames; ++f) {
        // The driver's choice for the frame, as an AI would write it: full throttle up to the
        // other cars' pace, the shared weave, and a hold on the car's heading (-Y) and lane so
        // that it stays on the road and clear of its neighbours.
        for (size_t i = 0; i < world.m_cars.size(); ++i) {
            const WholeCar& car = world.m_cars[i];
            car.pDriver->m_fThrottleBrake = std::fabs(car.pSDK->GetForwardSpeed()) < 40.f ? 1.f : 0.f;
            const Math::Vector3 forward = car.pVehicle->GetForwardDirection();
            const float fHeadingError = std::atan2(forward.x, -forward.y); // rad, > 0: turned towards +X
            const float fYawRate = car.pSDK->m_pChassis->GetAngularVelocity().z; // rad/s, > 0: turning left
            const float fOffset = car.pSDK->m_pChassis->GetGlobalPosition().x - car.fLaneX; // m
            const float fHold = 1.f * fHeadingError + 0.3f * fYawRate + 0.02f * fOffset; // > 0: steer right
            // the AI's steering reaches the drive unchanged, where a positive value turns left
            car.pDriver->m_fSteering = -std::clamp(Steer(iStep, static_cast<int>(i)) + fHold, -1.f, 1.f);
        }
        context.BeginFrame(static_cast<float>(kFrameMicros) * 1e-6f);
        world.m_iOwedMicros += kFrameMicros;
        while (world.m_iOwedMicros >= kStepMicros) {
            world.m_iOwedMicros -= kStepMicros;
            RunHook(context, GameServices::CALLBACK_BEFORE_PHYSICS_STEP, &GameServices::Component::BeforePhysicsStep);
            pPhysics->Step();
            pPhysics->DeliverReports();
            RunHook(context, GameServices::CALLBACK_AFTER_PHYSICS_STEP, &GameServices::Component::AfterPhysicsStep);
            ++iSteps;
            ++iStep;
        }
        RunHook(context, GameServices::CALLBACK_MANAGE, &GameServices::Component::Manage);
        RunHook(context, GameServices::CALLBACK_POST_MANAGE, &GameServices::Component::PostManage);
        RunHook(context, GameServices::CALLBACK_POST_UPDATE, &GameServices::Component::PostUpdate);
    }
    return iSteps;
}

// Microseconds per car per 10 ms step of the whole car; negative when a car did not build.
double TimeWholeCar(int nCars)
{
    WholeCarWorld world;
    for (int i = 0; i < nCars; ++i)
        if (!world.AddCar(Slot(i, nCars) + Math::Vector3(0.f, 0.f, 0.05f), i))
            return -1.0;
    int iStep = 0;
    constexpr int kFramesPerSecond = 60;
    RunWholeCarFrames(world, kWarmUpSteps * kFramesPerSecond / 100, iStep);
    const auto t0 = std::chrono::steady_clock::now();
    const int iSteps = RunWholeCarFrames(world, kTimedSteps * kFramesPerSecond / 100, iStep);
    const auto t1 = std::chrono::steady_clock::now();
    g_lastSpeed = 0.0;
    for (const WholeCar& car : world.m_cars)
        g_lastSpeed += car.pSDK->m_pChassis->GetLinearVelocity().Length() / nCars;
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / (static_cast<double>(iSteps) * nCars);
}

} // namespace

int main()
{
    std::printf("vehicle step cost, microseconds per car per 10 ms step (best of %d alternating runs of %d steps)\n", kRepeats,
                kTimedSteps);
    std::printf("%6s %12s %12s %8s %16s %16s\n", "cars", "ours", "bullet", "ratio", "ours end m/s", "bullet end m/s");
    struct WholeCarFigures {
        int n;
        double whole, bullet, wholeSpeed;
    };
    std::vector<WholeCarFigures> wholeCars;
    for (int n : {1, 8, 16}) {
        // Alternate the kinds and keep each one's best, so that load from other work on the
        // machine falls on all alike.
        double ours = 1e30, bullet = 1e30, whole = 1e30, oursSpeed = 0.0, wholeSpeed = 0.0;
        for (int r = 0; r < kRepeats; ++r) {
            ours = std::min(ours, TimeOurs(n));
            oursSpeed = g_lastSpeed;
            const double t = TimeWholeCar(n);
            if (t < 0.0) {
                std::fprintf(stderr, "whole car: a car of %d did not build\n", n);
                return 1;
            }
            whole = std::min(whole, t);
            wholeSpeed = g_lastSpeed;
            if (wholeSpeed < 10.0) { // a standing car costs less and would flatter the figure
                std::fprintf(stderr, "whole car: %d cars ended at %.1f m/s, they did not drive\n", n, wholeSpeed);
                return 1;
            }
            bullet = std::min(bullet, TimeBullet(n));
        }
        std::printf("%6d %12.2f %12.2f %8.2f %16.1f %16.1f\n", n, ours, bullet, ours / bullet, oursSpeed, g_lastSpeed);
        wholeCars.push_back({n, whole, bullet, wholeSpeed});
    }
    std::printf("whole car, microseconds per car per 10 ms step (components at 60 frames a second: step hooks,\n"
                "scene step, vehicle layer, per-frame hooks), against the Bullet figure above\n");
    for (const WholeCarFigures& w : wholeCars)
        std::printf("%6d cars whole car %8.2f us/car-step, bullet %6.2f us/car-step, end %5.1f m/s, ratio %.2f\n", w.n,
                    w.whole, w.bullet, w.wholeSpeed, w.whole / w.bullet);
    return 0;
}
