#pragma once
// Shared shape of the game's string-enumeration classes. Each class derives from the
// engine's StringEnumeration, adds no data, and answers its own static table, which
// lives inside its GetTable() in QorEnumerationTables.cpp (so a table can never be
// dropped by the linker while its class is used).
//
// Construction from an integer is explicit: with the integer conversion also present,
// an implicit one would make "mode == 4" ambiguous.
#include "platform/core/StringEnumeration.h"

#include <cstdint>

#define QOR_STRING_ENUMERATION_MEMBERS(ClassName, EntryCount)                                           \
public:                                                                                                 \
    static constexpr uint32_t kEntryCount = (EntryCount); /* closing "The end" included */              \
    ClassName() = default;                                                                              \
    explicit ClassName(int iValue) { SetValue(iValue); }                                                \
    static ClassName FromIndex(uint32_t uIndex)                                                         \
    {                                                                                                   \
        ClassName e;                                                                                    \
        e.SetIndex(uIndex);                                                                             \
        return e;                                                                                       \
    }                                                                                                   \
    static const ::Brenmor::Core::StringEnumerator* GetTable();                                         \
    const ::Brenmor::Core::StringEnumerator* GetEnumerators() const override { return GetTable(); }     \
    uint32_t GetEnumeratorCount() const override { return kEntryCount; }
