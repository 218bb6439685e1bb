// Building the car's four-wheel vehicle at start from the drive's records, the four wheel
// components, the chassis rigid body and, in a race, the garage setup; tearing it down at
// stop; rebuilding it after a garage change; live suspension changes by wear.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ValueText.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "platform/vehicle/VehicleUpdate.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "runtime/racing/vehicle/Va2VehicleValueRanges.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

namespace {

// Drives started and not yet stopped in the process: the first opens the vehicle layer,
// the last closes it.
int s_iStartedDrives = 0;

bool IsEditMode()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext && pContext->IsEditMode();
}

} // namespace

int VA2VehicleSDK::Start(Game::GameContext& context)
{
    AddSettingListeners();
    if (m_bStarted)
        return 0; // a second start would leak the first build
    FindWheels();
    if (s_iStartedDrives++ == 0)
        Vehicle::PxInitVehicleSDK();
    Vehicle::PxVehicleSetBasisVectors({0.f, 0.f, 1.f}, {0.f, -1.f, 0.f});
    Vehicle::PxVehicleSetUpdateMode(Vehicle::PxVehicleUpdateMode::eVELOCITY_CHANGE);
    m_bStarted = true;

    m_pWheelsSimData = Vehicle::PxVehicleWheelsSimData::allocate(kWheelCount);
    for (Vehicle::PxRaycastQueryResult& r : m_raycastResults)
        r = Vehicle::PxRaycastQueryResult();
    for (Vehicle::PxWheelQueryResult& r : m_wheelQueryResults)
        r = Vehicle::PxWheelQueryResult();
    BuildFrictionTable();

    if (!m_pRigidBody)
        m_pRigidBody = GetComponent<GameServices::RigidBody>(GetOwner());
    m_pChassis = m_pRigidBody ? m_pRigidBody->GetPhysicActor(0) : nullptr;
    m_pGarageSetup = GetComponent<Va2GarageSetupInfos>(GetOwner());
    if (m_pChassis) {
        for (int i = 0; i < kWheelCount; ++i)
            m_avWheelPositions[i] = m_apWheels[i] ? m_apWheels[i]->GetOwner()->GetLocalTransform().translation
                                                  : Math::Vector3();
        m_pVehicle = Vehicle::PxVehicleDrive4W::allocate(kWheelCount);
        SetupVehicle(m_pGarageSetup, m_pVehicle);
        CreateTelemetry();
    } else {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "VA2VehicleSDK::Start", "VA2VehicleSDK::Start : the car has no chassis body");
    }
    m_fDistanceSinceManage = 0.f;
    m_fLastUpdateDistance = 0.f;
    return 0;
}

void VA2VehicleSDK::ReleaseBuiltDrive()
{
    // the friction table may be rebuilt on a drive that never started (a grip change from
    // the debug menu): it goes with the drive either way
    if (m_pFrictionPairs)
        m_pFrictionPairs->release();
    m_pFrictionPairs = nullptr;
    if (!m_bStarted)
        return;
    if (m_pVehicle)
        m_pVehicle->release();
    m_pVehicle = nullptr;
    if (m_pWheelsSimData)
        m_pWheelsSimData->free();
    m_pWheelsSimData = nullptr;
    if (m_pBatchQuery)
        m_pBatchQuery->release();
    m_pBatchQuery = nullptr;
    m_pChassis = nullptr;
    DestroyTelemetry();
    m_bStarted = false;
    if (--s_iStartedDrives == 0)
        Vehicle::PxCloseVehicleSDK();
}

int VA2VehicleSDK::Stop(Game::GameContext&)
{
    ReleaseBuiltDrive();
    RemoveSettingListeners();
    return 0;
}

void VA2VehicleSDK::SetupVehicle(Va2GarageSetupInfos* pGarage, Vehicle::PxVehicleDrive4W* pVehicle)
{
    if (!pVehicle || !m_pWheelsSimData || !m_pChassis)
        return;
    Vehicle::PxVehicleWheelsSimData& wheels = *m_pWheelsSimData;
    const bool bGarage = pGarage && pGarage->m_bInitialised && !IsEditMode();

    // 1-2: mass and centre of mass of the chassis; the garage's ride heights; sprung masses.
    const Math::Vector3 cm = m_pRigidBody ? m_pRigidBody->GetCenterOfMass() : Math::Vector3();
    // A body's mass has no car's bounds of its own: one no car has (a file's mass refused
    // leaves the body's 1 kg) gives the car a typical car's, so that it drives.
    const GameServices::Actor* pOwner = GetOwner();
    const float fMass = m_pRigidBody ? Va2KeepCarMass(*m_pRigidBody, pOwner ? pOwner->GetName().c_str() : "")
                                     : m_pChassis->GetMass();
    Math::Vector3 positions[kWheelCount];
    for (int i = 0; i < kWheelCount; ++i) {
        positions[i] = m_avWheelPositions[i];
        if (bGarage)
            positions[i].z = i < 2 ? pGarage->m_frontHeight.m_fValue : pGarage->m_rearHeight.m_fValue;
    }
    float afSprung[kWheelCount] = {};
    Vehicle::PxVehicleComputeSprungMasses(kWheelCount, positions, cm, fMass, 2, afSprung);

    // 8 (before the wheel data is copied): the garage's brake and handbrake torques.
    if (bGarage) {
        float fRear = 0.f, fFront = 0.f;
        pGarage->ComputeBrakeTorques(fRear, fFront);
        for (int i = 0; i < kWheelCount; ++i) {
            if (!m_apWheels[i])
                continue;
            Vehicle::PxVehicleWheelData& w = m_apWheels[i]->GetWheelData();
            w.mMaxBrakeTorque = i < 2 ? fFront : fRear;
            if (i >= 2)
                w.mMaxHandBrakeTorque = Core::ClampNotNegative(pGarage->m_handbrakeTorque.m_fValue);
        }
    }

    for (int i = 0; i < kWheelCount; ++i) {
        const bool bFront = i < 2;
        const bool bLeft = (i % 2) == 0;
        Vehicle::PxVehicleWheelData wheelData;
        Vehicle::PxVehicleTireData tire;
        Vehicle::PxVehicleSuspensionData susp;
        if (m_apWheels[i]) {
            wheelData = m_apWheels[i]->GetWheelData();
            tire = m_apWheels[i]->GetTireData();
            susp = m_apWheels[i]->GetSuspensionData();
        }
        // 3-6: suspension travel from the chassis pivot; garage springs and dampers; sprung
        // mass; a hair of camber; anti-roll bars.
        susp.mMaxCompression = m_fPivotToChassisOffset - positions[i].z + wheelData.mRadius;
        if (bGarage) {
            susp.mSpringStrength = (bFront ? pGarage->m_frontSpring : pGarage->m_rearSpring).m_fValue;
            susp.mSpringDamperRateCompression =
                (bFront ? pGarage->m_frontCompression : pGarage->m_rearCompression).m_fValue;
            susp.mExtensionDamperRate = (bFront ? pGarage->m_frontExtension : pGarage->m_rearExtension).m_fValue;
        }
        susp.mSprungMass = afSprung[i];
        susp.mCamberAtRest = 0.f;
        susp.mCamberAtMaxCompression = bLeft ? -0.001f : 0.001f;
        susp.mCamberAtMaxDroop = bLeft ? 0.001f : -0.001f;
        if (bGarage)
            susp.mAntiRollStiffness = (bFront ? pGarage->m_frontAntiroll : pGarage->m_rearAntiroll).m_fValue;
        else
            susp.mAntiRollStiffness = bFront ? m_fFrontAntiRollStrength : m_fRearAntiRollStrength;

        // 7: placement relative to the centre of mass.
        const Math::Vector3 offset = positions[i] - cm;
        wheels.setSuspTravelDirection(i, {0.f, 0.f, -1.f});
        wheels.setWheelCentreOffset(i, offset);
        wheels.setSuspForceAppPointOffset(i,
                                          {offset.x, offset.y, m_bOptimizeSuspensionHeight ? 0.2f : -cm.z});
        wheels.setTireForceAppPointOffset(i, {offset.x, offset.y, -cm.z});

        // 9: the blocks; each wheel's tyre uses its own block of the friction table (a type
        // the world does not have takes its first, rather than another wheel's block).
        wheels.setWheelData(i, wheelData);
        if (tire.mType >= static_cast<uint32_t>(m_iNbTyreTypes))
            tire.mType = 0;
        tire.mType += static_cast<uint32_t>(i * m_iNbTyreTypes);
        wheels.setTireData(i, tire);
        wheels.setSuspensionData(i, susp);
        m_afBaseMaxBrakeTorque[i] = wheels.getWheelData(i).mMaxBrakeTorque;
        TyreForceRecord& rec = m_tyreForces[i];
        rec.pOwner = this;
        rec.iWheel = i;
        rec.tire = wheels.getTireData(i);
    }
    // 10: sub-steps and the wheel extras.
    wheels.setSubStepCount(5.f, 10, 10);
    wheels.setExtraData(m_bWheelMassSimulation, m_fTireContactThreshold, m_fChassisToRoadFriction, 0.f,
                        m_fBoostMaxSpeedKmh / 3.6f);

    // 11-15: drive records; the garage's differential biases (at least 1) and final ratio.
    Vehicle::PxVehicleDriveSimData4W drive;
    Vehicle::PxVehicleDifferential4WData diff = m_diff;
    if (bGarage) {
        diff.mFrontBias = std::max(pGarage->m_frontDifferential.m_fValue, 1.f);
        diff.mRearBias = std::max(pGarage->m_rearDifferential.m_fValue, 1.f);
    }
    m_fBaseFrontRearSplit = diff.mFrontRearSplit;
    drive.setDiffData(diff);
    drive.setEngineData(m_engine);
    Vehicle::PxVehicleGearsData gears = m_gears;
    gears.mRatios[Vehicle::eNEUTRAL] = 0.f;
    Vehicle::PxVehicleAutoBoxData autoBox = m_autoBox;
    const uint32_t uForward = gears.mNbRatios > kFirstForwardGear ? gears.mNbRatios - kFirstForwardGear : 0;
    for (uint32_t g = 0; g < uForward; ++g) {
        autoBox.mUpRatios[kFirstForwardGear + g] = m_fAutoGearboxUpRatio;
        autoBox.mDownRatios[kFirstForwardGear + g] = m_fAutoGearboxDownRatio;
    }
    autoBox.mMinSpeedForFirstGear = m_fMinSpeedKmhBackToFirst / 3.6f;
    if (bGarage)
        gears.mFinalRatio = pGarage->ComputeFinalRatio(pGarage->m_maxSpeedKph.m_fValue);
    drive.setGearsData(gears);
    drive.setAutoBoxData(autoBox);
    drive.setClutchData(m_clutch);

    // 16: Ackermann geometry from the wheel positions.
    Vehicle::PxVehicleAckermannGeometryData ackermann;
    ackermann.mAccuracy = 1.f;
    ackermann.mFrontWidth = std::fabs(positions[1].x - positions[0].x);
    ackermann.mRearWidth = std::fabs(positions[3].x - positions[2].x);
    ackermann.mAxleSeparation = std::fabs(positions[0].y - positions[2].y);
    drive.setAckermannGeometryData(ackermann);

    // 17-19: the vehicle, its rays' filter data and the tyre model.
    for (int i = 0; i < kWheelCount; ++i)
        wheels.setWheelShapeMapping(i, -1);
    Physics::FilterData rayFilter;
    rayFilter.word0 = static_cast<uint32_t>(-5);
    rayFilter.word1 = static_cast<uint32_t>(-1);
    rayFilter.word2 = 0;
    rayFilter.word3 = 1;
    for (int i = 0; i < kWheelCount; ++i)
        wheels.setSceneQueryFilterData(i, rayFilter);
    wheels.setTireForceShaderFunction(&VA2VehicleSDK::ComputeTireForces);
    wheels.setTireForceBatchShaderFunction(&VA2VehicleSDK::ComputeTireForceBatch);
    for (int i = 0; i < kWheelCount; ++i)
        wheels.setTireForceShaderData(i, &m_tyreForces[i]);
    if (!pVehicle->setup(m_pChassis, wheels, drive, 0)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "VA2VehicleSDK::SetupVehicle",
                   "VA2VehicleSDK::SetupVehicle : the chassis body is not a moving body");
        return;
    }
    pVehicle->mDriveDynData.setUseAutoGears(m_bUseAutoGears);

    // 20: the top speed the gearing allows.
    const float fGearing = gears.mRatios[gears.mNbRatios - 1] * gears.mFinalRatio;
    const float fRadius = wheels.getWheelData(0).mRadius;
    m_fBuiltTopSpeed = fGearing > 0.f ? m_engine.mMaxOmega / fGearing * fRadius : 0.f;

    // 21: the chassis body's solver passes and sleep threshold.
    m_pChassis->SetSolverIterationCount(kChassisSolverIterations);
    m_pChassis->SetSleepThreshold(kChassisSleepThreshold);

    // 22-23: chassis inertia, downforce coefficients and the chassis and turbo blocks.
    m_pChassis->SetMassSpaceInertiaTensor(m_vInertiaTensor * fMass);
    m_chassis.mFrontAxleDistance = std::fabs(wheels.getWheelCentreOffset(0).y);
    m_chassis.mRearAxleDistance = std::fabs(wheels.getWheelCentreOffset(2).y);
    m_chassis.mAeroSaturationSpeed = m_fAeroSaturationSpeedKmh / 3.6f;
    PushAeroDownforce(m_fFrontAeroDownforceKg, m_chassis.mFrontDownforceCoefficient);
    PushAeroDownforce(m_fRearAeroDownforceKg, m_chassis.mRearDownforceCoefficient);
    pVehicle->setChassisData(m_chassis);
    pVehicle->setTurboData(m_turbo);
}

bool VA2VehicleSDK::RecreatePhysXVehicle(Va2GarageSetupInfos* pGarage)
{
    if (!m_bStarted || !m_pVehicle)
        return false;
    m_pVehicle->release();
    m_pVehicle = Vehicle::PxVehicleDrive4W::allocate(kWheelCount);
    SetupVehicle(pGarage, m_pVehicle);
    // the new vehicle starts with relaxed tyres
    for (bool& b : m_pVehicle->mDriveDynData.mWheelRestFlags)
        b = true;
    return true;
}

void VA2VehicleSDK::SetSuspensionDamping(int iWheel, float fExtension, float fCompression)
{
    if (!m_pVehicle || !m_pWheelsSimData || iWheel < 0 || iWheel >= kWheelCount)
        return;
    Vehicle::PxVehicleSuspensionData s = m_pWheelsSimData->getSuspensionData(iWheel);
    s.mExtensionDamperRate = fExtension;
    s.mSpringDamperRateCompression = fCompression;
    m_pWheelsSimData->setSuspensionData(iWheel, s);
    m_pVehicle->mWheelsSimData.setSuspensionData(iWheel, s);
}

void VA2VehicleSDK::SetSpringStrength(int iWheel, float fStrength)
{
    if (!m_pVehicle || !m_pWheelsSimData || iWheel < 0 || iWheel >= kWheelCount)
        return;
    Vehicle::PxVehicleSuspensionData s = m_pWheelsSimData->getSuspensionData(iWheel);
    s.mSpringStrength = fStrength >= 1.f ? fStrength : 1.f; // NaN gives 1 as well
    m_pWheelsSimData->setSuspensionData(iWheel, s);
    m_pVehicle->mWheelsSimData.setSuspensionData(iWheel, s);
}

uint32_t VA2VehicleSDK::GetCurrentGear() const
{
    if (!m_pVehicle)
        return Vehicle::eNEUTRAL;
    if (m_bHoldGear)
        return Vehicle::eTHIRD;
    return m_pVehicle->mDriveDynData.getCurrentGear();
}
