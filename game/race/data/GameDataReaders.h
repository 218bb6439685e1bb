#pragma once
// Typed readers for the game-data elements (rallies, cars, teams, car parameters, pace
// notes). Each reads one key of a Lua table and answers true only when the key holds a
// value of the expected Lua type; otherwise it answers false and leaves its target as it
// was, so a missing key and a mistyped key look alike. Numbers are never read from
// strings, and integers are numbers without a fractional part in the 32-bit range.
#include <string>
#include <vector>

#include "platform/core/StringId.h"
#include "platform/core/WString.h"
#include "platform/lua/LuaObject.h"

namespace QorGameData {

bool ReadInt(const Brenmor::Core::LuaObject& table, const char* pKey, int& iValue);
bool ReadFloat(const Brenmor::Core::LuaObject& table, const char* pKey, float& fValue);
bool ReadBool(const Brenmor::Core::LuaObject& table, const char* pKey, bool& bValue);
bool ReadText(const Brenmor::Core::LuaObject& table, const char* pKey, std::string& sValue);
bool ReadWText(const Brenmor::Core::LuaObject& table, const char* pKey, Brenmor::WString& sValue);
bool ReadStringId(const Brenmor::Core::LuaObject& table, const char* pKey, Brenmor::StringId& value);
// A string as it is, a number as Lua prints it; false for any other value.
bool ValueToText(const Brenmor::Core::LuaObject& value, std::string& sText);
// A number under a dotted path of global tables ("QMUFactories.ParModifiers.EASY"),
// opened table by table.
bool ReadGlobalNumber(const char* pDottedPath, double& dValue);

// An integer that is a value of the enumeration TEnum (not its closing entry).
template <class TEnum>
bool IsEnumValue(int iValue)
{
    const TEnum e(iValue);
    return e.CheckEnumIsValid() && e.GetIntValue() == iValue;
}

template <class TEnum>
bool ReadEnum(const Brenmor::Core::LuaObject& table, const char* pKey, int& iValue)
{
    int iRead = 0;
    if (!ReadInt(table, pKey, iRead) || !IsEnumValue<TEnum>(iRead))
        return false;
    iValue = iRead;
    return true;
}

// A table of enumeration values: entries that are not values of TEnum are skipped.
// False (list unchanged) when the key holds no table.
template <class TEnum>
bool ReadEnumList(const Brenmor::Core::LuaObject& table, const char* pKey, std::vector<int>& aValues)
{
    const Brenmor::Core::LuaObject list = table.GetByName(pKey);
    if (!list.IsTable())
        return false;
    aValues.clear();
    for (Brenmor::Core::LuaTableIterator it(list); it; it.Next()) {
        const Brenmor::Core::LuaObject value = it.GetValue();
        if (value.IsInteger() && IsEnumValue<TEnum>(value.GetInteger()))
            aValues.push_back(value.GetInteger());
    }
    return true;
}

} // namespace QorGameData
