// The services' caps on what one client takes within a sliding window: the limit at, just
// inside and just outside, the window's edge, and the memory of idle clients let go.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/common/RateWindow.h"

namespace {

using QorServices::RateWindow;

constexpr int64_t kWindowMs = 60'000;

TEST(RateWindow, AClientTakesUpToItsLimitWithinTheWindow)
{
    struct Take {
        int64_t iAtMs;
        uint64_t uAmount;
        bool bTaken;
    };
    struct Case {
        const char* pWhat;
        uint64_t uLimit;
        std::vector<Take> takes;
    };
    const Case kCases[] = {
        {"one at a time up to the limit", 3, {{0, 1, true}, {1, 1, true}, {2, 1, true}, {3, 1, false}}},
        {"the whole limit at once", 5, {{0, 5, true}, {1, 1, false}}},
        {"one more than the limit at once", 5, {{0, 6, false}, {1, 5, true}}},
        {"what is left exactly, then one more", 5, {{0, 2, true}, {1, 3, true}, {2, 1, false}}},
        {"a refused take takes nothing", 5, {{0, 4, true}, {1, 2, false}, {2, 1, true}}},
        {"a limit of 0 takes nothing", 0, {{0, 1, false}, {1, 0, true}}},
        // what was taken at 0 counts until 0 + window, and no longer
        {"the window's edge", 2, {{0, 2, true}, {kWindowMs - 1, 1, false}, {kWindowMs, 2, true}}},
        {"a huge amount does not wrap", 10, {{0, 1, true}, {1, UINT64_MAX, false}, {2, 9, true}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        RateWindow window(kWindowMs, c.uLimit);
        for (const Take& t : c.takes) {
            EXPECT_EQ(window.Fits("10.0.0.1", t.iAtMs, t.uAmount), t.bTaken) << "at " << t.iAtMs;
            EXPECT_EQ(window.Take("10.0.0.1", t.iAtMs, t.uAmount), t.bTaken) << "at " << t.iAtMs;
        }
        EXPECT_TRUE(window.Take("10.0.0.2", c.takes.back().iAtMs, c.uLimit)) << "another client has its own limit";
    }
}

// Idle clients are let go once a window, so what a crowd of passing clients makes the service
// hold stays bounded; a client refused with nothing taken is not kept at all.
TEST(RateWindow, IdleClientsAreLetGoOnceAWindow)
{
    RateWindow window(kWindowMs, 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(window.Take("client" + std::to_string(i), 0));
    EXPECT_EQ(window.KeyCount(), 100u);
    EXPECT_TRUE(window.Take("late", kWindowMs - 1));
    EXPECT_EQ(window.KeyCount(), 101u) << "within the window nothing is let go";
    EXPECT_TRUE(window.Take("later", kWindowMs));
    EXPECT_EQ(window.KeyCount(), 2u) << "a window after, the idle clients are gone";

    RateWindow none(kWindowMs, 0);
    EXPECT_FALSE(none.Take("refused", 0));
    EXPECT_EQ(none.KeyCount(), 0u);
}

// A service's clock is the wall clock: set back, the idle clients are still let go each
// window, and what a client took while the clock was ahead counts for one window from the
// setback, not until the clock shows that time again (days here).
TEST(RateWindow, AClockSetBackStillLetsIdleClientsGo)
{
    constexpr int64_t kAhead = 1'000'000'000; // the clock ran days ahead, then was put right
    RateWindow window(kWindowMs, 1);
    ASSERT_TRUE(window.Take("while ahead", kAhead));
    ASSERT_TRUE(window.Take("after", 1000));
    EXPECT_FALSE(window.Take("while ahead", 1000)) << "what it took counts from the setback";
    EXPECT_FALSE(window.Fits("while ahead", 1000 + kWindowMs - 1)) << "for one window";
    ASSERT_TRUE(window.Take("a window later", 1000 + kWindowMs));
    EXPECT_EQ(window.KeyCount(), 1u) << "the clients idle for a window are gone";
    EXPECT_TRUE(window.Fits("while ahead", 1000 + kWindowMs));
    EXPECT_TRUE(window.Take("while ahead", 1000 + kWindowMs)) << "and no longer";
}

} // namespace
