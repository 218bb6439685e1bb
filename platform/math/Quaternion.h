#pragma once
#include <cstdint>

#include "platform/math/Vector.h"

namespace Brenmor::Math {

// Rotation packed in three signed 16-bit values (replay records): x, y and z of the unit
// quaternion times 32767, truncated toward zero; the lowest bit of z carries the sign of
// w (set when w < 0).
struct Quat3s16Normalized {
    int16_t x = 0, y = 0, z = 0;
};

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
    constexpr float Dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

    // Unpacks a packed rotation: x, y, z from the three values / 32767 and w of the
    // recorded sign, so that the result is a unit quaternion.
    Quaternion& operator=(const Quat3s16Normalized& packed)
    {
        x = packed.x / 32767.f;
        y = packed.y / 32767.f;
        z = packed.z / 32767.f;
        const float fW2 = 1.f - (x * x + y * y + z * z);
        w = fW2 > 0.f ? std::sqrt(fW2) : 0.f;
        if (packed.z & 1)
            w = -w;
        *this = Normalized();
        return *this;
    }
};

// Packs a rotation (normalised first) into three signed 16-bit values.
inline Quat3s16Normalized PackQuaternion16(const Quaternion& q)
{
    const Quaternion n = q.Normalized();
    Quat3s16Normalized packed;
    packed.x = static_cast<int16_t>(n.x * 32767.f);
    packed.y = static_cast<int16_t>(n.y * 32767.f);
    packed.z = static_cast<int16_t>(n.z * 32767.f);
    if (n.w < 0.f)
        packed.z = static_cast<int16_t>(packed.z | 1);
    else
        packed.z = static_cast<int16_t>(packed.z & ~1);
    return packed;
}

inline Quaternion QuaternionRotationAngleAxis(float fAngleRad, const Vector3& axis)
{
    return Quaternion::FromAngleAxis(fAngleRad, axis);
}

} // namespace Brenmor::Math
