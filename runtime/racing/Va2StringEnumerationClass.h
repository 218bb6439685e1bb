#pragma once
// Shared shape of the string-enumeration classes: each derives from the engine's
// StringEnumeration, adds no data, and answers its own static table (closed by "The end"),
// defined next to the class's other tables.
//
// Construction from an integer is explicit: with the integer conversion also present, an
// implicit one would make "mode == 4" ambiguous.
#include <cstdint>

#include "platform/core/StringEnumeration.h"
#include "platform/object/ValueTypes.h"

#define VA2_STRING_ENUMERATION_MEMBERS(ClassName, EntryCount)                                           \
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
    /* The reflected form of a value: the same table and position. */                                  \
    static ::Brenmor::Core::GenericStringEnum ToGeneric(int iValue)                                     \
    {                                                                                                   \
        return ::Brenmor::Core::GenericStringEnum(GetTable(), kEntryCount, ClassName(iValue).GetIndex()); \
    }                                                                                                   \
    static const ::Brenmor::Core::StringEnumerator* GetTable();                                         \
    const ::Brenmor::Core::StringEnumerator* GetEnumerators() const override { return GetTable(); }     \
    uint32_t GetEnumeratorCount() const override { return kEntryCount; }
