#pragma once
// Shared shape of the game's string-enumeration classes. Each class derives from the
// engine's StringEnumeration, adds no data, and answers its own static table, which
// lives inside its GetTable() in QorEnumerationTables.cpp (so a table can never be
// dropped by the linker while its class is used).
#include "runtime/racing/Va2StringEnumerationClass.h"

// The same shape as the racing library's enumerations.
#define QOR_STRING_ENUMERATION_MEMBERS(ClassName, EntryCount) VA2_STRING_ENUMERATION_MEMBERS(ClassName, EntryCount)
