/*
 * Converts between 32-bit floats and 16-bit halves by table lookup and one addition, with an extra
 * check for NaN on the way to half. The constexpr builders fill the tables at compile time, so no
 * start-up code has to run before the first conversion. Sign is part of each table index, so
 * negative values need no separate path.
 */
#include "platform/math/Half.h"

#include <bit>

namespace Brenmor::Math {
namespace {

struct FloatToHalfTables {
    std::array<uint16_t, 512> base{};
    std::array<uint8_t, 512> shift{};
};

constexpr FloatToHalfTables MakeFloatToHalfTables()
{
    FloatToHalfTables t;
    for (int i = 0; i < 256; ++i) {
        const int e = i - 127;
        uint16_t base;
        uint8_t shift;
        if (e < -24) { // too small: zero
            base = 0x0000;
            shift = 24;
        } else if (e < -14) { // subnormal half
            // The implicit leading 1 becomes a stored bit: e = -15 gives base 0x0200 and shift 14,
            // e = -24 gives base 1 and shift 23.
            base = static_cast<uint16_t>(0x0400 >> (-e - 14));
            shift = static_cast<uint8_t>(-e - 1);
        } else if (e <= 15) { // normal half
            base = static_cast<uint16_t>((e + 15) << 10);
            shift = 13;
        } else if (e < 128) { // too large: infinity
            base = 0x7C00;
            shift = 24;
        } else { // infinity and NaN keep their mantissa's top bits
            base = 0x7C00;
            shift = 13;
        }
        t.base[i] = base;
        t.base[i | 0x100] = static_cast<uint16_t>(base | 0x8000);
        t.shift[i] = shift;
        t.shift[i | 0x100] = shift;
    }
    return t;
}

// i must not be 0, or the loop never ends. For i = 1, ten shifts and the final addition give
// 0x33800000, which is 2^-24; e wraps below zero until that addition.
constexpr uint32_t ConvertMantissa(uint32_t i)
{
    uint32_t m = i << 13;
    uint32_t e = 0;
    while (!(m & 0x00800000u)) { // normalise the subnormal
        e -= 0x00800000u;
        m <<= 1;
    }
    m &= ~0x00800000u;
    e += 0x38800000u;
    return m | e;
}

constexpr std::array<uint32_t, 2048> MakeMantissaTable()
{
    std::array<uint32_t, 2048> t{};
    t[0] = 0;
    for (uint32_t i = 1; i < 1024; ++i)
        t[i] = ConvertMantissa(i);
    // 0x38000000 is 112 << 23, the gap between the exponent biases 127 and 15.
    for (uint32_t i = 1024; i < 2048; ++i)
        t[i] = 0x38000000u + ((i - 1024) << 13);
    return t;
}

constexpr std::array<uint32_t, 64> MakeExponentTable()
{
    std::array<uint32_t, 64> t{};
    t[0] = 0;
    for (uint32_t i = 1; i < 31; ++i)
        t[i] = i << 23;
    // Added to the mantissa entry's 112 << 23, this makes exponent 255, which keeps infinity and
    // NaN.
    t[31] = 0x47800000u;
    t[32] = 0x80000000u;
    for (uint32_t i = 33; i < 63; ++i)
        t[i] = 0x80000000u + ((i - 32) << 23);
    t[63] = 0xC7800000u;
    return t;
}

constexpr std::array<uint16_t, 64> MakeOffsetTable()
{
    std::array<uint16_t, 64> t{};
    for (int i = 0; i < 64; ++i)
        t[i] = 1024;
    // Exponent 0 of either sign selects the first 1024 entries, which already contain their full
    // exponent.
    t[0] = 0;
    t[32] = 0;
    return t;
}

constexpr FloatToHalfTables kFloatToHalf = MakeFloatToHalfTables();

} // namespace

const std::array<uint16_t, 512> iBaseTable = kFloatToHalf.base;
const std::array<uint8_t, 512> iShiftTable = kFloatToHalf.shift;
const std::array<uint32_t, 2048> iMantissaTable = MakeMantissaTable();
const std::array<uint16_t, 64> iOffsetTable = MakeOffsetTable();
const std::array<uint32_t, 64> iExponentTable = MakeExponentTable();

Half FloatToHalf(float f)
{
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint32_t index = (bits >> 23) & 0x1FFu;
    // The shifted mantissa fits below the bits set in the base, so the sum never carries; 1.0f has
    // index 127 and gives 0x3C00.
    Half h = static_cast<Half>(iBaseTable[index] + ((bits & 0x007FFFFFu) >> iShiftTable[index]));
    // A NaN whose payload sits only in the low mantissa bits would come out as infinity.
    if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0 && (h & 0x03FFu) == 0)
        h |= 0x0200;
    return h;
}

float HalfToFloat(Half h)
{
    const uint32_t bits = iMantissaTable[iOffsetTable[h >> 10] + (h & 0x3FFu)] + iExponentTable[h >> 10];
    return std::bit_cast<float>(bits);
}

} // namespace Brenmor::Math
