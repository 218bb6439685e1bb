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
};

inline constexpr Vector3 PointTransform(const Vector3& p, const Matrix34& m) { return m.TransformPoint(p); }
inline constexpr Vector3 VectorTransform(const Vector3& v, const Matrix34& m) { return m.TransformVector(v); }

} // namespace Brenmor::Math
