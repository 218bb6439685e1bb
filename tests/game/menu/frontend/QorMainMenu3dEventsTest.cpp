// The online event tiles of the home menu's "Main" over the sample pages: declared tiles
// kept without an event service, taken away while online tiles are not allowed or the game
// is not installed, the current events asked of the event server and its reply filling slots
// 8, 12 and 13 or emptying them, the pictures of the shown events, the requests cancelled on
// leaving "Main", and the stream link reaching Lua as a value and opening only as an https
// address.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/HudWidgets.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaScript.h"
#include "support/MenuServices.h"
#include "tests/game/online/OnlineTestSupport.h"
#include "tests/game/online/PictureTestSupport.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;
using OnlineTest::EventJson;
using Slot = QorMainMenu3dItemType;

namespace {

// The content type of an accepted events reply. The failure cases below pair the same good body
// with "text/html" without a charset and with an image type, and both are refused.
constexpr const char* kJson = "application/json; charset=utf-8";

// One member of the current-events answer: the kind's event with its id and priority.
std::string Event(const char* pKind, int iId, int iPriority, EventJson json = EventJson())
{
    // A "Twitch" event passed with more than 20 keys is taken for the ordinary sample and swapped
    // whole for the stream sample, so changes made to it are lost. A caller who wants its own
    // stream event starts from EventJson::Stream(), which passes through here as it is.
    if (std::string(pKind) == "Twitch" && json.Keys().size() > 20)
        json = EventJson::Stream();
    // Set() takes raw JSON text: numbers go in bare, while strings bring their own quotes, as in
    // "\"ATLANTIS\"". The id and priority are written last and replace whatever the passed json
    // held.
    json.Set("Id", std::to_string(iId)).Set("EventPriority", std::to_string(iPriority));
    // Gives one member without the outer braces, so callers join several with ", " and wrap the
    // lot in "{" and "}".
    return std::string("\"") + pKind + "\": " + json.Text();
}

// Drives a real menu over sample pages against a recorded event server. A test may call
// GoOnline(), then OpenMenu(); entering "Main" puts the list request in Sent()[0], the test
// answers it, and the next Frame() lets the menu take the answer and ask for pictures. Tests that
// need no network path hand a reply straight to ApplyEventsReply().
class MainMenu3dEventsTest : public ProfileTest::Fixture {
protected:
    // The Lua state is reset before the enumerations are published, or they would go into the
    // state being thrown away. Both managers are destroyed so that a test starts with no content
    // lock and no installation record left from an earlier one.
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Core::LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        Audio::AudioDriver::ResetInstance(true);
        // The static points at a member of this fixture, so TearDown() has to clear it before the
        // fixture goes.
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        QorMainMenu3d::s_fnOpenEventMenu = nullptr;
    }
    // Takes things down in reverse order of use: the menus are closed while the menu object still
    // exists, because the GUI manager was given a bare pointer to it. The menu goes before the
    // online services its requests run on, and the engine goes after those services, which were
    // built on it.
    void TearDown() override
    {
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        m_pOnline.reset();
        QorMainMenu3d::s_fnOpenEventMenu = nullptr;
        QorMenuSoundPlayer::s_pInstance = nullptr;
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        TestSupport::ReleaseMenuServices(m_pRaces);
        Core::LuaScript::ResetInstance();
        m_pEngine.reset();
        ProfileTest::Fixture::TearDown();
    }
    // The event server behind the online services.
    void GoOnline() { m_pOnline = std::make_unique<OnlineTest::Scope>(*m_pEngine); }
    // Requests in the order they were sent: the events list first, then the pictures. Needs
    // GoOnline() first, since m_pOnline is null until then.
    std::vector<OnlineTest::SentRequest>& Sent() { return m_pOnline->Client().aSent; }
    // The one frame after OpenMenu() brings the menu to "Main". An ASSERT in this helper leaves
    // only the helper, not the test that called it.
    void OpenMenu()
    {
        m_pMenu = std::make_unique<QorMainMenu3d>();
        ASSERT_EQ(m_pMenu->Create(), 0);
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Frame();
        ASSERT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
    }
    // Opens the menu online and answers its events request with the body.
    void OpenWithReply(const std::string& sBody)
    {
        // The services must exist before the menu opens, because the list is asked for on entering
        // "Main".
        GoOnline();
        OpenMenu();
        ASSERT_EQ(Sent().size(), 1u);
        // Completing the request does not by itself update the tiles; the Frame() that follows
        // lets the menu pick up the answer, and only then is the request no longer pending.
        Sent()[0].pRequest->CompleteLocally(200, kJson, sBody);
        Frame();
        ASSERT_FALSE(m_pMenu->IsEventsRequestPending());
    }
    // One frame of 1/30 second with input read first, so that the menus see this frame's input.
    void Frame()
    {
        Input::InputManager::GetInstance()->Update();
        QMUGuiManager::GetInstance()->Update(1.f / 30.f);
        // The number is raised before use, so the first frame is 1 and no number comes twice
        // within a test.
        QMUScriptEventManager::GetInstance().Update(++m_uFrame, 1.f / 30.f, 1.f / 30.f);
        m_soundPlayer.StopAll();
    }
    // Null when the slot has been emptied.
    const MainMenuItemData* Tile(int eSlot) const { return m_pMenu->GetPage(StringId("Main"))->GetTile(eSlot); }
    bool HasEventTiles() const
    {
        // True only with all three event slots filled; false means that at least one is empty.
        return Tile(Slot::Ev1_Fond_01) && Tile(Slot::Ev2_Fond_03) && Tile(Slot::Ev2_Fond_04);
    }
    // Validate() takes no slot and acts on the selected tile, so the selection has to come first.
    void Validate(int eSlot)
    {
        m_pMenu->SelectTile(eSlot);
        m_pMenu->Validate();
    }

    // Declared before the online services, which hold on to it, so that it also outlives them if
    // members are destroyed without TearDown().
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    // Null until GoOnline(); a test that never calls it runs without an event service.
    std::unique_ptr<OnlineTest::Scope> m_pOnline;
    // Kept only to be handed back to ReleaseMenuServices() at the end.
    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_soundPlayer;
    std::unique_ptr<QorMainMenu3d> m_pMenu;
    uint64_t m_uFrame = 0;
};

// GoOnline() is left out on purpose: with no one to ask, the menu neither starts a request nor
// plans to take the tiles away.
TEST_F(MainMenu3dEventsTest, WithoutAnEventServiceTheDeclaredTilesStay)
{
    OpenMenu();
    EXPECT_TRUE(HasEventTiles());
    EXPECT_FALSE(m_pMenu->IsEventTileRemovalPending());
    EXPECT_FALSE(m_pMenu->IsEventsRequestPending());
    // A tile that has a command must also have a description number of zero or more; a tile
    // without a command passes either way.
    EXPECT_FALSE(Tile(Slot::Ev1_Fond_01)->m_sCallback.empty() && Tile(Slot::Ev1_Fond_01)->m_iDescription < 0);
}

TEST_F(MainMenu3dEventsTest, TilesGoAwayWhileOnlineTilesAreNotAllowedOrNotInstalled)
{
    struct Case {
        bool bLocked;
        bool bInstalled;
        bool bTiles;
    };
    // Three cases: nothing in the way, online tiles locked, and game not installed. Either
    // obstacle alone is enough to take the tiles away.
    const Case kCases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    GoOnline();
    for (const Case& c : kCases) {
        // Without this the lock or the installation state of one case would carry over into the
        // next.
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        Core::LuaScript* pLua = Core::LuaScript::GetInstance();
        if (c.bLocked) {
            // The Lua table must be there before the manager is created. The check after Create()
            // makes sure the lock was really read, so that a missing tile can be put down to it.
            ASSERT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
            ASSERT_EQ(pLua->DoString("ContentLocks = { ShowMainMenuOnlineTiles = false }"), 0);
            ASSERT_EQ(QorContentLockManager::Create(), 0);
            ASSERT_FALSE(QorContentLockManager::s_pInstance->IsShowMainMenuOnlineTiles());
        }
        // The first two cases run with no installation manager at all, and the first still shows
        // its tiles: no manager counts as installed.
        if (!c.bInstalled) {
            ASSERT_EQ(QorInstallationManager::Create(), 0);
            QorInstallationManager& installer = *QorInstallationManager::s_pInstance;
            // Marks every declared part as missing, then has the manager work out its state again
            // from those marks.
            for (size_t i = 0; i < installer.GetDeclaredCount(); ++i)
                installer.MarkNotInstalled(installer.GetDeclaredId(i).c_str());
            installer.CheckDownloadComplete();
        }
        // The old menu is closed and destroyed before the list of requests is cleared, so the
        // count below holds only what the new menu sends.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        Sent().clear();
        OpenMenu();
        EXPECT_EQ(HasEventTiles(), c.bTiles) << c.bLocked << c.bInstalled;
        EXPECT_EQ(Sent().size(), c.bTiles ? 1u : 0u) << "asked only while the tiles may show";
        // the page shows what it holds: an emptied slot is not drawn
        EXPECT_EQ(m_pMenu->GetTileBackground(Slot::Ev1_Fond_01)->IsVisible(), c.bTiles);
    }
}

TEST_F(MainMenu3dEventsTest, TheCurrentEventsAreAskedOfTheEventServerOnEnteringMain)
{
    GoOnline();
    OpenMenu();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].iMethod, 0) << "GET";
    EXPECT_EQ(Sent()[0].sHost, u"events.test");
    // "/events/currents" is 16 characters long, so only the end of the path is compared and
    // whatever comes before it is left free.
    EXPECT_EQ(Sent()[0].sPath.substr(Sent()[0].sPath.size() - 16), u"/events/currents");
    EXPECT_FALSE(Sent()[0].bScrambled);
    EXPECT_TRUE(Sent()[0].sBody.empty());
    EXPECT_TRUE(m_pMenu->IsEventsRequestPending());
    EXPECT_TRUE(m_pMenu->IsEventsLoading());
    // A frame without an answer must neither drop the request nor run the refresh timer down;
    // otherwise a slow server would be asked again while the first request is open.
    Frame();
    EXPECT_TRUE(m_pMenu->IsEventsRequestPending()) << "no answer yet";
    EXPECT_EQ(m_pMenu->GetEventsRefreshTimer(), QorMainMenu3d::kEventsRefreshSeconds) << "stands still while asking";
}

TEST_F(MainMenu3dEventsTest, AnEmptyReplyEmptiesTheEventSlotsAndTheCursorReturnsToCellZero)
{
    GoOnline();
    OpenMenu();
    // Moves the cursor off St_Fond_01, so that the last check shows a real return and not a cursor
    // that never moved.
    ASSERT_TRUE(m_pMenu->MoveToCell(Slot::Ev3_Fond_05)); // row 1
    // An empty object is a good reply that names no event, unlike the broken bodies of the failure
    // test, yet the slots end up empty just the same.
    Sent()[0].pRequest->CompleteLocally(200, kJson, "{}");
    Frame();
    EXPECT_EQ(Tile(Slot::Ev1_Fond_01), nullptr);
    EXPECT_EQ(Tile(Slot::Ev2_Fond_03), nullptr);
    EXPECT_EQ(Tile(Slot::Ev2_Fond_04), nullptr);
    EXPECT_EQ(m_pMenu->GetCurrentCell(), Slot::St_Fond_01);
}

TEST_F(MainMenu3dEventsTest, AFailedRequestShowsNoEvent)
{
    Core::LogCapture capture;
    // A good body, so in the first four cases it is the error flag, the status or the content type
    // alone that makes the reply fail.
    const std::string sBody = "{" + Event("Weekly", 3, 1) + "}";
    struct Case {
        const char* pName;
        bool bError;
        int iStatus;
        const char* pType;
        std::string sBody;
    };
    // The transport error comes with status 200 and good JSON, which shows that the error flag
    // outweighs both.
    const Case cases[] = {{"transport error", true, 200, kJson, sBody},
                          {"status 503", false, 503, kJson, sBody},
                          {"no utf-8", false, 200, "text/html", sBody},
                          {"a picture type", false, 200, "image/png; charset=utf-8", sBody},
                          {"empty body", false, 200, kJson, ""},
                          {"not JSON", false, 200, kJson, "<html>"}};
    GoOnline();
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // Calls the reply handler directly, so one open menu serves all the cases. The first case
        // empties the declared tile; the later ones check that a bad reply does not bring anything
        // back.
        m_pMenu->ApplyEventsReply(c.bError, c.iStatus, c.pType, c.sBody);
        EXPECT_TRUE(m_pMenu->GetShownEvents().empty());
        EXPECT_EQ(Tile(Slot::Ev1_Fond_01), nullptr);
    }
}

TEST_F(MainMenu3dEventsTest, EventsFillTheSlotsByPriorityAskForTheirPicturesAndOpenTheirMenus)
{
    Core::LogCapture capture;
    std::vector<int> opened;
    // Stands in for opening the event menu and notes the event's id, so that the order of the
    // presses can be read at the end.
    QorMainMenu3d::s_fnOpenEventMenu = [&opened](const QorEvent& event) { opened.push_back(event.m_iId); };
    // The lower number comes first: the DLC with priority 1 takes slot 8 and the weekly event with
    // 2 takes slot 12, although the weekly one stands first in the body. The special event is
    // dropped for its unknown country, so its priority of 7 plays no part.
    const std::string sBody = "{" + Event("Weekly", 12, 2, EventJson().Set("Description", "[\"Weekly run\"]")) + ", " +
                              Event("DLC", 30, 1, EventJson().Set("SS", "6").Set("Title", "[\"Rally pack\"]")) +
                              ", " + Event("Special", 40, 7, EventJson().Set("Country", "\"ATLANTIS\"")) + "}";
    OpenWithReply(sBody);
    ASSERT_EQ(m_pMenu->GetShownEvents().size(), 2u) << "the special event names no rally: not shown";
    ASSERT_NE(Tile(Slot::Ev1_Fond_01), nullptr);
    ASSERT_NE(Tile(Slot::Ev2_Fond_03), nullptr);
    EXPECT_EQ(Tile(Slot::Ev2_Fond_04), nullptr); // two events: the third slot goes
    EXPECT_EQ(Tile(Slot::Ev1_Fond_01)->m_sCallback, "QorMainMenu3d.OpenDLCMenu();");
    EXPECT_EQ(Tile(Slot::Ev2_Fond_03)->m_sCallback, "QorMainMenu3d.OpenWeeklyMenu();");
    EXPECT_EQ(m_pMenu->GetEventDescription(Slot::Ev2_Fond_03), u"Weekly run");
    EXPECT_TRUE(capture.Contains("event tile 8: DLC Rally pack", Core::LOG_INFO));
    EXPECT_TRUE(capture.Contains("event tile 12: Weekly Spring run", Core::LOG_INFO));
    // the large tile takes the big picture, the wide one the medium picture
    ASSERT_EQ(Sent().size(), 3u);
    // This is the DLC tile's picture. The file name says weekly because both events are made from
    // the same sample and share its picture names.
    EXPECT_EQ(Sent()[1].sPath, u"weekly_banner.png");
    EXPECT_EQ(Sent()[2].sPath, u"weekly_medium.png");
    EXPECT_EQ(m_pMenu->GetPendingPictureCount(), 2u);
    const std::vector<uint8_t> aPng = PictureTest::PngBytes(512, 512, 6);
    Sent()[1].pRequest->CompleteLocally(200, "image/png", PictureTest::AsText(aPng));
    // Status 200 is not enough: a web page sent in place of the picture ends the request but
    // stores nothing.
    Sent()[2].pRequest->CompleteLocally(200, "text/html; charset=utf-8", "<html>not found</html>");
    Frame();
    EXPECT_EQ(m_pMenu->GetPendingPictureCount(), 0u);
    // The picture is kept as the very bytes received.
    EXPECT_EQ(m_pMenu->GetEventPicture(Slot::Ev1_Fond_01), aPng);
    EXPECT_TRUE(m_pMenu->GetEventPicture(Slot::Ev2_Fond_03).empty()) << "not a picture: the placeholder stays";
    Validate(Slot::Ev2_Fond_03);
    Validate(Slot::Ev1_Fond_01);
    // The ids in the order pressed: weekly event 12 from slot 12, then DLC 30 from slot 8.
    EXPECT_EQ(opened, (std::vector<int>{12, 30}));
}

TEST_F(MainMenu3dEventsTest, OfEqualPrioritiesTheLaterReadKindShows)
{
    // All three have priority 4. The DLC comes last in the body, yet the weekly event wins, so the
    // menu's own reading order decides and not the order of the text. The losers are dropped, not
    // moved to the next slot.
    OpenWithReply("{" + Event("Special", 5, 4) + ", " + Event("Weekly", 6, 4) + ", " + Event("DLC", 7, 4) + "}");
    ASSERT_EQ(m_pMenu->GetShownEvents().size(), 1u);
    EXPECT_EQ(m_pMenu->GetShownEvents()[0].m_iId, 6) << "Weekly is read after Special and DLC";
}

TEST_F(MainMenu3dEventsTest, LeavingMainCancelsTheEventsRequestAndThePictures)
{
    // Two events give two open picture requests, left unanswered so that there is something to
    // cancel.
    OpenWithReply("{" + Event("Weekly", 12, 2) + ", " + Event("Special", 13, 3) + "}");
    ASSERT_EQ(m_pMenu->GetPendingPictureCount(), 2u);
    m_pMenu->OpenPage(StringId("Solo"));
    // Changing page takes several frames. The wait ends after 60 of them, two seconds of menu
    // time, so a change that never finishes fails at the next check instead of hanging the test.
    for (int i = 0; i < 60 && m_pMenu->GetCurrentPageName() != StringId("Solo"); ++i)
        Frame();
    ASSERT_EQ(m_pMenu->GetCurrentPageName(), StringId("Solo"));
    EXPECT_EQ(m_pMenu->GetPendingPictureCount(), 0u);
    EXPECT_FALSE(m_pMenu->IsEventsRequestPending());
}

TEST_F(MainMenu3dEventsTest, AnUpcomingEventShowsButOpensNothing)
{
    int iOpened = 0;
    QorMainMenu3d::s_fnOpenEventMenu = [&iOpened](const QorEvent&) { ++iOpened; };
    // A start in 2100 lies far beyond the sample's server clock, so the event counts as still to
    // come.
    OpenWithReply("{" + Event("Special", 5, 1, EventJson().Set("DateStart", "\"2100-01-01T00:00:00\"")) + "}");
    ASSERT_NE(Tile(Slot::Ev1_Fond_01), nullptr);
    // The tile is shown but has no command, which is why pressing it below does nothing.
    EXPECT_TRUE(Tile(Slot::Ev1_Fond_01)->m_sCallback.empty());
    Validate(Slot::Ev1_Fond_01);
    EXPECT_EQ(iOpened, 0);
    // once started, a new list makes the tile open its menu
    m_pMenu->ApplyEventsReply(false, 200, kJson, "{" + Event("Special", 5, 1) + "}");
    // The same id 5, now with the sample's own start date, has a command again, and this press
    // raises the count from 0 to 1.
    Validate(Slot::Ev1_Fond_01);
    EXPECT_EQ(iOpened, 1);
}

TEST_F(MainMenu3dEventsTest, TheStreamLinkReachesLuaAsAValueAndOnlyHttpsAddressesOpen)
{
    Core::LogCapture capture;
    // The profile records the addresses it is asked to open, which is how this test sees whether a
    // link went through.
    QorProfile* pProfile = MakeProfile(m_pEngine.get());
    ASSERT_NE(pProfile, nullptr);
    // a link that would end the Lua text and run code if pasted into the tile's command
    const std::string sHostile = "https://x.example/\\\");Pwned=1;--";
    // LocalUrlPC is dropped so that the event's address comes from Url.
    OpenWithReply("{" + Event("Twitch", 4, 1, EventJson::Stream().Drop("LocalUrlPC").Set("Url", "\"" + sHostile + "\"")) +
                  "}");
    ASSERT_NE(Tile(Slot::Ev1_Fond_01), nullptr);
    EXPECT_TRUE(Tile(Slot::Ev1_Fond_01)->m_sCallback.empty()); // refused link: nothing to run
    Validate(Slot::Ev1_Fond_01);
    int iPwned = 0;
    // The read has to fail: a global of that name would exist only if part of the link had run as
    // Lua code.
    EXPECT_FALSE(Core::LuaScript::GetInstance()->ReadInt("Pwned", iPwned));
    ASSERT_EQ(m_pMenu->GetShownEvents().size(), 1u);
    // The JSON escape before the quote is undone in reading, so the stored address has a bare
    // quote, and the refused link is otherwise kept unchanged.
    EXPECT_EQ(m_pMenu->GetShownEvents()[0].m_sUrl, "https://x.example/\");Pwned=1;--") << "kept as a value";

    m_pMenu->ApplyEventsReply(false, 200, kJson,
                              "{" + Event("Twitch", 4, 1, EventJson::Stream().Drop("LocalUrlPC").Set("Url", "\"http://stream.example/live\"")) + "}");
    EXPECT_TRUE(Tile(Slot::Ev1_Fond_01)->m_sCallback.empty()) << "plain http is not opened";

    m_pMenu->ApplyEventsReply(false, 200, kJson, "{" + Event("Twitch", 4, 1) + "}");
    Validate(Slot::Ev1_Fond_01);
    // Exactly one address for the whole test so far, so the two earlier links opened nothing.
    ASSERT_EQ(pProfile->GetOpenedUrls().size(), 1u);
    EXPECT_EQ(pProfile->GetOpenedUrls().back(), "https://stream.example/en");

    // the Lua opener itself refuses anything but an https address
    Core::LuaScript::GetInstance()->DoString("QorMainMenu3d.OpenTwitchLink(\"file:///etc/passwd\")");
    Core::LuaScript::GetInstance()->DoString("QorMainMenu3d.OpenTwitchLink(\"http://stream.example/live\")");
    // A call with no argument has to be refused as well.
    Core::LuaScript::GetInstance()->DoString("QorMainMenu3d.OpenTwitchLink()");
    // Still the one address opened by the tile, after three direct calls.
    EXPECT_EQ(pProfile->GetOpenedUrls().size(), 1u);
}

// ---- What an event tile shows ----

const Graphics::HudTextLabel* LabelOf(Graphics::HudNode* pScene, const char* pPath)
{
    // A dynamic_cast of null gives null, so a missing scene, a wrong path and a node that is not a
    // text label all come back as null.
    return pScene ? dynamic_cast<const Graphics::HudTextLabel*>(pScene->GetChild(pPath)) : nullptr;
}
// A missing label reads as "<no label>" and not as "", so a check for an emptied text cannot pass
// merely because the path is wrong.
std::u16string TextOf(Graphics::HudNode* pScene, const char* pPath)
{
    const Graphics::HudTextLabel* pLabel = LabelOf(pScene, pPath);
    return pLabel ? pLabel->GetText() : u"<no label>";
}
// A missing label gives -2, so it shows up in a failed comparison instead of crashing.
int TextIdOf(Graphics::HudNode* pScene, const char* pPath)
{
    const Graphics::HudTextLabel* pLabel = LabelOf(pScene, pPath);
    return pLabel ? pLabel->GetTextId() : -2;
}
// The skin or texture shown in a dummy of the scene ("" when it shows none).
std::string PictureIn(Graphics::HudNode* pScene, const char* pDummy)
{
    // "<no dummy>" tells a wrong path apart from a dummy that is there but shows nothing, which
    // gives "".
    Graphics::HudNode* pNode = pScene ? pScene->GetChild(pDummy) : nullptr;
    if (!pNode)
        return "<no dummy>";
    // Only the first panel counts. One with a skin answers with the skin's name, such as "Grande";
    // one without answers with its node name and texture path, such as "Background:Background".
    for (const auto& pChild : pNode->GetChildren())
        if (const auto* pPanel = dynamic_cast<const Graphics::HudPanel*>(pChild.Get()))
            return pPanel->GetSkinName().empty() ? pChild->GetName() + ":" + pPanel->GetTexturePath()
                                                 : pPanel->GetSkinName();
    return "";
}
// The animation label the scene stands on, which is how the tests tell one tile state from
// another.
std::string Label(Graphics::HudNode* pNode)
{
    const auto* pFlash = dynamic_cast<const Graphics::FlashRenderer*>(pNode);
    return pFlash ? pFlash->GetCurrentLabel() : "<not a scene>";
}

// The server's clock in the sample events is 1700000000, 2023-11-14 22:13:20 UTC.
class MainMenu3dEventTileTest : public MainMenu3dEventsTest {
protected:
    void SetUp() override
    {
        MainMenu3dEventsTest::SetUp();
        // The current context is kept so that TearDown() can put it back; otherwise the static
        // would go on pointing at a member of a finished test.
        m_pPreviousContext = Game::GameContext::s_pInstance;
        Game::GameContext::s_pInstance = &m_context;
    }
    void TearDown() override
    {
        Game::GameContext::s_pInstance = m_pPreviousContext;
        MainMenu3dEventsTest::TearDown();
    }
    // The context gets its step before the frame runs, so the menu reads the new one. Frame()
    // still passes 1/30 second to the GUI, so fSeconds affects only what takes its time from the
    // context, such as the loading dots.
    void Step(float fSeconds)
    {
        m_context.BeginFrame(fSeconds);
        Frame();
    }
    // A slot has two scenes, the tile itself and its copy in the selection frame, and both must
    // show the same event.
    Graphics::FlashRenderer* Scene(int eSlot, bool bSelected) const { return m_pMenu->GetEventScene(eSlot, bSelected); }

    Game::GameContext m_context;
    Game::GameContext* m_pPreviousContext = nullptr;
};

TEST_F(MainMenu3dEventTileTest, ARunningEventShowsItsTitleCountdownAndPlaceholderInBothScenes)
{
    // the weekly event ends 2023-11-20 12:00: 5 days 13:46:40 left
    OpenWithReply("{" + Event("Weekly", 12, 2) + ", " + Event("Special", 13, 3) + "}");
    // Selects the tile so that the selection frame stands on the event being checked.
    m_pMenu->SelectTile(Slot::Ev1_Fond_01);
    Step(1.f / 30.f);
    for (bool bSelected : {false, true}) {
        SCOPED_TRACE(bSelected ? "in the selection frame" : "on the tile");
        Graphics::FlashRenderer* pScene = Scene(Slot::Ev1_Fond_01, bSelected);
        ASSERT_NE(pScene, nullptr);
        // The title goes into the title label of all three layouts, whichever of them the current
        // animation shows.
        EXPECT_EQ(TextOf(pScene, "TXT_Shakedown_Titre"), u"Spring run");
        EXPECT_EQ(TextOf(pScene, "TXT_ESport_Titre"), u"Spring run");
        EXPECT_EQ(TextOf(pScene, "TXT_Final_Titre"), u"Spring run");
        const std::pair<const char*, const char*> kTexts[] = {
            {"Compteur_Restant.Jours.TXT_Jours_T", "DATE_DAY_INITIAL"},
            {"Compteur_Restant.Heures.TXT_Heures_T", "DATE_HOUR_INITIAL"},
            {"Compteur_Restant.Minutes.TXT_Minutes_T", "DATE_MINUTE_INITIAL"},
            {"Compteur_Restant.Secondes.TXT_Secondes_T", "DATE_SECOND_INITIAL"},
            {"Compteur_Annonce.TXT_Nom_Jours", "EVENT_DATE_DAY"},
            {"Compteur_Annonce.TXT_Nom_Heures", "EVENT_DATE_HOUR"},
            {"Compteur_Annonce.TXT_Nom_Minutes", "EVENT_DATE_MINUTE"},
            {"Compteur_Annonce.TXT_Nom_Secondes", "EVENT_DATE_SECOND"},
            {"Participation.TXT_Participation", "EVENT_PARTICIPATE"},
            {"TXT_Voir", "EVENT_TWITCH_WATCH_NOW"},
            {"Compteur_Restant.Secondes.TXT_Restant", "TIME_REMAINING"},
        };
        for (const auto& text : kTexts)
            EXPECT_EQ(TextIdOf(pScene, text.first), QorMenuTextId(text.second)) << text.first;
        // The animation follows from the kind of event: a weekly one stands on "shakedown".
        EXPECT_EQ(Label(pScene), "shakedown");
        EXPECT_EQ(PictureIn(pScene, "Image"), "Grande") << "the placeholder until the picture comes";
        EXPECT_FALSE(TextOf(pScene, "Compteur_Jours.Case4.TXT_Numero").empty()) << "the running event's days";
        // the countdown, every frame
        EXPECT_EQ(TextOf(pScene, "Compteur_Restant.Jours.TXT_Jours_N"), u"5");
        EXPECT_EQ(TextOf(pScene, "Compteur_Restant.Heures.TXT_Heures_N"), u"13");
        // The same five days are written twice, plainly as "5" in one counter and with two digits
        // as "05" in the other.
        EXPECT_EQ(TextOf(pScene, "Compteur_Annonce.TXT_Num_Jours"), u"05");
        EXPECT_EQ(TextOf(pScene, "Compteur_Annonce.TXT_Num_Heures"), u"13");
        // With 46 minutes 40 seconds left, the minutes hold for another 40 seconds; the seconds
        // themselves are not checked.
        EXPECT_EQ(TextOf(pScene, "Compteur_Annonce.TXT_Num_Minutes"), u"46");
        EXPECT_EQ(Label(pScene->GetChild("Participation")), "idle");
    }
    // the wide tiles take the medium placeholder
    EXPECT_EQ(PictureIn(Scene(Slot::Ev2_Fond_03, false), "Image"), "Moyenne");
}

TEST_F(MainMenu3dEventTileTest, TheTileTellsWhetherTheEventIsToComeRunningOrOver)
{
    struct Case {
        const char* pKind;
        const char* pStart;
        const char* pEnd;
        const char* pAnimation;
        const char* pLeft;   // "Compteur_Restant.Secondes.TXT_Restant"
        const char* pStarts; // "TXT_Debute", null: left empty
        const char* pWatch;  // "TXT_Voir"
    };
    // Seen from 22:13:20 on 14 November, a start at noon on the 15th is 13:46:40 away, and an end
    // at 22:00 on the 14th passed 13 minutes 20 seconds ago. The kind chooses the animation and
    // the state its variant: an ended special or DLC event uses "_annonce", an ended stream plain
    // "finale", and an upcoming weekly event keeps "shakedown".
    const Case kCases[] = {
        {"Special", "2023-11-10T12:00:00", "2023-11-20T12:00:00", "challenges", "TIME_REMAINING", nullptr,
         "EVENT_TWITCH_WATCH_NOW"},
        {"Special", "2023-11-15T12:00:00", "2023-11-20T12:00:00", "challenges_annonce", "TIME_SOON",
         "EVENT_CHALLENGE_START_IN", "EVENT_TWITCH_WATCH_IN"},
        {"Special", "2023-11-01T12:00:00", "2023-11-14T22:00:00", "challenges_annonce", "EVENT_ENDED", "EVENT_ENDED",
         "EVENT_TWITCH_WATCH_NOW"},
        {"DLC", "2023-11-10T12:00:00", "2023-11-20T12:00:00", "eSport", "TIME_REMAINING", nullptr,
         "EVENT_TWITCH_WATCH_NOW"},
        {"DLC", "2023-11-01T12:00:00", "2023-11-14T22:00:00", "eSport_annonce", "EVENT_ENDED", "EVENT_ENDED",
         "EVENT_TWITCH_WATCH_NOW"},
        {"Twitch", "2023-11-15T12:00:00", "2023-11-20T12:00:00", "finale_annonce_video", "TIME_SOON",
         "EVENT_CHALLENGE_START_IN", "EVENT_TWITCH_WATCH_IN"},
        {"Twitch", "2023-11-01T12:00:00", "2023-11-14T22:00:00", "finale", "EVENT_ENDED", "EVENT_ENDED",
         "EVENT_TWITCH_WATCH_NOW"},
        {"Weekly", "2023-11-15T12:00:00", "2023-11-20T12:00:00", "shakedown", "TIME_SOON", "EVENT_CHALLENGE_START_IN",
         "EVENT_TWITCH_WATCH_IN"},
    };
    GoOnline();
    OpenMenu();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pKind) + " from " + c.pStart + " to " + c.pEnd);
        m_pMenu->OpenPage(StringId("Solo")); // a new entry to "Main" blanks the tiles
        for (int i = 0; i < 60 && m_pMenu->GetCurrentPageName() != StringId("Solo"); ++i)
            Frame();
        m_pMenu->OpenPage(StringId("Main"));
        for (int i = 0; i < 60 && m_pMenu->GetCurrentPageName() != StringId("Main"); ++i)
            Frame();
        ASSERT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
        // The stream sample has to be chosen here, before the dates are set: Event() would replace
        // an ordinary sample for a "Twitch" event and the dates would go with it.
        EventJson json = std::string(c.pKind) == "Twitch" ? EventJson::Stream() : EventJson();
        json.Set("DateStart", std::string("\"") + c.pStart + "\"").Set("DateEnd", std::string("\"") + c.pEnd + "\"");
        m_pMenu->ApplyEventsReply(false, 200, kJson, "{" + Event(c.pKind, 7, 1, json) + "}");
        ASSERT_EQ(m_pMenu->GetShownEvents().size(), 1u);
        for (bool bSelected : {false, true}) {
            Graphics::FlashRenderer* pScene = Scene(Slot::Ev1_Fond_01, bSelected);
            // No frame runs between the reply and these checks, so the animation and texts must be
            // set by the reply itself, not by the countdown.
            EXPECT_EQ(Label(pScene), c.pAnimation) << bSelected;
            EXPECT_EQ(TextIdOf(pScene, "Compteur_Restant.Secondes.TXT_Restant"), QorMenuTextId(c.pLeft)) << bSelected;
            // Null in the table means that the line is to be empty, which is checked as text
            // because there is no text id to compare.
            if (c.pStarts)
                EXPECT_EQ(TextIdOf(pScene, "TXT_Debute"), QorMenuTextId(c.pStarts)) << bSelected;
            else
                EXPECT_EQ(TextOf(pScene, "TXT_Debute"), u"") << bSelected;
            EXPECT_EQ(TextIdOf(pScene, "TXT_Voir"), QorMenuTextId(c.pWatch)) << bSelected;
        }
    }
}

TEST_F(MainMenu3dEventTileTest, TheCallToTakePartTurnsLongFromTenDaysLeft)
{
    struct Case {
        const char* pEnd;
        int iDays;
        const char* pLabel;
    };
    // The two middle ends, half an hour apart, lie on either side of the limit: 9 days 23:46:40
    // still gives "idle" and 10 days 0:16:40 gives "long". The last case comes after a long one,
    // so it also shows the label turning back.
    const Case kCases[] = {
        {"2023-11-24T22:00:00", 9, "idle"},  // 9 days 23:46:40
        {"2023-11-24T22:30:00", 10, "long"}, // 10 days 0:16:40
        {"2023-11-25T23:00:00", 11, "long"},
        {"2023-11-15T00:00:00", 0, "idle"},
    };
    OpenWithReply("{" + Event("Weekly", 12, 2) + "}");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pEnd);
        m_pMenu->ApplyEventsReply(false, 200, kJson,
                                  "{" + Event("Weekly", 12, 2, EventJson().Set("DateEnd", std::string("\"") + c.pEnd + "\"")) +
                                      "}");
        ASSERT_EQ(m_pMenu->GetShownEvents().size(), 1u);
        // The countdown and the call to take part are brought up to date by a frame, so one has to
        // run after the reply.
        Step(1.f / 30.f);
        for (bool bSelected : {false, true}) {
            Graphics::FlashRenderer* pScene = Scene(Slot::Ev1_Fond_01, bSelected);
            EXPECT_EQ(Label(pScene->GetChild("Participation")), c.pLabel) << bSelected;
            char acDays[8];
            // Two digits with a leading zero, as the counter writes them; only two characters are
            // compared below, so the days in the table must stay under 100.
            std::snprintf(acDays, sizeof(acDays), "%02d", c.iDays);
            EXPECT_EQ(TextOf(pScene, "Compteur_Annonce.TXT_Num_Jours"), std::u16string(acDays, acDays + 2)) << bSelected;
        }
    }
}

TEST_F(MainMenu3dEventTileTest, WhileTheListIsAskedForTheTilesCountDotsEveryHalfSecond)
{
    Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    // The texts are loaded before the line is looked up; with an empty text the checks below would
    // be comparing little more than dots.
    ASSERT_EQ(pLocale->LoadText("Data:/LOCALISATION/LOCALISATION_EN.PLOC", "EN", true), 0);
    const std::u16string sLoading = QorMenuText("LEADERBOARD_DOWNLOADING_GHOST_TITLE");
    ASSERT_FALSE(sLoading.empty());
    GoOnline();
    OpenMenu();
    ASSERT_TRUE(m_pMenu->IsEventsRequestPending());
    struct Case {
        float fStep;
        int iDots;
    };
    // the dot comes on the frame past half a second, and the count starts again after three
    const Case kCases[] = {{0.25f, 0}, {0.25f, 0}, {0.01f, 1}, {0.5f, 1}, {0.01f, 2}, {0.51f, 3}, {0.51f, 0}, {0.51f, 1}};
    for (const Case& c : kCases) {
        // Traced: 0.25 + 0.25 is exactly 0.5 and adds nothing, and 0.01 more gives the first dot.
        // The next 0.5 adds nothing either, so the count of time starts again from zero and does
        // not keep the 0.01 left over.
        Step(c.fStep);
        EXPECT_EQ(m_pMenu->GetLoadingDots(), c.iDots);
        for (int eSlot : QorMainMenu3d::kEventSlots)
            for (bool bSelected : {false, true})
                EXPECT_EQ(TextOf(Scene(eSlot, bSelected), "Chargement.TXT_Chargement"),
                          sLoading + std::u16string(static_cast<size_t>(c.iDots), u'.'))
                    << eSlot << bSelected;
    }
    // the answer takes the line away: the tiles show their events, not a download
    Sent()[0].pRequest->CompleteLocally(200, kJson, "{" + Event("Weekly", 12, 2) + "}");
    // A step longer than half a second would add a dot if the menu still thought it was loading.
    Step(0.6f);
    // One event fills only slot 8, yet the line must be gone from all three slots. The scene and
    // label of an emptied slot still exist, or TextOf() would give "<no label>".
    for (int eSlot : QorMainMenu3d::kEventSlots)
        EXPECT_EQ(TextOf(Scene(eSlot, false), "Chargement.TXT_Chargement"), u"") << eSlot;
}

TEST_F(MainMenu3dEventTileTest, ThePictureTakesThePlaceholdersPlaceAndAFailedOneLeavesIt)
{
    OpenWithReply("{" + Event("Weekly", 12, 2) + ", " + Event("DLC", 30, 1, EventJson().Set("SS", "6")) + "}");
    ASSERT_EQ(Sent().size(), 3u); // the list, then a picture for each tile
    // Pictures are asked for in slot order, so this is the DLC's for slot 8 and the next one the
    // weekly event's for slot 12.
    Sent()[1].pRequest->CompleteLocally(200, "image/png", PictureTest::AsText(PictureTest::PngBytes(512, 512)));
    // The type claims a picture but the content is none, so here it is the bytes that are refused,
    // not the type.
    Sent()[2].pRequest->CompleteLocally(200, "image/jpeg", "not a picture");
    Frame();
    for (bool bSelected : {false, true}) {
        // The received picture replaces the placeholder panel in both scenes, while slot 12 keeps
        // its "Moyenne" skin.
        EXPECT_EQ(PictureIn(Scene(Slot::Ev1_Fond_01, bSelected), "Image"), "Background:Background") << bSelected;
        EXPECT_EQ(PictureIn(Scene(Slot::Ev2_Fond_03, bSelected), "Image"), "Moyenne") << bSelected;
    }
    // the rally pack wears its rally's sticker
    EXPECT_EQ(PictureIn(Scene(Slot::Ev1_Fond_01, false), "Logo"),
              "CountrySticker:DATA:/GUI_QOR5/TEXTURES/Menus/Rallies/FI.ptx");
    EXPECT_EQ(PictureIn(Scene(Slot::Ev2_Fond_03, false), "Logo"), "") << "a weekly event has none";
    // entering "Main" again blanks the tiles until the new list
    m_pMenu->OpenPage(StringId("Solo"));
    for (int i = 0; i < 60 && m_pMenu->GetCurrentPageName() != StringId("Solo"); ++i)
        Frame();
    m_pMenu->OpenPage(StringId("Main"));
    for (int i = 0; i < 60 && m_pMenu->GetCurrentPageName() != StringId("Main"); ++i)
        Frame();
    for (bool bSelected : {false, true}) {
        Graphics::FlashRenderer* pScene = Scene(Slot::Ev1_Fond_01, bSelected);
        // Even the placeholder is gone: a blanked tile shows nothing until a new list arrives, so
        // an old event cannot be mistaken for a current one.
        EXPECT_EQ(PictureIn(pScene, "Image"), "") << bSelected;
        EXPECT_EQ(PictureIn(pScene, "Logo"), "") << bSelected;
        EXPECT_EQ(TextOf(pScene, "TXT_Shakedown_Titre"), u"") << bSelected;
        // The countdown must stop too; if the old event were still counted down, the frames run
        // above would have written its days back.
        EXPECT_EQ(TextOf(pScene, "Compteur_Restant.Jours.TXT_Jours_N"), u"") << bSelected;
    }
}

} // namespace
