#pragma once
// Small numeric helpers shared by every layer.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/math/Vector.h"

namespace Brenmor::Math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kTwoPi = 2.f * kPi;
inline constexpr float kHalfPi = 0.5f * kPi;
inline constexpr float kDegToRad = kPi / 180.f;
inline constexpr float kRadToDeg = 180.f / kPi;
// Metres per second to kilometres per hour.
inline constexpr float kMsToKmh = 3.6f;

// Limits v to [lo, hi]; with lo > hi the bounds are taken in the other order, so a
// reversed range never yields a value outside both.
template <typename T>
constexpr T Clamp(T v, T lo, T hi)
{
    if (hi < lo)
        std::swap(lo, hi);
    return v < lo ? lo : (hi < v ? hi : v);
}

// Clamp to [0, 1].
constexpr float Saturate(float v) { return Clamp(v, 0.f, 1.f); }

// A number from outside (a file, a peer, a car of mass 0) as an integer type, without the
// undefined behaviour of a plain cast: truncated toward zero, limited to the type's range,
// NaN gives fallback.
template <typename Int>
constexpr Int ToIntegerClamped(double v, Int fallback = 0)
{
    static_assert(std::numeric_limits<Int>::is_integer, "an integer type");
    if (!(v == v))
        return fallback;
    // the bounds as doubles: the maximum of a 64-bit type rounds up, so compare with >=
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo)
        return std::numeric_limits<Int>::min();
    if (v >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// a at t = 0, b at t = 1; t is not clamped.
template <typename T>
constexpr T Lerp(const T& a, const T& b, float t)
{
    return a + (b - a) * t;
}

// Where v lies between a and b (0 at a, 1 at b); 0 when a equals b.
constexpr float InverseLerp(float a, float b, float v) { return b != a ? (v - a) / (b - a) : 0.f; }

// Speed in km/h from metres per second.
constexpr float MsToKmh(float fMetresPerSecond) { return fMetresPerSecond * kMsToKmh; }
// Speed in metres per second from km/h.
constexpr float KmhToMs(float fKmh) { return fKmh / kMsToKmh; }

constexpr float DegToRad(float fDegrees) { return fDegrees * kDegToRad; }
constexpr float RadToDeg(float fRadians) { return fRadians * kRadToDeg; }

// True when |a - b| <= tolerance.
inline bool NearlyEqual(float a, float b, float fTolerance = 1e-5f) { return std::fabs(a - b) <= fTolerance; }

template <typename T>
constexpr T Sign(T v)
{
    return v < T(0) ? T(-1) : T(1);
}

} // namespace Brenmor::Math
