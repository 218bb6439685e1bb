/*
 * Checks the shared list of timed debug lines: text is formatted when printed, stored with its
 * duration, and the oldest lines give way once the list is full.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/debug/TimedDebugPrint.h"

using namespace Brenmor::Core;

TEST(TimedDebugPrint, KeepsTheLatestLinesWithTheirDurations)
{
    ClearTimedDebugLines();
    PrintTimed(3.f, "Achievement %d : Unlocked !", 7);
    ASSERT_EQ(GetTimedDebugLines().size(), 1u);
    EXPECT_EQ(GetTimedDebugLines()[0].sText, "Achievement 7 : Unlocked !");
    EXPECT_FLOAT_EQ(GetTimedDebugLines()[0].fSeconds, 3.f);

    for (int i = 0; i < 100; ++i)
        PrintTimed(1.f, "line %d", i);
    ASSERT_EQ(GetTimedDebugLines().size(), kMaxTimedDebugLines);
    // Of 100 lines the last 64 remain, numbers 36 to 99.
    EXPECT_EQ(GetTimedDebugLines().front().sText, "line 36");
    EXPECT_EQ(GetTimedDebugLines().back().sText, "line 99");
    ClearTimedDebugLines();
    EXPECT_TRUE(GetTimedDebugLines().empty());
}
