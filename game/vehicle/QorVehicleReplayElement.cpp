/*
 * Moves a car's state between the live vehicle and one replay track. While recording, an accepted
 * physics step becomes one sample; while replaying, a sample taken from the track is written back
 * to the vehicle and, when the camera targets this car, to the camera as well. Start has to run
 * first, because it creates the track that both step methods use. OnStartReplay and OnStopReplay
 * bracket the playback and share the saved control state.
 */
#include "game/vehicle/QorVehicleReplayElement.h"

#include "game/camera/QorSpringCameraMode.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

int QorVehicleReplayElement::Start()
{
    const Brenmor::GameServices::Actor* pActor = m_car.GetOwner();
    const int iStatus = Register("QorVehicle", pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, m_car.m_bGhost);
    SetTrackCount(1);
    QorReplayableElement::Start();
    // Has to come after SetTrackCount, since track 0 must exist. The interpolation uses this
    // pointer to tell a ghost from the player's car and to mark a jump.
    m_Tracks[0].GetInterp().m_pVehicle = &m_car;
    return iStatus != 0 ? iStatus : 0;
}

bool QorVehicleReplayElement::IsSkipped() const
{
    const Brenmor::GameServices::Actor* pActor = m_car.GetOwner();
    // A car without an actor counts as skipped too, so neither step method touches it.
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0;
}

Brenmor::Physics::PhysicActor* QorVehicleReplayElement::Chassis() const
{
    // The drive train's chassis is preferred; without one the first actor of the rigid body stands
    // in, and the result is null when neither exists.
    if (m_car.m_pVehicleSDK && m_car.m_pVehicleSDK->m_pChassis)
        return m_car.m_pVehicleSDK->m_pChassis;
    return m_car.m_pRigidBody ? m_car.m_pRigidBody->GetPhysicActor(0) : nullptr;
}

QorVehicleReplayable QorVehicleReplayElement::MakeSample() const
{
    QorVehicleReplayable r;
    if (const Brenmor::Physics::PhysicActor* pChassis = Chassis()) {
        r.m_vPosition = pChassis->GetGlobalPosition();
        // through a rotation matrix, so the stored sign is the one the matrix gives
        r.m_qRotation = Brenmor::Math::Matrix34::FromQuaternion(pChassis->GetGlobalOrientation()).ToQuaternion();
    }
    r.m_hDirt = Brenmor::Math::FloatToHalf(m_car.m_fDirtRatio);
    r.m_hDamage = Brenmor::Math::FloatToHalf(m_car.m_fDamageRatio);
    return r;
}

void QorVehicleReplayElement::RecordPhysicsStep(float fTimeMs)
{
    // Without a chassis MakeSample would return a default pose, so no point is added rather than a
    // false one at the default position.
    if (IsSkipped() || m_Tracks.empty() || !Chassis())
        return;
    m_Tracks[0].AddPoint(MakeSample(), fTimeMs);
}

void QorVehicleReplayElement::ReplayPhysicsStep(float fTimeMs, float fLengthMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    QorVehicleReplayable s;
    m_Tracks[0].Sample(fLengthMs, fTimeMs, &s);
    if (m_car.m_pVehicleSDK)
        m_car.m_pVehicleSDK->Teleport(s.m_qRotation, s.m_vPosition);
    // Has to follow Teleport, because the camera view is computed from the chassis pose read back
    // from physics, not from the sample.
    UpdateFollowingCamera();
    m_car.m_fDirtRatio = s.Dirt();
    m_car.m_fDamageRatio = s.Damage();
}

void QorVehicleReplayElement::UpdateFollowingCamera()
{
    const Va2CameraModeMgr* pModes = Va2CameraModeMgr::s_pInstance;
    if (!pModes || pModes->GetTargetVehicle() != static_cast<Va2Vehicle*>(&m_car))
        return;
    Va2CameraMode* pMode = pModes->GetMode(pModes->GetCurrentModeIndex());
    if (!pMode)
        return;
    RecomputeCarView(*pMode);
    if (m_bFirstReplayStep) {
        pMode->Reset();
        m_bFirstReplayStep = false;
    }
}

void QorVehicleReplayElement::RecomputeCarView(Va2CameraMode& mode)
{
    auto* pChase = dynamic_cast<QorSpringCameraMode*>(&mode);
    const Brenmor::Physics::PhysicActor* pChassis = Chassis();
    if (!pChase || !pChassis)
        return;
    const Brenmor::Physics::PhysicsManager* pPhysics = Brenmor::Physics::PhysicsManager::s_pSingletonInstance;
    const float fStep = pPhysics ? pPhysics->GetStepSeconds() : Brenmor::Physics::PhysicsManager::kStepSeconds;
    pChase->ComputeCarViewMatrix(&m_car, fStep, pChassis->GetGlobalPose());
}

void QorVehicleReplayElement::OnStartReplay()
{
    if (auto* pHuman = Brenmor::GameServices::GetComponent<Va2HumanController>(m_car.GetOwner())) {
        pHuman->ResetInputs();
        // Read before control is switched off, since OnStopReplay restores this value; a
        // controller that was already disabled therefore stays disabled after the replay.
        m_bControlWasEnabled = pHuman->IsControlEnabled();
        pHuman->SetControlEnabled(false);
    }
    if (m_car.m_pVehicleSDK)
        m_car.m_pVehicleSDK->ResetDynamics();
    m_bFirstReplayStep = true;
    RepairAndSetBreakableDamage(false);
}

void QorVehicleReplayElement::OnStopReplay()
{
    if (auto* pHuman = Brenmor::GameServices::GetComponent<Va2HumanController>(m_car.GetOwner())) {
        pHuman->ResetInputs();
        pHuman->SetControlEnabled(m_bControlWasEnabled);
    }
    if (m_car.m_pVehicleSDK)
        m_car.m_pVehicleSDK->ResetDynamics();
    RepairAndSetBreakableDamage(true);
}

void QorVehicleReplayElement::RepairAndSetBreakableDamage(bool bEnabled)
{
    auto* pBreakables = Brenmor::GameServices::GetComponent<Va2VehicleBreakables>(m_car.GetOwner());
    // only when the switch changes, so parts are not repaired again for nothing
    if (!pBreakables || pBreakables->m_bActivateBreakable == bEnabled)
        return;
    // The repair runs on both changes of the switch, so the replay begins with whole parts and
    // live driving resumes with whole parts.
    pBreakables->RepairAllParts();
    pBreakables->m_bActivateBreakable = bEnabled;
}
