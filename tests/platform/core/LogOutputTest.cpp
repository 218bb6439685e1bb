// The log's text outputs: one message on one line whatever it holds, bursts cut and
// counted, long messages cut. Checked on the log file the program writes.
#include "platform/core/Log.h"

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
