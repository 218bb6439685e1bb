#include "platform/vehicle/VehicleDrive4W.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include "platform/physics/PhysicActor.h"
#include "platform/vehicle/DriveTrainSolver.h"

namespace Brenmor::Vehicle {

namespace {

constexpr float kPi = 3.14159265f;
// Tyre tread relaxation length (m): how far the car rolls before a new slip builds its
// full force. It gives the tyre a spring at standstill, so a braked car holds on a slope.
constexpr float kRelaxationLength = 0.25f;
constexpr float kRecipRelaxationLength = 1.f / kRelaxationLength;
// Below this ground speed (m/s) the tread deflection is damped as well (time constant s).
constexpr float kLowSpeedBlend = 5.f;
constexpr float kTreadDampingTime = 0.05f;
// Most torque the clutch passes, as a multiple of the engine's peak torque.
constexpr float kClutchCapacity = 2.f;
// The clutch closes by itself as the engine pulls above its idle, as a driver's foot or an
// automatic clutch would: it starts to bite this far above idle (rad/s) and is fully closed
// one idle speed (at least the minimum range, rad/s) higher. Off the throttle it opens as
// the engine falls back to idle, so a car standing in gear neither stalls nor creeps away,
// and a standing start slips it at the revs where it takes the engine's torque.
constexpr float kClutchBiteAboveIdle = 10.f;
constexpr float kClutchMinEngageRange = 30.f;
// Rolling resistance of a tyre on the ground: this share of its load acts at its radius
// against its spin. Like a brake it holds still a wheel that nothing turns, so a car left
// standing on the flat comes to rest instead of rolling on for ever from the last rock of
// its springs.
constexpr float kRollingResistance = 0.012f;
// Travel (m) over which the bump stop's force grows past max compression.
constexpr float kBumpStopTravel = 0.05f;
// Viscous coupling (N m s / rad) of a limited-slip differential while it is locking.
constexpr float kLimitedSlipCoupling = 400.f;

inline btVector3 Bt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }

// The wheels' sub-step vector maths in one SSE register each (x, y, z, an unused lane):
// every component goes through the same single-precision operations in the same order as
// btVector3's own (products and differences lane by lane, dot products summed x + y, then
// + z), so the results are the same bit for bit, in fewer instructions. Without SSE the
// same operations run lane by lane in plain floats.
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
using Lanes = __m128;
inline Lanes Sse(const btVector3& v) { return _mm_setr_ps(v.x(), v.y(), v.z(), 0.f); }
inline btVector3 FromSse(Lanes v)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return btVector3(f[0], f[1], f[2]);
}
inline Lanes Zero() { return _mm_setzero_ps(); }
inline Lanes Add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
inline Lanes Scale(Lanes v, float s) { return _mm_mul_ps(v, _mm_set1_ps(s)); }
inline Lanes Cross(Lanes a, Lanes b)
{
    const Lanes aYzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const Lanes aZxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const Lanes bYzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const Lanes bZxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(aYzx, bZxy), _mm_mul_ps(aZxy, bYzx));
}
// A vector's lanes turned as a cross product takes them (y z x and z x y): a vector that
// stays the same through the sub-steps, or enters several products, is turned once.
struct Turned {
    Lanes yzx, zxy;
};
inline Turned Turn(Lanes v) { return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)), _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2))}; }
inline Lanes Cross(const Turned& a, const Turned& b)
{
    return _mm_sub_ps(_mm_mul_ps(a.yzx, b.zxy), _mm_mul_ps(a.zxy, b.yzx));
}
inline float Dot(Lanes a, Lanes b)
{
    const Lanes p = _mm_mul_ps(a, b);
    const Lanes xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2))));
}
#else
struct Lanes {
    float x, y, z;
};
inline Lanes Sse(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btVector3 FromSse(Lanes v) { return btVector3(v.x, v.y, v.z); }
inline Lanes Zero() { return {0.f, 0.f, 0.f}; }
inline Lanes Add(Lanes a, Lanes b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Lanes Scale(Lanes v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Lanes Cross(Lanes a, Lanes b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
struct Turned {
    Lanes v;
};
inline Turned Turn(Lanes v) { return {v}; }
inline Lanes Cross(const Turned& a, const Turned& b) { return Cross(a.v, b.v); }
inline float Dot(Lanes a, Lanes b)
{
    const float x = a.x * b.x, y = a.y * b.y, z = a.z * b.z;
    return (x + y) + z;
}
#endif
inline Vector3 Mv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline float Clamp01(float f) { return f > 0.f ? (f < 1.f ? f : 1.f) : 0.f; }
// x - x is 0 for a finite x and NaN for an infinite or NaN one: four finiteness tests in
// one comparison.
inline bool AllFinite(float a, float b, float c, float d) { return (a - a) + (b - b) + (c - c) + (d - d) == 0.f; }

// std::remainder(f, 2 pi) for a wheel angle: the same value, bit for bit. Every wheel's
// angle is wrapped every sub-step and has moved less than a turn since the last wrap, so the
// answer is nearly always f itself or f less one turn, and both are exact: f stays within
// half a turn, and one turn off a value between half a turn and a turn is exact in float.
// Anything else takes the library's division.
inline float WrapAngle(float f)
{
    constexpr float kTurn = 2.f * kPi;
    constexpr float kHalfTurn = kPi;
    const float a = std::fabs(f);
    if (a <= kHalfTurn)
        return f;
    if (a < kTurn)
        return f > 0.f ? f - kTurn : f + kTurn;
    return std::remainder(f, kTurn);
}

float GraphValue(const PxVehicleTireData& t, float x)
{
    const float (*g)[2] = t.mFrictionVsSlipGraph;
    if (x <= g[0][0])
        return g[0][1];
    if (x < g[1][0])
        return g[0][1] + (g[1][1] - g[0][1]) * (x - g[0][0]) * t.mFrictionVsSlipGraphRecipx1Minusx0;
    if (x < g[2][0])
        return g[1][1] + (g[2][1] - g[1][1]) * (x - g[1][0]) * t.mFrictionVsSlipGraphRecipx2Minusx1;
    return g[2][1];
}

float TorqueCurve(const PxVehicleEngineData& e, float x)
{
    const uint32_t n = e.mNbTorqueCurvePoints;
    if (x <= e.mTorqueCurve[0][0] || n == 1)
        return e.mTorqueCurve[0][1];
    for (uint32_t i = 1; i < n; ++i) {
        if (x < e.mTorqueCurve[i][0]) {
            const float dx = e.mTorqueCurve[i][0] - e.mTorqueCurve[i - 1][0];
            const float t = dx > 1e-6f ? (x - e.mTorqueCurve[i - 1][0]) / dx : 1.f;
            return e.mTorqueCurve[i - 1][1] + (e.mTorqueCurve[i][1] - e.mTorqueCurve[i - 1][1]) * t;
        }
    }
    return e.mTorqueCurve[n - 1][1];
}

// Lateral stiffness (N per unit tan(slip angle)) of a tyre under a load.
inline float LateralStiffness(const PxVehicleTireData& t, float restLoad, float normLoad)
{
    const float x = normLoad < t.mLatStiffX ? normLoad : t.mLatStiffX;
    return restLoad * t.mLatStiffY * x / t.mLatStiffX;
}

} // namespace

// The default model on tan(lateral slip), so the update can skip the angle round trip.
void DefaultTireForceTan(const void* shaderData, float tireFriction, float longSlip, float tanLatSlip, float camber,
                         float wheelRadius, float restTireLoad, float normalisedTireLoad, float tireLoad, float gravity,
                         float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment);

void PxVehicleDefaultTireForce(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber,
                               float, float wheelRadius, float, float restTireLoad, float normalisedTireLoad,
                               float tireLoad, float gravity, float, float& wheelTorque, float& tireLongForceMag,
                               float& tireLatForceMag, float& tireAlignMoment)
{
    DefaultTireForceTan(shaderData, tireFriction, longSlip, std::tan(latSlip), camber, wheelRadius, restTireLoad,
                        normalisedTireLoad, tireLoad, gravity, wheelTorque, tireLongForceMag, tireLatForceMag,
                        tireAlignMoment);
}

void DefaultTireForceTan(const void* shaderData, float tireFriction, float longSlip, float tanLatSlip, float camber,
                         float wheelRadius, float restTireLoad, float normalisedTireLoad, float tireLoad, float gravity,
                         float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment)
{
    wheelTorque = tireLongForceMag = tireLatForceMag = tireAlignMoment = 0.f;
    const auto* pTire = static_cast<const PxVehicleTireData*>(shaderData);
    if (!pTire || !(tireLoad > 0.f))
        return;
    const PxVehicleTireData& t = *pTire;
    const float fMax = tireFriction * GraphValue(t, std::fabs(longSlip)) * tireLoad; // N
    if (!(fMax > 0.f))
        return;
    const float cLat = LateralStiffness(t, restTireLoad, normalisedTireLoad);
    const float cLon = t.mLongitudinalStiffnessPerUnitGravity * gravity;
    const float cCamber = t.mCamberStiffnessPerUnitGravity * gravity;
    // Demanded forces of an unsaturated tyre; camber leans the lateral force.
    const float dLon = cLon * longSlip;
    const float dLat = -(cLat * tanLatSlip + cCamber * camber);
    const float demand = std::sqrt(dLon * dLon + dLat * dLat);
    if (!(demand > 0.f))
        return;
    // Brush saturation: linear at small slip, smoothly reaching the friction limit at
    // three times the slip that would reach it linearly. scale = F / demand.
    const float k = demand / fMax;
    const float scale = k < 3.f ? 1.f - k * (1.f / 3.f) + k * k * (1.f / 27.f) : 1.f / k;
    tireLongForceMag = dLon * scale;
    tireLatForceMag = dLat * scale;
    wheelTorque = -wheelRadius * tireLongForceMag;
    // Pneumatic trail shrinks to nothing as the tyre slides.
    const float trail = k < 3.f ? 0.03f * (1.f - k * (1.f / 3.f)) : 0.f;
    tireAlignMoment = -tireLatForceMag * trail;
}

void PxVehicleDriveDynData::setAnalogInput(uint32_t i, float f)
{
    if (i >= eMAX_NB_ANALOG_INPUTS)
        return;
    // Steering is signed, -1..1 (right - left > 0 turns the wheels left); pedals and switches are 0..1.
    const bool bSteer = i == eANALOG_INPUT_STEER_LEFT || i == eANALOG_INPUT_STEER_RIGHT;
    if (!std::isfinite(f))
        mControlAnalogVals[i] = 0.f;
    else
        mControlAnalogVals[i] = bSteer ? std::clamp(f, -1.f, 1.f) : Clamp01(f);
}

void PxVehicleDriveDynData::forceGearChange(uint32_t g)
{
    mCurrentGear = mTargetGear = g < kMaxGears ? g : eNEUTRAL;
    mGearSwitchTime = 0.f;
}

void PxVehicleDriveDynData::setToRestState()
{
    for (float& f : mControlAnalogVals)
        f = 0.f;
    mGearUpPressed = mGearDownPressed = false;
    mCurrentGear = mTargetGear = eNEUTRAL;
    mEnginespeed = 0.f;
    mGearSwitchTime = 0.f;
    mAutoBoxSwitchTime = 0.f;
    mTurboSpeed = 0.f;
    mDumpValveFlowRate = 0.f;
    mEngineTorque = 0.f;
    mClutchTorque = 0.f;
}

void PxVehicleWheelsDynData::setWheelRotationSpeed(uint32_t i, float f)
{
    if (i < kWheelCount)
        mWheelSpeeds[i] = std::isfinite(f) ? f : 0.f;
}

void PxVehicleWheelsDynData::setWheelRotationAngle(uint32_t i, float f)
{
    if (i < kWheelCount)
        mWheelRotationAngles[i] = std::isfinite(f) ? std::remainder(f, 2.f * kPi) : 0.f;
}

void PxVehicleWheelsDynData::setToRestState()
{
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        mWheelSpeeds[i] = 0.f;
        mLongDeflection[i] = 0.f;
        mLatDeflection[i] = 0.f;
    }
}

PxVehicleDrive4W* PxVehicleDrive4W::allocate(uint32_t)
{
    return new PxVehicleDrive4W();
}

void PxVehicleDrive4W::free()
{
    if (Physics::PhysicActor* pChassis = LiveChassis()) {
        pChassis->SetGravityHandledExternally(false);
        pChassis->SetSleepingAllowed(true);
    }
    delete this;
}

bool PxVehicleDrive4W::setup(Physics::PhysicActor* pChassis, const PxVehicleWheelsSimData& wheelsData,
                             const PxVehicleDriveSimData4W& driveData, uint32_t nbNonDrivenWheels)
{
    if (!pChassis || !pChassis->IsDynamic() || pChassis->IsKinematic())
        return false;
    if (Physics::PhysicActor* pOld = LiveChassis(); pOld && pOld != pChassis)
        pOld->SetGravityHandledExternally(false);
    m_pChassis = pChassis;
    m_chassisLife = pChassis->GetLifeToken();
    // The update integrates the chassis's gravity with its own forces, sub-step by
    // sub-step, so the dampers never see a velocity the step has yet to take back.
    m_pChassis->SetGravityHandledExternally(true);
    mWheelsSimData = wheelsData;
    mDriveSimData = driveData;
    m_uNbNonDriven = nbNonDrivenWheels;
    // the car is driven every step: Bullet must not put it to sleep under the driver
    m_pChassis->SetSleepingAllowed(false);
    setToRestState();
    return true;
}

float PxVehicleDrive4W::computeForwardSpeed() const
{
    const Physics::PhysicActor* pChassis = LiveChassis();
    if (!pChassis)
        return 0.f;
    const btRigidBody* pBody = pChassis->GetBtBody();
    return -pBody->getLinearVelocity().dot(pBody->getWorldTransform().getBasis().getColumn(1));
}

float PxVehicleDrive4W::computeSidewaysSpeed() const
{
    const Physics::PhysicActor* pChassis = LiveChassis();
    if (!pChassis)
        return 0.f;
    const btRigidBody* pBody = pChassis->GetBtBody();
    return -pBody->getLinearVelocity().dot(pBody->getWorldTransform().getBasis().getColumn(0));
}

void PxVehicleDrive4W::setToRestState()
{
    mDriveDynData.setToRestState();
    mWheelsDynData.setToRestState();
    m_bGearSwitching = false;
    m_bHitsFresh = false;
    for (float& f : m_fSteer)
        f = 0.f;
    if (const Physics::PhysicActor* pChassis = LiveChassis()) {
        m_vLastLinearVelocity = pChassis->GetLinearVelocity();
        m_vLastAngularVelocity = pChassis->GetAngularVelocity();
    }
}

namespace {

float FiniteOr(float f, float fDefault) { return std::isfinite(f) ? f : fDefault; }
float RateOr(float f, float fDefault) { return std::isfinite(f) ? std::max(f, 0.f) : fDefault; }

} // namespace

void PxVehicleDrive4W::setChassisData(const PxVehicleChassisData& d)
{
    const PxVehicleChassisData def;
    PxVehicleChassisData c = d;
    c.mFrontDownforceCoefficient = RateOr(d.mFrontDownforceCoefficient, def.mFrontDownforceCoefficient);
    c.mRearDownforceCoefficient = RateOr(d.mRearDownforceCoefficient, def.mRearDownforceCoefficient);
    c.mFrontAxleDistance = FiniteOr(d.mFrontAxleDistance, def.mFrontAxleDistance);
    c.mRearAxleDistance = FiniteOr(d.mRearAxleDistance, def.mRearAxleDistance);
    c.mAeroSaturationSpeed = RateOr(d.mAeroSaturationSpeed, def.mAeroSaturationSpeed);
    c.mStabilisationWhenFlying = RateOr(d.mStabilisationWhenFlying, def.mStabilisationWhenFlying);
    c.mExtraGravityOnGround = RateOr(d.mExtraGravityOnGround, def.mExtraGravityOnGround);
    c.mExtraGravityInAir = RateOr(d.mExtraGravityInAir, def.mExtraGravityInAir);
    for (int i = 0; i < 3; ++i) {
        c.mTireTorqueRatios[i] = FiniteOr(d.mTireTorqueRatios[i], def.mTireTorqueRatios[i]);
        c.mStabilisationByAxes[i] = RateOr(d.mStabilisationByAxes[i], def.mStabilisationByAxes[i]);
    }
    m_chassis = c;
}

void PxVehicleDrive4W::setTurboData(const PxVehicleTurboData& d)
{
    const PxVehicleTurboData def;
    PxVehicleTurboData t = d;
    t.mMaxRPM = RateOr(d.mMaxRPM, def.mMaxRPM);
    t.mInertia = RateOr(d.mInertia, def.mInertia);
    t.mDampingUnload = RateOr(d.mDampingUnload, def.mDampingUnload);
    t.mMinRPMToAddTorque = FiniteOr(d.mMinRPMToAddTorque, def.mMinRPMToAddTorque);
    t.mMaxEngineTorqueAdded = RateOr(d.mMaxEngineTorqueAdded, def.mMaxEngineTorqueAdded);
    t.mDumpValveOpenMinRPM = FiniteOr(d.mDumpValveOpenMinRPM, def.mDumpValveOpenMinRPM);
    m_turbo = t;
}

void PxVehicleDrive4W::ComputeSuspensionRay(uint32_t i, Vector3& start, Vector3& dir, float& length) const
{
    const Physics::PhysicActor* pChassis = LiveChassis();
    if (!pChassis) {
        start = dir = Vector3();
        length = 0.f;
        return;
    }
    const btTransform& t = pChassis->GetBtBody()->getWorldTransform();
    const PxVehicleSuspensionData& s = mWheelsSimData.getSuspensionData(i);
    const Vector3& travel = mWheelsSimData.getSuspTravelDirection(i);
    const Vector3 local = mWheelsSimData.getWheelCentreOffset(i) - travel * s.mMaxCompression;
    start = Mv(t * Bt(local));
    dir = Mv(t.getBasis() * Bt(travel));
    length = s.mMaxCompression + s.mMaxDroop + mWheelsSimData.getWheelData(i).mRadius;
}

void PxVehicleDrive4W::ComputeSteer()
{
    // steer (right - left) > 0 turns the front wheels left: a positive turn about the up axis (+Z)
    const float steer = std::clamp(mDriveDynData.mControlAnalogVals[eANALOG_INPUT_STEER_RIGHT] -
                                       mDriveDynData.mControlAnalogVals[eANALOG_INPUT_STEER_LEFT],
                                   -1.f, 1.f);
    for (uint32_t i = 0; i < kWheelCount; ++i)
        m_fSteer[i] = steer * mWheelsSimData.getWheelData(i).mMaxSteer;
    // Ackermann: the commanded angle is the inner front wheel's; the outer one turns
    // about the same point on the rear axle line.
    const PxVehicleAckermannGeometryData& a = mDriveSimData.getAckermannGeometryData();
    const float inner = steer > 0.f ? m_fSteer[eFRONT_LEFT] : m_fSteer[eFRONT_RIGHT];
    if (steer != 0.f && a.mAxleSeparation > 0.f && a.mFrontWidth > 0.f && std::fabs(inner) > 1e-4f) {
        const float L = a.mAxleSeparation;
        const float ackermann = std::atan(L / (L / std::tan(std::fabs(inner)) + a.mFrontWidth));
        const float outer = std::copysign(std::fabs(inner) + a.mAccuracy * (ackermann - std::fabs(inner)), inner);
        if (steer > 0.f)
            m_fSteer[eFRONT_RIGHT] = outer;
        else
            m_fSteer[eFRONT_LEFT] = outer;
    }
}

void PxVehicleDrive4W::UpdateGears(float dt, float fForwardSpeed)
{
    PxVehicleDriveDynData& d = mDriveDynData;
    const PxVehicleGearsData& gears = mDriveSimData.getGearsData();
    const PxVehicleAutoBoxData& box = mDriveSimData.getAutoBoxData();
    const uint32_t uTop = gears.mNbRatios - 1;
    if (d.mCurrentGear > uTop)
        d.mCurrentGear = uTop;
    if (d.mTargetGear > uTop)
        d.mTargetGear = uTop;

    if (d.mGearUpPressed && d.mTargetGear < uTop)
        ++d.mTargetGear;
    if (d.mGearDownPressed && d.mTargetGear > eREVERSE)
        --d.mTargetGear;
    d.mGearUpPressed = d.mGearDownPressed = false;

    const float accel = d.mControlAnalogVals[eANALOG_INPUT_ACCEL];
    if (d.mUseAutoGears && !m_bGearSwitching && d.mTargetGear == d.mCurrentGear) {
        d.mAutoBoxSwitchTime += dt;
        const uint32_t g = d.mCurrentGear;
        if (g == eNEUTRAL) {
            if (accel > 0.01f)
                d.mTargetGear = eFIRST;
        } else if (g >= eFIRST && d.mAutoBoxSwitchTime >= box.mLatency) {
            bool bSlipping = false;
            const float slipLimit = box.mMaxSlipPercent * 0.01f;
            for (uint32_t i = 0; i < kWheelCount; ++i)
                bSlipping |= std::fabs(mWheelsDynData.mLongDeflection[i] * kRecipRelaxationLength) > slipLimit;
            const float r = d.mEnginespeed / mDriveSimData.getEngineData().mMaxOmega;
            // Spinning wheels hold the gear, except against the limiter: the next gear gives
            // the wheels less torque, so shifting up is what ends the spin (on snow at full
            // throttle the car would otherwise stay in second at the limiter for ever).
            if (r > box.mUpRatios[g] && g < uTop && (!bSlipping || r >= 1.f))
                d.mTargetGear = g + 1;
            else if (!bSlipping && r < box.mDownRatios[g] && g > eFIRST &&
                     !(box.mNeverShiftDownUnderThrottle && accel > 0.f) &&
                     (g - 1 > eFIRST || std::fabs(fForwardSpeed) < box.mMinSpeedForFirstGear))
                d.mTargetGear = g - 1;
            if (d.mTargetGear != g)
                d.mAutoBoxSwitchTime = 0.f;
        }
    }

    if (d.mTargetGear != d.mCurrentGear && !m_bGearSwitching) {
        m_bGearSwitching = true;
        d.mGearSwitchTime = 0.f;
    }
    if (m_bGearSwitching) {
        d.mGearSwitchTime += dt;
        if (d.mGearSwitchTime >= gears.mSwitchTime) {
            d.mCurrentGear = d.mTargetGear;
            m_bGearSwitching = false;
        }
    }
}

void PxVehicleDrive4W::Update(float dt, const Vector3& gravityIn, const PxVehicleDrivableSurfaceToTireFrictionPairs& pairs,
                              PxWheelQueryResult* pResults, uint32_t uNbResults)
{
    if (!LiveChassis() || !(dt > 0.f) || !std::isfinite(dt))
        return;
    btRigidBody* pBody = m_pChassis->GetBtBody();
    const btTransform pose = pBody->getWorldTransform();
    const btMatrix3x3& R = pose.getBasis();
    const btVector3 cm = pose.getOrigin();
    const btMatrix3x3 invI = pBody->getInvInertiaTensorWorld();
    const float invMass = pBody->getInvMass();
    const btVector3 bodyGravity = m_pChassis->GetDisableGravity() ? btVector3(0, 0, 0) : Bt(gravityIn);
    float gMag = gravityIn.Length();
    if (!(gMag > 1e-3f))
        gMag = 9.81f;
    const float recipG = 1.f / gMag;
    btVector3 v = pBody->getLinearVelocity();
    btVector3 w = pBody->getAngularVelocity();
    const btVector3 up = R.getColumn(2);
    const btVector3 fwd = -R.getColumn(1);
    const btVector3 right = -R.getColumn(0);
    const float fForwardSpeed = v.dot(fwd);

    PxVehicleDriveDynData& dd = mDriveDynData;
    PxVehicleWheelsDynData& wd = mWheelsDynData;
    const PxVehicleEngineData& engine = mDriveSimData.getEngineData();
    const PxVehicleGearsData& gears = mDriveSimData.getGearsData();
    const PxVehicleDifferential4WData& diff = mDriveSimData.getDiffData();

    UpdateGears(dt, fForwardSpeed);
    ComputeSteer();

    const uint32_t uSub = std::fabs(fForwardSpeed) < mWheelsSimData.getSubStepThresholdSpeed()
                              ? mWheelsSimData.getLowSpeedSubStepCount()
                              : mWheelsSimData.getHighSpeedSubStepCount();
    const float h = dt / static_cast<float>(uSub);

    // Per-wheel values that hold for the whole update.
    struct WheelState {
        btVector3 D, N, centreArm, contactArm, suspArm, tireArm, lon, lat;
        float jounce, maxC, maxD, radius, friction, restLoad, satLon, tanSatLat, dn, camber;
        // The vectors above as the sub-steps use them.
        Lanes sD, sN, sLon, sLat;
        Turned tCentreArm, tContactArm, tSuspArm, tTireArm;
        float jClamped; // jounce held to max compression, or full droop off the ground (m)
        // Suspension and tyre set-up of the sub-steps, read once.
        float sprungLoad, springStrength, antiRoll, bumpStop, knee, soft, huge, extension, recipRadius;
        const void* pShaderData;
        int32_t surface;
        bool grounded;
    } ws[kWheelCount];

    PxVehicleComputeTireForce shader = mWheelsSimData.getTireForceShaderFunction();
    if (!shader)
        shader = &PxVehicleDefaultTireForce;
    const bool bDefaultShader = shader == &PxVehicleDefaultTireForce;
    // A four-wheel tyre model, when the car has one, is called once a sub-step.
    const PxVehicleComputeTireForceBatch batchShader = mWheelsSimData.getTireForceBatchShaderFunction();
    PxVehicleTireForceBatch tyres;

    // Hits taken before the chassis was moved elsewhere (a teleport between the rays and
    // this update) describe ground that is no longer under the wheels: ignore them.
    const float moved = (cm - Bt(m_vRaycastCentreOfMass)).length();
    const bool bHitsUsable = moved <= v.length() * dt * 1.5f + 0.5f;

    bool bAnyGrounded = false;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        WheelState& s = ws[i];
        const PxVehicleSuspensionData& susp = mWheelsSimData.getSuspensionData(i);
        const PxVehicleWheelData& wheel = mWheelsSimData.getWheelData(i);
        const PxVehicleTireData& tire = mWheelsSimData.getTireData(i);
        s.maxC = susp.mMaxCompression;
        s.maxD = susp.mMaxDroop;
        s.radius = wheel.mRadius;
        s.D = R * Bt(mWheelsSimData.getSuspTravelDirection(i));
        s.centreArm = R * Bt(mWheelsSimData.getWheelCentreOffset(i));
        s.suspArm = R * Bt(mWheelsSimData.getSuspForceAppPointOffset(i));
        s.tireArm = R * Bt(mWheelsSimData.getTireForceAppPointOffset(i));
        s.grounded = false;
        s.jounce = -s.maxD;
        s.N = up;
        s.dn = -1.f;
        s.surface = -1;
        s.friction = 0.f;
        if (dd.mWheelRestFlags[i]) {
            wd.mLongDeflection[i] = wd.mLatDeflection[i] = 0.f;
            dd.mWheelRestFlags[i] = false;
        }
        const PxRaycastQueryResult& hit = m_hits[i];
        if (bHitsUsable && hit.hasBlock && hit.block.valid) {
            const btVector3 N = Bt(hit.block.normal);
            const float dn = s.D.dot(N);
            if (dn < -0.05f) { // a ground the wheel can stand on
                const btVector3 start = cm + s.centreArm - s.D * s.maxC;
                const float travel = (s.radius - (start - Bt(hit.block.position)).dot(N)) / dn;
                const float jounce = s.maxC - travel;
                if (jounce >= -s.maxD) {
                    s.grounded = true;
                    s.N = N;
                    s.dn = dn;
                    s.jounce = jounce;
                    if (jounce > s.maxC) {
                        wd.mSuspOverCompression[i] += jounce - s.maxC;
                        ++wd.mSuspLimitHitCount[i];
                    }
                    s.surface = pairs.getSurfaceType(hit.block.material);
                    s.friction = pairs.getTypePairFriction(s.surface, tire.mType);
                }
            }
        }
        bAnyGrounded |= s.grounded;
        s.contactArm = s.centreArm - s.D * std::min(s.jounce, s.maxC) - s.N * s.radius;
        // wheel heading: forward turned left (about +Z) by steer + toe, laid into the ground plane
        const float a = m_fSteer[i] + wheel.mToeAngle;
        const btVector3 wf = fwd * std::cos(a) - right * std::sin(a);
        btVector3 lon = wf - s.N * wf.dot(s.N);
        const float lonLen = lon.length();
        s.lon = lonLen > 1e-6f ? lon / lonLen : fwd;
        s.lat = s.lon.cross(s.N);
        s.restLoad = susp.mSprungMass > 0.f ? susp.mSprungMass * gMag
                                            : (invMass > 0.f ? 0.25f / invMass * gMag : 1000.f);
        // Slip beyond which the tyre slides (for the tread deflection limit).
        float peak = std::max(tire.mFrictionVsSlipGraph[0][1],
                              std::max(tire.mFrictionVsSlipGraph[1][1], tire.mFrictionVsSlipGraph[2][1]));
        const float fMaxRest = 3.f * s.friction * peak * s.restLoad;
        const float cLon = tire.mLongitudinalStiffnessPerUnitGravity * gMag;
        const float cLat = LateralStiffness(tire, s.restLoad, 1.f);
        s.satLon = cLon > 0.f ? fMaxRest / cLon : 1.f;
        s.tanSatLat = cLat > 0.f ? fMaxRest / cLat : 1.f;
        s.camber = susp.mCamberAtRest;
        if (s.jounce > 0.f)
            s.camber += (susp.mCamberAtMaxCompression - susp.mCamberAtRest) * std::min(s.jounce * susp.mRecipMaxCompression, 1.f);
        else
            s.camber += (susp.mCamberAtMaxDroop - susp.mCamberAtRest) * std::min(-s.jounce * susp.mRecipMaxDroop, 1.f);
        wd.mJounce[i] = std::min(s.jounce, s.maxC);
    }

    // Drive train set-up for this update.
    const uint32_t gear = dd.mCurrentGear;
    float ratio = m_bGearSwitching ? 0.f : gears.mRatios[gear] * gears.mFinalRatio;
    if (!std::isfinite(ratio))
        ratio = 0.f; // a gearing past float range couples nothing: the gearbox stays open
    const bool bClutchIn = ratio != 0.f && dd.mControlAnalogVals[eANALOG_INPUT_CLUTCH_RELEASE] <= 0.5f;
    DriveTrainSolver& solver = m_driveTrain;
    solver.Setup(mDriveSimData, mWheelsSimData, diff, ratio, bClutchIn);

    const float throttle = dd.mControlAnalogVals[eANALOG_INPUT_ACCEL];
    const float brake = dd.mControlAnalogVals[eANALOG_INPUT_BRAKE];
    const float handbrake = dd.mControlAnalogVals[eANALOG_INPUT_HANDBRAKE];

    // Turbo: spools towards a target set by throttle and engine speed.
    if (m_turbo.mMaxEngineTorqueAdded > 0.f) {
        const float target = throttle * m_turbo.mMaxRPM * Clamp01(dd.mEnginespeed / engine.mMaxOmega);
        const float rate = throttle > 0.f ? 1.f / std::max(m_turbo.mInertia, 0.01f) : m_turbo.mDampingUnload;
        dd.mTurboSpeed += (target - dd.mTurboSpeed) * Clamp01(rate * dt);
        dd.mDumpValveFlowRate = (throttle < m_fPrevThrottle && dd.mTurboSpeed > m_turbo.mDumpValveOpenMinRPM)
                                    ? Clamp01(dd.mTurboSpeed / std::max(m_turbo.mMaxRPM, 1.f))
                                    : dd.mDumpValveFlowRate * 0.9f;
    }
    m_fPrevThrottle = throttle;
    const float turboRange = std::max(m_turbo.mMaxRPM - m_turbo.mMinRPMToAddTorque, 1.f);
    const float turboTorque =
        m_turbo.mMaxEngineTorqueAdded * Clamp01((dd.mTurboSpeed - m_turbo.mMinRPMToAddTorque) / turboRange) * throttle;

    // Axle partners for the anti-roll bars.
    const float antiRoll[2] = {
        0.5f * (mWheelsSimData.getSuspensionData(0).mAntiRollStiffness + mWheelsSimData.getSuspensionData(1).mAntiRollStiffness),
        0.5f * (mWheelsSimData.getSuspensionData(2).mAntiRollStiffness + mWheelsSimData.getSuspensionData(3).mAntiRollStiffness)};
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        WheelState& s = ws[i];
        const PxVehicleSuspensionData& susp = mWheelsSimData.getSuspensionData(i);
        s.jClamped = s.grounded ? std::min(s.jounce, s.maxC) : -s.maxD;
        s.sD = Sse(s.D);
        s.sN = Sse(s.N);
        s.tCentreArm = Turn(Sse(s.centreArm));
        s.tContactArm = Turn(Sse(s.contactArm));
        s.tSuspArm = Turn(Sse(s.suspArm));
        s.tTireArm = Turn(Sse(s.tireArm));
        s.sLon = Sse(s.lon);
        s.sLat = Sse(s.lat);
        s.sprungLoad = susp.mSprungMass * gMag;
        s.springStrength = susp.mSpringStrength;
        s.antiRoll = antiRoll[i >> 1];
        s.bumpStop = susp.mBumpStopStrength > 0.f ? susp.mBumpStopStrength : 10.f * susp.mSpringStrength;
        s.knee = susp.mHugeCompressionSpeed;
        s.soft = susp.mSpringDamperRateCompression;
        s.huge = susp.mHugeCompressionDamperRate > 0.f ? susp.mHugeCompressionDamperRate : s.soft;
        s.extension = susp.mExtensionDamperRate;
        s.recipRadius = mWheelsSimData.getWheelData(i).mRecipRadius;
        s.pShaderData = mWheelsSimData.getTireForceShaderData(i);
        if (!s.pShaderData)
            s.pShaderData = &mWheelsSimData.getTireData(i);
        tyres.shaderData[i] = s.pShaderData;
        tyres.tireFriction[i] = s.friction;
        tyres.camber[i] = s.camber;
        tyres.wheelRadius[i] = s.radius;
        tyres.recipWheelRadius[i] = s.recipRadius;
        tyres.restTireLoad[i] = s.restLoad;
    }
    tyres.gravity = gMag;
    tyres.recipGravity = recipG;

    // Brake and handbrake torque of each wheel (N m); rolling resistance adds to it.
    float pedalBrakeTorque[kWheelCount];
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        const PxVehicleWheelData& wheel = mWheelsSimData.getWheelData(i);
        pedalBrakeTorque[i] = brake * wheel.mMaxBrakeTorque + handbrake * wheel.mMaxHandBrakeTorque;
    }

    const float vSat = std::max(m_chassis.mAeroSaturationSpeed, 0.f);
    const btVector3 torqueRatio(m_chassis.mTireTorqueRatios[0], m_chassis.mTireTorqueRatios[1], m_chassis.mTireTorqueRatios[2]);
    const bool bScaleTyreTorque = torqueRatio != btVector3(1, 1, 1);

    float lastSpring[kWheelCount] = {};
    float lastJounceSpeed[kWheelCount] = {};
    float lastLonSlip[kWheelCount] = {};
    float lastLatSlip[kWheelCount] = {}; // tan of the lateral slip angle
    // The slip angle itself, where the last sub-step's tyre model was given it (a bit each).
    float lastLatAngle[kWheelCount] = {};
    uint32_t uLastLatAngles = 0;

    for (uint32_t k = 0; k < uSub; ++k) {
        const Lanes sV = Sse(v);
        const Turned tW = Turn(Sse(w));
        Lanes sForce = Zero(), sTorque = Zero(), sTyreTorque = Zero();
        float tyreWheelTorque[kWheelCount] = {};
        float springForce[kWheelCount] = {};

        // Three passes over the wheels: suspension and slips, then the tyre model, then the
        // forces summed in wheel order (suspension, then tyre). Keeping the tyre model's
        // calls apart lets the first pass run without spilling its values around them.
        float load[kWheelCount] = {}, lonSlip[kWheelCount] = {}, tanLat[kWheelCount] = {};
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            WheelState& s = ws[i];
            if (!s.grounded) {
                // tread relaxes in the air
                wd.mLongDeflection[i] *= 0.9f;
                wd.mLatDeflection[i] *= 0.9f;
                continue;
            }
            // Suspension: jounce follows the chassis point's motion against the ground.
            const Lanes vCentre = Add(sV, Cross(tW, s.tCentreArm));
            const float js = Dot(vCentre, s.sN) / s.dn;
            s.jounce = std::max(s.jounce + js * h, -s.maxD);
            const float j = std::min(s.jounce, s.maxC);
            s.jClamped = j;
            const float excess = s.jounce - j;
            const float jPartner = ws[i ^ 1u].jClamped;
            float f = s.sprungLoad + s.springStrength * j + s.antiRoll * (j - jPartner);
            // Bump stop past max compression; beyond a few centimetres the chassis's own
            // collision shape meets the ground and takes over.
            if (excess > 0.f)
                f += s.bumpStop * std::min(excess, kBumpStopTravel);
            if (js > 0.f)
                f += js <= s.knee ? s.soft * js : s.soft * s.knee + s.huge * (js - s.knee);
            else
                f += s.extension * js;
            load[i] = f > 0.f ? f : 0.f;
            springForce[i] = load[i];
            lastJounceSpeed[i] = js;

            // Tyre: contact patch velocity, tread deflection, slips.
            const Lanes vc = Add(sV, Cross(tW, s.tContactArm));
            const float vLon = Dot(vc, s.sLon);
            const float vLat = Dot(vc, s.sLat);
            const float absV = std::fabs(vLon);
            const float omega = wd.mWheelSpeeds[i];
            const float slipVel = omega * s.radius - vLon;
            const float decay = 1.f / (1.f + absV * h * kRecipRelaxationLength);
            const float xLonOld = wd.mLongDeflection[i];
            const float xLatOld = wd.mLatDeflection[i];
            float xLon = (xLonOld + slipVel * h) * decay;
            float xLat = (xLatOld - vLat * h) * decay;
            // limit the stored deflection to what sliding allows, so grip returns at once
            const float instScale = 1.f / std::max(absV, 1.f);
            const float limLon = std::max(s.satLon, std::fabs(slipVel) * instScale) * kRelaxationLength;
            const float limLat = std::max(s.tanSatLat, std::fabs(vLat) * instScale) * kRelaxationLength;
            xLon = std::clamp(xLon, -limLon, limLon);
            xLat = std::clamp(xLat, -limLat, limLat);
            wd.mLongDeflection[i] = xLon;
            wd.mLatDeflection[i] = xLat;
            const float blend = absV < kLowSpeedBlend ? (1.f - absV * (1.f / kLowSpeedBlend)) * kTreadDampingTime / h : 0.f;
            lonSlip[i] = (xLon + blend * (xLon - xLonOld)) * kRecipRelaxationLength;
            tanLat[i] = -(xLat + blend * (xLat - xLatOld)) * kRecipRelaxationLength;
        }
        float fLon[kWheelCount] = {}, fLat[kWheelCount] = {};
        uLastLatAngles = 0;
        if (batchShader) {
            // An unloaded tyre makes no force; a tyre model is never asked to divide by
            // its zero load.
            uint32_t mask = 0;
            for (uint32_t i = 0; i < kWheelCount; ++i) {
                if (!ws[i].grounded || !(load[i] > 0.f))
                    continue;
                mask |= 1u << i;
                tyres.longSlip[i] = lonSlip[i];
                lastLatAngle[i] = std::atan(tanLat[i]);
                tyres.latSlip[i] = lastLatAngle[i];
                tyres.wheelOmega[i] = wd.mWheelSpeeds[i];
                tyres.normalisedTireLoad[i] = load[i] / ws[i].restLoad;
                tyres.tireLoad[i] = load[i];
            }
            tyres.mask = mask;
            uLastLatAngles = mask;
            if (mask != 0)
                batchShader(tyres);
            for (uint32_t i = 0; i < kWheelCount; ++i) {
                if (!(mask >> i & 1u))
                    continue;
                float wheelTorque = tyres.wheelTorque[i];
                fLon[i] = tyres.tireLongForceMag[i];
                fLat[i] = tyres.tireLatForceMag[i];
                if (!AllFinite(wheelTorque, fLon[i], fLat[i], tyres.tireAlignMoment[i]))
                    wheelTorque = fLon[i] = fLat[i] = 0.f; // a tyre model fault must not poison the car
                tyreWheelTorque[i] = wheelTorque;
            }
        }
        for (uint32_t i = 0; i < kWheelCount && !batchShader; ++i) {
            const WheelState& s = ws[i];
            if (!s.grounded || !(load[i] > 0.f))
                continue;
            float wheelTorque = 0.f, mz = 0.f;
            if (bDefaultShader)
                DefaultTireForceTan(s.pShaderData, s.friction, lonSlip[i], tanLat[i], s.camber, s.radius, s.restLoad,
                                    load[i] / s.restLoad, load[i], gMag, wheelTorque, fLon[i], fLat[i], mz);
            else {
                lastLatAngle[i] = std::atan(tanLat[i]);
                uLastLatAngles |= 1u << i;
                shader(s.pShaderData, s.friction, lonSlip[i], lastLatAngle[i], s.camber, wd.mWheelSpeeds[i],
                       s.radius, s.recipRadius, s.restLoad, load[i] / s.restLoad, load[i], gMag, recipG, wheelTorque,
                       fLon[i], fLat[i], mz);
            }
            if (!AllFinite(wheelTorque, fLon[i], fLat[i], mz))
                wheelTorque = fLon[i] = fLat[i] = 0.f; // a tyre model fault must not poison the car
            tyreWheelTorque[i] = wheelTorque;
        }
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            const WheelState& s = ws[i];
            if (!s.grounded)
                continue;
            lastLonSlip[i] = lonSlip[i];
            lastLatSlip[i] = tanLat[i];
            const Lanes fSusp = Scale(s.sD, -load[i]);
            sForce = Add(sForce, fSusp);
            sTorque = Add(sTorque, Cross(s.tSuspArm, Turn(fSusp)));
            const Lanes fTyre = Add(Scale(s.sLon, fLon[i]), Scale(s.sLat, fLat[i]));
            sForce = Add(sForce, fTyre);
            // The aligning moment turns the tyre about its steering axis and is left to the
            // steering (the shader keeps it for the force feedback); the chassis yaws only
            // from the tyre forces at their contact points.
            sTyreTorque = Add(sTyreTorque, Cross(s.tTireArm, Turn(fTyre)));
        }
        btVector3 force = FromSse(sForce);
        btVector3 torque = FromSse(sTorque);
        btVector3 tyreTorque = FromSse(sTyreTorque);
        if (bScaleTyreTorque)
            tyreTorque = R * ((tyreTorque * R) * torqueRatio);
        torque += tyreTorque;

        // Chassis extras: downforce on each axle, extra gravity.
        if (bAnyGrounded) {
            const float sp = std::min(std::fabs(v.dot(fwd)), vSat);
            const float sp2 = sp * sp;
            if (m_chassis.mFrontDownforceCoefficient > 0.f || m_chassis.mRearDownforceCoefficient > 0.f) {
                const btVector3 ff = up * (-m_chassis.mFrontDownforceCoefficient * sp2);
                const btVector3 fr = up * (-m_chassis.mRearDownforceCoefficient * sp2);
                force += ff + fr;
                torque += (fwd * m_chassis.mFrontAxleDistance).cross(ff) + (fwd * -m_chassis.mRearAxleDistance).cross(fr);
            }
        }
        const float extraG = bAnyGrounded ? m_chassis.mExtraGravityOnGround : m_chassis.mExtraGravityInAir;

        v += (force * invMass + bodyGravity) * h;
        if (extraG > 0.f)
            v += btVector3(0, 0, -extraG * h);
        w += invI * torque * h;

        // Drive train: engine, clutch, gearbox, differentials and wheels, solved together.
        const bool bRunning = dd.mEngineRunning;
        float engage = 0.f; // 0 open .. 1 closed
        if (bClutchIn) {
            // Either side of the clutch turning above idle closes it: the engine pulling away,
            // or the road turning the gearbox while the car rolls in gear (so a car that
            // coasts at speed, or whose engine fell to idle during a shift, keeps its engine
            // braking instead of freewheeling).
            float fWheels = 0.f;
            for (float fWheel : wd.mWheelSpeeds)
                fWheels += fWheel;
            const float fGearboxSide = std::fabs(0.25f * fWheels * ratio);
            engage = Clamp01((std::max(dd.mEnginespeed, fGearboxSide) - engine.mIdleOmega - kClutchBiteAboveIdle) /
                             std::max(engine.mIdleOmega, kClutchMinEngageRange));
        }
        // Engine braking fades fast as the throttle opens: blend by 1 - (1 - throttle)^4.
        // Off the throttle the engine drags the more the closer the clutch is.
        const float closed = (1.f - throttle) * (1.f - throttle);
        const float open = 1.f - closed * closed;
        const float zeroRate = engine.mDampingRateZeroThrottleClutchDisengaged +
                               engage * (engine.mDampingRateZeroThrottleClutchEngaged -
                                         engine.mDampingRateZeroThrottleClutchDisengaged);
        const float damping = zeroRate + open * (engine.mDampingRateFullThrottle - zeroRate);
        float engineTorque = 0.f;
        if (bRunning && dd.mEnginespeed < engine.mMaxOmega)
            engineTorque = throttle * (engine.mPeakTorque * TorqueCurve(engine, dd.mEnginespeed / engine.mMaxOmega) + turboTorque);
        // The idle control gives what keeps the engine turning at idle against its own drag
        // (the clutch is open there), unless the throttle gives more.
        if (bRunning && dd.mEnginespeed <= engine.mIdleOmega)
            engineTorque = std::max(engineTorque, damping * engine.mIdleOmega);
        float brakeTorque[kWheelCount];
        for (uint32_t i = 0; i < kWheelCount; ++i)
            brakeTorque[i] = pedalBrakeTorque[i] + kRollingResistance * springForce[i] * ws[i].radius;
        const float engineBefore = dd.mEnginespeed;
        float wheelsBefore[kWheelCount];
        // four plain copies: the library's copy is a call
        for (uint32_t i = 0; i < kWheelCount; ++i)
            wheelsBefore[i] = wd.mWheelSpeeds[i];
        solver.Solve(h, dd.mEnginespeed, wd.mWheelSpeeds, engineTorque, damping, tyreWheelTorque, brakeTorque,
                     kLimitedSlipCoupling, engage * kClutchCapacity * std::max(engine.mPeakTorque, 1.f));
        // Couplings far beyond any real car (huge ratios, clutch strengths) can overflow the
        // solve: keep the last speeds rather than carry a NaN into every later step.
        bool bSolved = std::isfinite(dd.mEnginespeed) && std::isfinite(solver.GetClutchTorque());
        for (uint32_t i = 0; i < kWheelCount; ++i)
            bSolved = bSolved && std::isfinite(wd.mWheelSpeeds[i]);
        if (!bSolved) {
            dd.mEnginespeed = engineBefore;
            std::copy(wheelsBefore, wheelsBefore + kWheelCount, wd.mWheelSpeeds);
        }
        dd.mEngineTorque = engineTorque;
        dd.mClutchTorque = bSolved ? solver.GetClutchTorque() : 0.f;
        if (dd.mEnginespeed > engine.mMaxOmega * 1.05f)
            dd.mEnginespeed = engine.mMaxOmega * 1.05f;
        // A running engine never turns below its idle: the idle control catches it there
        // when the clutch slipping as it opens pulls it down, and starts a reset one at once.
        if (bRunning && dd.mEnginespeed < engine.mIdleOmega)
            dd.mEnginespeed = engine.mIdleOmega;
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            wd.mWheelRotationAngles[i] = WrapAngle(wd.mWheelRotationAngles[i] + wd.mWheelSpeeds[i] * h);
            lastSpring[i] = springForce[i];
        }
    }

    // Chassis stabilisation: rotation damping about the car's axes.
    {
        btVector3 wl = w * R; // car frame
        const float* damp = bAnyGrounded ? m_chassis.mStabilisationByAxes : nullptr;
        if (damp) {
            wl.setX(wl.x() / (1.f + std::max(damp[0], 0.f) * dt));
            wl.setY(wl.y() / (1.f + std::max(damp[1], 0.f) * dt));
            wl.setZ(wl.z() / (1.f + std::max(damp[2], 0.f) * dt));
        } else if (m_chassis.mStabilisationWhenFlying > 0.f) {
            const float f = 1.f / (1.f + m_chassis.mStabilisationWhenFlying * dt);
            wl.setX(wl.x() * f);
            wl.setY(wl.y() * f);
        }
        w = R * wl;
    }

    if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()) || !std::isfinite(w.x()) ||
        !std::isfinite(w.y()) || !std::isfinite(w.z())) {
        // never hand Bullet a poisoned state: stop the car where it is
        v.setZero();
        w.setZero();
        mWheelsDynData.setToRestState();
        dd.mEnginespeed = engine.mIdleOmega;
    }
    pBody->setLinearVelocity(v);
    pBody->setAngularVelocity(w);
    pBody->activate(true);

    // Telemetry in the car frame.
    const Vector3 lv = Mv(v * R), av = Mv(w * R);
    m_vLocalLinearAcceleration = (lv - m_vLocalLinearVelocity) / dt;
    m_vLocalAngularAcceleration = (av - m_vLocalAngularVelocity) / dt;
    m_vLocalLinearVelocity = lv;
    m_vLocalAngularVelocity = av;

    if (!pResults)
        return;
    const Math::Matrix34 cmLocal = m_pChassis->GetCMassLocalPose();
    for (uint32_t i = 0; i < kWheelCount && i < uNbResults; ++i) {
        const WheelState& s = ws[i];
        PxWheelQueryResult& r = pResults[i];
        const btVector3 start = cm + s.centreArm - s.D * s.maxC;
        r.suspLineStart = Mv(start);
        r.suspLineDir = Mv(s.D);
        r.suspLineLength = s.maxC + s.maxD + s.radius;
        r.isInAir = !s.grounded;
        r.tireContactActor = s.grounded ? m_hits[i].block.actor : nullptr;
        r.tireContactShape = s.grounded ? m_hits[i].block.shapeIndex : 0u;
        r.tireSurfaceMaterial = s.grounded ? m_hits[i].block.material : nullptr;
        r.tireSurfaceType = s.grounded ? s.surface : -1;
        const float j = std::min(s.jounce, s.maxC);
        r.tireContactPoint = Mv(cm + s.centreArm + s.D * (-j) - s.N * s.radius);
        r.tireContactNormal = Mv(s.N);
        r.tireFriction = s.friction;
        r.suspJounce = j;
        r.suspJounceSpeed = s.grounded ? lastJounceSpeed[i] : 0.f;
        r.suspSpringForce = s.grounded ? lastSpring[i] : 0.f;
        r.tireLongitudinalDir = Mv(s.lon);
        r.tireLateralDir = Mv(s.lat);
        r.longitudinalSlip = s.grounded ? lastLonSlip[i] : 0.f;
        // the last sub-step's tyre model had the angle already: the same atan, not done twice
        r.lateralSlip = !s.grounded ? 0.f : (uLastLatAngles >> i & 1u) ? lastLatAngle[i] : std::atan(lastLatSlip[i]);
        r.steerAngle = m_fSteer[i];
        const Vector3 travel = mWheelsSimData.getSuspTravelDirection(i);
        // steer turns about +Z (positive to the left); rolling forward (-Y) turns the wheel's
        // top forward, a positive turn about +X
        const Math::Quaternion q = Math::Quaternion::FromAngleAxis(m_fSteer[i], {0.f, 0.f, 1.f}) *
                                   Math::Quaternion::FromAngleAxis(wd.mWheelRotationAngles[i], {1.f, 0.f, 0.f});
        r.localPose = Math::Matrix34::FromQuaternion(q, cmLocal.translation + mWheelsSimData.getWheelCentreOffset(i) - travel * j);
    }
}

} // namespace Brenmor::Vehicle
