#pragma once
#include "platform/math/Vector.h"

namespace Brenmor::Math {

// Unit quaternion (x, y, z vector part, w scalar part).
struct Quaternion {
    float x = 0.f, y = 0.f, z = 0.f, w = 1.f;
    constexpr Quaternion() = default;
    constexpr Quaternion(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}

    static Quaternion FromAngleAxis(float fAngleRad, const Vector3& axis)
    {
        const Vector3 n = axis.Normalized();
        const float s = std::sin(fAngleRad * 0.5f);
        return {n.x * s, n.y * s, n.z * s, std::cos(fAngleRad * 0.5f)};
    }

    constexpr Quaternion operator*(const Quaternion& q) const
    {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    constexpr Quaternion Conjugate() const { return {-x, -y, -z, w}; }
    Quaternion Normalized() const
    {
        const float fLength = std::sqrt(x * x + y * y + z * z + w * w);
        return fLength > 0.f ? Quaternion(x / fLength, y / fLength, z / fLength, w / fLength) : Quaternion();
    }
    constexpr Vector3 Rotate(const Vector3& v) const
    {
        const Vector3 u(x, y, z);
        const Vector3 t = u.Cross(v) * 2.f;
        return v + t * w + u.Cross(t);
    }
};

inline Quaternion QuaternionRotationAngleAxis(float fAngleRad, const Vector3& axis)
{
    return Quaternion::FromAngleAxis(fAngleRad, axis);
}

} // namespace Brenmor::Math
