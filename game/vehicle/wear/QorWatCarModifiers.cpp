#include "game/vehicle/wear/QorWatCarModifiers.h"

#include <algorithm>

#include "game/hud/QorHUD.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

namespace {

constexpr float kBroken = 1.f;            // a sum from which the part no longer works
constexpr float kRadioMended = 0.5f;      // electronics below this work again
constexpr float kSteeringPullFrom = 0.6f; // a worn steering starts to pull
constexpr float kSteeringPullStrong = 0.8f;
constexpr float kMaxPull = 3.f;

} // namespace

void QorWatCarModifiers::Init(VA2VehicleSDK* pVehicleSDK, const Values& values)
{
    if (!pVehicleSDK)
        return;
    m_pVehicleSDK = pVehicleSDK;
    const Va2VehicleDriveInputs& inputs = pVehicleSDK->m_driveInputs;
    m_bSavedManualGearbox = inputs.m_bManualGearbox;
    m_bSavedAutoReverse = inputs.m_bAutoReverse;
    m_bSavedDriveAccelerator = inputs.m_bDriveAccelerator;
    m_fBaseFrontAeroDownforce = pVehicleSDK->GetFrontAeroDownforce();
    m_fBaseRearAeroDownforce = pVehicleSDK->GetRearAeroDownforce();
    m_fBasePeakTorque = pVehicleSDK->GetEnginePeakTorque();
    m_fBaseGearboxSwitchTime = pVehicleSDK->GetGearboxSwitchTime();
    std::fill(std::begin(m_afSums), std::end(m_afSums), 0.f);
    std::fill(std::begin(m_afAppliedSums), std::end(m_afAppliedSums), 0.f);
    m_bSteerSide = false;
    m_values = values;
}

void QorWatCarModifiers::Accumulate(int iType, float fAmount)
{
    if (iType >= 0 && iType < kTypeCount)
        m_afSums[iType] += fAmount;
}

void QorWatCarModifiers::ApplyChanges()
{
    for (int iType = 0; iType < kTypeCount; ++iType) {
        if (m_afSums[iType] != m_afAppliedSums[iType]) {
            Apply(iType, false);
            m_afAppliedSums[iType] = m_afSums[iType];
        }
        m_afSums[iType] = 0.f;
    }
}

void QorWatCarModifiers::Apply(int iType, bool bReset)
{
    if (iType == kAll) {
        if (bReset) {
            std::fill(std::begin(m_afSums), std::end(m_afSums), 0.f);
            std::fill(std::begin(m_afAppliedSums), std::end(m_afAppliedSums), 0.f);
        }
        for (int iEach : {kFrontAeroDownForce, kRearAeroDownForce, kEnginePeakTorque, kGearboxSwitchTime,
                          kBrakingAttenuation, kSteeringModulation})
            Apply(iEach, false);
        return;
    }
    if (iType < 0 || iType >= kTypeCount)
        return;
    if (bReset) {
        m_afSums[iType] = 0.f;
        m_afAppliedSums[iType] = 0.f;
    }
    const float fSum = m_afSums[iType];
    if (iType == kElectronic) {
        ApplyElectronic(fSum);
        return;
    }
    if (!m_pVehicleSDK)
        return;
    switch (iType) {
    case kFrontAeroDownForce:
        // no lift: a worn front gives at most all of its downforce away
        m_pVehicleSDK->SetFrontAeroDownforce(
            std::max(0.f, m_fBaseFrontAeroDownforce + m_values.fFrontAeroDownForce * fSum));
        break;
    case kRearAeroDownForce:
        m_pVehicleSDK->SetRearAeroDownforce(m_fBaseRearAeroDownforce + m_values.fRearAeroDownForce * fSum);
        break;
    case kEnginePeakTorque:
        ApplyEngine(fSum);
        break;
    case kGearboxSwitchTime:
        ApplyGearbox(fSum);
        break;
    case kBrakingAttenuation:
        m_pVehicleSDK->m_driveInputs.m_bFullForceBrakes = fSum < kBroken;
        break;
    case kSteeringModulation:
        ApplySteering(fSum);
        break;
    default:
        break;
    }
}

void QorWatCarModifiers::ApplyElectronic(float fSum)
{
    QorHUD* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
    if (!pHud)
        return;
    QorHUD::OnPaceNoteWear(fSum); // the pace-note signs go and come back with the radio
    // between half and full wear the radio keeps its state, so it does not flicker
    if (fSum >= kBroken) {
        pHud->m_bPartWarnings = false;
        pHud->m_bCopilotRadio = false;
        pHud->ResetPartWarnings();
    } else if (fSum < kRadioMended) {
        pHud->m_bPartWarnings = true;
        pHud->m_bCopilotRadio = true;
    }
}

void QorWatCarModifiers::ApplyEngine(float fSum)
{
    VA2VehicleSDK& sdk = *m_pVehicleSDK;
    sdk.SetEnginePeakTorque(m_fBasePeakTorque * (1.f - m_values.fEnginePeakTorque * fSum));
    Va2VehicleDriveInputs& inputs = sdk.m_driveInputs;
    if (fSum >= kBroken) {
        // the engine has failed: no throttle reaches it, no reverse, engine and turbo stopped
        inputs.m_bAutoReverse = false;
        inputs.m_bDriveAccelerator = false;
        sdk.m_bEngineStop = true;
    } else {
        inputs.m_bAutoReverse = m_bSavedAutoReverse;
        inputs.m_bDriveAccelerator = m_bSavedDriveAccelerator;
        sdk.m_bEngineStop = false;
    }
}

void QorWatCarModifiers::ApplyGearbox(float fSum)
{
    VA2VehicleSDK& sdk = *m_pVehicleSDK;
    if (!sdk.m_pVehicle)
        return;
    // the held gear also takes the gear keys from this car alone: blocking the keys in the
    // one input handler would take them from the player whichever car had failed
    Brenmor::Vehicle::PxVehicleDriveDynData& drive = sdk.m_pVehicle->mDriveDynData;
    if (fSum >= kBroken) {
        drive.setUseAutoGears(false);
        sdk.m_driveInputs.m_bManualGearbox = true;
        sdk.m_bHoldGear = true;
    } else {
        drive.setUseAutoGears(!m_bSavedManualGearbox);
        sdk.m_driveInputs.m_bManualGearbox = m_bSavedManualGearbox;
        sdk.m_bHoldGear = false;
    }
}

void QorWatCarModifiers::ApplySteering(float fSum)
{
    Va2VehicleDriveInputs& inputs = m_pVehicleSDK->m_driveInputs;
    if (fSum < kSteeringPullFrom) {
        inputs.m_bPullPositive = false;
        inputs.m_bPullNegative = false;
        inputs.m_fPullStrength = 0.f;
        return;
    }
    // the side is chosen once, when the pull begins, and kept until the steering is mended
    if (!inputs.m_bPullPositive && !inputs.m_bPullNegative) {
        if (m_bSteerSide)
            inputs.m_bPullPositive = true; // toward the right
        else
            inputs.m_bPullNegative = true; // toward the left
    }
    const float fLevel = fSum >= kBroken ? 3.f : fSum >= kSteeringPullStrong ? 2.f : 1.f;
    inputs.m_fPullStrength = std::clamp(fLevel, 0.f, kMaxPull);
}
