// The bit layouts of the game's peer messages, checked bit for bit against hand-written
// vectors: the fields in order, most significant bit first, integers and floats big-endian.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/network/QorRPC.h"
#include "game/network/QorRPCMessages.h"
#include "platform/online/peer/BitStream.h"

using namespace QorRPCMessages;

namespace {

// The n low bits of the value, most significant first, as '0'/'1'.
std::string Bits(uint64_t uValue, unsigned n)
{
    // Bits above n are dropped, so Bits(5, 4) gives "0101". The unsigned counter is tested before
    // it is decremented, which lets the loop handle bit 0 and stop, and makes n = 0 an empty
    // string.
    std::string s;
    for (unsigned i = n; i-- > 0;)
        s += ((uValue >> i) & 1u) ? '1' : '0';
    return s;
}

// Every written bit of the stream.
std::string BitsOf(const RakNet::BitStream& stream)
{
    std::string s;
    const unsigned char* pData = stream.GetData();
    // Bit i lies in byte i / 8, counted from the top: bit 9 is byte 1 shifted right by 6. The
    // bound is the bit count, so the padding of the last byte never enters a comparison.
    for (unsigned i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        s += ((pData[i / 8] >> (7 - i % 8)) & 1u) ? '1' : '0';
    return s;
}

std::vector<uint8_t> BytesOf(const RakNet::BitStream& stream)
{
    // Whole bytes, so a last byte that is only partly used comes back with its padding. Use BitsOf
    // where the exact length matters.
    const unsigned char* pData = stream.GetData();
    return std::vector<uint8_t>(pData, pData + stream.GetNumberOfBytesUsed());
}

TEST(QorRPCMessages, SteeringIsFiveBitsOfFifteenths)
{
    // The level is the steering times 15, truncated toward zero and kept as a 5-bit two's
    // complement number. For -0.5 that is -7, stored as 32 - 7 = 25 = 0b11001.
    struct Case {
        float fSteering;
        uint32_t uBits;
        float fReadBack;
    } cases[] = {
        {-1.f, 0b10001, -1.f},         // -15 in two's complement
        {0.99f, 14, 14.f / 15.f},      // trunc(14.85)
        {1.f, 15, 1.f},
        {-0.5f, 0b11001, -7.f / 15.f}, // trunc(-7.5) = -7
        {0.f, 0, 0.f},
        {-3.f, 0b10001, -1.f},         // beyond the stop: the stop
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeSteering(c.fSteering), c.uBits) << c.fSteering;
        // Decodes the expected bits rather than the encoder's result, so a mistake shared by both
        // directions can't cancel itself out.
        EXPECT_FLOAT_EQ(DecodeSteering(c.uBits), c.fReadBack) << c.fSteering;
    }
}

TEST(QorRPCMessages, VehicleStateBitForBit)
{
    VehicleState state;
    state.uSlot = 5;
    state.afPosition[0] = 3.f;
    state.afPosition[2] = 4.f; // length 5
    // Index 0 is x and index 3 is w. The magnitude of w is not sent: the reader gets it from the
    // unit length, sqrt(1 - 0.36) = 0.8, and takes its sign from the first sign bit. The values
    // set here must therefore form a unit quaternion.
    state.afOrientation[0] = -0.6f;
    state.afOrientation[3] = -0.8f;
    state.afLinearVelocity[0] = 250.f; // past the range: sent as 200
    state.afLinearVelocity[1] = -250.f;
    state.afAngularVelocity[0] = 50.f;
    state.afAngularVelocity[1] = -100.f;
    state.afAngularVelocity[2] = 100.f;
    state.bTeleported = true;
    state.fSteering = -1.f;
    state.uGear = 3;
    state.uLightMode = 2;
    state.fThrottle = 0.5f;
    state.fBrake = 1.f;
    state.bHandbrake = true;
    state.fEngineSpeed = -2000.f; // below the range: sent as -1500
    RakNet::BitStream stream;
    WriteVehicleState(stream, state);

    // The last line holds, in order, teleport flag, steering, gear, light mode, throttle, brake,
    // handbrake and engine speed. Throttle 0.5 is trunc(7.5) = 7 of 15, and an engine speed held
    // at the bottom of its range is 0.
    const std::string expected = Bits(5, 4) +
                                 // position: length 5.0f, then 0.6, 0, 0.8 as trunc((v + 1) x 32767.5)
                                 Bits(0x40A00000, 32) + Bits(52428, 16) + Bits(32767, 16) + Bits(58981, 16) +
                                 // orientation: signs of w, x, y, z; then |x|, |y|, |z| x 65535
                                 "1100" + Bits(39321, 16) + Bits(0, 16) + Bits(0, 16) +
                                 // velocities in [-200, 200] and [-100, 100]
                                 Bits(65535, 16) + Bits(0, 16) + Bits(32767, 16) + Bits(49151, 16) + Bits(0, 16) +
                                 Bits(65535, 16) +
                                 "1" + "10001" + "011" + "010" + "0111" + "1111" + "1" + Bits(0, 16);
    // 4 slot + 80 position + 52 orientation + 96 velocities + 37 for the rest = 269. This checks
    // the hand-written vector itself before the stream is compared with it.
    EXPECT_EQ(expected.size(), 269u);
    EXPECT_EQ(BitsOf(stream), expected);

    VehicleState read;
    ASSERT_TRUE(ReadVehicleState(stream, read));
    EXPECT_EQ(read.uSlot, 5);
    // One step of the 16-bit direction is 2 / 65535, about 0.00015 at length 5, so the tolerance
    // leaves room for the truncation.
    EXPECT_NEAR(read.afPosition[0], 3.f, 1e-3f);
    EXPECT_NEAR(read.afPosition[1], 0.f, 1e-3f);
    EXPECT_NEAR(read.afPosition[2], 4.f, 1e-3f);
    EXPECT_NEAR(read.afOrientation[0], -0.6f, 1e-4f);
    EXPECT_NEAR(read.afOrientation[3], -0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(read.afLinearVelocity[0], 200.f);
    EXPECT_FLOAT_EQ(read.afLinearVelocity[1], -200.f);
    EXPECT_FLOAT_EQ(read.afAngularVelocity[2], 100.f);
    EXPECT_TRUE(read.bTeleported);
    EXPECT_FLOAT_EQ(read.fSteering, -1.f);
    EXPECT_EQ(read.uGear, 3);
    EXPECT_EQ(read.uLightMode, 2);
    // Four bits hold fifteenths, so a half does not survive the trip: it returns as 7/15.
    EXPECT_FLOAT_EQ(read.fThrottle, 7.f / 15.f);
    EXPECT_FLOAT_EQ(read.fBrake, 1.f);
    EXPECT_TRUE(read.bHandbrake);
    EXPECT_FLOAT_EQ(read.fEngineSpeed, -1500.f);
}

TEST(QorRPCMessages, ZeroPositionCarriesOnlyTheLength)
{
    VehicleState state; // at the origin
    state.fSteering = 0.99f;
    state.uGear = 9; // more than 3 bits hold: the top gear they can
    RakNet::BitStream stream;
    WriteVehicleState(stream, state);
    // A length of zero ends the position, and the three 16-bit direction components are left out:
    // 269 - 48 = 221. Every later field moves forward by 48 bits.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 221u); // 48 bits fewer than a state away from the origin
    // The steering starts at 4 + 32 + 52 + 96 + 1 = 185, and the gear follows it at 190.
    EXPECT_EQ(BitsOf(stream).substr(185, 5), "01110"); // 14 after slot, length, orientation, velocities, flag
    EXPECT_EQ(BitsOf(stream).substr(190, 3), "111");
    RakNet::BitStream frame;
    QorRPC::BuildFrame(QorRPC::MSG_VehicleState, stream, 0, frame);
    // 221 bits round up to 28 bytes, after 6 bytes of marker, time and message byte.
    EXPECT_EQ(frame.GetNumberOfBytesUsed(), 34u);

    VehicleState read;
    // A leftover value, to show that the reader sets the position to zero when no direction
    // follows, instead of leaving the field as it was.
    read.afPosition[0] = 9.f;
    ASSERT_TRUE(ReadVehicleState(stream, read));
    EXPECT_FLOAT_EQ(read.afPosition[0], 0.f);
    EXPECT_FLOAT_EQ(read.fSteering, 14.f / 15.f);
}

TEST(QorRPCMessages, FramesCarryTheMarkerTimeAndMessageByte)
{
    VehicleState state;
    state.afPosition[1] = 10.f;
    RakNet::BitStream payload;
    WriteVehicleState(payload, state);
    RakNet::BitStream frame;
    // Four different time bytes, so a swapped byte order would show.
    QorRPC::BuildFrame(QorRPC::MSG_VehicleState, payload, 0x01020304u, frame);
    const std::vector<uint8_t> bytes = BytesOf(frame);
    // The 269 bits of a state away from the origin take 34 bytes, plus the 6 in front of them.
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6),
              (std::vector<uint8_t>{27, 0x01, 0x02, 0x03, 0x04, 134}));

    RakNet::BitStream penalty;
    // The 4-bit slot shifts the time by half a byte: 1500 = 0x5DC ends up as 0x5D, 0xC0.
    WriteVehicleTime(penalty, {2, 1500});
    RakNet::BitStream penaltyFrame;
    QorRPC::BuildFrame(QorRPC::MSG_PenaltyTime, penalty, 0x01020304u, penaltyFrame);
    // 138, then 0010 and 1500 as 32 bits, padded with zeros: no time stamp for a race event
    EXPECT_EQ(BytesOf(penaltyFrame), (std::vector<uint8_t>{138, 0x20, 0x00, 0x00, 0x5D, 0xC0}));
}

TEST(QorRPCMessages, RaceEventsBitForBit)
{
    RakNet::BitStream checkPoint;
    // The vehicle takes 4 bits between wider fields, so the time after it is not byte-aligned. The
    // checkpoint index is signed, and -1 travels as 32 set bits.
    WriteCheckPoint(checkPoint, {2, 4, -1, 3, 65000});
    EXPECT_EQ(BitsOf(checkPoint), Bits(2, 8) + Bits(4, 8) + Bits(0xFFFFFFFF, 32) + Bits(3, 4) + Bits(65000, 32));
    CheckPoint read;
    ASSERT_TRUE(ReadCheckPoint(checkPoint, read));
    EXPECT_EQ(read.iCheckPoint, -1);
    EXPECT_EQ(read.uVehicle, 3);
    EXPECT_EQ(read.iTime, 65000);

    RakNet::BitStream breakable;
    WriteBreakableForce(breakable, {1, 6, 2.5f});
    EXPECT_EQ(BitsOf(breakable), Bits(1, 4) + Bits(6, 32) + Bits(0x40200000, 32)); // 2.5f

    RakNet::BitStream track;
    // Rally, special, time of day, weather and a flag in 4 + 4 + 3 + 3 + 1 bits, each with a
    // different value so that swapped fields would show.
    WriteTrack(track, {9, 4, 2, 1, true});
    EXPECT_EQ(BitsOf(track), "1001" "0100" "010" "001" "1");
}

TEST(QorRPCMessages, SlotRecordBitForBit)
{
    SlotRecord record;
    record.uGuid = 0x0102030405060708ull;
    record.uOnlineId = 0x1112131415161718ull;
    record.sName = u"Ab";
    record.bSpectator = true;
    record.uTeam = 3;
    record.uCountry = 79;
    // Sixteen different bytes reveal a wrong order. ReadSlotRecord takes them as they are, even
    // 15: whether a setup value is in range is not decided at this level.
    for (size_t i = 0; i < record.auSetup.size(); ++i)
        record.auSetup[i] = static_cast<uint8_t>(i);
    RakNet::BitStream stream;
    WriteSlotRecord(stream, record);
    // The name is a 16-bit count of code units followed by the units. The one-bit spectator flag
    // leaves everything after it unaligned.
    std::string expected = Bits(0x0102030405060708ull, 64) + Bits(0x1112131415161718ull, 64) + Bits(2, 16) +
                           Bits(u'A', 16) + Bits(u'b', 16) + "1" + Bits(3, 8) + Bits(79, 8);
    for (int i = 0; i < 16; ++i)
        expected += Bits(static_cast<uint64_t>(i), 8);
    EXPECT_EQ(BitsOf(stream), expected);

    SlotRecord read;
    ASSERT_TRUE(ReadSlotRecord(stream, read));
    EXPECT_EQ(read.uGuid, record.uGuid);
    EXPECT_EQ(read.sName, u"Ab");
    EXPECT_TRUE(read.bSpectator);
    EXPECT_EQ(read.uCountry, 79);
    EXPECT_EQ(read.auSetup, record.auSetup);
}

TEST(QorRPCMessages, HostileSlotRecordsAreRefusedWithoutReadingPastThem)
{
    SlotRecord untouched;
    untouched.sName = u"Kept";
    // The cases fail for different reasons: a count far beyond the data, a count one past the
    // limit of 32 although all its units are there, and a valid name with the remaining fields
    // missing.
    struct Case {
        const char* pName;
        unsigned uNameUnits;    // the count the record claims
        unsigned uUnitsPresent; // code units actually there
        bool bRestPresent;      // the fields after the name
    } cases[] = {
        {"a name claiming 65,535 code units", 65535, 3, true},
        {"a name of 33 code units", 33, 33, true},
        {"a record cut after its name", 2, 2, false},
    };
    for (const Case& c : cases) {
        // Written field by field, because WriteSlotRecord cuts names to 32 units and could not
        // produce these records.
        RakNet::BitStream stream;
        stream.Write(uint64_t{7});
        stream.Write(uint64_t{8});
        stream.Write(static_cast<uint16_t>(c.uNameUnits));
        for (unsigned i = 0; i < c.uUnitsPresent; ++i)
            stream.Write(static_cast<uint16_t>(u'x'));
        if (c.bRestPresent) {
            stream.Write(false);
            stream.Write(uint8_t{0});
            stream.Write(uint8_t{0});
            const char acSetup[16] = {};
            stream.Write(acSetup, 16);
        }
        SlotRecord record = untouched;
        EXPECT_FALSE(ReadSlotRecord(stream, record)) << c.pName;
        // A refused record must leave the caller's copy alone. In the last case the name itself is
        // readable, so the reader may not store fields before the whole record has been read.
        EXPECT_EQ(record.sName, u"Kept") << c.pName;
        EXPECT_EQ(record.uGuid, untouched.uGuid) << c.pName;
    }
    // a long name is cut to 32 code units by the writer
    SlotRecord longName;
    longName.sName.assign(40, u'z');
    RakNet::BitStream stream;
    WriteSlotRecord(stream, longName);
    SlotRecord read;
    ASSERT_TRUE(ReadSlotRecord(stream, read));
    EXPECT_EQ(read.sName, std::u16string(32, u'z'));
}

TEST(QorRPCMessages, ShortPayloadsAreRefused)
{
    VehicleState fullState;
    // Away from the origin, so the state has its full 269 bits. At the origin it would be complete
    // after 221, and the 268-bit case would not be short.
    fullState.afPosition[0] = 1.f;
    RakNet::BitStream full;
    WriteVehicleState(full, fullState);
    // The cuts fall before the first field, inside the slot, inside the orientation (bits 84 to
    // 135) and one bit before the end.
    for (unsigned uBits : {0u, 3u, 100u, 268u}) {
        // whole bytes of a longer stream would read on into the padding: keep exactly uBits
        RakNet::BitStream exact;
        RakNet::BitStream source(full.GetData(), full.GetNumberOfBytesUsed(), true);
        for (unsigned i = 0; i < uBits; ++i) {
            bool b = false;
            ASSERT_TRUE(source.Read(b));
            exact.Write(b);
        }
        VehicleState state;
        EXPECT_FALSE(ReadVehicleState(exact, state)) << uBits << " bits";
    }
    RakNet::BitStream checkPoint;
    checkPoint.Write(uint8_t{2});
    checkPoint.Write(uint8_t{0});
    checkPoint.Write(int32_t{5}); // vehicle and time missing
    CheckPoint message;
    // A marker value: the index 5 is present in the payload, yet a refused message must not pass
    // it on.
    message.iCheckPoint = 77;
    EXPECT_FALSE(ReadCheckPoint(checkPoint, message));
    EXPECT_EQ(message.iCheckPoint, 77);
}

TEST(QorRPCMessages, ImplausibleStatesAreRecognised)
{
    struct Case {
        const char* pName;
        float fX;
        bool bPlausible;
    } cases[] = {
        {"on a stage", 2500.f, true},
        {"at the far end of a long stage", 90000.f, true},
        {"far past any stage", 1.0e18f, false},
    };
    // The position length travels as a plain float, so even 1.0e18 survives the wire and the read
    // succeeds. Rejecting such a place is a separate step that the caller takes with IsPlausible.
    for (const Case& c : cases) {
        VehicleState state;
        state.afPosition[0] = c.fX;
        RakNet::BitStream stream;
        WriteVehicleState(stream, state);
        VehicleState read;
        ASSERT_TRUE(ReadVehicleState(stream, read)) << c.pName;
        EXPECT_EQ(IsPlausible(read), c.bPlausible) << c.pName;
    }
}

} // namespace
