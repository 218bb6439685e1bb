/*
 * Converts Lua values to C++ types under one rule: test the type first, write the target last. The
 * plain readers share ReadAs, while the wide-text and id readers go through ReadText and so accept
 * strings only. ValueToText works on a value already fetched, such as a list entry, and
 * ReadGlobalNumber walks down from the global table.
 */
#include "game/race/data/GameDataReaders.h"

#include <cstdio>

#include "platform/lua/LuaScript.h"

namespace QorGameData {

using Brenmor::Core::LuaObject;

namespace {

// Stores the value under the key when it is of the accepted Lua type.
template <class T, class Convert>
bool ReadAs(const LuaObject& table, const char* pKey, T& target, bool (LuaObject::*isType)() const, Convert convert)
{
    const LuaObject value = table.GetByName(pKey);
    // Returning before the assignment is what lets callers preset a default and ignore the result
    // for optional keys.
    if (!(value.*isType)())
        return false;
    target = convert(value);
    return true;
}

} // namespace

bool ReadInt(const LuaObject& table, const char* pKey, int& iValue)
{
    return ReadAs(table, pKey, iValue, &LuaObject::IsInteger, [](const LuaObject& v) { return v.GetInteger(); });
}

bool ReadFloat(const LuaObject& table, const char* pKey, float& fValue)
{
    // Whole numbers pass as well, so 3 is read as 3.0.
    return ReadAs(table, pKey, fValue, &LuaObject::IsNumber, [](const LuaObject& v) { return v.GetFloat(); });
}

bool ReadBool(const LuaObject& table, const char* pKey, bool& bValue)
{
    return ReadAs(table, pKey, bValue, &LuaObject::IsBoolean, [](const LuaObject& v) { return v.GetBoolean(); });
}

bool ReadText(const LuaObject& table, const char* pKey, std::string& sValue)
{
    // Copying by length keeps text with embedded zero bytes whole.
    return ReadAs(table, pKey, sValue, &LuaObject::IsString,
                  [](const LuaObject& v) { return std::string(v.GetString(), v.GetStringLength()); });
}

bool ReadWText(const LuaObject& table, const char* pKey, Brenmor::WString& sValue)
{
    std::string sText;
    if (!ReadText(table, pKey, sText))
        return false;
    sValue = Brenmor::Core::Utf8ToWide(sText);
    return true;
}

bool ReadStringId(const LuaObject& table, const char* pKey, Brenmor::StringId& value)
{
    std::string sText;
    if (!ReadText(table, pKey, sText))
        return false;
    value = Brenmor::StringId(sText);
    return true;
}

bool ValueToText(const LuaObject& value, std::string& sText)
{
    if (value.IsString()) {
        sText.assign(value.GetString(), value.GetStringLength());
        return true;
    }
    if (value.IsNumber()) {
        // Fourteen significant digits with sign, point and exponent fit well within 32 bytes. 2.0
        // gives "2" and 0.5 gives "0.5".
        char acText[32];
        std::snprintf(acText, sizeof(acText), "%.14g", value.GetNumber());
        sText = acText;
        return true;
    }
    return false;
}

bool ReadGlobalNumber(const char* pDottedPath, double& dValue)
{
    const std::string sPath = pDottedPath ? pDottedPath : "";
    LuaObject current = Brenmor::Core::LuaScript::GetInstance()->GetLuaState()->GetGlobals();
    size_t uStart = 0;
    while (true) {
        // For "A.B.C" the rounds look up "A", "B" and "C". The last part has no dot after it, so
        // the loop ends only after that lookup.
        const size_t uDot = sPath.find('.', uStart);
        const std::string sPart = sPath.substr(uStart, uDot == std::string::npos ? std::string::npos : uDot - uStart);
        current = current.GetByName(sPart.c_str()); // a non-table gives nil
        if (uDot == std::string::npos)
            break;
        uStart = uDot + 1;
    }
    if (!current.IsNumber())
        return false;
    dValue = current.GetNumber();
    return true;
}

} // namespace QorGameData
