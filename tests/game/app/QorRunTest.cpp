/*
 * Drives the complete program inside the test process and judges it by its exit status and its
 * log. A test picks a log path and extra arguments, RunQor adds a user folder and hands everything
 * to the in-process runner. The log is then read back as one string, except for the broken script,
 * whose messages are captured while they are logged. Sequences are checked by searching for the
 * expected lines from a moving start position. One test runs the program twice in the same
 * process, so state left over from a run can show up in the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunGame.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"

namespace {

// Runs the program in this process with a user folder of the test's own and the given extra
// arguments; answers its exit status. The log goes to sLog.
int RunQor(const std::vector<std::string>& extra, const std::string& sLog)
{
    // The running test's name is part of the folder name, so different tests keep separate user
    // data. Runs within one test share the folder, and nothing here empties it beforehand.
    const std::filesystem::path user =
        std::filesystem::temp_directory_path() /
        (std::string("qor_run_user_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder that already exists from an earlier run is not an error here.
    std::filesystem::create_directories(user);
    std::vector<std::string> args = {"--user", user.string(), "--log", sLog};
    args.insert(args.end(), extra.begin(), extra.end());
    return TestSupport::RunGameInProcess(args);
}

std::string ReadFile(const std::string& sPath) { return TestSupport::ReadWholeFile(sPath); }

std::string TempPath(const char* pName) { return (std::filesystem::temp_directory_path() / pName).string(); }

} // namespace

TEST(QorRun, RunsFramesAndShutsDownWithTheManagersInOrder)
{
    const std::string sLog = TempPath("qor_run_test.log");
    ASSERT_EQ(RunQor({"--frames", "5"}, sLog), 0);
    const std::string sText = ReadFile(sLog);
    // Managers listed in both halves go down in reverse order of creation: QorGraphicsSettings
    // comes up last and goes first, QorRaceManager comes up first and goes last.
    const char* const ordered[] = {"CreateCoreManagers done", "CreateApplication done", "Va2RecordedPathStore created",
                                   "QorRaceManager created", "QorLiveryManager created", "QorBindingManager created",
                                   "QorGraphicsSettings created", "CreateGameManagers done", "Ran 5 frames",
                                   "QorGraphicsSettings destroyed", "QorCarLoader destroyed",
                                   "DestroyGameManagers done", "QorBindingManager destroyed",
                                   "QorLiveryManager destroyed", "QorReplayManager destroyed",
                                   "QorCareerManager destroyed", "QorRaceManager destroyed", "Run finished with code 0"};
    size_t uAt = 0;
    for (const char* pLine : ordered) {
        // The search starts at the previous match, so a line that appears only earlier in the log
        // counts as missing.
        const size_t uFound = sText.find(pLine, uAt);
        ASSERT_NE(uFound, std::string::npos) << pLine << " missing or out of order in:\n" << sText;
        uAt = uFound;
    }
}

TEST(QorRun, WithoutALevelTheIntroThenTheMainLevelLoad)
{
    const std::string sLog = TempPath("qor_run_intro.log");
    // the main level waits for the vehicle effect pool: one effect per loading frame
    ASSERT_EQ(RunQor({"--frames", "100"}, sLog), 0);
    const std::string sText = ReadFile(sLog);
    const size_t uIntro = sText.find("Level Levels\\INTROMOVIE.PLM ready");
    const size_t uMain = sText.find("Level DATA:/LEVELS/MAIN/MAIN.PLM ready");
    ASSERT_NE(uIntro, std::string::npos) << sText;
    ASSERT_NE(uMain, std::string::npos) << sText;
    // Both positions are first occurrences, so this compares the first time each level became
    // ready.
    EXPECT_LT(uIntro, uMain);
    EXPECT_EQ(sText.find("[error]"), std::string::npos) << sText;
}

TEST(QorRun, TwoRunsWithTheSameArgumentsGiveTheSameLog)
{
    const std::string sLogA = TempPath("qor_run_a.log");
    const std::string sLogB = TempPath("qor_run_b.log");
    ASSERT_EQ(RunQor({"--frames", "30", "--seed", "42"}, sLogA), 0);
    ASSERT_EQ(RunQor({"--frames", "30", "--seed", "42"}, sLogB), 0);
    // The whole text is compared, so anything logged that varies between runs, such as a clock
    // time or the log's own path, would fail this test.
    EXPECT_EQ(ReadFile(sLogA), ReadFile(sLogB));
}

TEST(QorRun, ABrokenScriptFailsTheRunWithItsFileNamed)
{
    const std::string sScript = TempPath("qor_broken.lua");
    {
        // The inner block closes the stream, so the script text is on disk before the run opens
        // it.
        std::ofstream file(sScript);
        file << "this is not lua\n";
    }
    // Must exist before the run starts, since the checks below look in the captured messages and
    // not in the log file.
    Brenmor::Core::LogCapture capture;
    EXPECT_NE(RunQor({"--frames", "1", "--script", sScript}, TempPath("qor_run_broken.log")), 0);
    EXPECT_TRUE(capture.Contains("qor_broken.lua", Brenmor::Core::LOG_ERROR));
    EXPECT_TRUE(capture.Contains("QorCarLoader destroyed")) << "the managers still go down";
}

TEST(QorRun, TheSampleStageRunMountsItsArchivesAndReturnsToTheMenus)
{
    const std::string sLog = TempPath("qor_run_stage.log");
    ASSERT_EQ(RunQor({"--frames", "300", "--script", std::string(QOR_SOURCE_DIR) + "/data/scripts/sample_stage_run.lua"},
                     sLog),
              0);
    const std::string sText = ReadFile(sLog);
    // The level, road and ghost archives are released in reverse order of mounting: GHOST, then
    // FI_FINLAND_SS1, then FI_FINLAND. The entry ending in CARS/ is a prefix, so it matches
    // whichever car archive is mounted.
    const char* const ordered[] = {
        "Level DATA:/LEVELS/MAIN/MAIN.PLM ready",
        "Archive DATA:/PAC/LEVELS/FI_FINLAND/FI_FINLAND.PLM.PAC mounted",
        "Loading car",
        "Archive DATA:/PAC/CUSTOMPAC/ROADS/FI_FINLAND/FI_FINLAND_SS1.PAC mounted",
        "Archive DATA:/PAC/CUSTOMPAC/GHOST.PAC mounted",
        "Archive DATA:/PAC/CUSTOMPAC/CARS/",
        "Level DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM ready",
        "Unloading car Ghost",
        "Archive DATA:/PAC/CUSTOMPAC/GHOST.PAC released",
        "Archive DATA:/PAC/CUSTOMPAC/ROADS/FI_FINLAND/FI_FINLAND_SS1.PAC released",
        "Archive DATA:/PAC/LEVELS/FI_FINLAND/FI_FINLAND.PLM.PAC released",
        "Level DATA:/LEVELS/MAIN/MAIN.PLM ready",
        "Run finished with code 0",
    };
    size_t uAt = 0;
    for (const char* pLine : ordered) {
        const size_t uFound = sText.find(pLine, uAt);
        ASSERT_NE(uFound, std::string::npos) << pLine << " missing or out of order in:\n" << sText;
        // MAIN.PLM is listed twice. By its second turn the start position has moved past the
        // archive releases, so the match has to be a second load of the menus, not the first one
        // again.
        uAt = uFound;
    }
    EXPECT_EQ(sText.find("[error]"), std::string::npos) << sText;
}

TEST(QorRun, TheSampleSpecialStageLoadsWithoutAWarningOrAnError)
{
    const std::string sLog = TempPath("qor_run_special_stage.log");
    ASSERT_EQ(RunQor({"--frames", "100", "--level", "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"}, sLog), 0);
    const std::string sText = ReadFile(sLog);
    EXPECT_NE(sText.find("Level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM ready"), std::string::npos) << sText;
    EXPECT_EQ(sText.find("[error]"), std::string::npos) << sText;
    // Stricter than the other runs, which accept warnings and look for errors alone.
    EXPECT_EQ(sText.find("[warning]"), std::string::npos) << sText;
}
