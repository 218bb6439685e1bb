#pragma once
// Team-driver pairings of the game's team data (key "TeamID"): eTeam00 to eTeam53,
// value 20 being the championship promoter's team, then two markers.
// Every table is closed by "The end" (last value + 1); see QorEnumerationTables.cpp.
#include "game/enums/QorStringEnumerationClass.h"

class QorTeamDriversId : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        eTeam00 = 0, eTeam01 = 1, eTeam02 = 2, eTeam03 = 3, eTeam04 = 4, eTeam05 = 5, eTeam06 = 6,
        eTeam07 = 7, eTeam08 = 8, eTeam09 = 9, eTeam10 = 10, eTeam11 = 11, eTeam12 = 12, eTeam13 = 13,
        eTeam14 = 14, eTeam15 = 15, eTeam16 = 16, eTeam17 = 17, eTeam18 = 18, eTeam19 = 19,
        eTeamQorPromoter = 20, eTeam21 = 21, eTeam22 = 22, eTeam23 = 23, eTeam24 = 24, eTeam25 = 25,
        eTeam26 = 26, eTeam27 = 27, eTeam28 = 28, eTeam29 = 29, eTeam30 = 30, eTeam31 = 31, eTeam32 = 32,
        eTeam33 = 33, eTeam34 = 34, eTeam35 = 35, eTeam36 = 36, eTeam37 = 37, eTeam38 = 38, eTeam39 = 39,
        eTeam40 = 40, eTeam41 = 41, eTeam42 = 42, eTeam43 = 43, eTeam44 = 44, eTeam45 = 45, eTeam46 = 46,
        eTeam47 = 47, eTeam48 = 48, eTeam49 = 49, eTeam50 = 50, eTeam51 = 51, eTeam52 = 52, eTeam53 = 53,
        eTeamCount = 54, eTeamUndef = 55,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorTeamDriversId, 57)
};
