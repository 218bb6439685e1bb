#include "platform/core/WString.h"

#include <gtest/gtest.h>

using namespace Brenmor;
using namespace Brenmor::Core;

TEST(WString, Utf8RoundTrips)
{
    struct Case {
        const char* pUtf8;
        WString expected;
    };
    const Case cases[] = {
        {"", u""},
        {"Rally", u"Rally"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},                 // two-byte
        {"\xE2\x82\xAC 5", u"\u20AC 5"},                         // three-byte
        {"\xEF\xBF\xBF", u"\uFFFF"},                             // highest BMP
        {"\xF0\x9F\x9A\x97", WString{char16_t(0xD83D), char16_t(0xDE97)}}, // U+1F697: surrogate pair
        {"\xF4\x8F\xBF\xBF", WString{char16_t(0xDBFF), char16_t(0xDFFF)}}, // U+10FFFF
    };
    for (const Case& c : cases) {
        const WString wide = Utf8ToWide(c.pUtf8);
        EXPECT_EQ(wide, c.expected) << c.pUtf8;
        EXPECT_EQ(WideToUtf8(wide), c.pUtf8);
    }
}

TEST(WString, InvalidUtf8BecomesReplacementCharacters)
{
    const char16_t R = 0xFFFD;
    struct Case {
        std::string input;
        WString expected;
    };
    const Case cases[] = {
        {"a\x80z", {u'a', R, u'z'}},                  // lone continuation byte
        {"\xC3", {R}},                                // truncated at the end
        {"\xC3z", {R, u'z'}},                         // truncated before ASCII
        {"\xC0\xAF", {R, R}},                         // overlong slash
        {"\xE0\x80\xAF", {R, R, R}},                  // overlong three-byte
        {"\xED\xA0\x80", {R, R, R}},                  // encoded surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},           // above U+10FFFF
        {"\xF0\x9F\x9A", {R}},                        // truncated four-byte: one part
        {"\xFF\xFE", {R, R}},                         // bytes never valid
        {std::string("a\0b", 3), {u'a', 0, u'b'}},    // zero is a character like any other
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToWide(c.input), c.expected) << "case of " << c.input.size() << " bytes";
}

TEST(WString, UnpairedSurrogatesBecomeReplacementInUtf8)
{
    EXPECT_EQ(WideToUtf8(WString{char16_t(0xD83D)}), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf8(WString{char16_t(0xDE97), u'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(WideToUtf8(WString{char16_t(0xD83D), u'x'}), "\xEF\xBF\xBDx");
}

TEST(WString, AsciiForms)
{
    EXPECT_EQ(ConvertWideCharToASCII(u"Jos\u00E9"), "Jos?");
    EXPECT_EQ(ConvertASCIIToWideChar("Car 1"), u"Car 1");
    EXPECT_EQ(WideLength(u"abc"), 3u);
    EXPECT_EQ(WideLength(nullptr), 0u);
}

TEST(WSprintf, FormatsLikePrintfWithWideTexts)
{
    struct Case {
        WString actual;
        WString expected;
    };
    const char16_t* pName = u"Jos\u00E9";
    const Case cases[] = {
        {WSprintf(u"%d km/h", 120), u"120 km/h"},
        {WSprintf(u"%ls and %s", pName, "Ana"), u"Jos\u00E9 and Ana"},
        {WSprintf(u"%%%%Validate%%%% %ls", u"OK"), u"%%Validate%% OK"},
        {WSprintf(u"%05.1f|%-4d|%4d|%x", 3.14159, 7, 42, 255u), u"003.1|7   |  42|ff"},
        {WSprintf(u"%-6ls|%3ls|%.2ls", u"ab", u"x", u"wxyz"), u"ab    |  x|wx"},
        {WSprintf(u"%lld %u %c", -5000000000ll, 4000000000u, 'Q'), u"-5000000000 4000000000 Q"},
        {WSprintf(u"%dx%d", 1920, 1080), u"1920x1080"},
        {WSprintf(u"%ls", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {WSprintf(u"end %"), u"end %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf8(c.actual), WideToUtf8(c.expected));
}

TEST(WSprintf, BoundedFormTruncatesAndTerminates)
{
    char16_t buffer[6];
    EXPECT_EQ(WSnprintf(buffer, 6, u"%d-%d", 1234, 5678), 9);
    EXPECT_EQ(WString(buffer), u"1234-");
}

TEST(WString, RandomBytesNeverBreakTheRoundTrip)
{
    // Whatever bytes come in, the decoded text is valid UTF-16 and survives a round trip.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<char>(seed >> 24);
    };
    for (int i = 0; i < 3000; ++i) {
        std::string bytes(static_cast<size_t>(i % 23), '\0');
        for (char& c : bytes)
            c = next();
        const WString wide = Utf8ToWide(bytes);
        EXPECT_LE(wide.size(), bytes.size());
        EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
    }
}
