// Motion of the car's drive used by the vehicle component, the controllers and force
// feedback: teleport, reset, speed and the per-wheel summaries.
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

namespace {

bool IsFinite(const Math::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Math::Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

} // namespace

void VA2VehicleSDK::Teleport(Math::Quaternion& orientation, const Math::Vector3& position)
{
    // Judged as given: an orientation that is not a number, or has no length, is refused rather
    // than replaced by some other one.
    const bool bPositionOk = IsFinite(position);
    const bool bOrientationOk = IsFinite(orientation);
    const float fLength = std::sqrt(orientation.x * orientation.x + orientation.y * orientation.y +
                                    orientation.z * orientation.z + orientation.w * orientation.w);
    if (bOrientationOk && fLength > 0.f && std::isfinite(fLength))
        orientation = Math::Quaternion(orientation.x / fLength, orientation.y / fLength, orientation.z / fLength,
                                       orientation.w / fLength);
    const float fMagnitudeError =
        std::fabs(std::sqrt(orientation.x * orientation.x + orientation.y * orientation.y +
                            orientation.z * orientation.z + orientation.w * orientation.w) -
                  1.f);
    if (!bPositionOk || !bOrientationOk || !(fMagnitudeError < 0.01f)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "VA2VehicleSDK::Teleport", "VA2VehicleSDK::Teleport : invalid teleport input");
        if (!bPositionOk)
            QMU_LOG_FN(Core::LOG_ERROR, 0, "VA2VehicleSDK::LogTeleportError",
                       "VA2VehicleSDK::Teleport : position is not finished");
        if (!bOrientationOk)
            QMU_LOG_FN(Core::LOG_ERROR, 0, "VA2VehicleSDK::LogTeleportError",
                       "VA2VehicleSDK::Teleport : orientation is not finished");
        else if (!(fMagnitudeError < 0.01f))
            QMU_LOG_FN(Core::LOG_ERROR, 0, "VA2VehicleSDK::LogTeleportError",
                       "VA2VehicleSDK::Teleport : orientation has a magnitude issue : %f must be < %f",
                       double(fMagnitudeError), 0.01);
        return;
    }
    Physics::PhysicActor* pChassis = m_pVehicle ? m_pVehicle->getRigidDynamicActor() : nullptr;
    if (!pChassis)
        return;
    pChassis->SetLinearVelocity(Math::Vector3());
    pChassis->SetAngularVelocity(Math::Vector3());
    pChassis->ClearForces();
    pChassis->SetGlobalPose(orientation, position);
}

void VA2VehicleSDK::ResetDynamics()
{
    // The body stops even before the drive is built (a car placed while it starts).
    if (Physics::PhysicActor* pBody = m_pRigidBody ? m_pRigidBody->GetPhysicActor() : nullptr) {
        pBody->SetLinearVelocity(Math::Vector3());
        pBody->SetAngularVelocity(Math::Vector3());
    }
    if (!m_pVehicle)
        return;
    // A broken gearbox (hold gear) keeps the gear it is stuck in: no neutral, no rest state.
    if (!m_bHoldGear)
        m_pVehicle->mDriveDynData.forceGearChange(Vehicle::eNEUTRAL);
    m_pVehicle->mDriveDynData.setEngineRotationSpeed(0.f);
    m_pVehicle->mDriveDynData.mTurboSpeed = 0.f;
    for (uint32_t i = 0; i < Vehicle::kWheelCount; ++i)
        m_pVehicle->mWheelsDynData.setWheelRotationSpeed(i, 0.f);
    if (!m_bHoldGear)
        m_pVehicle->setToRestState();
}

float VA2VehicleSDK::GetForwardSpeed() const
{
    return m_pVehicle ? m_pVehicle->computeForwardSpeed() : 0.f;
}

float VA2VehicleSDK::GetAverageLateralSlip() const
{
    float fSum = 0.f;
    for (const Va2PhysicWheel* pWheel : m_apWheels)
        if (pWheel)
            fSum += std::fabs(pWheel->m_stepResults.lateralSlip);
    return 0.25f * fSum;
}

bool VA2VehicleSDK::IsEngineAtLimiter() const
{
    if (!m_pVehicle)
        return false;
    return m_pVehicle->mDriveDynData.getEngineRotationSpeed() >
           1.01f * m_pVehicle->mDriveSimData.getEngineData().mMaxOmega;
}

bool VA2VehicleSDK::AreAllWheelsInAir() const
{
    for (const Va2PhysicWheel* pWheel : m_apWheels)
        if (pWheel && !pWheel->m_stepResults.isInAir)
            return false;
    return true;
}

float VA2VehicleSDK::GetTopSpeed() const
{
    if (m_bStarted && m_pVehicle)
        return m_fBuiltTopSpeed;
    const float fGearing = GetTopGearRatio() * m_gears.mFinalRatio;
    const float fRadius = m_apWheels[0] ? m_apWheels[0]->GetWheelRadius() : 0.f;
    // no usable gearing means no top speed rather than an infinite one
    return fGearing > 0.f ? m_engine.mMaxOmega / fGearing * fRadius : 0.f;
}
