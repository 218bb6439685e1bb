// What the results screen adds to the player's statistics: a stage win or podium in a
// championship, a win with a car, and the special-completion flags with their achievements.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/enums/QorGameEnums.h"
#include "game/profile/QorPlayerStats.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace {
class QorPlayerStatsEndStage : public ProfileTest::Fixture {};

// Adding up all counters lets a test prove that an update touched nothing beyond the cells it
// checks one by one.
uint32_t Sum(const QorPlayerStats& stats)
{
    uint32_t uTotal = 0;
    for (uint32_t i = 0; i < QorPlayerStats::kCounterCount; ++i)
        uTotal += stats.GetCounter(i);
    return uTotal;
}
} // namespace

TEST_F(QorPlayerStatsEndStage, CategoryPodiumIsAWinAndAPodiumCategoryRaceAPodiumOnly)
{
    struct Case {
        bool bWin;
        int iChampionship;
        uint32_t uWinCounter, uPodiumCounter; // counter positions of the championship
        uint32_t uWins, uPodiums;
    };
    // The positions run from 29 for wins and from 32 for podiums, plus the championship: QOR2 uses
    // 30 and 33. AddCategoryPodium moves two counters, so the sum is 2, while AddCategoryRace
    // moves one.
    const Case cases[] = {
        {true, QorChampionships::QOR, 29, 32, 1, 1},
        {true, QorChampionships::JQOR, 31, 34, 1, 1},
        {false, QorChampionships::QOR2, 30, 33, 0, 1},
    };
    for (const Case& c : cases) {
        QorPlayerStats stats;
        if (c.bWin)
            stats.AddCategoryPodium(c.iChampionship);
        else
            stats.AddCategoryRace(c.iChampionship);
        EXPECT_EQ(stats.GetCounter(c.uWinCounter), c.uWins) << c.iChampionship;
        EXPECT_EQ(stats.GetCounter(c.uPodiumCounter), c.uPodiums) << c.iChampionship;
        EXPECT_EQ(Sum(stats), c.uWins + c.uPodiums) << "nothing else moves";
    }
}

TEST_F(QorPlayerStatsEndStage, CarWinsCountPerCarAndIgnoreCarsOutsideTheTable)
{
    QorPlayerStats stats;
    stats.AddCarWin(0);
    stats.AddCarWin(51);
    stats.AddCarWin(51);
    // Cars 0 to 51 own counters 38 to 89. Unchecked, car -1 would fall on counter 37 and car 52 on
    // 90, which the sum of 3 below would reveal.
    for (int iBad : {-1, 52, 1000})
        stats.AddCarWin(iBad);
    EXPECT_EQ(stats.GetCounter(38), 1u);
    EXPECT_EQ(stats.GetCounter(38 + 51), 2u);
    EXPECT_EQ(Sum(stats), 3u);
}

TEST_F(QorPlayerStatsEndStage, SpecialsCompletedSetTheirFlagOnceAndEarnTheExplorationAchievements)
{
    ProfileTest::RecordingEngine engine;
    QorPlayerStats stats;
    stats.MarkSpecialCompleted(2, 3);
    // Each rally owns five counters from 142 on, so special 3 of rally 2 is counter 155.
    EXPECT_EQ(stats.GetCounter(142 + 2 * 5 + 3), 1u);
    stats.MarkSpecialCompleted(4, 5); // the whole rally: flag 0x10 on its first stage
    EXPECT_EQ(stats.GetCounter(142 + 4 * 5), 0x10u);
    // A special past the end of its rally must be refused on its own: 6 in rally 2 would give 142
    // + 16 = 158, a counter of rally 3.
    for (auto [iRally, iSpecial] : {std::pair{13, 0}, {-1, 0}, {2, 6}, {2, -1}})
        stats.MarkSpecialCompleted(iRally, iSpecial);
    EXPECT_EQ(Sum(stats), 1u + 0x10u) << "indices outside the grid are ignored";
    EXPECT_EQ(stats.GetStageCompletedCount(), 1u) << "the whole rally's mark is not a stage driven";
    EXPECT_TRUE(engine.aRaised.empty());

    for (int iRally = 0; iRally < 12; ++iRally)
        for (int iSpecial = 0; iSpecial < 5; ++iSpecial)
            stats.MarkSpecialCompleted(iRally, iSpecial);
    EXPECT_TRUE(engine.aRaised.empty()) << "one rally still undriven";
    stats.MarkSpecialCompleted(12, 0);
    EXPECT_EQ(engine.aRaised, std::vector<int>{4}) << "every rally driven";
    // One special in rally 12 was enough for achievement 4; achievement 5 needs the remaining four
    // as well and comes with the last of them.
    for (int iSpecial = 1; iSpecial < 5; ++iSpecial)
        stats.MarkSpecialCompleted(12, iSpecial);
    EXPECT_EQ(engine.aRaised.back(), 5) << "every special driven";
    EXPECT_EQ(std::count(engine.aRaised.begin(), engine.aRaised.end(), 5), 1);
    engine.aRaised.clear();
    stats.MarkSpecialCompleted(0, 0);
    EXPECT_TRUE(engine.aRaised.empty()) << "a flag already set earns nothing again";
}
