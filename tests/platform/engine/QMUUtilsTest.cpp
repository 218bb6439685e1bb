// The race screens' time text: minutes, seconds and milliseconds, each zero-padded.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/QMUUtils.h"

TEST(QMUUtilsFormatTimeMs, MinutesSecondsAndMillisecondsArePadded)
{
    struct Case {
        int iTimeMs;
        const char* pExpected;
    };
    const Case kCases[] = {
        {0, "00'00\"000"},          // the zero time shown before a race
        {-1, "00'00\"000"},         // a running time before the start
        {7, "00'00\"007"},
        {59999, "00'59\"999"},      // the last millisecond before a minute
        {60000, "01'00\"000"},
        {247006, "04'07\"006"},
        {5999999, "99'59\"999"},
        {6000000, "100'00\"000"},   // past 99 minutes the minutes widen
        {2147483647, "35791'23\"647"}, // the largest time: the longest text
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(QMUUtils::FormatTimeMs(c.iTimeMs), c.pExpected) << c.iTimeMs;
        // the same text written in place, with its length
        char acText[QMUUtils::kTimeTextSize];
        EXPECT_EQ(QMUUtils::FormatTimeMs(c.iTimeMs, acText), std::string(c.pExpected).size()) << c.iTimeMs;
        EXPECT_STREQ(acText, c.pExpected) << c.iTimeMs;
    }
}
