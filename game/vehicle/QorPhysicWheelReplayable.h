#pragma once
// One recorded sample of a game wheel's visual placement: its position offset, its
// orientation angles (x is the spin angle about the axle) and its spin speed, all as
// binary16. File form: the seven values as 16-bit words in that order (14 bytes).
#include "platform/files/VirtualFile.h"
#include "platform/math/Half.h"
#include "platform/math/Vector.h"
#include "runtime/racing/replay/Va2ScenePath.h"

#include <cmath>
#include <cstdint>

struct QorPhysicWheelReplayable {
    // The simulation keeps the spin angle in [0, kSpinPeriod).
    static constexpr float kSpinPeriod = 31.4f; // rad
    // Angles this small are recorded as exactly 0, so a still wheel stores no noise.
    static constexpr float kAngleDeadZone = 0.01f; // rad

    Brenmor::Math::Half m_aOffset[3] = {0, 0, 0};   // m, wheel offset in the car frame
    Brenmor::Math::Half m_aRotation[3] = {0, 0, 0}; // rad, x spin angle, z steer angle
    Brenmor::Math::Half m_hSpinSpeed = 0;           // rad/s, signed

    static QorPhysicWheelReplayable Make(const Brenmor::Math::Vector3& vOffset, const Brenmor::Math::Vector3& vRotation,
                                         float fSpinSpeed)
    {
        QorPhysicWheelReplayable r;
        r.SetOffset(vOffset);
        const float a[3] = {vRotation.x, vRotation.y, vRotation.z};
        for (int i = 0; i < 3; ++i)
            r.m_aRotation[i] = Brenmor::Math::FloatToHalf(std::fabs(a[i]) <= kAngleDeadZone ? 0.f : a[i]);
        r.m_hSpinSpeed = Brenmor::Math::FloatToHalf(fSpinSpeed);
        return r;
    }

    Brenmor::Math::Vector3 Offset() const { return ToVector(m_aOffset); }
    Brenmor::Math::Vector3 Rotation() const { return ToVector(m_aRotation); }
    float SpinSpeed() const { return Brenmor::Math::HalfToFloat(m_hSpinSpeed); }
    float SpinAngle() const { return Brenmor::Math::HalfToFloat(m_aRotation[0]); }
    void SetOffset(const Brenmor::Math::Vector3& v) { FromVector(v, m_aOffset); }
    void SetRotation(const Brenmor::Math::Vector3& v) { FromVector(v, m_aRotation); }

    // The default interpolation blends offset and rotation as vectors; the spin speed is
    // the left operand's.
    QorPhysicWheelReplayable operator+(const QorPhysicWheelReplayable& o) const
    {
        return With(Offset() + o.Offset(), Rotation() + o.Rotation());
    }
    QorPhysicWheelReplayable operator-(const QorPhysicWheelReplayable& o) const
    {
        return With(Offset() - o.Offset(), Rotation() - o.Rotation());
    }
    QorPhysicWheelReplayable operator*(float f) const { return With(Offset() * f, Rotation() * f); }
    bool operator==(const QorPhysicWheelReplayable&) const = default;

    int Read(Brenmor::Core::VirtualFile& file)
    {
        uint16_t aWords[7] = {};
        if (int iStatus = file.Read16(aWords, sizeof(aWords)))
            return iStatus; // a cut record changes nothing
        for (int i = 0; i < 3; ++i) {
            m_aOffset[i] = aWords[i];
            m_aRotation[i] = aWords[3 + i];
        }
        m_hSpinSpeed = aWords[6];
        return 0;
    }
    int Write(Brenmor::Core::VirtualFile& file) const
    {
        const uint16_t aWords[7] = {m_aOffset[0],   m_aOffset[1],   m_aOffset[2],  m_aRotation[0],
                                    m_aRotation[1], m_aRotation[2], m_hSpinSpeed};
        return file.Write16(aWords, sizeof(aWords));
    }

    // Bezier of the offset and rotation, then a spin angle that keeps turning the way the
    // wheel spins, across the wrap of the simulation's angle range.
    struct QorPhysicWheelReplayableInterp {
        void Interpolate(const QorPhysicWheelReplayable& s0, const QorPhysicWheelReplayable& s1,
                         const QorPhysicWheelReplayable& s2, const QorPhysicWheelReplayable& s3, float t0, float t1,
                         float t2, float t3, QorPhysicWheelReplayable* pOut, float f, float fDivisor) const
        {
            Va2ScenePathDefaultInterpolation<QorPhysicWheelReplayable>().Interpolate(s0, s1, s2, s3, t0, t1, t2, t3,
                                                                                     pOut, f, fDivisor);
            pOut->m_hSpinSpeed = s1.m_hSpinSpeed;
            Brenmor::Math::Vector3 vRotation = pOut->Rotation();
            vRotation.x = SpinAngle(s0.SpinSpeed(), s1.SpinSpeed(), s2.SpinSpeed(), s1.SpinAngle(), s2.SpinAngle(), f);
            pOut->SetRotation(vRotation);
        }

        // Spin angle between A (at S1) and B (at S2) at fraction f, given the spin speeds
        // around S1: a single reversed sample is ignored, and at most 1.5 rad/s is still.
        static float SpinAngle(float w0, float w1, float w2, float a, float b, float f)
        {
            if ((w0 >= 0.f && w2 >= 0.f && w1 < 0.f) || (w0 <= 0.f && w2 <= 0.f && w1 > 0.f))
                w1 = 0.f;
            const int iDirection = w1 > 1.5f ? 1 : (w1 < -1.5f ? -1 : 0);
            if (std::fabs(a - b) <= kAngleDeadZone || iDirection == 0)
                return a;
            float r = a;
            if (a < b && iDirection > 0)
                r = a + f * (b - a);
            else if (a > b && iDirection < 0)
                r = a - f * (a - b);
            else if (a > b) // forwards past the top of the range
                r = a + f * (b + kSpinPeriod - a);
            else // backwards past 0
                r = a - f * (a + kSpinPeriod - b);
            if (r >= kSpinPeriod)
                r -= kSpinPeriod;
            else if (r < 0.f)
                r += kSpinPeriod;
            return r;
        }

    };

private:
    static Brenmor::Math::Vector3 ToVector(const Brenmor::Math::Half (&a)[3])
    {
        return {Brenmor::Math::HalfToFloat(a[0]), Brenmor::Math::HalfToFloat(a[1]), Brenmor::Math::HalfToFloat(a[2])};
    }
    static void FromVector(const Brenmor::Math::Vector3& v, Brenmor::Math::Half (&a)[3])
    {
        a[0] = Brenmor::Math::FloatToHalf(v.x);
        a[1] = Brenmor::Math::FloatToHalf(v.y);
        a[2] = Brenmor::Math::FloatToHalf(v.z);
    }
    QorPhysicWheelReplayable With(const Brenmor::Math::Vector3& vOffset, const Brenmor::Math::Vector3& vRotation) const
    {
        QorPhysicWheelReplayable r = *this;
        r.SetOffset(vOffset);
        r.SetRotation(vRotation);
        return r;
    }
};
