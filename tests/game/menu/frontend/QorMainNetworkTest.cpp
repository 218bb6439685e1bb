// The home menu's online entries hand over to the engine's network manager: a quick match,
// a public or a private room (each after the current setup, when it names no tyre, became
// the neutral one), the platform's invitations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/menu/frontend/QorMain.h"
#include "game/profile/QorProfile.h"
#include "platform/online/NetworkManager.h"
#include "support/RunGame.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace {

// What the menu asked of the session, with the tyre of the profile's current setup at that moment.
struct Call {
    std::string sWhat;
    int iTyreThen;
};

class RecordingNetwork : public Brenmor::Game::NetworkManager {
public:
    void CBNetwork_QuickMatch() override { Note("QuickMatch"); }
    void Network_CreateMatch(bool bPrivate) override { Note(bPrivate ? "CreatePrivate" : "CreatePublic"); }
    void Network_ShowPlayerInvitation() override { Note("Invitations"); }
    std::vector<Call> calls;

private:
    void Note(const char* pWhat)
    {
        const QorProfile* pProfile = QorProfile::Get();
        calls.push_back({pWhat, pProfile ? pProfile->GetRecord().m_CurrentSetup.m_uTyreType : -1});
    }
};

class QorMainNetwork : public ProfileTest::Fixture {};

} // namespace

TEST_F(QorMainNetwork, EachEntryCallsItsSessionOperationAfterTheSetupReset)
{
    struct Case {
        void (*pEntry)();
        const char* pExpected;
        int iTyreThen; // 15 (no tyre) became the neutral setup on tyre 0 before the call
    };
    const Case cases[] = {
        {&QorMain::StartQuickMatch, "QuickMatch", 0},
        {[] { QorMain::StartCreateMatch(false); }, "CreatePublic", 0},
        {[] { QorMain::StartCreateMatch(true); }, "CreatePrivate", 0},
        {&QorMain::StartShowInvitations, "Invitations", QorCarSetup::kNoTyre}, // no setup reset
    };
    for (const Case& c : cases) {
        ProfileTest::RecordingEngine engine;
        QorProfile* pProfile = MakeProfile(&engine);
        auto pNetwork = std::make_unique<RecordingNetwork>();
        RecordingNetwork& network = *pNetwork;
        engine.SetNetworkManager(std::move(pNetwork));
        pProfile->GetRecord().m_CurrentSetup = QorCarSetup{}; // tyre 15: none

        c.pEntry();
        ASSERT_EQ(network.calls.size(), 1u) << c.pExpected;
        EXPECT_EQ(network.calls[0].sWhat, c.pExpected);
        EXPECT_EQ(network.calls[0].iTyreThen, c.iTyreThen) << c.pExpected;
    }
}

TEST_F(QorMainNetwork, WithoutANetworkManagerTheEntriesDoNothing)
{
    ProfileTest::RecordingEngine engine;
    MakeProfile(&engine);
    engine.SetNetworkManager(nullptr);
    QorMain::StartQuickMatch();
    QorMain::StartCreateMatch(true);
    QorMain::StartShowInvitations();
    SUCCEED() << "no manager, no crash";
}

// The program as a player runs it: an online quick match or room without an online service
// ends at the login with its message; confirming it leaves the home menu working.
TEST(QorMainOnline, WithoutAnOnlineServiceTheLoginFailsWithItsMessageAndTheHomeMenuStaysUsable)
{
    const std::filesystem::path folder = TestSupport::TempFolder() / "front_end_online";
    std::filesystem::create_directories(folder / "user");
    const std::string sScript = (folder / "online.lua").string();
    const std::string sLog = (folder / "online.log").string();
    {
        std::ofstream script(sScript);
        script << R"(
local frames, seen, entry = 0, 0, 1
local entries = {"QuickMatch", "CreatePublic", "CreatePrivate"}
local function step()
    frames = frames + 1
    if seen == 0 and QorMenu.Top() == "MainMenu3d" then seen = 1 end
    if seen >= 1 then seen = seen + 1 end
    if seen == 30 then
        QorMainMenu[entries[entry]]()
    end
    if seen > 30 and seen < 600 and QorMenu.Prompt() == "Network_Login_Failed" then
        print("online: " .. entries[entry] .. " prompt " .. QorMenu.Prompt())
        seen = 600
    end
    if seen > 600 and seen < 900 and seen % 20 == 0 and QorMenu.Prompt() ~= nil then
        QorMenu.Press("Validate")
    end
    if seen > 600 and seen < 900 and QorMenu.Prompt() == nil then seen = 900 end
    if seen == 940 then
        print("online: " .. entries[entry] .. " after the prompt " .. tostring(QorMenu.Prompt()) .. " " .. tostring(QorMenu.Top()))
        entry = entry + 1
        seen = 1
        if entry > #entries then
            QorMainMenu.OpenInputMenu()
            print("online: then the input menu " .. tostring(QorMenu.Top()))
            QMUEngine.Quit()
            return
        end
    end
    if frames > 8000 then print("online: stuck"); QMUEngine.Quit(); return end
    QMUEngine.AddTimedEvent(1 / 60, step, true)
end
QMUEngine.AddTimedEvent(1 / 60, step, true)
)";
    }
    ASSERT_EQ(TestSupport::RunGameInProcess({"--user", (folder / "user").string(), "--log", sLog, "--frames", "9000",
                                             "--script", sScript}),
              0);
    const std::string sText = TestSupport::ReadWholeFile(sLog);
    for (const char* pEntry : {"QuickMatch", "CreatePublic", "CreatePrivate"}) {
        const std::string sEntry = pEntry;
        EXPECT_NE(sText.find("online: " + sEntry + " prompt Network_Login_Failed"), std::string::npos) << pEntry << sText;
        EXPECT_NE(sText.find("online: " + sEntry + " after the prompt nil MainMenu3d"), std::string::npos) << pEntry;
    }
    EXPECT_NE(sText.find("online: then the input menu "), std::string::npos) << sText;
    EXPECT_EQ(sText.find("online: then the input menu MainMenu3d"), std::string::npos) << "the home menu still opens menus";
    EXPECT_EQ(sText.find("online: stuck"), std::string::npos);
}
