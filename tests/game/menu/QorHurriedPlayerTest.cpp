// A hurried player on the real front end, run in this process on the sample data
// (tests/support/hurried_player.lua drives it): menu inputs on consecutive frames, and a seeded
// random walk over the front end and into the races it starts. After each step no GUI
// transition stays open once the menus' animations are over, no screen shows a text id or a
// format token, Back returns, and Pause opens in a race. A fault names its seed and the
// presses that led there (the script's "FAULT" lines, printed here).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "support/RunGame.h"

namespace {

struct Summary {
    int iPresses = -1, iSteps = -1, iRaces = -1, iFaults = -1;
    std::string sFaults; // every FAULT line
    std::string sKnown;  // known raw tokens seen
};

Summary RunHurriedPlayer(const std::string& sName, const std::string& sSettings, int iFrames)
{
    const std::filesystem::path folder = TestSupport::TempFolder() / sName;
    std::filesystem::create_directories(folder / "user");
    const std::string sScript = (folder / "hurried.lua").string();
    const std::string sLog = (folder / "hurried.log").string();
    std::ofstream(sScript) << "HurriedPlayer = " << sSettings << "\n"
                           << "dofile(\"" << QOR_SOURCE_DIR << "/tests/support/hurried_player.lua\")\n";
    EXPECT_EQ(TestSupport::RunGameInProcess({"--user", (folder / "user").string(), "--log", sLog, "--frames",
                                             std::to_string(iFrames), "--seed", "7", "--script", sScript}),
              0);
    Summary summary;
    std::istringstream lines(TestSupport::ReadWholeFile(sLog));
    const std::regex last(R"(hurried player: (\d+) presses, (\d+) steps, (\d+) races, (\d+) faults)");
    for (std::string sLine; std::getline(lines, sLine);) {
        std::smatch match;
        if (std::regex_search(sLine, match, last)) {
            summary.iPresses = std::stoi(match[1]);
            summary.iSteps = std::stoi(match[2]);
            summary.iRaces = std::stoi(match[3]);
            summary.iFaults = std::stoi(match[4]);
        }
        if (sLine.find("FAULT ") != std::string::npos)
            summary.sFaults += sLine + "\n";
        if (sLine.find("known raw token") != std::string::npos)
            summary.sKnown += sLine + "\n";
    }
    return summary;
}

} // namespace

// Every ordered pair of menu inputs on consecutive frames, on each screen the home menu's
// tiles open, from the screen and from inside the item it opens; and Right, Right, Right,
// Validate from the quick race menu's first item starts the stage.
TEST(QorHurriedPlayer, EveryPairOfInputsOnConsecutiveFramesOnEveryScreen)
{
    const Summary summary = RunHurriedPlayer("screens", "{Mode = \"screens\"}", 200000);
    ASSERT_GE(summary.iPresses, 0) << "the walk did not end with its summary\n" << summary.sFaults;
    EXPECT_EQ(summary.iFaults, 0) << summary.sFaults;
    // nine screens, 49 pairs from each screen and from inside it, two more sequences
    EXPECT_GE(summary.iSteps, 9 * (2 * 49 + 2));
    EXPECT_GE(summary.iRaces, 1) << "the quick race's launch started no stage";
    if (!summary.sKnown.empty())
        std::cout << "known raw tokens:\n" << summary.sKnown;
}

// A seeded random walk of presses over the front end and into races.
TEST(QorHurriedPlayer, ASeededRandomWalkLeavesNoTransitionOpenAndPauseOpensInRaces)
{
    const Summary summary = RunHurriedPlayer("random", "{Mode = \"random\", Seeds = {11, 23, 37}, Presses = 1000}", 200000);
    ASSERT_GE(summary.iPresses, 0) << "the walk did not end with its summary\n" << summary.sFaults;
    EXPECT_EQ(summary.iFaults, 0) << summary.sFaults;
    EXPECT_GE(summary.iPresses, 3000);
    if (!summary.sKnown.empty())
        std::cout << "known raw tokens:\n" << summary.sKnown;
}
