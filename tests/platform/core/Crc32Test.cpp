#include "platform/core/Crc32.h"

#include <gtest/gtest.h>

#include <string>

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
