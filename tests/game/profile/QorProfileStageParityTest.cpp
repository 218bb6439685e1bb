// The profile behind a stage, through the game's main routine. The same stage with the same
// inputs drives the same whatever the profile: a new user folder, a save the game had to reset
// (a damaged one, set aside and replaced), and a save that already holds a finished run; the
// profile carries the player's settings and records, never a slower or faster car. And a run
// that stops early or fails to start (no frames, a script that is not there) leaves a good save
// byte for byte as it was: only the game's own save points write it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/RunGame.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kStageFrames = 60 * 300; // one drive of about four minutes and the screens around it

struct GameRun {
    int iResult = -1;
    std::string sStageTime; // "227.560", as the script prints it; empty when the stage did not end
    std::string sLog;
};

GameRun RunGame(const fs::path& user, const std::string& sName, int iFrames, const std::string& sScriptPath)
{
    const std::string sLog = (TestSupport::TempFolder() / (sName + ".log")).string();
    GameRun run;
    run.iResult = TestSupport::RunGameInProcess({"--user", user.string(), "--log", sLog, "--frames",
                                                 std::to_string(iFrames), "--seed", "7", "--script", sScriptPath});
    run.sLog = TestSupport::ReadWholeFile(sLog);
    std::smatch match;
    static const std::regex kFinished("finished after 10 checkpoints in ([0-9.]+) s of stage time");
    if (std::regex_search(run.sLog, match, kFinished))
        run.sStageTime = match[1];
    return run;
}

GameRun DriveTheStage(const fs::path& user, const std::string& sName, int iFrames = kStageFrames)
{
    const fs::path script = TestSupport::TempFolder() / (sName + ".lua");
    std::ofstream(script) << "QuickStage = {DriveOnly = true}\n"
                          << "dofile('" << kData << "/scripts/quick_stage.lua')\n";
    return RunGame(user, sName, iFrames, script.string());
}

fs::path UserFolderWith(const std::string& sName, const fs::path& save)
{
    const fs::path user = TestSupport::TempFolder() / sName;
    fs::remove_all(user);
    fs::create_directories(user);
    fs::copy_file(save, user / "Save.sav");
    return user;
}

class QorProfileStage : public ::testing::Test {
protected:
    // One drive on a new user folder: its stage time and the save it wrote.
    static void SetUpTestSuite()
    {
        s_fresh = TestSupport::TempFolder() / "profile_stage_new_user";
        fs::create_directories(s_fresh);
        s_onNew = DriveTheStage(s_fresh, "profile_stage_new");
    }
    static inline fs::path s_fresh;
    static inline GameRun s_onNew;
};

} // namespace

TEST_F(QorProfileStage, ANewAResetAndAPlayedProfileDriveTheStageInTheSameTime)
{
    ASSERT_EQ(s_onNew.iResult, 0);
    ASSERT_FALSE(s_onNew.sStageTime.empty()) << "the stage did not finish on a new profile";
    ASSERT_TRUE(fs::exists(s_fresh / "Save.sav")) << "the finished stage writes the save";

    const GameRun onPlayed = DriveTheStage(UserFolderWith("profile_stage_played", s_fresh / "Save.sav"), "played");

    // the same save damaged: the game sets it aside, resets the profile and writes the reset one,
    // which the next run loads
    const fs::path reset = UserFolderWith("profile_stage_reset", s_fresh / "Save.sav");
    {
        std::fstream save(reset / "Save.sav", std::ios::in | std::ios::out | std::ios::binary);
        save.seekg(1000);
        const char c = static_cast<char>(save.get());
        save.seekp(1000);
        save.put(static_cast<char>(c ^ 0x5a));
    }
    const GameRun resetting = DriveTheStage(reset, "resetting", 30);
    ASSERT_EQ(resetting.iResult, 0);
    ASSERT_NE(resetting.sLog.find("Unusable save kept as"), std::string::npos) << "the damaged save was not reset";
    const GameRun onReset = DriveTheStage(reset, "reset");

    EXPECT_EQ(onPlayed.iResult, 0);
    EXPECT_EQ(onReset.iResult, 0);
    EXPECT_EQ(onPlayed.sStageTime, s_onNew.sStageTime) << "a played profile";
    EXPECT_EQ(onReset.sStageTime, s_onNew.sStageTime) << "a profile reset from a damaged save";
}

TEST_F(QorProfileStage, AShortOrFailedRunLeavesAGoodSaveAsItWas)
{
    ASSERT_TRUE(fs::exists(s_fresh / "Save.sav"));
    const std::string sGood = TestSupport::ReadWholeFile(s_fresh / "Save.sav");
    struct Case {
        const char* pName;
        int iFrames;
        std::string sScript;
        bool bFails;
    };
    const std::vector<Case> cases = {
        {"no frames", 0, kData + "/scripts/quick_stage.lua", false},
        {"one frame", 1, kData + "/scripts/quick_stage.lua", false},
        {"a script that is not there", 100, kData + "/scripts/no_such_script.lua", true},
        // the quick stage's script named from the source folder, run from somewhere else
        {"a relative script from another folder", 100, "data/scripts/quick_stage.lua", true},
    };
    // run from a folder that has no data/ below it, as a player starting the game elsewhere
    const fs::path here = fs::current_path();
    fs::current_path(TestSupport::TempFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        const fs::path user = UserFolderWith("profile_stage_kept", s_fresh / "Save.sav");
        const GameRun run = RunGame(user, "kept", c.iFrames, c.sScript);
        if (c.bFails)
            EXPECT_NE(run.iResult, 0);
        else
            EXPECT_EQ(run.iResult, 0);
        EXPECT_EQ(TestSupport::ReadWholeFile(user / "Save.sav"), sGood) << "the save changed";
        EXPECT_EQ(run.sLog.find("rejected"), std::string::npos);
        EXPECT_EQ(run.sLog.find("Unusable save"), std::string::npos);
        EXPECT_FALSE(fs::exists(user / "Save.sav.bad"));
    }
    fs::current_path(here);
}
