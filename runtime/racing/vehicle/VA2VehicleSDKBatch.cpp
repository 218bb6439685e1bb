// The cars' drive steps side by side: the first car a step pass reaches runs its own work
// and that of the cars the pass reaches next, on the worker pool. Before the physics step
// that is the suspension rays (each car's chassis is readied first, in order, on this
// thread); after it, the drive step. Each reads shared data (the stage's static bodies,
// the friction table, the scene's gravity, the input state) and writes its own car alone,
// so the cars move exactly as they would one after another.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/WorkerPool.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

namespace {

// A component the after-step pass calls, in the pass's order.
struct PassEntry {
    GameServices::Component* pComponent = nullptr;
    VA2VehicleSDK* pDrive = nullptr; // when it is a car's drive
    bool bBody = false;              // a rigid body: it copies its body's pose to its actor
};

// The components a step pass (before or after the physics step) calls, as the frame loop
// walks them (actor-list order, each actor's in its own order); walked again only once an
// actor, a component or a callback has changed since.
struct Pass {
    uint64_t uVersion = UINT64_MAX;
    std::vector<PassEntry> aEntries;
    int iDrives = 0;
};

const Pass& StepPass(GameServices::CallbackType eKind)
{
    static Pass s_before, s_after;
    Pass& pass = eKind == GameServices::CALLBACK_BEFORE_PHYSICS_STEP ? s_before : s_after;
    if (pass.uVersion != GameServices::Actor::GetCallbackListVersion()) {
        pass.aEntries.clear();
        pass.iDrives = 0;
        for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
            for (const StrongPtr<GameServices::Component>& pComponent : pActor->GetComponents()) {
                if (!pComponent->IsCallbackRegistered(eKind))
                    continue;
                PassEntry entry;
                entry.pComponent = pComponent.Get();
                const Core::TYPE_INFO* pType = pComponent->GetTypeInfo();
                if (pType->IsKindOf(VA2VehicleSDK::GetStaticTypeInfo()))
                    entry.pDrive = static_cast<VA2VehicleSDK*>(pComponent.Get());
                entry.bBody = pType->IsKindOf(GameServices::RigidBody::GetStaticTypeInfo());
                pass.iDrives += entry.pDrive ? 1 : 0;
                pass.aEntries.push_back(entry);
            }
        pass.uVersion = GameServices::Actor::GetCallbackListVersion();
    }
    return pass;
}

bool OwnsADriveOf(const GameServices::Actor* pActor, const std::vector<VA2VehicleSDK*>& apDrives)
{
    for (const VA2VehicleSDK* pDrive : apDrives)
        if (pDrive->GetOwner() == pActor)
            return true;
    return false;
}

// The drives, after apBatch's first in the pass, whose steps can run with it: the pass
// reaches them with nothing on the way that reads what their steps write or writes what
// they read. On the way may be other drives (each touches its own car), rigid bodies
// (before the step a kinematic body only sets its target, after it a moving body copies
// its pose to its actor; a drive step moves no other body and reads no actor's place) and
// the other components of a car whose step is in the batch, which follow its drive and
// read that car. Anything else ends the batch; the drives after it take their steps when
// the pass reaches them.
void CollectFollowingDrives(GameServices::CallbackType eKind, std::vector<VA2VehicleSDK*>& apBatch)
{
    // The pass holds a reference to each component it will call; a drive's hook called from
    // anywhere else (a test stepping one car) runs that car alone, as does a lone car.
    const Pass& pass = StepPass(eKind);
    if (pass.iDrives < 2 || apBatch.front()->GetRefCount() <= 1)
        return;
    const std::vector<PassEntry>& aPass = pass.aEntries;
    size_t uAt = 0;
    while (uAt < aPass.size() && aPass[uAt].pDrive != apBatch.front())
        ++uAt;
    for (++uAt; uAt < aPass.size(); ++uAt) {
        const PassEntry& entry = aPass[uAt];
        const GameServices::Actor* pOwner = entry.pComponent->GetOwner();
        // the pass leaves alone a component it holds no reference to, and an idle actor's
        if (entry.pComponent->GetRefCount() <= 1 || (pOwner && !pOwner->IsUpdated()))
            continue;
        if (entry.pDrive) {
            apBatch.push_back(entry.pDrive);
            continue;
        }
        if (entry.bBody || OwnsADriveOf(pOwner, apBatch))
            continue;
        return;
    }
}

} // namespace

void VA2VehicleSDK::StepDriveBatch(float dt, Physics::PhysicsScene& scene)
{
    static std::vector<VA2VehicleSDK*> s_apBatch; // kept from step to step: no allocation
    s_apBatch.clear();
    s_apBatch.push_back(this);
    CollectFollowingDrives(GameServices::CALLBACK_AFTER_PHYSICS_STEP, s_apBatch);
    // the cars whose step cannot run (not built, in another scene) take their turn as before
    s_apBatch.erase(std::remove_if(s_apBatch.begin() + 1, s_apBatch.end(),
                                   [&scene](const VA2VehicleSDK* p) {
                                       return !p->CanStepDrive() || p->m_pChassis->GetScene() != &scene;
                                   }),
                    s_apBatch.end());
    const Math::Vector3 gravity = scene.GetGravity();
    if (s_apBatch.size() == 1) {
        StepDrive(dt, gravity);
        return;
    }
    Core::WorkerPool::GetShared().Run(static_cast<uint32_t>(s_apBatch.size()),
                                      [&](uint32_t i) { s_apBatch[i]->StepDrive(dt, gravity); });
    for (size_t i = 1; i < s_apBatch.size(); ++i) {
        s_apBatch[i]->m_pBatchedScene = &scene;
        s_apBatch[i]->m_uBatchedStep = scene.GetStepCount();
    }
}

void VA2VehicleSDK::CastSuspensionRaysBatch(Physics::PhysicsScene& scene)
{
    static std::vector<VA2VehicleSDK*> s_apBatch; // kept from step to step: no allocation
    s_apBatch.clear();
    s_apBatch.push_back(this);
    CollectFollowingDrives(GameServices::CALLBACK_BEFORE_PHYSICS_STEP, s_apBatch);
    // Each later car readies its chassis here, in the pass's order, as its own call would
    // have (a car that cannot cast here, not built or in another scene, takes its own turn).
    // The rays all come after: they see only static bodies, which none of this moves.
    size_t uKept = 1;
    for (size_t i = 1; i < s_apBatch.size(); ++i) {
        VA2VehicleSDK* pDrive = s_apBatch[i];
        if (!pDrive->CanCastSuspensionRays() || pDrive->m_pChassis->GetScene() != &scene)
            continue;
        pDrive->PrepareSuspensionRays();
        pDrive->m_pRayBatchScene = &scene;
        pDrive->m_uRayBatchStep = scene.GetStepCount();
        s_apBatch[uKept++] = pDrive;
    }
    s_apBatch.resize(uKept);
    scene.LockRead();
    if (s_apBatch.size() == 1)
        CastSuspensionRays();
    else
        Core::WorkerPool::GetShared().Run(static_cast<uint32_t>(s_apBatch.size()),
                                          [](uint32_t i) { s_apBatch[i]->CastSuspensionRays(); });
    scene.UnlockRead();
}
