// Order names of the crew's animations: the texts the models' automate resources name their
// states with, in the order the sets are built, and the names the two sets share.
#include <gtest/gtest.h>

#include <string>

#include "game/vehicle/anim/QorAnimOrderNames.h"

using namespace QorAnimOrderNames;

TEST(QorAnimOrderNames, CopilotSetTexts)
{
    const struct {
        CopilotOrder eOrder;
        const char* pText;
    } cases[] = {
        {COPILOT_IDLE_SIT, "IDLE_SIT"},
        {COPILOT_IDLE_RUN, "IDLE_RUN"},
        {COPILOT_LOOK_DOWN, "LOOK_DOWN"},
        {COPILOT_IDLE_LOOK_DOWN, "IDLE_LOOK_DOWN"},
        {COPILOT_BOOK_IDLE_SIT, "BOOK_IDLE_SIT"},
        {COPILOT_BOOK_IDLE_RUN, "BOOK_IDLE_RUN"},
        {COPILOT_BOOK_LOOK_DOWN, "BOOK_LOOK_DOWN"},
        {COPILOT_BOOK_IDLE_LOOK_DOWN, "BOOK_IDLE_LOOK_DOWN"},
    };
    ASSERT_EQ(COPILOT_ORDER_COUNT, 8);
    for (int i = 0; i < COPILOT_ORDER_COUNT; ++i) {
        EXPECT_EQ(cases[i].eOrder, i);
        EXPECT_EQ(std::string(g_aCopilot[i].c_str()), cases[i].pText) << i;
        // ids compare by value: a name built again from the text is the same id
        EXPECT_EQ(g_aCopilot[i], Brenmor::StringId(cases[i].pText)) << i;
    }
}

TEST(QorAnimOrderNames, PilotSetTexts)
{
    const struct {
        PilotOrder eOrder;
        const char* pText;
    } cases[] = {
        {PILOT_TURN_LEFT, "TURN_LEFT"}, {PILOT_TURN_RIGHT, "TURN_RIGHT"}, {PILOT_IDLE_SIT, "IDLE_SIT"},
        {PILOT_IDLE_RUN, "IDLE_RUN"},   {PILOT_BRAKE, "BRAKE"},           {PILOT_NONE, "NONE"},
        {PILOT_GEAR_UP, "GEAR_UP"},
    };
    ASSERT_EQ(PILOT_ORDER_COUNT, 7);
    for (int i = 0; i < PILOT_ORDER_COUNT; ++i) {
        EXPECT_EQ(cases[i].eOrder, i);
        EXPECT_EQ(std::string(g_aPilot[i].c_str()), cases[i].pText) << i;
        EXPECT_EQ(g_aPilot[i], Brenmor::StringId(cases[i].pText)) << i;
    }
}

TEST(QorAnimOrderNames, TheTwoSetsShareTheIdles)
{
    EXPECT_EQ(g_aCopilot[COPILOT_IDLE_SIT], g_aPilot[PILOT_IDLE_SIT]);
    EXPECT_EQ(g_aCopilot[COPILOT_IDLE_RUN], g_aPilot[PILOT_IDLE_RUN]);
    // and nothing else: every other name of one set is not in the other
    for (int i = 0; i < COPILOT_ORDER_COUNT; ++i)
        for (int j = 0; j < PILOT_ORDER_COUNT; ++j) {
            const bool bShared = (i == COPILOT_IDLE_SIT && j == PILOT_IDLE_SIT) ||
                                 (i == COPILOT_IDLE_RUN && j == PILOT_IDLE_RUN);
            EXPECT_EQ(g_aCopilot[i] == g_aPilot[j], bShared) << i << " " << j;
        }
}
