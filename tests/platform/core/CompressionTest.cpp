/*
 * Packs data with Compress and reads it back with Uncompress, first intact, then damaged, then
 * against output bounds that are too small. Both return a status and fill a vector, and Uncompress
 * also takes the largest output the caller accepts. On failure the output must be empty, even if
 * it held data before, and for the damaged and bounded cases LogCapture checks that exactly one
 * error was logged.
 */
#include "platform/core/Compression.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>

using namespace Brenmor::Core;

namespace {
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
} // namespace

TEST(Compression, RoundTripsAtEveryLevel)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "stage " + std::to_string(i % 37) + " split;";
    // Covers no data, a single byte, repetitive text, and a run longer than both 64 KiB and
    // deflate's 32 KiB window.
    const std::vector<uint8_t> inputs[] = {Bytes(""), Bytes("x"), Bytes(text), std::vector<uint8_t>(70000, 0xAB)};
    for (const auto& input : inputs) {
        // zlib levels: -1 picks the default, 0 stores without compressing, 1 is fastest and 9
        // packs hardest.
        for (int iLevel : {-1, 0, 1, 9}) {
            std::vector<uint8_t> packed, unpacked;
            ASSERT_EQ(Compress(input.data(), input.size(), packed, iLevel), COMPRESSION_OK);
            // The bound is the exact original size, so the empty input has to succeed with a bound
            // of 0.
            ASSERT_EQ(Uncompress(packed.data(), packed.size(), unpacked, input.size()), COMPRESSION_OK);
            EXPECT_EQ(unpacked, input);
        }
    }
    std::vector<uint8_t> packed;
    Compress(text.data(), text.size(), packed, 1);
    // The records repeat every 37 lines, so even the fastest level gets below a quarter.
    EXPECT_LT(packed.size(), text.size() / 4);
    EXPECT_EQ(packed[0], 0x78); // zlib header
}

TEST(Compression, DamagedInputGivesAnErrorAndNoOutput)
{
    const std::string text(5000, 'q');
    std::vector<uint8_t> packed;
    ASSERT_EQ(Compress(text.data(), text.size(), packed, 1), COMPRESSION_OK);

    struct Case {
        const char* pName;
        std::vector<uint8_t> input;
        // Most cases use 100000, far above the 5000 bytes of text, so that the damage and not the
        // bound decides the result.
        size_t iMax;
        int iExpected;
    };
    std::vector<uint8_t> truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    std::vector<uint8_t> badHeader = packed;
    badHeader[0] = 0x00;
    std::vector<uint8_t> badChecksum = packed;
    // A zlib stream ends with its checksum, so the data still decodes in full and only the final
    // comparison fails.
    badChecksum.back() ^= 0xFF;
    const Case cases[] = {
        {"truncated", truncated, 100000, COMPRESSION_CORRUPT},
        {"bad header", badHeader, 100000, COMPRESSION_CORRUPT},
        {"bad checksum", badChecksum, 100000, COMPRESSION_CORRUPT},
        {"garbage", Bytes("this is not zlib data at all"), 100000, COMPRESSION_CORRUPT},
        {"empty", {}, 100000, COMPRESSION_CORRUPT},
        {"output bound one byte short", packed, text.size() - 1, COMPRESSION_TOO_LARGE},
        {"output bound exact", packed, text.size(), COMPRESSION_OK},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        // Starts out filled, so an empty vector afterwards proves that a failure clears old
        // contents.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_EQ(Uncompress(c.input.data(), c.input.size(), out, c.iMax), c.iExpected) << c.pName;
        if (c.iExpected != COMPRESSION_OK) {
            EXPECT_TRUE(out.empty()) << c.pName;
            EXPECT_EQ(capture.Count(LOG_ERROR), 1u) << c.pName;
        }
    }
}

TEST(Compression, BoundStopsAHugeExpansion)
{
    const std::vector<uint8_t> zeros(8 * 1024 * 1024, 0);
    std::vector<uint8_t> packed, out;
    ASSERT_EQ(Compress(zeros.data(), zeros.size(), packed, 9), COMPRESSION_OK);
    LogCapture capture;
    // 8 MiB of zeros pack very small, so the input's size gives no warning; the 64 KiB bound has
    // to stop the output at 1/128 of the full length.
    EXPECT_EQ(Uncompress(packed.data(), packed.size(), out, 64 * 1024), COMPRESSION_TOO_LARGE);
    EXPECT_TRUE(out.empty());
}

TEST(Compression, FlippedBytesNeverCrashOrOverrun)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "split " + std::to_string(i * 7919 % 1000) + ";";
    std::vector<uint8_t> packed;
    ASSERT_EQ(Compress(text.data(), text.size(), packed, 1), COMPRESSION_OK);
    SetLogEcho(false);
    LogCapture capture;
    uint32_t seed = 777;
    for (int i = 0; i < 500; ++i) {
        std::vector<uint8_t> damaged = packed;
        // A fixed seed and wrapping unsigned arithmetic give the same 500 damaged inputs on every
        // run.
        seed = seed * 1664525u + 1013904223u;
        // Flips exactly one bit: the upper seed bits pick the byte, and a bit number of 3, for
        // example, gives the mask 0x08.
        damaged[(seed >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << ((seed >> 4) % 8));
        std::vector<uint8_t> out;
        const int iStatus = Uncompress(damaged.data(), damaged.size(), out, text.size());
        // No particular status is demanded. Whatever it is, the output stays within the bound, and
        // an error means no output.
        EXPECT_LE(out.size(), text.size());
        if (iStatus != COMPRESSION_OK) {
            EXPECT_TRUE(out.empty());
        }
    }
    // The echo setting is shared by the whole program, so it is put back for the tests that
    // follow.
    SetLogEcho(true);
}
