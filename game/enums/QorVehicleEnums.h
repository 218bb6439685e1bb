/*
 * Fixes the numbers for the parts of a car that are repaired or tuned and for the ground it meets,
 * and gives each class its table and kEntryCount through the shared macro. QorRepairType,
 * QorTyreType, QorSurfaceTypes and QorDirtType are also published to Lua, so scripts see their
 * numbers; the other three are not in that list.
 */
#pragma once
// Vehicle enumerations: repairs, tyre positions and types, surfaces, dirt,
// car-tuning categories and car-setup parts.
// Every table is closed by "The end" (last value + 1); see QorEnumerationTables.cpp.
#include "game/enums/QorStringEnumerationClass.h"

class QorRepairType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Engine = 0, Steering = 1, Gearbox = 2, Brakes = 3, Tyres = 4, Suspension = 5, Electronics = 6,
        Bodywork = 7,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorRepairType, 9)
};

class QorTyrePosition : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        // Front comes before rear and left before right, so value / 2 gives the axle and value % 2
        // the side: rear_left_wheel, 2, is axle 1, side 0.
        front_left_wheel = 0, front_right_wheel = 1, rear_left_wheel = 2, rear_right_wheel = 3,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorTyrePosition, 5)
};

class QorTyreType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        TYPE_TARMAC = 0, TYPE_GRAVEL = 1, TYPE_SNOW = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorTyreType, 4)
};

class QorSurfaceTypes : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        TARMAC = 0, GRAVEL = 1, WETGRAVEL = 2, MUD = 3, GRASS = 4, SAND = 5, SNOW = 6, DEEPSNOW = 7, ICE = 8,
        WATER = 9,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorSurfaceTypes, 11)
};

class QorDirtType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        // MUD and SNOW also exist in QorSurfaceTypes with other numbers, 3 and 6 there against 1
        // and 2 here, so a surface value cannot be cast to a dirt value.
        DIRT = 0, MUD = 1, SNOW = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorDirtType, 4)
};

class QorCarTuningCategory : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        FrontSuspension = 0, RearSuspension = 1, Transmission = 2, Brake = 3,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorCarTuningCategory, 5)
};

class QorCarSetupPart : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        // The first ten parts run in the same order for both axles, five apart: FrontSprings 0 and
        // RearSprings 5, FrontHeight 4 and RearHeight 9.
        FrontSprings = 0, FrontCompression = 1, FrontExtension = 2, FrontAntiRoll = 3, FrontHeight = 4,
        RearSprings = 5, RearCompression = 6, RearExtension = 7, RearAntiRoll = 8, RearHeight = 9,
        DifferentialFront = 10, GearingRatio = 11, DifferentialRear = 12, Handbrake = 13, Brakes = 14,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorCarSetupPart, 16)
};
