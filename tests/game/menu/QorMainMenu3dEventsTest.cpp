// The online event tiles of the home menu's "Main" over the sample pages: declared tiles
// kept without an HTTP client, taken away while online tiles are not allowed or the game
// is not installed, replies filling slots 8, 12 and 13 or emptying them, and the Twitch
// link reaching Lua as a value and opening only as a web address.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/QorMainMenu3d.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaScript.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;
using Slot = QorMainMenu3dItemType;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// Builds one member of the reply object without the outer braces, so that several can be joined
// with commas: Event("Weekly", 3, 1) gives "Weekly":{"Id":3,"EventPriority":1}. sExtra goes in as
// raw JSON and must bring its own quoted keys.
std::string Event(const char* pKind, int iId, int iPriority, const std::string& sExtra = "")
{
    return std::string("\"") + pKind + "\":{\"Id\":" + std::to_string(iId) +
           ",\"EventPriority\":" + std::to_string(iPriority) + (sExtra.empty() ? "" : "," + sExtra) + "}";
}

// Runs the menu on the sample data with the HTTP check and the event opener replaced through
// static hooks. The hooks and managers outlive a single test, so both SetUp and TearDown put them
// back to a known state.
class MainMenu3dEventsTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        // The Lua state is renewed before the enumerations are published, so that they land in the
        // state the test will use.
        Core::LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        Audio::AudioDriver::ResetInstance(true);
        // The static pointer refers to a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        QorMainMenu3d::s_fnHasHttpClient = nullptr;
        QorMainMenu3d::s_fnOpenEventMenu = nullptr;
    }
    void TearDown() override
    {
        // The manager was given a raw pointer while the fixture owns the menu, so the menu is
        // closed before it is freed.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        QorMainMenu3d::s_fnHasHttpClient = nullptr;
        QorMainMenu3d::s_fnOpenEventMenu = nullptr;
        QorMenuSoundPlayer::s_pInstance = nullptr;
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        TestSupport::ReleaseMenuServices(m_pRaces);
        Core::LuaScript::ResetInstance();
        ProfileTest::Fixture::TearDown();
    }
    // Assigning m_pMenu frees an earlier menu, so a test that opens a second one must close all
    // menus first.
    void OpenMenu()
    {
        m_pMenu = std::make_unique<QorMainMenu3d>();
        ASSERT_EQ(m_pMenu->Create(), 0);
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Frame();
        ASSERT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
    }
    // Advances everything by one step of 1/30 second: input, then the GUI, then the script events,
    // whose frame number grows by one per call and starts at 1. Sounds are stopped at the end so
    // that none runs on into the next step.
    void Frame()
    {
        Input::InputManager::GetInstance()->Update();
        QMUGuiManager::GetInstance()->Update(1.f / 30.f);
        QMUScriptEventManager::GetInstance().Update(++m_uFrame, 1.f / 30.f, 1.f / 30.f);
        m_soundPlayer.StopAll();
    }
    // Gives null for an emptied slot, which is how the tests tell that an event tile is gone.
    const MainMenuItemData* Tile(int eSlot) const { return m_pMenu->GetPage(StringId("Main"))->GetTile(eSlot); }
    // True only when all three event slots are filled; false does not say that all three are
    // empty.
    bool HasEventTiles() const
    {
        return Tile(Slot::Ev1_Fond_01) && Tile(Slot::Ev2_Fond_03) && Tile(Slot::Ev2_Fond_04);
    }
    void Validate(int eSlot)
    {
        // Validate takes no slot and acts on the selection, so the tile has to be selected first.
        m_pMenu->SelectTile(eSlot);
        m_pMenu->Validate();
    }

    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_soundPlayer;
    std::unique_ptr<QorMainMenu3d> m_pMenu;
    uint64_t m_uFrame = 0;
};

TEST_F(MainMenu3dEventsTest, WithoutAnHttpClientTheDeclaredTilesStay)
{
    OpenMenu();
    EXPECT_TRUE(HasEventTiles());
    EXPECT_FALSE(m_pMenu->IsEventTileRemovalPending());
    // Fails only if the tile has neither a command nor a description; one of the two is enough.
    EXPECT_FALSE(Tile(Slot::Ev1_Fond_01)->m_sCallback.empty() && Tile(Slot::Ev1_Fond_01)->m_iDescription < 0);
}

TEST_F(MainMenu3dEventsTest, TilesGoAwayWhileOnlineTilesAreNotAllowedOrNotInstalled)
{
    struct Case {
        bool bLocked;
        bool bInstalled;
        bool bTiles;
    };
    // Each row gives locked, installed and tiles expected. The first row creates neither manager,
    // so it also shows that their absence holds no tile back.
    const Case kCases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : kCases) {
        // Both managers are dropped at the start of each pass, or a lock or a missing install from
        // one row would still count in the next.
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        Core::LuaScript* pLua = Core::LuaScript::GetInstance();
        if (c.bLocked) {
            // The lock table has to be in Lua before Create, as the flag is expected to read false
            // straight after it.
            ASSERT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
            ASSERT_EQ(pLua->DoString("ContentLocks = { ShowMainMenuOnlineTiles = false }"), 0);
            ASSERT_EQ(QorContentLockManager::Create(), 0);
            ASSERT_FALSE(QorContentLockManager::s_pInstance->IsShowMainMenuOnlineTiles());
        }
        if (!c.bInstalled) {
            ASSERT_EQ(QorInstallationManager::Create(), 0);
            QorInstallationManager& installer = *QorInstallationManager::s_pInstance;
            for (size_t i = 0; i < installer.GetDeclaredCount(); ++i)
                installer.MarkNotInstalled(installer.GetDeclaredId(i).c_str());
            // Runs after every declared id has been marked, so that the check sees the whole set
            // as missing.
            installer.CheckDownloadComplete();
        }
        // With a client reported in every row, a tile that stays cannot be explained by the rule
        // that declared tiles are kept without one.
        QorMainMenu3d::s_fnHasHttpClient = [] { return true; };
        QMUGuiManager::GetInstance()->CloseAllMenus();
        OpenMenu();
        EXPECT_EQ(HasEventTiles(), c.bTiles) << c.bLocked << c.bInstalled;
        // the page shows what it holds: an emptied slot is not drawn
        EXPECT_EQ(m_pMenu->GetTileBackground(Slot::Ev1_Fond_01)->IsVisible(), c.bTiles);
    }
}

TEST_F(MainMenu3dEventsTest, AnEmptyReplyEmptiesTheEventSlotsAndTheCursorReturnsToCellZero)
{
    QorMainMenu3d::s_fnHasHttpClient = [] { return true; };
    OpenMenu();
    // The cursor is parked on a tile outside the three event slots, so its return to St_Fond_01
    // comes from the reply and not from its own tile being emptied.
    ASSERT_TRUE(m_pMenu->MoveToCell(Slot::Ev3_Fond_05)); // row 1
    m_pMenu->ApplyEventsReply(false, 200, kJson, "{}");
    EXPECT_EQ(Tile(Slot::Ev1_Fond_01), nullptr);
    EXPECT_EQ(Tile(Slot::Ev2_Fond_03), nullptr);
    EXPECT_EQ(Tile(Slot::Ev2_Fond_04), nullptr);
    EXPECT_EQ(m_pMenu->GetCurrentCell(), Slot::St_Fond_01);
}

// The body is the same well-formed Weekly event each time, so only the error flag, the status 503
// or the content type can be the reason that nothing is shown.
TEST_F(MainMenu3dEventsTest, AFailedRequestShowsNoEvent)
{
    Core::LogCapture capture;
    QorMainMenu3d::s_fnHasHttpClient = [] { return true; };
    OpenMenu();
    const std::string sBody = "{" + Event("Weekly", 3, 1) + "}";
    struct Case {
        bool bError;
        int iStatus;
        const char* pType;
    };
    for (const Case& c : {Case{true, 200, kJson}, Case{false, 503, kJson}, Case{false, 200, "text/html"}}) {
        m_pMenu->ApplyEventsReply(c.bError, c.iStatus, c.pType, sBody);
        EXPECT_TRUE(m_pMenu->GetShownEvents().empty());
        EXPECT_EQ(Tile(Slot::Ev1_Fond_01), nullptr);
    }
}

TEST_F(MainMenu3dEventsTest, EventsFillTheSlotsByPriorityAndTheirTilesOpenTheirMenus)
{
    QorMainMenu3d::s_fnHasHttpClient = [] { return true; };
    std::vector<int> opened;
    // The hook holds a reference to a local vector, so it may only be called while this test body
    // runs; TearDown clears it.
    QorMainMenu3d::s_fnOpenEventMenu = [&opened](const QorMainMenuEventReply::Event& event) {
        opened.push_back(event.iId);
    };
    OpenMenu();
    const std::string sBody = "{" + Event("Weekly", 12, 2, "\"Description\":{\"english\":\"Weekly run\"}") + "," +
                              Event("DLC", 30, 1) + "}";
    // Weekly comes first in the text but has priority 2, so DLC with priority 1 takes the first
    // slot and Weekly the second.
    m_pMenu->ApplyEventsReply(false, 200, kJson, sBody);
    ASSERT_EQ(m_pMenu->GetShownEvents().size(), 2u);
    ASSERT_NE(Tile(Slot::Ev1_Fond_01), nullptr);
    ASSERT_NE(Tile(Slot::Ev2_Fond_03), nullptr);
    EXPECT_EQ(Tile(Slot::Ev2_Fond_04), nullptr); // two events: the third slot goes
    EXPECT_EQ(Tile(Slot::Ev1_Fond_01)->m_sCallback, "QorMainMenu3d.OpenDLCMenu();");
    EXPECT_EQ(Tile(Slot::Ev2_Fond_03)->m_sCallback, "QorMainMenu3d.OpenWeeklyMenu();");
    EXPECT_EQ(m_pMenu->GetEventDescription(Slot::Ev2_Fond_03), u"Weekly run");
    // The tiles are validated against slot order, so the result 12, 30 shows that each one passes
    // its own event to the hook.
    Validate(Slot::Ev2_Fond_03);
    Validate(Slot::Ev1_Fond_01);
    EXPECT_EQ(opened, (std::vector<int>{12, 30}));
}

// The tile is filled while its command stays empty, so validating it has nothing to run. The
// second reply differs only in DateStart, which moves from the future to 1000, long past, and the
// opened count goes from 0 to 1.
TEST_F(MainMenu3dEventsTest, AnUpcomingEventShowsButOpensNothing)
{
    QorMainMenu3d::s_fnHasHttpClient = [] { return true; };
    int iOpened = 0;
    QorMainMenu3d::s_fnOpenEventMenu = [&iOpened](const QorMainMenuEventReply::Event&) { ++iOpened; };
    OpenMenu();
    // starts in the year 2100
    m_pMenu->ApplyEventsReply(false, 200, kJson, "{" + Event("Special", 5, 1, "\"DateStart\":4102444800") + "}");
    ASSERT_NE(Tile(Slot::Ev1_Fond_01), nullptr);
    EXPECT_TRUE(Tile(Slot::Ev1_Fond_01)->m_sCallback.empty());
    Validate(Slot::Ev1_Fond_01);
    EXPECT_EQ(iOpened, 0);
    // once started, a new list makes the tile open its menu
    m_pMenu->ApplyEventsReply(false, 200, kJson, "{" + Event("Special", 5, 1, "\"DateStart\":1000") + "}");
    Validate(Slot::Ev1_Fond_01);
    EXPECT_EQ(iOpened, 1);
}

TEST_F(MainMenu3dEventsTest, TheTwitchLinkReachesLuaAsAValueAndOnlyWebAddressesOpen)
{
    Core::LogCapture capture;
    ProfileTest::RecordingEngine engine;
    // The profile records the addresses it is asked to open, which is how the test sees whether a
    // link got through.
    QorProfile* pProfile = MakeProfile(&engine);
    ASSERT_NE(pProfile, nullptr);
    QorMainMenu3d::s_fnHasHttpClient = [] { return true; };
    OpenMenu();
    // a link that would end the Lua text and run code if pasted into the tile's command
    const std::string sHostile = "https://x.example/\\\");Pwned=1;--";
    // JSON reading turns the backslash and quote in the link into a bare quote. Pasted between Lua
    // quotes, that quote would end the string, ");" would close the call, and Pwned=1 would run as
    // a statement of its own.
    m_pMenu->ApplyEventsReply(false, 200, kJson,
                              "{" + Event("Twitch", 4, 1, "\"Link\":{\"english\":\"" + sHostile + "\"}") + "}");
    ASSERT_NE(Tile(Slot::Ev1_Fond_01), nullptr);
    EXPECT_TRUE(Tile(Slot::Ev1_Fond_01)->m_sCallback.empty()); // refused link: nothing to run
    Validate(Slot::Ev1_Fond_01);
    int iPwned = 0;
    // A failed read means that no global Pwned exists, so the text behind the quote was not run.
    EXPECT_FALSE(Core::LuaScript::GetInstance()->ReadInt("Pwned", iPwned));

    m_pMenu->ApplyEventsReply(
        false, 200, kJson, "{" + Event("Twitch", 4, 1, "\"Link\":{\"english\":\"https://stream.example/live\"}") + "}");
    Validate(Slot::Ev1_Fond_01);
    // One entry in total also proves that validating the refused link earlier opened nothing.
    ASSERT_EQ(pProfile->GetOpenedUrls().size(), 1u);
    EXPECT_EQ(pProfile->GetOpenedUrls().back(), "https://stream.example/live");

    // the Lua opener itself refuses anything but a web address
    Core::LuaScript::GetInstance()->DoString("QorMainMenu3d.OpenTwitchLink(\"file:///etc/passwd\")");
    Core::LuaScript::GetInstance()->DoString("QorMainMenu3d.OpenTwitchLink()");
    // The count is still 1 from the accepted link, so neither the file address nor the call
    // without an argument added an entry.
    EXPECT_EQ(pProfile->GetOpenedUrls().size(), 1u);
}

} // namespace
