#include "runtime/racing/vehicle/Va2VehicleDriveInputs.h"

#include <algorithm>
#include <cmath>

#include "platform/object/Actor.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

// The pull moves the steering toward one side and keeps the sign it had before the step.
float PullToward(float s, float gf, bool bPositive)
{
    const float fOffset = bPositive ? 0.33f * gf : -0.33f * gf;
    const bool bWithPull = bPositive ? s >= 0.f : s <= 0.f;
    const float fScaled = s * (bWithPull ? 1.f + gf : 1.f - gf) + fOffset;
    const bool bUpperHalf = bPositive ? s >= 0.f : s > 0.f;
    return bUpperHalf ? std::clamp(fScaled, 0.f, 1.f) : std::clamp(fScaled, -1.f, 0.f);
}

} // namespace

float Va2VehicleDriveInputs::YawRateAssist(float x)
{
    if (!m_pVehicleSDK || !m_pVehicleSDK->m_pVehicle)
        return x;
    const float v = m_pVehicleSDK->GetForwardSpeed();
    if (std::fabs(v) < 0.1f)
        return x;
    const float fTop = m_pVehicleSDK->GetTopSpeed();
    const float fLimit = m_pVehicleSDK->m_pInputFilter
                             ? Va2InputFilter::EvaluateCurve(m_pVehicleSDK->m_pInputFilter->m_speedCurve,
                                                             fTop > 0.f ? std::fabs(v) / fTop : 0.f)
                             : 1.f;
    const float fRadius = x == 0.f ? -3.4028235e38f : -(4.f / std::tan(0.6f * 1.5f * x));
    float e = v / fRadius - m_pVehicleSDK->m_pVehicle->m_vLocalAngularVelocity.z;
    if (v <= 0.f)
        e = -e;
    m_fAssistErrorSum += e;
    m_fAssistPreviousError = e;
    return std::clamp(-3.f * e, -fLimit, fLimit);
}

void Va2VehicleDriveInputs::Update(float dt)
{
    if (!m_pVehicleSDK || !m_pVehicleSDK->m_pVehicle)
        return;
    const GameServices::Actor* pOwner = m_pVehicleSDK->GetOwner();
    Va2HumanController* pHuman = GameServices::GetComponent<Va2HumanController>(pOwner);
    if (!pHuman)
        return;
    Va2VirtualController* pAI = GameServices::GetComponent<Va2VirtualController>(pOwner);
    const Va2Vehicle* pVehicle = pHuman->GetVehicle();
    const int iControl = pVehicle ? pVehicle->GetControl().GetIntValue() : Va2ControlKind::Human;
    if (iControl == Va2ControlKind::Network)
        return;
    const bool bUseAI = pAI && iControl != Va2ControlKind::Human;

    Va2InputFilter* pFilter = m_pVehicleSDK->m_pInputFilter;
    // A disabled controller passes none of the player's input. The braking filter that holds
    // or stops the car between race phases is not the player's: its brake, its handbrake and
    // the pedal it brakes with in reverse still reach the drive.
    const bool bPlayerInput = pHuman->IsControlEnabled();
    auto* pBraking = bPlayerInput ? nullptr : dynamic_cast<Va2BrakingInputFilter*>(pFilter);
    float fSteer = 0.f, fAccel = 0.f, fBrake = 0.f, fHandbrake = 0.f;
    if (bUseAI) {
        const float fThrottleBrake = pAI->GetThrottleBrake();
        fAccel = fThrottleBrake >= 1.f ? 1.f : 0.f;
        fBrake = fThrottleBrake < 0.f ? 1.f : 0.f;
        fHandbrake = pAI->GetHandbrake();
    } else if (pFilter && bPlayerInput) {
        fSteer = pFilter->GetSteering();
        fAccel = pFilter->GetAccelerator();
        fBrake = pFilter->GetBrake();
        fHandbrake = pFilter->GetHandbrake();
    } else if (pBraking) {
        // once the car is at rest the filter's accelerator is the player's pedal again
        fAccel = pBraking->m_bStopped ? 0.f : pBraking->GetAccelerator();
        fBrake = pBraking->GetBrake();
        fHandbrake = pBraking->GetHandbrake();
    }
    m_bAiDriving = bUseAI;
    m_fAiAccelerator = bUseAI ? fAccel : 0.f;
    // The pedals that reach the drive are the car's longitudinal drive input, as the AI's
    // controller writes its own (skid marks read whether the car brakes).
    if (!bUseAI && pHuman->GetVehicle()) {
        const float fPedals = fAccel - fBrake;
        pHuman->GetVehicle()->m_fThrottleBrakeInput = fPedals >= 1.f ? 1.f : (fPedals < 0.f ? -1.f : 0.f);
    }

    Vehicle::PxVehicleDrive4W& drive = *m_pVehicleSDK->m_pVehicle;
    Vehicle::PxVehicleDriveDynData& dyn = drive.mDriveDynData;
    const float v = drive.computeForwardSpeed();

    // The hold is not cancelled when its condition lapses: the time counted so far is kept.
    auto hold = [&](uint32_t uGear) {
        if (!m_bHoldRunning) {
            m_bHoldRunning = true;
            m_fHoldTime = 0.f;
            return;
        }
        m_fHoldTime += dt;
        if (m_fHoldTime > kReverseHoldTime) {
            dyn.setTargetGear(uGear);
            m_bHoldRunning = false;
        }
    };
    if (m_bManualGearbox) {
        dyn.setAnalogInput(kToggleInput, std::fabs(v) < 6.f && fAccel < 0.1f ? 1.f : 0.f);
        m_bReverseEngaged = false;
    } else {
        m_bReverseEngaged = dyn.getCurrentGear() == Vehicle::eREVERSE;
        if (!m_bReverseEngaged) {
            dyn.setAnalogInput(kToggleInput, fBrake > 0.75f && fAccel < 0.25f ? 1.f : 0.f);
            if (m_bAutoReverse && fBrake > 0.75f && v < 0.1f)
                hold(Vehicle::eREVERSE);
        } else {
            dyn.setAnalogInput(kToggleInput, fAccel > 0.75f && fBrake < 0.25f ? 1.f : 0.f);
            if (fAccel > 0.75f && v > -0.1f)
                hold(Vehicle::eNEUTRAL);
        }
    }

    float s;
    if (bUseAI) {
        s = -pAI->GetSteering();
        if (s <= kAiSteerMin)
            s = kAiSteerMin;
        else if (s >= kAiSteerMax)
            s = kAiSteerMax;
    } else {
        s = fSteer;
        if (m_iSteeringAssist == 1 && pFilter && bPlayerInput)
            s = YawRateAssist(s);
    }

    const float f = m_fPullStrength;
    if (f > 0.f) {
        const float gf = m_fPullAmount * f;
        if (m_bPullPositive)
            s = PullToward(s, gf, true);
        if (m_bPullNegative)
            s = PullToward(s, gf, false);
    }

    const float fBrakeScale = m_bFullForceBrakes ? 1.f : 0.25f;
    if (m_bReverseEngaged) {
        // In reverse the accelerator pedal brakes and the brake pedal drives backwards.
        if (m_bDriveAccelerator)
            dyn.setAnalogInput(Vehicle::eANALOG_INPUT_ACCEL, fBrake);
        dyn.setAnalogInput(Vehicle::eANALOG_INPUT_BRAKE, fAccel * fBrakeScale);
    } else {
        if (m_bDriveAccelerator)
            dyn.setAnalogInput(Vehicle::eANALOG_INPUT_ACCEL, fAccel);
        dyn.setAnalogInput(Vehicle::eANALOG_INPUT_BRAKE, fBrake * fBrakeScale);
    }
    dyn.setAnalogInput(Vehicle::eANALOG_INPUT_STEER_LEFT, 0.f);
    dyn.setAnalogInput(Vehicle::eANALOG_INPUT_STEER_RIGHT, -s);
    dyn.setAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE, fHandbrake * fBrakeScale);
    m_fElapsedTime += dt;
}
