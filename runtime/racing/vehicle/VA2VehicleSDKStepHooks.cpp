// The car's physics-step hooks. The heavy part of a step - the wheels' rays before it, the
// drive update after it - is each car's own work: it reads and changes only that car, its
// chassis body and the stage's static ground. So the first car's hook of a pass does that
// work for itself and for the cars the same pass calls after it, all at once on the shared
// parallel runner, and their own hooks then find it done. The result is the same as one car
// after the other, whatever the number of threads:
//   - a batch reaches over nothing but the cars' drives and hooks that touch only their own
//     car (the chassis body's pose follow-up; after the step, the car component's own
//     bookkeeping, which reads its drive's speed after its drive's turn as before);
//   - what must stay in order (waking the chassis, its mass frame, the scene lock, the
//     wheels' feedback) runs on this thread, in the cars' order, at the same points.
#include <vector>

#include "platform/core/ParallelRunner.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

enum PassRole : char {
    ROLE_STOP = 0,   // anything else: a batch never reaches past it
    ROLE_DRIVE = 1,  // a car's drive
    ROLE_PASS = 2,   // a hook that touches only its own car or body
};

// The role of each component of a pass, kept for the callback-list version its components
// were taken at: every pass of a kind taken at that version holds the same components in the
// same order.
struct PassRoles {
    uint64_t uListVersion = UINT64_MAX;
    std::vector<char> aRole;
};

const std::vector<char>& RolesOf(GameServices::CallbackType eKind, const Game::FrameLoop::PassView& pass)
{
    static PassRoles s_aRoles[GameServices::CALLBACK_COUNT];
    PassRoles& roles = s_aRoles[eKind];
    if (roles.uListVersion == pass.uListVersion && roles.aRole.size() == pass.uCount)
        return roles.aRole;
    const size_t uCount = pass.uCount;
    roles.aRole.assign(uCount, ROLE_STOP);
    for (size_t u = 0; u < uCount; ++u) {
        GameServices::Component* pComponent = Game::FrameLoop::GetPassComponent(eKind, u);
        if (dynamic_cast<VA2VehicleSDK*>(pComponent))
            roles.aRole[u] = ROLE_DRIVE;
        else if (dynamic_cast<GameServices::RigidBody*>(pComponent))
            roles.aRole[u] = ROLE_PASS; // kinematic target before, pose follow-up after: its own body
        else if (eKind == GameServices::CALLBACK_AFTER_PHYSICS_STEP && dynamic_cast<Va2Vehicle*>(pComponent))
            roles.aRole[u] = ROLE_PASS; // the car's own bookkeeping after its drive's turn
    }
    roles.uListVersion = pass.uListVersion;
    return roles.aRole;
}

// Splits a batch, in its order, into the cars on the first ready car's scene (into aReady, for
// one run at once under one lock) and the rare cars on another scene, which alone(car,
// scene) serves there and then. sceneOf(car) does the car's in-order part and answers its
// scene, or null when the car has nothing to do this step.
template <class SceneOf, class Alone>
Physics::PhysicsScene* SplitByScene(const std::vector<VA2VehicleSDK*>& aBatch, std::vector<VA2VehicleSDK*>& aReady,
                                    SceneOf sceneOf, Alone alone)
{
    aReady.clear();
    Physics::PhysicsScene* pScene = nullptr;
    for (VA2VehicleSDK* pSDK : aBatch) {
        Physics::PhysicsScene* pOwn = sceneOf(pSDK);
        if (!pOwn)
            continue;
        if (!pScene)
            pScene = pOwn;
        if (pOwn == pScene)
            aReady.push_back(pSDK);
        else
            alone(pSDK, pOwn);
    }
    return pScene;
}

} // namespace

void VA2VehicleSDK::CollectStepBatch(uint32_t uKind, std::vector<VA2VehicleSDK*>& batch)
{
    batch.clear();
    batch.push_back(this);
    const auto eKind = static_cast<GameServices::CallbackType>(uKind);
    const Game::FrameLoop::PassView pass = Game::FrameLoop::GetRunningPass(eKind);
    if (pass.uSerial == 0 || Core::ParallelRunner::Shared().GetWorkerCount() == 0)
        return;
    const std::vector<char>& aRole = RolesOf(eKind, pass);
    if (pass.uCurrent >= aRole.size() || aRole[pass.uCurrent] != ROLE_DRIVE ||
        Game::FrameLoop::GetPassComponent(eKind, pass.uCurrent) != this)
        return; // called from elsewhere than its own turn
    for (size_t u = pass.uCurrent + 1; u < aRole.size() && aRole[u] != ROLE_STOP; ++u)
        if (aRole[u] == ROLE_DRIVE && Game::FrameLoop::WillPassCall(eKind, u))
            batch.push_back(static_cast<VA2VehicleSDK*>(Game::FrameLoop::GetPassComponent(eKind, u)));
}

int VA2VehicleSDK::BeforePhysicsStep(Game::GameContext&)
{
    const uint64_t uPass = Game::FrameLoop::GetRunningPass(GameServices::CALLBACK_BEFORE_PHYSICS_STEP).uSerial;
    if (uPass != 0 && m_uRaysPass == uPass)
        return 0; // cast with the car whose turn came first
    static std::vector<VA2VehicleSDK*> s_batch;
    static std::vector<VA2VehicleSDK*> s_ready;
    CollectStepBatch(GameServices::CALLBACK_BEFORE_PHYSICS_STEP, s_batch);
    // In the cars' order: each chassis made ready, then all the rays at once.
    Physics::PhysicsScene* pScene = SplitByScene(
        s_batch, s_ready,
        [uPass](VA2VehicleSDK* pSDK) {
            pSDK->m_uRaysPass = uPass;
            return pSDK->PrepareSuspensionRays();
        },
        [](VA2VehicleSDK* pSDK, Physics::PhysicsScene* pOwn) {
            pOwn->LockRead();
            pSDK->CastSuspensionRays();
            pOwn->UnlockRead();
            pSDK->m_vChassisPositionBeforeStep = pSDK->m_pChassis->GetGlobalPosition();
        });
    if (!pScene)
        return 0;
    pScene->LockRead();
    Core::ParallelRunner::Shared().Run(s_ready.size(), [](size_t i) { s_ready[i]->CastSuspensionRays(); });
    pScene->UnlockRead();
    for (VA2VehicleSDK* pSDK : s_ready)
        pSDK->m_vChassisPositionBeforeStep = pSDK->m_pChassis->GetGlobalPosition();
    return 0;
}

int VA2VehicleSDK::AfterPhysicsStep(Game::GameContext&)
{
    const uint64_t uPass = Game::FrameLoop::GetRunningPass(GameServices::CALLBACK_AFTER_PHYSICS_STEP).uSerial;
    if (uPass == 0 || m_uDrivePass != uPass) {
        static std::vector<VA2VehicleSDK*> s_batch;
        static std::vector<VA2VehicleSDK*> s_ready;
        CollectStepBatch(GameServices::CALLBACK_AFTER_PHYSICS_STEP, s_batch);
        const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
        const float dt = pPhysics ? pPhysics->GetStepSeconds() * pPhysics->GetTimeFactor()
                                  : Physics::PhysicsManager::kStepSeconds;
        Physics::PhysicsScene* pScene = SplitByScene(
            s_batch, s_ready,
            [uPass](VA2VehicleSDK* pSDK) {
                pSDK->m_uDrivePass = uPass;
                return pSDK->GetDriveScene();
            },
            [dt](VA2VehicleSDK* pSDK, Physics::PhysicsScene* pOwn) {
                pOwn->LockWrite();
                pSDK->StepDrive(dt);
                pOwn->UnlockWrite();
            });
        if (pScene) {
            pScene->LockWrite();
            Core::ParallelRunner::Shared().Run(s_ready.size(), [dt](size_t i) { s_ready[i]->StepDrive(dt); });
            pScene->UnlockWrite();
        }
    }
    Physics::PhysicsScene* pScene = GetDriveScene();
    if (!pScene)
        return 0;
    pScene->LockWrite();
    FinishDriveStep();
    pScene->UnlockWrite();
    return 0;
}
