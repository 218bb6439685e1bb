#pragma once
// IEEE 754 binary16 ("half") floats as stored in replay and ghost records.
// Float to half cuts the mantissa (no rounding), so a value is never stored larger in
// magnitude than it was; half to float is exact. Both use the table method: five small
// tables indexed by sign and exponent.
#include <array>
#include <cstdint>

namespace Brenmor::Math {

using Half = uint16_t;

// Float to half: iBaseTable[i] + (mantissa >> iShiftTable[i]), i = the top nine bits
// (sign and exponent) of the float.
extern const std::array<uint16_t, 512> iBaseTable;
extern const std::array<uint8_t, 512> iShiftTable;
// Half to float bits: iMantissaTable[iOffsetTable[h >> 10] + (h & 0x3FF)] + iExponentTable[h >> 10].
extern const std::array<uint32_t, 2048> iMantissaTable;
extern const std::array<uint16_t, 64> iOffsetTable;
extern const std::array<uint32_t, 64> iExponentTable;

// Truncating conversion. Values too large for a half become infinity of their sign,
// values too small become zero of their sign; a NaN stays a NaN.
Half FloatToHalf(float f);
// Exact conversion.
float HalfToFloat(Half h);

} // namespace Brenmor::Math
