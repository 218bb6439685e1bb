// The weekly event reader: a whole event fills every field the stage uses, an unknown table
// name is the first weekly table, and any broken event (not JSON, a key missing or of the
// wrong type, no event id, a damaged or oversized file) is refused with the current event
// left as it was.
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

namespace {

// Every key, in the service's order; each test case takes one out or changes one.
const char* const kKeys[][2] = {
    {"Uid", "\"spring-points\""},     {"Id", "12"},
    {"TimeAttack", "false"},          {"LimitedTryPerDay", "true"},
    {"HandBreakDisable", "true"},     {"CoDriverDisable", "false"},
    {"InitialScore", "4200"},         {"MalusPerSeconde", "7"},
    {"JumpDistancePoints", "15"},     {"DriftDistancePoints", "-2"},
    {"OffRoadDistancePoints", "-9"},  {"DamagePoints", "-30"},
    {"LeaderboardTableID", "\"eWeeklyChallenge05\""},
};

// The event object with one key left out (pDrop) or given another value (pKey = pValue).
std::string EventText(const char* pDrop = nullptr, const char* pKey = nullptr, const char* pValue = nullptr)
{
    std::string s = "{";
    for (const auto& key : kKeys) {
        if (pDrop && std::string(pDrop) == key[0])
            continue;
        if (s.size() > 1)
            s += ", ";
        const bool bChanged = pKey && std::string(pKey) == key[0];
        s += std::string("\"") + key[0] + "\": " + (bChanged ? pValue : key[1]);
    }
    return s + ", \"Title\": [\"ignored\"]}";
}

// An event already current, which a refused one must leave alone.
QorEvent Current()
{
    QorEvent event;
    event.m_iId = 3;
    event.m_sUid = "current";
    event.m_bTimeAttack = true;
    event.m_iInitialScore = 99;
    event.m_eLeaderboardTable = QorLeaderboardTable::eWeeklyChallenge09;
    event.m_aTitles = {{"english", u"Kept title"}};
    return event;
}

void ExpectCurrent(const QorEvent& event)
{
    EXPECT_EQ(event.m_iId, 3);
    EXPECT_EQ(event.m_sUid, "current");
    EXPECT_TRUE(event.m_bTimeAttack);
    EXPECT_EQ(event.m_iInitialScore, 99);
    EXPECT_EQ(event.m_eLeaderboardTable, QorLeaderboardTable::eWeeklyChallenge09);
}

TEST(QorWeeklyEvent, AWholeEventFillsEveryFieldTheStageUses)
{
    QorEvent event = Current();
    ASSERT_EQ(QorWeeklyEvent::ReadFromJson(EventText(), event), 0);
    EXPECT_EQ(event.m_sUid, "spring-points");
    EXPECT_EQ(event.m_iId, 12);
    EXPECT_FALSE(event.m_bTimeAttack);
    EXPECT_TRUE(event.m_bLimitedTryPerDay);
    EXPECT_TRUE(event.m_bHandBreakDisable);
    EXPECT_FALSE(event.m_bCoDriverDisable);
    EXPECT_EQ(event.m_iInitialScore, 4200);
    EXPECT_EQ(event.m_iMalusPerSeconde, 7);
    EXPECT_EQ(event.m_iJumpDistancePoints, 15);
    EXPECT_EQ(event.m_iDriftDistancePoints, -2);
    EXPECT_EQ(event.m_iOffRoadDistancePoints, -9);
    EXPECT_EQ(event.m_iDamagePoints, -30);
    EXPECT_EQ(event.m_eLeaderboardTable, 18) << "eWeeklyChallenge05";
    ASSERT_EQ(event.m_aTitles.size(), 1u) << "titles are not this reader's";
    EXPECT_EQ(event.m_aTitles[0].second, u"Kept title");
}

TEST(QorWeeklyEvent, TableNamesThisGameDoesNotKnowAreTheFirstWeeklyTable)
{
    const struct {
        const char* pName;
        int eTable;
    } cases[] = {{"\"eWeeklyTest\"", 73}, {"\"eWeeklyChallenge59\"", 72}, {"\"WEEKLY_CHALLENGE_03\"", 14}, {"\"\"", 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        QorEvent event;
        ASSERT_EQ(QorWeeklyEvent::ReadFromJson(EventText(nullptr, "LeaderboardTableID", c.pName), event), 0);
        EXPECT_EQ(event.m_eLeaderboardTable, c.eTable);
    }
}

TEST(QorWeeklyEvent, EveryMissingKeyIsRefusedAndNamedAndChangesNothing)
{
    for (const auto& key : kKeys) {
        SCOPED_TRACE(key[0]);
        Brenmor::Core::LogCapture log;
        QorEvent event = Current();
        EXPECT_EQ(QorWeeklyEvent::ReadFromJson(EventText(key[0]), event, "spring.json"), 0x10000);
        ExpectCurrent(event);
        EXPECT_TRUE(log.Contains(std::string("spring.json: needs the "), 2));
        EXPECT_TRUE(log.Contains(std::string("\"") + key[0] + "\"", 2));
    }
}

TEST(QorWeeklyEvent, BrokenEventsAreRefusedAndChangeNothing)
{
    const struct {
        const char* pName;
        std::string sText;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "Uid = spring"},
        {"an array", "[" + EventText() + "]"},
        {"a number", "12"},
        {"cut short", EventText().substr(0, 60)},
        {"id as text", EventText(nullptr, "Id", "\"12\"")},
        {"no event id", EventText(nullptr, "Id", "0")},
        {"negative id", EventText(nullptr, "Id", "-2")},
        {"fractional score", EventText(nullptr, "InitialScore", "10.5")},
        {"score past 32 bits", EventText(nullptr, "InitialScore", "4294967296")},
        {"flag as number", EventText(nullptr, "TimeAttack", "0")},
        {"rate as null", EventText(nullptr, "DriftDistancePoints", "null")},
        {"table as number", EventText(nullptr, "LeaderboardTableID", "18")},
        {"uid as number", EventText(nullptr, "Uid", "7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Core::LogCapture log;
        QorEvent event = Current();
        EXPECT_EQ(QorWeeklyEvent::ReadFromJson(c.sText, event), 0x10000);
        ExpectCurrent(event);
        EXPECT_TRUE(log.Contains("event: ", 2)) << "the refusal is logged with what was read";
    }
}

class QorWeeklyEventFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
        pFiles->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        ASSERT_EQ(pFiles->Mount("WEEKLYTEST:/", std::string(QOR_SOURCE_DIR) + "/tests/fixtures/race/weekly"), 0);
        m_tmp = std::filesystem::temp_directory_path() / ("qor_weekly_event_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_tmp);
        ASSERT_EQ(pFiles->Mount("WEEKLYTMP:/", m_tmp.string()), 0);
    }
    void TearDown() override
    {
        Brenmor::Core::FileSystemController::ResetInstance();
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
    EXPECT_EQ(event.m_eLeaderboardTable, QorLeaderboardTable::eWeeklyTest);
}

TEST_F(QorWeeklyEventFile, DamagedMissingAndOversizedFilesAreRefused)
{
    {
        // past the size of any event: a run of blanks around a good event
        std::ofstream big(m_tmp / "big.json");
        big << std::string(QorWeeklyEvent::kMaxFileBytes, ' ') << EventText();
    }
    const char* const paths[] = {"WEEKLYTEST:/event_truncated.json", "WEEKLYTEST:/event_points_as_text.json",
                                 "WEEKLYTEST:/no_such_event.json", "WEEKLYTMP:/big.json"};
    for (const char* pPath : paths) {
        SCOPED_TRACE(pPath);
        Brenmor::Core::LogCapture log;
        QorEvent event = Current();
        EXPECT_EQ(QorWeeklyEvent::LoadFile(pPath, event), 0x10000);
        ExpectCurrent(event);
        EXPECT_TRUE(log.Contains(std::string(pPath) + ": ", 2)) << "the refusal names the file";
    }
}

} // namespace
