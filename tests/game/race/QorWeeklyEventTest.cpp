// The weekly stage's event reader: a whole event fills the race's event, and any event the
// fill refuses (not JSON, a key missing or of the wrong type, no event id, an unknown rally, a
// damaged or oversized file) is refused whole with the current event left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "game/leaderboard/QorLeaderboardTable.h"
#include "game/online/QorEvent.h"
#include "game/race/QorWeeklyEvent.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "support/MakeRaceManager.h"
#include "tests/game/online/OnlineTestSupport.h"

using OnlineTest::EventJson;

namespace {

// The text of an unmodified event from the shared builder. Broken variants are made from a fresh
// EventJson, so each differs from this text in one place only.
std::string EventText() { return EventJson().Text(); }

// An event already current, which a refused one must leave alone.
QorEvent Current()
{
    // These values differ from the ones the whole event brings: id 3 against 12, score 99 against
    // 4200, time attack on against off. A fill that wrote even part of a refused event would
    // therefore show in ExpectCurrent.
    QorEvent event;
    event.m_iId = 3;
    event.m_sUid = "current";
    event.m_bTimeAttack = true;
    event.m_iInitialScore = 99;
    event.m_eLeaderboardTableID = QorLeaderboardTable(QorLeaderboardTable::eWeeklyChallenge09);
    event.m_aTitles = {u"Kept title"};
    return event;
}

// Compares the same six fields that Current() sets. A field added there needs its check here, or a
// partial write to it goes unnoticed.
void ExpectCurrent(const QorEvent& event)
{
    EXPECT_EQ(event.m_iId, 3);
    EXPECT_EQ(event.m_sUid, "current");
    EXPECT_TRUE(event.m_bTimeAttack);
    EXPECT_EQ(event.m_iInitialScore, 99);
    EXPECT_EQ(static_cast<int>(event.m_eLeaderboardTableID), QorLeaderboardTable::eWeeklyChallenge09);
    EXPECT_EQ(event.m_aTitles, std::vector<std::u16string>{u"Kept title"});
}

class QorWeeklyEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
    }
    void TearDown() override
    {
        m_pRaces.Reset();
        // The singleton pointer is static and outlives the fixture, so it is cleared by hand; a
        // later test in the same process then starts without this test's manager.
        QorRaceManager::s_pSingletonInstance = nullptr;
    }
    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
};

TEST_F(QorWeeklyEventTest, AWholeEventFillsTheRacesEvent)
{
    QorEvent event = Current();
    // Set before the read to show that the fill keeps a field the JSON does not carry; replacing
    // the event with a freshly built one would lose it.
    event.m_bNoScore = true;
    ASSERT_EQ(QorWeeklyEvent::ReadFromJson(EventText(), event), 0);
    EXPECT_EQ(event.m_sUid, "spring-points");
    EXPECT_EQ(event.m_iId, 12);
    EXPECT_EQ(static_cast<int>(event.m_eKind), QorOnlineEventType::Weekly);
    EXPECT_FALSE(event.m_bTimeAttack);
    EXPECT_TRUE(event.m_bLimitedTryPerDay);
    EXPECT_TRUE(event.m_bHandBreakDisable);
    EXPECT_EQ(event.m_iInitialScore, 4200);
    EXPECT_EQ(event.m_iDamagePoints, -30);
    EXPECT_EQ(static_cast<int>(event.m_eLeaderboardTableID), 18) << "eWeeklyChallenge05";
    EXPECT_EQ(event.m_aTitles.size(), 2u);
    EXPECT_TRUE(event.m_bNoScore) << "the game's own flag is not the server's";
}

TEST_F(QorWeeklyEventTest, TableNamesThisGameDoesNotKnowAreTheFirstWeeklyTable)
{
    const struct {
        const char* pName;
        // The names are raw JSON values, hence the inner quotes. The first weekly table is 14 and
        // eWeeklyChallenge59 is 14 + 58 = 72. WEEKLY_CHALLENGE_03 is not read as the third table,
        // which would be 16, but falls back to 14.
        int eTable;
    } cases[] = {{"\"eWeeklyTest\"", 73}, {"\"eWeeklyChallenge59\"", 72}, {"\"WEEKLY_CHALLENGE_03\"", 14}, {"\"\"", 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        QorEvent event;
        ASSERT_EQ(QorWeeklyEvent::ReadFromJson(EventJson().Set("LeaderboardTableID", c.pName).Text(), event), 0);
        EXPECT_EQ(static_cast<int>(event.m_eLeaderboardTableID), c.eTable);
    }
}

TEST_F(QorWeeklyEventTest, EveryMissingKeyIsRefusedAndNamedAndChangesNothing)
{
    // Serves only as the list of keys. Each pass drops its key from a new EventJson, so exactly
    // one key is missing at a time.
    const EventJson whole;
    for (const auto& key : whole.Keys()) {
        if (key.first == "Description" || key.first == "ReplacementTexture")
            continue; // optional
        SCOPED_TRACE(key.first);
        Brenmor::Core::LogCapture log;
        QorEvent event = Current();
        // The optional third argument is the name that opens the log message; without it the
        // message opens with "event".
        EXPECT_EQ(QorWeeklyEvent::ReadFromJson(EventJson().Drop(key.first).Text(), event, "spring.json"), 0x10000);
        ExpectCurrent(event);
        EXPECT_TRUE(log.Contains("spring.json: the event is refused", 2));
        // The key is searched for with its quotes, so a short one such as Id cannot match inside a
        // longer word.
        EXPECT_TRUE(log.Contains("\"" + key.first + "\"", 2)) << "the refusal names the key";
    }
}

TEST_F(QorWeeklyEventTest, BrokenEventsAreRefusedAndChangeNothing)
{
    // Set takes raw JSON, so "18" is a number and "\"12\"" is text. An id must be above zero,
    // which 0 and -2 test from both sides. The score 4294967296 is 2^32: cut to 32 bits it would
    // become 0 and look like a valid score, so it has to be refused before narrowing.
    const struct {
        const char* pName;
        std::string sText;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "Uid = spring"},
        {"an array", "[" + EventText() + "]"},
        {"a number", "12"},
        {"cut short", EventText().substr(0, 60)},
        {"id as text", EventJson().Set("Id", "\"12\"").Text()},
        {"no event id", EventJson().Set("Id", "0").Text()},
        {"negative id", EventJson().Set("Id", "-2").Text()},
        {"fractional score", EventJson().Set("InitialScore", "10.5").Text()},
        {"score past 32 bits", EventJson().Set("InitialScore", "4294967296").Text()},
        {"flag as number", EventJson().Set("TimeAttack", "0").Text()},
        {"rate as null", EventJson().Set("DriftDistancePoints", "null").Text()},
        {"table as number", EventJson().Set("LeaderboardTableID", "18").Text()},
        {"uid as number", EventJson().Set("Uid", "7").Text()},
        {"unknown rally", EventJson().Set("Country", "\"NOWHERE\"").Text()},
        {"stage 6 of a weekly", EventJson().Set("SS", "6").Text()},
        {"team out of range", EventJson().Set("Team", "4096").Text()},
        {"picture outside the store", EventJson().Set("ImageBig", "\"../../profile.sav\"").Text()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // Made anew for each case, so a message logged for an earlier case cannot satisfy this
        // one's check.
        Brenmor::Core::LogCapture log;
        QorEvent event = Current();
        EXPECT_EQ(QorWeeklyEvent::ReadFromJson(c.sText, event), 0x10000);
        ExpectCurrent(event);
        EXPECT_TRUE(log.Contains("event: ", 2)) << "the refusal is logged with the name";
    }
}

class QorWeeklyEventFile : public QorWeeklyEventTest {
protected:
    void SetUp() override
    {
        QorWeeklyEventTest::SetUp();
        Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
        // A failed mount must stop the test here: the paths below it would not open, and the
        // refusal test would pass for files it never read.
        ASSERT_EQ(pFiles->Mount("WEEKLYTEST:/", std::string(QOR_SOURCE_DIR) + "/tests/fixtures/race/weekly"), 0);
        // The process id keeps test processes running at the same time out of each other's folder.
        m_tmp = std::filesystem::temp_directory_path() / ("qor_weekly_event_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_tmp);
        ASSERT_EQ(pFiles->Mount("WEEKLYTMP:/", m_tmp.string()), 0);
    }
    void TearDown() override
    {
        QorWeeklyEventTest::TearDown();
        std::filesystem::remove_all(m_tmp);
    }
    std::filesystem::path m_tmp;
};

TEST_F(QorWeeklyEventFile, TheSampleEventIsAPointsChallenge)
{
    QorEvent event;
    ASSERT_EQ(QorWeeklyEvent::LoadFile("DATA:/EVENTS/weekly_points_sample.json", event), 0);
    EXPECT_GT(event.m_iId, 0);
    EXPECT_FALSE(event.m_bTimeAttack);
    EXPECT_GT(event.m_iInitialScore, 0);
    EXPECT_GE(event.m_iSS, 1);
    EXPECT_FALSE(event.m_aTitles.empty());
    // The table converts to a plain int for the range check. Both ends are included, and
    // eWeeklyTest, at 73, lies just past the upper one.
    const int eTable = event.m_eLeaderboardTableID;
    EXPECT_TRUE(eTable >= QorLeaderboardTable::eWeeklyChallenge01 && eTable <= QorLeaderboardTable::eWeeklyChallenge59)
        << "a weekly score goes to a weekly-challenge board";
}

TEST_F(QorWeeklyEventFile, DamagedMissingAndOversizedFilesAreRefused)
{
    {
        // past the size of any event: a run of blanks around a good event
        std::ofstream big(m_tmp / "big.json");
        // The blanks alone use up the size limit, so the event's text takes the file past it.
        // Leading blanks are legal JSON, which leaves the size as the only thing wrong. The
        // enclosing block closes the stream, so the file is fully written before it is loaded.
        big << std::string(QorWeeklyEvent::kMaxFileBytes, ' ') << EventText();
    }
    const char* const paths[] = {"WEEKLYTEST:/event_truncated.json", "WEEKLYTEST:/event_points_as_text.json",
                                 "WEEKLYTEST:/no_such_event.json", "WEEKLYTMP:/big.json"};
    for (const char* pPath : paths) {
        SCOPED_TRACE(pPath);
        Brenmor::Core::LogCapture log;
        QorEvent event = Current();
        // Every kind of failure gives the same status as a refused text, so a caller cannot tell a
        // missing file from a damaged one by it.
        EXPECT_EQ(QorWeeklyEvent::LoadFile(pPath, event), 0x10000);
        ExpectCurrent(event);
        EXPECT_TRUE(log.Contains(std::string(pPath) + ": ", 2)) << "the refusal names the file";
    }
}

} // namespace
