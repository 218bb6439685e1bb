/*
 * Turns dashboard values into compact samples, combines them and stores them. Every float passes
 * through ToHalf, so a sample built by Make or by the operators holds finite halves only; Read
 * applies the same rule to incoming data before it touches the record.
 */
#include "game/hud/QorHUDReplayable.h"

#include <algorithm>
#include <cmath>

using namespace Brenmor;

namespace {

Math::Half ToHalf(float f)
{
    // NaN needs its own test: std::clamp would hand it back unchanged, while an infinity is cut to
    // 65504.
    if (std::isnan(f))
        return Math::FloatToHalf(0.f);
    return Math::FloatToHalf(std::clamp(f, -QorHUDReplayable::kLargestHalf, QorHUDReplayable::kLargestHalf));
}

// A half with all five exponent bits set is infinite or NaN; 65504 is 0x7BFF, whose masked bits
// are 0x7800, so it passes.
bool IsFiniteHalf(Math::Half h) { return (h & 0x7C00u) != 0x7C00u; }

QorHUDReplayable WithValues(const QorHUDReplayable& r, float fSpeed, float fEngineSpeed)
{
    QorHUDReplayable out = r;
    out.m_hSpeed = ToHalf(fSpeed);
    out.m_hEngineSpeed = ToHalf(fEngineSpeed);
    return out;
}

} // namespace

QorHUDReplayable QorHUDReplayable::Make(float fSpeed, float fEngineSpeed, int iGear)
{
    QorHUDReplayable r;
    r.m_hSpeed = ToHalf(fSpeed);
    r.m_hEngineSpeed = ToHalf(fEngineSpeed);
    // Only the low byte survives: -1 is stored as 255 and 256 as 0.
    r.m_uGear = static_cast<uint8_t>(iGear & 0xFF);
    return r;
}

QorHUDReplayable QorHUDReplayable::operator+(const QorHUDReplayable& o) const
{
    return WithValues(*this, Speed() + o.Speed(), EngineSpeed() + o.EngineSpeed());
}

QorHUDReplayable QorHUDReplayable::operator-(const QorHUDReplayable& o) const
{
    return WithValues(*this, Speed() - o.Speed(), EngineSpeed() - o.EngineSpeed());
}

QorHUDReplayable QorHUDReplayable::operator*(float f) const
{
    return WithValues(*this, Speed() * f, EngineSpeed() * f);
}

int QorHUDReplayable::Read(Core::VirtualFile& file)
{
    uint16_t aWords[2] = {};
    uint8_t uGear = 0;
    int iStatus;
    if ((iStatus = file.Read16(aWords, sizeof(aWords))) != 0 || (iStatus = file.Read(uGear)) != 0)
        return iStatus; // a cut record changes nothing
    if (!IsFiniteHalf(aWords[0]) || !IsFiniteHalf(aWords[1]))
        return kFailure; // never written: the recorder keeps both values finite
    m_hSpeed = aWords[0];
    m_hEngineSpeed = aWords[1];
    m_uGear = uGear;
    return 0;
}

int QorHUDReplayable::Write(Core::VirtualFile& file) const
{
    const uint16_t aWords[2] = {m_hSpeed, m_hEngineSpeed};
    int iStatus;
    if ((iStatus = file.Write16(aWords, sizeof(aWords))) != 0)
        return iStatus;
    return file.Write(m_uGear);
}
