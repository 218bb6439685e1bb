/*
 * Moves a position through a table that the derived class supplies by virtual getters, and copies
 * such tables into Lua. Searches by value or name look at the enumerators and skip the closing
 * entry, while the value, name and data getters go through Current and can read that entry too.
 * Without a table they give 0, false or an empty name.
 */
#include "platform/core/StringEnumeration.h"

#include "platform/lua/LuaScript.h"

#include <cstring>

extern "C" {
#include <lua.h>
}

namespace Brenmor::Core {

uint32_t StringEnumeration::GetIndex(int iValue) const
{
    const StringEnumerator* pTable = GetEnumerators();
    const uint32_t uCount = GetEnumeratorCount();
    if (!pTable || uCount == 0)
        return 0;
    for (uint32_t i = 0; i + 1 < uCount; ++i) {
        if (pTable[i].iValue == iValue)
            return i;
    }
    // With 4 entries, values are compared at positions 0 to 2 and an unknown one gives 3.
    return uCount - 1;
}

void StringEnumeration::SetIndex(uint32_t uIndex)
{
    const uint32_t uCount = GetEnumeratorCount();
    // With 4 entries, position 9 becomes 3; without entries the position is 0.
    m_uIndex = (uCount == 0) ? 0 : (uIndex < uCount ? uIndex : uCount - 1);
}

const StringEnumerator* StringEnumeration::Current() const
{
    const StringEnumerator* pTable = GetEnumerators();
    // The plain base has neither table nor entries, so the stored position 0 must be tested before
    // it is used.
    if (!pTable || m_uIndex >= GetEnumeratorCount())
        return nullptr;
    return &pTable[m_uIndex];
}

int StringEnumeration::GetIntValue() const
{
    const StringEnumerator* pEntry = Current();
    return pEntry ? pEntry->iValue : 0;
}

const char* StringEnumeration::GetName() const
{
    const StringEnumerator* pEntry = Current();
    return pEntry ? pEntry->firstName.c_str() : "";
}

uint32_t StringEnumeration::GetData() const
{
    const StringEnumerator* pEntry = Current();
    return pEntry ? pEntry->uData : 0;
}

StringEnumeration& StringEnumeration::operator++()
{
    if (m_uIndex + 1 < GetEnumeratorCount())
        ++m_uIndex;
    return *this;
}

StringEnumeration& StringEnumeration::operator--()
{
    if (m_uIndex > 0)
        --m_uIndex;
    return *this;
}

bool StringEnumeration::CheckEnumIsValid(uint32_t uIndex) const
{
    return GetEnumerators() != nullptr && uIndex + 1 < GetEnumeratorCount();
}

bool StringEnumeration::FindElement(const char* pName)
{
    const StringEnumerator* pTable = GetEnumerators();
    const uint32_t uCount = GetEnumeratorCount();
    if (!pTable || !pName)
        return false;
    for (uint32_t i = 0; i + 1 < uCount; ++i) {
        if (std::strcmp(pTable[i].firstName.c_str(), pName) == 0) {
            m_uIndex = i;
            return true;
        }
    }
    return false;
}

void StringEnumeration::LuaRegister(const char* pName, const StringEnumerator* pFirst, uint32_t uCount)
{
    LuaRegister(LuaScript::GetInstance()->GetState(), pName, pFirst, uCount);
}

void StringEnumeration::LuaRegister(lua_State* pState, const char* pName, const StringEnumerator* pFirst,
                                    uint32_t uCount)
{
    if (!pState || !pName || !pFirst)
        return;
    lua_newtable(pState);
    // With uCount 0 the test is 1 < 0 and the loop is skipped; uCount - 1 would wrap to a huge
    // unsigned number.
    for (uint32_t i = 0; i + 1 < uCount; ++i) {
        lua_pushinteger(pState, pFirst[i].iValue);
        // Pops the integer, which leaves the new table on top for the next entry; a repeated name
        // keeps the last value.
        lua_setfield(pState, -2, pFirst[i].firstName.c_str());
    }
    // Pops the table too, so the Lua stack ends at the height it started with.
    lua_setfield(pState, LUA_GLOBALSINDEX, pName);
}

} // namespace Brenmor::Core
