#pragma once
// Nationalities: 73 two-letter country codes (0-72) then six regions and WORLD (79).
// The names double as the skin names of the flag images.
// Every table is closed by "The end" (last value + 1); see QorEnumerationTables.cpp.
#include "game/enums/QorStringEnumerationClass.h"

class QorNationality : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        DZ = 0, AD = 1, AR = 2, AS = 3, AU = 4, BH = 5, BL = 6, BE = 7, GB = 8, BZ = 9, CM = 10, CA = 11,
        CL = 12, CN = 13, CO = 14, CR = 15, CY = 16, CZ = 17, DK = 18, NL = 19, EG = 20, ET = 21, FI = 22,
        FR = 23, DE = 24, GH = 25, GR = 26, HG = 27, IS = 28, ID = 29, IN = 30, IT = 31, IR = 32, IL = 33,
        JM = 34, JP = 35, JD = 36, KZ = 37, KY = 38, LV = 39, LH = 40, LB = 41, MA = 42, MX = 43, MC = 44,
        MO = 45, NG = 46, NZ = 47, NO = 48, PR = 49, PL = 50, PT = 51, QA = 52, RO = 53, RU = 54, SA = 55,
        RS = 56, SM = 57, SL = 58, SN = 59, SF = 60, SK = 61, ES = 62, SE = 63, CH = 64, TU = 65, TK = 66,
        UG = 67, UR = 68, UA = 69, US = 70, VE = 71, ZI = 72, AFRICA = 73, ASIA = 74, EUROPE = 75,
        NORTH_AMERICA = 76, OCEANIA = 77, SOUTH_AMERICA = 78, WORLD = 79,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorNationality, 81)
};
