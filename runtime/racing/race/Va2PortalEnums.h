#pragma once
// String enumerations of the race portals, each closed by "The end".
#include "runtime/racing/Va2StringEnumerationClass.h"

// Role of a portal in its race.
class Va2PortalType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { StartLine = 0, EndLine = 1, CheckPoint = 2 };
    VA2_STRING_ENUMERATION_MEMBERS(Va2PortalType, 4)
};

// Orientation of the portal's gate rectangle.
class Va2PortalShape : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { Vertical = 0, Horizontal = 1 };
    VA2_STRING_ENUMERATION_MEMBERS(Va2PortalShape, 3)
};

// Crossing directions that fire a portal.
class Va2PortalSide : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { None = 0, Normal = 1, Reverse = 2, Both = 3 };
    VA2_STRING_ENUMERATION_MEMBERS(Va2PortalSide, 5)
};
