#pragma once
// String enumerations: a value object standing for one entry of a static table of
// (value, data, name) entries. The table is closed by one extra entry named "The end"
// whose value is the last enumerator's value plus one; the entry count of a table
// includes that closing entry.
//
// The object stores only the position (index) of its entry. The closing entry doubles
// as "no such enumerator": looking up a value or a name that no enumerator carries
// gives its position, so every accessor stays inside the table and CheckEnumIsValid()
// tells a real enumerator from the closing one.
#include "platform/core/StringId.h"

#include <cstdint>

struct lua_State;

namespace Brenmor::Core {

struct StringEnumerator {
    int32_t iValue = 0;
    uint32_t uData = 0;      // free word for the table's owner (a pool size, a time-out)
    StringId firstName;      // the enumerator's name, as scripts and data write it
    StringId secondName;     // an alternative name; the game's tables repeat the first

    StringEnumerator() = default;
    StringEnumerator(int32_t value, const char* pName) : iValue(value), firstName(pName), secondName(pName) {}
    StringEnumerator(int32_t value, uint32_t data, const char* pName)
        : iValue(value), uData(data), firstName(pName), secondName(pName)
    {
    }
};

class StringEnumeration {
public:
    // Name of the entry that closes every table.
    static constexpr const char* kEndName = "The end";

    StringEnumeration() = default;
    virtual ~StringEnumeration() = default;

    // The table of the enumeration class and its entry count (closing entry included).
    // The plain base has no table: count 0, every accessor answers a neutral value.
    virtual const StringEnumerator* GetEnumerators() const { return nullptr; }
    virtual uint32_t GetEnumeratorCount() const { return 0; }

    // Position of the first enumerator carrying the value; the closing entry's position
    // (count - 1) when none does. 0 for the plain base.
    uint32_t GetIndex(int iValue) const;
    // Position of the current entry.
    uint32_t GetIndex() const { return m_uIndex; }
    // Moves to a position; a position past the closing entry is clamped to it.
    void SetIndex(uint32_t uIndex);
    // Moves to the entry carrying the value (see GetIndex(int) for unknown values).
    void SetValue(int iValue) { SetIndex(GetIndex(iValue)); }

    operator int() const { return GetIntValue(); }
    int GetIntValue() const;
    const char* c_str() const { return GetName(); }
    const char* GetName() const;
    uint32_t GetData() const;

    // Step to the next / previous entry. Stepping stops at the closing entry going up and
    // at the first entry going down, so a loop "while (e.CheckEnumIsValid()) ++e" ends.
    StringEnumeration& operator++();
    StringEnumeration& operator--();

    // True when the current position designates an enumerator (not the closing entry).
    bool CheckEnumIsValid() const { return CheckEnumIsValid(m_uIndex); }
    bool CheckEnumIsValid(uint32_t uIndex) const;
    // True when the object designates an enumerator of a table.
    bool IsSet() const { return CheckEnumIsValid(); }

    // Moves to the enumerator whose name is the text (exact, case-sensitive); returns false
    // and stays where it is when no enumerator has that name.
    bool FindElement(const char* pName);

    bool operator==(const StringEnumeration& other) const { return m_uIndex == other.m_uIndex; }
    bool operator!=(const StringEnumeration& other) const { return m_uIndex != other.m_uIndex; }

    // Publishes a table to Lua as a global table of that name mapping every enumerator's
    // name to its value ("The end" is left out: scripts never name it). Publishing the
    // same name again replaces the earlier table. The first form publishes into the
    // engine's Lua host (LuaScript::GetInstance()).
    static void LuaRegister(const char* pName, const StringEnumerator* pFirst, uint32_t uCount);
    static void LuaRegister(lua_State* pState, const char* pName, const StringEnumerator* pFirst, uint32_t uCount);

private:
    const StringEnumerator* Current() const;

    uint32_t m_uIndex = 0;
};

} // namespace Brenmor::Core
