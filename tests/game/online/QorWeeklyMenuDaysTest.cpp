// The weekly panel's day strip: four cells ending on the event's last day, today's cell
// counted back from it, days and weekdays across month and year ends (Gregorian lengths).
#include <gtest/gtest.h>

#include <ctime>

#include "game/online/QorEvent.h"
#include "game/online/QorWeeklyMenu.h"

namespace {

TEST(WeeklyMenuDays, TheStripEndsOnTheLastDayAcrossMonthsAndYears)
{
    // Today's cell counts from 1 and is 4 minus the calendar days left, but at least 1: from the
    // 14th to the 20th is 6 days, 4 - 6 = -2, so cell 1. Hours play no part: one second before
    // midnight on New Year's Eve is still a day away, cell 3.
    const struct {
        const char* pNow;
        const char* pEnd;
        int iToday;
        int aiDays[4];
        int aiWeekdays[4]; // 0 Sunday
    } cases[] = {
        {"2023-11-14T22:13:20", "2023-11-20T12:00:00", 1, {17, 18, 19, 20}, {5, 6, 0, 1}},
        {"2024-3-1T10:0:0", "2024-3-2T12:0:0", 3, {28, 29, 1, 2}, {3, 4, 5, 6}},
        {"2023-2-27T10:0:0", "2023-3-1T12:0:0", 2, {26, 27, 28, 1}, {0, 1, 2, 3}},
        {"2023-12-31T23:59:59", "2024-1-1T00:00:00", 3, {29, 30, 31, 1}, {5, 6, 0, 1}},
        {"2024-1-1T00:00:00", "2024-1-1T23:00:00", 4, {29, 30, 31, 1}, {5, 6, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pNow);
        std::tm now{}, end{};
        ASSERT_TRUE(QorEvent::ParseDate(c.pNow, now));
        ASSERT_TRUE(QorEvent::ParseDate(c.pEnd, end));
        const QorWeeklyMenu::DayStrip strip = QorWeeklyMenu::ComputeDayStrip(QorEvent::MakeUtcTime(now), end);
        EXPECT_EQ(strip.iTodayCell, c.iToday);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(strip.aCells[i].iDay, c.aiDays[i]) << i;
            EXPECT_EQ(strip.aCells[i].iWeekday, c.aiWeekdays[i]) << i;
            // i counts from 0 and the today cell from 1, hence i + 1.
            const char* pExpected = i + 1 < c.iToday ? "passe" : (i + 1 == c.iToday ? "present" : "futur");
            EXPECT_STREQ(strip.aCells[i].pLabel, pExpected) << i;
        }
    }
    // Months count from 0, so 1 is February. 1900 divides by 100 but not by 400 and has 28 days;
    // 2000 divides by 400 and has 29.
    const struct {
        int iYear, iMonth, iDays;
    } months[] = {{2024, 1, 29}, {2023, 1, 28}, {1900, 1, 28}, {2000, 1, 29}, {2023, 3, 30}, {2023, 11, 31}};
    for (const auto& m : months)
        EXPECT_EQ(QorWeeklyMenu::DaysInMonth(m.iYear, m.iMonth), m.iDays) << m.iYear << "-" << m.iMonth;
}

} // namespace
