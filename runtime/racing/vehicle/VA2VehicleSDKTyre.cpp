// The car's tyre model: the force a tyre makes for its slips, load and camber, as the vehicle
// library asks for it at every wheel and substep; it keeps the last forces for the wheel's
// readers (sound, effects, force feedback).
#include <algorithm>
#include <cmath>

#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

namespace {

// One tyre; both entry points below inline it, so a wheel gets the same force from either.
inline void TyreForce(const void* pShaderData, float fTireFriction, float fLongSlip, float fLatSlip, float fCamber,
                      float fWheelRadius, float fRestTireLoad, float fNormalisedTireLoad, float fTireLoad, float fGravity,
                      float fRecipGravity, float& fWheelTorque, float& fTireLongForceMag, float& fTireLatForceMag,
                      float& fTireAlignMoment)
{
    using TyreForceRecord = VA2VehicleSDK::TyreForceRecord;
    fWheelTorque = fTireLongForceMag = fTireLatForceMag = fTireAlignMoment = 0.f;
    auto* pRec = static_cast<TyreForceRecord*>(const_cast<void*>(pShaderData));
    if (!pRec || (fLatSlip == 0.f && fLongSlip == 0.f && fCamber == 0.f))
        return;
    const Vehicle::PxVehicleTireData& tire = pRec->tire;
    const float t = pRec->fLateralFactor;
    float u = pRec->fLongitudinalFactor;
    const float f = pRec->fFrictionFactor;
    const float M = pRec->pOwner ? pRec->pOwner->m_fTireFrictionMultiplier : 1.f;
    if (fLongSlip < 0.f && pRec->pOwner)
        u *= 1.f + pRec->pOwner->m_fExtraGripOnBrake;

    const float g = tire.mLatStiffX > 0.f ? fNormalisedTireLoad * 3.f / tire.mLatStiffX : 0.f;
    const float fLatStiff = fRestTireLoad * tire.mLatStiffY * std::min(1.f, g - g * g / 3.f + g * g * g / 27.f);
    const float fLongStiff = tire.mLongitudinalStiffnessPerUnitGravity * fGravity;
    const float fCamberStiff = tire.mCamberStiffnessPerUnitGravity * fGravity;
    const float fTEff = std::tan(fLatSlip - (fLatStiff > 0.f ? fCamber * fCamberStiff / fLatStiff : 0.f));
    const float F = M * fTireFriction * f * fTireLoad;
    // no friction (a worn-out tyre, a zero table entry) means no force rather than a NaN
    if (!(F > 0.f))
        return;
    const float K = std::sqrt(fLatStiff * fLatStiff * fTEff * fTEff + fLongStiff * fLongStiff * fLongSlip * fLongSlip) / F;
    const float FBar = std::min(1.f, K - K * K / 3.f + K * K * K / 27.f);
    // The trail polynomial reaches 0 where the tyre slides fully (K = 3); past it a sliding
    // tyre has no pneumatic trail, not an ever larger moment of the opposite sign.
    const float MBar = K < 3.f ? K - K * K + K * K * K / 3.f - K * K * K * K / 27.f : 0.f;
    float nu = 1.f;
    if (K <= 6.2831855f) {
        const float q = fLatStiff * (tire.mRecipLongitudinalStiffnessPerUnitGravity * fRecipGravity);
        nu = 0.5f * (1.f + q - (1.f - q) * std::cos(K * 0.5f));
    }
    const float fDenominator = std::sqrt(fLongSlip * fLongSlip + nu * nu * fTEff * fTEff);
    if (!(fDenominator > 0.f))
        return;
    const float FZero = F / fDenominator;
    fTireLongForceMag = fLongSlip * FBar * FZero * u;
    fWheelTorque = -fWheelRadius * fTireLongForceMag;
    fTireLatForceMag = t * (-nu * fTEff * FBar * FZero);
    fTireAlignMoment = t * nu * fTEff * MBar * FZero;
    pRec->fLastLateralForce = -fTireLatForceMag;
    pRec->fLastLongitudinalForce = fTireLongForceMag;
    pRec->fLastAligningMoment = fTireAlignMoment;
    pRec->fLastTireFriction = fTireFriction;
}

} // namespace

void VA2VehicleSDK::ComputeTireForces(const void* pShaderData, float fTireFriction, float fLongSlip, float fLatSlip,
                                      float fCamber, float, float fWheelRadius, float, float fRestTireLoad,
                                      float fNormalisedTireLoad, float fTireLoad, float fGravity, float fRecipGravity,
                                      float& fWheelTorque, float& fTireLongForceMag, float& fTireLatForceMag,
                                      float& fTireAlignMoment)
{
    TyreForce(pShaderData, fTireFriction, fLongSlip, fLatSlip, fCamber, fWheelRadius, fRestTireLoad, fNormalisedTireLoad,
              fTireLoad, fGravity, fRecipGravity, fWheelTorque, fTireLongForceMag, fTireLatForceMag, fTireAlignMoment);
}

void VA2VehicleSDK::ComputeTireForceBatch(Vehicle::PxVehicleTireForceBatch& b)
{
    for (uint32_t i = 0; i < Vehicle::kWheelCount; ++i)
        if (b.mask >> i & 1u)
            TyreForce(b.shaderData[i], b.tireFriction[i], b.longSlip[i], b.latSlip[i], b.camber[i], b.wheelRadius[i],
                      b.restTireLoad[i], b.normalisedTireLoad[i], b.tireLoad[i], b.gravity, b.recipGravity,
                      b.wheelTorque[i], b.tireLongForceMag[i], b.tireLatForceMag[i], b.tireAlignMoment[i]);
}
