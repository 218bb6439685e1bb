#pragma once
// One recorded frame of a wheel's skid-mark inputs: the car's forward speed and drive input,
// the car's mean lateral slip, the wheel's lateral and longitudinal slip (five binary16
// halves), the contact normal (three halves) and the contact point (three 32-bit floats).
// 28 bytes in memory and in the file, in that order.
#include "platform/files/VirtualFile.h"
#include "platform/math/Half.h"
#include "platform/math/Vector.h"

#include <cstdint>

struct QorSkidMarksReplayable {
    static constexpr int kFailure = 0x10000;
    // The largest finite half: larger values are recorded as this, never as infinity.
    static constexpr float kLargestHalf = 65504.f;
    static constexpr Brenmor::Math::Half kHalfOne = 0x3C00;

    Brenmor::Math::Half m_hForwardSpeed = 0;       // m/s
    Brenmor::Math::Half m_hDriveInput = 0;         // +1 accelerating, -1 braking
    Brenmor::Math::Half m_hAverageLateralSlip = 0; // the car's mean |lateral slip|
    Brenmor::Math::Half m_hLateralSlip = 0;        // |lateral slip| of the wheel
    Brenmor::Math::Half m_hLongitudinalSlip = 0;   // |longitudinal slip| of the wheel
    Brenmor::Math::Half m_ahNormal[3] = {0, 0, kHalfOne}; // contact normal; up when nothing is known
    float m_afPoint[3] = {0.f, 0.f, 0.f};          // m, contact point, world

    // Values cut to the half at or towards zero from them (within +-65504, a value that is not
    // a number as 0); the point as it is (one that is not finite as 0).
    static QorSkidMarksReplayable Make(float fForwardSpeed, float fDriveInput, float fAverageLateralSlip,
                                       float fLateralSlip, float fLongitudinalSlip,
                                       const Brenmor::Math::Vector3& vNormal, const Brenmor::Math::Vector3& vPoint);

    float ForwardSpeed() const { return Brenmor::Math::HalfToFloat(m_hForwardSpeed); }
    float DriveInput() const { return Brenmor::Math::HalfToFloat(m_hDriveInput); }
    float AverageLateralSlip() const { return Brenmor::Math::HalfToFloat(m_hAverageLateralSlip); }
    float LateralSlip() const { return Brenmor::Math::HalfToFloat(m_hLateralSlip); }
    float LongitudinalSlip() const { return Brenmor::Math::HalfToFloat(m_hLongitudinalSlip); }
    Brenmor::Math::Vector3 Normal() const;
    Brenmor::Math::Vector3 Point() const { return {m_afPoint[0], m_afPoint[1], m_afPoint[2]}; }

    // The default interpolation blends every field: halves as floats, the normal and the
    // point as vectors.
    QorSkidMarksReplayable operator+(const QorSkidMarksReplayable& o) const;
    QorSkidMarksReplayable operator-(const QorSkidMarksReplayable& o) const;
    QorSkidMarksReplayable operator*(float f) const;
    bool operator==(const QorSkidMarksReplayable& o) const;

    // A record cut short, or holding a half or a float that is infinite or not a number, is
    // refused and leaves the record as it was.
    int Read(Brenmor::Core::VirtualFile& file);
    int Write(Brenmor::Core::VirtualFile& file) const;
};

static_assert(sizeof(QorSkidMarksReplayable) == 28, "a skid-mark sample takes 28 bytes of recording memory");
