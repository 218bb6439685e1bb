// The game car's pad rumble (rough ground, wheel spin, sliding, the engine, water) and the
// tilt of its drawn body under acceleration, braking and in turns.
#include "game/vehicle/QorVehicleRumble.h"

#include <algorithm>
#include <cmath>

#include "game/enums/QorMenuEnums.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshComponent.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

namespace QorVehicleFeel {

// Limits v to 0-1 before scaling, so k is the strongest level a caller can get: Map(1.4, 0.5)
// gives 0.5 and Map(0.2, 0.5) gives 0.1.
float Map(float v, float k)
{
    return std::clamp(v, 0.f, 1.f) * k;
}

// Without shaders the tilt has full strength and none of the reductions below apply.
float TiltStrength(bool bHasShaders, float fMinMaxCompression, bool bTarmacTyres, int iCameraView)
{
    if (!bHasShaders)
        return 1.f;
    // Rises from 0 at a compression of 0.15 to 1 at 0.35. A value of 0.25 gives 0.5, which tarmac
    // tyres halve to 0.25.
    float fStrength = std::clamp((fMinMaxCompression - 0.15f) / 0.2f, 0.f, 1.f);
    if (bTarmacTyres)
        fStrength *= 0.5f;
    // These views cap the strength instead of scaling it, so a car that already tilts less than
    // the cap is unchanged.
    if (iCameraView == QorGameCameraViewId::Cockpit || iCameraView == QorGameCameraViewId::GoProCockpit2)
        fStrength = std::min(fStrength, 0.25f);
    else if (iCameraView == QorGameCameraViewId::Bonnet)
        fStrength = std::min(fStrength, 0.1f);
    return fStrength;
}

// Averages the newest accelerations of a ring buffer, where iNext is the slot to be written next.
// It walks backwards from there until about 0.15 s is covered or all the slots are used.
float LongitudinalTerm(const float* afAccel, const float* afTime, int iCount, int iNext)
{
    // An empty ring would otherwise divide by zero, both in the modulo and in the average.
    if (iCount <= 0)
        return 0.f;
    float fSum = 0.f;
    float fTime = 0.f;
    int iTaken = 0;
    int i = iNext;
    while (iTaken < iCount) {
        // Adding iCount before the modulo keeps the index from going negative: from slot 0 it
        // wraps to iCount - 1.
        i = (i + iCount - 1) % iCount;
        fSum += afAccel[i];
        fTime += afTime[i];
        ++iTaken;
        // With steps of 1/60 s the limit is reached after nine samples (0.15 s); lying just under
        // 0.15, it tolerates rounding in the sum.
        if (fTime >= 0.149f)
            break;
    }
    // An average of 10 m/s² gives the full value of 1, and 5 m/s² gives 0.5. The divisor is the
    // number of samples taken, which is at least one here.
    return std::clamp(fSum / static_cast<float>(iTaken) / 10.f, -1.f, 1.f);
}

// Builds a pure rotation from angles in radians, turning about X first and then about Y; two zero
// angles give the identity.
Math::Matrix34 EulerYX(float fY, float fX)
{
    const float sx = std::sin(fX), cx = std::cos(fX);
    const float sy = std::sin(fY), cy = std::cos(fY);
    Math::Matrix34 m;
    // columns of Rz(0) Ry(y) Rx(x)
    m.xAxis = {cy, 0.f, -sy};
    m.yAxis = {sx * sy, cx, cy * sx};
    m.zAxis = {cx * sy, -sx, cx * cy};
    m.translation = {0.f, 0.f, 0.f};
    return m;
}

// Roll turns about Y and pitch about X. Both grow with speed, so a standing car does not lean:
// roll reaches its full share at 100 km/h and pitch at 50. Braking with fLong = -0.8 at 25 km/h
// gives a pitch of 0.8 * 0.5 = 0.4 before strength and factor.
Math::Matrix34 TiltRotation(float fYawRate, float fLong, float fSpeedKmh, float fStrength, float fRollFactor,
                            float fPitchFactor)
{
    const float fRoll = -fYawRate * std::min(fSpeedKmh / 100.f, 1.f);
    const float fPitch = -fLong * std::min(fSpeedKmh / 50.f, 1.f);
    return EulerYX(fStrength * fRollFactor * fRoll, fStrength * fPitchFactor * fPitch);
}

} // namespace QorVehicleFeel

namespace {

constexpr uint32_t kRoughGroundFlags = 0x2001000u; // off-road ground and deep snow
constexpr uint8_t kNoPad = 255;

// Motors are numbered from 1, hence the index iMotor - 1. The car's own array keeps the strongest
// level requested, while the engine receives each request separately.
void Rumble(QorVehicle& car, int iMotor, float fLevel, int iPad)
{
    float& fFrame = car.m_afRumbleThisFrame[iMotor - 1];
    fFrame = std::max(fFrame, fLevel);
    if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
        pEngine->AddVibration(iMotor, fLevel, QorVehicleFeel::kRumbleDuration, static_cast<unsigned>(iPad));
}

// A finished race, its replay state or a replay on screen: the pad stays still.
bool RaceShowsNoDriving(const QorRace* pRace)
{
    return pRace && (pRace->GetState() == Va2Race::STATE_FINISHED || pRace->GetState() == QorRace::STATE_REPLAY ||
                     pRace->IsInReplay());
}

} // namespace

// Feeds the acceleration ring that UpdateBodyTilt averages. Going from 20.0 to 20.1 m/s in a step
// of 1/60 s stores 6 m/s².
int QorVehicle::AfterPhysicsStep(Game::GameContext& context)
{
    if (int iStatus = Va2Vehicle::AfterPhysicsStep(context))
        return iStatus;
    if (IsReplayPlaying() || !m_pVehicleSDK)
        return 0;
    const float fStep = Physics::PhysicsManager::GetInstance()->GetStepSeconds();
    const float fSpeed = m_pVehicleSDK->GetForwardSpeed();
    AccelerationSample& sample = m_aAccelerationHistory[m_iHistoryIndex];
    sample.fValue = (fSpeed - m_fPreviousForwardSpeed) / fStep;
    sample.fTime = fStep;
    // Advancing after the write leaves the index on the next slot to fill, which is where
    // LongitudinalTerm expects to start walking back.
    m_iHistoryIndex = (m_iHistoryIndex + 1) % kAccelerationHistory;
    m_fPreviousForwardSpeed = fSpeed;
    return 0;
}

void QorVehicle::UpdateBodyTilt()
{
    if (!m_pSurfaceFx || IsGhost())
        return;
    // Leaving here sets no new tilt, so the mesh keeps the one it was last given.
    if (const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
        pCameras && pCameras->GetTargetVehicle() == this && pCameras->GetCurrentModeIndex() == 1)
        return;

    float fMinCompression = 0.f;
    // The wheel with the smallest maximum compression decides the strength. Without a drive train
    // the value stays 0, which gives no tilt when shaders are present.
    if (m_pVehicleSDK && m_pVehicleSDK->m_pVehicle) {
        const Vehicle::PxVehicleWheelsSimData& sim = m_pVehicleSDK->m_pVehicle->mWheelsSimData;
        fMinCompression = sim.getSuspensionData(0).mMaxCompression;
        for (uint32_t i = 1; i < Vehicle::kWheelCount; ++i)
            fMinCompression = std::min(fMinCompression, sim.getSuspensionData(i).mMaxCompression);
    }
    const Va2PhysicWheel* pFrontLeft = m_pVehicleSDK ? m_pVehicleSDK->m_apWheels[0] : nullptr;
    const bool bTarmacTyres = pFrontLeft && pFrontLeft->m_iWheelType == 0;
    const float fStrength = QorVehicleFeel::TiltStrength(m_pShaders != nullptr, fMinCompression, bTarmacTyres,
                                                         m_pShaders ? m_pShaders->GetCameraView() : -1);

    float fYaw = 0.f, fLong = 0.f, fSpeedKmh = 0.f;
    // A replay takes its inputs from the surface effects object instead of live physics. Despite
    // their names, m_fSimulationValue holds the yaw rate and m_fReservedValue the longitudinal
    // term, as the live branch stores them.
    if (IsReplayPlaying()) {
        fYaw = m_pSurfaceFx->m_fSimulationValue;
        fLong = m_pSurfaceFx->m_fReservedValue;
        fSpeedKmh = m_pSurfaceFx->m_fSpeedKmh;
    } else {
        // The world angular velocity is turned into the chassis axes, so z is the turn about the
        // car's own up axis even on a slope.
        if (const Physics::PhysicActor* pChassis = m_pRigidBody ? m_pRigidBody->GetPhysicActor(0) : nullptr)
            fYaw = pChassis->GetGlobalPose().InverseRigid().TransformVector(pChassis->GetAngularVelocity()).z;
        fLong = QorVehicleFeel::LongitudinalTermOfRing(m_aAccelerationHistory, kAccelerationHistory, m_iHistoryIndex);
        m_pSurfaceFx->m_fSimulationValue = fYaw;
        m_pSurfaceFx->m_fReservedValue = fLong;
        fSpeedKmh = GetAbsForwardSpeed() * 3.6f;
    }

    const Math::Matrix34 tilt =
        QorVehicleFeel::TiltRotation(fYaw, fLong, fSpeedKmh, fStrength, m_fRollFactor, m_fPitchFactor);
    GameServices::Mesh* pMesh = m_pMesh ? m_pMesh : GameServices::GetComponent<GameServices::Mesh>(GetOwner());
    if (!pMesh)
        return;
    pMesh->SetBodyTilt(tilt);
    // The attached children get the same matrix as the mesh, so they lean together with the body.
    m_decorativeChildren.Apply(tilt);
}

void QorVehicle::UpdateRoughRoadRumble()
{
    const float fSpeedKmh = GetAbsForwardSpeed() * 3.6f;
    int iCount = 0;
    if (m_pVehicleSDK)
        for (const Va2PhysicWheel* pWheel : m_pVehicleSDK->m_apWheels)
            if (pWheel && !pWheel->m_stepResults.isInAir && (pWheel->m_uSurfaceMask & kRoughGroundFlags) != 0)
                ++iCount;
    // The negated comparison also stops a speed that is not a number.
    if (!(fSpeedKmh > QorVehicleFeel::kRumbleMinSpeedKmh) || iCount == 0)
        return;
    if (RaceShowsNoDriving(GetRecoveryRace()))
        return;
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    if (!pCameras || !pCameras->GetCurrentMode() || m_uPlayerIndex == kNoPad)
        return;
    // Levels grow with the number of wheels on rough ground: two wheels give motor 2 a level of
    // 0.275 and motor 1 a level of 0.25, four give 0.55 and 0.5.
    Rumble(*this, 2, static_cast<float>(iCount) * 0.55f * 0.25f, m_uPlayerIndex);
    Rumble(*this, 1, static_cast<float>(iCount) * 0.5f * 0.25f, m_uPlayerIndex);
}

void QorVehicle::UpdateDrivingRumble()
{
    const QorRace* pRace = GetRecoveryRace();
    if (!pRace || !m_pVehicleSDK || !IsLocallyControlled() || GetControl().GetIntValue() != Va2ControlKind::Human)
        return;
    if (pRace->GetState() == Va2Race::STATE_FINISHED || pRace->IsInReplay())
        return;
    constexpr int kPad = 0; // the local player's pad
    const float fForward = m_pVehicleSDK->GetForwardSpeed();
    const float fSpeedKmh = std::fabs(fForward) * 3.6f;
    float fLong = 0.f, fLat = 0.f;
    for (const Vehicle::PxWheelQueryResult& wheel : m_pVehicleSDK->m_wheelQueryResults) {
        // Longitudinal slip is summed with its sign, so opposite slips cancel out, whereas lateral
        // slip adds up by size.
        fLong += wheel.longitudinalSlip;
        fLat += std::fabs(wheel.lateralSlip);
    }
    auto both = [&](float fA, float fB) {
        if (fA > 0.f)
            Rumble(*this, 2, fA, kPad);
        if (fB > 0.f)
            Rumble(*this, 1, fB, kPad);
    };
    // wheel spin on firm ground or at low speed
    if ((m_pVehicleSDK->m_groundContact.uMaterialMask & kRoughGroundFlags) == 0 ||
        fSpeedKmh < QorVehicleFeel::kRumbleMinSpeedKmh) {
        // A slip sum of 2 gives g = 0.5, hence 0.25 on motor 2 and 0.15 on motor 1.
        const float g = std::clamp(std::fabs(fLong * 0.25f), 0.f, 1.f);
        both(QorVehicleFeel::Map(g, 0.5f), QorVehicleFeel::Map(g, 0.3f));
    }
    // sliding
    if (fSpeedKmh > QorVehicleFeel::kRumbleMinSpeedKmh) {
        const float h = std::clamp(std::fabs(fLat * 0.25f), 0.f, 1.f);
        both(QorVehicleFeel::Map(h, 0.46f), QorVehicleFeel::Map(h, 0.15f));
    }
    // the engine, stronger at high speed
    const Vehicle::PxVehicleDrive4W* pDrive = m_pVehicleSDK->m_pVehicle;
    // The maximum speed is tested before it divides; without a drive or a positive maximum this
    // share is 0.
    const float fMaxOmega = m_pVehicleSDK->m_engine.mMaxOmega;
    float e = pDrive && fMaxOmega > 0.f
                  ? QorVehicleFeel::Map(pDrive->mDriveDynData.getEngineRotationSpeed() / fMaxOmega, 0.15f)
                  : 0.f;
    // Adds nothing at 100 km/h, 0.075 at 150 and at most 0.15 from 200 on, so the engine level
    // never exceeds 0.3.
    if (fSpeedKmh >= 100.f)
        e += std::clamp((fSpeedKmh - 100.f) / 100.f * 0.15f, 0.f, 0.15f);
    bool bRayHit = false;
    for (const Vehicle::PxRaycastQueryResult& ray : m_pVehicleSDK->m_raycastResults)
        bRayHit = bRayHit || ray.hasBlock;
    // At least one suspension ray must hit something, so the engine is not felt while the car is
    // airborne.
    if (e > 0.f && bRayHit)
        Rumble(*this, 2, e, kPad);
    // water
    if (m_bInWater) {
        // Full strength is reached at 27 m/s; 13.5 m/s gives 0.25.
        const float w = QorVehicleFeel::Map(std::fabs(fForward) / 27.f, 0.5f);
        if (w > 0.f)
            Rumble(*this, 1, w, kPad);
    }
}
