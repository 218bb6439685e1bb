/*
 * Carries handling figures both ways between the garage sliders and the car's drive and wheels. In
 * edit mode Manage reads the car into the sliders, and a setter writes its value to the car before
 * it stores the slider; outside edit mode a setter stores the slider alone. Wheel figures are read
 * from the left wheels and written to both sides of an axle. The wheel pointers are filled by
 * ReadFromVehicle, so until it has run with a drive attached the axle setters reach no wheel.
 */
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ValueText.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2GarageSetupInfos, "Va2GarageSetupInfos", GameServices::Component)

namespace {

// Wheels 0 and 1 are the front axle, 2 and 3 the rear one; a wheel's own axle flag decides.
bool IsRearWheel(const Va2PhysicWheel* pWheel)
{
    return pWheel->IsRearAxle();
}

} // namespace

int Va2GarageSetupInfos::PostObjectInit(GameServices::CreationDesc& desc)
{
    // A non-zero status of the base class ends the setup before the drive is looked up, so
    // m_pVehicleSDK stays null and the methods that need it return early or do nothing.
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    m_pVehicleSDK = GetComponent<VA2VehicleSDK>(GetOwner());
    if (Va2SettingPush::IsComponentSkip())
        RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int Va2GarageSetupInfos::Manage(Game::GameContext& context)
{
    // Tested again although the callback is registered in edit mode: the flag can change later,
    // and the sliders must then stop following the car.
    if (Va2SettingPush::IsComponentSkip())
        ReadFromVehicle();
    return 0;
}

namespace {

// The slider's value and its mid both become x; its range stays.
void ForceValueAndMid(Core::RelativeRangedFloat& slider, float x)
{
    slider.m_fValue = x;
    slider.m_fReference = x;
}

} // namespace

void Va2GarageSetupInfos::ReadFromVehicle()
{
    if (!m_pVehicleSDK)
        return;
    const GameServices::Actor* pOwner = GetOwner();
    // The wheels come first because the top speed below needs the radius of wheel 0. A slot whose
    // child actor is not found keeps what it held, null at first, so the loops that follow test
    // each pointer.
    for (int i = 0; i < VA2VehicleSDK::kWheelCount; ++i) {
        if (GameServices::Actor* pWheelActor = pOwner->FindChild(StringId(VA2VehicleSDK::kWheelActorNames[i])))
            m_pWheels[i] = GetComponent<Va2PhysicWheel>(pWheelActor);
    }
    ForceValueAndMid(m_maxSpeedKph, ComputeMaxSpeedKph(m_pVehicleSDK->GetGearboxFinalRatio()));
    ForceValueAndMid(m_frontAntiroll, m_pVehicleSDK->GetFrontAntiRollStrength());
    ForceValueAndMid(m_frontDifferential, m_pVehicleSDK->GetFrontBias());
    ForceValueAndMid(m_rearAntiroll, m_pVehicleSDK->GetRearAntiRollStrength());
    ForceValueAndMid(m_rearDifferential, m_pVehicleSDK->GetRearBias());
    // Both start at 0 so that an axle without a left wheel adds nothing to the sum. Torques of
    // 1500 front and 1000 rear give a bias of 1500 / 2500 = 0.6; 1500 front and no rear wheel
    // gives 1.
    float fFrontBrake = 0.f;
    float fRearBrake = 0.f;
    for (Va2PhysicWheel* pWheel : m_pWheels) {
        // One wheel speaks for its axle; the right one would only write the same sliders again.
        if (!pWheel || pWheel->IsRightSide())
            continue;
        if (IsRearWheel(pWheel)) {
            // Reads the same local z that ApplyAxleHeight writes, so a height set by the slider
            // comes back unchanged on the next read.
            ForceValueAndMid(m_rearHeight, pWheel->GetOwner()->GetLocalTransform().translation.z);
            ForceValueAndMid(m_rearSpring, pWheel->GetSpringStrength());
            ForceValueAndMid(m_rearCompression, pWheel->GetCompressionDamping());
            ForceValueAndMid(m_rearExtension, pWheel->GetExtensionDamping());
            // Read from the rear axle alone, to match SetHandbrakeTorque, which writes to the rear
            // wheels alone.
            ForceValueAndMid(m_handbrakeTorque, pWheel->GetMaxHandBrakeTorque());
            fRearBrake = pWheel->GetMaxBrakeTorque();
        } else {
            ForceValueAndMid(m_frontHeight, pWheel->GetOwner()->GetLocalTransform().translation.z);
            ForceValueAndMid(m_frontSpring, pWheel->GetSpringStrength());
            ForceValueAndMid(m_frontCompression, pWheel->GetCompressionDamping());
            ForceValueAndMid(m_frontExtension, pWheel->GetExtensionDamping());
            fFrontBrake = pWheel->GetMaxBrakeTorque();
        }
    }
    // Without any brake torque there is no split to read; the slider keeps its value.
    if (fFrontBrake + fRearBrake > 0.f)
        ForceValueAndMid(m_brakeBias, fFrontBrake / (fFrontBrake + fRearBrake));
    // Reached only with a drive attached; the early return above leaves the flag as it was.
    m_bInitialised = true;
}

bool Va2GarageSetupInfos::ShouldApply() const
{
    // The setters that write to the drive dereference m_pVehicleSDK on the strength of this test,
    // so the null check has to stay part of it.
    return m_pVehicleSDK && Va2SettingPush::IsComponentSkip();
}

// Engine speed over the whole gearing is the wheel's angular speed; times the radius it is m/s,
// times 3.6 km/h. With 600 rad/s, a top gear of 1, a final ratio of 4 and a radius of 0.35 m: 600
// / 4 = 150, x 0.35 = 52.5 m/s, or 189 km/h. Without wheel 0 the radius counts as 0 and so does
// the speed.
float Va2GarageSetupInfos::ComputeMaxSpeedKph(float fFinalRatio) const
{
    if (!m_pVehicleSDK)
        return 0.f;
    const float fRadius = m_pWheels[0] ? m_pWheels[0]->GetWheelRadius() : 0.f;
    const float fGearing = m_pVehicleSDK->GetTopGearRatio() * fFinalRatio;
    // A gearing of 0 has no top speed to give; 0 rather than infinity.
    return fGearing > 0.f ? m_pVehicleSDK->GetEngineMaxOmega() / fGearing * fRadius * 3.6f : 0.f;
}

// The same equation solved for the final ratio: 189 km/h is 52.5 m/s, and 600 / 1 x 0.35 / 52.5 =
// 4. The tests below are written as "not greater than 0" so that a NaN also ends in the current
// ratio.
float Va2GarageSetupInfos::ComputeFinalRatio(float fKph) const
{
    if (!m_pVehicleSDK)
        return 0.f;
    const float fRadius = m_pWheels[0] ? m_pWheels[0]->GetWheelRadius() : 0.f;
    const float fTopGear = m_pVehicleSDK->GetTopGearRatio();
    // No top speed (or no top gear) gives no ratio: the drive keeps the one it has.
    if (!(fKph > 0.f) || !(fTopGear > 0.f))
        return m_pVehicleSDK->GetGearboxFinalRatio();
    return m_pVehicleSDK->GetEngineMaxOmega() / fTopGear * fRadius / (fKph / 3.6f);
}

// Works out the split without writing to the car. The rear torque is the first output and the
// front the second, which is easy to swap as both are floats. Left wheels of 1500 front and 1000
// rear with a bias of 0.7 give 1750 front and 750 rear.
void Va2GarageSetupInfos::ComputeBrakeTorques(float& fRear, float& fFront) const
{
    // Cleared first because the loop sets a side only when it finds that left wheel, and both
    // sides go into the sum.
    fRear = 0.f;
    fFront = 0.f;
    for (const Va2PhysicWheel* pWheel : m_pWheels) {
        if (!pWheel || pWheel->IsRightSide())
            continue;
        (IsRearWheel(pWheel) ? fRear : fFront) = pWheel->GetMaxBrakeTorque();
    }
    // The sum is kept apart because the next line overwrites fFront, which is half of it.
    const float fTotal = fFront + fRear;
    fFront = m_brakeBias.m_fValue * fTotal;
    fRear = fTotal * (1.f - m_brakeBias.m_fValue);
}

// The wheel's setter comes in as a member pointer, so one loop serves springs, damping and
// handbrake. Both wheels of the axle are written, unlike the read, which takes the left one.
void Va2GarageSetupInfos::ApplyToAxle(bool bRear, void (Va2PhysicWheel::*pSetter)(const float&), float fValue)
{
    if (!ShouldApply())
        return;
    for (Va2PhysicWheel* pWheel : m_pWheels)
        if (pWheel && IsRearWheel(pWheel) == bRear)
            (pWheel->*pSetter)(fValue);
}

// Ride height: the third coordinate of each wheel actor's position on the axle, in the
// car's frame (the drive builds from that frame, wherever the car stands in the world).
void Va2GarageSetupInfos::ApplyAxleHeight(bool bRear, float fHeight)
{
    if (!ShouldApply())
        return;
    for (Va2PhysicWheel* pWheel : m_pWheels) {
        if (!pWheel || IsRearWheel(pWheel) != bRear)
            continue;
        // The whole transform is copied and put back with a new z, so the wheel keeps its rotation
        // and its place along and across the car.
        Math::Matrix34 local = pWheel->GetOwner()->GetLocalTransform();
        local.translation.z = fHeight;
        pWheel->GetOwner()->SetLocalTransform(local);
    }
}

// The pattern of the setters: the car gets the value first, then the whole slider is stored with
// its range and mid. In edit mode the next read takes value and mid from the car again and leaves
// the range.
void Va2GarageSetupInfos::SetFrontHeight(const RangedFloat& r)
{
    ApplyAxleHeight(false, r.m_fValue);
    m_frontHeight = r;
}

void Va2GarageSetupInfos::SetRearHeight(const RangedFloat& r)
{
    ApplyAxleHeight(true, r.m_fValue);
    m_rearHeight = r;
}

void Va2GarageSetupInfos::SetFrontCompression(const RangedFloat& r)
{
    ApplyToAxle(false, &Va2PhysicWheel::SetCompressionDamping, r.m_fValue);
    m_frontCompression = r;
}

void Va2GarageSetupInfos::SetRearCompression(const RangedFloat& r)
{
    ApplyToAxle(true, &Va2PhysicWheel::SetCompressionDamping, r.m_fValue);
    m_rearCompression = r;
}

void Va2GarageSetupInfos::SetFrontExtension(const RangedFloat& r)
{
    ApplyToAxle(false, &Va2PhysicWheel::SetExtensionDamping, r.m_fValue);
    m_frontExtension = r;
}

void Va2GarageSetupInfos::SetRearExtension(const RangedFloat& r)
{
    ApplyToAxle(true, &Va2PhysicWheel::SetExtensionDamping, r.m_fValue);
    m_rearExtension = r;
}

void Va2GarageSetupInfos::SetFrontSpring(const RangedFloat& r)
{
    ApplyToAxle(false, &Va2PhysicWheel::SetSpringStrength, r.m_fValue);
    m_frontSpring = r;
}

void Va2GarageSetupInfos::SetRearSpring(const RangedFloat& r)
{
    ApplyToAxle(true, &Va2PhysicWheel::SetSpringStrength, r.m_fValue);
    m_rearSpring = r;
}

// The bias goes through ClampNotNegative on its way to the drive, while the slider stores r as
// given, so the two can differ until the next read.
void Va2GarageSetupInfos::SetFrontDifferential(const RangedFloat& r)
{
    if (ShouldApply())
        m_pVehicleSDK->m_diff.mFrontBias = Core::ClampNotNegative(r.m_fValue);
    m_frontDifferential = r;
}

void Va2GarageSetupInfos::SetRearDifferential(const RangedFloat& r)
{
    if (ShouldApply())
        m_pVehicleSDK->m_diff.mRearBias = Core::ClampNotNegative(r.m_fValue);
    m_rearDifferential = r;
}

// Anti-roll belongs to the drive and not to a wheel, so this works even before the wheels have
// been found.
void Va2GarageSetupInfos::SetFrontAntiroll(const RangedFloat& r)
{
    if (ShouldApply())
        m_pVehicleSDK->m_fFrontAntiRollStrength = Core::ClampNotNegative(r.m_fValue);
    m_frontAntiroll = r;
}

void Va2GarageSetupInfos::SetRearAntiroll(const RangedFloat& r)
{
    if (ShouldApply())
        m_pVehicleSDK->m_fRearAntiRollStrength = Core::ClampNotNegative(r.m_fValue);
    m_rearAntiroll = r;
}

// What is written to the drive is a final ratio, so the speed is converted first. A higher speed
// means a lower ratio: with the figures at ComputeMaxSpeedKph, 189 km/h gives 4 and 210 km/h gives
// 3.6. A speed of 0 writes back the present ratio.
void Va2GarageSetupInfos::SetMaxSpeedKph(const RangedFloat& r)
{
    if (ShouldApply())
        m_pVehicleSDK->m_gears.mFinalRatio = ComputeFinalRatio(r.m_fValue);
    m_maxSpeedKph = r;
}

void Va2GarageSetupInfos::SetHandbrakeTorque(const RangedFloat& r)
{
    ApplyToAxle(true, &Va2PhysicWheel::SetMaxHandBrakeTorque, r.m_fValue);
    m_handbrakeTorque = r;
}

void Va2GarageSetupInfos::SetBrakeBias(const RangedFloat& r)
{
    if (ShouldApply()) {
        // The left wheels decide the total: front-left plus rear-left brake torque.
        float fFront = 0.f;
        float fRear = 0.f;
        for (Va2PhysicWheel* pWheel : m_pWheels) {
            if (!pWheel || pWheel->IsRightSide())
                continue;
            (IsRearWheel(pWheel) ? fRear : fFront) = pWheel->GetMaxBrakeTorque();
        }
        // The total is complete before any wheel is written; reading and writing in one loop would
        // mix new torques into the sum. The split uses r and not m_brakeBias, which still holds
        // the old bias here.
        const float fTotal = fFront + fRear;
        for (Va2PhysicWheel* pWheel : m_pWheels) {
            if (pWheel)
                pWheel->SetMaxBrakeTorque(IsRearWheel(pWheel) ? fTotal * (1.f - r.m_fValue) : fTotal * r.m_fValue);
        }
    }
    m_brakeBias = r;
}

void Va2GarageSetupInfos::RegisterMembers()
{
    Core::MemberTable<Va2GarageSetupInfos> t;
    // A table that is not new already has its entries, so they are added once.
    if (!t.IsNew())
        return;
    using G = Va2GarageSetupInfos;
    t.BeginCategory("Front Suspension");
    // Registered as getter and setter pairs instead of plain fields, so that an edit passes
    // through the setter and reaches the car in edit mode.
    t.Accessor("Front Height", &G::GetFrontHeight, &G::SetFrontHeight);
    t.Accessor("Front Compression", &G::GetFrontCompression, &G::SetFrontCompression);
    t.Accessor("Front Extension", &G::GetFrontExtension, &G::SetFrontExtension);
    t.Accessor("Front Spring", &G::GetFrontSpring, &G::SetFrontSpring);
    t.Accessor("Front Antiroll", &G::GetFrontAntiroll, &G::SetFrontAntiroll);
    t.EndCategory();
    t.BeginCategory("Rear Suspension");
    t.Accessor("Rear Height", &G::GetRearHeight, &G::SetRearHeight);
    t.Accessor("Rear Compression", &G::GetRearCompression, &G::SetRearCompression);
    t.Accessor("Rear Extension", &G::GetRearExtension, &G::SetRearExtension);
    t.Accessor("Rear Spring", &G::GetRearSpring, &G::SetRearSpring);
    t.Accessor("Rear Antiroll", &G::GetRearAntiroll, &G::SetRearAntiroll);
    t.EndCategory();
    t.BeginCategory("Transmission");
    t.Accessor("Front differential", &G::GetFrontDifferential, &G::SetFrontDifferential);
    t.Accessor("Rear differential", &G::GetRearDifferential, &G::SetRearDifferential);
    t.Accessor("Max Speed KPH", &G::GetMaxSpeedKph, &G::SetMaxSpeedKph);
    t.EndCategory();
    t.BeginCategory("Brakes");
    t.Accessor("Handbrake torque", &G::GetHandbrakeTorque, &G::SetHandbrakeTorque);
    t.Accessor("Brake bias", &G::GetBrakeBias, &G::SetBrakeBias);
    t.EndCategory();
}
