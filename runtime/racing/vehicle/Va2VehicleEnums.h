#pragma once
// String enumerations of the racing library's vehicle components. Each class answers its
// own static table (closed by "The end"); the tables live in Va2VehicleEnums.cpp.
#include "runtime/racing/Va2StringEnumerationClass.h"

// Who drives a car.
class Va2ControlKind : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { Human = 0, AI = 1, Network = 2 };
    VA2_STRING_ENUMERATION_MEMBERS(Va2ControlKind, 4)
};

// How the pedals combine when both are pressed (read by the human controller).
class Va2DriftStyle : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { None = 0, Handbrake = 1, Brake = 2, Brake_Handbrake = 3, Ridge_Racer = 4 };
    VA2_STRING_ENUMERATION_MEMBERS(Va2DriftStyle, 6)
};

// Differential of the four-wheel drive, in the order of the vehicle layer's types:
// limited slip four-wheel, front and rear drive, then open four-wheel, front and rear.
class Va2DifferentialType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { LS_4WD = 0, LS_FRONTWD = 1, LS_REARWD = 2, OPEN_4WD = 3, OPEN_FRONTWD = 4, OPEN_REARWD = 5 };
    VA2_STRING_ENUMERATION_MEMBERS(Va2DifferentialType, 7)
};

// State kind of a breakable part.
class BreakableType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { Clean = 0, Damage = 1, Break = 2, Physic = 3, eTypeUndef = 4, eTypeCount = 5 };
    VA2_STRING_ENUMERATION_MEMBERS(BreakableType, 7)
};

// Side of the car a hit lands on.
class CollisionLocation : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Right = 0, Left = 1, Front = 2, Rear = 3, FrontLeft = 4, FrontRight = 5, RearLeft = 6, RearRight = 7,
    };
    VA2_STRING_ENUMERATION_MEMBERS(CollisionLocation, 9)
};
