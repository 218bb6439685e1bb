// The log's text outputs: one message on one line whatever it holds, bursts cut and
// counted, repeats folded, long messages cut. Checked on the log file the program writes.
#include "platform/core/Log.h"
#include "platform/core/LogFold.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Brenmor::Core;

namespace {

// Logs into a fresh file of the temporary folder with the stderr echo off; Lines() reads
// the file back once the log lets go of it.
class LogFileScope {
public:
    LogFileScope()
        : m_path(std::filesystem::temp_directory_path() /
                 ("qor_log_output_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log"))
    {
        SetLogEcho(false);
        EXPECT_TRUE(SetLogFile(m_path.string()));
    }
    ~LogFileScope()
    {
        SetLogFile("");
        SetLogEcho(true);
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    std::vector<std::string> Lines()
    {
        SetLogFile(""); // writes a pending count line, closes the file
        std::ifstream in(m_path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string sLine; std::getline(in, sLine);)
            lines.push_back(sLine);
        return lines;
    }

private:
    std::filesystem::path m_path;
};

void LogWarningFromOnePlace(int i) { QMU_LOG_FN(LOG_WARNING, 0, "Parser", "bad line %d skipped", i); }
void LogInfoFromOnePlace(const char* pText) { QMU_LOG_FN(LOG_INFO, 0, "Loader", "%s", pText); }

} // namespace

TEST(LogOutput, EscapeKeepsTextAndUtf8AndEscapesEverythingElse)
{
    struct Case {
        std::string sInput;
        std::string sExpected;
    };
    const Case cases[] = {
        {"plain text, 100% (ok) \\ path", "plain text, 100% (ok) \\ path"},
        {"two\nlines", "two\\nlines"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {"\x1b[31mred", "\\x1b[31mred"},              // a terminal escape stays inert
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"}, // é € emoji
        {"lone \x80 byte", "lone \\x80 byte"},
        {"cut \xc3", "cut \\xc3"},                   // sequence cut by the end
        {"\xc3(", "\\xc3("},                         // lead byte without continuation
        {"\xc0\xaf", "\\xc0\\xaf"},                  // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},         // surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // past U+10FFFF
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},           // C1 control (CSI)
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeLogText(c.sInput), c.sExpected) << c.sExpected;
}

TEST(LogOutput, EachMessageIsOneLineInTheFile)
{
    LogFileScope scope;
    QMU_LOG_FN(LOG_ERROR, 0, "Lua", "chunk said: %s", "RAN");          // no newline of its own
    QMU_LOG_FN(LOG_WARNING, 0, "Reader", "line\nwith\r\nbreaks\n");     // newlines inside
    QMU_LOG_FN(LOG_INFO, 0, "Reader", "bytes \x01\x1b\xff from a file"); // raw bytes
    const std::vector<std::string> lines = scope.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[error] Lua: chunk said: RAN");
    EXPECT_EQ(lines[1], "[warning] Reader: line\\nwith\\r\\nbreaks\\n");
    EXPECT_EQ(lines[2], "[info] Reader: bytes \\x01\\x1b\\xff from a file");
}

TEST(LogOutput, BurstsAreCutAndCountedButSinksSeeEverything)
{
    LogCapture capture;
    LogFileScope scope;
    for (int i = 1; i <= 200; ++i)
        LogWarningFromOnePlace(i); // a damaged file: one warning per record, each different
    QMU_LOG_FN(LOG_WARNING, 0, "Elsewhere", "after the burst");
    for (int i = 0; i < 3; ++i)
        LogInfoFromOnePlace("same text");
    for (int i = 0; i < 7; ++i)
        LogInfoFromOnePlace("same text"); // still the same burst: 10 in all
    LogInfoFromOnePlace("new text");
    const std::vector<std::string> lines = scope.Lines();
    const std::vector<std::string> expected = {
        "[warning] Parser: bad line 1 skipped",
        "[warning] Parser: bad line 2 skipped",
        "[warning] Parser: bad line 3 skipped",
        "[warning] Parser: bad line 4 skipped",
        "[warning] Parser: bad line 5 skipped",
        "[warning] Parser: ... 195 more like the line above, not shown",
        "[warning] Elsewhere: after the burst",
        "[info] Loader: same text",
        "[info] Loader: same text",
        "[info] Loader: same text",
        "[info] Loader: same text",
        "[info] Loader: same text",
        "[info] Loader: ... 5 more like the line above, not shown",
        "[info] Loader: new text",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(capture.Count(LOG_WARNING), 201u);
    EXPECT_EQ(capture.Count(LOG_INFO), 11u);
}

TEST(LogOutput, InfoLinesWithDifferentTextsFromOnePlaceAreAllWritten)
{
    // shut-down lists every object it destroys from one line of code: none may go missing
    LogFileScope scope;
    const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const char* pName : names)
        LogInfoFromOnePlace(pName);
    EXPECT_EQ(scope.Lines().size(), std::size(names));
}

TEST(LogOutput, PendingCountIsWrittenWhenTheLogCloses)
{
    LogFileScope scope;
    for (int i = 0; i < 9; ++i)
        LogWarningFromOnePlace(i);
    const std::vector<std::string> lines = scope.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.back(), "[warning] Parser: ... 4 more like the line above, not shown");
}

TEST(LogOutput, LongMessageIsCutWithACount)
{
    LogFileScope scope;
    const std::string sLong(10000, 'x');
    QMU_LOG_FN(LOG_WARNING, 0, "Reader", "%s", sLong.c_str());
    const std::vector<std::string> lines = scope.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string sPrefix = "[warning] Reader: ";
    EXPECT_EQ(lines[0], sPrefix + std::string(4096, 'x') + "... (5904 more bytes)");
}

TEST(LogOutput, AMessageFromALambdaNamesItsFileNotOperatorCall)
{
    LogFileScope scope;
    auto fail = [](const char* pWhat) { QMU_LOG(LOG_ERROR, 0, "mesh: %s", pWhat); };
    fail("bad vertex");
    const std::vector<std::string> lines = scope.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[error] LogOutputTest.cpp: mesh: bad vertex");
}

// ---- the repeat fold ----------------------------------------------------------------------

namespace {

// The log's clock at a known time for the fold's windows, back at 0 afterwards.
class ClockAt {
public:
    explicit ClockAt(double dSeconds) { SetLogClock(dSeconds); }
    ~ClockAt() { SetLogClock(0.0); }
};

struct Folded {
    size_t uShown = 0;   // lines of the shape written as they are
    uint64_t uTold = 0;  // lines counted by the summaries
    size_t uSummaries = 0;
    std::vector<std::string> lines;
};

// Reads what the file shows of the lines whose text begins with sBegin (their function's).
Folded ReadFolded(const std::vector<std::string>& lines, const std::string& sFunction, const std::string& sBegin)
{
    Folded folded;
    const std::string sShown = "] " + sFunction + ": " + sBegin;
    const std::string sSummary = "] " + sFunction + ": ... repeated ";
    for (const std::string& sLine : lines) {
        if (sLine.find(sShown) != std::string::npos) {
            ++folded.uShown;
        } else if (const size_t uAt = sLine.find(sSummary); uAt != std::string::npos) {
            ++folded.uSummaries;
            folded.uTold += std::stoull(sLine.substr(uAt + sSummary.size()));
        }
        folded.lines.push_back(sLine);
    }
    return folded;
}

void LogIdle(int iSecond)
{
    QMU_LOG_FN(LOG_INFO, 0, "Monitor", "car %d s: 0.0 km/h, gear N, at 12.50 -3.00 0.40", iSecond);
}
// (an information line: warnings from one place in a row are already cut as a burst)
void LogRefusal(int i) { QMU_LOG_FN(LOG_INFO, 0, "Peer", "refused message %d of %d bytes", i, 40 + (i % 7)); }

} // namespace

TEST(LogFold, ShapeMasksEachNumber)
{
    struct Case {
        const char* pText;
        const char* pShape;
    };
    const Case cases[] = {
        {"car 12 s: 0.0 km/h", "car # s: # km/h"},
        {"finish: stage time 3:47.416", "finish: stage time #"}, // a clock is one number
        {"from 10.0.0.2:4000 refused", "from # refused"},        // so is an address
        {"at -5.5 12.00, 3 wheels", "at # #, # wheels"},
        {"x-5 and 1,200 kg", "x-# and # kg"},                    // a minus after a letter is no sign
        {"FI_STAGE01 loaded", "FI_STAGE# loaded"},
        {"end. 5.", "end. #."},                                  // a dot after a number ends it
        {"no number here", "no number here"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogLineShape(c.pText), c.pShape) << c.pText;
}

TEST(LogFold, LinesAlikeButForOneNumberAreHeldAfterTheirCountInARow)
{
    ClockAt clock(0.0);
    // (lines offered, lines written as they are): at, just inside and just outside the count
    struct Case {
        unsigned uOffered;
        size_t uShown;
    };
    const Case cases[] = {
        {kLogStillLines, kLogStillLines},
        {kLogStillLines + 1, kLogStillLines + 1}, // the first line and kLogStillLines alike after it
        {kLogStillLines + 2, kLogStillLines + 1},
        {kLogStillLines + 12, kLogStillLines + 1},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        Folded folded;
        {
            LogFileScope scope;
            for (unsigned i = 0; i < c.uOffered; ++i)
                LogIdle(static_cast<int>(i));
            folded = ReadFolded(scope.Lines(), "Monitor", "car ");
        }
        EXPECT_EQ(folded.uShown, c.uShown) << c.uOffered;
        EXPECT_EQ(folded.uShown + folded.uTold, c.uOffered) << "every line is shown or counted";
        EXPECT_EQ(capture.Count(LOG_INFO), c.uOffered) << "sinks see every line";
    }
}

TEST(LogFold, AValueAtRestThatFlipsTheSignOfItsZeroIsStill)
{
    ClockAt clock(0.0);
    Folded folded;
    {
        LogFileScope scope;
        for (int i = 0; i < 100; ++i) // the idle car's speed and place jitter around zero by their sign
            QMU_LOG_FN(LOG_INFO, 0, "Monitor", "car %d s: %s km/h, at %s 12.00", i, i % 3 ? "0.0" : "-0.0",
                       i % 2 ? "-0.00" : "0.00");
        folded = ReadFolded(scope.Lines(), "Monitor", "car ");
    }
    EXPECT_EQ(folded.uShown, kLogStillLines + 1);
    EXPECT_EQ(folded.uShown + folded.uTold, 100u);
}

TEST(LogFold, AHeldLineThatChangesMoreIsShownAfterTheCountOfTheHeldOnes)
{
    ClockAt clock(0.0);
    LogFileScope scope;
    for (int i = 0; i < 40; ++i)
        LogIdle(i);
    QMU_LOG_FN(LOG_INFO, 0, "Monitor", "car %d s: 35.0 km/h, gear N, at 14.50 -3.00 0.40", 40); // it drives off
    const std::vector<std::string> lines = scope.Lines();
    ASSERT_EQ(lines.size(), kLogStillLines + 1 + 1 + 1);
    EXPECT_EQ(lines[kLogStillLines + 1],
              "[info] Monitor: ... repeated 9 times (numbers aside), not shown; the last: car 39 s: 0.0 km/h, gear N, "
              "at 12.50 -3.00 0.40");
    EXPECT_EQ(lines.back(), "[info] Monitor: car 40 s: 35.0 km/h, gear N, at 14.50 -3.00 0.40");
}

TEST(LogFold, AnIdleLineOverALongRunAddsLinesWithTheLogarithmOfItsLength)
{
    ClockAt clock(0.0);
    // a day of an idle screen's once-a-second line, a second of engine clock each
    Folded folded;
    {
        LogFileScope scope;
        for (int i = 0; i < 86400; ++i) {
            SetLogClock(static_cast<double>(i));
            LogIdle(i);
        }
        folded = ReadFolded(scope.Lines(), "Monitor", "car ");
    }
    EXPECT_EQ(folded.uShown, kLogStillLines + 1);
    EXPECT_EQ(folded.uShown + folded.uTold, 86400u);
    EXPECT_LE(folded.lines.size(), kLogStillLines + 1 + 20) << "held lines told at 10, 20, 40 ... and at the end";
}

TEST(LogFold, AFloodOfOneShapeIsCutAtTheWindowsCount)
{
    ClockAt clock(0.0);
    // refusals each unlike the one before in two numbers, all within one window: at, just
    // inside and just outside the window's count
    struct Case {
        unsigned uOffered;
        size_t uShown;
    };
    const Case cases[] = {
        {kLogRepeatWindowLines - 1, kLogRepeatWindowLines - 1},
        {kLogRepeatWindowLines, kLogRepeatWindowLines},
        {kLogRepeatWindowLines + 1, kLogRepeatWindowLines},
        {638065, kLogRepeatWindowLines},
    };
    for (const Case& c : cases) {
        Folded folded;
        {
            LogFileScope scope;
            for (unsigned i = 0; i < c.uOffered; ++i)
                LogRefusal(static_cast<int>(i));
            folded = ReadFolded(scope.Lines(), "Peer", "refused ");
        }
        EXPECT_EQ(folded.uShown, c.uShown) << c.uOffered;
        EXPECT_EQ(folded.uShown + folded.uTold, c.uOffered) << c.uOffered;
        EXPECT_LE(folded.uSummaries, 20u) << c.uOffered;
    }
}

TEST(LogFold, AFloodIsHeldUntilAWindowIsQuietAgain)
{
    ClockAt clock(0.0);
    LogFileScope scope;
    int i = 0;
    for (; i < 150; ++i) // the first window floods
        LogRefusal(i);
    SetLogClock(kLogRepeatWindowSeconds - 0.01); // still the first window
    LogRefusal(i++);
    SetLogClock(kLogRepeatWindowSeconds);        // the second: still held, though only a few come
    for (int n = 0; n < 5; ++n)
        LogRefusal(i++);
    SetLogClock(2 * kLogRepeatWindowSeconds);    // the third, after a quiet window: shown again
    LogRefusal(i++);
    const Folded folded = ReadFolded(scope.Lines(), "Peer", "refused ");
    EXPECT_EQ(folded.uShown, kLogRepeatWindowLines + 1u);
    EXPECT_EQ(folded.uShown + folded.uTold, static_cast<size_t>(i));
    EXPECT_EQ(folded.lines.back(), "[info] Peer: refused message 156 of 42 bytes");
}

TEST(LogFold, AWindowAtItsCountLetsTheNextOneShowItsLines)
{
    ClockAt clock(0.0);
    LogFileScope scope;
    int i = 0;
    for (; i < static_cast<int>(kLogRepeatWindowLines); ++i)
        LogRefusal(i);
    SetLogClock(kLogRepeatWindowSeconds);
    LogRefusal(i++);
    const Folded folded = ReadFolded(scope.Lines(), "Peer", "refused ");
    EXPECT_EQ(folded.uShown, kLogRepeatWindowLines + 1u);
    EXPECT_EQ(folded.uSummaries, 0u);
}

TEST(LogFold, ManyShapesAtOnceStayFollowedWithinTheirBound)
{
    // more distinct shapes than the fold follows: every line is still shown or counted, and a
    // flood among them is still cut
    ClockAt clock(0.0);
    Folded flood;
    size_t uLines = 0;
    {
        LogFileScope scope;
        for (size_t n = 0; n < 3 * kLogRepeatShapes; ++n) {
            std::string sName;
            for (size_t v = n + 1; v > 0; v /= 26)
                sName += static_cast<char>('a' + v % 26);
            QMU_LOG_FN(LOG_INFO, 0, "Loader", "loaded %s", sName.c_str());
            LogRefusal(static_cast<int>(n));
        }
        const std::vector<std::string> lines = scope.Lines();
        uLines = lines.size();
        flood = ReadFolded(lines, "Peer", "refused ");
    }
    EXPECT_EQ(flood.uShown, kLogRepeatWindowLines);
    EXPECT_EQ(flood.uShown + flood.uTold, 3 * kLogRepeatShapes);
    EXPECT_LE(uLines, 3 * kLogRepeatShapes + kLogRepeatWindowLines + 20);
}

TEST(LogFold, ALogThatCannotBeWrittenSaysWhy)
{
    SetLogEcho(false);
    ASSERT_TRUE(SetLogFile("/dev/full")); // every write: no space left
    EXPECT_EQ(GetLogFileError(), "");
    QMU_LOG_FN(LOG_INFO, 0, "Run", "a line the disk has no room for");
    const std::string sError = GetLogFileError();
    SetLogFile("");
    SetLogEcho(true);
    EXPECT_NE(sError.find("the log file /dev/full could not be written (No space left on device)"), std::string::npos)
        << sError;
    EXPECT_EQ(GetLogFileError(), "") << "a new log file starts without the old one's failure";
}
