#pragma once
// Rigid transform: three basis axes (the images of the local X, Y and Z axes) and a
// translation. A point p maps to xAxis*p.x + yAxis*p.y + zAxis*p.z + translation.
#include "platform/math/Quaternion.h"

namespace Brenmor::Math {

struct Matrix34 {
    Vector3 xAxis{1.f, 0.f, 0.f};
    Vector3 yAxis{0.f, 1.f, 0.f};
    Vector3 zAxis{0.f, 0.f, 1.f};
    Vector3 translation;

    static constexpr Matrix34 Identity() { return Matrix34(); }
    static Matrix34 FromQuaternion(const Quaternion& q, const Vector3& t = Vector3())
    {
        Matrix34 m;
        m.xAxis = q.Rotate({1.f, 0.f, 0.f});
        m.yAxis = q.Rotate({0.f, 1.f, 0.f});
        m.zAxis = q.Rotate({0.f, 0.f, 1.f});
        m.translation = t;
        return m;
    }
    Quaternion ToQuaternion() const
    {
        // Rotation matrix with columns xAxis, yAxis, zAxis.
        const float m00 = xAxis.x, m01 = yAxis.x, m02 = zAxis.x;
        const float m10 = xAxis.y, m11 = yAxis.y, m12 = zAxis.y;
        const float m20 = xAxis.z, m21 = yAxis.z, m22 = zAxis.z;
        const float trace = m00 + m11 + m22;
        Quaternion q;
        if (trace > 0.f) {
            const float s = std::sqrt(trace + 1.f) * 2.f;
            q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
        } else if (m00 > m11 && m00 > m22) {
            const float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
            q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
        } else if (m11 > m22) {
            const float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
            q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
        } else {
            const float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
            q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
        }
        return q.Normalized();
    }

    constexpr Vector3 TransformVector(const Vector3& v) const { return xAxis * v.x + yAxis * v.y + zAxis * v.z; }
    constexpr Vector3 TransformPoint(const Vector3& p) const { return TransformVector(p) + translation; }
    // Inverse of a rigid transform (orthonormal axes).
    constexpr Matrix34 InverseRigid() const
    {
        Matrix34 m;
        m.xAxis = {xAxis.x, yAxis.x, zAxis.x};
        m.yAxis = {xAxis.y, yAxis.y, zAxis.y};
        m.zAxis = {xAxis.z, yAxis.z, zAxis.z};
        m.translation = -m.TransformVector(translation);
        return m;
    }
    // (a * b) applies b first, then a.
    constexpr Matrix34 operator*(const Matrix34& b) const
    {
        Matrix34 m;
        m.xAxis = TransformVector(b.xAxis);
        m.yAxis = TransformVector(b.yAxis);
        m.zAxis = TransformVector(b.zAxis);
        m.translation = TransformPoint(b.translation);
        return m;
    }
    constexpr bool operator==(const Matrix34& o) const
    {
        return xAxis == o.xAxis && yAxis == o.yAxis && zAxis == o.zAxis && translation == o.translation;
    }

    // Origin (the translation).
    constexpr const Vector3& GetO() const { return translation; }
    // Turns a vector by the matrix's axes (no translation).
    constexpr Vector3 Rotate(const Vector3& v) const { return TransformVector(v); }
    // Replaces the axes with the rotation q; the translation is kept.
    void SetRotation(const Quaternion& q)
    {
        xAxis = q.Rotate({1.f, 0.f, 0.f});
        yAxis = q.Rotate({0.f, 1.f, 0.f});
        zAxis = q.Rotate({0.f, 0.f, 1.f});
    }
    // Every value finite and the axes spanning space (no zero or flattened axis).
    bool IsValid() const
    {
        if (!xAxis.IsValid() || !yAxis.IsValid() || !zAxis.IsValid() || !translation.IsValid())
            return false;
        const float fDet = xAxis.Dot(yAxis.Cross(zAxis));
        return std::isfinite(fDet) && std::fabs(fDet) > 1e-6f;
    }
};

// Orientation of a frame given by its three axes; the axes need not be unit length (each
// is normalised first).
inline Quaternion QuaternionRotationMatrix(const Matrix34& m)
{
    Matrix34 n = m;
    n.xAxis.Normalize();
    n.yAxis.Normalize();
    n.zAxis.Normalize();
    return n.ToQuaternion();
}

inline Matrix34 Matrix34Multiply(const Matrix34& a, const Matrix34& b) { return a * b; }

// Rotation about an axis (unit) by an angle (radians).
struct AngleAxis {
    Vector3 axis{0.f, 0.f, 1.f};
    float fAngle = 0.f; // radians

    AngleAxis() = default;
    AngleAxis(const Vector3& vAxis, float fAngleRad) : axis(vAxis.Normalized()), fAngle(fAngleRad) {}
    // The shortest rotation that turns direction from onto direction to. Opposite
    // directions turn half a circle about some axis perpendicular to from; a zero vector
    // gives no rotation.
    AngleAxis(const Vector3& from, const Vector3& to)
    {
        const Vector3 a = from.Normalized(), b = to.Normalized();
        if (a.LengthSquared() == 0.f || b.LengthSquared() == 0.f)
            return;
        const float fDot = a.Dot(b);
        const Vector3 c = a.Cross(b);
        const float fSin = c.Length();
        if (fSin > 1e-6f) {
            axis = c / fSin;
            fAngle = std::atan2(fSin, fDot);
        } else if (fDot < 0.f) {
            const Vector3 other = std::fabs(a.x) < 0.9f ? Vector3(1.f, 0.f, 0.f) : Vector3(0.f, 1.f, 0.f);
            axis = a.Cross(other).Normalized();
            fAngle = 3.14159265f;
        }
    }
    Quaternion ToQuaternion() const { return Quaternion::FromAngleAxis(fAngle, axis); }
    // Turns the matrix's axes by this rotation; the translation is kept.
    Matrix34 Apply(const Matrix34& m) const
    {
        const Quaternion q = ToQuaternion();
        Matrix34 r = m;
        r.xAxis = q.Rotate(m.xAxis);
        r.yAxis = q.Rotate(m.yAxis);
        r.zAxis = q.Rotate(m.zAxis);
        return r;
    }
};

inline constexpr Vector3 PointTransform(const Vector3& p, const Matrix34& m) { return m.TransformPoint(p); }
inline constexpr Vector3 VectorTransform(const Vector3& v, const Matrix34& m) { return m.TransformVector(v); }

} // namespace Brenmor::Math
