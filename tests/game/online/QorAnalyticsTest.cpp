// The analytics poster: the text escaped for JSON (control characters included), the event's
// members and fourteen properties in order, the numbers as the low 32 bits, the form body the
// service receives, and the service key that only the body carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/online/QorAnalytics.h"
#include "game/profile/QorProfile.h"
#include "platform/core/Log.h"
#include "platform/system/SystemInfo.h"
#include "tests/game/online/PictureTestSupport.h"

namespace {

// The session start and the post time lie 123 s apart, so an event that mixed up "session_id" and
// "time" would not match kRaceEvent.
constexpr int64_t kSessionStart = 1700000000; // s since 1970
constexpr int64_t kPostTime = 1700000123;

// The values stand in the order of the event's properties. The quotes in the car and the slash in
// the team make the whole-event comparison cover escaping too, not just the joining of members.
const QorAnalytics::RaceEndValues kRaceValues = {
    "MODE_QUICKRACE", "Finland", "SS2",  "KEYBOARD", "DRY", "DAY",   "Car \"X\"",
    "Team/One",       "DEFAULT", "Win",  "93.5",     "QOR", "NONE",  "false",
};

// Everything the event text of kRaceValues holds, written out by hand.
const char* const kRaceEvent =
    "[{\"user_id\":\"123456\",\"event_type\":\"Race End2\",\"platform\":\"Steam\",\"country\":\"FR\","
    "\"time\":1700000123,\"session_id\":1700000000,\"event_properties\":{"
    "\"GameMode\":\"MODE_QUICKRACE\",\"Rally\":\"Finland\",\"SpecialStage\":\"SS2\",\"Controller\":\"KEYBOARD\","
    "\"Weather\":\"DRY\",\"TimeOfDay\":\"DAY\",\"Car\":\"Car \\\"X\\\"\",\"Team\":\"Team\\/One\","
    "\"CarSetup\":\"DEFAULT\",\"Ending\":\"Win\",\"RaceTime\":\"93.5\",\"Category\":\"QOR\","
    "\"SchoolLesson\":\"NONE\",\"LessonSuccess\":\"false\"}}]";

// The poster is a single static instance with a static clock override, so each test builds it
// afresh and clears both afterwards; otherwise one test's session start would leak into the next.
class QorAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Create keeps an existing instance and returns 0x10000, so one left over would fail the
        // check for 0 below.
        QorAnalytics::Destroy();
        // Must be set before Create, which takes the session start from this clock.
        QorAnalytics::s_iClockOverride = kSessionStart;
        ASSERT_TRUE(Brenmor::SystemInfo::SystemInfo::GetSystemInfo().SetLanguageName("FR"));
        ASSERT_EQ(QorAnalytics::Create(), 0);
        // Moved on only after Create: the session id stays 1700000000 while posts are stamped
        // 1700000123.
        QorAnalytics::s_iClockOverride = kPostTime;
    }
    void TearDown() override
    {
        QorAnalytics::Destroy();
        QorAnalytics::s_iClockOverride = 0;
        Brenmor::SystemInfo::SystemInfo::GetSystemInfo().Reset();
    }
    // Valid only between SetUp and TearDown. A fatal failure in SetUp keeps the test body from
    // running, so the pointer is not followed when Create failed.
    QorAnalytics& Poster() { return *QorAnalytics::s_pInstance; }
};

} // namespace

TEST(QorAnalytics, EscapesWhatWouldBreakTheJsonString)
{
    // The text with a NUL is given its length, 3 + 1 + 3 = 7, because a std::string built from the
    // bare literal would stop at "nul". Control characters without a short form come out as four
    // hex digits in upper case.
    const struct {
        std::string sIn;
        std::string sOut;
    } cases[] = {
        {"MODE_QUICKRACE", "MODE_QUICKRACE"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"a/b", "a\\/b"},
        {"C:\\x", "C:\\\\x"},
        {"line\nbreak", "line\\nbreak"}, // a raw line break would make the event invalid JSON
        {"\r\t\b\f", "\\r\\t\\b\\f"},
        {std::string("nul\0end", 7), "nul\\u0000end"},
        {"\x01\x1f", "\\u0001\\u001F"},
        {"\x7f", "\x7f"},                         // DEL is allowed in a JSON string
        {"Citro\xc3\xabn", "Citro\xc3\xabn"},     // UTF-8 passes unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sOut);
        EXPECT_EQ(QorAnalytics::Escape(c.sIn), c.sOut);
    }
}

TEST(QorAnalytics, TheWin32BuildIsSteam)
{
    EXPECT_EQ(QorAnalytics::PlatformText("Win32"), "Steam");
    EXPECT_EQ(QorAnalytics::PlatformText("PS4"), "PS4");
}

TEST_F(QorAnalyticsTest, TheEventHoldsItsMembersAndTheFourteenPropertiesInOrder)
{
    EXPECT_EQ(Poster().GetPlatform(), "Steam");
    EXPECT_EQ(Poster().GetLanguage(), "FR");
    EXPECT_EQ(Poster().GetSessionId(), kSessionStart);
    // User and time are passed in, so the text can be checked without a profile or an HTTP client.
    const std::string sEvent = Poster().BuildEventText(kRaceValues, 123456, kPostTime);
    EXPECT_EQ(sEvent, kRaceEvent);
    // the last property closes the object: no comma after it
    EXPECT_NE(sEvent.find("\"LessonSuccess\":\"false\"}}]"), std::string::npos);
    EXPECT_EQ(QorAnalytics::kPropertyNames[0], std::string("GameMode"));
    EXPECT_EQ(QorAnalytics::kPropertyNames[13], std::string("LessonSuccess"));
}

TEST_F(QorAnalyticsTest, NumbersAreTheLow32BitsAndTheUserIdNeverNegative)
{
    // 2^32 + 5 keeps only 5, and 2^31 is read as a signed number, -2147483648. The user 0x80000005
    // loses its top bit and gives 5; negating it instead would give 2147483643. The closing quote
    // or comma in each expected text stops a longer number from matching.
    const struct {
        const char* pName;
        uint32_t uUser;
        int64_t iNow;
        const char* pUser;
        const char* pTime;
    } cases[] = {
        {"plain", 7, 1700000123, "\"user_id\":\"7\"", "\"time\":1700000123,"},
        {"past 2^32", 7, (int64_t(1) << 32) + 5, "\"user_id\":\"7\"", "\"time\":5,"},
        {"past 2^31", 7, int64_t(1) << 31, "\"user_id\":\"7\"", "\"time\":-2147483648,"},
        {"user with its top bit", 0x80000005u, 1, "\"user_id\":\"5\"", "\"time\":1,"},
        {"largest user", 2147483647u, 1, "\"user_id\":\"2147483647\"", "\"time\":1,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        const std::string sEvent = Poster().BuildEventText(kRaceValues, c.uUser, c.iNow);
        EXPECT_NE(sEvent.find(c.pUser), std::string::npos) << sEvent;
        EXPECT_NE(sEvent.find(c.pTime), std::string::npos) << sEvent;
    }
}

TEST(QorAnalytics, TheProfileNumberIsNeverNegative)
{
    // the high half is added to 36,931: 2^31 - 36,931 there gives exactly 2^31
    EXPECT_EQ(QorProfile::MakeProfileNumber(static_cast<int64_t>(2147483648u - 36931u) << 32), 2147483647u);
    // The high half of 5 is zero, so this pins an ordinary result next to the limit case above.
    EXPECT_EQ(QorProfile::MakeProfileNumber(5), 1829108729u);
}

TEST_F(QorAnalyticsTest, ASecondCreateKeepsTheFirstInstance)
{
    QorAnalytics* pFirst = QorAnalytics::s_pInstance;
    EXPECT_EQ(QorAnalytics::Create(), 0x10000);
    // The same pointer means the first instance was not replaced, so its session start survives a
    // repeated call.
    EXPECT_EQ(QorAnalytics::s_pInstance, pFirst);
}

TEST_F(QorAnalyticsTest, ThePostIsAFormOfTheKeyAndTheEventWithTheKeyInTheBodyOnly)
{
    QorGameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    QorProfile::Get()->GetRecord().m_uProfileNumber = 123456;
    // Declared after the engine so that it goes first: its destructor still calls SetHttpClient on
    // the engine.
    PictureTest::ClientScope scope(engine);
    // Read after the scope is built, since the scope is what puts the run's key into the settings.
    const std::string sKey = OnlineSettings::Get().sAnalyticsKey;
    Brenmor::Core::LogCapture log;

    Poster().PostRaceEndEvent(kRaceValues);

    // Fatal, because the next line takes element 0. That reference holds only as long as no
    // further request is recorded, as a growing vector may move its elements.
    ASSERT_EQ(scope.Client().aDescs.size(), 1u);
    const HttpRequestDesc& desc = scope.Client().aDescs[0];
    EXPECT_EQ(desc.iMethod, 2);
    EXPECT_EQ(desc.sHost, u"analytics.test");
    EXPECT_EQ(desc.sPath, u"/httpapi");
    EXPECT_TRUE(desc.bSecure);
    EXPECT_EQ(desc.iPort, 443);
    EXPECT_TRUE(desc.bDeleteAfterExec);
    EXPECT_FALSE(desc.bScrambled);
    // braces, quotes, colons and commas percent-encoded, spaces as plus signs
    const std::string sBody = desc.sBody;
    // The number 123456 comes from the profile record set above, not from an argument as in the
    // BuildEventText tests.
    const std::string sStart = "api_key=" + sKey + "&event=%5B%7B%22user_id%22%3A%22123456%22%2C%22event_type%22%3A%22Race+End2%22%2C";
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(sBody.rfind(sStart, 0), 0u) << sBody;
    // Two layers in order: JSON escaping turns the quote into \" and form encoding then turns that
    // into %5C%22.
    EXPECT_NE(sBody.find("%22Car%22%3A%22Car+%5C%22X%5C%22%22"), std::string::npos) << sBody;
    const std::string sEnd = "%22LessonSuccess%22%3A%22false%22%7D%7D%5D";
    // Guards the subtraction below: with a shorter body the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GT(sBody.size(), sEnd.size());
    EXPECT_EQ(sBody.substr(sBody.size() - sEnd.size()), sEnd);
    EXPECT_EQ(sBody.find_first_of("{}\",: "), std::string::npos);
    // the key: once in the body, nowhere else
    EXPECT_EQ(sBody.find(sKey), 8u);
    // The 8 above is the length of "api_key=". Searching on from 9, one past the start of that
    // match, finds any second copy.
    EXPECT_EQ(sBody.find(sKey, 9), std::string::npos);
    EXPECT_FALSE(log.Contains(sKey));
    EXPECT_EQ(Poster().GetLastRaceEndEvent(), kRaceValues);
}

TEST_F(QorAnalyticsTest, WithoutAClientNothingIsSent)
{
    QorGameEngine engine;
    Brenmor::Core::LogCapture log;
    // The test checks the rise, not a total, so it doesn't depend on where the count starts.
    const int iBefore = Poster().GetRaceEndEventCount();
    Poster().PostRaceEndEvent(kRaceValues);
    EXPECT_EQ(Poster().GetRaceEndEventCount(), iBefore + 1);
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR), 0u);
}

// No key is built in: without the analytics key nothing is posted (a known key would be the
// only other choice). With a service to post to, the missing setting is named once, never a
// key; without one nothing is said.
TEST_F(QorAnalyticsTest, WithoutTheKeyNothingIsPostedAndTheSettingIsNamedOnce)
{
    QorGameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    PictureTest::ClientScope scope(engine);
    OnlineSettings settings = OnlineSettings::Get();
    // Copied before it is cleared, so the log can be searched for the key's text at the end.
    const std::string sKey = settings.sAnalyticsKey;
    settings.sAnalyticsKey.clear();
    const std::string sHost = settings.sAnalyticsHost;
    settings.sAnalyticsHost.clear(); // and no event host: no service at all
    settings.sEventHost.clear();
    OnlineSettings::Set(settings);
    Brenmor::Core::LogCapture log;
    const int iBefore = Poster().GetRaceEndEventCount();

    // This post must not use up the one message: the error is still expected once a host is back.
    Poster().PostRaceEndEvent(kRaceValues);
    EXPECT_TRUE(scope.Client().aDescs.empty());
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR), 0u) << "no service: nothing to say";

    // Only the host returns; the key in this copy is still empty, which leaves the key as the one
    // missing setting.
    settings.sAnalyticsHost = sHost;
    OnlineSettings::Set(settings);
    Poster().PostRaceEndEvent(kRaceValues);
    // The second post under the same settings shows that the message is not repeated.
    Poster().PostRaceEndEvent(kRaceValues);
    EXPECT_TRUE(scope.Client().aDescs.empty()) << "a post went without the key";
    size_t uSaid = 0;
    for (const auto& record : log.Records()) {
        // The comparison adds 1 for each record that holds the text and 0 otherwise.
        uSaid += record.sMessage.find("No analytics key is set (AnalyticsKey in online_settings.lua") != std::string::npos;
        EXPECT_EQ(record.sMessage.find(sKey), std::string::npos) << record.sMessage;
    }
    EXPECT_EQ(uSaid, 1u) << "the missing key is said once";
    EXPECT_TRUE(log.Contains("No analytics key is set", Brenmor::Core::LOG_ERROR));
    // One post without a service and two without a key: each is counted and its values kept,
    // though nothing was sent.
    EXPECT_EQ(Poster().GetRaceEndEventCount(), iBefore + 3);
    EXPECT_EQ(Poster().GetLastRaceEndEvent(), kRaceValues);
}
