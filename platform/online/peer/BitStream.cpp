/*
 * Packs values into a byte vector bit by bit, highest bit first, and reads them back in the same
 * order. Writes go through WriteBitsMsbFirst and append at m_uBitsUsed; reads test HasUnread, take
 * bits with PeekBitsMsbFirst and then advance m_uReadOffset. The stream carries no type or range
 * marks, so the reader has to make the matching calls in the same order with the same widths and
 * ranges. A read that fails returns false and leaves the read position where it was. The read
 * offset must not pass the bit count, since HasUnread subtracts one from the other.
 */
#include "platform/online/peer/BitStream.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace RakNet {

namespace {

// Clamps into [lo, hi]; NaN becomes fallback, so no encoder below truncates a NaN.
float ClampFinite(float value, float lo, float hi, float fallback)
{
    // NaN compares false with both bounds and would slip through the clamp below, so it is caught
    // first. Infinities end up on lo or hi.
    if (std::isnan(value))
        return fallback;
    return value < lo ? lo : (value > hi ? hi : value);
}

uint32_t FloatBits(float value)
{
    uint32_t uBits;
    std::memcpy(&uBits, &value, sizeof(uBits));
    return uBits;
}

float BitsFloat(uint32_t uBits)
{
    float value;
    std::memcpy(&value, &uBits, sizeof(value));
    return value;
}

// A direction component or quaternion magnitude of 16 bits; value is clamped before.
uint16_t TruncU16(double value)
{
    // Converting a double outside the target's range is undefined, so both ends are handled before
    // the cast. The cast drops the fraction: 16383.75 becomes 16383.
    if (value <= 0.0)
        return 0;
    if (value >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(value);
}

// Shared by WriteVector and ReadVector: both must use the same limit, as it decides whether
// direction components follow the length.
constexpr float kVectorMinLength = 0.00001f;

} // namespace

BitStream::BitStream() = default;

BitStream::BitStream(const unsigned char* data, unsigned int lengthInBytes, bool copyData)
{
    if (data == nullptr)
        lengthInBytes = 0;
    // keep the bit count representable
    if (lengthInBytes > UINT_MAX / 8)
        lengthInBytes = UINT_MAX / 8;
    // The stream keeps its own copy, so the caller's buffer is not needed afterwards.
    m_vData.assign(data, data + lengthInBytes);
    m_uBitsUsed = lengthInBytes * 8;
}

void BitStream::WriteBit(bool bit)
{
    // Position inside the last byte, counted from its top bit. With 10 bits used it is 2, so the
    // mask is 0x20; at 0 a fresh zero byte has to be added first.
    const unsigned int uBit = m_uBitsUsed % 8;
    if (uBit == 0)
        m_vData.push_back(0);
    if (bit)
        m_vData.back() |= static_cast<unsigned char>(0x80u >> uBit);
    ++m_uBitsUsed;
}

void BitStream::WriteBitsMsbFirst(uint64_t value, unsigned int n)
{
    // Whole bytes at once when aligned; bit by bit otherwise.
    while (n >= 8 && m_uBitsUsed % 8 == 0) {
        // Lowering n first makes the shift bring down the highest byte still to be written: the
        // 16-bit value 0x1234 goes out as 0x12, then 0x34.
        n -= 8;
        m_vData.push_back(static_cast<unsigned char>(value >> n));
        m_uBitsUsed += 8;
    }
    while (n > 0) {
        --n;
        WriteBit(((value >> n) & 1u) != 0);
    }
}

bool BitStream::HasUnread(unsigned int numberOfBits) const
{
    // Subtracting avoids the overflow that adding numberOfBits to the offset could cause.
    return numberOfBits <= m_uBitsUsed - m_uReadOffset;
}

// Neither checks the length nor moves the read offset; callers do both. At offset 10 the first bit
// comes from byte 1, shifted down by 5.
uint64_t BitStream::PeekBitsMsbFirst(unsigned int n) const
{
    uint64_t value = 0;
    unsigned int uOffset = m_uReadOffset;
    for (unsigned int i = 0; i < n; ++i, ++uOffset) {
        const unsigned int uBit = (m_vData[uOffset / 8] >> (7 - uOffset % 8)) & 1u;
        value = (value << 1) | uBit;
    }
    return value;
}

void BitStream::Write(bool value) { WriteBit(value); }
void BitStream::Write(uint8_t value) { WriteBitsMsbFirst(value, 8); }
void BitStream::Write(int8_t value) { WriteBitsMsbFirst(static_cast<uint8_t>(value), 8); }
void BitStream::Write(uint16_t value) { WriteBitsMsbFirst(value, 16); }
void BitStream::Write(int16_t value) { WriteBitsMsbFirst(static_cast<uint16_t>(value), 16); }
void BitStream::Write(uint32_t value) { WriteBitsMsbFirst(value, 32); }
void BitStream::Write(int32_t value) { WriteBitsMsbFirst(static_cast<uint32_t>(value), 32); }
void BitStream::Write(uint64_t value) { WriteBitsMsbFirst(value, 64); }
void BitStream::Write(int64_t value) { WriteBitsMsbFirst(static_cast<uint64_t>(value), 64); }
void BitStream::Write(float value) { WriteBitsMsbFirst(FloatBits(value), 32); }

void BitStream::Write(const BitStream& other)
{
    // Appending a stream to itself reads from a temporary copy, so the source stays fixed while
    // this one grows.
    if (&other == this) {
        BitStream copy;
        copy.Write(other);
        Write(copy);
        return;
    }
    const unsigned int uBits = other.m_uBitsUsed;
    for (unsigned int uOffset = 0; uOffset < uBits; uOffset += 8) {
        const unsigned int n = uBits - uOffset < 8 ? uBits - uOffset : 8;
        // Stored bits sit at the top of their byte, so a short last piece is shifted down: of 12
        // bits, the second byte gives its upper 4.
        WriteBitsMsbFirst(static_cast<unsigned>(other.m_vData[uOffset / 8]) >> (8 - n), n);
    }
}

void BitStream::Write(const char* bytes, unsigned int numberOfBytes)
{
    if (bytes == nullptr)
        return;
    for (unsigned int i = 0; i < numberOfBytes; ++i)
        WriteBitsMsbFirst(static_cast<unsigned char>(bytes[i]), 8);
}

// Forms a whole method body, since it returns on both paths. On failure value is left untouched.
#define QOR_READ_BITS(type, bits)                                          \
    if (!HasUnread(bits))                                                  \
        return false;                                                      \
    value = static_cast<type>(PeekBitsMsbFirst(bits));                     \
    m_uReadOffset += (bits);                                               \
    return true

bool BitStream::Read(bool& value)
{
    if (!HasUnread(1))
        return false;
    value = PeekBitsMsbFirst(1) != 0;
    m_uReadOffset += 1;
    return true;
}
bool BitStream::Read(uint8_t& value) { QOR_READ_BITS(uint8_t, 8); }
bool BitStream::Read(char& value) { QOR_READ_BITS(char, 8); }
bool BitStream::Read(int8_t& value) { QOR_READ_BITS(int8_t, 8); }
bool BitStream::Read(uint16_t& value) { QOR_READ_BITS(uint16_t, 16); }
bool BitStream::Read(int16_t& value) { QOR_READ_BITS(int16_t, 16); }
bool BitStream::Read(uint32_t& value) { QOR_READ_BITS(uint32_t, 32); }
bool BitStream::Read(int32_t& value) { QOR_READ_BITS(int32_t, 32); }
bool BitStream::Read(uint64_t& value) { QOR_READ_BITS(uint64_t, 64); }
bool BitStream::Read(int64_t& value) { QOR_READ_BITS(int64_t, 64); }
#undef QOR_READ_BITS

bool BitStream::Read(float& value)
{
    if (!HasUnread(32))
        return false;
    value = BitsFloat(static_cast<uint32_t>(PeekBitsMsbFirst(32)));
    m_uReadOffset += 32;
    return true;
}

bool BitStream::Read(char* bytes, unsigned int numberOfBytes)
{
    // The size limit comes before the multiplication: 536870912 bytes times 8 would wrap to 0 and
    // pass HasUnread.
    if (numberOfBytes > UINT_MAX / 8 || !HasUnread(numberOfBytes * 8) || (bytes == nullptr && numberOfBytes > 0))
        return false;
    for (unsigned int i = 0; i < numberOfBytes; ++i) {
        bytes[i] = static_cast<char>(PeekBitsMsbFirst(8));
        m_uReadOffset += 8;
    }
    return true;
}

void BitStream::WriteBits(const unsigned char* input, unsigned int numberOfBitsToWrite, bool rightAlignedBits)
{
    if (input == nullptr)
        return;
    const unsigned int uWhole = numberOfBitsToWrite / 8;
    for (unsigned int i = 0; i < uWhole; ++i)
        WriteBitsMsbFirst(input[i], 8);
    const unsigned int uRest = numberOfBitsToWrite % 8;
    if (uRest != 0) {
        const unsigned int uLast = input[uWhole];
        // The low uRest bits are written. For 3 remaining bits, right-aligned 0x05 and
        // left-aligned 0xA0 both send 101.
        WriteBitsMsbFirst(rightAlignedBits ? uLast : uLast >> (8 - uRest), uRest);
    }
}

bool BitStream::ReadBits(unsigned char* output, unsigned int numberOfBitsToRead, bool alignBitsToRight)
{
    if (!HasUnread(numberOfBitsToRead) || (output == nullptr && numberOfBitsToRead > 0))
        return false;
    const unsigned int uWhole = numberOfBitsToRead / 8;
    for (unsigned int i = 0; i < uWhole; ++i) {
        output[i] = static_cast<unsigned char>(PeekBitsMsbFirst(8));
        m_uReadOffset += 8;
    }
    const unsigned int uRest = numberOfBitsToRead % 8;
    if (uRest != 0) {
        const unsigned int uValue = static_cast<unsigned int>(PeekBitsMsbFirst(uRest));
        // The flag only places the bits within the output byte; its other bits become zero.
        output[uWhole] = static_cast<unsigned char>(alignBitsToRight ? uValue : uValue << (8 - uRest));
        m_uReadOffset += uRest;
    }
    return true;
}

void BitStream::WriteBitsValue(uint32_t value, unsigned int n)
{
    if (n > 32)
        n = 32;
    // Shifting a 32-bit one by 32 is undefined, so the full width skips the mask.
    WriteBitsMsbFirst(n == 32 ? value : value & ((1u << n) - 1u), n);
}

bool BitStream::ReadBitsValue(uint32_t& value, unsigned int n)
{
    if (n > 32 || !HasUnread(n))
        return false;
    value = static_cast<uint32_t>(PeekBitsMsbFirst(n));
    m_uReadOffset += n;
    return true;
}

void BitStream::WriteFloat16(float value, float min, float max)
{
    uint16_t uValue = 0;
    if (max > min) {
        // not a number goes as 0 (held in range), not as whatever a conversion makes of it
        const float zero = 0.0f < min ? min : (0.0f > max ? max : 0.0f);
        const float v = ClampFinite(value, min, max, zero);
        // Maps the range onto 0..65535: 2.5 in 0..10 gives 16383.75, sent as 16383 and read back
        // as about 2.4999. An empty range sends 0, keeping the size at 16 bits.
        uValue = TruncU16(65535.0 * (static_cast<double>(v) - min) / (static_cast<double>(max) - min));
    }
    Write(uValue);
}

bool BitStream::ReadFloat16(float& value, float min, float max)
{
    uint16_t uValue;
    if (!Read(uValue))
        return false;
    float decoded = static_cast<float>(min + (static_cast<double>(max) - min) * uValue / 65535.0);
    // Rounding to float can land just outside the range, so the result is held in it.
    if (max > min)
        decoded = ClampFinite(decoded, min, max, min);
    value = decoded;
    return true;
}

void BitStream::WriteCompressed(float unit)
{
    const float v = ClampFinite(unit, -1.0f, 1.0f, 0.0f);
    // Maps -1..1 onto 0..65535. Both ends return exactly, but 0 becomes 32767.5, is cut to 32767
    // and reads back as about -0.000015.
    Write(TruncU16((static_cast<double>(v) + 1.0) * 32767.5));
}

bool BitStream::ReadCompressed(float& unit)
{
    uint16_t uValue;
    if (!Read(uValue))
        return false;
    unit = static_cast<float>(uValue / 32767.5 - 1.0);
    return true;
}

void BitStream::WriteVector(float x, float y, float z)
{
    float length = std::sqrt(x * x + y * y + z * z);
    // a length that is not a number would reach the other side as one: send the zero vector
    if (!std::isfinite(length))
        length = 0.0f;
    Write(length);
    // Takes 80 bits, or just the 32 of the length for a vector too short to have a usable
    // direction.
    if (length > kVectorMinLength) {
        WriteCompressed(x / length);
        WriteCompressed(y / length);
        WriteCompressed(z / length);
    }
}

bool BitStream::ReadVector(float& x, float& y, float& z)
{
    if (!HasUnread(32))
        return false;
    // The length is only peeked at, so a rejected or incomplete vector consumes nothing.
    const float length = BitsFloat(static_cast<uint32_t>(PeekBitsMsbFirst(32)));
    // a length that is not finite would spread infinities into the caller's state
    if (!std::isfinite(length))
        return false;
    if (!(length > kVectorMinLength)) {
        m_uReadOffset += 32;
        x = y = z = 0.0f;
        return true;
    }
    // With all 80 bits known to be there, the three ReadCompressed calls cannot fail and their
    // results need no test.
    if (!HasUnread(32 + 48))
        return false;
    m_uReadOffset += 32;
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    ReadCompressed(cx);
    ReadCompressed(cy);
    ReadCompressed(cz);
    x = cx * length;
    y = cy * length;
    z = cz * length;
    return true;
}

// Sends 52 bits: four signs, then the magnitudes of x, y and z. The size of w is left out because
// ReadNormQuat derives it from unit length, so the quaternion must be normalized.
void BitStream::WriteNormQuat(float w, float x, float y, float z)
{
    Write(w < 0.0f);
    Write(x < 0.0f);
    Write(y < 0.0f);
    Write(z < 0.0f);
    Write(TruncU16(ClampFinite(std::fabs(x), 0.0f, 1.0f, 0.0f) * 65535.0));
    Write(TruncU16(ClampFinite(std::fabs(y), 0.0f, 1.0f, 0.0f) * 65535.0));
    Write(TruncU16(ClampFinite(std::fabs(z), 0.0f, 1.0f, 0.0f) * 65535.0));
}

bool BitStream::ReadNormQuat(float& w, float& x, float& y, float& z)
{
    if (!HasUnread(4 + 48))
        return false;
    bool bNegW = false, bNegX = false, bNegY = false, bNegZ = false;
    Read(bNegW);
    Read(bNegX);
    Read(bNegY);
    Read(bNegZ);
    uint16_t uX = 0, uY = 0, uZ = 0;
    Read(uX);
    Read(uY);
    Read(uZ);
    const float cx = uX / 65535.0f;
    const float cy = uY / 65535.0f;
    const float cz = uZ / 65535.0f;
    const float rest = 1.0f - cx * cx - cy * cy - cz * cz;
    // Received magnitudes may exceed unit length: three of 65535 give 1 - 3 = -2, whose root would
    // be NaN, so w becomes 0 instead.
    const float cw = std::sqrt(rest > 0.0f ? rest : 0.0f);
    w = bNegW ? -cw : cw;
    x = bNegX ? -cx : cx;
    y = bNegY ? -cy : cy;
    z = bNegZ ? -cz : cz;
    return true;
}

void BitStream::WriteWString(const std::u16string& text)
{
    // the count has 16 bits: longer text is cut rather than sent with a wrong count
    const size_t uCount = text.size() < 65535 ? text.size() : 65535;
    Write(static_cast<uint16_t>(uCount));
    for (size_t i = 0; i < uCount; ++i)
        Write(static_cast<uint16_t>(text[i]));
}

bool BitStream::ReadWString(std::u16string& text, unsigned int maxChars)
{
    if (!HasUnread(16))
        return false;
    const unsigned int uCount = static_cast<unsigned int>(PeekBitsMsbFirst(16));
    // The count is checked against the caller's limit and the unread bits before the string is
    // allocated.
    if (uCount > maxChars || !HasUnread(16 + 16 * uCount))
        return false;
    m_uReadOffset += 16;
    std::u16string result(uCount, u'\0');
    for (unsigned int i = 0; i < uCount; ++i) {
        uint16_t uUnit = 0;
        Read(uUnit);
        result[i] = static_cast<char16_t>(uUnit);
    }
    text = std::move(result);
    return true;
}

void BitStream::AlignWriteToByteBoundary()
{
    // the bytes vector already holds the zero bits of the partial byte
    m_uBitsUsed = static_cast<unsigned int>(m_vData.size()) * 8;
}

void BitStream::AlignReadToByteBoundary()
{
    // Rounds up to a whole byte, 10 to 16, but stops at the end of the data: with 12 bits used the
    // offset becomes 12.
    const unsigned int uAligned = (m_uReadOffset + 7) / 8 * 8;
    m_uReadOffset = uAligned < m_uBitsUsed ? uAligned : m_uBitsUsed;
}

bool BitStream::IgnoreBits(unsigned int numberOfBits)
{
    if (!HasUnread(numberOfBits))
        return false;
    m_uReadOffset += numberOfBits;
    return true;
}

bool BitStream::IgnoreBytes(unsigned int numberOfBytes)
{
    if (numberOfBytes > UINT_MAX / 8)
        return false;
    return IgnoreBits(numberOfBytes * 8);
}

void BitStream::ResetWritePointer()
{
    m_vData.clear();
    m_uBitsUsed = 0;
    // The read offset has to go back too; left above a bit count of 0, it would make the
    // subtraction in HasUnread wrap.
    m_uReadOffset = 0;
}

void BitStream::SetReadOffset(unsigned int bits)
{
    // Held to the bits written, for the same subtraction.
    m_uReadOffset = bits < m_uBitsUsed ? bits : m_uBitsUsed;
}

unsigned char* BitStream::GetData() const
{
    return m_vData.data();
}

void BitStream::Reset()
{
    ResetWritePointer();
}

} // namespace RakNet
