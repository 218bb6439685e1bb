/*
 * Hands twelve enumeration tables to a Lua state so that scripts can name their values. The call
 * without arguments fetches the state of the engine's script host and passes it to the overload,
 * which registers the tables one after another through Publish.
 */
#include "game/enums/QorLuaEnumerations.h"

#include "game/enums/QorEnumerations.h"
#include "platform/lua/LuaScript.h"

using Brenmor::Core::StringEnumeration;

namespace {

// T needs a static GetTable() and a kEntryCount that includes the closing row: QorNationality
// passes 81 for its 80 names.
template <class T>
void Publish(lua_State* pState, const char* pName)
{
    StringEnumeration::LuaRegister(pState, pName, T::GetTable(), T::kEntryCount);
}

} // namespace

void QorPublishLuaEnumerations()
{
    QorPublishLuaEnumerations(Brenmor::Core::LuaScript::GetInstance()->GetState());
}

void QorPublishLuaEnumerations(lua_State* pState)
{
    // This order is the one scripts have always seen; keep it.
    Publish<QorChampionships>(pState, "QorChampionships");
    Publish<QorNationality>(pState, "QorNationality");
    Publish<QorTyreType>(pState, "QorTyreType");
    Publish<QorSurfaceTypes>(pState, "QorSurfaceTypes");
    Publish<QorDirtType>(pState, "QorDirtType");
    Publish<QorTimeofDay>(pState, "QorTimeofDay");
    Publish<QorWeather>(pState, "QorWeather");
    Publish<QorWeatherType>(pState, "QorWeatherType");
    Publish<QorRepairType>(pState, "QorRepairType");
    Publish<QorLeaderboardTable>(pState, "QorLeaderboardTable");
    Publish<QorMenuEntryId>(pState, "QorMenuEntryId");
    Publish<QorTeamDriversId>(pState, "QorTeamDriversId");
}
