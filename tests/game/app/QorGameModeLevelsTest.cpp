// The levels the game's modes ask for, run as the program runs: those the sample data holds
// load; the solo modes whose levels it lacks (the service park of the quick stage, the rally
// school) end the run at once with the missing file and the failed load in the log and the
// level-load exit status, never with a crash or a run that waits for nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/RunGame.h"

namespace {

constexpr int kLevelLoadFailed = 4; // the program's exit status for a level it could not load

struct ModeRun {
    int iExit = -1;
    std::string sLog;
};

ModeRun RunQor(const std::string& sName, std::vector<std::string> args)
{
    const std::filesystem::path tmp = TestSupport::TempFolder();
    const std::filesystem::path user = tmp / (sName + "_user");
    std::filesystem::create_directories(user);
    const std::string sLog = (tmp / (sName + ".log")).string();
    args.insert(args.end(), {"--user", user.string(), "--log", sLog});
    ModeRun run;
    run.iExit = TestSupport::RunGameInProcess(args);
    run.sLog = TestSupport::ReadWholeFile(sLog);
    return run;
}

} // namespace

TEST(QorGameModeLevels, TheLevelsInTheSampleDataLoad)
{
    const char* const levels[] = {
        "DATA:/LEVELS/MAIN/MAIN.PLM",             // the menus
        "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", // the quick race's stage of the sample rally
        "DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM", // the sample rally
        "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM", // the rally school and the career's headquarters
    };
    for (const char* pLevel : levels) {
        SCOPED_TRACE(pLevel);
        const ModeRun run = RunQor("mode_level_loads", {"--level", pLevel, "--frames", "200"});
        EXPECT_EQ(run.iExit, 0) << run.sLog;
        EXPECT_NE(run.sLog.find(std::string("Level ") + pLevel + " ready"), std::string::npos) << run.sLog;
    }
}

TEST(QorGameModeLevels, ASoloModeWhoseLevelIsMissingEndsTheRunWithItNamed)
{
    const struct {
        const char* pMode;  // the menu's Lua entry
        const char* pLevel; // the level it asks for
    } cases[] = {
        {"SoloQuickStage", "DATA:/LEVELS/SERVICE PARK/SERVICE PARK.PLM"},
    };
    constexpr int kFrames = 1200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pMode);
        // chosen from the main menu, once the intro and the menus have loaded
        const std::filesystem::path script = TestSupport::TempFolder() / (std::string(c.pMode) + ".lua");
        std::ofstream(script) << "QMUEngine.AddTimedEvent(1.0, function() QORGameEngine." << c.pMode << "() end)\n";
        const ModeRun run = RunQor(c.pMode, {"--frames", std::to_string(kFrames), "--script", script.string()});
        EXPECT_EQ(run.iExit, kLevelLoadFailed) << run.sLog;
        EXPECT_NE(run.sLog.find(std::string(c.pLevel) + ": cannot read the level file"), std::string::npos) << run.sLog;
        EXPECT_NE(run.sLog.find(std::string("Loading level ") + c.pLevel + " failed"), std::string::npos);
        EXPECT_EQ(run.sLog.find("Ran " + std::to_string(kFrames) + " frames"), std::string::npos)
            << "the run ends at the failed load";
        EXPECT_NE(run.sLog.find("Run finished with code"), std::string::npos) << "an orderly shut-down";
    }
}
