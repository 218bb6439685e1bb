// The running side of the car's drive, one car's part: suspension rays before each physics
// step; after it the inputs, brakes with ABS, grip factors, handbrake split, steering
// torque, surface drag and aquaplaning, the vehicle update and the wheels' feedback; once
// per frame the wheel actors, ground scrape, surface drag, engine stop and the
// broken-gearbox hold. The step hooks that run these for several cars at once are in
// VA2VehicleSDKStepHooks.cpp.
#include <algorithm>
#include <cmath>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "platform/vehicle/VehicleUpdate.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;

bool VA2VehicleSDK::PreFilterSuspensionRaycast(const Physics::FilterData&, const Physics::FilterData& shapeFilter)
{
    return shapeFilter.word0 == 0 || shapeFilter.word0 == 6;
}

Physics::PhysicsScene* VA2VehicleSDK::PrepareSuspensionRays()
{
    if (!m_pChassis || !m_pVehicle || !m_pVehicle->getRigidDynamicActor())
        return nullptr;
    if (m_pChassis->IsSleeping())
        m_pChassis->WakeUp();
    Physics::PhysicsScene* pScene = m_pChassis->GetScene();
    if (!pScene)
        return nullptr;
    if (!m_pBatchQuery)
        m_pBatchQuery = Vehicle::PxBatchQuery::create(pScene, &VA2VehicleSDK::PreFilterSuspensionRaycast);
    Math::Matrix34 cmPose = m_pChassis->GetCMassLocalPose();
    const Math::Vector3 cmPosition = cmPose.translation;
    cmPose = Math::Matrix34();
    cmPose.translation = cmPosition;
    m_pChassis->SetCMassLocalPose(cmPose);
    return pScene;
}

void VA2VehicleSDK::CastSuspensionRays()
{
    Vehicle::PxVehicleDrive4W* apVehicles[1] = {m_pVehicle};
    Vehicle::PxVehicleSuspensionRaycasts(m_pBatchQuery, 1, apVehicles, kWheelCount, m_raycastResults,
                                         Vehicle::eSTATIC | Vehicle::ePREFILTER);
}

Physics::PhysicsScene* VA2VehicleSDK::GetDriveScene() const
{
    if (!m_pChassis || !m_pVehicle || !m_pVehicle->getRigidDynamicActor() || !m_pFrictionPairs)
        return nullptr;
    return m_pChassis->GetScene();
}

void VA2VehicleSDK::StepDrive(float dt)
{
    m_driveInputs.Update(dt);
    ApplyBrakes();
    const float s = m_pVehicle->computeForwardSpeed();
    UpdateGripFactors(s);
    UpdateHandbrakeSplit();
    const float fTopSpeed = GetTopSpeed();
    const float r = fTopSpeed > 0.f ? std::fabs(s) / fTopSpeed : 0.f;
    const float v = m_pChassis->GetLinearVelocity().Length();

    bool bAnyHit = false;
    for (const Vehicle::PxRaycastQueryResult& hit : m_raycastResults)
        bAnyHit |= hit.hasBlock;
    if (bAnyHit) {
        // Yaw torque that helps the car turn, shaped by the filter's speed curve.
        float fSteer = 0.f, fScale = 0.f;
        if (m_pInputFilter) {
            fSteer = m_pInputFilter->GetRawSteering();
            if (m_pVehicle->mDriveDynData.getCurrentGear() == Vehicle::eREVERSE)
                fSteer = -fSteer;
            // the curve's value at the speed ratio, not the ratio scaled by it
            fScale = Va2InputFilter::EvaluateCurve(m_pInputFilter->m_speedCurve, r) * m_fTorqueFactor;
        }
        if (v < 0.1f)
            fScale *= v / 0.1f;
        if (fSteer * fScale != 0.f)
            m_pChassis->AddTorque({0.f, 0.f, -fSteer * fScale});
        // Drag of the ground against the direction of motion.
        const Math::Vector3 vel = m_pChassis->GetLinearVelocity();
        const float fLength = vel.Length();
        if (fLength > 0.f && m_fSurfaceDragCoefficient > 0.f)
            m_pChassis->AddForce(vel * (-s * s * m_fSurfaceDragCoefficient / fLength));
    }
    float fFriction = 1.f;
    if (m_bAquaplaning) {
        const float fFull = m_fFullAquaplaningSpeedKmh / 3.6f;
        const float x = fFull > 0.f ? std::pow(std::fabs(s) / fFull, 4.f) : 1.f;
        fFriction = 1.f - std::min(x, 0.8f);
    }
    for (TyreForceRecord& rec : m_tyreForces)
        rec.fFrictionFactor = fFriction;

    Vehicle::PxVehicleDrive4W* apVehicles[1] = {m_pVehicle};
    Vehicle::PxVehicleWheelQueryResult results[1] = {{m_wheelQueryResults, kWheelCount}};
    Vehicle::PxVehicleUpdates(dt, m_pChassis->GetScene()->GetGravity(), *m_pFrictionPairs, 1, apVehicles, results);
}

void VA2VehicleSDK::FinishDriveStep()
{
    for (int i = 0; i < kWheelCount; ++i) {
        Va2PhysicWheel* pWheel = m_apWheels[i];
        if (!pWheel)
            continue;
        pWheel->m_stepResults = m_wheelQueryResults[i];
        // assigned straight from the hit or a fresh one: a conditional expression would
        // build a temporary copy first (this runs on the main thread for every car)
        if (m_raycastResults[i].hasBlock)
            pWheel->m_raycastHit = m_raycastResults[i].block;
        else
            pWheel->m_raycastHit = Vehicle::PxRaycastHit();
        pWheel->ApplySuspensionHit();
    }
    UpdateGroundContact();
    m_fDistanceSinceManage += (m_pChassis->GetGlobalPosition() - m_vChassisPositionBeforeStep).Length();
}

void VA2VehicleSDK::ApplyBrakes()
{
    const Vehicle::PxVehicleDriveDynData& dyn = m_pVehicle->mDriveDynData;
    const float b = dyn.getAnalogInput(Vehicle::eANALOG_INPUT_BRAKE);
    const float h = dyn.getAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE);
    const float fForward = m_pVehicle->computeForwardSpeed();
    for (int i = 0; i < kWheelCount; ++i) {
        // a wheel held by the handbrake keeps what it has
        if (h > 0.f && m_apWheels[i] && m_apWheels[i]->GetMaxHandBrakeTorque() > 0.f)
            continue;
        const float fBase = m_afBaseMaxBrakeTorque[i];
        if (m_driveInputs.m_iAbs == 0) {
            m_afBrakeForce[i] = b * fBase;
            continue;
        }
        Vehicle::PxVehicleWheelsSimData& wheels = m_pVehicle->mWheelsSimData;
        float fMaxTorque = fBase;
        if (b == 0.f) {
            m_afBrakeForce[i] = 0.f;
        } else {
            // Slip measured against the way the car rolls; a wheel locking past the axle's
            // bias loses a tenth of its torque per unit of excess, per step.
            const float fSlip = fForward < 0.f ? m_wheelQueryResults[i].longitudinalSlip
                                               : -m_wheelQueryResults[i].longitudinalSlip;
            const float fBias = i < 2 ? m_fAbsFrontBias : m_fAbsRearBias;
            const float x = std::clamp(wheels.getWheelData(i).mMaxBrakeTorque * (1.f - (fSlip - fBias) * 0.1f),
                                       fBase / 100.f, fBase);
            fMaxTorque = x;
            m_afBrakeForce[i] = b * x;
        }
        wheels.setWheelMaxBrakeTorque(i, fMaxTorque);
    }
}

void VA2VehicleSDK::UpdateGripFactors(float fForwardSpeed)
{
    const float fTop = GetTopSpeed();
    const float a = fTop > 0.f ? fForwardSpeed * fForwardSpeed / (fTop * fTop) : 0.f;
    for (int i = 0; i < kWheelCount; ++i) {
        TyreForceRecord& rec = m_tyreForces[i];
        if (i < 2) {
            rec.fLongitudinalFactor = m_fAeroFrontLongitudinalGrip * a + m_fFrontLongitudinalGrip;
            rec.fLateralFactor = m_fAeroFrontLateralGrip * a + m_fFrontLateralGrip;
        } else {
            rec.fLongitudinalFactor = m_fAeroRearLongitudinalGrip * a + m_fRearLongitudinalGrip;
            rec.fLateralFactor = m_fAeroRearLateralGrip * a + m_fRearLateralGrip;
        }
    }
}

void VA2VehicleSDK::UpdateHandbrakeSplit()
{
    // The handbrake sends the whole drive to the front so the locked rear can slide.
    m_pVehicle->mDriveSimData.setDiffFrontRearSplit(
        m_pVehicle->mDriveDynData.getAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE) > 0.f ? 1.f : m_fBaseFrontRearSplit);
}

void VA2VehicleSDK::UpdateGroundContact()
{
    Math::Vector3 vPos, vNormal;
    float fHeight = 0.f, fDistance = 0.f;
    uint32_t uMask = 0;
    int iHits = 0;
    for (const Vehicle::PxRaycastQueryResult& r : m_raycastResults) {
        if (!r.hasBlock)
            continue;
        ++iHits;
        vPos += r.block.position;
        vNormal += r.block.normal;
        fHeight += r.block.position.z;
        fDistance += r.block.distance;
        uMask = std::max(uMask, Physics::PxSceneWrapper::ProcessRaycastHitMaterialMask(r.block, r.block.queryFilterData.word1));
    }
    if (iHits == kWheelCount) {
        m_groundContact.vMeanPosition = vPos * 0.25f;
        m_groundContact.vMeanNormal = vNormal * 0.25f;
        m_groundContact.uMaterialMask = uMask;
        m_groundContact.fMeanHeight = fHeight * 0.25f;
        m_groundContact.fMeanDistance = fDistance * 0.25f;
    } else {
        m_groundContact.vMeanPosition = m_pChassis->GetGlobalPosition();
    }
}

void VA2VehicleSDK::UpdateSurfaceDrag()
{
    m_fSurfaceDragCoefficient = 0.f;
    const Va2WorldPhysic* pWorld = Va2WorldPhysic::s_pInstance;
    if (!pWorld)
        return;
    for (const Vehicle::PxWheelQueryResult& r : m_wheelQueryResults)
        if (r.tireSurfaceType < 0 || r.tireSurfaceType >= static_cast<int32_t>(Vehicle::kMaxSurfaceTypes))
            return;
    // One surface under three or four of the four wheels takes the whole drag. Counted wheel
    // against wheel: no count per surface type to clear and search every frame.
    static_assert(kWheelCount == 4, "three of four wheels can share only one surface");
    for (int i = 0; i < 2; ++i) { // a surface under three wheels is under the first or the second
        const int32_t iSurface = m_wheelQueryResults[i].tireSurfaceType;
        int iCount = 0;
        for (const Vehicle::PxWheelQueryResult& r : m_wheelQueryResults)
            iCount += r.tireSurfaceType == iSurface ? 1 : 0;
        if (iCount >= 3) {
            m_fSurfaceDragCoefficient = pWorld->GetSurfaceRollingDamping(iSurface);
            return;
        }
    }
    // Wheels split two and two (or more ways): the mean drag of the four wheels' surfaces,
    // so each wheel pulls with its own ground.
    float fSum = 0.f;
    for (const Vehicle::PxWheelQueryResult& r : m_wheelQueryResults)
        fSum += std::max(pWorld->GetSurfaceRollingDamping(r.tireSurfaceType), 0.f);
    m_fSurfaceDragCoefficient = fSum * 0.25f;
}

void VA2VehicleSDK::UpdateGroundScrape()
{
    Vehicle::PxVehicleWheelsDynData& wd = m_pVehicle->mWheelsDynData;
    float fSum = 0.f;
    for (float f : wd.mSuspOverCompression)
        fSum += f;
    m_fGroundScrapeAmount = fSum;
    if (!(fSum > 0.f))
        return;
    const Math::Vector3 cm = m_pChassis ? m_pChassis->GetCMassLocalPose().translation : Math::Vector3();
    float x = 0.f, y = 0.f;
    for (int i = 0; i < kWheelCount; ++i) {
        const Math::Vector3& o = m_pVehicle->mWheelsSimData.getWheelCentreOffset(i);
        x += o.x * wd.mSuspOverCompression[i];
        y += o.y * wd.mSuspOverCompression[i];
    }
    m_vGroundScrapePoint = {x / fSum + cm.x, y / fSum + cm.y, m_fPivotToChassisOffset};
    for (float& f : wd.mSuspOverCompression)
        f = 0.f;
}

void VA2VehicleSDK::UpdateWheelActors()
{
    const Math::Vector3 p = m_pChassis ? m_pChassis->GetCMassLocalPose().translation : Math::Vector3();
    for (int i = 0; i < kWheelCount; ++i) {
        Va2PhysicWheel* pWheel = m_apWheels[i];
        if (!pWheel)
            continue;
        const Math::Vector3 position = p + m_pVehicle->mWheelsSimData.getWheelCentreOffset(i) -
                                       m_pVehicle->mWheelsSimData.getSuspTravelDirection(i) *
                                           m_wheelQueryResults[i].suspJounce;
        pWheel->SetPosition(position);
        pWheel->SetVisualRotation({m_pVehicle->mWheelsDynData.getWheelRotationAngle(i), 0.f,
                                   m_wheelQueryResults[i].steerAngle});
    }
}

int VA2VehicleSDK::Manage(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0; // the level is open in the editor: the car is not driven
    WriteBackRatioSettings();
    DrawCurves();
    if (m_pVehicle && m_pVehicle->getRigidDynamicActor()) {
        UpdateWheelActors();
        UpdateGroundScrape();
    }
    UpdateSurfaceDrag();
    for (TyreForceRecord& rec : m_tyreForces) {
        rec.fLastAligningMoment *= 0.9f;
        rec.fLastTireFriction *= 0.9f;
    }
    // A stopped engine stays stopped over the steps until the next frame: the drive's idle
    // control would otherwise start it again.
    bool bEngineOff = false;
    if (m_pVehicle && m_bEngineStop) {
        m_pVehicle->mDriveDynData.setEngineRotationSpeed(0.f);
        m_pVehicle->mDriveDynData.mTurboSpeed = 0.f;
        bEngineOff = true;
    }
    if (m_pVehicle && m_bHoldGear && m_pInputFilter) {
        // A broken gearbox: neutral with the engine stopped off the throttle, third on it.
        // The throttle is the driver's, whoever drives: an AI-driven car (the player's car
        // handed to its AI driver among them) keeps a filter whose pedal rests at 0.
        const float fThrottle =
            m_driveInputs.m_bAiDriving ? m_driveInputs.m_fAiAccelerator : m_pInputFilter->GetAccelerator();
        uint32_t uWanted = Vehicle::eTHIRD;
        if (!(fThrottle > 0.f)) {
            m_pVehicle->mDriveDynData.setEngineRotationSpeed(0.f);
            m_pVehicle->mDriveDynData.mTurboSpeed = 0.f;
            uWanted = Vehicle::eNEUTRAL;
            bEngineOff = true;
        }
        if (m_pVehicle->mDriveDynData.getCurrentGear() != uWanted)
            m_pVehicle->mDriveDynData.forceGearChange(uWanted);
    }
    if (m_pVehicle)
        m_pVehicle->mDriveDynData.setEngineRunning(!bEngineOff);
    m_fLastUpdateDistance = m_fDistanceSinceManage;
    m_fDistanceSinceManage = 0.f;
    return 0;
}
