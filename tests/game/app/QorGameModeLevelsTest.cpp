// The levels the game's modes ask for, run as the program runs: those the sample data holds
// load (the quick stage's service park among them, whose front end opens the quick race
// menu); a level the data lacks ends the run at once with the missing file and the failed
// load in the log and the level-load exit status, never with a crash or a run that waits
// for nothing.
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
        "DATA:/LEVELS/SERVICE PARK/SERVICE PARK.PLM", // the quick stage's service park
    };
    for (const char* pLevel : levels) {
        SCOPED_TRACE(pLevel);
        const ModeRun run = RunQor("mode_level_loads", {"--level", pLevel, "--frames", "200"});
        EXPECT_EQ(run.iExit, 0) << run.sLog;
        EXPECT_NE(run.sLog.find(std::string("Level ") + pLevel + " ready"), std::string::npos) << run.sLog;
    }
}

TEST(QorGameModeLevels, TheQuickStageEntryOpensTheQuickRaceMenuOnItsServicePark)
{
    // chosen from the main menu once the intro and the menus have loaded; the script tells
    // the level it finds itself on and the menu on top there, then ends the run
    const std::filesystem::path script = TestSupport::TempFolder() / "SoloQuickStage.lua";
    std::ofstream(script)
        << "QMUEngine.AddTimedEvent(1.0, function() QORGameEngine.SoloQuickStage() end)\n"
           "local frames = 0\n"
           "local function look()\n"
           "    frames = frames + 1\n"
           "    local top = QorMenu.Top()\n"
           "    if QMUEngine.GetLevelPath() == 'DATA:/LEVELS/SERVICE PARK/SERVICE PARK.PLM' and top\n"
           "        and string.find(top, 'QorNavigationMenu', 1, true) then\n"
           "        print('service park: ' .. top .. ': ' .. table.concat(QorMenu.Lines(), ' | '))\n"
           "        QMUEngine.Quit()\n"
           "    elseif frames < 1200 then\n"
           "        QMUEngine.AddTimedEvent(1 / 60, look, true)\n"
           "    end\n"
           "end\n"
           "QMUEngine.AddTimedEvent(1.5, look, true)\n";
    const ModeRun run = RunQor("SoloQuickStage", {"--frames", "1800", "--script", script.string()});
    EXPECT_EQ(run.iExit, 0) << run.sLog;
    EXPECT_NE(run.sLog.find("Level DATA:/LEVELS/SERVICE PARK/SERVICE PARK.PLM ready"), std::string::npos) << run.sLog;
    // the quick race menu's items: the stage, the team, the car setup and the start
    const size_t uShown = run.sLog.find("service park: QorNavigationMenu");
    ASSERT_NE(uShown, std::string::npos) << run.sLog;
    const std::string sLine = run.sLog.substr(uShown, run.sLog.find('\n', uShown) - uShown);
    EXPECT_NE(sLine.find("Start the stage"), std::string::npos) << sLine;
}

TEST(QorGameModeLevels, ALevelTheDataLacksEndsTheRunWithItNamed)
{
    constexpr const char* kLevel = "DATA:/LEVELS/NO_SUCH_PARK/NO_SUCH_PARK.PLM";
    constexpr int kFrames = 1200;
    // asked for from the main menu, once the intro and the menus have loaded
    const std::filesystem::path script = TestSupport::TempFolder() / "MissingLevel.lua";
    std::ofstream(script) << "QMUEngine.AddTimedEvent(1.0, function() QMUEngine.SetNextLevel('" << kLevel << "') end)\n";
    const ModeRun run = RunQor("MissingLevel", {"--frames", std::to_string(kFrames), "--script", script.string()});
    EXPECT_EQ(run.iExit, kLevelLoadFailed) << run.sLog;
    EXPECT_NE(run.sLog.find(std::string(kLevel) + ": cannot read the level file"), std::string::npos) << run.sLog;
    EXPECT_NE(run.sLog.find(std::string("Loading level ") + kLevel + " failed"), std::string::npos);
    EXPECT_EQ(run.sLog.find("Ran " + std::to_string(kFrames) + " frames"), std::string::npos)
        << "the run ends at the failed load";
    EXPECT_NE(run.sLog.find("Run finished with code"), std::string::npos) << "an orderly shut-down";
}
