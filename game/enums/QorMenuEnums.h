/*
 * Numbers the menu entries, camera views, garage scenes and option rows. Three sets are classes
 * built with the shared macro; the other five are namespaces holding a plain enum, a kEntryCount
 * and a GetTable(), whose count is written by hand next to the enum. In both forms the count
 * includes the closing row, and it equals the closing value plus one where the values start at 0.
 */
#pragma once
// Menu, camera and settings enumerations. QorGarageScene and the option lists
// have a table only (no class): they name the numbers the menus use.
// Every table is closed by "The end" (last value + 1); see QorEnumerationTables.cpp.
#include "game/enums/QorStringEnumerationClass.h"

// QorPublishLuaEnumerations publishes this one, so scripts see these numbers too.
class QorMenuEntryId : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        eMenuMainSolo = 0, eMenuMainMulti = 1, eMenuMainHotSeat = 2, eMenuMainOnline = 3,
        eMenuMainOptions = 4, eMenuMainWeekly1 = 5, eMenuMainWeekly2 = 6, eMenuMainWeekly3 = 7,
        eMenuSoloQuickStage = 8, eMenuSoloCareerContinue = 9, eMenuSoloCareer = 10,
        eMenuSoloRallySchool = 11, eMenuSoloSeasonContinue = 12, eMenuSoloSeason = 13,
        eMenuOnlineWeekly = 14, eMenuOnlineQuickStage = 15, eMenuOnlineLeaderboards = 16,
        eMenuOptionsData = 17, eMenuOptionsSound = 18, eMenuOptionsDisplay = 19, eMenuOptionsGameplay = 20,
        eMenuOptionsDriverProfile = 21, eMenuOptionsInputs = 22, eMenuOptionsCredits = 23,
        eMenuInputItemKeyboard = 24, eMenuInputItemPad = 25, eMenuInputItemSteeringWheel = 26,
        // eMenuEntryUndef is a marker after the 29 entries 0 to 28. It has a value of its own, so
        // the table takes 30 rows plus the closing one, 31.
        eSubMenuQuickRaceTeam = 27, eSubMenuQuickRaceGarage = 28, eMenuEntryUndef = 29,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorMenuEntryId, 31)
};

class QorGameCameraViewId : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Follow = 0, Bumper = 1, Bonnet = 2, Cockpit = 3, EquipName = 4, FrontRightTire = 5,
        ReverseBumperLeft = 6, GoProCockpit2 = 7, ReverseBumper = 8, LeftWindow = 9, Helicopter = 10,
        // eGameCameraCount equals the number of views before it, 0 to 12, so a new view goes in
        // front of it and shifts both markers. 13 views, 2 markers and the closing row give 16.
        ReverseBonnet = 11, Top = 12, eGameCameraCount = 13, eGameCameraUndef = 14,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorGameCameraViewId, 16)
};

class QorCameraDistance : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        eDistanceVeryClose = 0, eDistanceClose = 1, eDistanceMedium = 2, eDistanceFar = 3,
        eDistanceVeryFar = 4,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorCameraDistance, 6)
};

namespace QorGarageScene {
enum Value : int {
    Unused = -1, Undefined = 0, MainScene = 1, ShowRoom = 2, CarTuning = 3, CarRepairs = 4,
};
// Six values from -1 to 4 plus the closing row give 7, while the closing value is 5: a value here
// is not a row index.
constexpr uint32_t kEntryCount = 7;
const Brenmor::Core::StringEnumerator* GetTable();
} // namespace QorGarageScene

namespace QorVolumeOption {
enum Value : int {
    eVolumeMaster = 0, eVolumeAmbiance = 1, eVolumeVehicle = 2, eVolumeVoice = 3, eVolumeMusic = 4,
};
constexpr uint32_t kEntryCount = 6;
const Brenmor::Core::StringEnumerator* GetTable();
} // namespace QorVolumeOption

namespace QorDrivingAid {
enum Value : int {
    eDSBrakingHelp = 0, eDSStabilityHelp = 1, eDSPhysicalDamage = 2, eDSDamageImpact = 3, eDSGearbox = 4,
};
constexpr uint32_t kEntryCount = 6;
const Brenmor::Core::StringEnumerator* GetTable();
} // namespace QorDrivingAid

namespace QorDisplayOption {
enum Value : int {
    eWindowStyle = 0, eResolution = 1, eRefreshRate = 2, eVSync = 3, eVersion = 4,
};
constexpr uint32_t kEntryCount = 6;
const Brenmor::Core::StringEnumerator* GetTable();
} // namespace QorDisplayOption

namespace QorGraphicsOption {
enum Value : int {
    eFXAA = 1, eShadowQuality = 2, eSSAO = 3, eFiltering = 4, eVegetationDensity = 5, eTerrainQuality = 6,
    eCrowdDensity = 7,
};
// The options start at 1, not 0: seven of them plus the closing row make 8.
constexpr uint32_t kEntryCount = 8;
const Brenmor::Core::StringEnumerator* GetTable();
} // namespace QorGraphicsOption
