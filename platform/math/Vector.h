/*
 * Small float vectors passed by value, with operators that work coordinate by coordinate. In
 * Vector3 the lengths, the unit vector and the distances all build on Dot, so a change there
 * reaches each of them. Comparison with == is exact, while Equals takes a tolerance.
 */
#pragma once
// Engine vectors. World and car frames are Z up; a car looks along its local -Y.
#include <cmath>

namespace Brenmor::Math {

struct Vector2 {
    float x = 0.f, y = 0.f;
    constexpr Vector2() = default;
    constexpr Vector2(float fx, float fy) : x(fx), y(fy) {}
    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float f) const { return {x * f, y * f}; }
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    float Length() const { return std::sqrt(x * x + y * y); }
};

// Must stay three packed floats: SplineSpanRun.cpp reads arrays of these as plain floats and
// asserts the size when it is compiled.
struct Vector3 {
    float x = 0.f, y = 0.f, z = 0.f;
    constexpr Vector3() = default;
    constexpr Vector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float f) const { return {x * f, y * f, z * f}; }
    // A zero f is not caught here and gives infinities or NaN, which is why Normalized tests the
    // length before it divides.
    constexpr Vector3 operator/(float f) const { return {x / f, y / f, z / f}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    // 0 and -0 compare equal, and a vector holding a NaN is unequal even to itself.
    constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }
    // Index 0 is x, 1 is y, and other values select z without a range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float Dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // The order of operands sets the sign: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and swapping
    // them gives (0, 0, -1).
    constexpr Vector3 Cross(const Vector3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    // Unit vector; the zero vector stays zero.
    Vector3 Normalized() const
    {
        const float fLength = Length();
        // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A NaN length fails the test and gives
        // zero, as does a vector so short that its squares underflow to 0.
        return fLength > 0.f ? *this / fLength : Vector3();
    }
    void Normalize() { *this = Normalized(); }

    // Each coordinate within fTolerance of the other vector's.
    bool Equals(const Vector3& o, float fTolerance) const
    {
        // The tolerance applies per axis, not to the distance: with 1, (1, 1, 1) equals the zero
        // vector though it lies about 1.73 away.
        return std::fabs(x - o.x) <= fTolerance && std::fabs(y - o.y) <= fTolerance && std::fabs(z - o.z) <= fTolerance;
    }
    // No coordinate is infinite or NaN.
    bool IsValid() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

inline constexpr Vector3 operator*(float f, const Vector3& v) { return v * f; }
// Saves the square root when distances are only compared; the limit must then be squared too, 25
// for a range of 5.
inline float VectorDistanceSquare(const Vector3& a, const Vector3& b) { return (a - b).LengthSquared(); }
inline float VectorDistance(const Vector3& a, const Vector3& b) { return (a - b).Length(); }

inline constexpr Vector2 V_VECTOR2_0{0.f, 0.f};
inline constexpr Vector2 V_VECTOR2_1{1.f, 1.f};
inline constexpr Vector3 V_VECTOR3_0{0.f, 0.f, 0.f};
inline constexpr Vector3 V_VECTOR3_1{1.f, 1.f, 1.f};

struct Vector4 {
    float x = 0.f, y = 0.f, z = 0.f, w = 0.f;
    constexpr Vector4() = default;
    constexpr Vector4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    constexpr bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

} // namespace Brenmor::Math
