/*
 * Converts a car's audio values between the sound feed's floats, a compact sample and its 25-byte
 * file form. Make fills a sample from the feed, the arithmetic operators allow two samples to be
 * blended, and ApplyTo hands the result back. Make and the operators store values through ToHalf,
 * which keeps them finite, and Read refuses a stored sample that is not.
 */
#include "game/vehicle/QorVehicleSndReplayable.h"

#include "runtime/racing/vehicle/Va2VehicleSnd.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Brenmor;

namespace {

// NaN is caught first because clamp would pass it through, its comparisons all being false.
// Infinity needs no test, as clamping brings it to 65504 with its sign.
Math::Half ToHalf(float f)
{
    if (std::isnan(f))
        return Math::FloatToHalf(0.f);
    return Math::FloatToHalf(
        std::clamp(f, -QorVehicleSndReplayable::kLargestHalf, QorVehicleSndReplayable::kLargestHalf));
}

// An infinity or a NaN has all five exponent bits set: 0x7C00 is infinity and fails, 0x7BFF is
// 65504 and passes.
bool IsFiniteHalf(Math::Half h) { return (h & 0x7C00u) != 0x7C00u; }

// Each step converts back to a half, so an intermediate result is limited too: 60000 - (-60000) is
// held at 65504, not 120000. Copying a first is what gives the result the left operand's hits and
// gear.
template <class Op>
QorVehicleSndReplayable Combine(const QorVehicleSndReplayable& a, const QorVehicleSndReplayable& b, Op op)
{
    QorVehicleSndReplayable out = a;
    for (int i = 0; i < QorVehicleSndReplayable::kValueCount; ++i)
        out.m_ahValues[i] = ToHalf(op(Math::HalfToFloat(a.m_ahValues[i]), Math::HalfToFloat(b.m_ahValues[i])));
    return out;
}

} // namespace

void QorVehicleSndReplayable::Set(Value e, float f) { m_ahValues[e] = ToHalf(f); }

QorVehicleSndReplayable QorVehicleSndReplayable::Make(const Va2VehicleSoundValues& v, int iGear)
{
    QorVehicleSndReplayable r;
    r.Set(LONG_SLIP, v.fLongitudinalSlip);
    r.Set(LATERAL_SLIP, v.fLateralSlip);
    r.Set(ROLLING_SPEED, v.fRollingSpeed);
    r.Set(WHEEL_LOAD, v.fWheelLoad);
    r.Set(ENGINE_SPEED, v.fEngineRPM);
    r.Set(ENGINE_LOAD, v.fEngineLoad);
    r.Set(TRANSMISSION_SPEED, v.fTransmissionSpeed);
    r.Set(TRANSMISSION_TORQUE, v.fTransmissionTorque);
    r.Set(BRAKE_INTENSITY, v.fBrakeIntensity);
    r.Set(TURBO_SPEED, v.fTurboRPM);
    r.Set(DUMP_VALVE_FLOW, v.fDumpValveFlow);
    // Clamped before the cast, so 40000 hits are kept as 32767 instead of wrapping to a negative
    // count.
    r.m_iSuspensionHits = static_cast<int16_t>(std::clamp<int32_t>(v.iSuspensionHits, std::numeric_limits<int16_t>::min(),
                                                                    std::numeric_limits<int16_t>::max()));
    r.m_uGear = static_cast<uint8_t>(iGear & 0xFF);
    return r;
}

// Leaves the hits and the gear flags in v untouched; RestoreState sets those from the recorded
// point.
void QorVehicleSndReplayable::ApplyTo(Va2VehicleSoundValues& v) const
{
    v.fLongitudinalSlip = Get(LONG_SLIP);
    v.fLateralSlip = Get(LATERAL_SLIP);
    v.fRollingSpeed = Get(ROLLING_SPEED);
    v.fWheelLoad = Get(WHEEL_LOAD);
    v.fEngineRPM = Get(ENGINE_SPEED);
    v.fEngineLoad = Get(ENGINE_LOAD);
    v.fTransmissionSpeed = Get(TRANSMISSION_SPEED);
    v.fTransmissionTorque = Get(TRANSMISSION_TORQUE);
    v.fBrakeIntensity = Get(BRAKE_INTENSITY);
    v.fTurboRPM = Get(TURBO_SPEED);
    v.fDumpValveFlow = Get(DUMP_VALVE_FLOW);
}

QorVehicleSndReplayable QorVehicleSndReplayable::operator+(const QorVehicleSndReplayable& o) const
{
    return Combine(*this, o, [](float a, float b) { return a + b; });
}

QorVehicleSndReplayable QorVehicleSndReplayable::operator-(const QorVehicleSndReplayable& o) const
{
    return Combine(*this, o, [](float a, float b) { return a - b; });
}

// The sample is passed as its own second operand only to fit Combine; the lambda ignores it.
QorVehicleSndReplayable QorVehicleSndReplayable::operator*(float f) const
{
    return Combine(*this, *this, [f](float a, float) { return a * f; });
}

bool QorVehicleSndReplayable::operator==(const QorVehicleSndReplayable& o) const
{
    return std::equal(std::begin(m_ahValues), std::end(m_ahValues), std::begin(o.m_ahValues)) &&
           m_iSuspensionHits == o.m_iSuspensionHits && m_uGear == o.m_uGear;
}

int QorVehicleSndReplayable::Read(Core::VirtualFile& file)
{
    uint16_t aWords[kValueCount] = {};
    uint8_t aHits[2] = {};
    uint8_t uGear = 0;
    int iStatus;
    if ((iStatus = file.Read16(aWords, sizeof(aWords))) != 0 || (iStatus = file.Read(aHits[0])) != 0 ||
        (iStatus = file.Read(aHits[1])) != 0 || (iStatus = file.Read(uGear)) != 0)
        return iStatus; // a cut record changes nothing
    for (uint16_t w : aWords)
        if (!IsFiniteHalf(w))
            return kFailure; // never written: the recorder keeps every value finite
    std::copy(std::begin(aWords), std::end(aWords), std::begin(m_ahValues));
    // The low byte comes first: 0xFE, 0xFF make 0xFFFE, which the signed cast turns into -2.
    m_iSuspensionHits = static_cast<int16_t>(static_cast<uint16_t>(aHits[0] | (aHits[1] << 8)));
    m_uGear = uGear;
    return 0;
}

int QorVehicleSndReplayable::Write(Core::VirtualFile& file) const
{
    int iStatus;
    if ((iStatus = file.Write16(m_ahValues, sizeof(m_ahValues))) != 0)
        return iStatus;
    // the hits go byte by byte, little-endian whatever the file's byte-swap setting
    const uint16_t uHits = static_cast<uint16_t>(m_iSuspensionHits);
    const uint8_t aHits[2] = {static_cast<uint8_t>(uHits & 0xFF), static_cast<uint8_t>(uHits >> 8)};
    if ((iStatus = file.Write(aHits[0])) != 0 || (iStatus = file.Write(aHits[1])) != 0)
        return iStatus;
    return file.Write(m_uGear);
}
