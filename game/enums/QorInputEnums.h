#pragma once
// Enumerations of the steering-wheel calibration: the four driving axes it detects and the
// steps it walks through. Tables closed by "The end" (last value + 1), filled at start-up
// (QorInputEnumTables.cpp).
#include "game/enums/QorStringEnumerationClass.h"

class QorInputAxis : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        E_AXIS_STEERING = 0, E_AXIS_ACCELERATOR = 1, E_AXIS_BRAKE = 2, E_AXIS_CLUTCH = 3,
    };
    static constexpr int kCount = 4;
    QOR_STRING_ENUMERATION_MEMBERS(QorInputAxis, 5)
};

class QorAxisDetectionStep : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        E_AXIS_DETECTION_NONE = 0, E_AXIS_DETECTION_START = 1, E_AXIS_DETECTION_STEERING_LEFT = 2,
        E_AXIS_DETECTION_STEERING_RIGHT = 3, E_AXIS_DETECTION_ACCELERATION = 4, E_AXIS_DETECTION_BRAKE = 5,
        E_AXIS_DETECTION_CLUTCH = 6, E_AXIS_DETECTION_FINISHED = 7,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorAxisDetectionStep, 9)
};
