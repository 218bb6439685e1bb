#pragma once
#include <cstdint>

namespace Brenmor::Math {

// Colour of four floats, each 0 to 1.
struct Color {
    float r = 0.f, g = 0.f, b = 0.f, a = 1.f;
    constexpr Color() = default;
    constexpr Color(float fr, float fg, float fb, float fa = 1.f) : r(fr), g(fg), b(fb), a(fa) {}
    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Packed colour: blue in the lowest byte, then green, red, alpha in the highest.
using Color32 = uint32_t;

} // namespace Brenmor::Math
