/*
 * Gives Lua scripts a read-only view of the active career or season record through a global table
 * of C functions. Bind installs the table once a script state exists; each function then looks the
 * record up anew, pushes plain values and returns how many it pushed. With no manager or record
 * they return no values, which a script reads as nil.
 */
#include "game/career/QorCareerLua.h"

#include <lua.hpp>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "platform/lua/LuaScript.h"

namespace {

// Not cached, because the active record changes when the game mode switches between career and
// season.
const QorCareerData* Record() { return g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr; }

int State(lua_State* L)
{
    const QorCareerData* pRecord = Record();
    if (!pRecord || pRecord->m_uState >= QorCareerState::kCount)
        return 0;
    lua_pushstring(L, QorCareerState::GetName(pRecord->m_uState));
    return 1;
}

int Where(lua_State* L)
{
    const QorCareerData* pRecord = Record();
    if (!pRecord)
        return 0;
    // Both indices go out raw, so a special of kNone reaches the script as that number, not as
    // nil.
    lua_pushinteger(L, pRecord->m_uCurrentRally);
    lua_pushinteger(L, pRecord->m_uCurrentSpecial);
    return 2;
}

int Car(lua_State* L)
{
    const QorCareerData* pRecord = Record();
    if (!pRecord)
        return 0;
    const QorCareerCarState& car = pRecord->m_Contract.m_CarState;
    lua_newtable(L);
    // A car with no breakables counted is reported as whole, without asking GetHealth.
    lua_pushnumber(L, car.m_Breakables.uCount > 0 ? car.m_Breakables.GetHealth() : 1.0);
    lua_setfield(L, -2, "Health");
    lua_pushnumber(L, car.m_fDamageRatio);
    lua_setfield(L, -2, "Damage");
    lua_pushnumber(L, car.m_fDirtRatio);
    lua_setfield(L, -2, "Dirt");
    lua_newtable(L);
    for (size_t i = 0; i < car.m_afPartDamages.size(); ++i) {
        lua_pushnumber(L, car.m_afPartDamages[i]);
        // Lua arrays start at 1, so part 0 becomes Parts[1].
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    lua_setfield(L, -2, "Parts");
    return 1;
}

int Standings(lua_State* L)
{
    const QorCareerData* pRecord = Record();
    if (!pRecord)
        return 0;
    const int iSlot = pRecord->GetPlayerSlot();
    const std::vector<QorCareerData::ClassifiedEntry> standings =
        pRecord->BuildDriverStandings(pRecord->GetPlayerChampionship());
    for (size_t i = 0; i < standings.size(); ++i)
        if (standings[i].iSlot == iSlot) {
            // The place is the position in the standings plus one: index 2 is third.
            lua_pushinteger(L, static_cast<lua_Integer>(i) + 1);
            lua_pushinteger(L, standings[i].uKey);
            return 2;
        }
    lua_pushnil(L);
    lua_pushinteger(L, 0);
    return 2;
}

int SpecialResult(lua_State* L)
{
    const QorCareerData* pRecord = Record();
    // A non-numeric argument raises a Lua error here, even without a record; an index out of range
    // just returns nothing.
    const lua_Integer iRally = luaL_checkinteger(L, 1);
    const lua_Integer iSpecial = luaL_checkinteger(L, 2);
    if (!pRecord || iRally < 0 || iRally >= QorCareerTeamResults::kRallyCount || iSpecial < 0 ||
        iSpecial >= QorCareerRallyResult::kSpecialCount)
        return 0;
    const QorCareerSpecialResult& result = pRecord->m_aTeamResults[static_cast<size_t>(pRecord->GetPlayerSlot())]
                                               .m_aRallies[static_cast<size_t>(iRally)]
                                               .m_aSpecials[static_cast<size_t>(iSpecial)];
    lua_pushinteger(L, result.m_uTime);
    lua_pushinteger(L, result.m_uPenalty);
    // Retirement is tested first, so a retirement with no time is not reported as "not started".
    lua_pushstring(L, result.m_uRetired ? "retired" : result.m_uTime + result.m_uPenalty == 0 ? "not started" : "finished");
    return 3;
}

} // namespace

namespace QorCareerLua {

void Bind(Brenmor::Core::LuaScript* pLua)
{
    if (!pLua)
        return;
    static const luaL_Reg kFunctions[] = {
        {"State", &State}, {"Where", &Where}, {"Car", &Car}, {"Standings", &Standings},
        {"SpecialResult", &SpecialResult}, {nullptr, nullptr},
    };
    lua_State* L = pLua->GetState();
    lua_newtable(L);
    // With a null name, luaL_register fills the table on top of the stack; lua_setglobal then pops
    // it, leaving the stack balanced.
    luaL_register(L, nullptr, kFunctions);
    lua_setglobal(L, "QorCareer");
}

} // namespace QorCareerLua
