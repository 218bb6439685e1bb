// Input script lines: every field at the edge of its range is accepted, one past it is
// refused with the line's own warning, and refused lines leave nothing behind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/core/Log.h"
#include "platform/input/ScriptedInputSource.h"

using namespace Brenmor::Input;
using Brenmor::Core::LOG_WARNING;
using Brenmor::Core::LogCapture;

namespace {

struct GoodLine {
    const char* text;
    uint32_t uFrame;
    bool bControl;
    uint32_t uEvent;
    int iPlayer;
    int iFamily;
    int iControl;
    int32_t iValue;
};

// Values are event units, 32768 full scale; families are single bits 1..128; control codes
// 0..255; players 0..3.
const GoodLine kGoodLines[] = {
    {"0 100 32768", 0, false, 100, 0, 0, 0, 32768},
    {"0 100 -32768", 0, false, 100, 0, 0, 0, -32768},
    {"0 100 1.0", 0, false, 100, 0, 0, 0, 32768},
    {"0 100 -1.0", 0, false, 100, 0, 0, 0, -32768},
    {"0 100 0.5", 0, false, 100, 0, 0, 0, 16384},
    {"4294967295 100 1", 4294967295u, false, 100, 0, 0, 0, 1},
    {"7 100 1 3", 7, false, 100, 3, 0, 0, 1},
    {"7 100 1 0", 7, false, 100, 0, 0, 0, 1},
    {"7 0xFFFFFFFF 1", 7, false, 0xFFFFFFFFu, 0, 0, 0, 1},
    {"7 0x80000029 2", 7, false, 0x80000029u, 0, 0, 0, 2},
    {"7 Up 1", 7, false, 30, 0, 0, 0, 1},
    {"7 Down 1", 7, false, 31, 0, 0, 0, 1},
    {"7 Left 1", 7, false, 32, 0, 0, 0, 1},
    {"7 Right 1", 7, false, 33, 0, 0, 0, 1},
    {"7 Validate 1", 7, false, 34, 0, 0, 0, 1},
    {"7 Cancel 1", 7, false, 35, 0, 0, 0, 1},
    {"7 Secondary 1", 7, false, 41, 0, 0, 0, 1},
    {"7 control 1 0 1", 7, true, 0, 0, 1, 0, 1},
    {"7 control 128 255 -32768", 7, true, 0, 0, 128, 255, -32768},
    {"7 control 64 28 32768", 7, true, 0, 0, 64, 28, 32768},
    {"7 control 4 3 -0.25", 7, true, 0, 0, 4, 3, -8192},
    {"7 Validate 5 # a comment after the fields", 7, false, 34, 0, 0, 0, 5},
    {"010 0100 010 03", 10, false, 100, 3, 0, 0, 10}, // leading zeros are decimal, never octal
    {"08 control 08 010 09", 8, true, 0, 0, 8, 10, 9},
};

// Each line has one fault.
const char* const kBadLines[] = {
    "0 100 32769",            // value one past full scale
    "0 100 -32769",           // ... below it
    "0 100 1.01",             // fraction past 1
    "0 100 -1.01",            // ... below -1
    "0 100 1.0e999",          // fraction overflows
    "0 100 0.5x",             // trailing junk after a fraction
    "0 100 12abc",            // trailing junk
    "4294967296 100 1",       // frame past 32 bits
    "-1 100 1",               // negative frame
    "x 100 1",                // frame not a number
    "0 100 1 4",              // player past the last
    "0 100 1 -1",             // negative player
    "0 0x100000000 1",        // event past 32 bits
    "0 -1 1",                 // negative event
    "0 Banana 1",             // unknown event name
    "0 up 1",                 // names are case sensitive
    "0 100",                  // value missing
    "0 100 1 0 7",            // one field too many
    "0",                      // frame alone
    "0 control 256 0 1",      // family past 128
    "0 control 0 0 1",        // family 0
    "0 control 3 0 1",        // two families at once
    "0 control 1 256 1",      // control code past 255
    "0 control 1 -1 1",       // negative control code
    "0 control 1 0 32769",    // value past full scale
    "0 control 1 0",          // value missing
    "0 control 1 0 1 2",      // one field too many
    "0 type",                 // nothing to type
    "0 type A\\qB",           // an escape that is not one
    "0 type AB\\",            // a lone backslash at the end
    "0 Type Anna",            // names are case sensitive
};

void PrintTo(const GoodLine& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ScriptedGoodLineTest : public ::testing::TestWithParam<GoodLine> {};
class ScriptedBadLineTest : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(ScriptedGoodLineTest, IsReadWithItsFields)
{
    const GoodLine& c = GetParam();
    LogCapture log;
    ScriptedInputSource source;
    EXPECT_EQ(source.Parse(c.text, "good.txt"), 0);
    EXPECT_EQ(log.Count(LOG_WARNING), 0u);
    ASSERT_EQ(source.GetLines().size(), 1u);
    const ScriptedInputLine& line = source.GetLines()[0];
    EXPECT_EQ(line.uFrame, c.uFrame);
    EXPECT_EQ(line.bControl, c.bControl);
    EXPECT_EQ(line.iValue, c.iValue);
    if (c.bControl) {
        EXPECT_EQ(line.iFamily, c.iFamily);
        EXPECT_EQ(line.iControl, c.iControl);
    } else {
        EXPECT_EQ(line.uEvent, c.uEvent);
        EXPECT_EQ(line.iPlayer, c.iPlayer);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptedGoodLineTest, ::testing::ValuesIn(kGoodLines));

TEST_P(ScriptedBadLineTest, IsSkippedWithItsLineNumberAndText)
{
    // The damaged line sits third, after a comment and a blank line, between two good ones.
    const std::string sBad = GetParam();
    const std::string sText = "# header\n\n" + sBad + "\n9 100 7\n";
    LogCapture log;
    ScriptedInputSource source;
    EXPECT_EQ(source.Parse(sText, "bad.txt"), 1);
    EXPECT_TRUE(log.Contains("bad.txt:3: bad input line skipped: " + sBad, LOG_WARNING)) << sBad;
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    ASSERT_EQ(source.GetLines().size(), 1u);
    EXPECT_EQ(source.GetLines()[0].uFrame, 9u);
    EXPECT_EQ(source.GetLines()[0].iValue, 7);
    EXPECT_EQ(source.GetLines()[0].iSourceLine, 4);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptedBadLineTest, ::testing::ValuesIn(kBadLines));

// A type line's text runs to the end of the line: blanks inside kept, those around it not;
// "\\b" is the erase key, "\\\\" a backslash, and UTF-8 becomes UTF-16.
TEST(ScriptedInputSourceTest, TypeLinesKeepTheirTextToTheEndOfTheLine)
{
    struct Case {
        const char* pLine;
        std::u16string sText;
    };
    const Case kCases[] = {
        {"3 type Anna", u"Anna"},
        {"3 type Anna Lee", u"Anna Lee"},
        {"3 type \t  O'Neil-Smith  \r", u"O'Neil-Smith"},
        {"3 type Ann\\b\\bne", u"Ann\b\bne"}, // the erase keys are typed as they come
        {"3 type a\\\\b", u"a\\b"},
        {"3 type \xc3\x89mile", u"\u00c9mile"},
        {"3 type x # what follows is a comment", u"x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pLine);
        ScriptedInputSource source;
        ASSERT_EQ(source.Parse(c.pLine, "type.txt"), 0);
        ASSERT_EQ(source.GetLines().size(), 1u);
        const ScriptedInputLine& line = source.GetLines()[0];
        EXPECT_EQ(line.uFrame, 3u);
        EXPECT_TRUE(line.bText);
        EXPECT_FALSE(line.bControl);
        EXPECT_EQ(line.sText, c.sText);
    }
    ScriptedInputSource source;
    EXPECT_EQ(source.Parse("3 type A\xff\xfe" "B\n", "type.txt"), 1) << "bytes that are not UTF-8";
    EXPECT_EQ(source.Parse("3 type    # a comment only\n", "type.txt"), 1) << "nothing to type but a comment";
    EXPECT_TRUE(source.GetLines().empty());
}

TEST(ScriptedInputSourceTest, LinesRunInFrameOrderAndFileOrderWithinAFrame)
{
    ScriptedInputSource source;
    ASSERT_EQ(source.Parse("5 100 1\n2 100 2\n5 100 3\n2 100 4\n3 100 5\n", "order.txt"), 0);
    const uint32_t kFrames[] = {2, 2, 3, 5, 5};
    const int32_t kValues[] = {2, 4, 5, 1, 3};
    ASSERT_EQ(source.GetLines().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(source.GetLines()[i].uFrame, kFrames[i]) << i;
        EXPECT_EQ(source.GetLines()[i].iValue, kValues[i]) << i;
    }
    EXPECT_EQ(source.GetLastFrame(), 5u);
    source.Clear();
    EXPECT_EQ(source.GetLastFrame(), 0u);
}

TEST(ScriptedInputSourceTest, AMissingFileIsAnErrorAndLeavesNoLines)
{
    ScriptedInputSource source;
    ASSERT_EQ(source.Parse("1 100 1\n", "first.txt"), 0);
    LogCapture log;
    const std::string sPath = ::testing::TempDir() + "no_such_input_script.txt";
    EXPECT_EQ(source.LoadFile(sPath), 0x10000);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_TRUE(log.Contains(sPath + ": cannot open the input script", Brenmor::Core::LOG_ERROR));
}
