#pragma once
// The arithmetic of the car's pad rumble and body tilt, apart from the car so that each rule
// can be checked on its own numbers.
#include <algorithm>

#include "platform/math/Matrix34.h"

namespace QorVehicleFeel {

// Rumble requests last this long (s).
constexpr float kRumbleDuration = 0.05f;
// Below this speed (km/h) the road does not shake the pad.
constexpr float kRumbleMinSpeedKmh = 15.f;

// v in [0, 1] mapped onto [0, k], clamped.
float Map(float v, float k);

// Tilt strength 0..1 of the body. Without body shaders the body tilts fully; otherwise the
// suspension travel (the smallest maximum compression, m) sets it: none below 0.15 m, full
// from 0.35 m; tarmac tyres halve it; the cockpit views take at most 0.25, the bonnet view 0.1.
float TiltStrength(bool bHasShaders, float fMinMaxCompression, bool bTarmacTyres, int iCameraView);

// Forward acceleration of the last 0.149 s (at least one entry, at most iCount), divided by
// 10 and clamped to [-1, 1]. afAccel and afTime form a ring whose newest entry is just
// before iNext.
float LongitudinalTerm(const float* afAccel, const float* afTime, int iCount, int iNext);
// The same, read in place from a ring of samples with fValue (m/s^2) and fTime (s) members:
// the body tilt asks every frame, with no copy of the ring and no division per step back.
template <class Sample>
float LongitudinalTermOfRing(const Sample* aSamples, int iCount, int iNext)
{
    if (iCount <= 0)
        return 0.f;
    float fSum = 0.f;
    float fTime = 0.f;
    int iTaken = 0;
    int i = iNext % iCount;
    if (i < 0)
        i += iCount;
    while (iTaken < iCount) {
        i = i > 0 ? i - 1 : iCount - 1;
        fSum += aSamples[i].fValue;
        fTime += aSamples[i].fTime;
        ++iTaken;
        if (fTime >= 0.149f)
            break;
    }
    return std::clamp(fSum / static_cast<float>(iTaken) / 10.f, -1.f, 1.f);
}

// The body's rotation for a yaw rate (rad/s), the longitudinal term and a speed (km/h), at a
// strength and with the car's roll and pitch factors: roll grows to 100 km/h, pitch to 50 km/h.
Brenmor::Math::Matrix34 TiltRotation(float fYawRate, float fLong, float fSpeedKmh, float fStrength,
                                     float fRollFactor, float fPitchFactor);

// Euler rotation Ry(y) x Rx(x) with no translation.
Brenmor::Math::Matrix34 EulerYX(float fY, float fX);

} // namespace QorVehicleFeel
