// The car's tyre model: the force a tyre makes for its slips, load and camber, as the vehicle
// library asks for it at every wheel and substep; it keeps the last forces for the wheel's
// readers (sound, effects, force feedback).
#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)

namespace {

// The four tyres' arithmetic in the four lanes of SSE registers: every lane goes through
// TyreForce's single-precision operations in its order (no fused or reordered step), so
// each wheel gets the same bits as from the per-wheel model; only tan and cos go lane by
// lane through the library, for the lanes that need them.
using Lanes = __m128;
inline Lanes Load(const float (&f)[Vehicle::kWheelCount]) { return _mm_loadu_ps(f); }
inline Lanes All(float f) { return _mm_set1_ps(f); }
inline Lanes Blend(Lanes mask, Lanes a, Lanes b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
// std::min(1.f, x): x when below 1, else 1 (NaN included)
inline Lanes MinOne(Lanes x) { return _mm_min_ps(x, All(1.f)); }

} // namespace

void VA2VehicleSDK::ComputeTireForceBatch(Vehicle::PxVehicleTireForceBatch& b)
{
    using Vehicle::kWheelCount;
    // The records' values, lane by lane; a lane with no record or no slip at all is off and
    // reads an idle record instead. The factors and the tyre's stiffnesses lie side by side
    // in a record: four loads and a transpose gather each group for the four lanes.
    static_assert(offsetof(TyreForceRecord, fLongitudinalFactor) == offsetof(TyreForceRecord, fLateralFactor) + 4 &&
                  offsetof(TyreForceRecord, fFrictionFactor) == offsetof(TyreForceRecord, fLateralFactor) + 8 &&
                  offsetof(TyreForceRecord, fLastLateralForce) == offsetof(TyreForceRecord, fLateralFactor) + 12);
    static_assert(offsetof(Vehicle::PxVehicleTireData, mLatStiffY) == 4 &&
                  offsetof(Vehicle::PxVehicleTireData, mLongitudinalStiffnessPerUnitGravity) == 8 &&
                  offsetof(Vehicle::PxVehicleTireData, mCamberStiffnessPerUnitGravity) == 12);
    static const TyreForceRecord kIdle;
    alignas(16) float M[kWheelCount] = {}, brakeGrip[kWheelCount] = {}, recipLongPerG[kWheelCount] = {};
    uint32_t uLive = 0, uBrakeGrip = 0;
    TyreForceRecord* apRec[kWheelCount] = {};
    const TyreForceRecord* apRead[kWheelCount] = {&kIdle, &kIdle, &kIdle, &kIdle};
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        auto* pRec = static_cast<TyreForceRecord*>(const_cast<void*>(b.shaderData[i]));
        const bool bLive = (b.mask >> i & 1u) && pRec && !(b.latSlip[i] == 0.f && b.longSlip[i] == 0.f && b.camber[i] == 0.f);
        if (!bLive)
            continue;
        apRec[i] = pRec;
        apRead[i] = pRec;
        uLive |= 1u << i;
        M[i] = pRec->pOwner ? pRec->pOwner->m_fTireFrictionMultiplier : 1.f;
        brakeGrip[i] = pRec->pOwner ? 1.f + pRec->pOwner->m_fExtraGripOnBrake : 1.f;
        uBrakeGrip |= (pRec->pOwner ? 1u : 0u) << i;
        recipLongPerG[i] = pRec->tire.mRecipLongitudinalStiffnessPerUnitGravity;
    }
    Lanes vT = _mm_loadu_ps(&apRead[0]->fLateralFactor), vU0 = _mm_loadu_ps(&apRead[1]->fLateralFactor),
          vF = _mm_loadu_ps(&apRead[2]->fLateralFactor), vRest = _mm_loadu_ps(&apRead[3]->fLateralFactor);
    _MM_TRANSPOSE4_PS(vT, vU0, vF, vRest);
    Lanes vLatStiffX = _mm_loadu_ps(&apRead[0]->tire.mLatStiffX), vLatStiffY = _mm_loadu_ps(&apRead[1]->tire.mLatStiffX),
          vLongPerG = _mm_loadu_ps(&apRead[2]->tire.mLatStiffX), vCamberPerG = _mm_loadu_ps(&apRead[3]->tire.mLatStiffX);
    _MM_TRANSPOSE4_PS(vLatStiffX, vLatStiffY, vLongPerG, vCamberPerG);
    for (uint32_t i = 0; i < kWheelCount; ++i)
        if (b.mask >> i & 1u)
            b.wheelTorque[i] = b.tireLongForceMag[i] = b.tireLatForceMag[i] = b.tireAlignMoment[i] = 0.f;
    if (uLive == 0)
        return;

    const Lanes zero = _mm_setzero_ps(), one = All(1.f), three = All(3.f), twentySeven = All(27.f);
    const Lanes lonSlip = Load(b.longSlip), latSlip = Load(b.latSlip), camber = Load(b.camber);
    const Lanes gravity = All(b.gravity);
    // the brake's extra grip, where the tyre has an owner and brakes (slip below 0)
    const Lanes ownerLanes = _mm_castsi128_ps(_mm_set_epi32(uBrakeGrip & 8u ? -1 : 0, uBrakeGrip & 4u ? -1 : 0,
                                                            uBrakeGrip & 2u ? -1 : 0, uBrakeGrip & 1u ? -1 : 0));
    const Lanes vU = Blend(_mm_and_ps(_mm_cmplt_ps(lonSlip, zero), ownerLanes), _mm_mul_ps(vU0, _mm_load_ps(brakeGrip)), vU0);

    const Lanes g = Blend(_mm_cmpgt_ps(vLatStiffX, zero),
                           _mm_div_ps(_mm_mul_ps(Load(b.normalisedTireLoad), three), vLatStiffX), zero);
    const Lanes gg = _mm_mul_ps(g, g);
    const Lanes latStiff =
        _mm_mul_ps(_mm_mul_ps(Load(b.restTireLoad), vLatStiffY),
                   MinOne(_mm_add_ps(_mm_sub_ps(g, _mm_div_ps(gg, three)), _mm_div_ps(_mm_mul_ps(gg, g), twentySeven))));
    const Lanes longStiff = _mm_mul_ps(vLongPerG, gravity);
    const Lanes camberStiff = _mm_mul_ps(vCamberPerG, gravity);
    const Lanes tanArg = _mm_sub_ps(
        latSlip, Blend(_mm_cmpgt_ps(latStiff, zero), _mm_div_ps(_mm_mul_ps(camber, camberStiff), latStiff), zero));
    const Lanes F = _mm_mul_ps(
        _mm_mul_ps(_mm_mul_ps(_mm_load_ps(M), Load(b.tireFriction)), vF), Load(b.tireLoad));
    // no friction (a worn-out tyre, a zero table entry) means no force rather than a NaN
    uLive &= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(F, zero)));
    if (uLive == 0)
        return;
    alignas(16) float argLanes[kWheelCount], tEffLanes[kWheelCount] = {};
    _mm_store_ps(argLanes, tanArg);
    for (uint32_t i = 0; i < kWheelCount; ++i)
        if (uLive >> i & 1u)
            tEffLanes[i] = std::tan(argLanes[i]);
    const Lanes tEff = _mm_load_ps(tEffLanes);
    const Lanes K = _mm_div_ps(
        _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(latStiff, latStiff), tEff), tEff),
                               _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(longStiff, longStiff), lonSlip), lonSlip))),
        F);
    const Lanes KK = _mm_mul_ps(K, K), KKK = _mm_mul_ps(KK, K);
    const Lanes FBar = MinOne(_mm_add_ps(_mm_sub_ps(K, _mm_div_ps(KK, three)), _mm_div_ps(KKK, twentySeven)));
    const Lanes MBar = Blend(_mm_cmplt_ps(K, three),
                              _mm_sub_ps(_mm_add_ps(_mm_sub_ps(K, KK), _mm_div_ps(KKK, three)),
                                         _mm_div_ps(_mm_mul_ps(KKK, K), twentySeven)),
                              zero);
    // below a full turn of K the slip's direction bends from lateral towards longitudinal
    const Lanes bends = _mm_cmple_ps(K, All(6.2831855f));
    const uint32_t uBends = uLive & static_cast<uint32_t>(_mm_movemask_ps(bends));
    Lanes nu = one;
    if (uBends != 0) {
        alignas(16) float halfK[kWheelCount], cosLanes[kWheelCount] = {};
        _mm_store_ps(halfK, _mm_mul_ps(K, All(0.5f)));
        for (uint32_t i = 0; i < kWheelCount; ++i)
            if (uBends >> i & 1u)
                cosLanes[i] = std::cos(halfK[i]);
        const Lanes q = _mm_mul_ps(latStiff, _mm_mul_ps(_mm_load_ps(recipLongPerG), All(b.recipGravity)));
        const Lanes bent = _mm_mul_ps(
            All(0.5f), _mm_sub_ps(_mm_add_ps(one, q), _mm_mul_ps(_mm_sub_ps(one, q), _mm_load_ps(cosLanes))));
        nu = Blend(bends, bent, one);
    }
    const Lanes den = _mm_sqrt_ps(
        _mm_add_ps(_mm_mul_ps(lonSlip, lonSlip), _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(nu, nu), tEff), tEff)));
    uLive &= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(den, zero)));
    if (uLive == 0)
        return;
    const Lanes FZero = _mm_div_ps(F, den);
    const Lanes longForce = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(lonSlip, FBar), FZero), vU);
    const Lanes negNu = _mm_xor_ps(nu, All(-0.f));
    const Lanes latForce = _mm_mul_ps(vT, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(negNu, tEff), FBar), FZero));
    const Lanes moment = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(vT, nu), tEff), MBar), FZero);
    const Lanes torque = _mm_mul_ps(_mm_xor_ps(Load(b.wheelRadius), All(-0.f)), longForce);
    alignas(16) float aLong[kWheelCount], aLat[kWheelCount], aMoment[kWheelCount], aTorque[kWheelCount];
    _mm_store_ps(aLong, longForce);
    _mm_store_ps(aLat, latForce);
    _mm_store_ps(aMoment, moment);
    _mm_store_ps(aTorque, torque);
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        if (!(uLive >> i & 1u))
            continue;
        b.tireLongForceMag[i] = aLong[i];
        b.wheelTorque[i] = aTorque[i];
        b.tireLatForceMag[i] = aLat[i];
        b.tireAlignMoment[i] = aMoment[i];
        TyreForceRecord* pRec = apRec[i];
        pRec->fLastLateralForce = -aLat[i];
        pRec->fLastLongitudinalForce = aLong[i];
        pRec->fLastAligningMoment = aMoment[i];
        pRec->fLastTireFriction = b.tireFriction[i];
    }
}

#else

void VA2VehicleSDK::ComputeTireForceBatch(Vehicle::PxVehicleTireForceBatch& b)
{
    for (uint32_t i = 0; i < Vehicle::kWheelCount; ++i)
        if (b.mask >> i & 1u)
            TyreForce(b.shaderData[i], b.tireFriction[i], b.longSlip[i], b.latSlip[i], b.camber[i], b.wheelRadius[i],
                      b.restTireLoad[i], b.normalisedTireLoad[i], b.tireLoad[i], b.gravity, b.recipGravity,
                      b.wheelTorque[i], b.tireLongForceMag[i], b.tireLatForceMag[i], b.tireAlignMoment[i]);
}

#endif
