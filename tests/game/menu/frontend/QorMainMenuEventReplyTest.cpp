// The event server's list of current events as the home menu's tiles read it: which replies
// are used, the priority order and replacement, the slots the events go to, the tile
// commands, and hostile replies (bad JSON, picture names with folders, links that are not
// https addresses or that try to break out of Lua text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menu/frontend/QorMainMenuEventReply.h"
#include "game/menu/framework/QorMenuAction.h"
#include "platform/core/Log.h"
#include "support/MakeRaceManager.h"
#include "tests/game/online/OnlineTestSupport.h"

namespace {

using Reply = QorMainMenuEventReply;
using OnlineTest::EventJson;

// Feeds hand-built replies to the event reader and checks what comes out, from the acceptance of
// the HTTP reply to the command a tile runs. Member() makes one `"kind":{...}` pair without the
// outer braces, so that tests can join several into one body; its id and priority are set last and
// replace those already in the JSON. Tests that call Reply::Read use the fixture, which sets up
// sample data and a race manager, while the rules that need neither are plain tests driven by
// tables of cases.
std::string Member(const char* pKind, int iId, int iPriority, EventJson json)
{
    json.Set("Id", std::to_string(iId)).Set("EventPriority", std::to_string(iPriority));
    return std::string("\"") + pKind + "\":" + json.Text();
}

class MainMenuEventReplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
    }
    void TearDown() override
    {
        // The fixture drops its own reference first, then clears the static pointer so that the
        // next test doesn't find this test's manager.
        m_pRaces.Reset();
        QorRaceManager::s_pSingletonInstance = nullptr;
    }
    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
};

// Each refused case differs from the first row in one field, so a failure points at one condition:
// transport error, status, missing charset, type or empty body. The second row shows that type and
// charset are compared without regard to case.
TEST(MainMenuEventReplyRules, OnlyAnOkUtf8ReplyOfASupportedTypeWithABodyIsUsed)
{
    struct Case {
        bool bError;
        int iStatus;
        const char* pType;
        const char* pBody;
        bool bUsable;
    };
    const Case kCases[] = {
        {false, 200, "application/json; charset=utf-8", "{}", true},
        {false, 200, "Application/JSON; Charset=UTF-8", "{}", true},
        {false, 200, "text/plain; charset=utf-8", "{}", true},
        {true, 200, "application/json; charset=utf-8", "{}", false},
        {false, 404, "application/json; charset=utf-8", "{}", false},
        {false, 200, "application/json", "{}", false},
        {false, 200, "image/png; charset=utf-8", "{}", false},
        {false, 200, "application/json; charset=utf-8", "", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Reply::IsUsable(c.bError, c.iStatus, c.pType, c.pBody), c.bUsable) << c.iStatus << " " << c.pType;
    // Pictures are judged without a charset or a body; PNG and JPEG pass, GIF doesn't, and an
    // error flag or a status of 500 refuses even a PNG.
    EXPECT_TRUE(Reply::IsPicture(false, 200, "image/png"));
    EXPECT_TRUE(Reply::IsPicture(false, 200, "image/jpeg"));
    EXPECT_FALSE(Reply::IsPicture(false, 200, "image/gif"));
    EXPECT_FALSE(Reply::IsPicture(false, 500, "image/png"));
    EXPECT_FALSE(Reply::IsPicture(true, 200, "image/png"));
}

TEST_F(MainMenuEventReplyTest, AnEmptyObjectListsNoEvent)
{
    // The list starts with one default event, so finding it empty proves that Read discards
    // earlier contents instead of appending to them.
    std::vector<QorEvent> list(1);
    Reply::Read("{}", list);
    EXPECT_TRUE(list.empty());
}

// Four events go in and three come out, in ascending priority: 1, 5, 9. Special 7 and Weekly 12
// share priority 5; Special is read first and Weekly then takes its place. The body lists Weekly
// before Special, so the result depends on the fixed read order and not on the order in the JSON.
TEST_F(MainMenuEventReplyTest, EventsAreListedByPriorityAndTheLaterReadKindWinsATie)
{
    // read order DLC, Special, Weekly, Twitch
    const std::string sBody = "{" + Member("Weekly", 12, 5, EventJson()) + "," + Member("Special", 7, 5, EventJson()) +
                              "," + Member("DLC", 3, 1, EventJson()) + "," +
                              Member("Twitch", 4, 9, EventJson::Stream()) + "}";
    std::vector<QorEvent> list;
    Reply::Read(sBody, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(static_cast<int>(list[0].m_eKind), QorOnlineEventType::DLC);
    EXPECT_EQ(static_cast<int>(list[1].m_eKind), QorOnlineEventType::Weekly); // read after Special at priority 5
    EXPECT_EQ(list[1].m_iId, 12);
    EXPECT_EQ(static_cast<int>(list[2].m_eKind), QorOnlineEventType::Twitch);
}

// Events take slots 8, 12 and 13 in list order, and a fourth event gets none. A missing 12 or 13
// is replaced by 8 without shifting the others: three events with no 12 give 8, 8, 13. When 8 is
// missing too, the event's slot is -1, yet the result still has one entry per event.
TEST(MainMenuEventReplyRules, SlotsFollowTheListAndMissingWideSlotsFallBackToTheLargeOne)
{
    struct Case {
        size_t uCount;
        bool b8, b12, b13;
        std::vector<int> aSlots;
    };
    const Case kCases[] = {
        {0, true, true, true, {}},
        {1, true, true, true, {8}},
        {3, true, true, true, {8, 12, 13}},
        {4, true, true, true, {8, 12, 13}},
        {3, true, false, true, {8, 8, 13}},
        {3, true, true, false, {8, 12, 8}},
        {2, false, false, false, {-1, -1}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Reply::AssignSlots(c.uCount, c.b8, c.b12, c.b13), c.aSlots) << c.uCount << c.b8 << c.b12 << c.b13;
}

TEST(MainMenuEventReplyRules, CommandsNameTheOpenersAndCarryTheLinkOnlyAsACheckedLiteral)
{
    QorEvent event;
    const std::pair<int, std::string> kCases[] = {
        {QorOnlineEventType::Weekly, "QorMainMenu3d.OpenWeeklyMenu();"},
        {QorOnlineEventType::Special, "QorMainMenu3d.OpenSpecialMenu();"},
        {QorOnlineEventType::DLC, "QorMainMenu3d.OpenDLCMenu();"},
    };
    for (const auto& [eKind, sCommand] : kCases) {
        event.m_eKind = QorOnlineEventType(eKind);
        EXPECT_EQ(Reply::GetCommand(event), sCommand);
    }
    event.m_eKind = QorOnlineEventType(QorOnlineEventType::Twitch);
    EXPECT_EQ(Reply::GetCommand(event), ""); // no link, nothing to do
    event.m_sUrl = "https://stream.example/qor";
    const std::string sCommand = Reply::GetCommand(event);
    // The command is parsed back instead of being compared as text, so the test fixes the
    // function, the single argument and the unchanged link, but not how the link is quoted.
    QorMenuAction action;
    std::string sReason;
    ASSERT_TRUE(QorMenuAction::Parse(sCommand, {"QorMainMenu3d"}, {}, action, sReason)) << sCommand << ": " << sReason;
    EXPECT_EQ(action.GetFunction(), "OpenTwitchLink");
    ASSERT_EQ(action.GetArguments().size(), 1u);
    EXPECT_EQ(action.GetArguments()[0].sValue, "https://stream.example/qor");
    Brenmor::Core::LogCapture capture;
    // Pasted unescaped between quotes, this link would end the string and the call, run a second
    // statement and turn the rest into a Lua comment. It has to yield an empty command as well as
    // an empty link.
    event.m_sUrl = "\");os.execute(\"rm -rf /\");--";
    EXPECT_EQ(Reply::GetCommand(event), "");
    EXPECT_EQ(Reply::GetOpenableLink(event), "");
}

TEST_F(MainMenuEventReplyTest, HostileRepliesListNothingOrLeaveTheBadEventOut)
{
    Brenmor::Core::LogCapture capture; // the refusals are expected
    const std::string kGood = Member("DLC", 3, 1, EventJson());
    // The cases go from bodies that aren't a JSON object, through members of the wrong shape, to
    // single bad fields: picture names with folders and a number too large for 32 bits. The last
    // is a good event followed by 256 KB of spaces; trailing spaces are valid JSON, so only its
    // length can get it refused.
    const std::string kCases[] = {
        "",
        "[1,2]",
        "{\"Weekly\":",
        "{\"Weekly\":\"text\"}",
        "{\"Weekly\":{\"Id\":5,\"EventPriority\":1}}",
        "{" + Member("Weekly", 5, 1, EventJson().Set("ImageBig", "\"../../save/profile.bin\"")) + "}",
        "{" + Member("Weekly", 5, 1, EventJson().Set("ImageMedium", "\"a/b.png\"")) + "}",
        "{" + Member("Weekly", 5, 1, EventJson().Set("SS", "99999999999")) + "}",
        "{" + kGood + "}" + std::string(256 * 1024, ' '),
    };
    for (const std::string& sBody : kCases) {
        // Starts with one event so that a refused reply is seen to empty the list, not merely to
        // leave it alone.
        std::vector<QorEvent> list(1);
        Reply::Read(sBody, list);
        EXPECT_TRUE(list.empty()) << sBody.substr(0, 80);
    }
    // a bad event next to a good one: the good one still shows
    std::vector<QorEvent> list;
    // Refusal is per event here: Weekly 5 is dropped for its picture name, while DLC 3 from the
    // same body is kept.
    Reply::Read("{" + kGood + "," + Member("Weekly", 5, 2, EventJson().Set("ImageBig", "\"../x.png\"")) + "}", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_iId, 3);
}

// In ASCII, '@' and '[' enclose A-Z, '`' and '{' enclose a-z, and '/' comes just before '0', so a
// range check that is off by one fails here. A leading dot is refused but two dots inside a name
// are accepted, no extension is required, and 127 characters is the longest name allowed.
TEST(MainMenuEventReplyRules, PictureNamesArePlainFileNames)
{
    const std::pair<std::string, bool> kCases[] = {
        {"weekly_12_big.png", true},
        {"Event-3.JPG", true},
        {"AZaz09.png", true}, // each range's ends, and the characters just outside them
        {"a@.png", false},
        {"a[.png", false},
        {"a`.png", false},
        {"a{.png", false},
        {"a/.png", false},
        {"a..png", true},
        {"", false},
        {"../x.png", false},
        {".hidden.png", false},
        {"folder/x.png", false},
        {"folder\\x.png", false},
        {"C:x.png", false},
        {"x.png?y=1", false},
        {"x png", false},
        {"caf\xc3\xa9.png", false},
        {std::string(127, 'a'), true},
        {std::string(128, 'a'), false},
    };
    for (const auto& [sName, bPlain] : kCases)
        EXPECT_EQ(QorEvent::IsPlainPictureName(sName), bPlain) << sName;
}

TEST(MainMenuEventReplyRules, OnlyHttpsAddressesAreLinks)
{
    const std::pair<std::string, bool> kCases[] = {
        {"https://stream.example/qor", true},
        {"HTTPS://stream.example", true},
        {"http://stream.example", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://files.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://a.example/\"x", false},
        {"https://a.example/ x", false},
        {"https://a.example/\nx", false},
        {"https://a.example/" + std::string(2100, 'a'), false},
    };
    for (const auto& [sLink, bLink] : kCases)
        EXPECT_EQ(Reply::IsWebLink(sLink), bLink) << sLink;
}

} // namespace
