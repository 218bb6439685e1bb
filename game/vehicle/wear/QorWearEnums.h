#pragma once
// Enumerations of the wear-and-tear data files: the dynamics modifiers that worn parts
// drive, and the driving contexts of the driving-wear rules. The wear components publish
// them to Lua so that the data files can use their names.
#include "game/enums/QorStringEnumerationClass.h"

class QorDynaWatModifier : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        FrontAeroDownForce = 0, RearAeroDownForce = 1, Electronic = 2, EnginePeakTorque = 3, GearboxSwitchTime = 4,
        BrakingAttenuation = 5, SteeringModulation = 6, DYNA_ALL = 7, SuspensionDamping = 8, SuspensionStrength = 9,
        TireWearLevel = 10, WHEEL_ALL = 11,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorDynaWatModifier, 13)
};

class QorDrivingWATContext : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        OnRoad = 0, OffRoad = 1, MatchingSurface = 2, NonMatchingSurface = 3, SlipAmount = 4, SteerAmount = 5,
        SuspJounceHit = 6, SuspLimitHitCount = 7, RedRpmTime = 8, HandbrakeDistance = 9, EndRace = 10,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorDrivingWATContext, 12)
};
