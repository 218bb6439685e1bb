// Planning characteristics of the sample car, measured on the car itself: the sample car's
// prefab built through its components (as the race manager spawns it) on a large flat
// ground, driven through its AI controller with the player's speed-dependent steering limit,
// once per ground friction (tarmac 1.0, gravel 0.7, snow 0.35, the friction of their
// physical materials). Prints, per surface:
// - the straight-line top speed it reaches, the time to stop from it braking hard, and the
//   time to roll to a stop from it with the pedals released (timed down to 3 m/s, where the
//   idling engine keeps the car creeping, and the rest extrapolated at the deceleration of
//   the last second; a coast is capped at 120 s and extrapolated the same way);
// - for each reference speed and just below the top speed, the tightest circle it holds:
//   at constant speed, the steering raised in 12 % steps, each held 3.5 s; a hold counts when
//   over its last 2 s the speed stays within 5 %, the rear axle slips less than 8 degrees and
//   the turn neither tightens nor opens; the radius of the tightest hold that counted, the
//   median of three sweeps on steering grids a third of a step apart;
// - the steering times of the pad filter's default rate limits;
// then the property lines of the prefab's Va2VehicleCarac, from the gravel run with margins.
// No arguments; a maintainer runs it again after changing the car (docs/car.md).
// CARAC_VERBOSE=1 prints every hold on the error stream.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifndef QOR_SOURCE_DIR
static std::string CaracSourceDir()
{
    std::string path = __FILE__;
    const size_t cut = path.rfind("/bench/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}
#define QOR_SOURCE_DIR CaracSourceDir()
#endif

#include "game/app/QorComponentRegistration.h"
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
#include "tests/support/ComponentLuaState.h"

using namespace Brenmor;

namespace {

const char* const kCarPrefab = "DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF";
constexpr float kGroundHalfSize = 6000.f; // m: a circle at top speed on snow is about 1 km across
constexpr float kGroundCell = 100.f;      // m; the wheels ray-cast, the body never touches
constexpr float kStartY = 5000.f;         // m: cars face -Y, so the straight runs to the far edge
constexpr float kRearAxle = 1.3f;         // m behind the body's reference point (the prefab's wheels)
constexpr float kFrameSeconds = 1.f / 60.f;
constexpr int64_t kFrameMicros = 16667;
constexpr int64_t kStepMicros = 10000;
const float kReferenceKmh[] = {20.f, 40.f, 60.f, 80.f, 100.f, 120.f, 140.f, 160.f};

struct Surface {
    const char* pName;
    float fFriction; // of its physical material
};
const Surface kSurfaces[] = {{"tarmac", 1.0f}, {"gravel", 0.7f}, {"snow", 0.35f}};
constexpr size_t kPlanningSurface = 1; // gravel: most of the stage, and the AI has one table
constexpr float kRadiusMargin = 1.1f;  // planned radii 10 % wider than the held ones
constexpr float kBrakingMargin = 1.15f; // planned stops 15 % longer than measured

// One flat ground of one material, the object factory, the setting tree and a Lua state for
// the components, for the tool's whole run.
class World {
public:
    World()
    {
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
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
        m_pGround = Physics::CollisionMesh::Create(std::move(vertices), std::move(indices),
                                                   std::move(triangleMaterials),
                                                   std::vector<Physics::PhysicalMaterial*>{Physics::PxSceneWrapper::GetDefaultMaterial()});
        if (m_pGround)
            Physics::PhysicsFactory::CreateStaticMesh(m_pGround, Math::Matrix34(),
                                                      Physics::PhysicsManager::GetInstance()->GetScene(), "ground");
    }
    ~World()
    {
        Physics::PhysicsManager::ResetInstance();
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Destroy();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool HasGround() const { return m_pGround != nullptr; }
    Game::GameContext& Context() { return m_context; }

private:
    TestSupport::ComponentLuaStateScope m_lua;
    Game::GameContext m_context;
    std::shared_ptr<Physics::CollisionMesh> m_pGround;
};

// The sample car from its prefab, started in the engine's order, handed to its AI controller.
class Car {
public:
    Car(World& world, float fFriction) : m_world(world)
    {
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        m_pActor = pFactory->CreateActorFromArchetype(StringId(kCarPrefab), StringId("CaracCar"));
        if (!m_pActor)
            return;
        Math::Matrix34 pose;
        pose.translation = {0.f, kStartY, 0.75f};
        m_pActor->SetLocalTransform(pose);
        m_pVehicle = GameServices::GetComponent<Va2Vehicle>(m_pActor);
        m_pSDK = GameServices::GetComponent<VA2VehicleSDK>(m_pActor);
        m_pDriver = GameServices::GetComponent<Va2VirtualController>(m_pActor);
        GameServices::RigidBody* pBody = GameServices::GetComponent<GameServices::RigidBody>(m_pActor);
        if (!m_pDriver) { // a car without one still measures; the tool adds the AI's input path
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
        if (!m_pSDK->m_pVehicle || !m_pSDK->m_pChassis || !m_pSDK->m_pFrictionPairs)
            return;
        // one surface, every tyre type on it at the friction asked for
        for (uint32_t i = 0; i < m_pSDK->m_pFrictionPairs->getNbTireTypes(); ++i)
            m_pSDK->m_pFrictionPairs->setTypePairFriction(0, i, fFriction);
        m_bBuilt = true;
    }
    ~Car()
    {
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
    float Speed() const { return std::fabs(m_pSDK->GetForwardSpeed()); } // m/s
    float TopSpeed() const { return m_pSDK->GetTopSpeed(); }             // m/s, from the gearing
    float YawRate() const { return m_pSDK->m_pChassis->GetAngularVelocity().z; } // rad/s, > 0 left
    Math::Vector3 Position() const { return m_pSDK->m_pChassis->GetGlobalPosition(); }
    float Heading() const // rad from -Y, > 0 turned towards +X
    {
        const Math::Vector3 f = m_pVehicle->GetForwardDirection();
        return std::atan2(f.x, -f.y);
    }
    // Slip angle (rad) of the rear axle: between the car's heading and the direction the
    // middle of the rear axle travels, in plan. The body's own slip on a tight circle is mostly
    // geometry (the rear axle cuts inside); the rear axle's is the tyres sliding.
    float RearSlip() const
    {
        const Math::Vector3 f = m_pVehicle->GetForwardDirection();
        const float fLength = std::hypot(f.x, f.y);
        if (fLength < 1e-3f)
            return 0.f;
        const float fx = f.x / fLength, fy = f.y / fLength;
        const float w = YawRate();
        const Math::Vector3 v = m_pSDK->m_pChassis->GetLinearVelocity();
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
        const Math::Vector3 p = Position();
        return std::fabs(p.x) < kGroundHalfSize - 50.f && std::fabs(p.y) < kGroundHalfSize - 50.f && p.z > -1.f &&
               p.z < 3.f;
    }

    // The player's steering limit at the car's speed: the pad filter's speed curve.
    float SteeringLimit() const
    {
        const float fTop = TopSpeed();
        return Va2InputFilter::EvaluateCurve(m_padFilter.m_speedCurve, fTop > 0.f ? Speed() / fTop : 0.f);
    }

    // One frame of 1/60 s: the AI's pedal (1, 0, -1) and steering (> 0 left) for the frame,
    // the 10 ms physics steps the frame owes with their hooks, then the per-frame hooks.
    void Frame(float fPedal, float fSteer)
    {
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
    void RunHook(GameServices::CallbackType eKind, int (GameServices::Component::*hook)(Game::GameContext&))
    {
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
    GameServices::Actor* m_pActor = nullptr;
    Va2Vehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pSDK = nullptr;
    Va2VirtualController* m_pDriver = nullptr;
    Va2PadInputFilter m_padFilter; // for its default curves only
    bool m_bBuilt = false;
    int64_t m_iOwedMicros = 0;
    float m_fTime = 0.f;
};

// Pedal that holds a speed (m/s) with the AI's three pedal values. Released, the engine
// brakes hard in gear, so the pedal stays down up to a little above the speed.
float HoldSpeedPedal(float fSpeed, float fTarget)
{
    if (fSpeed < 1.01f * fTarget)
        return 1.f;
    return fSpeed > 1.05f * fTarget ? -1.f : 0.f;
}

// Straight ahead at full throttle until the speed (m/s) or the time limit; false when it fell short.
bool RunUpTo(Car& car, float fSpeed, float fTimeLimit)
{
    const float fStart = car.Time();
    while (car.Speed() < fSpeed) {
        if (car.Time() - fStart > fTimeLimit || !car.OnGround())
            return false;
        car.Frame(1.f, car.HoldHeading());
    }
    return true;
}

struct Straight {
    float fTopSpeed = 0.f;    // m/s reached flat out
    float fBrakeTime = 0.f;   // s from it to a stop, brakes full on
    float fCoastTime = 0.f;   // s from it to a stop, pedals released (partly extrapolated)
    bool bCoastCapped = false;
};

// Flat out until the speed gains less than 0.1 m/s in 5 s (or 150 s); the speed reached (m/s).
float RunToTop(Car& car)
{
    float fLast = -1.f;
    while (car.Time() < 150.f && car.OnGround()) {
        const float fBefore = car.Speed();
        const float fStart = car.Time();
        while (car.Time() - fStart < 5.f && car.OnGround())
            car.Frame(1.f, car.HoldHeading());
        fLast = car.Speed();
        if (fLast - fBefore < 0.1f)
            break;
    }
    return fLast;
}

Straight MeasureStraight(World& world, float fFriction)
{
    Straight out;
    {
        Car car(world, fFriction);
        if (!car.IsBuilt())
            return out;
        out.fTopSpeed = RunToTop(car);
        const float fStart = car.Time();
        while (car.Speed() > 0.3f && car.Time() - fStart < 60.f)
            car.Frame(-1.f, car.HoldHeading());
        out.fBrakeTime = car.Time() - fStart;
    }
    {
        Car car(world, fFriction);
        if (!car.IsBuilt())
            return out;
        RunToTop(car);
        // Released, the pedal leaves the car in gear: the engine brakes it down to the pace
        // the idling engine keeps in first gear, where it rolls on and never stops. The coast
        // is timed down to kCreep and the rest added at the deceleration of its last second;
        // a coast that is still above kCreep at the cap is extrapolated the same way.
        constexpr float kCoastCap = 120.f; // s
        constexpr float kCreep = 3.f;      // m/s, above the idle pace
        const float fStart = car.Time();
        std::vector<float> speeds; // one per frame
        while (car.Speed() > kCreep && car.Time() - fStart < kCoastCap && car.OnGround()) {
            car.Frame(0.f, car.HoldHeading());
            speeds.push_back(car.Speed());
        }
        out.fCoastTime = car.Time() - fStart;
        out.bCoastCapped = car.Speed() > kCreep;
        if (speeds.size() > 60) {
            const float fDecel = (speeds[speeds.size() - 61] - speeds.back()) / 1.f;
            out.fCoastTime += fDecel > 0.f ? speeds.back() / fDecel : 0.f;
        }
    }
    return out;
}

constexpr float kSteerStep = 1.12f; // steering raised 12 % from one hold to the next
constexpr int kSweeps = 3;

struct Hold {
    bool bHeld = false;
    float fRadius = 0.f; // m
    float fSlip = 0.f;   // rad, largest
    float fSteer = 0.f;  // command
};

// The tightest circle held at the speed (m/s) by one sweep whose steering starts at
// fFirstSteer; not held when none was.
Hold SweepCircle(World& world, float fFriction, float fSpeed, float fFirstSteer, float& fLimitAtSpeed)
{
    Hold best;
    Car car(world, fFriction);
    if (!car.IsBuilt() || !RunUpTo(car, fSpeed, 120.f))
        return best;
    fLimitAtSpeed = car.SteeringLimit();
    constexpr float kSettle = 1.5f, kMeasure = 2.f; // s
    constexpr float kMaxSlip = 8.f * 3.14159265f / 180.f;
    const bool bVerbose = std::getenv("CARAC_VERBOSE") != nullptr;
    int iLost = 0;
    bool bLast = false;
    for (float fSteer = fFirstSteer; !bLast && iLost < 3; fSteer *= kSteerStep) {
        // the player's limit at the speed held caps the last step
        const float fLimit = car.SteeringLimit();
        if (fSteer >= fLimit) {
            fSteer = fLimit;
            bLast = true;
        }
        const float fStart = car.Time();
        double dSpeed = 0.0, dYaw = 0.0, adHalfYaw[2] = {0.0, 0.0};
        float fMaxSlip = 0.f;
        int iSamples = 0, aiHalf[2] = {0, 0};
        while (car.Time() - fStart < kSettle + kMeasure) {
            car.Frame(HoldSpeedPedal(car.Speed(), fSpeed), std::min(fSteer, car.SteeringLimit()));
            if (!car.OnGround())
                return best;
            if (car.Time() - fStart < kSettle)
                continue;
            const float w = car.YawRate();
            dSpeed += car.Speed();
            dYaw += w;
            ++iSamples;
            const int iHalf = car.Time() - fStart < kSettle + 0.5f * kMeasure ? 0 : 1;
            adHalfYaw[iHalf] += w;
            ++aiHalf[iHalf];
            fMaxSlip = std::max(fMaxSlip, car.RearSlip());
        }
        const float fMeanSpeed = static_cast<float>(dSpeed / iSamples);
        const float fMeanYaw = static_cast<float>(dYaw / iSamples);
        if (fMeanYaw <= 1e-4f)
            continue; // not turning yet (or the wrong way): more steering
        const float fRadius = fMeanSpeed / fMeanYaw;
        const bool bSpeed = fMeanSpeed > 0.95f * fSpeed;
        // steady: the turn neither tightens (a spin starting) nor opens (the front washing out)
        // from the first half of the measure to the second; a gear change's wobble averages out
        const float fFirstYaw = static_cast<float>(adHalfYaw[0] / std::max(aiHalf[0], 1));
        const float fSecondYaw = static_cast<float>(adHalfYaw[1] / std::max(aiHalf[1], 1));
        const bool bSteady = std::fabs(fSecondYaw - fFirstYaw) < 0.1f * fMeanYaw + 0.002f;
        const bool bGrip = fMaxSlip < kMaxSlip;
        const bool bHeld = bSpeed && bSteady && bGrip;
        if (bVerbose)
            std::fprintf(stderr, "  %.0f km/h steer %.4f: %.1f km/h R %.1f yaw %.4f then %.4f rear slip %.1f deg %s\n",
                         fSpeed * 3.6f, fSteer, fMeanSpeed * 3.6f, fRadius, fFirstYaw, fSecondYaw, fMaxSlip * 57.3f,
                         bHeld ? "held" : (!bGrip ? "slides" : (!bSpeed ? "slows" : "unsteady")));
        if (!bGrip)
            break; // sliding out: more steering only slides more
        iLost = bHeld ? 0 : iLost + 1;
        if (bHeld && (!best.bHeld || fRadius < best.fRadius))
            best = {true, fRadius, fMaxSlip, fSteer};
    }
    return best;
}

// Whether a hold counts sits on thresholds, so one sweep may stop a step early or late (or,
// near the top speed, at its first holds); three sweeps on steering grids a third of a step
// apart, and the median of their tightest circles.
Hold MeasureCircle(World& world, float fFriction, float fSpeed, float& fLimitAtSpeed)
{
    std::vector<Hold> holds;
    for (int i = 0; i < kSweeps; ++i) {
        const float fFirst = 0.004f * std::pow(kSteerStep, static_cast<float>(i) / kSweeps);
        const Hold hold = SweepCircle(world, fFriction, fSpeed, fFirst, fLimitAtSpeed);
        if (hold.bHeld)
            holds.push_back(hold);
    }
    if (holds.size() < 2)
        return {}; // most sweeps held nothing
    std::sort(holds.begin(), holds.end(), [](const Hold& a, const Hold& b) { return a.fRadius < b.fRadius; });
    return holds[holds.size() / 2];
}

// Pad filter's steering time (s) from centre to full lock (limit per step in hundredths)
// at a speed ratio: the steps the rate limit needs, 10 ms each.
float SteeringTime(float fLimitPerStep, float fSpeedRatio)
{
    Va2PadInputFilter pad;
    const float fStep = fLimitPerStep / 100.f * Va2InputFilter::EvaluateCurve(pad.m_rateCurve, fSpeedRatio);
    return fStep > 0.f ? std::ceil(1.f / fStep) * 0.01f : 0.f;
}

} // namespace

int main()
{
    World world;
    if (!world.HasGround()) {
        std::fprintf(stderr, "carac: the ground did not build\n");
        return 1;
    }
    float fTopFromGearing = 0.f;
    {
        Car probe(world, 1.f);
        if (!probe.IsBuilt()) {
            std::fprintf(stderr, "carac: the car %s did not build\n", kCarPrefab);
            return 1;
        }
        fTopFromGearing = probe.TopSpeed();
    }
    std::printf("sample car %s; top speed from the gearing %.1f km/h\n", kCarPrefab, fTopFromGearing * 3.6f);

    struct SurfaceResult {
        Straight straight;
        std::vector<Hold> holds; // per reference speed, then the top speed
        std::vector<float> limits;
    };
    std::vector<SurfaceResult> results;
    for (const Surface& surface : kSurfaces) {
        SurfaceResult r;
        r.straight = MeasureStraight(world, surface.fFriction);
        std::printf("\n%s (friction %.2f): top %.1f km/h, braking to a stop %.2f s, coasting %.1f s%s\n",
                    surface.pName, surface.fFriction, r.straight.fTopSpeed * 3.6f, r.straight.fBrakeTime,
                    r.straight.fCoastTime, r.straight.bCoastCapped ? " (capped at 120 s, rest extrapolated)" : " (last 3 m/s extrapolated)");
        std::printf("%10s %10s %10s %10s %12s\n", "km/h", "radius m", "slip deg", "steer", "steer limit");
        std::vector<float> speeds(std::begin(kReferenceKmh), std::end(kReferenceKmh));
        speeds.push_back(r.straight.fTopSpeed * 3.6f * 0.98f); // the top speed is held only just below it
        for (float fKmh : speeds) {
            float fLimit = 0.f;
            const Hold hold = MeasureCircle(world, surface.fFriction, fKmh / 3.6f, fLimit);
            r.holds.push_back(hold);
            r.limits.push_back(fLimit);
            if (hold.bHeld)
                std::printf("%10.1f %10.1f %10.1f %10.3f %12.3f\n", fKmh, hold.fRadius, hold.fSlip * 57.29578f,
                            hold.fSteer, fLimit);
            else
                std::printf("%10.1f %10s\n", fKmh, "not held");
        }
        results.push_back(r);
    }

    // The planning table: the gravel radii widened by the margin, never narrower than a
    // slower reference's; the last reference is the top speed from the gearing (the AI's
    // braking deceleration is that speed over the braking time), its radius scaled from the
    // circle held just below the top speed reached, at constant lateral grip (radius ~ speed
    // squared), or from the fastest reference when that circle was not held.
    const SurfaceResult& plan = results[kPlanningSurface];
    std::vector<float> speedRef, radius;
    for (size_t i = 0; i < std::size(kReferenceKmh); ++i) {
        if (!plan.holds[i].bHeld) {
            std::fprintf(stderr, "carac: no circle held at %.0f km/h on %s\n", kReferenceKmh[i],
                         kSurfaces[kPlanningSurface].pName);
            return 1;
        }
        speedRef.push_back(kReferenceKmh[i]);
        radius.push_back(std::max(kRadiusMargin * plan.holds[i].fRadius, radius.empty() ? 0.f : radius.back()));
    }
    const float fTopKmh = std::round(fTopFromGearing * 3.6f);
    const Hold& top = plan.holds.back();
    const float fHeldKmh = top.bHeld ? plan.straight.fTopSpeed * 3.6f * 0.98f : speedRef.back();
    const float fHeldRadius = top.bHeld ? kRadiusMargin * top.fRadius : radius.back();
    speedRef.push_back(fTopKmh);
    radius.push_back(std::max(fHeldRadius * (fTopKmh / fHeldKmh) * (fTopKmh / fHeldKmh), radius.back()));
    if (plan.straight.fTopSpeed <= 0.f || plan.straight.fBrakeTime <= 0.f || plan.straight.fCoastTime <= 0.f) {
        std::fprintf(stderr, "carac: no top speed, stop or coast measured on %s\n", kSurfaces[kPlanningSurface].pName);
        return 1;
    }
    // Braking: the measured deceleration, over the top speed the table names.
    const float fBrakeDecel = plan.straight.fTopSpeed / plan.straight.fBrakeTime;
    const float fBrakingTime = kBrakingMargin * (fTopKmh / 3.6f) / fBrakeDecel;
    const float fCoastDecel = plan.straight.fTopSpeed / plan.straight.fCoastTime;
    const float fDecelerationTime = (fTopKmh / 3.6f) / fCoastDecel;
    // Steering: the pad filter's rate limits at 100 km/h.
    Va2PadInputFilter pad;
    const float fRatio100 = fTopFromGearing > 0.f ? (100.f / 3.6f) / fTopFromGearing : 0.f;
    const float fToMax = SteeringTime(pad.m_fSteerSpeedLimitIncrease, fRatio100);
    const float fToReset = SteeringTime(pad.m_fSteerSpeedLimitDecrease, fRatio100);
    std::printf("\nsteering from centre to full lock / back, pad filter rate limits:\n");
    for (float fKmh : {0.f, 50.f, 100.f, 150.f, 200.f}) {
        const float fRatio = fTopFromGearing > 0.f ? (fKmh / 3.6f) / fTopFromGearing : 0.f;
        std::printf("  %5.0f km/h  %.2f s / %.2f s\n", fKmh, SteeringTime(pad.m_fSteerSpeedLimitIncrease, fRatio),
                    SteeringTime(pad.m_fSteerSpeedLimitDecrease, fRatio));
    }

    std::printf("\nVa2VehicleCarac from the %s run (radii x %.2f, stops x %.2f):\n", kSurfaces[kPlanningSurface].pName,
                kRadiusMargin, kBrakingMargin);
    std::printf("      <property name=\"Braking time from top speed\" value=\"%.1f\"/>\n", fBrakingTime);
    std::printf("      <property name=\"Deceleration time from top speed\" value=\"%.0f\"/>\n", fDecelerationTime);
    std::printf("      <property name=\"TimeToMaxSteering\" value=\"%.2f\"/>\n", fToMax);
    std::printf("      <property name=\"TimeToResetSteering\" value=\"%.2f\"/>\n", fToReset);
    std::printf("      <property name=\"SpeedRef\" value=\"");
    for (size_t i = 0; i < speedRef.size(); ++i)
        std::printf(i ? " %.0f" : "%.0f", speedRef[i]);
    std::printf("\"/>\n      <property name=\"TurningRadius\" value=\"");
    for (size_t i = 0; i < radius.size(); ++i)
        std::printf(i ? " %.0f" : "%.0f", std::ceil(radius[i]));
    std::printf("\"/>\n");
    return 0;
}
