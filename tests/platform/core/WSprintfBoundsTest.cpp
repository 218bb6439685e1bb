/*
 * Exercises the limit that WSprintf sets on field widths and precisions, from the largest accepted
 * value to ones that overflow an int. Table rows pair a deferred format call with the text it must
 * give and the start of the error it must log, and one loop runs them, each under its own log
 * capture. A refused conversion appears in the output as written, still takes its arguments, and
 * logs one error.
 */
#include "platform/core/Log.h"
#include "platform/core/WString.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace Brenmor;

namespace {

// The parentheses matter: braces would select the initializer-list constructor instead of count
// and character.
WString Spaces(size_t uCount) { return WString(uCount, u' '); }

} // namespace

TEST(WSprintfBounds, WidthsAndPrecisionsAreBoundedOnBothSides)
{
    // the largest field a format may ask for is 1024 units; one more is refused
    ASSERT_EQ(kMaxFieldWidth, 1024);
    struct Case {
        const char* pName;
        // Deferred, so that the call runs while the row's LogCapture exists; a finished string
        // would have logged during the building of the table.
        std::function<WString()> format;
        WString expected;
        const char* pLogged; // the refusal logged, or null when the conversion is taken
    };
    // A second conversion after a refused one shows that the arguments stay in step: with 1025,
    // u"a" and 4, the refused "%*ls" takes both the width and the text, so "%d" prints 4.
    const Case cases[] = {
        {"largest width of a character", [] { return WSprintf(u"%1024c", 'x'); }, Spaces(1023) + u"x", nullptr},
        {"smallest refused width of a character", [] { return WSprintf(u"%1025c|%d", 'x', 7); }, u"%1025c|7",
         "Format \"%1025c\" asks for a width or precision above 1024; printed as written"},
        {"a width of gigabytes", [] { return WSprintf(u"[%999999999c]", 'x'); }, u"[%999999999c]",
         "Format \"%999999999c\" asks for"},
        {"a width past the int range", [] { return WSprintf(u"%99999999999d|%d", 1, 2); }, u"%99999999999d|2",
         "Format \"%99999999999d\" asks for"},
        {"a width that wraps a 32-bit int round to 1", [] { return WSprintf(u"%4294967297d", 7); }, u"%4294967297d",
         "Format \"%4294967297d\" asks for"},
        {"largest width of a number, past any fixed buffer", [] { return WSprintf(u"%1024d", 7); },
         Spaces(1023) + u"7", nullptr},
        {"smallest refused width of a number", [] { return WSprintf(u"%-1025d|%s", 7, "ok"); }, u"%-1025d|ok",
         "Format \"%-1025d\" asks for"},
        {"largest precision", [] { return WSprintf(u"%.1024f", 0.5); }, u"0.5" + WString(1023, u'0'), nullptr},
        {"smallest refused precision", [] { return WSprintf(u"%.1025f|%d", 0.5, 3); }, u"%.1025f|3",
         "Format \"%.1025f\" asks for"},
        {"precision past the int range on a text", [] { return WSprintf(u"%.99999999999s|%ls", "abc", u"d"); },
         u"%.99999999999s|d", "Format \"%.99999999999s\" asks for"},
        {"largest star width", [] { return WSprintf(u"%*ls", 1024, u"a"); }, Spaces(1023) + u"a", nullptr},
        {"smallest refused star width", [] { return WSprintf(u"%*ls|%d", 1025, u"a", 4); }, u"%*ls|4",
         "Format \"%*ls\" asks for"},
        {"the most negative star width", [] { return WSprintf(u"%*d|%d", INT_MIN, 1, 5); }, u"%*d|5",
         "Format \"%*d\" asks for"},
        {"smallest refused star precision", [] { return WSprintf(u"%.*s|%d", 1025, "abc", 6); }, u"%.*s|6",
         "Format \"%.*s\" asks for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Core::LogCapture capture;
        const WString actual = c.format();
        // A wrong row can be over a thousand units long, so the length is compared separately and
        // the printed text is cut to 80 units.
        EXPECT_EQ(actual.size(), c.expected.size());
        EXPECT_TRUE(actual == c.expected) << Core::WideToUtf8(actual.substr(0, 80));
        if (c.pLogged) {
            EXPECT_EQ(capture.Count(Core::LOG_ERROR), 1u);
            EXPECT_TRUE(capture.Contains(c.pLogged, Core::LOG_ERROR));
        } else {
            EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
        }
    }
}
