/*
 * Checks the home menu's own decisions first and its behaviour in a running game last. The direct
 * tests call static QorMain functions: the team list, which follows the content locks set up
 * through Lua, the team index computed from a time and a count, and the setup reset, which edits
 * the profile's record in place. The last test runs the program with a Lua script that works
 * through the menu entries and prints the menu on top, then reads those lines back from the log.
 * The lock manager and the Lua state are shared singletons, so they are rebuilt before a team
 * case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/QorContentLockManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/frontend/QorMain.h"
#include "platform/lua/LuaScript.h"
#include "game/profile/QorProfile.h"
#include "support/RunGame.h"
#include "tests/game/profile/ProfileTestSupport.h"

using Brenmor::Core::LuaScript;

namespace {

// Clears both singletons on either side of a test, because locks left by one test would change the
// team list of the next. The enumerations are published after the reset, into the new Lua state.
class QorMainTeams : public ::testing::Test {
protected:
    void SetUp() override
    {
        QorContentLockManager::Destroy();
        LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
    }
    void TearDown() override
    {
        QorContentLockManager::Destroy();
        LuaScript::ResetInstance();
    }
    // Needs the enumerations published beforehand, since Lua resolves the names in pAvailable. A
    // failing ASSERT leaves this helper but not the calling test, which runs on already marked as
    // failed.
    static void LockAllTeamsBut(const char* pAvailable)
    {
        LuaScript* pLua = LuaScript::GetInstance();
        ASSERT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
        const std::string sSettings = std::string("ContentLocks = { AvailableTeams = { ") + pAvailable + " } }";
        ASSERT_EQ(pLua->DoString(sSettings.c_str(), "=settings"), 0);
        ASSERT_EQ(QorContentLockManager::Create(), 0);
    }
    static std::vector<int> Teams()
    {
        std::vector<int> aTeams;
        for (const QorTeamDriversId& eTeam : QorMain::MakeAvailableTeams())
            aTeams.push_back(static_cast<int>(eTeam));
        return aTeams;
    }
};

} // namespace

TEST_F(QorMainTeams, WithoutLocksThePreferredTeamsInTheirOrder)
{
    EXPECT_EQ(Teams(), (std::vector<int>{0, 6, 2, 12}));
}

TEST_F(QorMainTeams, LockedContentKeepsTheOfferedPreferredTeamsElseTheLowestOfferedTeam)
{
    struct Case {
        const char* pAvailable;
        std::vector<int> expected;
    };
    // The first case lists 12 before 2 and still expects 2, 12, because the order comes from the
    // preferred list 0, 6, 2, 12. In the second none of 30, 9 and 40 is preferred, so the lowest,
    // 9, is returned alone.
    const Case kCases[] = {
        {"QorTeamDriversId.eTeam12, QorTeamDriversId.eTeam02", {2, 12}},
        {"QorTeamDriversId.eTeam30, QorTeamDriversId.eTeam09, QorTeamDriversId.eTeam40", {9}},
        {"QorTeamDriversId.eTeam53", {53}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pAvailable);
        // SetUp ran once for the whole test, so its steps are repeated here; otherwise a case
        // would start with the locks of the one before.
        QorContentLockManager::Destroy();
        LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
        LockAllTeamsBut(c.pAvailable);
        EXPECT_EQ(Teams(), c.expected);
    }
}

// The random pick: X = t * 2083801278 + (t >> 32) + 36931 (64 bits), then
// Y = low32(X) * 2083801278 + high32(X) + 36931 (32 bits); the index is Y mod the count.
TEST(QorMainPreview, TheRandomTeamPickFollowsItsTwoMultiplyWithCarryRounds)
{
    struct Case {
        int64_t iTime;
        uint32_t uCount, uIndex;
    };
    // For time 0, X is 36931, so Y is the low 32 bits of 36931 * 2083801278 + 36931 =
    // 76956865034749, which is 3935992317; modulo 4 that gives 1. With a count of 1 the index can
    // only be 0.
    const Case kCases[] = {
        {0, 4, 1},            // Y = 3935992317
        {1700000000, 4, 0},   // Y = 2578487440
        {1765700000, 3, 2},   // Y = 753212957
        {1099511627781, 4, 3}, // a time past 32 bits: Y = 3430225683
        {1700000000, 1, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(QorMain::PickTeamIndex(c.iTime, c.uCount), c.uIndex) << c.iTime << " over " << c.uCount;
}

// Before an online match, a current setup that names no tyre becomes the neutral setup on the
// first tyres: every part at its middle level, never all at level 0 (the most extreme setup).
class QorMainSetupBlock : public ProfileTest::Fixture {};

TEST_F(QorMainSetupBlock, ASetupWithoutTyresBecomesTheNeutralSetupOthersStay)
{
    ProfileTest::RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // A reference into the record, so the changes made by the static reset show up here without
    // fetching the profile again.
    QorCarSetup& setup = pProfile->GetRecord().m_CurrentSetup;

    setup = QorCarSetup{}; // tyre 15: none
    // Moved off the middle level 4, so that finding 4 everywhere below proves that the levels were
    // rewritten too, not just the tyre.
    setup.m_auLevels[3] = 8;
    QorMain::ResetCurrentSetupBlock();
    EXPECT_EQ(setup.m_uTyreType, 0);
    for (uint8_t uLevel : setup.m_auLevels)
        EXPECT_EQ(uLevel, 4);

    setup.m_uTyreType = 2; // snow: a real choice is kept
    setup.m_auLevels[3] = 7;
    QorMain::ResetCurrentSetupBlock();
    EXPECT_EQ(setup.m_uTyreType, 2);
    EXPECT_EQ(setup.m_auLevels[3], 7);
}

// The program as a player starts it: the main level opens on the 3D home menu with the car
// standing in the showroom, and the options' entries open their menus.
TEST(QorMainFrontEnd, TheMainLevelOpensTheHomeMenuWithItsCarAndTheOptionsMenus)
{
    const std::filesystem::path folder = TestSupport::TempFolder() / "front_end";
    std::filesystem::create_directories(folder / "user");
    const std::string sScript = (folder / "front_end.lua").string();
    const std::string sLog = (folder / "front_end.log").string();
    {
        // The enclosing braces close the stream, which puts the whole script on disk before the
        // game opens it.
        std::ofstream script(sScript);
        // The script's counter moves while the home menu is on top, and at 60 one step tries the
        // entries, backing out of each with Cancel. It then jumps to 1000, from where it counts
        // under any menu: 1001 presses Validate and 1003 reads the result, leaving a step between
        // them.
        script << R"(
local frames, seen = 0, 0
local function step()
    frames = frames + 1
    if QorMenu.Top() == "MainMenu3d" or seen >= 1000 then seen = seen + 1 end
    if seen == 60 then
        print("front end: home " .. QorMenu.Top())
        for _, name in ipairs({"OpenInputMenu", "OpenGameplayMenu", "OpenDisplaySettingsMenu",
                               "OpenSoundSettingsMenu", "OpenDriverProfileMenu", "OpenCreditsMenu",
                               "OpenQuickRace", "OpenHotSeat", "NewQuickSeason", "EditCareerPlayer"}) do
            QorMainMenu[name]()
            print("front end: " .. name .. " -> " .. tostring(QorMenu.Top()))
            QorMenu.Press("Cancel")
        end
        QorMainMenu.OpenPressStart()
        print("front end: press start " .. tostring(QorMenu.Top()))
        seen = 1000
    end
    if seen == 1001 then
        QorMenu.Press("Validate")
    end
    if seen == 1003 then
        print("front end: after the first press " .. tostring(QorMenu.Top()))
        QMUEngine.Quit()
        return
    end
    if frames > 3000 then print("front end: no home menu"); QMUEngine.Quit(); return end
    QMUEngine.AddTimedEvent(1 / 60, step, true)
end
QMUEngine.AddTimedEvent(1 / 60, step, true)
)";
    }
    ASSERT_EQ(TestSupport::RunGameInProcess({"--user", (folder / "user").string(), "--log", sLog, "--frames", "4000",
                                             "--script", sScript}),
              0);
    const std::string sText = TestSupport::ReadWholeFile(sLog);
    const size_t uReady = sText.find("Level DATA:/LEVELS/MAIN/MAIN.PLM ready");
    ASSERT_NE(uReady, std::string::npos) << sText;
    // the showroom car is loaded while the level gets ready
    const size_t uCar = sText.find("QorCarLoader::LoadCar: Loading car", sText.find("Loading level DATA:/LEVELS/MAIN"));
    // A missing car line also fails here: find then returns npos, the largest size_t, which is not
    // below uReady. The same holds when the level's loading line is missing, as a search from npos
    // finds nothing.
    EXPECT_LT(uCar, uReady) << sText;
    EXPECT_NE(sText.find("front end: home MainMenu3d"), std::string::npos) << sText;
    // the press-start screen leaves on the first press, for the home menu
    EXPECT_NE(sText.find("front end: press start PressStart"), std::string::npos) << sText;
    EXPECT_NE(sText.find("front end: after the first press MainMenu3d"), std::string::npos) << sText;
    for (const char* pName : {"OpenInputMenu", "OpenGameplayMenu", "OpenDisplaySettingsMenu", "OpenSoundSettingsMenu",
                              "OpenDriverProfileMenu", "OpenCreditsMenu", "OpenQuickRace", "OpenHotSeat",
                              "NewQuickSeason", "EditCareerPlayer"}) {
        const std::string sLine = std::string("front end: ") + pName + " -> ";
        const size_t uAt = sText.find(sLine);
        ASSERT_NE(uAt, std::string::npos) << pName;
        // another menu than the home menu is on top
        EXPECT_NE(sText.compare(uAt + sLine.size(), 10, "MainMenu3d"), 0) << pName;
        // The script prints tostring of the top menu, so an entry that left no menu open would
        // read "nil" here.
        EXPECT_NE(sText.compare(uAt + sLine.size(), 3, "nil"), 0) << pName;
    }
}
