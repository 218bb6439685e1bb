// The event server's list of current events as the home menu's tiles read it: which replies
// are used, the priority order and replacement, the slots the events go to, the tile
// commands, and hostile replies (bad JSON, picture names with folders, links that are not
// web addresses or that try to break out of Lua text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menu/QorMainMenuEventReply.h"
#include "platform/core/Log.h"

namespace {

using Reply = QorMainMenuEventReply;

// Builds only the event object, without the kind's key, which callers write themselves:
// EventJson(7, 5) gives {"Id":7,"EventPriority":5}. sExtra is raw JSON placed after the two
// numbers.
std::string EventJson(int iId, int iPriority, const std::string& sExtra = "")
{
    return "{\"Id\":" + std::to_string(iId) + ",\"EventPriority\":" + std::to_string(iPriority) +
           (sExtra.empty() ? "" : "," + sExtra) + "}";
}

TEST(MainMenuEventReplyTest, OnlyAnOkUtf8JsonReplyWithABodyIsUsed)
{
    struct Case {
        bool bError;
        int iStatus;
        const char* pType;
        const char* pBody;
        bool bUsable;
    };
    // The first two rows show that letter case in the type does not matter. Each refused row
    // differs from the first in one point only: error flag, status, missing charset, other type or
    // empty body, so each condition is tested alone.
    const Case kCases[] = {
        {false, 200, "application/json; charset=utf-8", "{}", true},
        {false, 200, "Application/JSON; Charset=UTF-8", "{}", true},
        {true, 200, "application/json; charset=utf-8", "{}", false},
        {false, 404, "application/json; charset=utf-8", "{}", false},
        {false, 200, "application/json", "{}", false},
        {false, 200, "text/html; charset=utf-8", "{}", false},
        {false, 200, "application/json; charset=utf-8", "", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Reply::IsUsable(c.bError, c.iStatus, c.pType, c.pBody), c.bUsable) << c.iStatus << " " << c.pType;
    // Pictures need no charset, but the status still counts: a PNG with status 500 is refused.
    EXPECT_TRUE(Reply::IsPicture(false, 200, "image/png"));
    EXPECT_TRUE(Reply::IsPicture(false, 200, "image/jpeg"));
    EXPECT_FALSE(Reply::IsPicture(false, 200, "image/gif"));
    EXPECT_FALSE(Reply::IsPicture(false, 500, "image/png"));
}

TEST(MainMenuEventReplyTest, AnEmptyObjectListsNoEvent)
{
    // The list starts with one entry, so finding it empty afterwards proves that Read clears what
    // the caller passed in.
    std::vector<Reply::Event> list{Reply::Event()};
    EXPECT_EQ(Reply::Read("{}", "english", list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(MainMenuEventReplyTest, EventsAreListedByPriorityAndTheLaterReadKindWinsATie)
{
    // read order DLC, Special, Weekly, Twitch
    const std::string sBody = "{\"Weekly\":" + EventJson(12, 5) + ",\"Special\":" + EventJson(7, 5) +
                              ",\"DLC\":" + EventJson(3, 1) + ",\"Twitch\":" + EventJson(4, 9) + "}";
    std::vector<Reply::Event> list;
    ASSERT_EQ(Reply::Read(sBody, "english", list), 0);
    // Four kinds go in and three come out, lowest priority number first. Special and Weekly share
    // priority 5, so the one read later replaces the other. Weekly is written first in the body,
    // which shows that the text order does not decide the tie.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].eKind, Reply::KIND_DLC);
    EXPECT_EQ(list[1].eKind, Reply::KIND_WEEKLY); // Weekly read after Special at priority 5
    EXPECT_EQ(list[1].iId, 12);
    EXPECT_EQ(list[2].eKind, Reply::KIND_TWITCH);
}

TEST(MainMenuEventReplyTest, TextsFollowTheLanguageElseTheFirstGiven)
{
    const std::string sBody =
        "{\"Weekly\":" +
        EventJson(1, 1, "\"Title\":{\"french\":\"Defi\",\"english\":\"Challenge\"},\"Description\":{\"german\":\"Etwas\"},"
                        "\"ImageBig\":\"w_big.png\",\"ImageMedium\":\"w_med.jpg\",\"DateStart\":1765700000,"
                        "\"DateEnd\":1766300000,\"Country\":\"Finland\"") +
        "}";
    std::vector<Reply::Event> list;
    ASSERT_EQ(Reply::Read(sBody, "english", list), 0);
    ASSERT_EQ(list.size(), 1u);
    // Title has an English text and uses it, although French is given first. Description has only
    // German, so that text is used even though English was asked for.
    EXPECT_EQ(list[0].sTitle, u"Challenge");
    EXPECT_EQ(list[0].sDescription, u"Etwas");
    EXPECT_EQ(list[0].sImageBig, "w_big.png");
    EXPECT_EQ(list[0].sImageMedium, "w_med.jpg");
    EXPECT_EQ(list[0].iDateStart, 1765700000);
    EXPECT_EQ(list[0].iDateEnd, 1766300000);
    EXPECT_EQ(list[0].sCountry, "Finland");
}

TEST(MainMenuEventReplyTest, SlotsFollowTheListAndMissingWideSlotsFallBackToTheLargeOne)
{
    struct Case {
        size_t uCount;
        bool b8, b12, b13;
        std::vector<int> aSlots;
    };
    // The result holds one slot per event, in list order, and ends after three: four events still
    // give {8, 12, 13}. Without slot 12 the second event goes to 8, so 8 appears twice. Without
    // any slot the events remain in the result as -1.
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

TEST(MainMenuEventReplyTest, CommandsNameTheOpenersAndNeverCarryTheLink)
{
    Reply::Event event;
    const std::pair<int, std::string> kCases[] = {
        {Reply::KIND_WEEKLY, "QorMainMenu3d.OpenWeeklyMenu();"},
        {Reply::KIND_SPECIAL, "QorMainMenu3d.OpenSpecialMenu();"},
        {Reply::KIND_DLC, "QorMainMenu3d.OpenDLCMenu();"},
    };
    // The same event object is used for each kind, and its link stays empty until it is set below.
    for (const auto& [eKind, sCommand] : kCases) {
        event.eKind = eKind;
        EXPECT_EQ(Reply::GetCommand(event), sCommand);
    }
    event.eKind = Reply::KIND_TWITCH;
    EXPECT_EQ(Reply::GetCommand(event), ""); // no link, nothing to do
    event.sLink = "https://stream.example/qor";
    const std::string sCommand = Reply::GetCommand(event);
    EXPECT_NE(sCommand.find("OpenTwitchLink"), std::string::npos);
    // The command names the opener but not the address, so text sent by the server never becomes
    // part of Lua source.
    EXPECT_EQ(sCommand.find("stream.example"), std::string::npos);
}

TEST(MainMenuEventReplyTest, HostileRepliesChangeNothingOrDropTheBadField)
{
    Brenmor::Core::LogCapture capture; // the warnings are expected
    struct Case {
        const char* pBody;
        int iStatus;
        size_t uCount;
    };
    // A body that is not a readable JSON object gives 0x10000, even when it is valid JSON such as
    // an array. Inside a readable object a bad event is merely left out and the status is 0: an Id
    // of 0, a missing or fractional priority, or an Id too large for 32 bits.
    const Case kCases[] = {
        {"", 0x10000, 0},
        {"[1,2]", 0x10000, 0},
        {"{\"Weekly\":", 0x10000, 0},
        {"{\"Weekly\":\"text\"}", 0, 0},
        {"{\"Weekly\":{\"Id\":0,\"EventPriority\":1}}", 0, 0},
        {"{\"Weekly\":{\"Id\":5}}", 0, 0},
        {"{\"Weekly\":{\"Id\":5,\"EventPriority\":1.5}}", 0, 0},
        {"{\"Weekly\":{\"Id\":99999999999,\"EventPriority\":1}}", 0, 0},
    };
    for (const Case& c : kCases) {
        // Starts with one entry here too, so a count of 0 also covers clearing the list when
        // reading fails.
        std::vector<Reply::Event> list{Reply::Event()};
        EXPECT_EQ(Reply::Read(c.pBody, "english", list), c.iStatus) << c.pBody;
        EXPECT_EQ(list.size(), c.uCount) << c.pBody;
    }
    std::vector<Reply::Event> tooLong;
    EXPECT_NE(Reply::Read(std::string(Reply::kMaxBody + 1, ' '), "english", tooLong), 0);

    // Each field breaks a rule of its own: ImageBig climbs out of its folder, ImageMedium names a
    // subfolder, and the link has no web scheme and opens with a quote that would close a Lua
    // string.
    const std::string sBody =
        "{\"Twitch\":" +
        EventJson(4, 1, "\"ImageBig\":\"../../save/profile.bin\",\"ImageMedium\":\"a/b.png\","
                        "\"Link\":{\"english\":\"\\\");os.execute(\\\"rm -rf /\\\");--\"}") +
        "}";
    std::vector<Reply::Event> list;
    ASSERT_EQ(Reply::Read(sBody, "english", list), 0);
    ASSERT_EQ(list.size(), 1u); // the event stays, its bad fields go
    EXPECT_EQ(list[0].sImageBig, "");
    EXPECT_EQ(list[0].sImageMedium, "");
    EXPECT_EQ(list[0].sLink, "");
    // A dropped link counts as no link, so the event is still listed but its tile has nothing to
    // run.
    EXPECT_EQ(Reply::GetCommand(list[0]), "");
}

TEST(MainMenuEventReplyTest, PictureNamesArePlainFileNames)
{
    // A name may mix letters, digits, underscore, dash and dot, but not start with a dot or hold
    // two in a row, even without a slash. Separators, colon, question mark and space are refused.
    // No extension is required, and the length limit lies exactly at 64 characters.
    const std::pair<std::string, bool> kCases[] = {
        {"weekly_12_big.png", true},
        {"Event-3.JPG", true},
        {"", false},
        {"../x.png", false},
        {"a..png", false},
        {".hidden.png", false},
        {"folder/x.png", false},
        {"folder\\x.png", false},
        {"C:x.png", false},
        {"x.png?y=1", false},
        {"x png", false},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
    };
    for (const auto& [sName, bPlain] : kCases)
        EXPECT_EQ(Reply::IsPlainPictureName(sName), bPlain) << sName;
}

TEST(MainMenuEventReplyTest, OnlyWebAddressesAreLinks)
{
    const std::pair<std::string, bool> kCases[] = {
        {"https://stream.example/qor", true},
        {"HTTP://stream.example", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://files.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://a.example/\"x", false},
        {"https://a.example/ x", false},
        {"https://a.example/\nx", false},
        {"https://a.example/" + std::string(600, 'a'), false},
    };
    for (const auto& [sLink, bLink] : kCases)
        EXPECT_EQ(Reply::IsWebLink(sLink), bLink) << sLink;
}

} // namespace
