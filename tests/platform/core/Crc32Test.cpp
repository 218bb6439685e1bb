#include "platform/core/Crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Brenmor::Core;

TEST(Crc32, KnownVectors)
{
    struct Case {
        const char* pText;
        uint32_t uiExpected;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        // Case and trailing blanks matter: setting paths are hashed exactly.
        {"UNDEFINED SETTING ID", Crc32StringCompute(std::string("UNDEFINED SETTING ID"))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crc32StringCompute(c.pText), c.uiExpected) << c.pText;
        EXPECT_EQ(Crc32StringCompute(c.pText, std::char_traits<char>::length(c.pText)), c.uiExpected) << c.pText;
    }
    EXPECT_NE(Crc32StringCompute("Car.Va2Vehicle"), Crc32StringCompute("car.Va2Vehicle"));
    EXPECT_NE(Crc32StringCompute("Loop"), Crc32StringCompute("Loop "));
    EXPECT_EQ(Crc32StringCompute(static_cast<const char*>(nullptr)), 0u);
}

TEST(Crc32, CoversEmbeddedZeroBytesAndRunningUpdate)
{
    const unsigned char data[] = {'a', 0, 'b', 0xFF};
    EXPECT_NE(Crc32StringCompute(data, 4), Crc32StringCompute("a"));
    const uint32_t whole = Crc32StringCompute("123456789");
    EXPECT_EQ(Crc32Update(Crc32Update(0, "1234", 4), "56789", 5), whole);
}

// Long blocks (a save is megabytes), at every alignment and with lengths that are not a
// multiple of any word size, against the checksum worked out bit by bit from its definition;
// split anywhere, the running update gives the same value.
TEST(Crc32, LongBlocksMatchTheBitwiseDefinition)
{
    const auto bitwise = [](const unsigned char* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        }
        return c ^ 0xFFFFFFFFu;
    };
    std::vector<unsigned char> data((1u << 20) + 64);
    uint32_t x = 12345u;
    for (unsigned char& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 23);
    }
    const size_t lengths[] = {15, 16, 17, 255, 4099, (1u << 20) + 13};
    for (size_t uOffset = 0; uOffset < 8; ++uOffset) {
        for (size_t uLength : lengths) {
            const unsigned char* p = data.data() + uOffset;
            const uint32_t uExpected = bitwise(p, uLength);
            EXPECT_EQ(Crc32StringCompute(p, uLength), uExpected) << uOffset << " " << uLength;
            const size_t uSplit = uLength / 3 + uOffset;
            EXPECT_EQ(Crc32Update(Crc32Update(0, p, uSplit), p + uSplit, uLength - uSplit), uExpected)
                << uOffset << " " << uLength;
        }
    }
}
