/*
 * Gives each leaderboard a fixed number that other code computes with: the score batch tests
 * ranges of these values, and the page data multiplies them into best-score slots. The values
 * therefore have to stay contiguous and in this order, in step with the rows of GetTable.
 */
#pragma once
// Leaderboard tables: the thirteen rallies (0-12), their count marker, the 59 weekly
// challenges (value 13 + the challenge number), a test table and two markers. Values and
// positions coincide; a default-constructed table is eTableMonteCarlo, an empty slot
// eTableUndef.
#include "game/enums/QorStringEnumerationClass.h"

class QorLeaderboardTable : public Brenmor::Core::StringEnumeration {
public:
    // Adding, removing or moving a value also means changing its row in GetTable, the count given
    // to the macro below, and the ranges in IsWeeklyTable and BestScoreIndex that rest on the end
    // values.
    enum Value : int {
        eTableMonteCarlo = 0, eTableSweden = 1, eTableMexico = 2, eTableArgentina = 3, eTablePortugal = 4,
        eTableItaly = 5, eTablePoland = 6, eTableFinland = 7, eTableGermany = 8, eTableAustralia = 9,
        eTableFrance = 10, eTableSpain = 11, eTableGreatBritain = 12, eTableCount = 13,
        eWeeklyChallenge01 = 14, eWeeklyChallenge02 = 15, eWeeklyChallenge03 = 16, eWeeklyChallenge04 = 17,
        eWeeklyChallenge05 = 18, eWeeklyChallenge06 = 19, eWeeklyChallenge07 = 20, eWeeklyChallenge08 = 21,
        eWeeklyChallenge09 = 22, eWeeklyChallenge10 = 23, eWeeklyChallenge11 = 24, eWeeklyChallenge12 = 25,
        eWeeklyChallenge13 = 26, eWeeklyChallenge14 = 27, eWeeklyChallenge15 = 28, eWeeklyChallenge16 = 29,
        eWeeklyChallenge17 = 30, eWeeklyChallenge18 = 31, eWeeklyChallenge19 = 32, eWeeklyChallenge20 = 33,
        eWeeklyChallenge21 = 34, eWeeklyChallenge22 = 35, eWeeklyChallenge23 = 36, eWeeklyChallenge24 = 37,
        eWeeklyChallenge25 = 38, eWeeklyChallenge26 = 39, eWeeklyChallenge27 = 40, eWeeklyChallenge28 = 41,
        eWeeklyChallenge29 = 42, eWeeklyChallenge30 = 43, eWeeklyChallenge31 = 44, eWeeklyChallenge32 = 45,
        eWeeklyChallenge33 = 46, eWeeklyChallenge34 = 47, eWeeklyChallenge35 = 48, eWeeklyChallenge36 = 49,
        eWeeklyChallenge37 = 50, eWeeklyChallenge38 = 51, eWeeklyChallenge39 = 52, eWeeklyChallenge40 = 53,
        eWeeklyChallenge41 = 54, eWeeklyChallenge42 = 55, eWeeklyChallenge43 = 56, eWeeklyChallenge44 = 57,
        eWeeklyChallenge45 = 58, eWeeklyChallenge46 = 59, eWeeklyChallenge47 = 60, eWeeklyChallenge48 = 61,
        eWeeklyChallenge49 = 62, eWeeklyChallenge50 = 63, eWeeklyChallenge51 = 64, eWeeklyChallenge52 = 65,
        eWeeklyChallenge53 = 66, eWeeklyChallenge54 = 67, eWeeklyChallenge55 = 68, eWeeklyChallenge56 = 69,
        // eWeeklyTest is the highest table with best-score slots: 74 tables of 7 types make the
        // 518 of kBestScoreCount.
        eWeeklyChallenge57 = 70, eWeeklyChallenge58 = 71, eWeeklyChallenge59 = 72, eWeeklyTest = 73,
        eWeeklyChallengeCount = 74, eTableUndef = 75,
    };
    // 77 is the 76 values 0-75 plus the closing row 76 of the name table.
    QOR_STRING_ENUMERATION_MEMBERS(QorLeaderboardTable, 77)
};
