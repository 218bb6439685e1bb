#pragma once
// Weather and time-of-day enumerations.
// Every table is closed by "The end" (last value + 1); see QorEnumerationTables.cpp.
#include "game/enums/QorStringEnumerationClass.h"

class QorWeather : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Clear = 0, Cloudy = 1, StrongPrecipitations = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorWeather, 4)
};

class QorWeatherType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Rain = 0, Snow = 1, Sand = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorWeatherType, 4)
};

class QorTimeofDay : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Dawn = 0, Noon = 1, Evening = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorTimeofDay, 4)
};
