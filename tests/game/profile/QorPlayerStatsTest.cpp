#include "game/enums/QorGameEnums.h"
#include "game/profile/QorPlayerStats.h"

#include <gtest/gtest.h>

TEST(QorPlayerStats, StageWinsAndPodiumsLandOnTheirCounters)
{
    QorPlayerStats stats;
    stats.AddStageWin(QorChampionships::QOR2);
    stats.AddStagePodium(QorChampionships::QOR2);
    stats.AddStagePodium(QorChampionships::JQOR);
    EXPECT_EQ(stats.GetCounter(29 + 1), 1u);
    EXPECT_EQ(stats.GetCounter(32 + 1), 2u); // a win is also a podium
    EXPECT_EQ(stats.GetCounter(32 + 2), 1u);
    EXPECT_EQ(stats.GetStageWins(QorChampionships::QOR2), 1u);
    EXPECT_EQ(stats.GetStagePodiums(QorChampionships::JQOR), 1u);
    // The first championship counts too, on counters 29 and 32.
    stats.AddStageWin(QorChampionships::QOR);
    EXPECT_EQ(stats.GetCounter(29), 1u);
    EXPECT_EQ(stats.GetCounter(32), 1u);

    // The "none" championship and out-of-range values count nothing anywhere.
    for (int iBad : {3, -1, 100}) {
        stats.AddStageWin(iBad);
        stats.AddStagePodium(iBad);
    }
    uint32_t uTotal = 0;
    for (uint32_t i = 0; i < QorPlayerStats::kCounterCount; ++i)
        uTotal += stats.GetCounter(i);
    EXPECT_EQ(uTotal, 6u);
}
