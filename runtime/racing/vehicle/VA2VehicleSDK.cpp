/*
 * Stores the car's tuning values behind range-checked setters, registers them as named properties,
 * finds the wheel components and passes body contacts on to listeners. An edit runs through its
 * setter, which applies the value's rule and writes it into a drive data block or a plain member;
 * getters read that stored value back, not the vehicle. Four setters (gearbox switch time, engine
 * peak torque, front and rear downforce) also hand their whole block to the vehicle when one
 * exists. Other edits wait in storage until the drive is built or, for gear, engine and chassis
 * blocks, until the next such push carries them along.
 */
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

#include <algorithm>

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ValueText.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"
#include "runtime/racing/vehicle/Va2VehicleValueRanges.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2TyreGrip.h"

using namespace Brenmor;

// RegisterMembers passes this same type name when it applies the value ranges, so a rename has to
// change both places.
QMU_IMPLEMENT_TYPE(VA2VehicleSDK, "VA2VehicleSDK", GameServices::Component)

namespace {

// The per-axis triples of the chassis data, edited as vectors (x, y, z).
Math::Vector3 ToVector(const float (&afAxes)[3])
{
    return {afAxes[0], afAxes[1], afAxes[2]};
}

// The parameter is a reference to an array of exactly three floats, so a table of another size
// does not compile. The values are copied unclamped: a negative axis stays negative.
void FromVector(float (&afAxes)[3], const Math::Vector3& v)
{
    afAxes[0] = v.x;
    afAxes[1] = v.y;
    afAxes[2] = v.z;
}

} // namespace

VA2VehicleSDK::VA2VehicleSDK(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    // The inputs object lives inside this component and points back at it, so the pointer holds
    // exactly as long as the component stays at its address.
    m_driveInputs.m_pVehicleSDK = this;
}

VA2VehicleSDK::~VA2VehicleSDK()
{
    // The listeners go first: a setting change runs property setters, and some of those push to
    // m_pVehicle, which the next call frees.
    RemoveSettingListeners();
    ReleaseBuiltDrive();
    // the device filter must not keep pointing at a drive that is gone
    if (m_pInputFilter && m_pInputFilter->m_pVehicleSDK == this)
        m_pInputFilter->SetVehicle(nullptr);
}

// Rewrites all four slots on each call, so it can be run again after the wheel actors change.
// Without an owner every lookup starts from a null actor.
void VA2VehicleSDK::FindWheels()
{
    const GameServices::Actor* pOwner = GetOwner();
    for (int i = 0; i < kWheelCount; ++i) {
        GameServices::Actor* pWheelActor = pOwner ? pOwner->FindChild(StringId(kWheelActorNames[i])) : nullptr;
        // The wheel and the grip component are looked up separately, so a slot may have one
        // without the other; test each pointer on its own. A child that was not found is passed on
        // as null, so GetComponent has to accept that.
        m_apWheels[i] = GetComponent<Va2PhysicWheel>(pWheelActor);
        m_apTyreGrips[i] = GetComponent<Va2TyreGrip>(pWheelActor);
    }
}

// Before the drive exists there is nothing to push: it is built from the stored blocks.
void VA2VehicleSDK::PushGearsData()
{
    // The whole block is copied over, not one field. Gear ratios or a final ratio that were only
    // stored before reach the vehicle together with the next switch time change.
    if (m_pVehicle)
        m_pVehicle->mDriveSimData.setGearsData(m_gears);
}

void VA2VehicleSDK::PushEngineData()
{
    // Also carries the stored inertia, speed limits, damping rates and torque curve, whose own
    // setters do not push.
    if (m_pVehicle)
        m_pVehicle->mDriveSimData.setEngineData(m_engine);
}

void VA2VehicleSDK::PushChassisData()
{
    // Also carries the stored stabilisation, tyre torque ratios and extra gravity, whose own
    // setters do not push.
    if (m_pVehicle)
        m_pVehicle->setChassisData(m_chassis);
}

// Accessor bodies of the float rows: the stored value, and the rule its setter applies.
#define VA2_SDK_FLOAT_STORED(Name, Value)                                                                    \
    float VA2VehicleSDK::Get##Name() const { return Value; }                                                 \
    void VA2VehicleSDK::Set##Name(const float& f) { Value = f; }
// Value is pasted in as text, both read and assigned, so it must name a member and not a computed
// expression. A negative input is stored as 0.
#define VA2_SDK_FLOAT_NOT_NEGATIVE(Name, Value)                                                              \
    float VA2VehicleSDK::Get##Name() const { return Value; }                                                 \
    void VA2VehicleSDK::Set##Name(const float& f) { Value = Core::ClampNotNegative(f); }
// The bounds given here are what the setter enforces. RegisterMembers declares the same range
// again for the property, so a changed limit must be changed in both places.
#define VA2_SDK_FLOAT_CLAMPED(Name, Value, fMin, fMax)                                                       \
    float VA2VehicleSDK::Get##Name() const { return Value; }                                                 \
    void VA2VehicleSDK::Set##Name(const float& f) { Value = Core::ClampPropertyValue(f, fMin, fMax); }

// Transmission
float VA2VehicleSDK::GetGearboxSwitchTime() const
{
    // Returns the stored time even after the drive is built; the vehicle is not asked.
    return m_gears.mSwitchTime;
}
void VA2VehicleSDK::SetGearboxSwitchTime(const float& f)
{
    // Stored before the push, because the push copies m_gears as it stands.
    m_gears.mSwitchTime = Core::ClampNotNegative(f);
    PushGearsData();
}
// Any value is kept, negative ones included, and nothing is pushed: a running vehicle sees it with
// the next gears push or rebuild.
VA2_SDK_FLOAT_STORED(GearboxFinalRatio, m_gears.mFinalRatio)
float VA2VehicleSDK::GetGearboxReverseRatio() const
{
    // Entry 0 is the reverse gear and is held negative, so the sign is turned for the property: a
    // stored -3.5 reads as 3.5.
    return -m_gears.mRatios[0];
}
void VA2VehicleSDK::SetGearboxReverseRatio(const float& f)
{
    // Clamped before the sign is turned, so the stored ratio is never above zero: 3.5 is stored as
    // -3.5, and an input of -2 becomes zero instead of a forward ratio.
    m_gears.mRatios[0] = -Core::ClampNotNegative(f);
}

std::vector<float> VA2VehicleSDK::GetGearboxRatios() const
{
    // The count is capped at the table size, so a larger mNbRatios cannot make the copy below read
    // past the array.
    const uint32_t uCount = std::min(m_gears.mNbRatios, Vehicle::kMaxGears);
    // With a count of 2 or less there is no forward gear. Returning here also avoids a range whose
    // end lies before its start, which a count of 0 or 1 would give.
    if (uCount <= kFirstForwardGear)
        return {};
    return std::vector<float>(m_gears.mRatios + kFirstForwardGear, m_gears.mRatios + uCount);
}

void VA2VehicleSDK::SetGearboxRatios(const std::vector<float>& v)
{
    // The gear table holds reverse, neutral and at most 30 forward gears; more are dropped.
    const size_t uForward = std::min<size_t>(v.size(), Vehicle::kMaxGears - kFirstForwardGear);
    // Forward gear i goes to entry 2 + i, leaving reverse and neutral untouched. Entries above the
    // new count keep their old numbers, which GetGearboxRatios does not read.
    for (size_t i = 0; i < uForward; ++i)
        m_gears.mRatios[kFirstForwardGear + i] = Core::ClampNotNegative(v[i]);
    // The count includes reverse and neutral: six ratios fill entries 2 to 7 and give 8. An empty
    // list gives 2, and the getter then returns an empty list again.
    m_gears.mNbRatios = static_cast<uint32_t>(kFirstForwardGear + uForward);
}

// From here to the clutch, the values are only stored. The two shift fractions sit in members of
// their own, not in m_autoBox, so copying that block alone does not carry them.
VA2_SDK_FLOAT_CLAMPED(AutoGearboxUpRatio, m_fAutoGearboxUpRatio, 0.f, 1.f)
VA2_SDK_FLOAT_CLAMPED(AutoGearboxDownRatio, m_fAutoGearboxDownRatio, 0.f, 1.f)
VA2_SDK_FLOAT_NOT_NEGATIVE(AutoGearboxLatencyTime, m_autoBox.mLatency)
VA2_SDK_FLOAT_CLAMPED(AutoGearboxMaxSlipPct, m_autoBox.mMaxSlipPercent, 0.f, 100.f)
VA2_SDK_FLOAT_STORED(MinSpeedKmhBackToFirst, m_fMinSpeedKmhBackToFirst)
VA2_SDK_FLOAT_NOT_NEGATIVE(ClutchStrength, m_clutch.mStrength)

// Engine
VA2_SDK_FLOAT_NOT_NEGATIVE(EngineMOI, m_engine.mMOI)
float VA2VehicleSDK::GetEnginePeakTorque() const
{
    return m_engine.mPeakTorque;
}
void VA2VehicleSDK::SetEnginePeakTorque(const float& f)
{
    // Zero and negative torque are raised to the tiny minimum, so the stored peak torque is always
    // above zero and can be divided by.
    m_engine.mPeakTorque = f >= kMinPeakTorque ? f : kMinPeakTorque; // NaN fails the test too
    PushEngineData();
}
VA2_SDK_FLOAT_NOT_NEGATIVE(EngineMaxOmega, m_engine.mMaxOmega)
VA2_SDK_FLOAT_CLAMPED(EngineDampingFullThrottle, m_engine.mDampingRateFullThrottle, 0.01f, 3.f)
VA2_SDK_FLOAT_CLAMPED(EngineDampingZeroThrottleClutchEngaged, m_engine.mDampingRateZeroThrottleClutchEngaged, 0.01f,
                      3.f)
VA2_SDK_FLOAT_CLAMPED(EngineDampingZeroThrottleClutchDisengaged, m_engine.mDampingRateZeroThrottleClutchDisengaged,
                      0.01f, 3.f)

Math::Vector2 VA2VehicleSDK::GetTorqueCurvePoint(int iPoint) const
{
    // Valid points are 0 to 2, behind the properties P1 to P3. Any other index reads as a default
    // vector and, in the setter, changes nothing.
    if (iPoint < 0 || iPoint > 2)
        return {};
    return {m_engine.mTorqueCurve[iPoint][0], m_engine.mTorqueCurve[iPoint][1]};
}

void VA2VehicleSDK::SetTorqueCurvePoint(int iPoint, const Math::Vector2& v)
{
    if (iPoint < 0 || iPoint > 2)
        return;
    // Both coordinates are fractions, limited separately: (1.2, 0.8) is stored as (1, 0.8). The
    // curve is not pushed here; it travels with the engine block.
    m_engine.mTorqueCurve[iPoint][0] = Core::ClampPropertyValue(v.x, 0.f, 1.f);
    m_engine.mTorqueCurve[iPoint][1] = Core::ClampPropertyValue(v.y, 0.f, 1.f);
}

VA2_SDK_FLOAT_NOT_NEGATIVE(EngineIdleOmega, m_engine.mIdleOmega)

// Differential
Core::GenericStringEnum VA2VehicleSDK::GetDifferentialType() const
{
    // The stored type number doubles as the index into the enum's table, so the order of that
    // table must match the numbering used in mType.
    return Core::GenericStringEnum(Va2DifferentialType::GetTable(), Va2DifferentialType::kEntryCount, m_diff.mType);
}
void VA2VehicleSDK::SetDifferentialType(const Core::GenericStringEnum& e)
{
    m_diff.mType = e.GetIndex();
}
// Each split is one share in 0 to 1, while the three biases below have a floor of 0 and no upper
// limit.
VA2_SDK_FLOAT_CLAMPED(FrontRearSplit, m_diff.mFrontRearSplit, 0.f, 1.f)
VA2_SDK_FLOAT_CLAMPED(FrontLeftRightSplit, m_diff.mFrontLeftRightSplit, 0.f, 1.f)
VA2_SDK_FLOAT_CLAMPED(RearLeftRightSplit, m_diff.mRearLeftRightSplit, 0.f, 1.f)
VA2_SDK_FLOAT_NOT_NEGATIVE(CentreBias, m_diff.mCentreBias)
VA2_SDK_FLOAT_NOT_NEGATIVE(FrontBias, m_diff.mFrontBias)
VA2_SDK_FLOAT_NOT_NEGATIVE(RearBias, m_diff.mRearBias)

// Chassis
void VA2VehicleSDK::SetInertiaTensor(const Math::Vector3& v)
{
    // Each axis is clamped alone: (1.5, -1, 2) is stored as (1.5, 0, 2). The result is a plain
    // member, outside the chassis block, so PushChassisData does not carry it.
    m_vInertiaTensor = {Core::ClampNotNegative(v.x), Core::ClampNotNegative(v.y), Core::ClampNotNegative(v.z)};
}
VA2_SDK_FLOAT_NOT_NEGATIVE(StabilisationWhenFlying, m_chassis.mStabilisationWhenFlying)
Math::Vector3 VA2VehicleSDK::GetStabilisationByAxes() const
{
    return ToVector(m_chassis.mStabilisationByAxes);
}
void VA2VehicleSDK::SetStabilisationByAxes(const Math::Vector3& v)
{
    // Negative axis values are kept, unlike the overall strength above, which stops at 0.
    FromVector(m_chassis.mStabilisationByAxes, v);
}
VA2_SDK_FLOAT_NOT_NEGATIVE(FrontAntiRollStrength, m_fFrontAntiRollStrength)
VA2_SDK_FLOAT_NOT_NEGATIVE(RearAntiRollStrength, m_fRearAntiRollStrength)
VA2_SDK_FLOAT_NOT_NEGATIVE(AeroSaturationSpeedKmh, m_fAeroSaturationSpeedKmh)

void VA2VehicleSDK::SetFrontAeroDownforce(const float& f)
{
    // Not clamped, unlike the rear: a negative load is kept and gives a negative coefficient. The
    // property is registered without a lower bound to match.
    m_fFrontAeroDownforceKg = f;
    PushAeroDownforce(m_fFrontAeroDownforceKg, m_chassis.mFrontDownforceCoefficient);
}

void VA2VehicleSDK::SetRearAeroDownforce(const float& f)
{
    // The kilogram value is kept even when no vehicle exists; in that case the call below leaves
    // the coefficient alone.
    m_fRearAeroDownforceKg = Core::ClampNotNegative(f);
    PushAeroDownforce(m_fRearAeroDownforceKg, m_chassis.mRearDownforceCoefficient);
}

// Force grows with the square of speed, so the load in newtons is divided by the saturation speed
// squared. With 100 kg and a speed of 50, the coefficient is 100 x 9.8 / 2500 = 0.392, and 0.392 x
// 2500 gives the 980 N back.
void VA2VehicleSDK::PushAeroDownforce(float fDownforceKg, float& fCoefficient)
{
    if (!m_pVehicle)
        return;
    // Read from the chassis block, not from the km/h property, whose setter only stores its own
    // member. Changing that property alone therefore does not recompute either coefficient.
    const float s = m_chassis.mAeroSaturationSpeed;
    // No saturation speed means no downforce curve: a zero coefficient, never an infinite one.
    fCoefficient = s > 0.f ? fDownforceKg * 9.8f / (s * s) : 0.f;
    // fCoefficient refers to a field inside m_chassis, so it has to be written before the block is
    // handed over.
    PushChassisData();
}
VA2_SDK_FLOAT_STORED(ChassisToRoadFriction, m_fChassisToRoadFriction)

// Turbo
VA2_SDK_FLOAT_NOT_NEGATIVE(TurboMaxRPM, m_turbo.mMaxRPM)
VA2_SDK_FLOAT_NOT_NEGATIVE(TurboInertia, m_turbo.mInertia)
VA2_SDK_FLOAT_NOT_NEGATIVE(TurboDampingUnload, m_turbo.mDampingUnload)
VA2_SDK_FLOAT_NOT_NEGATIVE(TurboMinRPMToAddTorque, m_turbo.mMinRPMToAddTorque)
VA2_SDK_FLOAT_NOT_NEGATIVE(TurboMaxEngineTorqueAdded, m_turbo.mMaxEngineTorqueAdded)
VA2_SDK_FLOAT_NOT_NEGATIVE(TurboDumpValveOpenMinRPM, m_turbo.mDumpValveOpenMinRPM)

// Custom
VA2_SDK_FLOAT_NOT_NEGATIVE(TorqueFactor, m_fTorqueFactor)
VA2_SDK_FLOAT_CLAMPED(AbsFrontBias, m_fAbsFrontBias, 0.f, 1.f)
VA2_SDK_FLOAT_CLAMPED(AbsRearBias, m_fAbsRearBias, 0.f, 1.f)
VA2_SDK_FLOAT_NOT_NEGATIVE(AeroRearLongitudinalGrip, m_fAeroRearLongitudinalGrip)
VA2_SDK_FLOAT_NOT_NEGATIVE(AeroRearLateralGrip, m_fAeroRearLateralGrip)
VA2_SDK_FLOAT_NOT_NEGATIVE(AeroFrontLongitudinalGrip, m_fAeroFrontLongitudinalGrip)
VA2_SDK_FLOAT_NOT_NEGATIVE(AeroFrontLateralGrip, m_fAeroFrontLateralGrip)
VA2_SDK_FLOAT_NOT_NEGATIVE(RearLongitudinalGrip, m_fRearLongitudinalGrip)
VA2_SDK_FLOAT_NOT_NEGATIVE(RearLateralGrip, m_fRearLateralGrip)
VA2_SDK_FLOAT_NOT_NEGATIVE(FrontLongitudinalGrip, m_fFrontLongitudinalGrip)
VA2_SDK_FLOAT_NOT_NEGATIVE(FrontLateralGrip, m_fFrontLateralGrip)
VA2_SDK_FLOAT_NOT_NEGATIVE(ExtraGripOnBrake, m_fExtraGripOnBrake)
Math::Vector3 VA2VehicleSDK::GetTiresTorqueRatios() const
{
    return ToVector(m_chassis.mTireTorqueRatios);
}
void VA2VehicleSDK::SetTiresTorqueRatios(const Math::Vector3& v)
{
    // Stored unclamped and not pushed; the ratios reach an existing vehicle with the next chassis
    // push.
    FromVector(m_chassis.mTireTorqueRatios, v);
}
VA2_SDK_FLOAT_NOT_NEGATIVE(TireFrictionMultiplier, m_fTireFrictionMultiplier)
VA2_SDK_FLOAT_STORED(TireContactThreshold, m_fTireContactThreshold)
VA2_SDK_FLOAT_NOT_NEGATIVE(ExtraGravityInAir, m_chassis.mExtraGravityInAir)
VA2_SDK_FLOAT_NOT_NEGATIVE(ExtraGravityOnGround, m_chassis.mExtraGravityOnGround)
VA2_SDK_FLOAT_STORED(PivotToChassisOffset, m_fPivotToChassisOffset)
VA2_SDK_FLOAT_STORED(BoostPower, m_fBoostPower)
VA2_SDK_FLOAT_STORED(BoostMaxSpeedKmh, m_fBoostMaxSpeedKmh)
VA2_SDK_FLOAT_STORED(FullAquaplaningSpeedKmh, m_fFullAquaplaningSpeedKmh)

#undef VA2_SDK_FLOAT_STORED
#undef VA2_SDK_FLOAT_NOT_NEGATIVE
#undef VA2_SDK_FLOAT_CLAMPED

void VA2VehicleSDK::RegisterMembers()
{
    // The table is filled once; a later call finds it already there and leaves, so the properties
    // are not added twice.
    Core::MemberTable<VA2VehicleSDK> t;
    if (!t.IsNew())
        return;
    using V = VA2VehicleSDK;
    // Marks a range with a lower bound only. The declared ranges describe the property, while the
    // setters do the clamping for calls made from code.
    constexpr double kNoMax = Core::MemberTable<V>::kNoUpperBound;
    t.BeginCategory("Transmission");
    t.Accessor("Gearbox switch time", &V::GetGearboxSwitchTime, &V::SetGearboxSwitchTime).DeclareClamp(0, kNoMax);
    t.Accessor("Gearbox final ratio", &V::GetGearboxFinalRatio, &V::SetGearboxFinalRatio);
    t.Accessor("Gearbox reverse ratio", &V::GetGearboxReverseRatio, &V::SetGearboxReverseRatio).DeclareClamp(0, kNoMax);
    // No range is declared for the list; SetGearboxRatios clamps each entry and drops those beyond
    // the table.
    t.Accessor("Gearbox ratios", &V::GetGearboxRatios, &V::SetGearboxRatios);
    t.Accessor("Auto Gearbox Up ratio", &V::GetAutoGearboxUpRatio, &V::SetAutoGearboxUpRatio).DeclareClamp(0, 1);
    t.Accessor("Auto Gearbox Down ratio", &V::GetAutoGearboxDownRatio, &V::SetAutoGearboxDownRatio).DeclareClamp(0, 1);
    t.Accessor("Auto Gearbox Latency Time", &V::GetAutoGearboxLatencyTime, &V::SetAutoGearboxLatencyTime)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Auto Gearbox Max slip allowed up/down Pct", &V::GetAutoGearboxMaxSlipPct, &V::SetAutoGearboxMaxSlipPct)
        .DeclareClamp(0, 100);
    // Registered names are exact text, with their trailing spaces and odd spellings. Tidying one
    // up makes it a different name for anything that looks the property up by text.
    t.Accessor("Auto Gearbox never down gear when Throttle IsPushed ", &V::GetNeverDownWhenThrottle,
               &V::SetNeverDownWhenThrottle);
    t.Accessor("Minimal speed KMH to Allow back to first gear ", &V::GetMinSpeedKmhBackToFirst,
               &V::SetMinSpeedKmhBackToFirst);
    t.Accessor("Clutch strength", &V::GetClutchStrength, &V::SetClutchStrength).DeclareClamp(0, kNoMax);
    t.EndCategory();

    t.BeginCategory("Engine");
    t.Accessor("Engine Moment of inertia", &V::GetEngineMOI, &V::SetEngineMOI).DeclareClamp(0, kNoMax);
    t.Accessor("Engine Peak torque", &V::GetEnginePeakTorque, &V::SetEnginePeakTorque)
        .DeclareClamp(kMinPeakTorque, kNoMax);
    t.Accessor("Engine Max Omega (rad/s)", &V::GetEngineMaxOmega, &V::SetEngineMaxOmega).DeclareClamp(0, kNoMax);
    t.Accessor("EngineDampingRateFullThrottle", &V::GetEngineDampingFullThrottle, &V::SetEngineDampingFullThrottle)
        .DeclareClamp(0.01, 3);
    t.Accessor("EngineDampingRateZeroThrottleClutchEngaged ", &V::GetEngineDampingZeroThrottleClutchEngaged,
               &V::SetEngineDampingZeroThrottleClutchEngaged)
        .DeclareClamp(0.01, 3);
    t.Accessor("EngineDampingRateZeroThrottleClutchDisengaged ", &V::GetEngineDampingZeroThrottleClutchDisengaged,
               &V::SetEngineDampingZeroThrottleClutchDisengaged)
        .DeclareClamp(0.01, 3);
    // The one range covers both coordinates of the point, as in SetTorqueCurvePoint.
    t.Accessor("Engine torque curve P1", &V::GetTorqueCurveP1, &V::SetTorqueCurveP1).DeclareClamp(0, 1);
    t.Accessor("Engine torque curve P2", &V::GetTorqueCurveP2, &V::SetTorqueCurveP2).DeclareClamp(0, 1);
    t.Accessor("Engine torque curve P3", &V::GetTorqueCurveP3, &V::SetTorqueCurveP3).DeclareClamp(0, 1);
    t.Accessor("Engine idling Omega(rad/s) ", &V::GetEngineIdleOmega, &V::SetEngineIdleOmega).DeclareClamp(0, kNoMax);
    t.EndCategory();

    t.BeginCategory("Differential");
    t.Accessor("Differential type", &V::GetDifferentialType, &V::SetDifferentialType);
    t.Accessor("Differential FrontRearSplit", &V::GetFrontRearSplit, &V::SetFrontRearSplit).DeclareClamp(0, 1);
    t.Accessor("Differential FrontLeftRightSplit", &V::GetFrontLeftRightSplit, &V::SetFrontLeftRightSplit)
        .DeclareClamp(0, 1);
    t.Accessor("Differential RearLeftRightSplit", &V::GetRearLeftRightSplit, &V::SetRearLeftRightSplit)
        .DeclareClamp(0, 1);
    t.AccessorWithMinimum("Differential CentreBias", &V::GetCentreBias, &V::SetCentreBias, 1.f).DeclareClamp(0, kNoMax);
    t.AccessorWithMinimum("Differential FrontBias", &V::GetFrontBias, &V::SetFrontBias, 1.f).DeclareClamp(0, kNoMax);
    t.AccessorWithMinimum("Differential RearBias", &V::GetRearBias, &V::SetRearBias, 1.f).DeclareClamp(0, kNoMax);
    t.EndCategory();

    t.BeginCategory("Chassis");
    t.Accessor("Chassis inertia tensor", &V::GetInertiaTensor, &V::SetInertiaTensor).DeclareClamp(0, kNoMax);
    t.Accessor("Chasssis Stabilisation Strength when flying", &V::GetStabilisationWhenFlying,
               &V::SetStabilisationWhenFlying)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Chasssis Stabilisation Strength by axes", &V::GetStabilisationByAxes, &V::SetStabilisationByAxes);
    t.Accessor("Front Anti-Roll bar strength ", &V::GetFrontAntiRollStrength, &V::SetFrontAntiRollStrength)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Rear Anti-Roll bar strength", &V::GetRearAntiRollStrength, &V::SetRearAntiRollStrength)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Aero saturation speed KMH", &V::GetAeroSaturationSpeedKmh, &V::SetAeroSaturationSpeedKmh)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Front Aero Downforce(kg) at saturation speed", &V::GetFrontAeroDownforce, &V::SetFrontAeroDownforce);
    t.Accessor("Rear Aero Downforce(kg) at saturation speed", &V::GetRearAeroDownforce, &V::SetRearAeroDownforce)
        .DeclareClamp(0, kNoMax);
    t.Accessor("ChassisToRoadFrictionCoef", &V::GetChassisToRoadFriction, &V::SetChassisToRoadFriction);
    t.EndCategory();

    t.BeginCategory("Turbo");
    t.Accessor("Turbo Max RPM", &V::GetTurboMaxRPM, &V::SetTurboMaxRPM).DeclareClamp(0, kNoMax);
    t.Accessor("Turbo Inertia", &V::GetTurboInertia, &V::SetTurboInertia).DeclareClamp(0, kNoMax);
    t.Accessor("Turbo Damping unload", &V::GetTurboDampingUnload, &V::SetTurboDampingUnload).DeclareClamp(0, kNoMax);
    t.Accessor("Turbo min RPM to add torque", &V::GetTurboMinRPMToAddTorque, &V::SetTurboMinRPMToAddTorque)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Turbo max engine torque added", &V::GetTurboMaxEngineTorqueAdded, &V::SetTurboMaxEngineTorqueAdded)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Turbo dumpvalve open min turbo RPM", &V::GetTurboDumpValveOpenMinRPM, &V::SetTurboDumpValveOpenMinRPM)
        .DeclareClamp(0, kNoMax);
    // A property belongs to the category open at the time, so this suspension switch is listed
    // under Turbo. Moving the line moves the property to another group.
    t.Accessor("Optimize suspensions application height", &V::GetOptimizeSuspensionHeight,
               &V::SetOptimizeSuspensionHeight);
    t.EndCategory();

    t.BeginCategory("Custom");
    t.Accessor("Torque factor", &V::GetTorqueFactor, &V::SetTorqueFactor).DeclareClamp(0, kNoMax);
    t.Accessor("ABS Front Bias", &V::GetAbsFrontBias, &V::SetAbsFrontBias).DeclareClamp(0, 1);
    t.Accessor("ABS Rear Bias", &V::GetAbsRearBias, &V::SetAbsRearBias).DeclareClamp(0, 1);
    t.Accessor("Aero rear longitudinal extra grip factor", &V::GetAeroRearLongitudinalGrip,
               &V::SetAeroRearLongitudinalGrip)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Aero rear lateral extra grip factor", &V::GetAeroRearLateralGrip, &V::SetAeroRearLateralGrip)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Aero front longitudinal extra grip factor", &V::GetAeroFrontLongitudinalGrip,
               &V::SetAeroFrontLongitudinalGrip)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Aero front lateral extra grip factor", &V::GetAeroFrontLateralGrip, &V::SetAeroFrontLateralGrip)
        .DeclareClamp(0, kNoMax);
    t.Accessor("rear longitudinal  grip factor", &V::GetRearLongitudinalGrip, &V::SetRearLongitudinalGrip)
        .DeclareClamp(0, kNoMax);
    t.Accessor("rear lateral  grip factor", &V::GetRearLateralGrip, &V::SetRearLateralGrip).DeclareClamp(0, kNoMax);
    t.Accessor("front longitudinal  grip factor", &V::GetFrontLongitudinalGrip, &V::SetFrontLongitudinalGrip)
        .DeclareClamp(0, kNoMax);
    t.Accessor("front lateral grip factor", &V::GetFrontLateralGrip, &V::SetFrontLateralGrip).DeclareClamp(0, kNoMax);
    t.Accessor("Extra grip on brake", &V::GetExtraGripOnBrake, &V::SetExtraGripOnBrake).DeclareClamp(0, kNoMax);
    t.Accessor("Tires torque ratios", &V::GetTiresTorqueRatios, &V::SetTiresTorqueRatios);
    t.Accessor("Tire friction multiplier", &V::GetTireFrictionMultiplier, &V::SetTireFrictionMultiplier)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Allow Susp/Wheel mass simulation", &V::GetWheelMassSimulation, &V::SetWheelMassSimulation);
    t.Accessor("Susp/Wheel tire contact threshold", &V::GetTireContactThreshold, &V::SetTireContactThreshold);
    t.Accessor("Extra gravity on air (m/s2)", &V::GetExtraGravityInAir, &V::SetExtraGravityInAir)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Extra gravity on ground (m/s2)", &V::GetExtraGravityOnGround, &V::SetExtraGravityOnGround)
        .DeclareClamp(0, kNoMax);
    t.Accessor("PivotToChassis offset", &V::GetPivotToChassisOffset, &V::SetPivotToChassisOffset);
    t.Accessor("Boost power", &V::GetBoostPower, &V::SetBoostPower);
    t.Accessor("Boost max speed KMH", &V::GetBoostMaxSpeedKmh, &V::SetBoostMaxSpeedKmh);
    t.Accessor("Full aquaplaning speed KMH", &V::GetFullAquaplaningSpeedKmh, &V::SetFullAquaplaningSpeedKmh);
    t.EndCategory();
    // Must stay last: it works on the finished map, so a property registered after it would not be
    // there when the ranges are applied.
    Va2ApplyVehicleValueRanges("VA2VehicleSDK", t.GetMap());
}

// Duplicates are not looked for: a listener added twice takes two slots and is called twice per
// contact. The slots hold plain pointers and do not own them, so a listener must be removed before
// it is destroyed.
bool VA2VehicleSDK::AddCollisionListener(Va2CollisionListener* pListener)
{
    for (Va2CollisionListener*& pSlot : m_apCollisionListeners)
        if (!pSlot) {
            pSlot = pListener;
            return true;
        }
    return false;
}

void VA2VehicleSDK::RemoveCollisionListener(Va2CollisionListener* pListener)
{
    for (Va2CollisionListener*& pSlot : m_apCollisionListeners)
        if (pSlot == pListener) {
            // The slot is emptied and the others stay in place, so the next added listener may
            // take an earlier slot and be called before older ones. A listener added twice needs
            // two removals.
            pSlot = nullptr;
            return;
        }
}

void VA2VehicleSDK::OnCollisionGameplay(const GameServices::CollisionInfo& info)
{
    // Contacts without another actor, and those between the car's own parts, are not passed on.
    if (!info.pOtherActor || info.pOtherActor == GetOwner())
        return;
    // The slots never move, so a listener may remove itself from inside its callback without
    // upsetting this loop.
    for (Va2CollisionListener* pListener : m_apCollisionListeners)
        if (pListener)
            pListener->OnCollision();
}
