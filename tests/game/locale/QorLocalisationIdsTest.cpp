/*
 * Checks the localisation id table in two ways: by index against a set of fixed names, and by
 * walking it from the front to the empty id that closes it. The name lookup and the id table are
 * read at the same index, so a shift between the two shows at the sampled rows.
 */
#include "game/locale/QorLocalisationIds.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

TEST(QorLocalisationIds, FixedIdsAtBothEndsAndInBetween)
{
    struct Case {
        int iId;
        const char* pName;
    };
    const Case cases[] = {
        {0, "FIRSTSCREEN_VALIDATE"},
        {1, "EMPTY"},
        {5, "GUI_BACK"},
        {7, "GUI_NEXT"},
        {8, "GUI_PREVIOUS"},
        {526, "SPARE_0526"},
        {527, "MAIN_OPTIONSEXTRAS_EXTRAS_PROFILES"},
        {824, "RANKING_CHANGE_TYPE"},
        {825, "MENU_RANKING_LOCAL"},
        {919, "PROMPT_MSG_GHOST_DOWNLOAD"},
        {1107, "CATEGORY"},
        {1840, "RICH_PRESENCE_QUICKSTAGE"},
        {2250, "LEADERBOARD_PS4"},
        {2442, "USER_SHOW_GAMERCARD_PC"},
        {2445, "LEADERBOARD_LOCAL_PC"},
        {2447, "LEADERBOARD_PC"},
        {2457, "LEADERBOARD_INFO_NO_FRIENDS_PC"},
        {2458, "LEADERBOARD_INFO_NO_SAVE_PC"},
        {2459, "LEADERBOARD_INFO_NO_SCORE_PC"},
        {2511, "PN_Go_01"},
        {2674, "PN_And"},
        {2944, "AXIS_DETECTION_START_CALLOUT"},
    };
    const Brenmor::StringId* pIds = QorGetLocalisationIds();
    ASSERT_EQ(pIds, QorGuiStringIds);
    for (const Case& c : cases) {
        EXPECT_STREQ(QorGetLocalisationIdName(c.iId), c.pName) << c.iId;
        EXPECT_EQ(pIds[c.iId], Brenmor::StringId(c.pName)) << c.iId;
    }
}

TEST(QorLocalisationIds, TableHolds2945IdsClosedByTheEmptyId)
{
    EXPECT_EQ(kQorLocalisationIdCount, 2945u);
    const Brenmor::StringId* pIds = QorGetLocalisationIds();
    EXPECT_EQ(pIds[2945], Brenmor::StringId::s_empty);
    // Index 2945 is the closing row: it can be read from the table but has no name, so names run
    // from 0 to 2944.
    EXPECT_EQ(QorGetLocalisationIdName(2945), nullptr);
    EXPECT_EQ(QorGetLocalisationIdName(-1), nullptr);

    // Walking to the closing id, as the locale manager does, counts every id once; the
    // SPARE rows keep the index they are named after.
    std::unordered_set<std::string> seen;
    int iCount = 0;
    // An empty id in the middle would end this walk early and fail the count below.
    for (const Brenmor::StringId* p = pIds; !p->IsEmpty(); ++p, ++iCount) {
        EXPECT_TRUE(seen.insert(p->c_str()).second) << p->c_str();
        const std::string name = p->c_str();
        // SPARE_0526 must sit at index 526: substr(6) drops the prefix and stoi reads "0526" as
        // decimal.
        if (name.rfind("SPARE_", 0) == 0) {
            EXPECT_EQ(std::stoi(name.substr(6)), iCount) << name;
        }
    }
    EXPECT_EQ(iCount, 2945);
}
