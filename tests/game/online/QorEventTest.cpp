// An online event as the event server describes it: the current-events answer by kind, the
// fill of one event with its required keys and refusals (stages, rallies, teams, picture
// names, sizes), the localized texts and links, the UTC date arithmetic and the countdowns.
#include <gtest/gtest.h>

#include <string>

#include "game/online/QorEvent.h"
#include "platform/core/JsonParser.h"
#include "platform/core/Log.h"
#include "platform/system/SystemInfo.h"
#include "support/MakeRaceManager.h"
#include "tests/game/online/OnlineTestSupport.h"

using OnlineTest::EventJson;

namespace {

// The event of EventJson runs from 1699617600 to 1700481600, ten days, and this clock stands
// between the two, so the event is active unless a test moves the server's time.
constexpr int64_t kNow = 1700000000; // 2023-11-14T22:13:20 UTC, our clock in these tests
// The result for a refused answer or event. Text that is not JSON gives the parser's own error
// instead, and the tests tell the two apart.
constexpr int kFailed = 0x10000;

class QorEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
        ASSERT_NE(QorRaceManager::s_pSingletonInstance, nullptr);
        // EventJson asks for team 2, and counted from 0 that needs at least three teams. With
        // fewer the event would be refused and nearly every test here would fail for the wrong
        // reason.
        ASSERT_GT(m_pRaces->GetTeamCount(), 2u);
        // The language is shared by the whole process, so one set by an earlier test must not
        // decide which text is chosen here.
        Brenmor::SystemInfo::SystemInfo::GetSystemInfo().Reset();
        QorEvent::s_iClockForTests = kNow;
    }
    void TearDown() override
    {
        // The clock is static and outlives the fixture. Left at kNow it would also hold for tests
        // of other classes in the same program.
        QorEvent::s_iClockForTests = 0;
        Brenmor::SystemInfo::SystemInfo::GetSystemInfo().Reset();
        m_pRaces.Reset();
        // Cleared after the manager is let go, so that no later test finds a pointer to it.
        QorRaceManager::s_pSingletonInstance = nullptr;
    }
    // One event object filled as an event of the kind.
    static int Fill(const std::string& sText, QorEvent& event, int eKind = QorOnlineEventType::Weekly)
    {
        // The parser and its JSON tree are gone when Fill returns, while the tests read the event
        // afterwards. The event must therefore hold its own copies of the texts.
        Brenmor::Core::JsonParser parser;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
        EXPECT_EQ(parser.ReadFromString(sText), 0) << sText;
        // The kind has to be set before the fill, as the rules depend on it: SS 6 is refused for a
        // weekly event and accepted for a special one, and only a stream may come without a
        // country.
        event.m_eKind = QorOnlineEventType(eKind);
        return event.FillFromJson(*parser.GetRootObject());
    }
    static std::tm Date(int iYear, int iMonth, int iDay, int iHour = 0, int iMinute = 0, int iSecond = 0)
    {
        std::tm date{};
        // std::tm counts years from 1900 and months from 0, so Date(2016, 3, 30) gives 116 and 2.
        // Fields outside their range are passed on unchanged, which the time tests make use of.
        date.tm_year = iYear - 1900;
        date.tm_mon = iMonth - 1;
        date.tm_mday = iDay;
        date.tm_hour = iHour;
        date.tm_min = iMinute;
        date.tm_sec = iSecond;
        return date;
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
};

TEST_F(QorEventTest, TheCurrentEventsAnswerIsReadByKind)
{
    const std::string sBoth = "{\"Weekly\": " + EventJson().Text() + ", \"Twitch\": " + EventJson::Stream().Text() + "}";
    // An answer of {} is a success and only the id says that there is no event, while an answer
    // with other kinds but not the one asked for is a failure. Empty or unreadable text leaves the
    // id at -1, the value Reset gives. The spaces in the last case are correct JSON, so the size
    // alone is what refuses it.
    const struct {
        const char* pName;
        std::string sText;
        int eKind;
        int iResult;
        int iId;
    } cases[] = {
        {"no text", "", QorOnlineEventType::Weekly, kFailed, -1},
        {"no event at all", "{}", QorOnlineEventType::Weekly, 0, QorEvent::kNoEvent},
        {"no event at all, stream", "{}", QorOnlineEventType::Twitch, 0, QorEvent::kNoEvent},
        {"not JSON", "{\"Weekly\": ", QorOnlineEventType::Weekly, Brenmor::Core::JsonParser::kErrorParse, -1},
        {"kind absent", sBoth, QorOnlineEventType::Special, kFailed, QorEvent::kNoEvent},
        {"kind not an object", "{\"DLC\": [1]}", QorOnlineEventType::DLC, kFailed, QorEvent::kNoEvent},
        {"weekly", sBoth, QorOnlineEventType::Weekly, 0, 12},
        {"stream", sBoth, QorOnlineEventType::Twitch, 0, 12},
        {"over 256 KiB", "{\"Weekly\": " + EventJson().Text() + std::string(256 * 1024, ' ') + "}",
         QorOnlineEventType::Weekly, kFailed, QorEvent::kNoEvent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        QorEvent event;
        EXPECT_EQ(event.ParseFromReply(c.eKind, c.sText), c.iResult);
        EXPECT_EQ(event.m_iId, c.iId);
        // The kind is compared only where an event was read.
        if (c.iResult == 0 && c.iId > 0) {
            EXPECT_EQ(static_cast<int>(event.m_eKind), c.eKind);
        }
    }
}

TEST_F(QorEventTest, AWholeEventFillsEveryField)
{
    QorEvent event;
    ASSERT_EQ(Fill(EventJson().Text(), event), 0);
    EXPECT_EQ(event.m_sUid, "spring-points");
    EXPECT_EQ(event.m_iId, 12);
    // These are 2023-11-10 and 2023-11-20, both at 12:00 UTC.
    EXPECT_EQ(QorEvent::MakeUtcTime(event.m_DateStart), 1699617600);
    EXPECT_EQ(QorEvent::MakeUtcTime(event.m_DateEnd), 1700481600);
    // -1 means that it is not known whether summer time holds. The times are worked out as UTC, so
    // the flag has no part in them.
    EXPECT_EQ(event.m_DateStart.tm_isdst, -1);
    EXPECT_EQ(event.m_sCountry, "FI_FINLAND");
    EXPECT_EQ(event.m_iSS, 1);
    EXPECT_EQ(static_cast<int>(event.m_eWeather), QorWeather::Cloudy);
    EXPECT_EQ(static_cast<int>(event.m_eTimeOfDay), QorTimeofDay::Evening);
    EXPECT_EQ(event.m_sImageBig, u"weekly_banner.png");
    EXPECT_EQ(event.m_sImageMedium, u"weekly_medium.png");
    // The order is that of the languages, English first and French second, and the localized
    // getters pick by this position.
    EXPECT_EQ(event.m_aTitles, (std::vector<std::u16string>{u"Spring run", u"Course de printemps"}));
    EXPECT_EQ(event.m_aDescriptions.size(), 2u);
    EXPECT_TRUE(event.m_bLimitedTryPerDay);
    EXPECT_EQ(event.m_iEventPriority, 3);
    EXPECT_EQ(event.m_iTeam, 2);
    EXPECT_TRUE(event.m_bHandBreakDisable);
    EXPECT_FALSE(event.m_bTimeAttack);
    EXPECT_EQ(event.m_iInitialScore, 4200);
    EXPECT_EQ(event.m_iMalusPerSeconde, 7);
    EXPECT_EQ(event.m_iJumpDistancePoints, 15);
    // Points may be negative and must keep their sign, as a penalty does.
    EXPECT_EQ(event.m_iDriftDistancePoints, -2);
    EXPECT_EQ(event.m_iOffRoadDistancePoints, -9);
    EXPECT_EQ(event.m_iDamagePoints, -30);
    EXPECT_EQ(event.m_iServerTimeOffset, 0) << "our clock and ServerTime agree";
    EXPECT_TRUE(event.m_bIsEventActive);
    // The list comes from ReplacementTexture, where each key is a picture and its array holds the
    // textures that show it. weekly_medium.png is named only by ImageMedium and is not in it.
    ASSERT_EQ(event.m_aPictures.size(), 1u);
    EXPECT_EQ(event.m_aPictures[0].sName, "weekly_banner.png");
    EXPECT_EQ(event.m_aPictures[0].aTextureNames, (std::vector<std::string>{"banner_arch_01", "banner_arch_02"}));
    EXPECT_EQ(static_cast<int>(event.m_eLeaderboardTableID), 18) << "eWeeklyChallenge05";
}

TEST_F(QorEventTest, RequiredKeysStagesRalliesTeamsAndPictureNamesAreChecked)
{
    // The longest name accepted is 127 bytes, the same limit as the picture cache has with its
    // field of 128 bytes and a closing zero.
    const std::string sLongName(128, 'a');
    // Each case starts from an event that is accepted and changes one key, so that key alone
    // decides. Stages start at 1 and end at 5 for a weekly event and at 6 for a special one. Team
    // -1 asks for a random team, and anything below it is refused. An unknown weather is tolerated
    // where an unknown country is not. A Uid may have 4096 bytes and not one more.
    const struct {
        const char* pName;
        EventJson json;
        int eKind;
        bool bAccepted;
    } cases[] = {
        {"weekly SS 5", EventJson().Set("SS", "5"), QorOnlineEventType::Weekly, true},
        {"weekly SS 6", EventJson().Set("SS", "6"), QorOnlineEventType::Weekly, false},
        {"special SS 6", EventJson().Set("SS", "6"), QorOnlineEventType::Special, true},
        {"special SS 7", EventJson().Set("SS", "7"), QorOnlineEventType::Special, false},
        {"weekly SS 0", EventJson().Set("SS", "0"), QorOnlineEventType::Weekly, false},
        {"DLC SS 0", EventJson().Set("SS", "0"), QorOnlineEventType::DLC, false},
        {"unknown country", EventJson().Set("Country", "\"ATLANTIS\""), QorOnlineEventType::Weekly, false},
        {"unknown weather", EventJson().Set("Weather", "\"Hail\""), QorOnlineEventType::Weekly, true},
        {"date without leading zeros", EventJson().Set("DateStart", "\"2016-03-30T9:05:00\""), QorOnlineEventType::Weekly, true},
        {"date without T", EventJson().Set("DateStart", "\"2016-03-30 09:05:00\""), QorOnlineEventType::Weekly, false},
        {"date cut short", EventJson().Set("DateEnd", "\"2016-03-30T09:05\""), QorOnlineEventType::Weekly, false},
        {"random team", EventJson().Set("Team", "-1"), QorOnlineEventType::Weekly, true},
        {"team -2", EventJson().Set("Team", "-2"), QorOnlineEventType::Weekly, false},
        {"team past the last", EventJson().Set("Team", "100000"), QorOnlineEventType::Weekly, false},
        {"picture in a folder", EventJson().Set("ReplacementTexture", "{\"../save.png\": []}"), QorOnlineEventType::Weekly, false},
        {"hidden picture", EventJson().Set("ImageBig", "\".hidden.png\""), QorOnlineEventType::Weekly, false},
        {"picture with a slash", EventJson().Set("ImageMedium", "\"a/b.png\""), QorOnlineEventType::Weekly, false},
        {"picture of 127 bytes", EventJson().Set("ImageBig", "\"" + std::string(127, 'a') + "\""), QorOnlineEventType::Weekly, true},
        {"picture of 128 bytes", EventJson().Set("ImageBig", "\"" + sLongName + "\""), QorOnlineEventType::Weekly, false},
        {"no big picture", EventJson().Set("ImageBig", "\"\""), QorOnlineEventType::Weekly, true},
        {"textures not an array", EventJson().Set("ReplacementTexture", "{\"a.png\": \"banner\"}"), QorOnlineEventType::Weekly, false},
        {"no pictures", EventJson().Drop("ReplacementTexture"), QorOnlineEventType::Weekly, true},
        {"a title not text", EventJson().Set("Title", "[\"Run\", 3]"), QorOnlineEventType::Weekly, false},
        {"uid of 4 KiB", EventJson().Set("Uid", "\"" + std::string(4096, 'u') + "\""), QorOnlineEventType::Weekly, true},
        {"uid past 4 KiB", EventJson().Set("Uid", "\"" + std::string(4097, 'u') + "\""), QorOnlineEventType::Weekly, false},
        {"no id", EventJson().Drop("Id"), QorOnlineEventType::Weekly, false},
        {"id as text", EventJson().Set("Id", "\"12\""), QorOnlineEventType::Weekly, false},
        {"no server time", EventJson().Drop("ServerTime"), QorOnlineEventType::Weekly, false},
        {"no table", EventJson().Drop("LeaderboardTableID"), QorOnlineEventType::Weekly, false},
        {"stream without country", EventJson::Stream(), QorOnlineEventType::Twitch, true},
        {"stream without Url", EventJson::Stream().Drop("Url"), QorOnlineEventType::Twitch, false},
        {"stream link not text", EventJson::Stream().Set("LocalUrlPC", "[1]"), QorOnlineEventType::Twitch, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // A capture for each case, so the refusal found in the log belongs to this event and not
        // to one before it.
        Brenmor::Core::LogCapture log;
        QorEvent event;
        // All refusals give the same result, so the reason can only be found in the log.
        EXPECT_EQ(Fill(c.json.Text(), event, c.eKind), c.bAccepted ? 0 : kFailed);
        if (!c.bAccepted) {
            EXPECT_TRUE(log.Contains("the event is refused", Brenmor::Core::LOG_ERROR)) << "the refusal is logged";
        }
    }
}

TEST_F(QorEventTest, ListsPastSixtyFourEntriesAreRefused)
{
    // 65 entries, one more than the limit. The comma goes before each entry but the first, which
    // keeps the text correct JSON, so the parser has nothing to object to and the event itself
    // must refuse the list.
    std::string sTitles = "[";
    for (int i = 0; i < 65; ++i)
        sTitles += std::string(i ? "," : "") + "\"t\"";
    QorEvent event;
    EXPECT_EQ(Fill(EventJson().Set("Title", sTitles + "]").Text(), event), kFailed);
    std::string sPictures = "{";
    for (int i = 0; i < 65; ++i)
        sPictures += std::string(i ? "," : "") + "\"p" + std::to_string(i) + ".png\": []";
    QorEvent pictures;
    EXPECT_EQ(Fill(EventJson().Set("ReplacementTexture", sPictures + "}").Text(), pictures), kFailed);
    // A refused event may be left partly filled, but its list must not have grown past the limit
    // by then.
    EXPECT_LE(pictures.m_aPictures.size(), QorEvent::kMaxListEntries);
}

TEST_F(QorEventTest, AnEventWithoutDescriptionShowsItsTitleAndSaysSo)
{
    Brenmor::Core::LogCapture log;
    QorEvent event;
    // A missing description is no reason for a refusal: the fill succeeds, takes over the titles
    // and logs a warning.
    ASSERT_EQ(Fill(EventJson().Drop("Description").Text(), event), 0);
    EXPECT_EQ(event.m_aDescriptions, event.m_aTitles);
    // The message is compared letter by letter, so its text and this line have to be changed
    // together.
    EXPECT_TRUE(log.Contains("Event spring-points as no description", Brenmor::Core::LOG_WARNING));
}

TEST_F(QorEventTest, LocalizedTextsFollowTheSystemLanguageAndFallBackOnTheFirst)
{
    using Brenmor::SystemInfo::SystemLanguages;
    // The first text is the fallback in two cases: the language's own entry is empty, or the list
    // is too short to have one, as for German with two texts. An empty list has no first text
    // either and gives an empty string, so the getter must not reach for entry 0 unasked.
    const struct {
        const char* pName;
        std::string sTitles;
        int iLanguage;
        std::u16string sExpected;
    } cases[] = {
        {"english", "[\"Run\", \"Course\"]", SystemLanguages::EN, u"Run"},
        {"french", "[\"Run\", \"Course\"]", SystemLanguages::FR, u"Course"},
        {"french left empty", "[\"Run\", \"\"]", SystemLanguages::FR, u"Run"},
        {"german not given", "[\"Run\", \"Course\"]", SystemLanguages::GE, u"Run"},
        {"no title", "[]", SystemLanguages::FR, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::SystemInfo::SystemInfo::GetSystemInfo().SetLanguage(c.iLanguage);
        QorEvent event;
        // Title and description get the same list, so both getters can be compared with one
        // expected text.
        ASSERT_EQ(Fill(EventJson().Set("Title", c.sTitles).Set("Description", c.sTitles).Text(), event), 0);
        EXPECT_EQ(event.GetLocalizedTitle(), c.sExpected);
        EXPECT_EQ(event.GetLocalizedDescription(), c.sExpected);
    }
}

TEST_F(QorEventTest, AStreamWithoutLocalLinksUsesItsUrl)
{
    // The language stays French for both events, so the second one falls back on its Url because
    // the links are missing and not because of the language.
    Brenmor::SystemInfo::SystemInfo::GetSystemInfo().SetLanguage(Brenmor::SystemInfo::SystemLanguages::FR);
    QorEvent local;
    ASSERT_EQ(Fill(EventJson::Stream().Text(), local, QorOnlineEventType::Twitch), 0);
    EXPECT_EQ(local.GetLocalizedUrl(), "https://stream.example/fr");
    EXPECT_EQ(local.m_sUrlXboxOne, "https://stream.example/xbox");
    QorEvent plain;
    // LocalUrlPS4 is given a correct list here, so it stays empty only because LocalUrlPC is
    // absent.
    ASSERT_EQ(Fill(EventJson::Stream().Drop("LocalUrlPC").Set("LocalUrlPS4", "[\"x\"]").Text(), plain,
                   QorOnlineEventType::Twitch),
              0);
    EXPECT_EQ(plain.GetLocalizedUrl(), "https://stream.example/live");
    EXPECT_TRUE(plain.m_aLocalUrlPS4.empty()) << "without LocalUrlPC the other lists are not read";
}

TEST_F(QorEventTest, UtcTimesOfKnownInstants)
{
    // The dates stand where leap days go wrong. January 1973 is 3 * 365 + 1 = 1096 days after
    // 1970, or 94694400 s, so the leap day of 1972 must be counted. January 1972 is only 730 days,
    // so it must not be counted yet. For March 2000 it is 10957 + 31 + 29 = 11017 days, as 2000 is
    // a leap year. Months outside 0 to 11 and times before 1970 give -1.
    const struct {
        const char* pName;
        std::tm date;
        int64_t iExpected;
    } cases[] = {
        {"1970-01-01", Date(1970, 1, 1), 0},
        {"2000-03-01", Date(2000, 3, 1), 951868800},
        {"2016-03-30T09:05", Date(2016, 3, 30, 9, 5), 1459328700},
        {"leap day 2024", Date(2024, 2, 29), 1709164800},
        {"January of a leap year", Date(1972, 1, 1), 63072000},
        {"January after a leap year", Date(1973, 1, 1), 94694400},
        {"month 12", Date(2000, 13, 1), -1},
        {"month -1", Date(2000, 0, 1), -1},
        {"1969", Date(1969, 12, 31), -1},
        {"before 1970 by its day", Date(1970, 1, 0), -1},
        {"huge fields", Date(2000000000, 12, 2000000000, 2000000000, 2000000000, 2000000000), -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // -2 is a mark of this table and not a result: the exact time is not compared, only that
        // it is positive. The year 2000000000 is some 730 billion days away, too many for 32 bits,
        // while the seconds, about 6.3e16, still fit into 64.
        if (c.iExpected == -2)
            EXPECT_GT(QorEvent::MakeUtcTime(c.date), 0) << "no overflow";
        else
            EXPECT_EQ(QorEvent::MakeUtcTime(c.date), c.iExpected);
    }
}

TEST_F(QorEventTest, DatesAreReadAsSixNumbers)
{
    // Reading checks only the form and that each number fits. A year of -5 is therefore read, and
    // it is MakeUtcTime that turns it down with -1, while 99999999999 is too large for an int and
    // is refused at once.
    const struct {
        const char* pText;
        bool bRead;
        int64_t iTime;
    } cases[] = {
        {"2016-03-30T9:05:00", true, 1459328700},  {"2016-03-30T09:05:00", true, 1459328700},
        {"2016-03-30 09:05:00", false, 0},         {"2016-03-30T09:05", false, 0},
        {"", false, 0},                            {"99999999999-01-01T0:0:0", false, 0},
        {"-5-1-1T0:0:0", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pText);
        // Filled with a date of its own beforehand, so that a failed read which writes some of the
        // fields can be seen.
        std::tm date = Date(2001, 2, 3);
        EXPECT_EQ(QorEvent::ParseDate(c.pText, date), c.bRead);
        if (c.bRead)
            EXPECT_EQ(QorEvent::MakeUtcTime(date), c.iTime);
        else
            EXPECT_EQ(date.tm_mday, 3) << "a date that does not read changes nothing";
    }
}

TEST_F(QorEventTest, TheCountdownCountsToTheStartThenTheEndThenFromTheEnd)
{
    // The difference to the server's time is split into days, hours, minutes and seconds: 864005 s
    // is 10 days and 5 s, and 183845 s is 2 d 3 h 4 min 5 s. After the end the numbers are
    // positive again and grow, so the countdown alone does not say which phase it is in. That
    // takes IsUpcoming and HasEnded, which are both false while the event runs.
    const struct {
        const char* pName;
        int64_t iServerNow;
        QorEvent::TimeRemaining expected;
        bool bUpcoming;
        bool bEnded;
    } cases[] = {
        {"90 minutes before the start", 1699617600 - 5400, {0, 1, 30, 0}, true, false},
        {"10 days and 5 s before the start", 1699617600 - 864005, {10, 0, 0, 5}, true, false},
        {"running: 2d 3h 4m 5s left", 1700481600 - (2 * 86400 + 3 * 3600 + 4 * 60 + 5), {2, 3, 4, 5}, false, false},
        {"one hour after the end", 1700481600 + 3600, {0, 1, 0, 0}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        QorEvent event;
        // Our clock stays at kNow and only ServerTime changes. In the first case the server is at
        // 1699612200, 387800 s behind us, and the fill must keep that difference for GetServerNow
        // to give the server's time back.
        ASSERT_EQ(Fill(EventJson().Set("ServerTime", std::to_string(c.iServerNow)).Text(), event), 0);
        EXPECT_EQ(event.GetServerNow(), c.iServerNow) << "our clock corrected by the server's";
        const QorEvent::TimeRemaining remaining = event.GetTimeRemaining();
        EXPECT_EQ(remaining.iDays, c.expected.iDays);
        EXPECT_EQ(remaining.iHours, c.expected.iHours);
        EXPECT_EQ(remaining.iMinutes, c.expected.iMinutes);
        EXPECT_EQ(remaining.iSeconds, c.expected.iSeconds);
        EXPECT_EQ(event.IsUpcoming(), c.bUpcoming);
        EXPECT_EQ(event.HasEnded(), c.bEnded);
    }
}

TEST_F(QorEventTest, ResetAndCopyKeepWhatTheyShould)
{
    QorEvent event;
    ASSERT_EQ(Fill(EventJson::Stream().Text(), event, QorOnlineEventType::Twitch), 0);
    // The members stand in the order texture names, bytes, file name, and the braces depend on it.
    event.m_aPictures.push_back({{"banner"}, {1, 2, 3}, "p.png"});
    QorEvent copy;
    // CopyFrom takes only a part of the event. The descriptions, the priority, the Xbox link and
    // the local links of the copy keep the values of a new event, so code that needs them must use
    // the original.
    copy.CopyFrom(event);
    EXPECT_EQ(copy.m_sUid, event.m_sUid);
    EXPECT_EQ(copy.m_aTitles, event.m_aTitles);
    EXPECT_EQ(copy.m_sUrl, event.m_sUrl);
    EXPECT_EQ(static_cast<int>(copy.m_eKind), QorOnlineEventType::Twitch);
    ASSERT_EQ(copy.m_aPictures.size(), 1u);
    EXPECT_EQ(copy.m_aPictures[0].aBytes, (std::vector<uint8_t>{1, 2, 3})) << "pictures go with their bytes";
    EXPECT_TRUE(copy.m_aDescriptions.empty());
    EXPECT_EQ(copy.m_iEventPriority, 0);
    EXPECT_TRUE(copy.m_sUrlXboxOne.empty());
    EXPECT_TRUE(copy.m_aLocalUrlPC.empty());

    // Reset does not set everything to zero: time attack becomes true, the team 1 and the time of
    // day noon. The link and the dates are left as they were, so a reset event can still show old
    // ones until it is filled again.
    event.Reset();
    EXPECT_EQ(event.m_iId, -1);
    EXPECT_TRUE(event.m_bTimeAttack);
    EXPECT_EQ(event.m_iTeam, 1);
    EXPECT_EQ(static_cast<int>(event.m_eKind), QorOnlineEventType::Count);
    EXPECT_EQ(static_cast<int>(event.m_eLeaderboardTableID), QorLeaderboardTable::eWeeklyChallenge01);
    EXPECT_EQ(static_cast<int>(event.m_eTimeOfDay), QorTimeofDay::Noon);
    EXPECT_TRUE(event.m_aTitles.empty());
    EXPECT_TRUE(event.m_aPictures.empty());
    EXPECT_EQ(event.m_sUrl, "https://stream.example/live") << "kept: every fill sets it again";
    EXPECT_EQ(QorEvent::MakeUtcTime(event.m_DateEnd), 1700481600);
    // a stream read again after a reset holds its links once, not twice
    event.m_eKind = QorOnlineEventType(QorOnlineEventType::Twitch);
    ASSERT_EQ(Fill(EventJson::Stream().Text(), event, QorOnlineEventType::Twitch), 0);
    // The stream has two local links, English and French. If neither the reset nor the fill
    // emptied the list, there would be four here.
    EXPECT_EQ(event.m_aLocalUrlPC.size(), 2u);
}

} // namespace
