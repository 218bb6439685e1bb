/*
 * Packs one wheel's skid inputs into a 28-byte record and gives it the arithmetic needed to blend
 * samples. Floats enter through Make, which replaces or clamps whatever is not finite. The
 * operators unpack to floats, compute, and go back through Make, so their results stay finite as
 * well. Read takes stored values directly and therefore does its own finiteness check; it and
 * Write must keep the same field order.
 */
#include "game/vehicle/fx/QorSkidMarksReplayable.h"

#include <algorithm>
#include <cmath>

using namespace Brenmor;

namespace {

// NaN is caught first because clamp would pass it through: its comparisons are all false.
// Infinities end at plus or minus kLargestHalf.
Math::Half ToHalf(float f)
{
    if (std::isnan(f))
        return Math::FloatToHalf(0.f);
    return Math::FloatToHalf(std::clamp(f, -QorSkidMarksReplayable::kLargestHalf, QorSkidMarksReplayable::kLargestHalf));
}

// Unlike ToHalf, an infinity becomes 0 here and is not clamped.
float FiniteOrZero(float f) { return std::isfinite(f) ? f : 0.f; }

// In binary16 the five exponent bits 0x7C00 are all set only for infinity and NaN; 1.0 is 0x3C00
// and passes.
bool IsFiniteHalf(Math::Half h) { return (h & 0x7C00u) != 0x7C00u; }

struct Values {
    float af[5];
    Math::Vector3 vNormal;
    Math::Vector3 vPoint;
};

// af follows the order of Make's first five parameters, which Pack relies on.
Values Unpack(const QorSkidMarksReplayable& r)
{
    return {{r.ForwardSpeed(), r.DriveInput(), r.AverageLateralSlip(), r.LateralSlip(), r.LongitudinalSlip()},
            r.Normal(),
            r.Point()};
}

QorSkidMarksReplayable Pack(const Values& v)
{
    return QorSkidMarksReplayable::Make(v.af[0], v.af[1], v.af[2], v.af[3], v.af[4], v.vNormal, v.vPoint);
}

// Applies op to each component in float, then rounds through Make. A blend written as a + (b - a)
// * t thus rounds its halves three times, and a sum too large for a half stops at kLargestHalf.
template <typename Op>
QorSkidMarksReplayable Combine(const QorSkidMarksReplayable& a, const QorSkidMarksReplayable& b, Op op)
{
    const Values x = Unpack(a), y = Unpack(b);
    Values out;
    for (int i = 0; i < 5; ++i)
        out.af[i] = op(x.af[i], y.af[i]);
    out.vNormal = {op(x.vNormal.x, y.vNormal.x), op(x.vNormal.y, y.vNormal.y), op(x.vNormal.z, y.vNormal.z)};
    out.vPoint = {op(x.vPoint.x, y.vPoint.x), op(x.vPoint.y, y.vPoint.y), op(x.vPoint.z, y.vPoint.z)};
    return Pack(out);
}

} // namespace

QorSkidMarksReplayable QorSkidMarksReplayable::Make(float fForwardSpeed, float fDriveInput, float fAverageLateralSlip,
                                                    float fLateralSlip, float fLongitudinalSlip,
                                                    const Math::Vector3& vNormal, const Math::Vector3& vPoint)
{
    QorSkidMarksReplayable r;
    r.m_hForwardSpeed = ToHalf(fForwardSpeed);
    r.m_hDriveInput = ToHalf(fDriveInput);
    r.m_hAverageLateralSlip = ToHalf(fAverageLateralSlip);
    r.m_hLateralSlip = ToHalf(fLateralSlip);
    r.m_hLongitudinalSlip = ToHalf(fLongitudinalSlip);
    r.m_ahNormal[0] = ToHalf(vNormal.x);
    r.m_ahNormal[1] = ToHalf(vNormal.y);
    r.m_ahNormal[2] = ToHalf(vNormal.z);
    // The point stays in full floats: between 1024 and 2048 a half can only step by 1.
    r.m_afPoint[0] = FiniteOrZero(vPoint.x);
    r.m_afPoint[1] = FiniteOrZero(vPoint.y);
    r.m_afPoint[2] = FiniteOrZero(vPoint.z);
    return r;
}

Math::Vector3 QorSkidMarksReplayable::Normal() const
{
    return {Math::HalfToFloat(m_ahNormal[0]), Math::HalfToFloat(m_ahNormal[1]), Math::HalfToFloat(m_ahNormal[2])};
}

QorSkidMarksReplayable QorSkidMarksReplayable::operator+(const QorSkidMarksReplayable& o) const
{
    return Combine(*this, o, [](float a, float b) { return a + b; });
}

QorSkidMarksReplayable QorSkidMarksReplayable::operator-(const QorSkidMarksReplayable& o) const
{
    return Combine(*this, o, [](float a, float b) { return a - b; });
}

QorSkidMarksReplayable QorSkidMarksReplayable::operator*(float f) const
{
    // The second operand only fills Combine's signature and is ignored.
    return Combine(*this, *this, [f](float a, float) { return a * f; });
}

// Halves compare as bit patterns, so 0x0000 and 0x8000 (0 and -0) differ, while the point's floats
// compare by value and treat them as equal.
bool QorSkidMarksReplayable::operator==(const QorSkidMarksReplayable& o) const
{
    return m_hForwardSpeed == o.m_hForwardSpeed && m_hDriveInput == o.m_hDriveInput &&
           m_hAverageLateralSlip == o.m_hAverageLateralSlip && m_hLateralSlip == o.m_hLateralSlip &&
           m_hLongitudinalSlip == o.m_hLongitudinalSlip && m_ahNormal[0] == o.m_ahNormal[0] &&
           m_ahNormal[1] == o.m_ahNormal[1] && m_ahNormal[2] == o.m_ahNormal[2] && m_afPoint[0] == o.m_afPoint[0] &&
           m_afPoint[1] == o.m_afPoint[1] && m_afPoint[2] == o.m_afPoint[2];
}

int QorSkidMarksReplayable::Read(Core::VirtualFile& file)
{
    // Five scalars, then the normal in words 5 to 7: 16 bytes, followed by 12 for the point.
    uint16_t aWords[8] = {};
    float afPoint[3] = {};
    int iStatus;
    if ((iStatus = file.Read16(aWords, sizeof(aWords))) != 0 || (iStatus = file.Read32(afPoint, sizeof(afPoint))) != 0)
        return iStatus; // a cut record changes nothing
    for (uint16_t w : aWords)
        if (!IsFiniteHalf(w))
            return kFailure; // never written: the recorder keeps every value finite
    for (float f : afPoint)
        if (!std::isfinite(f))
            return kFailure;
    // Filled only after both checks, so a refused record leaves this object unchanged.
    QorSkidMarksReplayable r;
    r.m_hForwardSpeed = aWords[0];
    r.m_hDriveInput = aWords[1];
    r.m_hAverageLateralSlip = aWords[2];
    r.m_hLateralSlip = aWords[3];
    r.m_hLongitudinalSlip = aWords[4];
    std::copy(aWords + 5, aWords + 8, r.m_ahNormal);
    std::copy(afPoint, afPoint + 3, r.m_afPoint);
    *this = r;
    return 0;
}

int QorSkidMarksReplayable::Write(Core::VirtualFile& file) const
{
    const uint16_t aWords[8] = {m_hForwardSpeed, m_hDriveInput,  m_hAverageLateralSlip, m_hLateralSlip,
                                m_hLongitudinalSlip, m_ahNormal[0], m_ahNormal[1],   m_ahNormal[2]};
    int iStatus;
    if ((iStatus = file.Write16(aWords, sizeof(aWords))) != 0)
        return iStatus;
    return file.Write32(m_afPoint, sizeof(m_afPoint));
}
