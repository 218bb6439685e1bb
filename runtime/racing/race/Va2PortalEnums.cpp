/*
 * Supplies the value and name pairs of the three portal enumerations; the numbers must match the
 * header's enum constants, which the trigger and the action compare with.
 */
#include "runtime/racing/race/Va2PortalEnums.h"

using Brenmor::Core::StringEnumerator;

const StringEnumerator* Va2PortalType::GetTable()
{
    static const StringEnumerator s_table[kEntryCount] = {
        {0, "StartLine"},
        {1, "EndLine"},
        {2, "CheckPoint"},
        {3, Brenmor::Core::StringEnumeration::kEndName},
    };
    return s_table;
}

const StringEnumerator* Va2PortalShape::GetTable()
{
    static const StringEnumerator s_table[kEntryCount] = {
        {0, "Vertical"},
        {1, "Horizontal"},
        {2, Brenmor::Core::StringEnumeration::kEndName},
    };
    return s_table;
}

const StringEnumerator* Va2PortalSide::GetTable()
{
    // Reverse is 2 here, while the trigger's CROSS_REVERSE flag is 4: the two are not
    // interchangeable.
    static const StringEnumerator s_table[kEntryCount] = {
        {0, "None"},
        {1, "Normal"},
        {2, "Reverse"},
        {3, "Both"},
        {4, Brenmor::Core::StringEnumeration::kEndName},
    };
    return s_table;
}
