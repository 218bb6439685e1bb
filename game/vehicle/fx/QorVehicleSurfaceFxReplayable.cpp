/*
 * Packs one frame of the effect inputs into half floats, a flag byte and two full-precision
 * directions, and reads and writes that record in a replay file. Make fills a record from the
 * effects object, and two separate methods put it back, because blended values make sense where
 * blended flags do not. The arithmetic operators let two records be mixed. Values stay finite
 * throughout: they are cleaned up on the way in, and a file record that breaks this rule is
 * refused.
 */
#include "game/vehicle/fx/QorVehicleSurfaceFxReplayable.h"

#include <algorithm>
#include <cmath>

#include "game/race/QorReplayManager.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"

using namespace Brenmor;
using Record = QorVehicleSurfaceFxReplayable;

namespace {

constexpr float kLargestHalf = 65504.f;

// NaN has to be caught first because clamp lets it through. Values out of range land on the limit,
// so 70000 and infinity are both stored as 65504.
Math::Half ToHalf(float f)
{
    if (std::isnan(f))
        return Math::FloatToHalf(0.f);
    return Math::FloatToHalf(std::clamp(f, -kLargestHalf, kLargestHalf));
}

// An exponent field of all ones means infinity or NaN: 0x7BFF, which is 65504, passes and 0x7C00
// does not.
bool IsFiniteHalf(Math::Half h) { return (h & 0x7C00u) != 0x7C00u; }

// The flags come from a unchanged, whatever the operation. The halves are rounded and clamped
// again at each step, while the directions stay full floats.
template <class Op>
Record Combine(const Record& a, const Record& b, Op op)
{
    Record out = a;
    for (int i = 0; i < Record::kHalfCount; ++i)
        out.m_ahValues[i] = ToHalf(op(Math::HalfToFloat(a.m_ahValues[i]), Math::HalfToFloat(b.m_ahValues[i])));
    out.m_vVelocityDir = {op(a.m_vVelocityDir.x, b.m_vVelocityDir.x), op(a.m_vVelocityDir.y, b.m_vVelocityDir.y),
                          op(a.m_vVelocityDir.z, b.m_vVelocityDir.z)};
    out.m_vForwardDir = {op(a.m_vForwardDir.x, b.m_vForwardDir.x), op(a.m_vForwardDir.y, b.m_vForwardDir.y),
                         op(a.m_vForwardDir.z, b.m_vForwardDir.z)};
    return out;
}

} // namespace

void Record::Set(Value e, float f) { m_ahValues[e] = ToHalf(f); }

// Levels 1 to 3 pack into two bits, 3 setting both; any other level is stored as 0.
uint8_t Record::WearBits(int iLevel)
{
    return static_cast<uint8_t>(((iLevel == 1 || iLevel == 3) ? kWearBit0 : 0) |
                                ((iLevel == 2 || iLevel == 3) ? kWearBit1 : 0));
}

int Record::WearLevel(uint8_t uFlags)
{
    return ((uFlags & kWearBit0) ? 1 : 0) + ((uFlags & kWearBit1) ? 2 : 0);
}

Record Record::Make(const QorVehicleSurfaceFx& fx)
{
    Record r;
    r.Set(SPEED, fx.m_fSpeedKmh);
    r.Set(SIMULATION, fx.m_fSimulationValue);
    for (int i = 0; i < 4; ++i) {
        // Relies on the four enum values of each group being consecutive and in the same wheel
        // order as the arrays.
        r.Set(static_cast<Value>(LATERAL_FL + i), fx.m_afLateralSlip[i]);
        r.Set(static_cast<Value>(LONGITUDINAL_FL + i), fx.m_afLongitudinalSlip[i]);
        r.Set(static_cast<Value>(GROUND_SPEED_FL + i), fx.m_afWheelGroundSpeed[i]);
    }
    r.Set(MEAN_LATERAL, fx.m_fMeanLateralSlip);
    r.Set(AVERAGE_LATERAL, fx.m_fAverageLateralSlip);
    r.Set(RESERVED, fx.m_fReservedValue);
    r.m_uFlags = static_cast<uint8_t>((fx.m_bMaterialDiffers ? kMaterialDiffers : 0) |
                                      (fx.m_bAnyWheelOnGround ? kAnyWheelOnGround : 0) |
                                      (fx.m_bBraking ? kBraking : 0) | WearBits(fx.m_iEngineWearLevel));
    r.m_vVelocityDir = fx.m_vVelocityDir.IsValid() ? fx.m_vVelocityDir : Math::Vector3{};
    r.m_vForwardDir = fx.m_vForwardDir.IsValid() ? fx.m_vForwardDir : Math::Vector3{};
    return r;
}

void Record::ApplyValuesTo(QorVehicleSurfaceFx& fx) const
{
    fx.m_fSpeedKmh = Get(SPEED);
    fx.m_fSimulationValue = Get(SIMULATION);
    for (int i = 0; i < 4; ++i) {
        fx.m_afLateralSlip[i] = Get(static_cast<Value>(LATERAL_FL + i));
        fx.m_afLongitudinalSlip[i] = Get(static_cast<Value>(LONGITUDINAL_FL + i));
        fx.m_afWheelGroundSpeed[i] = Get(static_cast<Value>(GROUND_SPEED_FL + i));
    }
    fx.m_fMeanLateralSlip = Get(MEAN_LATERAL);
    fx.m_fAverageLateralSlip = Get(AVERAGE_LATERAL);
    fx.m_fReservedValue = Get(RESERVED);
    fx.m_vVelocityDir = m_vVelocityDir;
    fx.m_vForwardDir = m_vForwardDir;
}

void Record::ApplyFlagsTo(QorVehicleSurfaceFx& fx) const
{
    fx.m_bMaterialDiffers = (m_uFlags & kMaterialDiffers) != 0;
    fx.m_bAnyWheelOnGround = (m_uFlags & kAnyWheelOnGround) != 0;
    fx.m_bBraking = (m_uFlags & kBraking) != 0;
    fx.m_iEngineWearLevel = WearLevel(m_uFlags);
}

Record Record::operator+(const Record& o) const
{
    return Combine(*this, o, [](float a, float b) { return a + b; });
}

Record Record::operator-(const Record& o) const
{
    return Combine(*this, o, [](float a, float b) { return a - b; });
}

Record Record::operator*(float f) const
{
    return Combine(*this, *this, [f](float a, float) { return a * f; });
}

int Record::Read(Core::VirtualFile& file)
{
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    return Read(file, pReplay ? pReplay->GetVersion() : QorReplayManager::kReplayVersion);
}

int Record::Read(Core::VirtualFile& file, int iReplayVersion)
{
    const bool bSixteen = iReplayVersion == kSixteenHalfVersion;
    uint16_t aWords[kHalfCount] = {};
    // The kSixteenHalfVersion layout lacks the last half, so its record is two bytes shorter;
    // reading the wrong count would shift the flags and directions that follow.
    const uint32_t uHalves = bSixteen ? kHalfCount - 1 : kHalfCount;
    uint8_t uFlags = 0;
    float afDirs[6] = {};
    int iStatus;
    if ((iStatus = file.Read16(aWords, uHalves * 2)) != 0 || (iStatus = file.Read(uFlags)) != 0 ||
        (iStatus = file.Read32(afDirs, sizeof(afDirs))) != 0)
        return iStatus; // a cut record changes nothing
    for (uint32_t i = 0; i < uHalves; ++i)
        if (!IsFiniteHalf(aWords[i]))
            return kFailure; // never written: the recorder keeps every value finite
    for (float f : afDirs)
        if (!std::isfinite(f))
            return kFailure;
    // A new flag must be added to kKnownFlags too, or records carrying it are refused.
    if (uFlags & ~kKnownFlags)
        return kFailure;
    std::copy(std::begin(aWords), std::end(aWords), std::begin(m_ahValues)); // version 3: the last stays 0
    m_uFlags = uFlags;
    m_vVelocityDir = {afDirs[0], afDirs[1], afDirs[2]};
    m_vForwardDir = {afDirs[3], afDirs[4], afDirs[5]};
    return 0;
}

// The field order has to match Read: halves, flag byte, velocity, then forward direction. The
// whole array is written, so the result is not in the sixteen-half layout.
int Record::Write(Core::VirtualFile& file) const
{
    int iStatus;
    if ((iStatus = file.Write16(m_ahValues, sizeof(m_ahValues))) != 0 || (iStatus = file.Write(m_uFlags)) != 0)
        return iStatus;
    const float afDirs[6] = {m_vVelocityDir.x, m_vVelocityDir.y, m_vVelocityDir.z,
                             m_vForwardDir.x,  m_vForwardDir.y,  m_vForwardDir.z};
    return file.Write32(afDirs, sizeof(afDirs));
}
