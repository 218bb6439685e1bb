/*
 * Checks how the profile turns driving into progress flags, online milestones, a completion
 * percentage, best times and achievements. The progress, counter and best-time functions are
 * static and work on storage the caller passes in, so those tests need no profile. A
 * RecordingEngine collects the achievement numbers raised while a test runs; it has to exist
 * before the first call whose achievements are checked. Unlocks, score reads and stored rally
 * totals go through a profile made for that engine, and the last test sends a career record
 * through the byte writer and reader first.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/career/QorCareerData.h"
#include "game/profile/QorByteStream.h"
#include "platform/core/Log.h"
#include "platform/debug/TimedDebugPrint.h"
#include "runtime/online/SteamManager.h"
#include "runtime/online/SteamWrapperWin32.h"
#include "tests/game/profile/ProfileTestSupport.h"

using ProfileTest::RecordingEngine;

namespace {

class QorProfileStatistics : public ProfileTest::Fixture {};

using Progress = std::array<uint8_t, 65>;

} // namespace

TEST_F(QorProfileStatistics, FirstStageOfEveryRallyIsAroundTheWorldButNotExplorer)
{
    RecordingEngine engine;
    // Thirteen rallies with five bytes each make the 65 bytes, so rally 12 starts at byte 60.
    Progress progress{};
    for (int iRally = 0; iRally < 12; ++iRally)
        QorProfile::MarkRallyProgress(iRally, 0, progress.data());
    EXPECT_TRUE(engine.aRaised.empty());
    QorProfile::MarkRallyProgress(12, 0, progress.data());
    EXPECT_EQ(engine.aRaised, std::vector<int>{4});
    EXPECT_EQ(progress[60], 0x01);
}

TEST_F(QorProfileStatistics, AWholeRallyCountsForAroundTheWorld)
{
    RecordingEngine engine;
    Progress progress{};
    for (int iRally = 0; iRally < 12; ++iRally)
        QorProfile::MarkRallyProgress(iRally, 3, progress.data());
    // Stage number 5 means the whole rally and sets 0x10 in the rally's first byte; that flag
    // alone is enough for the rally to count as driven.
    QorProfile::MarkRallyProgress(12, 5, progress.data());
    EXPECT_EQ(progress[60], 0x10);
    EXPECT_EQ(engine.aRaised, std::vector<int>{4});
}

TEST_F(QorProfileStatistics, MarkingTwiceOrOutOfRangeChangesNothing)
{
    RecordingEngine engine;
    Progress progress{};
    for (int iRally = 0; iRally < 13; ++iRally)
        QorProfile::MarkRallyProgress(iRally, 1, progress.data());
    engine.aRaised.clear();
    const Progress before = progress;
    QorProfile::MarkRallyProgress(4, 1, progress.data());
    // Rally 13 would start at byte 65, the first past the table. Stage 6 of rally 2 would be byte
    // 16, which belongs to rally 3, so the stage needs a limit of its own.
    QorProfile::MarkRallyProgress(13, 0, progress.data());
    QorProfile::MarkRallyProgress(-1, 0, progress.data());
    QorProfile::MarkRallyProgress(2, 6, progress.data());
    QorProfile::MarkRallyProgress(2, -1, progress.data());
    EXPECT_EQ(progress, before);
    EXPECT_TRUE(engine.aRaised.empty());
    // The first call adds a new flag while every rally is already driven, so achievement 4 is
    // raised again; the repeat changes nothing and raises nothing.
    QorProfile::MarkRallyProgress(4, 5, progress.data()); // the whole rally once
    QorProfile::MarkRallyProgress(4, 5, progress.data()); // and not again
    EXPECT_EQ(engine.aRaised, std::vector<int>{4});

    // the table inside a larger block: a rally past the last writes nothing past the table's end
    std::array<uint8_t, 65 + 16> block{};
    // The 16 spare bytes keep a stray write inside the array, where the comparison can see it:
    // rally 13 would land on byte 65.
    QorProfile::MarkRallyProgress(13, 0, block.data());
    QorProfile::MarkRallyProgress(13, 5, block.data());
    EXPECT_EQ(block, decltype(block){});
}

TEST_F(QorProfileStatistics, EveryStageDrivenIsExplorer)
{
    RecordingEngine engine;
    Progress progress{};
    for (int iRally = 0; iRally < 13; ++iRally) {
        for (int iStage = 0; iStage < 5; ++iStage)
            QorProfile::MarkRallyProgress(iRally, iStage, progress.data());
    }
    // Achievement 4 can come more than once as later stages are marked, so the list is not
    // compared as a whole; the last entry and the number of 5s are what count.
    ASSERT_GE(engine.aRaised.size(), 2u);
    EXPECT_EQ(engine.aRaised.back(), 5);
    EXPECT_EQ(std::count(engine.aRaised.begin(), engine.aRaised.end(), 5), 1);
}

TEST_F(QorProfileStatistics, OnlineRacesRaiseTheirMilestonesEachTime)
{
    RecordingEngine engine;
    uint32_t uCounter = 0;
    QorProfile::CountOnlineRace(uCounter);
    EXPECT_EQ(engine.aRaised, std::vector<int>{33});
    // The counter is raised first and then compared, so 9 becomes 10 and reaches the third
    // milestone; the two lower ones are raised again with it.
    uCounter = 9;
    engine.aRaised.clear();
    QorProfile::CountOnlineRace(uCounter);
    EXPECT_EQ(uCounter, 10u);
    EXPECT_EQ(engine.aRaised, (std::vector<int>{33, 34, 35}));
}

// Each milestone at, just below and just above its count: 1 visitor, 5 tourist, 10 habits.
TEST_F(QorProfileStatistics, EachOnlineMilestoneStartsAtItsCount)
{
    struct Case {
        uint32_t uAfter; // the counter after the race
        std::vector<int> raised;
    };
    const Case cases[] = {
        {1, {33}},     {2, {33}},         {4, {33}},         {5, {33, 34}},
        {6, {33, 34}}, {9, {33, 34}},     {10, {33, 34, 35}}, {11, {33, 34, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uAfter);
        RecordingEngine engine;
        // Start one below, since the call adds the race itself: the case for 5 starts at 4.
        uint32_t uCounter = c.uAfter - 1;
        QorProfile::CountOnlineRace(uCounter);
        EXPECT_EQ(uCounter, c.uAfter);
        EXPECT_EQ(engine.aRaised, c.raised);
    }
}

TEST_F(QorProfileStatistics, CompletionPercentage)
{
    QorPlayerStats stats;
    for (int iRally = 0; iRally < 13; ++iRally) {
        for (int iStage = 0; iStage < 5; ++iStage)
            stats.SetStageCompleted(iRally, iStage);
    }
    // All 65 stages are worth 70. Season 1 then adds 10, and season 2 with the top title brings
    // the last 20.
    EXPECT_FLOAT_EQ(QorProfile::SetPlayerProgress(stats), 70.f);
    stats.AddSeasonCompleted(0); // QOR without the title does not count
    stats.AddSeasonCompleted(1);
    EXPECT_FLOAT_EQ(QorProfile::SetPlayerProgress(stats), 80.f);
    stats.AddSeasonCompleted(2);
    stats.SetTopTitle();
    Brenmor::Core::LogCapture log;
    EXPECT_EQ(QorProfile::SetPlayerProgress(stats), 100.f);
    EXPECT_TRUE(log.Contains("PROGRESS : 100", Brenmor::Core::LOG_INFO));
    EXPECT_EQ(QorProfile::SetPlayerProgress(QorPlayerStats()), 0.f);
}

TEST_F(QorProfileStatistics, BestTimesKeepTheBest)
{
    QorProfile::BestTimeTable table{};
    struct Step {
        int iColumn;       // -1: the rally total
        int eTable;
        uint32_t uTime;
        uint32_t uExpected; // in the cell afterwards
    };
    // The steps share one table and build on each other. 90000 fills the empty cell although that
    // cell held 0, 95000 is slower and is dropped, 0 counts as no time rather than the best one,
    // and 85000 replaces 90000.
    const Step aSteps[] = {
        {2, 4, 90000, 90000}, {2, 4, 95000, 90000}, {2, 4, 0, 90000}, {2, 4, 85000, 85000},
        {-1, 4, 500000, 500000}, {-1, 4, 600000, 500000}, {-1, 4, 0, 500000},
    };
    for (const Step& s : aSteps) {
        if (s.iColumn < 0) {
            QorProfile::UpdateBestRallyTime(table, s.eTable, s.uTime);
            EXPECT_EQ(table[s.eTable][6], s.uExpected);
        } else {
            // The call takes the column before the rally, while the table is indexed by rally
            // first.
            QorProfile::UpdateBestStageTime(table, s.iColumn, s.eTable, s.uTime);
            EXPECT_EQ(table[s.eTable][s.iColumn], s.uExpected);
        }
    }
    // The last row and the last special's column are recorded, as is the last row's total.
    QorProfile::UpdateBestStageTime(table, 5, 12, 70000);
    QorProfile::UpdateBestStageTime(table, 0, 0, 60000);
    QorProfile::UpdateBestRallyTime(table, 12, 400000);
    EXPECT_EQ(table[12][5], 70000u);
    EXPECT_EQ(table[0][0], 60000u);
    EXPECT_EQ(table[12][6], 400000u);
    // Rallies without a row and columns outside the specials are not recorded.
    const QorProfile::BestTimeTable before = table;
    QorProfile::UpdateBestStageTime(table, 1, 13, 1000);
    // Column 6 exists in the table but holds the rally total, so a stage time must not land there.
    QorProfile::UpdateBestStageTime(table, 6, 4, 1000);
    QorProfile::UpdateBestStageTime(table, -1, 4, 1000);
    QorProfile::UpdateBestRallyTime(table, 75, 1000);
    EXPECT_EQ(table, before);
}

TEST_F(QorProfileStatistics, WithoutSteamAnUnlockIsPrintedAndPassedToTheTrophies)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // The debug lines are kept outside the engine, so lines left by earlier code would upset the
    // count of one.
    Brenmor::Core::ClearTimedDebugLines();
    pProfile->UnlockAchievement(0, 12);
    ASSERT_EQ(Brenmor::Core::GetTimedDebugLines().size(), 1u);
    EXPECT_EQ(Brenmor::Core::GetTimedDebugLines()[0].sText, "Achievement 12 : Unlocked !");
    EXPECT_FLOAT_EQ(Brenmor::Core::GetTimedDebugLines()[0].fSeconds, 3.f);
    EXPECT_TRUE(pProfile->IsTrophyUnlocked(0, 12));
    EXPECT_STREQ(QorProfile::GetAchievementName(12), "ACHIEVEMENT_SWEDEN");
    EXPECT_STREQ(QorProfile::GetAchievementName(1), "ACHIEVEMENT_PERSONA");
    EXPECT_STREQ(QorProfile::GetAchievementName(37), "ACHIEVEMENT_COUCH_SURFER");
    // Names run from 1 to 37; a number on either side gives null, which a caller must check before
    // using it as text.
    EXPECT_EQ(QorProfile::GetAchievementName(0), nullptr);
    EXPECT_EQ(QorProfile::GetAchievementName(38), nullptr);
}

TEST_F(QorProfileStatistics, WithSteamAnUnlockWaitsForTheUsersStatistics)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    engine.SetSteamWrapper(std::make_unique<SteamWrapperWin32>());
    SteamManager* pSteam = SteamManager::s_pInstance;
    ASSERT_NE(pSteam, nullptr);
    Brenmor::Core::ClearTimedDebugLines();

    pSteam->SetStateForTests(true, false); // started, statistics not received: lost
    pProfile->UnlockAchievement(0, 26);
    EXPECT_TRUE(pSteam->GetSetAchievements().empty());
    EXPECT_TRUE(pProfile->IsTrophyUnlocked(0, -1));
    EXPECT_FALSE(pProfile->IsTrophyUnlocked(0, 26));

    pSteam->SetStateForTests(true, true);
    pProfile->UnlockAchievement(0, 26);
    pProfile->UnlockAchievement(0, 99); // no name: nothing asked of the service
    EXPECT_EQ(pSteam->GetSetAchievements(), std::vector<std::string>{"ACHIEVEMENT_WORLD_CHAMPION"});
    // One store for two calls: number 99 has no name and stops before the service.
    EXPECT_EQ(pSteam->GetStoreStatsCount(), 1);
    EXPECT_TRUE(Brenmor::Core::GetTimedDebugLines().empty());
}

// A special's best time is read back for every rally and special of the table; anything
// outside it reads as none.
TEST_F(QorProfileStatistics, BestStageScoresAreReadInsideTheTableOnly)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    constexpr int kLastRally = QorSaveRecord::kRallyCount - 1;
    constexpr int kLastSpecial = QorSaveRecord::kBestTimeColumns - 2; // the column after is the rally's total
    auto& times = const_cast<QorSaveRecord&>(pProfile->GetRecord()).m_auBestTimes;
    // The times go straight into the record, so this test covers the reading alone.
    times[0][0] = 61000;
    times[kLastRally][kLastSpecial] = 62000;
    times[0][kLastSpecial + 1] = 900000;
    EXPECT_EQ(pProfile->GetBestStageScore(0, 0), 61000u);
    EXPECT_EQ(pProfile->GetBestStageScore(kLastRally, kLastSpecial), 62000u);
    EXPECT_EQ(pProfile->GetBestStageScore(0, kLastSpecial + 1), 0u) << "the rally's total is no special";
    EXPECT_EQ(pProfile->GetBestStageScore(-1, 0), 0u);
    EXPECT_EQ(pProfile->GetBestStageScore(kLastRally + 1, 0), 0u);
    EXPECT_EQ(pProfile->GetBestStageScore(0, -1), 0u);
}

// The largest rally total a career record holds: fifteen specials of a day each with a day's
// penalty each, and a day of penalties outside them. It is past 2^31 ms, and it stays the
// same number from the saved record to the profile's best rally time.
TEST_F(QorProfileStatistics, TheLargestRallyTotalKeepsItsRangeFromTheRecordToTheBestTime)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    constexpr uint32_t kDay = QorCareerData::kMaxResultTime;
    ASSERT_EQ(kDay, 86400000u);
    QorCareerData saved;
    saved.m_uCurrentRally = 4;
    QorCareerRallyResult& rally = saved.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[4];
    for (QorCareerSpecialResult& special : rally.m_aSpecials)
        special = {uint8_t(QorCareerData::kPlayerSlot), kDay, kDay, 0};
    rally.m_uExtraPenalty = kDay;
    std::vector<uint8_t> aBytes;
    QorByteWriter writer(aBytes);
    saved.Write(writer);
    QorCareerData read;
    QorByteReader reader(aBytes.data(), aBytes.size());
    read.Read(reader);
    ASSERT_FALSE(reader.IsDamaged()) << "the largest legal totals are legal";
    // The test does not set m_uTotal itself; the value read back is 15 x (86400000 + 86400000) =
    // 2592000000, without the extra penalty.
    EXPECT_EQ(read.m_aTeamResults[QorCareerData::kPlayerSlot].m_aRallies[4].m_uTotal, 2592000000u);
    const uint32_t uTotal = read.GetPlayerRallyTotalTime();
    // The extra penalty of a day is added here: 2592000000 + 86400000 = 2678400000, above
    // 2147483647 but within uint32_t. A signed 32-bit value could not hold it.
    EXPECT_EQ(uTotal, 2678400000u);
    pProfile->SetBestRallyTime(2, uTotal);
    EXPECT_EQ(pProfile->GetRecord().m_auBestTimes[2][QorSaveRecord::kBestTimeColumns - 1], 2678400000u);
    // One millisecond less must still win; a float comparison would round both numbers to the same
    // value.
    pProfile->SetBestRallyTime(2, uTotal - 1); // a better one is still kept
    EXPECT_EQ(pProfile->GetRecord().m_auBestTimes[2][QorSaveRecord::kBestTimeColumns - 1], 2678399999u);
}
