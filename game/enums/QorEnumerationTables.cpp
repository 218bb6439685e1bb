// The game's 29 string-enumeration tables. Each table ends with "The end", whose value
// is the last enumerator's value plus one; the static_asserts tie every table's length to
// the entry count its class reports.
//
// A table is built on first use, so an enumeration touched during another file's static
// initialisation still finds it filled; the object at the end of this file fills them
// all, in the order they appear here, before the program entry. They are read-only
// afterwards.
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorTeamDriversId.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"

#include <iterator>

using Brenmor::Core::StringEnumerator;

// The array is a function-local static, so the returned pointer stays good for the rest of the run
// and each call gives the same one. The values run from 0 without gaps, so here an entry's index
// is its value. To add a mode at the end, put it before "The end", raise the number of "The end"
// and raise kEntryCount to match.
const StringEnumerator* QorGameMode::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "MODE_NONE"}, {1, "MODE_QUICKRACE"}, {2, "MODE_WEEKLY_CHALLENGE"}, {3, "MODE_HOTSEAT"},
        {4, "MODE_CAREER"}, {5, "MODE_ONLINE"}, {6, "MODE_RALLYSCHOOL"}, {7, "MODE_SEASON"}, {8, "The end"},
    };
    // The count includes "The end": 8 modes and the terminator make 9. Only the number of entries
    // is checked at compile time; a wrong value or a misspelt text still builds.
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorDrivingStyle::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Amateur"}, {1, "SemiPro"}, {2, "Pro"}, {3, "Simulation"}, {4, "Custom"}, {5, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// "QOR" is the start of "QOR2" and also sits inside "JQOR", so a lookup by text has to compare the
// whole string.
const StringEnumerator* QorChampionships::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "QOR"}, {1, "QOR2"}, {2, "JQOR"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// The values agree with QorCopilotTriggerAction::Level, where simple is 0, elaborated 1 and
// advanced 2, and "The end" equals LEVEL_COUNT. Renumber one and the other has to follow, since
// the level indexes the trigger's arrays.
const StringEnumerator* QorPaceNoteLevel::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Simple"}, {1, "Elaborated"}, {2, "Advanced"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// QorCopilotTriggerAction::GetPaceNoteMode returns values of this table as int. Note that 0 means
// all notes and 2 means none, so the value cannot be tested as an on/off flag.
const StringEnumerator* QorPaceNoteMode::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "ALL_PACENOTES"}, {1, "VOICE_PACENOTES"}, {2, "NO_PACENOTES"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// Part names are not shared between the car tables: the brakes are "Brakes" = 3 here, "Brake" = 3
// in QorCarTuningCategory and "Brakes" = 14 in QorCarSetupPart. Neither text nor number carries
// over from one to another in general.
const StringEnumerator* QorRepairType::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Engine"}, {1, "Steering"}, {2, "Gearbox"}, {3, "Brakes"}, {4, "Tyres"}, {5, "Suspension"},
        {6, "Electronics"}, {7, "Bodywork"}, {8, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// The order lets the value be split: value / 2 is the axle (0 front, 1 rear) and value % 2 the
// side (0 left, 1 right). For rear_right_wheel, 3 / 2 = 1 and 3 % 2 = 1.
const StringEnumerator* QorTyrePosition::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "front_left_wheel"}, {1, "front_right_wheel"}, {2, "rear_left_wheel"}, {3, "rear_right_wheel"},
        {4, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// The views proper are 0 to 12. "eGameCameraCount" = 13 equals their number, and it and
// "eGameCameraUndef" = 14 are ordinary entries of the table, so a walk that stops only at "The
// end" meets both.
const StringEnumerator* QorGameCameraViewId::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Follow"}, {1, "Bumper"}, {2, "Bonnet"}, {3, "Cockpit"}, {4, "EquipName"}, {5, "FrontRightTire"},
        {6, "ReverseBumperLeft"}, {7, "GoProCockpit2"}, {8, "ReverseBumper"}, {9, "LeftWindow"},
        {10, "Helicopter"}, {11, "ReverseBonnet"}, {12, "Top"}, {13, "eGameCameraCount"},
        {14, "eGameCameraUndef"}, {15, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// Tarmac and gravel have the same numbers as in QorSurfaceTypes, but snow is 2 here and 6 there,
// so a tyre type cannot be cast to a surface.
const StringEnumerator* QorTyreType::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "TYPE_TARMAC"}, {1, "TYPE_GRAVEL"}, {2, "TYPE_SNOW"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorSurfaceTypes::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "TARMAC"}, {1, "GRAVEL"}, {2, "WETGRAVEL"}, {3, "MUD"}, {4, "GRASS"}, {5, "SAND"}, {6, "SNOW"},
        {7, "DEEPSNOW"}, {8, "ICE"}, {9, "WATER"}, {10, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// The numbers are not those of QorSurfaceTypes: MUD is 1 here and 3 there, SNOW 2 here and 6
// there. Going from one to the other needs an explicit mapping.
const StringEnumerator* QorDirtType::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "DIRT"}, {1, "MUD"}, {2, "SNOW"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorWeather::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Clear"}, {1, "Cloudy"}, {2, "StrongPrecipitations"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// There is no entry for "none": a zeroed value reads as Rain.
const StringEnumerator* QorWeatherType::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Rain"}, {1, "Snow"}, {2, "Sand"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorTimeofDay::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Dawn"}, {1, "Noon"}, {2, "Evening"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// "EXPERT" is 3 here while "Expert" in QorSkillLevel is 2, so the two scales cannot be compared by
// number.
const StringEnumerator* QorParLevel::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "EASY"}, {1, "MEDIUM"}, {2, "HARD"}, {3, "EXPERT"}, {4, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorCarTuningCategory::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "FrontSuspension"}, {1, "RearSuspension"}, {2, "Transmission"}, {3, "Brake"}, {4, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// Front parts 0 to 4 and rear parts 5 to 9 come in the same order, so a rear part is its front
// part plus 5: FrontAntiRoll 3 gives RearAntiRoll 8. The differentials do not follow this; they
// are 10 and 12, with GearingRatio between them.
const StringEnumerator* QorCarSetupPart::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "FrontSprings"}, {1, "FrontCompression"}, {2, "FrontExtension"}, {3, "FrontAntiRoll"},
        {4, "FrontHeight"}, {5, "RearSprings"}, {6, "RearCompression"}, {7, "RearExtension"}, {8, "RearAntiRoll"},
        {9, "RearHeight"}, {10, "DifferentialFront"}, {11, "GearingRatio"}, {12, "DifferentialRear"},
        {13, "Handbrake"}, {14, "Brakes"}, {15, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// Two kinds of entry share the table: the two-letter codes at 0 to 72 and the wider regions from
// AFRICA = 73 to WORLD = 79. Code that wants only the former has to stop below 73. The texts are
// not sorted (GB stands between BE and BZ), so a binary search by text would miss entries.
const StringEnumerator* QorNationality::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "DZ"}, {1, "AD"}, {2, "AR"}, {3, "AS"}, {4, "AU"}, {5, "BH"}, {6, "BL"}, {7, "BE"}, {8, "GB"},
        {9, "BZ"}, {10, "CM"}, {11, "CA"}, {12, "CL"}, {13, "CN"}, {14, "CO"}, {15, "CR"}, {16, "CY"}, {17, "CZ"},
        {18, "DK"}, {19, "NL"}, {20, "EG"}, {21, "ET"}, {22, "FI"}, {23, "FR"}, {24, "DE"}, {25, "GH"},
        {26, "GR"}, {27, "HG"}, {28, "IS"}, {29, "ID"}, {30, "IN"}, {31, "IT"}, {32, "IR"}, {33, "IL"},
        {34, "JM"}, {35, "JP"}, {36, "JD"}, {37, "KZ"}, {38, "KY"}, {39, "LV"}, {40, "LH"}, {41, "LB"},
        {42, "MA"}, {43, "MX"}, {44, "MC"}, {45, "MO"}, {46, "NG"}, {47, "NZ"}, {48, "NO"}, {49, "PR"},
        {50, "PL"}, {51, "PT"}, {52, "QA"}, {53, "RO"}, {54, "RU"}, {55, "SA"}, {56, "RS"}, {57, "SM"},
        {58, "SL"}, {59, "SN"}, {60, "SF"}, {61, "SK"}, {62, "ES"}, {63, "SE"}, {64, "CH"}, {65, "TU"},
        {66, "TK"}, {67, "UG"}, {68, "UR"}, {69, "UA"}, {70, "US"}, {71, "VE"}, {72, "ZI"}, {73, "AFRICA"},
        {74, "ASIA"}, {75, "EUROPE"}, {76, "NORTH_AMERICA"}, {77, "OCEANIA"}, {78, "SOUTH_AMERICA"},
        {79, "WORLD"}, {80, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorMentality::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Aggressive"}, {1, "Balanced"}, {2, "Reliable"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorSkillLevel::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Novice"}, {1, "Experienced"}, {2, "Expert"}, {3, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// This table starts at -1, so the index is the value plus one: MainScene has value 1 and index 2.
// The value needs a signed type, and "Unused" (-1) and "Undefined" (0) are separate entries.
const StringEnumerator* QorGarageScene::GetTable()
{
    static StringEnumerator s_table[] = {
        {-1, "Unused"}, {0, "Undefined"}, {1, "MainScene"}, {2, "ShowRoom"}, {3, "CarTuning"}, {4, "CarRepairs"},
        {5, "The end"},
    };
    // Six scenes from -1 to 4 and the terminator make 7 entries, although "The end" has the value
    // 5.
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// The entries lie in blocks by prefix: eMenuMain 0 to 7, eMenuSolo 8 to 13, eMenuOnline 14 to 16,
// eMenuOptions 17 to 23, eMenuInputItem 24 to 26 and eSubMenu 27 and 28. An entry added inside a
// block shifts the numbers of all that follow, including "eMenuEntryUndef".
const StringEnumerator* QorMenuEntryId::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "eMenuMainSolo"}, {1, "eMenuMainMulti"}, {2, "eMenuMainHotSeat"}, {3, "eMenuMainOnline"},
        {4, "eMenuMainOptions"}, {5, "eMenuMainWeekly1"}, {6, "eMenuMainWeekly2"}, {7, "eMenuMainWeekly3"},
        {8, "eMenuSoloQuickStage"}, {9, "eMenuSoloCareerContinue"}, {10, "eMenuSoloCareer"},
        {11, "eMenuSoloRallySchool"}, {12, "eMenuSoloSeasonContinue"}, {13, "eMenuSoloSeason"},
        {14, "eMenuOnlineWeekly"}, {15, "eMenuOnlineQuickStage"}, {16, "eMenuOnlineLeaderboards"},
        {17, "eMenuOptionsData"}, {18, "eMenuOptionsSound"}, {19, "eMenuOptionsDisplay"},
        {20, "eMenuOptionsGameplay"}, {21, "eMenuOptionsDriverProfile"}, {22, "eMenuOptionsInputs"},
        {23, "eMenuOptionsCredits"}, {24, "eMenuInputItemKeyboard"}, {25, "eMenuInputItemPad"},
        {26, "eMenuInputItemSteeringWheel"}, {27, "eSubMenuQuickRaceTeam"}, {28, "eSubMenuQuickRaceGarage"},
        {29, "eMenuEntryUndef"}, {30, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// Values 0 to 53 are the teams, and the text is "eTeam" plus the two-digit value except at 20,
// which is "eTeamQorPromoter"; building the text from the number would miss that one. "eTeamCount"
// = 54 and "eTeamUndef" = 55 are table entries but not teams.
const StringEnumerator* QorTeamDriversId::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "eTeam00"}, {1, "eTeam01"}, {2, "eTeam02"}, {3, "eTeam03"}, {4, "eTeam04"}, {5, "eTeam05"},
        {6, "eTeam06"}, {7, "eTeam07"}, {8, "eTeam08"}, {9, "eTeam09"}, {10, "eTeam10"}, {11, "eTeam11"},
        {12, "eTeam12"}, {13, "eTeam13"}, {14, "eTeam14"}, {15, "eTeam15"}, {16, "eTeam16"}, {17, "eTeam17"},
        {18, "eTeam18"}, {19, "eTeam19"}, {20, "eTeamQorPromoter"}, {21, "eTeam21"}, {22, "eTeam22"},
        {23, "eTeam23"}, {24, "eTeam24"}, {25, "eTeam25"}, {26, "eTeam26"}, {27, "eTeam27"}, {28, "eTeam28"},
        {29, "eTeam29"}, {30, "eTeam30"}, {31, "eTeam31"}, {32, "eTeam32"}, {33, "eTeam33"}, {34, "eTeam34"},
        {35, "eTeam35"}, {36, "eTeam36"}, {37, "eTeam37"}, {38, "eTeam38"}, {39, "eTeam39"}, {40, "eTeam40"},
        {41, "eTeam41"}, {42, "eTeam42"}, {43, "eTeam43"}, {44, "eTeam44"}, {45, "eTeam45"}, {46, "eTeam46"},
        {47, "eTeam47"}, {48, "eTeam48"}, {49, "eTeam49"}, {50, "eTeam50"}, {51, "eTeam51"}, {52, "eTeam52"},
        {53, "eTeam53"}, {54, "eTeamCount"}, {55, "eTeamUndef"}, {56, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// The distances grow with the value, so one step nearer or farther is minus or plus 1, as long as
// the result stays within 0 to 4.
const StringEnumerator* QorCameraDistance::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "eDistanceVeryClose"}, {1, "eDistanceClose"}, {2, "eDistanceMedium"}, {3, "eDistanceFar"},
        {4, "eDistanceVeryFar"}, {5, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorVolumeOption::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "eVolumeMaster"}, {1, "eVolumeAmbiance"}, {2, "eVolumeVehicle"}, {3, "eVolumeVoice"},
        {4, "eVolumeMusic"}, {5, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorDrivingAid::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "eDSBrakingHelp"}, {1, "eDSStabilityHelp"}, {2, "eDSPhysicalDamage"}, {3, "eDSDamageImpact"},
        {4, "eDSGearbox"}, {5, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorDisplayOption::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "eWindowStyle"}, {1, "eResolution"}, {2, "eRefreshRate"}, {3, "eVSync"}, {4, "eVersion"},
        {5, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// The values start at 1, so the index is the value minus one: eSSAO has value 3 and index 2. A
// zeroed value matches no entry.
const StringEnumerator* QorGraphicsOption::GetTable()
{
    static StringEnumerator s_table[] = {
        {1, "eFXAA"}, {2, "eShadowQuality"}, {3, "eSSAO"}, {4, "eFiltering"}, {5, "eVegetationDensity"},
        {6, "eTerrainQuality"}, {7, "eCrowdDensity"}, {8, "The end"},
    };
    // Seven options and the terminator make 8 entries, which here equals the value of "The end"
    // instead of being one more.
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// A zeroed value reads as "Win", so a choice not yet made cannot be told from a win by this number
// alone.
const StringEnumerator* QorRaceEndChoice::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Win"}, {1, "Lose"}, {2, "Restart"}, {3, "GiveUp"}, {4, "Quit"}, {5, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

namespace {

// The returned pointers are dropped; the calls matter only because each one makes its table exist.
// A table already built by an earlier caller is simply returned again, so running this late does
// no harm. The bool gives the lambda a variable to initialise, which is what makes it run. A new
// table needs its own call here, or it is built only when something first asks for it.
const bool s_bTablesFilled = [] {
    QorGameMode::GetTable();
    QorDrivingStyle::GetTable();
    QorChampionships::GetTable();
    QorPaceNoteLevel::GetTable();
    QorPaceNoteMode::GetTable();
    QorRepairType::GetTable();
    QorTyrePosition::GetTable();
    QorGameCameraViewId::GetTable();
    QorTyreType::GetTable();
    QorSurfaceTypes::GetTable();
    QorDirtType::GetTable();
    QorWeather::GetTable();
    QorWeatherType::GetTable();
    QorTimeofDay::GetTable();
    QorParLevel::GetTable();
    QorCarTuningCategory::GetTable();
    QorCarSetupPart::GetTable();
    QorNationality::GetTable();
    QorMentality::GetTable();
    QorSkillLevel::GetTable();
    QorGarageScene::GetTable();
    QorMenuEntryId::GetTable();
    QorTeamDriversId::GetTable();
    QorCameraDistance::GetTable();
    QorVolumeOption::GetTable();
    QorDrivingAid::GetTable();
    QorDisplayOption::GetTable();
    QorGraphicsOption::GetTable();
    QorRaceEndChoice::GetTable();
    return true;
}();

} // namespace
