/*
 * Pins down the conversions between UTF-8 and UTF-16 and the printf-like formatting into UTF-16
 * strings. The conversion tests cover valid text, malformed bytes, unpaired surrogates and
 * pseudo-random input, where bad input turns into U+FFFD rather than failing. The formatting tests
 * compare WSprintf results through WideToUtf8, which makes failures readable, and check that
 * WSnprintf returns the full length while writing no more than the count allows.
 */
#include "platform/core/WString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace Brenmor;
using namespace Brenmor::Core;

TEST(WString, Utf8RoundTrips)
{
    struct Case {
        const char* pUtf8;
        WString expected;
    };
    // The surrogate pairs follow from the code point less 0x10000: U+1F697 leaves 0xF697, whose
    // upper bits 0x3D give 0xD83D and whose lower ten bits 0x297 give 0xDE97.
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
    // A sequence cut short yields one U+FFFD for the part that was still valid, so F0 9F 9A gives
    // one. Where the second byte can never follow the first, as in E0 80 or ED A0, the bytes are
    // replaced one by one. The row with a zero passes its length, because a plain literal would
    // end at the zero.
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
    // A high surrogate at the end, a low one without a high before it, and a high one followed by
    // an ordinary character: the last two must keep the x.
    EXPECT_EQ(WideToUtf8(WString{char16_t(0xD83D)}), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf8(WString{char16_t(0xDE97), u'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(WideToUtf8(WString{char16_t(0xD83D), u'x'}), "\xEF\xBF\xBDx");
}

TEST(WString, AsciiForms)
{
    // A character outside ASCII becomes one question mark, so the length in units is kept here.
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
    // The result is the length of the whole text, "1234-5678" with 9 units, although the buffer
    // takes 5 and the closing zero. A caller can detect truncation by a result that is not below
    // the count.
    EXPECT_EQ(WSnprintf(buffer, 6, u"%d-%d", 1234, 5678), 9);
    EXPECT_EQ(WString(buffer), u"1234-");
}

TEST(WString, RandomBytesNeverBreakTheRoundTrip)
{
    // Whatever bytes come in, the decoded text is valid UTF-16 and survives a round trip.
    uint32_t seed = 12345;
    // The fixed seed makes a failure repeatable. The top byte is taken because the low bits of
    // such a generator repeat after short periods.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<char>(seed >> 24);
    };
    // Lengths run from 0 to 22, so empty input and sequences cut off at the end both occur.
    for (int i = 0; i < 3000; ++i) {
        std::string bytes(static_cast<size_t>(i % 23), '\0');
        for (char& c : bytes)
            c = next();
        const WString wide = Utf8ToWide(bytes);
        // No input byte may produce more than one unit: a four-byte sequence gives two, and a
        // malformed byte at most one U+FFFD.
        EXPECT_LE(wide.size(), bytes.size());
        // The comparison starts from the decoded text, not the bytes, since replacement changes
        // those: a lone 0x80 comes back as EF BF BD.
        EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
    }
}

TEST(WSprintf, LengthModifiersStarsAndOddConversions)
{
    struct Case {
        const char* pName;
        WString actual;
        WString expected;
    };
    // Passed to %n below; the value must still be 99 afterwards, as that conversion takes the
    // pointer but stores nothing through it.
    int iWritten = 99;
    // The wrapped values are remainders: 70000 - 65536 = 4464, 200 - 256 = -56 and 300 - 256 = 44.
    // The size 4294967296 is 2 to the 32nd, which would print as 0 if cut to 32 bits. 2.25 lies
    // exactly between 2.2 and 2.3 and rounds to the even digit.
    const Case cases[] = {
        {"short wraps", WSprintf(u"%hd %hu", 70000, 70000), u"4464 4464"},
        {"char wraps", WSprintf(u"%hhd %hhu", 200, 300), u"-56 44"},
        {"long", WSprintf(u"%ld %lu", -7l, 7ul), u"-7 7"},
        {"size", WSprintf(u"%zu|%zx", size_t(4294967296ull), size_t(255)), u"4294967296|ff"},
        {"other bases", WSprintf(u"%i %o %X %#x", -3, 8u, 0xABCu, 16u), u"-3 10 ABC 0x10"},
        {"signs", WSprintf(u"%+d % d %+d", 5, 5, -5), u"+5  5 -5"},
        {"star width", WSprintf(u"[%*d]", 5, 42), u"[   42]"},
        {"negative star width pads right", WSprintf(u"[%*d]", -5, 42), u"[42   ]"},
        {"star width on a text", WSprintf(u"[%*ls]", -4, u"ab"), u"[ab  ]"},
        {"star precision", WSprintf(u"[%.*f]", 2, 2.5), u"[2.50]"},
        {"negative star precision is none", WSprintf(u"[%.*s]", -1, "abc"), u"[abc]"},
        {"precision cuts a narrow text", WSprintf(u"[%.2s]", "abc"), u"[ab]"},
        {"zero precision", WSprintf(u"[%.0s]", "abc"), u"[]"},
        {"wide S", WSprintf(u"%S!", u"\u00E9t\u00E9"), u"\u00E9t\u00E9!"},
        {"narrow text is UTF-8", WSprintf(u"%s", "\xC3\xA9"), u"\u00E9"},
        {"null narrow text", WSprintf(u"%s", static_cast<const char*>(nullptr)), u"(null)"},
        {"padded character", WSprintf(u"[%3c|%-3c]", 'a', 'b'), u"[  a|b  ]"},
        {"exponent", WSprintf(u"%.2e %G", 12345.678, 0.5), u"1.23e+04 0.5"},
        {"long double", WSprintf(u"%.1Lf", 2.25L), u"2.2"},
        {"unknown conversion kept", WSprintf(u"a%yb%d", 3), u"a%yb3"},
        {"n writes nothing and takes its argument", WSprintf(u"x%ny%d", &iWritten, 4), u"xy4"},
        {"percent after flags", WSprintf(u"%-5%|"), u"%-5%|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf8(c.actual), WideToUtf8(c.expected)) << c.pName;
    EXPECT_EQ(iWritten, 99);
    // A null format gives an empty string.
    EXPECT_EQ(WSprintf(nullptr), u"");
}

TEST(WSprintf, BoundedFormAtEveryEdge)
{
    struct Case {
        size_t uCount;
        WString expected;
    };
    // "abcd" is 4 units: 5 fit it with its zero, 4 keep 3 units, 1 only the zero.
    const Case cases[] = {{8, u"abcd"}, {5, u"abcd"}, {4, u"abc"}, {2, u"a"}, {1, u""}};
    for (const Case& c : cases) {
        char16_t buffer[8];
        // The filler makes a write past the count visible, and also any zero padding after the
        // terminator.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(WSnprintf(buffer, c.uCount, u"%ls", u"abcd"), 4) << c.uCount;
        EXPECT_EQ(WString(buffer), c.expected) << c.uCount;
        // Starts just behind the terminator: for a count of 4 the text takes units 0 to 2 and the
        // zero unit 3, so units 4 to 7 must still hold the filler.
        for (size_t i = c.expected.size() + 1; i < 8; ++i)
            EXPECT_EQ(buffer[i], u'#') << "written past the count " << c.uCount << " at " << i;
    }
    char16_t untouched = u'#';
    // With a count of 0 not even the terminator is written, so the call can measure a text first;
    // the buffer may then be null.
    EXPECT_EQ(WSnprintf(&untouched, 0, u"%d", 12345), 5);
    EXPECT_EQ(untouched, u'#');
    EXPECT_EQ(WSnprintf(nullptr, 0, u"%d", 12345), 5);
}
