/*
 * Checks the exact bits a RakNet BitStream writes and what its readers make of them. A typical
 * test writes values, compares the bytes with a list worked out by hand, then reads the values
 * back from the same stream. Fields are packed without gaps, so a reader must ask for the same
 * fields in the same order as the writer. The last tests cover streams that end too early, where a
 * read must fail without changing its target or the read offset.
 */
#include "platform/online/peer/BitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using RakNet::BitStream;

namespace {

// Copies the bytes in use. A last byte that is only partly filled is included whole, so the
// expected lists show its unused low bits as zeros.
std::vector<unsigned char> Bytes(const BitStream& stream)
{
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

using ByteList = std::vector<unsigned char>;

} // namespace

TEST(BitStream, BitsGoMostSignificantFirst)
{
    BitStream stream;
    stream.Write(true);
    stream.Write(false);
    stream.Write(true);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 3u);
    EXPECT_EQ(Bytes(stream), ByteList{0xA0}); // 101 then zero padding
}

TEST(BitStream, FiveBitFieldHoldsTheLowBitsMostSignificantFirst)
{
    struct Case {
        uint32_t uValue;
        unsigned char uExpected; // the 5 bits at the top of the byte
    };
    // 22 = 10110; -15 as a 5-bit two's complement is 10001 (a steering of -1.0)
    const Case cases[] = {{22, 0xB0}, {static_cast<uint32_t>(-15), 0x88}, {31, 0xF8}, {0, 0x00}};
    for (const Case& c : cases) {
        BitStream bits;
        // Only the low 5 bits are taken. For -15, which is 0xFFFFFFF1, they are 10001, and the
        // ones above them are dropped.
        bits.WriteBitsValue(c.uValue, 5);
        EXPECT_EQ(Bytes(bits), ByteList{c.uExpected}) << c.uValue;

        // the same field through the byte interface, right-aligned and left-aligned
        BitStream right;
        const unsigned char uLow = static_cast<unsigned char>(c.uValue & 0x1F);
        // Right-aligned input takes the field from the low end of the byte: for 22 that is 0x16.
        right.WriteBits(&uLow, 5, true);
        EXPECT_EQ(Bytes(right), ByteList{c.uExpected});
        BitStream left;
        const unsigned char uHigh = c.uExpected;
        // Left-aligned input takes the field from the top of the byte, so 0xB0 gives the same five
        // bits 10110.
        left.WriteBits(&uHigh, 5, false);
        EXPECT_EQ(Bytes(left), ByteList{c.uExpected});

        uint32_t uRead = 99;
        EXPECT_TRUE(bits.ReadBitsValue(uRead, 5));
        // The value comes back without its sign: -15 is read as 17, and a caller that wants a
        // signed field has to extend it.
        EXPECT_EQ(uRead, c.uValue & 0x1F);
        unsigned char uByte = 0;
        right.ResetReadPointer();
        EXPECT_TRUE(right.ReadBits(&uByte, 5, true));
        EXPECT_EQ(uByte, uLow);
        left.ResetReadPointer();
        EXPECT_TRUE(left.ReadBits(&uByte, 5, false));
        EXPECT_EQ(uByte, c.uExpected);
    }
}

TEST(BitStream, IntegersAreBigEndianFromAnUnalignedStart)
{
    BitStream stream;
    stream.Write(true);
    stream.Write(static_cast<uint32_t>(0x12345678));
    // 1 0001 0010 0011 0100 0101 0110 0111 1000 -> 10001001 00011010 00101011 00111100 0(0000000)
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 33u);
    EXPECT_EQ(Bytes(stream), (ByteList{0x89, 0x1A, 0x2B, 0x3C, 0x00}));

    BitStream wide;
    // This stream starts on a byte boundary, so the bytes can be read off directly: -2 is 0xFFFE
    // and goes high byte first.
    wide.Write(static_cast<int16_t>(-2));
    wide.Write(static_cast<uint64_t>(0x0102030405060708ull));
    wide.Write(1.0f); // IEEE 754 single 0x3F800000
    EXPECT_EQ(Bytes(wide), (ByteList{0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x80, 0x00, 0x00}));

    bool bFirst = false;
    uint32_t uValue = 0;
    // The single bit has to be read first; it leaves the offset at 1, where the integer starts.
    ASSERT_TRUE(stream.Read(bFirst));
    ASSERT_TRUE(stream.Read(uValue));
    EXPECT_TRUE(bFirst);
    EXPECT_EQ(uValue, 0x12345678u);
}

TEST(BitStream, Float16IsClampedToItsLimits)
{
    struct Case {
        float fValue, fMin, fMax;
        ByteList expected;
        // The value expected back, which is not quite the one written, because 16 bits hold only
        // 65536 steps. Over -200 to 200, a written 0 returns as about -0.003.
        double fDecoded;
    };
    const Case cases[] = {
        // trunc(65535 x 200 / 400) = 32767; decoded -200 + 400 x 32767 / 65535
        {0.0f, -200.0f, 200.0f, {0x7F, 0xFF}, -200.0 + 400.0 * 32767.0 / 65535.0},
        // trunc(65535 x 300 / 400) = 49151
        {100.0f, -200.0f, 200.0f, {0xBF, 0xFF}, -200.0 + 400.0 * 49151.0 / 65535.0},
        // above the maximum: sent as the maximum
        {250.0f, -200.0f, 200.0f, {0xFF, 0xFF}, 200.0f},
        // an engine speed below -1500 is sent as -1500
        {-1600.0f, -1500.0f, 1500.0f, {0x00, 0x00}, -1500.0f},
        // not a number: sent as 0, not as whatever a conversion makes of it
        {std::nanf(""), -100.0f, 100.0f, {0x7F, 0xFF}, -100.0 + 200.0 * 32767.0 / 65535.0},
    };
    for (const Case& c : cases) {
        BitStream stream;
        stream.WriteFloat16(c.fValue, c.fMin, c.fMax);
        EXPECT_EQ(Bytes(stream), c.expected) << c.fValue;
        float fRead = 0.0f;
        // The limits are not part of the stream, so the reader has to pass the same pair as the
        // writer.
        ASSERT_TRUE(stream.ReadFloat16(fRead, c.fMin, c.fMax));
        // The tolerance is far below one step, which is at least 200 / 65535 or about 0.003 here,
        // so a code that is off by one would show.
        EXPECT_NEAR(fRead, c.fDecoded, 1e-5) << c.fValue;
    }
}

TEST(BitStream, CompressedUnitFloat)
{
    struct Case {
        float fValue;
        ByteList expected;
        double fDecoded;
    };
    // The range -1 to 1 is moved to 0 to 2 and multiplied by 32767.5, which fills 0 to 65535. Zero
    // lands on 32767.5 and is cut to 32767 (0x7FFF), so it returns as about -0.000015.
    const Case cases[] = {
        {0.5f, {0xBF, 0xFF}, 49151.0 / 32767.5 - 1.0}, // trunc(1.5 x 32767.5) = 49151
        {-1.0f, {0x00, 0x00}, -1.0f},
        {1.0f, {0xFF, 0xFF}, 1.0f},
        {2.0f, {0xFF, 0xFF}, 1.0f}, // clamped to 1
        {0.0f, {0x7F, 0xFF}, 32767.0 / 32767.5 - 1.0},
    };
    for (const Case& c : cases) {
        BitStream stream;
        stream.WriteCompressed(c.fValue);
        EXPECT_EQ(Bytes(stream), c.expected) << c.fValue;
        // Starts outside the range of -1 to 1, so a read that stored nothing would fail the
        // comparison.
        float fRead = 5.0f;
        ASSERT_TRUE(stream.ReadCompressed(fRead));
        EXPECT_NEAR(fRead, c.fDecoded, 1e-7) << c.fValue;
    }
}

TEST(BitStream, VectorIsLengthThenDirection)
{
    BitStream stream;
    stream.WriteVector(3.0f, 0.0f, 4.0f);
    // length 5 = 0x40A00000; 0.6 -> trunc(1.6 x 32767.5) = 52428; 0 -> 32767; 0.8 -> trunc(1.8 x 32767.5) = 58981
    EXPECT_EQ(Bytes(stream), (ByteList{0x40, 0xA0, 0x00, 0x00, 0xCC, 0xCC, 0x7F, 0xFF, 0xE6, 0x65}));
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(stream.ReadVector(x, y, z));
    // Each direction part can be off by up to one step of 1 / 32767.5, and multiplying by the
    // length of 5 enlarges that error by as much.
    EXPECT_NEAR(x, 3.0f, 5.0f / 32767.5f);
    EXPECT_NEAR(y, 0.0f, 5.0f / 32767.5f);
    EXPECT_NEAR(z, 4.0f, 5.0f / 32767.5f);
}

TEST(BitStream, ATinyVectorWritesOnlyItsLength)
{
    BitStream stream;
    // The length is so small that no direction follows: 32 bits for the length, then the 8 of the
    // next byte.
    stream.WriteVector(0.000009f, 0.0f, 0.0f);
    stream.Write(static_cast<uint8_t>(0xAB));
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 32u + 8u);
    float x = 1, y = 1, z = 1;
    ASSERT_TRUE(stream.ReadVector(x, y, z));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    uint8_t uAfter = 0;
    // The reader must apply the same rule and skip the direction, or it would take this byte for
    // part of one.
    ASSERT_TRUE(stream.Read(uAfter));
    EXPECT_EQ(uAfter, 0xAB);
}

TEST(BitStream, ANonFiniteVectorIsSentAsZeroAndRefusedWhenRead)
{
    BitStream stream;
    stream.WriteVector(INFINITY, 0.0f, 0.0f);
    // Four zero bytes are a length of 0, and as with a tiny vector no direction follows.
    EXPECT_EQ(Bytes(stream), (ByteList{0, 0, 0, 0}));

    // a peer that sends an infinite length: the reader refuses and leaves the targets alone
    const ByteList hostile{0x7F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00};
    // The first four bytes, 0x7F800000, are positive infinity as an IEEE 754 single.
    BitStream in(hostile.data(), static_cast<unsigned>(hostile.size()), false);
    float x = 7, y = 7, z = 7;
    EXPECT_FALSE(in.ReadVector(x, y, z));
    EXPECT_EQ(x, 7.0f);
    // The refused length is not consumed either; the offset is back at the start.
    EXPECT_EQ(in.GetReadOffset(), 0u);
}

TEST(BitStream, NormQuatSignBitsThenMagnitudes)
{
    BitStream stream;
    // The size of w is not sent, only its sign. That gives 4 sign bits and 3 x 16 bits of
    // magnitude, 52 in all.
    stream.WriteNormQuat(-0.5f, 0.5f, -0.5f, 0.5f);
    // signs w<0 x<0 y<0 z<0 = 1010, then trunc(0.5 x 65535) = 32767 three times (52 bits)
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 52u);
    EXPECT_EQ(Bytes(stream), (ByteList{0xA7, 0xFF, 0xF7, 0xFF, 0xF7, 0xFF, 0xF0}));
    float w = 0, x = 0, y = 0, z = 0;
    ASSERT_TRUE(stream.ReadNormQuat(w, x, y, z));
    const float c = 32767.0f / 65535.0f;
    EXPECT_FLOAT_EQ(x, c);
    EXPECT_FLOAT_EQ(y, -c);
    EXPECT_FLOAT_EQ(z, c);
    // The reader rebuilds w from the unit length as sqrt(1 - x² - y² - z²) and applies the sent
    // sign. The three magnitudes were cut slightly below 0.5, so w comes out slightly beyond it,
    // near -0.50002.
    EXPECT_FLOAT_EQ(w, -std::sqrt(1.0f - 3.0f * c * c));
}

TEST(BitStream, WideTextIsCountThenCodeUnits)
{
    BitStream stream;
    stream.WriteWString(u"H\u00E9\u20AC");
    // Count and characters are 16 bits each, high byte first. Three characters take 2 + 3 x 2 = 8
    // bytes.
    EXPECT_EQ(Bytes(stream), (ByteList{0x00, 0x03, 0x00, 0x48, 0x00, 0xE9, 0x20, 0xAC}));
    std::u16string text;
    ASSERT_TRUE(stream.ReadWString(text));
    EXPECT_EQ(text, u"H\u00E9\u20AC");

    // a count above the reader's limit is refused before anything is read
    BitStream longer;
    longer.WriteWString(std::u16string(65, u'a'));
    std::u16string kept = u"kept";
    EXPECT_FALSE(longer.ReadWString(kept, 64));
    EXPECT_EQ(kept, u"kept");
    EXPECT_EQ(longer.GetReadOffset(), 0u);
    // The limit itself is allowed: 65 characters pass with a limit of 65. The same stream can be
    // read again because the refusal left its offset at 0.
    EXPECT_TRUE(longer.ReadWString(kept, 65));
}

TEST(BitStream, AppendingAStreamAndAligning)
{
    BitStream payload;
    payload.WriteBitsValue(0x5, 3); // 101
    BitStream frame;
    frame.Write(static_cast<uint8_t>(0x86));
    frame.Write(true);
    frame.Write(payload);
    // The payload is appended by its bit count, with no padding before it: 8 + 1 + 3 = 12.
    EXPECT_EQ(frame.GetNumberOfBitsUsed(), 12u);
    EXPECT_EQ(Bytes(frame), (ByteList{0x86, 0xD0})); // 1 101 0000
    // Moves the write position from bit 12 to bit 16, so the next byte starts on its own and the
    // four skipped bits stay zero.
    frame.AlignWriteToByteBoundary();
    frame.Write(static_cast<uint8_t>(0x01));
    EXPECT_EQ(Bytes(frame), (ByteList{0x86, 0xD0, 0x01}));

    // Bit 9 lies inside the second byte, so aligning moves forward to its end at 16.
    frame.SetReadOffset(9);
    frame.AlignReadToByteBoundary();
    EXPECT_EQ(frame.GetReadOffset(), 16u);
}

// Every reader on a stream one bit too short: false, target untouched, nothing consumed.
TEST(BitStream, ShortStreamReadsFailAndChangeNothing)
{
    struct Case {
        const char* pName;
        unsigned uBitsNeeded;
        std::function<bool(BitStream&)> read; // true when the read failed and left its target alone
    };
    // The sizes are what each reader needs at the least: 24 for three bytes, 52 for a quaternion.
    // For the vector and the text it is the first field only, since the rest depends on what that
    // field says.
    const Case cases[] = {
        {"bool", 1, [](BitStream& s) { bool v = true; return !s.Read(v) && v; }},
        {"u8", 8, [](BitStream& s) { uint8_t v = 7; return !s.Read(v) && v == 7; }},
        {"u16", 16, [](BitStream& s) { uint16_t v = 7; return !s.Read(v) && v == 7; }},
        {"i32", 32, [](BitStream& s) { int32_t v = 7; return !s.Read(v) && v == 7; }},
        {"u64", 64, [](BitStream& s) { uint64_t v = 7; return !s.Read(v) && v == 7; }},
        {"float", 32, [](BitStream& s) { float v = 7; return !s.Read(v) && v == 7; }},
        {"bytes", 24, [](BitStream& s) { char v[3] = {7, 7, 7}; return !s.Read(v, 3) && v[0] == 7 && v[2] == 7; }},
        {"bits", 13,
         [](BitStream& s) {
             unsigned char v[2] = {7, 7};
             return !s.ReadBits(v, 13) && v[0] == 7 && v[1] == 7;
         }},
        {"bits value", 20, [](BitStream& s) { uint32_t v = 7; return !s.ReadBitsValue(v, 20) && v == 7; }},
        {"float16", 16, [](BitStream& s) { float v = 7; return !s.ReadFloat16(v, 0, 1) && v == 7; }},
        {"compressed", 16, [](BitStream& s) { float v = 7; return !s.ReadCompressed(v) && v == 7; }},
        {"vector length", 32,
         [](BitStream& s) {
             float x = 7, y = 7, z = 7;
             return !s.ReadVector(x, y, z) && x == 7 && y == 7 && z == 7;
         }},
        {"norm quat", 52,
         [](BitStream& s) {
             float w = 7, x = 7, y = 7, z = 7;
             return !s.ReadNormQuat(w, x, y, z) && w == 7 && x == 7 && y == 7 && z == 7;
         }},
        {"wide text count", 16, [](BitStream& s) { std::u16string v = u"x"; return !s.ReadWString(v) && v == u"x"; }},
        {"ignore bits", 9, [](BitStream& s) { return !s.IgnoreBits(9); }},
        {"ignore bytes", 16, [](BitStream& s) { return !s.IgnoreBytes(2); }},
    };
    for (const Case& c : cases) {
        BitStream stream;
        // Writes one bit fewer than needed; for "bool", which needs 1, the stream stays empty.
        for (unsigned i = 0; i + 1 < c.uBitsNeeded; ++i)
            stream.Write(true);
        EXPECT_TRUE(c.read(stream)) << c.pName;
        EXPECT_EQ(stream.GetReadOffset(), 0u) << c.pName;
        // All the bits written are still unread, so a caller could try another read from the same
        // place.
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), c.uBitsNeeded - 1) << c.pName;
    }
}

TEST(BitStream, ReadsThatNeedMoreThanTheFirstFieldFailWhole)
{
    // a vector whose length says a direction follows, cut inside the direction
    BitStream vector;
    vector.WriteVector(3.0f, 0.0f, 4.0f);
    // The whole vector takes 10 bytes. These 8 hold the length and two direction parts, and the
    // third is missing, so the reader may not store x or y before it knows that z is there.
    BitStream cutVector(vector.GetData(), 8, true);
    float x = 7, y = 7, z = 7;
    EXPECT_FALSE(cutVector.ReadVector(x, y, z));
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(cutVector.GetReadOffset(), 0u);

    // wide text whose count runs past the data
    const ByteList text{0x00, 0x03, 0x00, 0x48, 0x00, 0xE9};
    // The count says 3, but the 6 bytes hold only two characters after it.
    BitStream cutText(text.data(), static_cast<unsigned>(text.size()), false);
    std::u16string kept = u"kept";
    EXPECT_FALSE(cutText.ReadWString(kept));
    EXPECT_EQ(kept, u"kept");
    EXPECT_EQ(cutText.GetReadOffset(), 0u);

    // a read offset set past the end is held at the end
    cutText.SetReadOffset(1000);
    // 1000 is cut to the 48 bits that the 6 bytes hold.
    EXPECT_EQ(cutText.GetReadOffset(), 48u);
    EXPECT_EQ(cutText.GetNumberOfUnreadBits(), 0u);
    // 48 is already a multiple of 8, so aligning does not push the offset past the end.
    cutText.AlignReadToByteBoundary();
    EXPECT_EQ(cutText.GetReadOffset(), 48u);
}
