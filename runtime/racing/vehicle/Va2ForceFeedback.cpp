/*
 * Turns a car's physics into spring, damper, constant, vibration and engine levels for a force
 * feedback device. InitForceFeedback picks the device, sets default levels and adds the debug
 * menu; LoadForceFeedbackKeys can then replace seven levels from a Lua table, and has to come
 * second because Init would overwrite them. UpdateForceFeedback reads speed, wheels and engine and
 * writes the device record, smoothing the constant force through state kept in the
 * Va2ForceFeedback between calls.
 */
#include "runtime/racing/vehicle/Va2ForceFeedback.h"

#include <algorithm>
#include <cmath>

#include "platform/debug/MenuDebug.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaObject.h"
#include "platform/physics/PhysicActor.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

namespace {

struct FfbItem {
    const char* pName;
    float Va2ForceFeedback::*pField;
};
// The destructor uses the first item to tell whose fields the menu shows, so that item must stay
// among those AddDebugMenu adds.
const FfbItem kFfbItems[] = {
    {"Spring Strength", &Va2ForceFeedback::m_fSpringStrength},
    {"Damping Friction Contribution", &Va2ForceFeedback::m_fDampingFrictionContribution},
    {"Damping LackOfGrip Contribution", &Va2ForceFeedback::m_fDampingLackOfGripContribution},
    {"WeightTransfer ConstantForce Strength", &Va2ForceFeedback::m_fWeightTransferConstantForceStrength},
    {"Bump ConstantForce Strength", &Va2ForceFeedback::m_fBumpConstantForceStrength},
    {"Bump Vibration Strength", &Va2ForceFeedback::m_fBumpVibrationStrength},
    {"EngineOscillations Contribution", &Va2ForceFeedback::m_fEngineOscillationsContribution},
};

} // namespace

Va2ForceFeedback::~Va2ForceFeedback()
{
    // a newer computer may have re-added the items since: they stay
    const Core::MenuDebugEntry* pEntry =
        Core::MenuDebug::FindEntry({"QOR", "DeviceFiltering", "FFB", kFfbItems[0].pName});
    // The menu items hold addresses of this object's fields, which would dangle once it is gone. A
    // match on the first field shows that the items are still its own.
    if (pEntry && pEntry->GetFloatPointer() == &(this->*kFfbItems[0].pField))
        Core::MenuDebug::RemoveEntry({"QOR", "DeviceFiltering", "FFB"});
}

void Va2ForceFeedback::AddDebugMenu()
{
    Core::MenuDebug::OpenDirectory("QOR");
    Core::MenuDebug::OpenDirectory("DeviceFiltering");
    Core::MenuDebug::OpenDirectory("FFB");
    for (const FfbItem& item : kFfbItems)
        Core::MenuDebug::AddFloat(item.pName, &(this->*item.pField), 0.f, 5.f, 0.05f);
    for (int i = 0; i < 3; ++i)
        Core::MenuDebug::CloseDirectory();
}

void InitForceFeedback(Va2ForceFeedback& computer)
{
    Input::InputDriver& driver = Input::InputManager::GetInstance()->GetDriver();
    const int iSlot = driver.FindForceFeedbackDevice();
    // Without a device the pointer is null and updates return early, yet the levels and the menu
    // are still set up.
    computer.m_pDevice = iSlot >= 0 ? driver.GetForceFeedback(iSlot) : nullptr;
    if (computer.m_pDevice && computer.m_pDevice->bActive)
        computer.m_pDevice->Start();
    computer.m_fSpringStrength = 1.f;
    computer.m_fDampingFrictionContribution = 1.f;
    computer.m_fDampingLackOfGripContribution = 1.5f;
    computer.m_fBumpConstantForceStrength = 0.7f;
    computer.m_fWeightTransferConstantForceStrength = 0.f;
    computer.m_fBumpVibrationStrength = 1.f;
    computer.m_fEngineOscillationsContribution = 0.3f;
    computer.m_fGain = 1.f;
    computer.AddDebugMenu();
}

int LoadForceFeedbackKeys(const Core::LuaObject& table, Va2ForceFeedback& computer)
{
    struct Key {
        const char* pName;
        float Va2ForceFeedback::*pField;
    };
    static const Key s_keys[] = {
        {"SpringStrength", &Va2ForceFeedback::m_fSpringStrength},
        {"DampingFrictionContribution", &Va2ForceFeedback::m_fDampingFrictionContribution},
        {"DampingLackOfGripContribution", &Va2ForceFeedback::m_fDampingLackOfGripContribution},
        {"BumpConstantForceStrength", &Va2ForceFeedback::m_fBumpConstantForceStrength},
        {"WeightTransferConstantForceStrength", &Va2ForceFeedback::m_fWeightTransferConstantForceStrength},
        {"BumpVibrationStrength", &Va2ForceFeedback::m_fBumpVibrationStrength},
        {"EngineOscillationsContribution", &Va2ForceFeedback::m_fEngineOscillationsContribution},
    };
    if (!table.IsTable())
        return 0x10002;
    // Values are stored as they are read, so a failure at a later key leaves the earlier ones
    // already replaced.
    for (const Key& key : s_keys) {
        const Core::LuaObject value = table[key.pName];
        // a NaN or infinite level would reach the device as such: it counts as missing
        if (!value.IsNumber() || !std::isfinite(value.GetNumber()))
            return 0x10002;
        computer.*key.pField = value.GetFloat();
    }
    return 0;
}

void UpdateForceFeedback(Va2ForceFeedback& c)
{
    VA2VehicleSDK* pSDK = c.m_pVehicleSDK;
    if (!pSDK || !c.m_pDevice || !c.m_bEnabled || !pSDK->m_pVehicle)
        return;
    Input::ForceFeedbackRecord& device = *c.m_pDevice;
    const Vehicle::PxVehicleDrive4W& drive = *pSDK->m_pVehicle;
    const Physics::PhysicActor* pChassis = drive.getRigidDynamicActor();
    const float fMass = pChassis ? pChassis->GetMass() : 0.f;
    const float fWeight = fMass * 9.8f;

    // With no wheel down these four effects stop, while the engine effect further down continues.
    // The smoothing states are not reset, so after landing they go on from their last values.
    if (pSDK->AreAllWheelsInAir()) {
        for (int iEffect : {Va2ForceFeedback::EFFECT_SPRING, Va2ForceFeedback::EFFECT_DAMPER,
                            Va2ForceFeedback::EFFECT_CONSTANT, Va2ForceFeedback::EFFECT_VIBRATION})
            device.SetEffect(iEffect, 0.f);
    } else {
        const float fTop = pSDK->GetTopSpeed();
        const float fSpeedRatio = fTop > 0.f ? pSDK->GetForwardSpeed() / fTop : 0.f;
        // Grows with speed in either direction, up to 1. At half the top speed, a reference of 300
        // and a strength of 1 give 0.5.
        const float fSpring =
            std::min(1.f, std::fabs(fSpeedRatio * pSDK->m_fFfbSpringReference / 300.f) * c.m_fSpringStrength);
        device.SetEffect(Va2ForceFeedback::EFFECT_SPRING, fSpring);
        c.m_fLastSpringLevel = fSpring;

        float afLoad[4] = {};
        float afLong[4] = {}, afLat[4] = {};
        for (int i = 0; i < 4; ++i) {
            if (const Va2PhysicWheel* pWheel = pSDK->m_apWheels[i]) {
                afLoad[i] = pWheel->m_stepResults.suspSpringForce;
                afLong[i] = pWheel->m_stepResults.longitudinalSlip;
                afLat[i] = pWheel->m_stepResults.lateralSlip;
            }
        }
        // a car without mass gives no load ratio rather than a division by zero
        const float fLoadRatio = fWeight > 0.f ? afLoad[0] * 4.f / fWeight * pSDK->m_fFfbDampingReference : 0.f;
        // Before the reference factor, the load ratio is 1 when wheel 0 carries a quarter of the
        // weight.
        float fDamper = fLoadRatio * c.m_fDampingFrictionContribution;
        // Sliding lightens the damper: slips of 0.1 and 0.1 with a contribution of 1.5 give a grip
        // loss of 0.3, leaving 70 percent of it.
        const float fGripLoss = std::min(1.f, (std::fabs(afLong[0]) + std::fabs(afLat[0])) * c.m_fDampingLackOfGripContribution);
        fDamper = std::min(1.f, (1.f - fGripLoss) * fDamper);
        device.SetEffect(Va2ForceFeedback::EFFECT_DAMPER, fDamper);
        c.m_fLastDamperLevel = fDamper;

        const float s0 = afLoad[0] * afLoad[0], s1 = afLoad[1] * afLoad[1];
        const float s2 = afLoad[2] * afLoad[2], s3 = afLoad[3] * afLoad[3];
        // The square of half the car's weight, which turns the squared loads into plain ratios.
        const float N = fWeight * fWeight * 0.25f;
        // Load that wheels 1 and 3 both carry beyond wheels 0 and 2 counts as transfer; the rest
        // of the gap between wheels 1 and 0 is bump. With squares over N of 0.5 on wheel 1 and 0.1
        // elsewhere, transfer is 0 and bump 0.4; with 0.5 on wheel 3 too, transfer is 0.4 and bump
        // 0.
        const float fTransfer = std::min(s1, s3) - std::min(s0, s2);
        const float fBump = N > 0.f ? ((s1 - s0) - fTransfer) / N : 0.f;
        const float fTransferRatio = N > 0.f ? fTransfer / N : 0.f;

        device.SetEffect(Va2ForceFeedback::EFFECT_VIBRATION,
                         std::clamp(c.m_fBumpVibrationStrength * fBump, 0.f, 1.f) * c.m_fGain);

        // Mixes one fifth of the new value with four fifths of the old: an input held at 1 gives
        // 0.2, 0.36, then 0.488. It counts calls, not seconds, so the response depends on the call
        // rate.
        const float fBumpForce = 0.2f * c.m_fBumpConstantForceStrength * fBump + 0.8f * c.m_fBumpForceState;
        const float fWeightForce =
            0.2f * c.m_fWeightTransferConstantForceStrength * fTransferRatio + 0.8f * c.m_fWeightTransferForceState;
        device.SetEffect(Va2ForceFeedback::EFFECT_CONSTANT, std::clamp(-(fWeightForce + fBumpForce), -1.f, 1.f));
        c.m_fBumpForceState = fBumpForce;
        c.m_fWeightTransferForceState = fWeightForce;
    }

    const Vehicle::PxVehicleEngineData& engine = drive.mDriveSimData.getEngineData();
    const float fEngineSpeed = drive.mDriveDynData.getEngineRotationSpeed();
    float fEngineLevel;
    // At the limiter the level is the whole gain, without the engine contribution.
    if (pSDK->IsEngineAtLimiter()) {
        fEngineLevel = c.m_fGain;
    } else {
        // Speed times torque is measured against this product of their maxima: 300 of 600 rad/s
        // with 250 of 500 N m is 0.25, which a contribution of 0.3 brings to 0.075 at gain 1.
        const float fScale = engine.mMaxOmega * engine.mPeakTorque;
        fEngineLevel = fScale > 0.f ? fEngineSpeed * drive.mDriveDynData.mEngineTorque / fScale *
                                          c.m_fEngineOscillationsContribution * c.m_fGain
                                    : 0.f;
    }
    device.SetEffect(Va2ForceFeedback::EFFECT_ENGINE, fEngineLevel);
    device.fEngineSpeedRatio = engine.mMaxOmega > 0.f ? std::clamp(fEngineSpeed / engine.mMaxOmega, 0.f, 1.f) : 0.f;
    device.iCurrentGear = static_cast<int32_t>(drive.mDriveDynData.getCurrentGear());
}
