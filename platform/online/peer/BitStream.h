#pragma once
// The bit stream every peer message is written with: bits in order, most significant
// bit of each byte first; multi-byte integers and floats big-endian (IEEE 754 single)
// and not necessarily byte-aligned. Reads are bounds-checked: a read that would pass the
// end of the data returns false, leaves its target untouched and moves nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace RakNet {

class BitStream {
public:
    BitStream();
    // Reads from (and may go on writing after) a copy of the bytes; copyData is kept for
    // the callers' sake, the bytes are always copied since messages are small.
    BitStream(const unsigned char* data, unsigned int lengthInBytes, bool copyData);
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    void Write(bool value);
    void Write(uint8_t value);
    void Write(char value) { Write(static_cast<uint8_t>(value)); }
    void Write(int8_t value);
    void Write(uint16_t value);
    void Write(int16_t value);
    void Write(uint32_t value);
    void Write(int32_t value);
    void Write(uint64_t value);
    void Write(int64_t value);
    void Write(float value);
    // Appends every written bit of the other stream.
    void Write(const BitStream& other);
    void Write(const BitStream* other) { Write(*other); }
    void Write(const char* bytes, unsigned int numberOfBytes);

    bool Read(bool& value);
    bool Read(uint8_t& value);
    bool Read(char& value);
    bool Read(int8_t& value);
    bool Read(uint16_t& value);
    bool Read(int16_t& value);
    bool Read(uint32_t& value);
    bool Read(int32_t& value);
    bool Read(uint64_t& value);
    bool Read(int64_t& value);
    bool Read(float& value);
    bool Read(char* bytes, unsigned int numberOfBytes);

    // With rightAlignedBits, a partial last byte holds its bits in its low end (a 5-bit
    // field in 0x1F); otherwise in its high end.
    void WriteBits(const unsigned char* input, unsigned int numberOfBitsToWrite, bool rightAlignedBits = true);
    bool ReadBits(unsigned char* output, unsigned int numberOfBitsToRead, bool alignBitsToRight = true);
    // The low n bits (n <= 32) of the value, most significant first.
    void WriteBitsValue(uint32_t value, unsigned int n);
    bool ReadBitsValue(uint32_t& value, unsigned int n);

    // 16-bit value in [min, max].
    void WriteFloat16(float value, float min, float max);
    bool ReadFloat16(float& value, float min, float max);
    // 16-bit value in [-1, 1].
    void WriteCompressed(float unit);
    bool ReadCompressed(float& unit);
    // 32-bit length, then the direction as three compressed floats unless the length is
    // 0.00001 or less.
    void WriteVector(float x, float y, float z);
    bool ReadVector(float& x, float& y, float& z);
    // A unit quaternion in 4 sign bits and three 16-bit magnitudes.
    void WriteNormQuat(float w, float x, float y, float z);
    bool ReadNormQuat(float& w, float& x, float& y, float& z);
    // 16-bit count, then each UTF-16 code unit as 16 bits.
    void WriteWString(const std::u16string& text);
    bool ReadWString(std::u16string& text, unsigned int maxChars = 64);

    void AlignWriteToByteBoundary();
    void AlignReadToByteBoundary();
    bool IgnoreBits(unsigned int numberOfBits);
    bool IgnoreBytes(unsigned int numberOfBytes);
    void ResetReadPointer() { m_uReadOffset = 0; }
    // Starts writing from the beginning again (the read position too).
    void ResetWritePointer();
    // Clamped to the written bits.
    void SetReadOffset(unsigned int bits);
    unsigned int GetReadOffset() const { return m_uReadOffset; }
    unsigned int GetNumberOfBitsUsed() const { return m_uBitsUsed; }
    unsigned int GetNumberOfBytesUsed() const { return (m_uBitsUsed + 7) / 8; }
    unsigned int GetNumberOfUnreadBits() const { return m_uBitsUsed - m_uReadOffset; }
    // The written bytes; the bits of a partial last byte beyond the written ones are 0.
    unsigned char* GetData() const;
    void Reset();

private:
    void WriteBit(bool bit);
    void WriteBitsMsbFirst(uint64_t value, unsigned int n);
    // The next n (<= 64) bits, most significant first; the caller has checked the length.
    uint64_t PeekBitsMsbFirst(unsigned int n) const;
    bool HasUnread(unsigned int numberOfBits) const;

    // The written bytes, exactly GetNumberOfBytesUsed() of them; bits past the written ones are 0.
    mutable std::vector<unsigned char> m_vData;
    unsigned int m_uBitsUsed = 0;
    unsigned int m_uReadOffset = 0;
};

} // namespace RakNet
