#pragma once
// One recorded sample of the game car: its chassis pose and its two body ratios. The same
// record is what a ghost car replays. File form (32 bytes, 36 with the point's time):
// position x, y, z and rotation x, y, z, w as 32-bit floats, then dirt and damage as
// binary16 words. A record whose floats are not finite is refused, so a damaged ghost can
// never place a car nowhere.
#include "platform/files/VirtualFile.h"
#include "platform/math/Half.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "runtime/racing/replay/Va2ScenePath.h"

#include <cstdint>

class QorVehicle;

struct QorVehicleReplayable {
    // Squared distances (m^2) between samples that tell a teleport or a gap in the recording.
    static constexpr float kJumpNextSq = 625.f;   // 25 m from the current sample to the next
    static constexpr float kJumpSpanSq = 2500.f;  // 50 m from the previous sample to the next
    static constexpr float kGapSq = 2500.f;       // 50 m from the current sample to the second next

    Brenmor::Math::Vector3 m_vPosition;                            // m, chassis position in the world
    // chassis rotation (x, y, z, w); the default is the identity, so a car replayed from an
    // empty track stands on its wheels rather than on its roof
    Brenmor::Math::Quaternion m_qRotation;
    Brenmor::Math::Half m_hDirt = 0;                               // m_fDirtRatio, 0-1
    Brenmor::Math::Half m_hDamage = 0;                             // m_fDamageRatio, 0-1

    static QorVehicleReplayable Make(const Brenmor::Math::Vector3& vPosition, const Brenmor::Math::Quaternion& qRotation,
                                     float fDirt, float fDamage)
    {
        QorVehicleReplayable r;
        r.m_vPosition = vPosition;
        r.m_qRotation = qRotation;
        r.m_hDirt = Brenmor::Math::FloatToHalf(fDirt);
        r.m_hDamage = Brenmor::Math::FloatToHalf(fDamage);
        return r;
    }

    float Dirt() const { return Brenmor::Math::HalfToFloat(m_hDirt); }
    float Damage() const { return Brenmor::Math::HalfToFloat(m_hDamage); }

    // The interpolation blends the position and both ratios (decoded, combined in single
    // precision, encoded again); the rotation is the left operand's.
    QorVehicleReplayable operator+(const QorVehicleReplayable& o) const
    {
        return With(m_vPosition + o.m_vPosition, Dirt() + o.Dirt(), Damage() + o.Damage());
    }
    QorVehicleReplayable operator-(const QorVehicleReplayable& o) const
    {
        return With(m_vPosition - o.m_vPosition, Dirt() - o.Dirt(), Damage() - o.Damage());
    }
    QorVehicleReplayable operator*(float f) const { return With(m_vPosition * f, Dirt() * f, Damage() * f); }
    bool operator==(const QorVehicleReplayable& o) const
    {
        return m_vPosition == o.m_vPosition && m_qRotation == o.m_qRotation && m_hDirt == o.m_hDirt &&
               m_hDamage == o.m_hDamage;
    }

    int Read(Brenmor::Core::VirtualFile& file);
    int Write(Brenmor::Core::VirtualFile& file) const;

    // Cubic Bezier of the position and ratios with a spherical quadrangle blend of the
    // rotation; a straight line and a plain slerp across a large gap; a snap to the next
    // sample over a teleport, which the owner car (not a ghost) covers with a fade to black.
    struct QorVehicleReplayableInterp {
        void Interpolate(const QorVehicleReplayable& s0, const QorVehicleReplayable& s1, const QorVehicleReplayable& s2,
                         const QorVehicleReplayable& s3, float t0, float t1, float t2, float t3,
                         QorVehicleReplayable* pOut, float f, float fDivisor) const;

        // Shortest-arc spherical interpolation from a to b, unit length.
        static Brenmor::Math::Quaternion Slerp(const Brenmor::Math::Quaternion& a, const Brenmor::Math::Quaternion& b,
                                               float f);
        // The inner quadrangle point of q between its neighbours, each first brought into
        // q's hemisphere.
        static Brenmor::Math::Quaternion QuadranglePoint(const Brenmor::Math::Quaternion& qPrev,
                                                         const Brenmor::Math::Quaternion& q,
                                                         const Brenmor::Math::Quaternion& qNext);
        // Spherical quadrangle interpolation from q1 to q2 with inner points a1 and a2.
        static Brenmor::Math::Quaternion Squad(const Brenmor::Math::Quaternion& q1, const Brenmor::Math::Quaternion& q2,
                                               const Brenmor::Math::Quaternion& a1, const Brenmor::Math::Quaternion& a2,
                                               float f);

        QorVehicle* m_pVehicle = nullptr; // the owner car, set by the element's Start; null in tools
    };

private:
    QorVehicleReplayable With(const Brenmor::Math::Vector3& vPosition, float fDirt, float fDamage) const
    {
        QorVehicleReplayable r = *this;
        r.m_vPosition = vPosition;
        r.m_hDirt = Brenmor::Math::FloatToHalf(fDirt);
        r.m_hDamage = Brenmor::Math::FloatToHalf(fDamage);
        return r;
    }
};

static_assert(sizeof(QorVehicleReplayable) == 32, "a car sample is 32 bytes, 36 with its time");
