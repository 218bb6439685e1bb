/*
 * Turns device events into steering, pedal and handbrake values for a car, with variants for pad,
 * steering wheel, keyboard and automatic braking. Steering runs through dead zone, sensitivity,
 * damping and rate limit, and last through a factor that depends on speed; pedals have a shorter
 * chain of their own. Both chains keep their last output as the start of the next call, so reading
 * a filtered value advances the filter, while the raw getters leave it alone. The tuning comes
 * from a Lua table or the debug menu, and the destructor detaches the filter from both the car and
 * the menu.
 */
#include "runtime/racing/vehicle/Va2InputFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/debug/MenuDebug.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaObject.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

namespace {

// Zero counts as positive; the callers multiply the sign by a magnitude, so 0 still comes out as
// 0.
float Sign(float x)
{
    return x < 0.f ? -1.f : 1.f;
}

// A dead zone given in percent, kept below the whole travel so the rescale never divides by 0.
float DeadZoneFraction(float fPercent)
{
    // A setting of 10 gives 0.1, 100 gives 0.99 and a negative one 0.
    return std::clamp(fPercent / 100.f, 0.f, 0.99f);
}

} // namespace

// Linear interpolation between neighbouring points, whose x must rise from one to the next.
// Between (0, 1) and (0.5, 0.6), an x of 0.25 gives 1 + 0.5 x -0.4 = 0.8. An x that lies in no
// segment, such as one at or before the first point or past the last, gives 1.
float Va2InputFilter::EvaluateCurve(const Curve& curve, float x)
{
    x = std::clamp(x, 0.f, 1.f);
    for (int i = 0; i + 1 < kCurvePoints; ++i) {
        const CurvePoint& a = curve[i];
        const CurvePoint& b = curve[i + 1];
        // Open on the left and closed on the right, so two points with the same x never match and
        // never cause a division by 0. ReadCurve makes such points when it repeats the last pair.
        if (a.x < x && x <= b.x)
            return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
    }
    return 1.f;
}

float Va2InputFilter::ForwardSpeed() const
{
    return m_pVehicleSDK ? m_pVehicleSDK->GetForwardSpeed() : 0.f;
}

// The absolute speed is used, so reversing counts like driving forwards. The result can pass 1;
// EvaluateCurve clamps it.
float Va2InputFilter::GetNormalisedSpeed() const
{
    if (!m_pVehicleSDK)
        return 0.f;
    const float fTop = m_pVehicleSDK->GetTopSpeed();
    return fTop > 0.f ? std::fabs(ForwardSpeed()) / fTop : 0.f;
}

float Va2InputFilter::ReadEvent(uint32_t uEvent) const
{
    // A blocked event reads as 0, just like a released control. This covers the gear keys too, as
    // HandleGearEvents reads through here.
    if (std::find(m_aiBlockedEvents.begin(), m_aiBlockedEvents.end(), static_cast<int32_t>(uEvent)) !=
        m_aiBlockedEvents.end())
        return 0.f;
    return static_cast<float>(Input::InputManager::GetInstance()->GetEventState(uEvent, 0, -1, -1)) / kEventScale;
}

// Clamps the raw value, cuts the dead zone, shapes by sensitivity and limits the rise, in that
// order. fPrevious is the caller's memory of the last output, one for each pedal, and is updated
// here.
float Va2InputFilter::PedalChain(float fRaw, float fSensitivity, float fSpeedLimitIncrease, float fDeadZone,
                                 float& fPrevious)
{
    const float r = std::clamp(fRaw, 0.f, 1.f);
    const float d = DeadZoneFraction(fDeadZone);
    // The travel left above the dead zone is stretched back to 0..1, so the pedal starts without a
    // jump and still reaches 1: with 10 percent, a raw 0.55 gives 0.45 / 0.9 = 0.5.
    const float g = r < d ? 0.f : (r - d) / (1.f - d);
    // From 1 upwards sensitivity is a plain gain, so full output comes before full travel: 0.5 at
    // 2 gives 1. Below 1 it is a power curve that softens the start but still ends at 1: 0.5 at
    // 0.5 gives 0.5 squared, 0.25. Both forms agree at exactly 1.
    float fShaped;
    if (fSensitivity >= 1.f)
        fShaped = std::clamp(g * fSensitivity, 0.f, 1.f);
    else // a sensitivity of 0 or below gives no pedal rather than a division by zero
        fShaped = (g > 0.f && fSensitivity > 0.f) ? std::clamp(std::pow(g, 1.f / fSensitivity), 0.f, 1.f) : 0.f;
    // A limit of 5 lets the output rise by 0.05 per call. A fall is not limited, so a released
    // pedal acts at once.
    const float fStep = fSpeedLimitIncrease / 100.f;
    const float fResult = fShaped - fPrevious > fStep ? fPrevious + fStep : fShaped;
    fPrevious = fResult;
    return fResult;
}

float Va2InputFilter::GetSteering()
{
    return FilterSteering(ReadEvent(EVENT_STEER_AXIS));
}

float Va2InputFilter::GetBrake()
{
    return PedalChain(ReadEvent(EVENT_BRAKE), m_fBrakeSensitivity, m_fBrakeSpeedLimitIncrease, m_fBrakeDeadZone,
                      m_fBrakeOutput);
}

// Passes the event on as it is, without dead zone, sensitivity or rate limit.
float Va2InputFilter::GetHandbrake()
{
    return ReadEvent(EVENT_HANDBRAKE);
}

float Va2InputFilter::GetAccelerator()
{
    return PedalChain(ReadEvent(EVENT_ACCELERATE), m_fAccSensitivity, m_fAccSpeedLimitIncrease, m_fAccDeadZone,
                      m_fAcceleratorOutput);
}

float Va2InputFilter::GetRawSteering()
{
    return ReadEvent(EVENT_STEER_AXIS);
}

// Derives the exponent of ApplySensitivity: 0 gives 3, 0.25 gives 2, 0.5 gives 1, 0.75 gives 1/2
// and 1 gives 1/3. Above 1 the exponent softens small movements, below 1 it sharpens them. The two
// branches meet at 1, and the divisor is above 1 wherever it is used. Code that writes
// m_fSteerSensitivity directly must call this afterwards.
void Va2InputFilter::SetSteerSensitivity(float s)
{
    if (s > 0.5f)
        m_fSensitivityExponent = 1.f / (4.f * s - 1.f);
    else if (s < 0.5f)
        m_fSensitivityExponent = 3.f - 4.f * s;
    else
        m_fSensitivityExponent = 1.f;
    m_fSteerSensitivity = s;
}

float Va2InputFilter::ApplySpeedCurve(float x)
{
    return x * EvaluateCurve(m_speedCurve, GetNormalisedSpeed());
}

// Moves from the last output b towards the target a by at most one step. Opposite signs use the
// counter-steer limit, a return towards the centre the decrease limit, and the rest, including a
// start from 0, the increase limit. With a = 1, b = 0.2, a limit of 5 and a curve value of 1 the
// result is 0.25.
float Va2InputFilter::LimitSteeringRate(float a, float b)
{
    float fLimit;
    if (a * b < 0.f)
        fLimit = m_fCounterSteerSpeedLimit;
    else if (std::fabs(b) > std::fabs(a))
        fLimit = m_fSteerSpeedLimitDecrease;
    else
        fLimit = m_fSteerSpeedLimitIncrease;
    // per call, not per second: the filter runs once per physics step
    const float fStep = fLimit / 100.f * EvaluateCurve(m_rateCurve, GetNormalisedSpeed());
    // A target within one step is returned exactly, so the output settles on it instead of
    // swinging around it.
    if (fStep < std::fabs(a - b))
        return a > b ? b + fStep : b - fStep;
    return a;
}

float Va2InputFilter::ApplySensitivity(float x)
{
    // The power is taken of the magnitude and the sign put back, because pow of a negative base
    // with a fractional exponent is NaN. With an exponent of 2, -0.5 becomes -0.25.
    return Sign(x) * std::pow(std::fabs(x), m_fSensitivityExponent);
}

float Va2InputFilter::ApplyDamping(float x, float fPrevious)
{
    return (1.f - m_fDamping) * x + m_fDamping * fPrevious;
}

float Va2InputFilter::ApplyDeadZone(float x)
{
    const float d = DeadZoneFraction(m_fDeadZone);
    if (std::fabs(x) < d)
        return 0.f;
    // Stretches the remaining travel as the pedals do, on both sides of the centre: with a dead
    // zone of 20 percent, -0.6 gives -0.4 / 0.8 = -0.5.
    return Sign(x) * (std::fabs(x) - d) / (1.f - d);
}

float Va2InputFilter::FilterSteering(float x)
{
    // The dead zone has to come before the sensitivity, or the power curve would shift the point
    // at which the stick begins to act.
    float v = ApplySensitivity(ApplyDeadZone(x));
    v = ApplyDamping(v, m_fSteeringOutput);
    v = LimitSteeringRate(v, m_fSteeringOutput);
    m_fSteeringOutput = v;
    m_fSteeringOutputCopy = v;
    return ApplySpeedCurve(v);
}

// Pad

void Va2PadInputFilter::SetVehicle(VA2VehicleSDK* pVehicleSDK)
{
    Va2InputFilter::SetVehicle(pVehicleSDK);
    // The button filter takes its rate and speed factors from its own vehicle pointer, so it has
    // to follow the same car.
    if (m_pDigitalSteering)
        m_pDigitalSteering->SetVehicle(pVehicleSDK);
}

void Va2PadInputFilter::SetSteerSensitivity(float fSensitivity)
{
    Va2InputFilter::SetSteerSensitivity(fSensitivity);
    // Each filter holds its own exponent, so both have to be set for stick and buttons to respond
    // alike.
    if (m_pDigitalSteering)
        m_pDigitalSteering->SetSteerSensitivity(fSensitivity);
}

float Va2PadInputFilter::GetSteering()
{
    const float fLeft = ReadEvent(EVENT_STEER_LEFT);
    const float fRight = ReadEvent(EVENT_STEER_RIGHT);
    // Any button input takes over from the stick. Both buttons pressed equally give a target of 0
    // and still shut the stick out, since the test looks at each one and not at their difference.
    if (fLeft == 0.f && fRight == 0.f)
        return FilterSteering(ReadEvent(EVENT_STEER_AXIS));
    const float x = fRight - fLeft;
    if (!m_pDigitalSteering)
        return FilterSteering(x);
    // The tuning is that of the button filter, but the last output is this filter's, so a change
    // between stick and buttons carries on from the present steering position.
    Va2InputFilter& keys = *m_pDigitalSteering;
    float v = keys.ApplySensitivity(keys.ApplyDeadZone(x));
    v = keys.ApplyDamping(v, m_fSteeringOutput);
    v = keys.LimitSteeringRate(v, m_fSteeringOutput);
    // The kept output is the value before the speed curve, as for the stick: keeping the
    // scaled one would shrink the lock a little more at every call at speed.
    m_fSteeringOutput = v;
    m_fSteeringOutputCopy = v;
    return keys.ApplySpeedCurve(v);
}

// Keeps the priority of GetSteering, buttons before stick, but touches no filter state.
float Va2PadInputFilter::GetRawSteering()
{
    const float fLeft = ReadEvent(EVENT_STEER_LEFT);
    const float fRight = ReadEvent(EVENT_STEER_RIGHT);
    if (fLeft != 0.f || fRight != 0.f)
        return fRight - fLeft;
    return ReadEvent(EVENT_STEER_AXIS);
}

// Wheel

float Va2WheelInputFilter::ApplySensitivity(float x)
{
    // A linear gain of 1.75 s + 0.25 instead of the power curve. A low sensitivity fades in with
    // speed up to 25 km/h: s = 0.2 counts as 0.43 at rest (gain about 1), 0.315 at 12.5 km/h
    // (about 0.8) and 0.2 from 25 km/h (0.6). Values from 0.43 up ignore the speed; s = 1 gives a
    // gain of 2, so half the travel reaches full lock.
    float s = m_fSteerSensitivity;
    if (s < 0.43f) {
        const float t = std::clamp(std::fabs(ForwardSpeed()) * 3.6f / 25.f, 0.f, 1.f);
        s = 0.43f - (0.43f - s) * t;
    }
    return std::clamp((s * 1.75f + 0.25f) * x, -1.f, 1.f);
}

// Keyboard

float Va2KeyboardInputFilter::GetSteering()
{
    // Right counts positive and left negative, so both keys together cancel out. The damping and
    // rate limit in FilterSteering turn the sudden jump of a key into a gradual movement.
    return FilterSteering(ReadEvent(EVENT_STEER_RIGHT) - ReadEvent(EVENT_STEER_LEFT));
}

float Va2KeyboardInputFilter::GetRawSteering()
{
    return ReadEvent(EVENT_STEER_RIGHT) - ReadEvent(EVENT_STEER_LEFT);
}

// Braking

float Va2BrakingInputFilter::GetBrake()
{
    // Until the car has stopped, this and GetAccelerator complement each other: brake 1 and
    // accelerator 0 in a forward gear, the reverse of that with reverse engaged, if the
    // accelerator is allowed. After the stop the handbrake holds the car.
    const bool bReverse = m_pVehicleSDK && m_pVehicleSDK->m_driveInputs.m_bReverseEngaged;
    return (m_bStopped || bReverse) ? 0.f : 1.f;
}

float Va2BrakingInputFilter::GetHandbrake()
{
    // This getter is what detects the stop, so GetBrake and GetAccelerator see it only once this
    // has been called. The speed is signed: rolling backwards, or having no car, counts as stopped
    // as well. None of the three getters clears the flag again.
    if (ForwardSpeed() < 0.05f)
        m_bStopped = true;
    return m_bStopped ? 1.f : 0.f;
}

float Va2BrakingInputFilter::GetAccelerator()
{
    if (!m_bAcceleratorAllowed)
        return 0.f;
    // After the stop the player's own pedal is read again, through the usual pedal chain.
    if (m_bStopped)
        return Va2InputFilter::GetAccelerator();
    const bool bReverse = m_pVehicleSDK && m_pVehicleSDK->m_driveInputs.m_bReverseEngaged;
    return bReverse ? 1.f : 0.f;
}

// Tuning keys

namespace {

// Copies up to five (x, y) pairs of a Lua array; fewer pairs repeat the last one. A table
// without any usable pair leaves the curve as it was.
void ReadCurve(const Core::LuaObject& table, Va2InputFilter::Curve& curve)
{
    // Collected in a local array first, so that a table without a usable pair cannot leave the
    // curve half written.
    Va2InputFilter::CurvePoint points[Va2InputFilter::kCurvePoints];
    int iCount = 0;
    const int iLength = table.GetCount();
    // Lua arrays start at 1. An unusable pair is skipped without taking up a point, so later pairs
    // move up.
    for (int i = 1; i <= iLength && iCount < Va2InputFilter::kCurvePoints; ++i) {
        const Core::LuaObject pair = table[i];
        if (!pair.IsTable())
            continue;
        const Core::LuaObject x = pair[1];
        const Core::LuaObject y = pair[2];
        if (!x.IsNumber() || !y.IsNumber() || !std::isfinite(x.GetNumber()) || !std::isfinite(y.GetNumber()))
            continue;
        points[iCount++] = {x.GetFloat(), y.GetFloat()};
    }
    if (iCount == 0)
        return;
    // Two pairs fill points 0 and 1, and points 2 to 4 repeat the second pair.
    for (int i = 0; i < Va2InputFilter::kCurvePoints; ++i)
        curve[i] = points[std::min(i, iCount - 1)];
}

} // namespace

// Strict mode needs the six steering numbers and both curves, ignores the pedal keys and stops
// with an error at the first one missing, keeping those already read. Otherwise a missing key
// leaves its field as it was and the result is 0.
int LoadFilterKeys(Va2InputFilter& filter, const Core::LuaObject& table, bool bStrict)
{
    constexpr int kMissingKey = 0x10002;
    struct NumberKey {
        const char* pName;
        float Va2InputFilter::*pField;
        bool bStrict; // read in strict mode too
    };
    static const NumberKey s_keys[] = {
        {"SteerSpeedLimitIncrease", &Va2InputFilter::m_fSteerSpeedLimitIncrease, true},
        {"SteerSpeedLimitDecrease", &Va2InputFilter::m_fSteerSpeedLimitDecrease, true},
        {"CounterSteerSpeedLimit", &Va2InputFilter::m_fCounterSteerSpeedLimit, true},
        {"Damping", &Va2InputFilter::m_fDamping, true},
        {"DeadZone", &Va2InputFilter::m_fDeadZone, true},
        {"SteerSensitivity", &Va2InputFilter::m_fSteerSensitivity, true},
        {"AccSensitivity", &Va2InputFilter::m_fAccSensitivity, false},
        {"AccSpeedLimitIncrease", &Va2InputFilter::m_fAccSpeedLimitIncrease, false},
        {"AccDeadZone", &Va2InputFilter::m_fAccDeadZone, false},
        {"BrakeSensitivity", &Va2InputFilter::m_fBrakeSensitivity, false},
        {"BrakeSpeedLimitIncrease", &Va2InputFilter::m_fBrakeSpeedLimitIncrease, false},
        {"BrakeDeadZone", &Va2InputFilter::m_fBrakeDeadZone, false},
    };
    if (!table.IsTable())
        return bStrict ? kMissingKey : 0;
    for (const NumberKey& key : s_keys) {
        if (bStrict && !key.bStrict)
            continue;
        const Core::LuaObject value = table[key.pName];
        // a NaN or infinite tuning value counts as missing
        if (!value.IsNumber() || !std::isfinite(value.GetNumber())) {
            if (bStrict)
                return kMissingKey;
            continue;
        }
        filter.*key.pField = value.GetFloat();
    }
    struct CurveKey {
        const char* pName;
        Va2InputFilter::Curve Va2InputFilter::*pCurve;
    };
    static const CurveKey s_curves[] = {{"PadFilterSpeed", &Va2InputFilter::m_speedCurve},
                                        {"PadFilterMaxSpeed", &Va2InputFilter::m_rateCurve}};
    for (const CurveKey& key : s_curves) {
        const Core::LuaObject value = table[key.pName];
        if (!value.IsTable()) {
            if (bStrict)
                return kMissingKey;
            continue;
        }
        // A table without a usable pair keeps the old curve and does not count as missing, even in
        // strict mode.
        ReadCurve(value, filter.*key.pCurve);
    }
    // The loop above wrote the sensitivity field directly, so the exponent has to be derived from
    // it here.
    filter.SetSteerSensitivity(filter.m_fSteerSensitivity);
    return 0;
}

void HandleGearEvents(Va2InputFilter& filter)
{
    VA2VehicleSDK* pSDK = filter.m_pVehicleSDK;
    // a broken gearbox (held gear) ignores the gear keys of the car it is in, and of no other
    if (!pSDK || !pSDK->m_driveInputs.m_bManualGearbox || !pSDK->m_pVehicle || pSDK->m_bHoldGear)
        return;
    Vehicle::PxVehicleDriveDynData& drive = pSDK->m_pVehicle->mDriveDynData;
    // Gear up wins when both keys are held. Only true is written, so a released key does not
    // withdraw a request.
    if (filter.ReadEvent(Va2InputFilter::EVENT_GEAR_UP) != 0.f)
        drive.setGearUp(true);
    else if (filter.ReadEvent(Va2InputFilter::EVENT_GEAR_DOWN) != 0.f)
        drive.setGearDown(true);
}

namespace {

using Brenmor::Core::MenuDebug;
using Brenmor::Core::MenuDebugEntry;

// These must match the names passed to OpenFilterDirectory, because the destructor finds a
// filter's items by them.
const char* const kFilterMenuDirectories[] = {"Pad", "Keyboard", "Steering Wheel"};

// The menu edits the stored sensitivity; the exponent derived from it must follow.
void OnSteerSensitivityChanged(MenuDebugEntry& entry, void* pUserData)
{
    auto* pFilter = static_cast<Va2InputFilter*>(pUserData);
    pFilter->SetSteerSensitivity(entry.GetFloat());
}

void OpenFilterDirectory(const char* pDevice)
{
    MenuDebug::OpenDirectory("QOR");
    MenuDebug::OpenDirectory("DeviceFiltering");
    MenuDebug::OpenDirectory(pDevice);
}

void CloseFilterDirectory()
{
    // One close for each of the three directories opened above, which leaves the menu where it was
    // before.
    for (int i = 0; i < 3; ++i)
        MenuDebug::CloseDirectory();
}

void AddSteeringSpeedItems(Va2InputFilter& f)
{
    // The items edit the fields through their addresses, so they must be gone before the filter
    // is; the destructor sees to that.
    MenuDebug::AddFloat("Speed limit increase", &f.m_fSteerSpeedLimitIncrease, 0.f, 20.f, 0.1f);
    MenuDebug::AddFloat("Speed limit decrease", &f.m_fSteerSpeedLimitDecrease, 0.f, 20.f, 0.1f);
    MenuDebug::AddFloat("CounterSteer speed limit", &f.m_fCounterSteerSpeedLimit, 0.f, 20.f, 0.1f);
    MenuDebug::AddFloat("Damping", &f.m_fDamping, 0.f, 20.f, 0.1f);
}

void AddSteerSensitivityItem(Va2InputFilter& f)
{
    MenuDebug::AddFloat("Sensitivity", &f.m_fSteerSensitivity, 0.f, 1.f, 0.05f, &OnSteerSensitivityChanged, &f);
}

// "Sensitivity" (0.5 to 3) and "Dead zone" (percent) of both pedals.
void AddPedalItems(Va2InputFilter& f)
{
    MenuDebug::OpenDirectory("Acceleration");
    MenuDebug::AddFloat("Sensitivity", &f.m_fAccSensitivity, 0.5f, 3.f, 0.1f);
    MenuDebug::AddFloat("Dead zone", &f.m_fAccDeadZone, 0.f, 99.f, 0.2f);
    MenuDebug::CloseDirectory();
    MenuDebug::OpenDirectory("Brake");
    MenuDebug::AddFloat("Sensitivity", &f.m_fBrakeSensitivity, 0.5f, 3.f, 0.1f);
    MenuDebug::AddFloat("Dead zone", &f.m_fBrakeDeadZone, 0.f, 99.f, 0.2f);
    MenuDebug::CloseDirectory();
}

} // namespace

Va2InputFilter::~Va2InputFilter()
{
    // the car must not keep driving through a filter that is gone
    if (m_pVehicleSDK && m_pVehicleSDK->m_pInputFilter == this)
        m_pVehicleSDK->m_pInputFilter = nullptr;
    // Another filter of the same device may have re-added the directory since: it stays.
    for (const char* pDevice : kFilterMenuDirectories) {
        // All three menus contain this item, so the address it edits shows which filter the
        // directory belongs to.
        const MenuDebugEntry* pEntry =
            MenuDebug::FindEntry({"QOR", "DeviceFiltering", pDevice, "Steering", "Sensitivity"});
        if (pEntry && pEntry->GetFloatPointer() == &m_fSteerSensitivity)
            MenuDebug::RemoveEntry({"QOR", "DeviceFiltering", pDevice});
    }
}

void Va2PadInputFilter::AddDebugMenu()
{
    OpenFilterDirectory("Pad");
    MenuDebug::OpenDirectory("Steering");
    AddSteeringSpeedItems(*this);
    MenuDebug::AddFloat("Dead zone", &m_fDeadZone, 0.f, 99.f, 0.2f);
    AddSteerSensitivityItem(*this);
    MenuDebug::CloseDirectory();
    AddPedalItems(*this);
    CloseFilterDirectory();
}

void Va2KeyboardInputFilter::AddDebugMenu()
{
    OpenFilterDirectory("Keyboard");
    MenuDebug::OpenDirectory("Steering");
    AddSteeringSpeedItems(*this);
    AddSteerSensitivityItem(*this);
    MenuDebug::CloseDirectory();
    // keys have no travel: a pedal key only has the rate at which it rises
    MenuDebug::OpenDirectory("Acceleration");
    MenuDebug::AddFloat("Speed limit increase", &m_fAccSpeedLimitIncrease, 0.5f, 3.f, 0.1f);
    MenuDebug::CloseDirectory();
    MenuDebug::OpenDirectory("Brake");
    MenuDebug::AddFloat("Speed limit increase", &m_fBrakeSpeedLimitIncrease, 0.5f, 3.f, 0.1f);
    MenuDebug::CloseDirectory();
    CloseFilterDirectory();
}

void Va2WheelInputFilter::AddDebugMenu()
{
    // No rate or damping items here: those fields still act on the wheel but keep their loaded or
    // default values.
    OpenFilterDirectory("Steering Wheel");
    MenuDebug::OpenDirectory("Steering");
    AddSteerSensitivityItem(*this);
    MenuDebug::AddFloat("Dead zone", &m_fDeadZone, 0.f, 99.f, 0.2f);
    MenuDebug::CloseDirectory();
    AddPedalItems(*this);
    CloseFilterDirectory();
}
