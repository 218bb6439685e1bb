/*
 * Filters and stores the build data of a four-wheel car, so that the per-step dynamics can divide
 * and interpolate without checking again. Most setters copy the caller's record, bring its numbers
 * into range, derive reciprocals from the corrected values and only then overwrite the stored
 * record. Bad input is corrected silently; no setter reports failure. The friction table is
 * separate: it is allocated at a fixed size, set up with its surfaces, then filled pair by pair,
 * and a lookup goes from material to surface type to friction.
 */
#include "platform/vehicle/VehicleSimData.h"

#include <algorithm>
#include <cmath>

namespace Brenmor::Vehicle {

namespace {

// Has to run before std::clamp wherever the two are combined: NaN fails both of clamp's
// comparisons and would pass through unchanged.
float Finite(float f, float fDefault) { return std::isfinite(f) ? f : fDefault; }
// Infinity becomes 0 here, not a large value, and so does NaN.
float NonNegative(float f) { return std::isfinite(f) && f > 0.f ? f : 0.f; }
// The result is finite for a finite fMin: with a minimum of 0.01, inputs of 0.005, NaN and
// infinity all give 0.01.
float AtLeast(float f, float fMin) { return std::isfinite(f) && f > fMin ? f : fMin; }

} // namespace

// The wheel count is ignored, since the arrays have a fixed size. The caller owns the result and
// gives it back through free().
PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(uint32_t)
{
    return new PxVehicleWheelsSimData();
}

void PxVehicleWheelsSimData::free()
{
    // Valid only for a record that came from allocate(). The class can also be built by value, as
    // the car's own member is, and such a copy must not be freed this way.
    delete this;
}

// As in the other per-wheel setters, an index past the end writes the last wheel instead of being
// rejected.
void PxVehicleWheelsSimData::setWheelData(uint32_t i, const PxVehicleWheelData& d)
{
    // guard: radius and inertia are divided by every sub-step
    PxVehicleWheelData w = d;
    w.mRadius = AtLeast(d.mRadius, 0.01f);
    w.mWidth = NonNegative(d.mWidth);
    w.mMass = NonNegative(d.mMass);
    w.mMOI = AtLeast(d.mMOI, 0.01f);
    w.mDampingRate = NonNegative(d.mDampingRate);
    w.mMaxBrakeTorque = NonNegative(d.mMaxBrakeTorque);
    w.mMaxHandBrakeTorque = NonNegative(d.mMaxHandBrakeTorque);
    w.mMaxSteer = std::clamp(Finite(d.mMaxSteer, 0.f), -1.5707964f, 1.5707964f);
    w.mToeAngle = std::clamp(Finite(d.mToeAngle, 0.f), -0.5f, 0.5f);
    // Taken from the corrected radius, not the caller's: a radius of 0 was raised to 0.01, so this
    // gives 100 instead of infinity.
    w.mRecipRadius = 1.f / w.mRadius;
    w.mRecipMOI = 1.f / w.mMOI;
    m_wheels[Index(i)] = w;
}

void PxVehicleWheelsSimData::setWheelMaxBrakeTorque(uint32_t i, float fTorque)
{
    // Neither reciprocal depends on the brake torque, so the rest of the record can stay as it is.
    m_wheels[Index(i)].mMaxBrakeTorque = NonNegative(fTorque);
}

void PxVehicleWheelsSimData::setTireData(uint32_t i, const PxVehicleTireData& d)
{
    PxVehicleTireData t = d;
    t.mLatStiffX = AtLeast(d.mLatStiffX, 0.01f);
    t.mLatStiffY = NonNegative(d.mLatStiffY);
    t.mLongitudinalStiffnessPerUnitGravity = NonNegative(d.mLongitudinalStiffnessPerUnitGravity);
    t.mCamberStiffnessPerUnitGravity = NonNegative(d.mCamberStiffnessPerUnitGravity);
    for (auto& p : t.mFrictionVsSlipGraph) {
        p[0] = NonNegative(p[0]);
        p[1] = NonNegative(p[1]);
    }
    // keep the graph's x rising so its segments can be interpolated
    t.mFrictionVsSlipGraph[1][0] = std::max(t.mFrictionVsSlipGraph[1][0], t.mFrictionVsSlipGraph[0][0]);
    // Must follow the line above, because it compares with the middle point after that was raised.
    // Slips of 0, 0.2, 0.1 become 0, 0.2, 0.2.
    t.mFrictionVsSlipGraph[2][0] = std::max(t.mFrictionVsSlipGraph[2][0], t.mFrictionVsSlipGraph[1][0]);
    const float dx0 = t.mFrictionVsSlipGraph[1][0] - t.mFrictionVsSlipGraph[0][0];
    const float dx1 = t.mFrictionVsSlipGraph[2][0] - t.mFrictionVsSlipGraph[1][0];
    // Points that coincide get a reciprocal of 0, so a slope computed with it is 0 instead of
    // infinite.
    t.mFrictionVsSlipGraphRecipx1Minusx0 = dx0 > 1e-6f ? 1.f / dx0 : 0.f;
    t.mFrictionVsSlipGraphRecipx2Minusx1 = dx1 > 1e-6f ? 1.f / dx1 : 0.f;
    t.mRecipLongitudinalStiffnessPerUnitGravity =
        t.mLongitudinalStiffnessPerUnitGravity > 0.f ? 1.f / t.mLongitudinalStiffnessPerUnitGravity : 0.f;
    m_tires[Index(i)] = t;
}

void PxVehicleWheelsSimData::setSuspensionData(uint32_t i, const PxVehicleSuspensionData& d)
{
    PxVehicleSuspensionData s = d;
    s.mSpringStrength = NonNegative(d.mSpringStrength);
    s.mSpringDamperRateCompression = NonNegative(d.mSpringDamperRateCompression);
    s.mHugeCompressionDamperRate = NonNegative(d.mHugeCompressionDamperRate);
    s.mExtensionDamperRate = NonNegative(d.mExtensionDamperRate);
    s.mAntiRollStiffness = NonNegative(d.mAntiRollStiffness);
    s.mMaxCompression = NonNegative(d.mMaxCompression);
    s.mMaxDroop = NonNegative(d.mMaxDroop);
    s.mSprungMass = NonNegative(d.mSprungMass);
    s.mCamberAtRest = Finite(d.mCamberAtRest, 0.f);
    s.mCamberAtMaxCompression = Finite(d.mCamberAtMaxCompression, 0.f);
    s.mCamberAtMaxDroop = Finite(d.mCamberAtMaxDroop, 0.f);
    // A suspension with no travel on this side keeps 0 here, so scaling by it gives 0 rather than
    // a division by zero.
    s.mRecipMaxCompression = s.mMaxCompression > 1e-6f ? 1.f / s.mMaxCompression : 0.f;
    s.mRecipMaxDroop = s.mMaxDroop > 1e-6f ? 1.f / s.mMaxDroop : 0.f;
    s.mHugeCompressionSpeed = AtLeast(d.mHugeCompressionSpeed, 0.01f);
    s.mBumpStopStrength = NonNegative(d.mBumpStopStrength);
    m_susp[Index(i)] = s;
}

void PxVehicleWheelsSimData::setSuspTravelDirection(uint32_t i, const Vector3& dir)
{
    const Vector3 n = dir.Normalized();
    // The comparison is also false for NaN, so a direction that can't be normalised falls back to
    // straight down in the car frame.
    m_travelDir[Index(i)] = n.LengthSquared() > 0.f ? n : Vector3(0.f, 0.f, -1.f);
}

void PxVehicleWheelsSimData::setSubStepCount(float threshold, uint32_t low, uint32_t high)
{
    m_fSubStepThreshold = NonNegative(threshold);
    // The two counts are limited separately and low may exceed high, as in the defaults of 3 and
    // 1.
    m_uLowSubSteps = std::clamp<uint32_t>(low, 1u, 64u);
    m_uHighSubSteps = std::clamp<uint32_t>(high, 1u, 64u);
}

void PxVehicleWheelsSimData::setExtraData(bool bWheelMassSimulation, float fTireContactThreshold,
                                          float fChassisToRoadFriction, float fReserved, float fBoostMaxSpeed)
{
    // These values are stored exactly as passed; no range is applied to them.
    m_bWheelMassSimulation = bWheelMassSimulation;
    m_fTireContactThreshold = fTireContactThreshold;
    m_fChassisToRoadFriction = fChassisToRoadFriction;
    m_fExtraReserved = fReserved;
    m_fBoostMaxSpeed = fBoostMaxSpeed;
}

void PxVehicleDriveSimData4W::setEngineData(const PxVehicleEngineData& d)
{
    PxVehicleEngineData e = d;
    // Keeps the loop below inside the curve array and leaves at least one point to read.
    e.mNbTorqueCurvePoints = std::clamp<uint32_t>(d.mNbTorqueCurvePoints, 1u, kMaxTorqueCurvePoints);
    // Each point is raised to its already corrected predecessor, so one pass makes x
    // non-decreasing: 0, 0.5, 0.3 becomes 0, 0.5, 0.5. Entries past the count are left as given.
    for (uint32_t i = 0; i < e.mNbTorqueCurvePoints; ++i) {
        e.mTorqueCurve[i][0] = NonNegative(e.mTorqueCurve[i][0]);
        e.mTorqueCurve[i][1] = NonNegative(e.mTorqueCurve[i][1]);
        if (i > 0)
            e.mTorqueCurve[i][0] = std::max(e.mTorqueCurve[i][0], e.mTorqueCurve[i - 1][0]);
    }
    e.mMOI = AtLeast(d.mMOI, 0.01f);
    e.mPeakTorque = NonNegative(d.mPeakTorque);
    e.mMaxOmega = AtLeast(d.mMaxOmega, 1.f);
    e.mDampingRateFullThrottle = NonNegative(d.mDampingRateFullThrottle);
    e.mDampingRateZeroThrottleClutchEngaged = NonNegative(d.mDampingRateZeroThrottleClutchEngaged);
    e.mDampingRateZeroThrottleClutchDisengaged = NonNegative(d.mDampingRateZeroThrottleClutchDisengaged);
    // Uses the corrected maximum, which is at least 1, so clamp's bounds are in order. A maximum
    // of 0 with an idle of 80 ends as 1 and 1.
    e.mIdleOmega = std::clamp(NonNegative(d.mIdleOmega), 0.f, e.mMaxOmega);
    m_engine = e;
}

void PxVehicleDriveSimData4W::setGearsData(const PxVehicleGearsData& d)
{
    PxVehicleGearsData g = d;
    g.mNbRatios = std::clamp<uint32_t>(d.mNbRatios, 3u, kMaxGears);
    // Ratios may be negative, so only non-finite ones are replaced. The whole table is covered,
    // not just the first mNbRatios entries.
    for (float& r : g.mRatios)
        r = Finite(r, 0.f);
    // Neutral has ratio 0 whatever the caller supplied.
    g.mRatios[eNEUTRAL] = 0.f;
    g.mFinalRatio = NonNegative(d.mFinalRatio);
    g.mSwitchTime = NonNegative(d.mSwitchTime);
    m_gears = g;
}

void PxVehicleDriveSimData4W::setClutchData(const PxVehicleClutchData& d)
{
    m_clutch = d;
    m_clutch.mStrength = NonNegative(d.mStrength);
}

void PxVehicleDriveSimData4W::setAutoBoxData(const PxVehicleAutoBoxData& d)
{
    m_autoBox = d;
    // Covers every slot, because this record does not know how many gears the gearbox uses.
    for (uint32_t i = 0; i < kMaxGears; ++i) {
        m_autoBox.mUpRatios[i] = NonNegative(d.mUpRatios[i]);
        m_autoBox.mDownRatios[i] = NonNegative(d.mDownRatios[i]);
    }
    m_autoBox.mLatency = NonNegative(d.mLatency);
    m_autoBox.mMaxSlipPercent = NonNegative(d.mMaxSlipPercent);
    m_autoBox.mMinSpeedForFirstGear = NonNegative(d.mMinSpeedForFirstGear);
}

void PxVehicleDriveSimData4W::setDiffData(const PxVehicleDifferential4WData& d)
{
    PxVehicleDifferential4WData f = d;
    // A non-finite split becomes an even 0.5, while a finite one goes to the nearest limit, so 1.4
    // becomes 1.
    f.mFrontRearSplit = std::clamp(Finite(d.mFrontRearSplit, 0.5f), 0.f, 1.f);
    f.mFrontLeftRightSplit = std::clamp(Finite(d.mFrontLeftRightSplit, 0.5f), 0.f, 1.f);
    f.mRearLeftRightSplit = std::clamp(Finite(d.mRearLeftRightSplit, 0.5f), 0.f, 1.f);
    f.mCentreBias = AtLeast(d.mCentreBias, 1.f);
    f.mFrontBias = AtLeast(d.mFrontBias, 1.f);
    f.mRearBias = AtLeast(d.mRearBias, 1.f);
    // An unknown type falls back to the limited-slip four-wheel drive, so later code sees only
    // listed types.
    f.mType = d.mType < eMAX_NB_DIFF_TYPES ? d.mType : eDIFF_TYPE_LS_4WD;
    m_diff = f;
}

void PxVehicleDriveSimData4W::setDiffFrontRearSplit(float fSplit)
{
    // Same rule as in setDiffData; biases, type and the left/right splits are untouched.
    m_diff.mFrontRearSplit = std::clamp(Finite(fSplit, 0.5f), 0.f, 1.f);
}

void PxVehicleDriveSimData4W::setAckermannGeometryData(const PxVehicleAckermannGeometryData& d)
{
    m_ackermann.mAccuracy = std::clamp(Finite(d.mAccuracy, 1.f), 0.f, 1.f);
    m_ackermann.mFrontWidth = NonNegative(d.mFrontWidth);
    m_ackermann.mRearWidth = NonNegative(d.mRearWidth);
    m_ackermann.mAxleSeparation = NonNegative(d.mAxleSeparation);
}

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(
    uint32_t maxNbTireTypes, uint32_t maxNbSurfaceTypes)
{
    auto* p = new PxVehicleDrivableSurfaceToTireFrictionPairs();
    p->m_uMaxTireTypes = std::clamp<uint32_t>(maxNbTireTypes, 1u, 64u);
    p->m_uMaxSurfaces = std::clamp<uint32_t>(maxNbSurfaceTypes, 1u, kMaxSurfaceTypes);
    // Sized for the allocated maximum, so setup() never has to reallocate. Until setup() runs,
    // lookups by material give -1 and every pair has friction 1.
    p->m_pFrictions = new float[p->m_uMaxTireTypes * p->m_uMaxSurfaces];
    std::fill(p->m_pFrictions, p->m_pFrictions + p->m_uMaxTireTypes * p->m_uMaxSurfaces, 1.f);
    return p;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    // The class has no destructor to free the array, so it must go before the object that holds
    // its pointer.
    delete[] m_pFrictions;
    delete this;
}

// Call this before setTypePairFriction, since it resets the whole table to 1. Material pointers
// are kept but not owned, and are only compared by address. Without a materials array every
// surface is a catch-all; without a type array each surface's type is its position.
void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(uint32_t nbTireTypes, uint32_t nbSurfaceTypes,
                                                        const Physics::PhysicalMaterial* const* materials,
                                                        const uint32_t* surfaceTypes)
{
    m_uNbTireTypes = std::min(nbTireTypes, m_uMaxTireTypes);
    m_uNbSurfaces = std::min(nbSurfaceTypes, m_uMaxSurfaces);
    for (uint32_t j = 0; j < m_uNbSurfaces; ++j) {
        m_materials[j] = materials ? materials[j] : nullptr;
        m_surfaceTypes[j] = surfaceTypes ? surfaceTypes[j] : j;
    }
    std::fill(m_pFrictions, m_pFrictions + m_uMaxTireTypes * m_uMaxSurfaces, 1.f);
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(uint32_t surfaceType, uint32_t tireType,
                                                                      float friction)
{
    if (surfaceType >= m_uMaxSurfaces || tireType >= m_uMaxTireTypes)
        return;
    // Rows are indexed by surface type, not by position in the setup list, and the row length is
    // the allocated tyre count. With room for 3 tyre types, surface 2 and tyre 1 land in slot 7.
    // The getter must use the same stride.
    m_pFrictions[surfaceType * m_uMaxTireTypes + tireType] = NonNegative(friction);
}

float PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(int32_t surfaceType, uint32_t tireType) const
{
    // The -1 from getSurfaceType can be passed straight in and yields the neutral friction of 1.
    if (surfaceType < 0 || static_cast<uint32_t>(surfaceType) >= m_uMaxSurfaces || tireType >= m_uMaxTireTypes)
        return 1.f;
    return m_pFrictions[static_cast<uint32_t>(surfaceType) * m_uMaxTireTypes + tireType];
}

int32_t PxVehicleDrivableSurfaceToTireFrictionPairs::getSurfaceType(const Physics::PhysicalMaterial* pMaterial) const
{
    int32_t iCatchAll = -1;
    // A named material wins wherever it stands, so the scan can't stop at a catch-all; the first
    // catch-all is only remembered. With entries (none, 5) and (A, 2), material A gives 2 and any
    // other gives 5.
    for (uint32_t j = 0; j < m_uNbSurfaces; ++j) {
        // The null test keeps a null material from counting as an exact match; it gets the
        // catch-all like an unnamed one.
        if (m_materials[j] == pMaterial && pMaterial)
            return static_cast<int32_t>(m_surfaceTypes[j]);
        if (!m_materials[j] && iCatchAll < 0)
            iCatchAll = static_cast<int32_t>(m_surfaceTypes[j]);
    }
    return iCatchAll;
}

} // namespace Brenmor::Vehicle
