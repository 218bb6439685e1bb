// What the program checks before start-up, what its help promises, and how its run loop
// counts frames and level loads for the exit status and the terminal summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/EngineCommandLine.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"

using namespace Brenmor::Game;
namespace fs = std::filesystem;

namespace {

// A scratch folder with an empty folder, a non-empty folder and a file in it.
class ScratchFolders {
public:
    // The folder carries the name of the running test, so tests with different names do not share
    // files. What an aborted run left behind is removed first, since a stray file in "empty" would
    // spoil the empty-folder case.
    ScratchFolders()
        : m_root(fs::temp_directory_path() /
                 ("qor_command_line_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "empty");
        fs::create_directories(m_root / "data");
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the test body starts. It is there to make "data" non-empty, which Check asks for.
        std::ofstream(m_root / "data" / "something.txt") << "x";
        std::ofstream(m_root / "input.txt") << "1 Validate 0\n";
    }
    ~ScratchFolders()
    {
        // The error code form does not throw when a file cannot be removed; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // The path need not exist: "nope" and "nope.txt" are used as the missing ones.
    std::string Path(const char* pName) const { return (m_root / pName).string(); }

private:
    fs::path m_root;
};

} // namespace

// Leaving out --frames and asking for 0 frames must stay distinct, so the default is the marker
// kUntilQuit and not 0.
TEST(EngineCommandLine, FramesDefaultToUntilQuitAndZeroIsAllowed)
{
    std::string sError;
    EngineCommandLine none;
    const char* argvNone[] = {"qor", "--data", "d", "--user", "u"};
    // The first argument counts the array with the program name in it; it must be changed along
    // with the array.
    ASSERT_TRUE(none.Parse(5, argvNone, sError)) << sError;
    EXPECT_EQ(none.uFrames, EngineCommandLine::kUntilQuit);

    EngineCommandLine zero;
    const char* argvZero[] = {"qor", "--frames", "0"};
    ASSERT_TRUE(zero.Parse(3, argvZero, sError)) << sError;
    EXPECT_EQ(zero.uFrames, 0u);
}

// --editor takes no value: the option after it is still read, and a run without it has no editor.
TEST(EngineCommandLine, TheEditorSwitchTakesNoValue)
{
    std::string sError;
    EngineCommandLine plain;
    const char* argvPlain[] = {"qor", "--data", "d", "--user", "u"};
    ASSERT_TRUE(plain.Parse(5, argvPlain, sError)) << sError;
    EXPECT_FALSE(plain.bEditor);

    // A second object, so the frame count and the switch come from this command line alone.
    EngineCommandLine editor;
    const char* argvEditor[] = {"qor", "--editor", "--frames", "12"};
    ASSERT_TRUE(editor.Parse(4, argvEditor, sError)) << sError;
    EXPECT_TRUE(editor.bEditor);
    EXPECT_EQ(editor.uFrames, 12u);
}

// The fields are filled directly, without Parse, so the test covers Check alone. Mistakes in the
// options give the usage status; a data folder that is missing, is a file or is empty gives the
// data status.
TEST(EngineCommandLine, CheckSortsBadPathsIntoUsageAndDataErrors)
{
    ScratchFolders folders;
    struct Case {
        const char* pName;
        std::string sData;
        std::string sUser;
        std::string sInput;
        int iExpected;
        const char* pErrorHas; // part of the one-line message
    };
    // An empty sInput means that no input file was asked for, so it is not an error, while an
    // empty data or user folder is.
    const Case cases[] = {
        {"all good", folders.Path("data"), "u", "", EXIT_STATUS_OK, ""},
        {"all good with input", folders.Path("data"), "u", folders.Path("input.txt"), EXIT_STATUS_OK, ""},
        {"no data", "", "u", "", EXIT_STATUS_USAGE, "--data"},
        {"no user", folders.Path("data"), "", "", EXIT_STATUS_USAGE, "--user"},
        {"missing input", folders.Path("data"), "u", folders.Path("nope.txt"), EXIT_STATUS_USAGE, "no such file"},
        {"input is a folder", folders.Path("data"), "u", folders.Path("empty"), EXIT_STATUS_USAGE, "not a file"},
        {"missing data", folders.Path("nope"), "u", "", EXIT_STATUS_DATA, "does not exist"},
        {"data is a file", folders.Path("input.txt"), "u", "", EXIT_STATUS_DATA, "not a folder"},
        {"empty data", folders.Path("empty"), "u", "", EXIT_STATUS_DATA, "is empty"},
        // a bad --input is reported before the data folder is looked at
        {"both bad", folders.Path("nope"), "u", folders.Path("nope.txt"), EXIT_STATUS_USAGE, "--input"},
    };
    for (const Case& c : cases) {
        EngineCommandLine line;
        line.sDataFolder = c.sData;
        line.sUserFolder = c.sUser;
        line.sInputFile = c.sInput;
        std::string sError;
        EXPECT_EQ(line.Check(sError), c.iExpected) << c.pName;
        EXPECT_NE(sError.find(c.pErrorHas), std::string::npos) << c.pName << ": " << sError;
        // Holds for the passing cases too: a line break in the message would spread it over
        // several lines of the terminal.
        EXPECT_EQ(sError.find('\n'), std::string::npos) << c.pName;
    }
}

// Keeps the help true: the level in its example must exist in the source tree, and the exit
// statuses must each have a row.
TEST(EngineCommandLine, HelpNamesARealLevelAndEveryExitStatus)
{
    const std::string sUsage = EngineCommandLine::Usage();
    // the example level: DATA:/ is data/, and the game's files are lower case on disk
    const size_t uAt = sUsage.find("DATA:/LEVELS/");
    ASSERT_NE(uAt, std::string::npos);
    // The path ends at the first blank, bracket, punctuation mark or line break after it. Adding 6
    // skips "DATA:/", so DATA:/LEVELS/X.PLM would leave LEVELS/X.PLM, which becomes levels/x.plm
    // below.
    const size_t uEnd = sUsage.find_first_of(" );,\n", uAt);
    std::string sRelative = sUsage.substr(uAt + 6, uEnd - uAt - 6);
    std::transform(sRelative.begin(), sRelative.end(), sRelative.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_TRUE(fs::is_regular_file(fs::path(QOR_SOURCE_DIR) / "data" / sRelative)) << sRelative;

    // The line break and the two blanks on either side tie the number to the start of a row;
    // otherwise a short status could be found inside a longer number or in running text.
    for (int iStatus : {EXIT_STATUS_OK, EXIT_STATUS_FAILED, EXIT_STATUS_USAGE, EXIT_STATUS_DATA, EXIT_STATUS_LEVEL,
                        EXIT_STATUS_INTERRUPTED, EXIT_STATUS_TERMINATED})
        EXPECT_NE(sUsage.find("\n  " + std::to_string(iStatus) + "  "), std::string::npos) << iStatus;
    EXPECT_NE(sUsage.find("--frames N"), std::string::npos);
    EXPECT_NE(sUsage.find("0 starts up"), std::string::npos);
}

TEST(QMUGameEngineSummary, NamesLevelsFramesAndTimes)
{
    struct Case {
        std::vector<std::string> levels;
        // The number of levels that became ready, which may be larger than the list of names: with
        // 11 ready and one name, the summary adds "and 10 more".
        uint32_t uReady;
        uint64_t uFrames;
        double dGame;
        double dWall;
        const char* pExpected;
    };
    // The rate is game time divided by wall time: 5.0 / 0.5 gives 10.0x, and 0.0166 / 2.0 is about
    // 0.008, printed as 0.0x. One frame is written in the singular. With no wall time there is
    // nothing to divide by, so that part is left out.
    const Case cases[] = {
        {{"INTROMOVIE", "MAIN"}, 2, 300, 5.0, 0.5,
         "qor: levels loaded: INTROMOVIE, MAIN\n"
         "qor: 300 frames, 5.00 s of game time in 0.50 s of wall time (10.0x real time)\n"},
        {{"A"}, 11, 1, 0.0166, 2.0,
         "qor: levels loaded: A, and 10 more\n"
         "qor: 1 frame, 0.02 s of game time in 2.00 s of wall time (0.0x real time)\n"},
        {{}, 0, 0, 0.0, 0.0, "qor: levels loaded: none\nqor: 0 frames, 0.00 s of game time\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QMUGameEngine::FormatSummary(c.levels, c.uReady, c.uFrames, c.dGame, c.dWall), c.pExpected);
}

// The file system controller and the frame loop are shared by the whole process, so they are reset
// around each test to keep one run's state out of the next.
class QMUGameEngineRunFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::FileSystemController::ResetInstance();
        // DATA:/ paths now lead to the small fixture levels and not to the game's data.
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/engine"));
        FrameLoop::Reset();
    }
    void TearDown() override
    {
        // The level goes while the file system controller it was loaded through is still there.
        // The engine is a member, so it is destroyed only after TearDown.
        m_engine.UnloadLevel();
        Brenmor::Core::FileSystemController::ResetInstance();
    }
    QMUGameEngine m_engine;
};

// A level is waiting, but loading is done by frames, so with none run it never becomes ready and
// the frame index stays at 0.
TEST_F(QMUGameEngineRunFrames, ZeroFramesRunsNone)
{
    m_engine.SetNextLevel("DATA:/LEVELS/EMPTY.PLM");
    EXPECT_EQ(m_engine.RunFrames(0), 0);
    EXPECT_EQ(m_engine.GetFramesRun(), 0u);
    EXPECT_EQ(m_engine.GetContext().GetFrameIndex(), 0u);
    EXPECT_EQ(m_engine.GetLevelsReadyCount(), 0u);
}

TEST_F(QMUGameEngineRunFrames, CountsTheLevelsThatBecomeReady)
{
    m_engine.SetNextLevel("DATA:/LEVELS/EMPTY.PLM");
    // The frames spent on loading count as well: 20 were asked for and 20 are reported, though the
    // level became ready somewhere among them.
    EXPECT_EQ(m_engine.RunFrames(20), 0);
    EXPECT_EQ(m_engine.GetFramesRun(), 20u);
    EXPECT_EQ(m_engine.GetLevelsReadyCount(), 1u);
    // The name is the file's, without folder and extension.
    EXPECT_EQ(m_engine.GetReadyLevelNames(), std::vector<std::string>{"EMPTY"});
    EXPECT_FALSE(m_engine.HasLastLevelLoadFailed());
}

TEST_F(QMUGameEngineRunFrames, AFailedLevelLoadEndsTheRun)
{
    Brenmor::Core::LogCapture capture;
    // The error is expected, so it is kept off the terminal while the capture still records it.
    // The echo is switched on again before the checks, as it is a global setting.
    Brenmor::Core::SetLogEcho(false);
    m_engine.SetNextLevel("DATA:/LEVELS/NO_SUCH_LEVEL.PLM");
    // RunFrames returns 0 although the load fails, so a caller must ask HasLastLevelLoadFailed to
    // learn of it.
    EXPECT_EQ(m_engine.RunFrames(100), 0);
    Brenmor::Core::SetLogEcho(true);
    EXPECT_TRUE(m_engine.HasLastLevelLoadFailed());
    EXPECT_EQ(m_engine.GetLastFailedLevelPath(), "DATA:/LEVELS/NO_SUCH_LEVEL.PLM");
    // The run stopped early; without this check, a loop that idled through all 100 frames would
    // pass.
    EXPECT_LT(m_engine.GetFramesRun(), 100u);
    EXPECT_EQ(m_engine.GetLevelsReadyCount(), 0u);
    EXPECT_TRUE(capture.Contains("NO_SUCH_LEVEL", Brenmor::Core::LOG_ERROR));
}
