// The leaderboard-table enumeration's table: built on first use and, through the object
// below, before the program entry; read-only afterwards.
#include "game/leaderboard/QorLeaderboardTable.h"

#include <iterator>

using Brenmor::Core::StringEnumerator;

// The array is a local static, so the first call builds it, wherever that call comes from. Code
// that runs during the static initialisation of another source file therefore gets a filled table
// too. Later calls return the same pointer, which stays valid for the rest of the program.
const StringEnumerator* QorLeaderboardTable::GetTable()
{
    // Each row's number equals its index, so row 14 is eWeeklyChallenge01. Row 76 closes the table
    // and has no counterpart in the Value enumeration.
    static StringEnumerator s_table[] = {
        {0, "eTableMonteCarlo"}, {1, "eTableSweden"}, {2, "eTableMexico"}, {3, "eTableArgentina"},
        {4, "eTablePortugal"}, {5, "eTableItaly"}, {6, "eTablePoland"}, {7, "eTableFinland"},
        {8, "eTableGermany"}, {9, "eTableAustralia"}, {10, "eTableFrance"}, {11, "eTableSpain"},
        {12, "eTableGreatBritain"}, {13, "eTableCount"}, {14, "eWeeklyChallenge01"}, {15, "eWeeklyChallenge02"},
        {16, "eWeeklyChallenge03"}, {17, "eWeeklyChallenge04"}, {18, "eWeeklyChallenge05"},
        {19, "eWeeklyChallenge06"}, {20, "eWeeklyChallenge07"}, {21, "eWeeklyChallenge08"},
        {22, "eWeeklyChallenge09"}, {23, "eWeeklyChallenge10"}, {24, "eWeeklyChallenge11"},
        {25, "eWeeklyChallenge12"}, {26, "eWeeklyChallenge13"}, {27, "eWeeklyChallenge14"},
        {28, "eWeeklyChallenge15"}, {29, "eWeeklyChallenge16"}, {30, "eWeeklyChallenge17"},
        {31, "eWeeklyChallenge18"}, {32, "eWeeklyChallenge19"}, {33, "eWeeklyChallenge20"},
        {34, "eWeeklyChallenge21"}, {35, "eWeeklyChallenge22"}, {36, "eWeeklyChallenge23"},
        {37, "eWeeklyChallenge24"}, {38, "eWeeklyChallenge25"}, {39, "eWeeklyChallenge26"},
        {40, "eWeeklyChallenge27"}, {41, "eWeeklyChallenge28"}, {42, "eWeeklyChallenge29"},
        {43, "eWeeklyChallenge30"}, {44, "eWeeklyChallenge31"}, {45, "eWeeklyChallenge32"},
        {46, "eWeeklyChallenge33"}, {47, "eWeeklyChallenge34"}, {48, "eWeeklyChallenge35"},
        {49, "eWeeklyChallenge36"}, {50, "eWeeklyChallenge37"}, {51, "eWeeklyChallenge38"},
        {52, "eWeeklyChallenge39"}, {53, "eWeeklyChallenge40"}, {54, "eWeeklyChallenge41"},
        {55, "eWeeklyChallenge42"}, {56, "eWeeklyChallenge43"}, {57, "eWeeklyChallenge44"},
        {58, "eWeeklyChallenge45"}, {59, "eWeeklyChallenge46"}, {60, "eWeeklyChallenge47"},
        {61, "eWeeklyChallenge48"}, {62, "eWeeklyChallenge49"}, {63, "eWeeklyChallenge50"},
        {64, "eWeeklyChallenge51"}, {65, "eWeeklyChallenge52"}, {66, "eWeeklyChallenge53"},
        {67, "eWeeklyChallenge54"}, {68, "eWeeklyChallenge55"}, {69, "eWeeklyChallenge56"},
        {70, "eWeeklyChallenge57"}, {71, "eWeeklyChallenge58"}, {72, "eWeeklyChallenge59"}, {73, "eWeeklyTest"},
        {74, "eWeeklyChallengeCount"}, {75, "eTableUndef"}, {76, "The end"},
    };
    // Stops the build when a row is added or dropped without changing the count. It cannot notice
    // two swapped rows, so their order has to be kept by hand.
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

namespace {
// The initialiser's call is what matters, not the pointer: it builds the table during static
// initialisation if no earlier caller has done so.
const StringEnumerator* const s_pTableFilled = QorLeaderboardTable::GetTable();
} // namespace
