// Tarmac rules of the car's surface effects: tyre smoke when accelerating, braking and
// drifting, and the spray the wheels throw up from a wet road.
#include <algorithm>
#include <cmath>

#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"

using Brenmor::Math::Vector3;
using Brenmor::Math::Vector4;

namespace {

// Each effect owns a block of four slots and adds the wheel index 0..3 to its base, so the drift
// smoke of FR (wheel 1) sits in slot 9. Blocks that overlapped would make two effects start and
// stop the same emitter.
constexpr int kBrakeSlot = 0;  // 0..3, FL FR RL RR
constexpr int kAccelSlot = 4;  // 4..7
constexpr int kDriftSlot = 8;  // 8..11
constexpr int kSpraySlot = 12; // 12..15

bool IsFront(int iWheel)
{
    return iWheel == QorVehicleSurfaceFx::FL || iWheel == QorVehicleSurfaceFx::FR;
}

bool IsLeft(int iWheel)
{
    return iWheel == QorVehicleSurfaceFx::FL || iWheel == QorVehicleSurfaceFx::RL;
}

} // namespace

// The first pass starts or stops each wheel's emitter, the second feeds attributes to the slots
// that hold one. The speed limit is an upper one: above it the smoke stops however hard the wheel
// spins.
void QorVehicleSurfaceFx::UpdateAccelerationSmoke()
{
    const Tuning& t = m_tuning;
    for (int w = 0; w < 4; ++w) {
        if (m_fSpeedKmh <= t.fAccelSmokeTopSpeedKmh && !IsWheelInAir(w) && OnTarmac(w))
            StartEmitter(kAccelSlot + w, m_avGroundAnchor[w], 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::TARMAC_SMOKE_ACCEL);
        else
            StopEmitter(kAccelSlot + w);
    }
    const float fRain = GetRainIntensity();
    for (int w = 0; w < 4; ++w) {
        const int iSlot = kAccelSlot + w;
        if (!GetEmitter(iSlot))
            continue;
        // Rim speed scales the slip, so a locked or barely turning wheel gives little smoke. A rim
        // at half the scale with a slip of 0.8 gives 0.5 * 0.8 = 0.4.
        const float fWheel = std::min(std::fabs(GetGroundSpeed(w)) / t.fAccelSmokeWheelSpeedScale, 1.f);
        SetFloatAttribute(iSlot, ATTR_POWER, std::min(std::fabs(GetLongitudinalSlip(w) * fWheel), 1.f));
        // Rain fades the smoke through its alpha: 0.3 on a dry road, 0.15 at a rain of 0.5 and 0
        // at full rain, while the emitter itself keeps running.
        SetColorAttribute(iSlot, ATTR_CUSTOM_COLOR, Vector4(0.3f, 0.3f, 0.3f, (1.f - fRain) * 0.3f));
        SendCullingTransform(iSlot);
    }
}

void QorVehicleSurfaceFx::UpdateBrakeSmoke()
{
    const Tuning& t = m_tuning;
    const bool bBraking = m_bAnyWheelOnGround && m_bBraking && m_fSpeedKmh >= t.fBrakeSmokeMinSpeedKmh;
    for (int w = 0; w < 4; ++w) {
        // Each axle has its own slip threshold, compared with the slip's magnitude, so the sign of
        // the slip does not matter.
        const float fSlipNeeded = IsFront(w) ? t.fBrakeSmokeFrontSlip : t.fBrakeSmokeRearSlip;
        if (bBraking && !IsWheelInAir(w) && OnTarmac(w) && std::fabs(GetLongitudinalSlip(w)) >= fSlipNeeded) {
            // at the wheel centre, pushed out to the wheel's own side
            const Vector3 position = IsLeft(w) ? m_avWheelPos[w] + m_vBrakeOffset : m_avWheelPos[w] - m_vBrakeOffset;
            StartEmitter(kBrakeSlot + w, position, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::TARMAC_SMOKE_BRAKE);
        } else {
            StopEmitter(kBrakeSlot + w);
        }
    }
    const float fRain = GetRainIntensity();
    for (int w = 0; w < 4; ++w) {
        const int iSlot = kBrakeSlot + w;
        if (!GetEmitter(iSlot))
            continue;
        SetColorAttribute(iSlot, ATTR_CUSTOM_COLOR, Vector4(0.3f, 0.3f, 0.3f, (1.f - fRain) * 0.3f));
        SetFloatAttribute(iSlot, ATTR_AMOUNT, m_fAmountFactor);
        SendCullingTransform(iSlot);
    }
}

void QorVehicleSurfaceFx::UpdateTarmacDriftSmoke()
{
    const Tuning& t = m_tuning;
    bool bAllTarmac = true;
    for (int w = 0; w < 4; ++w)
        bAllTarmac = bAllTarmac && OnTarmac(w);
    const Vector3& V = m_vVelocityDir;
    const Vector3& F = m_vForwardDir;
    // The z term of V x F: its sign tells to which side the car slides, while fAlign falls as the
    // slide grows. F = (0, 1, 0) and V = (0.6, 0.8, 0) give a cross of 0.6 and an alignment of
    // 0.8. A zero velocity direction passes the alignment limit with 0, but its cross of 0 picks
    // neither side for a threshold of 0 or more.
    const float fCross = F.y * V.x - V.y * F.x;
    const float fAlign = std::fabs(V.Dot(F));

    // These conditions start smoke, they do not end it: when the car straightens or the average
    // slip drops, running emitters stay until one of the stop tests below catches them.
    if (m_bAnyWheelOnGround && bAllTarmac && m_fSpeedKmh > t.fDriftMinSpeedKmh && fAlign <= t.fDriftMaxAlignment &&
        m_fAverageLateralSlip >= t.fDriftMinAverageSlip) {
        const bool bLeft = fCross < -t.fDriftSideThreshold;
        const bool bRight = fCross > t.fDriftSideThreshold;
        for (int w = 0; w < 4; ++w) {
            if ((IsLeft(w) && !bLeft) || (!IsLeft(w) && !bRight))
                continue; // the other side's slots are left as they are
            if (!IsWheelInAir(w) && OnTarmac(w) && std::fabs(GetLateralSlip(w)) >= t.fDriftSmokeMinLateralSlip)
                StartEmitter(kDriftSlot + w, m_avWheelPos[w] + m_vGroundDrop, 0.f, 0.f, 0.f,
                             QorVehicleFxPoolEffect::TARMAC_SMOKE_DRIFT);
            else
                StopEmitter(kDriftSlot + w);
        }
    }
    // One wheel off the tarmac ends the smoke of all four, whichever side the car slides to.
    if (m_fSpeedKmh < t.fDriftMinSpeedKmh || !bAllTarmac || !m_bAnyWheelOnGround)
        for (int w = 0; w < 4; ++w)
            StopEmitter(kDriftSlot + w);
    for (int w = 0; w < 4; ++w)
        if (std::fabs(GetLateralSlip(w)) < t.fDriftSmokeMinLateralSlip)
            StopEmitter(kDriftSlot + w);

    const float fRain = GetRainIntensity();
    for (int w = 0; w < 4; ++w) {
        const int iSlot = kDriftSlot + w;
        if (!GetEmitter(iSlot))
            continue;
        // Slip and speed are capped at 1 before they are multiplied, so the power stays within
        // 0..1: a slip of 0.5 at half the speed scale gives 0.25.
        const float fPower = std::min(std::fabs(GetLateralSlip(w)), 1.f) *
                             std::min(std::fabs(m_fSpeedKmh) / t.fDriftSmokeSpeedScale, 1.f);
        SetFloatAttribute(iSlot, ATTR_POWER, fPower);
        SetColorAttribute(iSlot, ATTR_CUSTOM_COLOR, Vector4(0.75f, 0.75f, 0.75f, (1.f - fRain) * 0.25f));
        SendCullingTransform(iSlot);
    }
}

void QorVehicleSurfaceFx::UpdateWetRoadSpray()
{
    const Tuning& t = m_tuning;
    const float fRain = GetRainIntensity();
    // In a water crossing the river splash has its own emitter, so the spray stops. Without a
    // vehicle the car counts as dry.
    const bool bWasInWater = m_pVehicle && m_pVehicle->m_bWasInWater;
    for (int w = 0; w < 4; ++w) {
        const int iSlot = kSpraySlot + w;
        if (fRain > 0.f && !bWasInWater && !IsWheelInAir(w) && OnTarmac(w)) {
            const Vector3 position = m_avWheelPos[w] + (IsLeft(w) ? m_vLeftSprayOffset : m_vRightSprayOffset);
            const int iEffect =
                IsFront(w) ? QorVehicleFxPoolEffect::WATER_FRONT_WHEEL : QorVehicleFxPoolEffect::WATER_REAR_WHEEL;
            StartEmitter(iSlot, position, 0.f, 0.f, w == FL ? -m_fSprayYaw : 0.f, iEffect);
        } else {
            StopEmitter(iSlot);
        }
    }
    for (int w = 0; w < 4; ++w) {
        const int iSlot = kSpraySlot + w;
        if (!GetEmitter(iSlot))
            continue;
        const float s = IsFront(w) ? t.fFrontWheelSpeedScale : t.fRearWheelSpeedScale;
        const float fw = std::min(std::fabs(GetGroundSpeed(w)) / s, 1.f);
        const float fl = std::min(std::fabs(GetLateralSlip(w) * t.fLateralSlipGain), 1.f);
        // The sign is kept here, unlike in the other terms: a negative slip cannot win the maximum
        // below, because fl is at least 0.
        const float fo = std::min(GetLongitudinalSlip(w) * t.fLongitudinalSlipGain, 1.f);
        const float fv = std::min(std::fabs(m_fSpeedKmh) / t.fSpeedScale, 1.f);
        // Colour counts only the speed above an offset, power counts all of it. With an offset of
        // 60 and a scale of 100, 90 km/h would give 0.3 here and 0.9 in fv.
        const float ff = std::min(std::max(m_fSpeedKmh - t.fFastSpeedOffset, 0.f) / t.fSpeedScale, 1.f);
        SetFloatAttribute(iSlot, ATTR_POWER, std::max({fl, fv, fw, fo}));
        SetFloatAttribute(iSlot, ATTR_DIRECTION, GetGroundSpeed(w));
        // A standing wheel or no rain gives an amount of 0, whatever the power; the clamp comes
        // before the amount factor, so that factor can still scale beyond 1.
        SetFloatAttribute(iSlot, ATTR_AMOUNT, std::clamp(fw * fRain, 0.f, 1.f) * m_fAmountFactor);
        SetColorAttribute(iSlot, ATTR_CUSTOM_COLOR, WheelSmokeColor(w, false, std::max({fl, ff, fw, fo})));
        if (IsFront(w))
            SetFloatAttribute(iSlot, ATTR_LEFT_RIGHT, w == FL ? -1.f : 1.f);
        SetFloatAttribute(iSlot, ATTR_WORLD_SIMULATION, m_fSimulationValue);
    }
}
