// The Lua table "Leaderboard": reads, their status and published rows, and the profile
// card of a listed player. Arguments are checked to be numbers (a wrong type raises Lua's
// argument error); every function does nothing without a service.
#include <lua.hpp>

#include <cmath>

#include "platform/core/WString.h"
#include "runtime/online/LeaderBoardService.h"

using namespace Brenmor::Game;

namespace {

// A Lua number as a 32-bit integer: out-of-range and NaN values are pinned, never cast
// undefined.
int32_t CheckInt32(lua_State* L, int iArg)
{
    // On a wrong type this does not return: Lua unwinds to the script's error handler. A string
    // that converts to a number is accepted.
    const lua_Number dValue = luaL_checknumber(L, iArg);
    // Tested first because every comparison with NaN is false, so it would slip past both limits
    // into the cast.
    if (std::isnan(dValue))
        return 0;
    if (dValue <= -2147483648.0)
        return INT32_MIN;
    if (dValue >= 2147483647.0)
        return INT32_MAX;
    // The fraction is cut towards zero, 2.9 to 2 and -2.9 to -2, while 3e9 was already pinned to
    // INT32_MAX above.
    return static_cast<int32_t>(dValue);
}

// The index counts from 1 in the rows published at the time of the call, so a read finishing in
// between can change which player it means.
int DisplayProfileCard(lua_State* L)
{
    // Arguments are read before the service is tested, so a wrong type raises an error even when
    // no service exists.
    const int32_t iIndex = CheckInt32(L, 1);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (!pService)
        return 0;
    const LeaderBoardResults results = pService->GetResults();
    // The lower test matters: 0 would pass the size test and then wrap round in the subtraction.
    // Index 1 reads aRows[0].
    if (iIndex >= 1 && static_cast<size_t>(iIndex) <= results.aRows.size())
        pService->ShowProfileCard(results.aRows[static_cast<size_t>(iIndex) - 1].uUserId);
    return 0;
}

// Returns nothing to the script, not even the request id; the script polls the status and then
// fetches the data.
int RetrieveDataByRange(lua_State* L)
{
    const int32_t iBoard = CheckInt32(L, 1);
    const int32_t iFirst = CheckInt32(L, 2);
    const int32_t iLast = CheckInt32(L, 3);
    if (LeaderBoardService* pService = LeaderBoardService::s_pInstance)
        pService->RetrieveRange(iBoard, iFirst, iLast);
    return 0;
}

// Takes no player id, only a board and a row count.
int RetrieveDataByPlayerID(lua_State* L)
{
    const int32_t iBoard = CheckInt32(L, 1);
    const int32_t iCount = CheckInt32(L, 2);
    if (LeaderBoardService* pService = LeaderBoardService::s_pInstance)
        pService->RetrieveAroundUser(iBoard, iCount);
    return 0;
}

int GetRetrieveStatus(lua_State* L)
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    // Pushed as a plain number; without a service a script sees the same value as when nothing has
    // been read.
    lua_pushnumber(L, pService ? pService->GetReadStatus() : LB_STATUS_NONE);
    return 1;
}

int GetRetrieveError(lua_State* L)
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    lua_pushnumber(L, pService ? pService->GetReadError() : LB_ERROR_NONE);
    return 1;
}

int GetLocalizedErrorText(lua_State* L)
{
    const int32_t iError = CheckInt32(L, 1);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    // Without a service the script gets an empty string, not nil, so it can print the result
    // unchecked.
    const std::string sText = pService ? Brenmor::Core::WideToUtf8(pService->GetLocalizedError(iError)) : std::string();
    // Lua copies the bytes, so the local string may go out of scope.
    lua_pushlstring(L, sText.data(), sText.size());
    return 1;
}

// Builds one table with start, end, count and players, where each player holds rank, name and
// columns. Without a service it returns no value, so scripts must be ready for nil.
int GetRetrieveData(lua_State* L)
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (!pService)
        return 0;
    const LeaderBoardResults results = pService->GetResults(); // copied under the state lock
    // Room for the table, a player, its columns and a value at once.
    if (!lua_checkstack(L, 8))
        return 0;
    // The deepest point below uses five slots: result, players, player, columns and one value,
    // within the eight reserved.
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, results.iFirstRank);
    lua_setfield(L, -2, "start");
    lua_pushnumber(L, results.iLastRank);
    lua_setfield(L, -2, "end");
    lua_pushnumber(L, results.iTotal);
    lua_setfield(L, -2, "count");
    // The size only reserves room; the table stays on the stack under each player until it is
    // stored as "players".
    lua_createtable(L, static_cast<int>(results.aRows.size()), 0);
    for (size_t i = 0; i < results.aRows.size(); ++i) {
        const LeaderBoardRow& row = results.aRows[i];
        lua_createtable(L, 0, 3);
        lua_pushnumber(L, row.iRank);
        lua_setfield(L, -2, "rank");
        lua_pushlstring(L, row.sName.data(), row.sName.size());
        lua_setfield(L, -2, "name");
        lua_createtable(L, static_cast<int>(row.aColumns.size()), 0);
        for (size_t c = 0; c < row.aColumns.size(); ++c) {
            const LeaderBoardColumn& column = row.aColumns[c];
            // Each case must push exactly one value, because the rawseti after the switch pops
            // one.
            switch (column.GetType()) {
            case LeaderBoardColumn::kInt32:
            case LeaderBoardColumn::kInt64:
                // With the usual double as Lua's number, integers beyond 2^53 lose their last
                // digits: 9007199254740993 arrives as 9007199254740992.
                lua_pushnumber(L, static_cast<lua_Number>(column.GetInt64()));
                break;
            case LeaderBoardColumn::kFloat:
            case LeaderBoardColumn::kDouble:
                lua_pushnumber(L, column.GetDouble());
                break;
            case LeaderBoardColumn::kString: {
                const std::string sText = Brenmor::Core::WideToUtf8(column.GetString());
                lua_pushlstring(L, sText.data(), sText.size());
                break;
            }
            default:
                // The nil leaves a gap, so later columns keep their positions.
                lua_pushnil(L);
                break;
            }
            // Lua arrays start at 1: column 0 is stored under key 1.
            lua_rawseti(L, -2, static_cast<int>(c) + 1);
        }
        lua_setfield(L, -2, "columns");
        // Row 0 becomes players[1], the same index DisplayProfileCard expects.
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    lua_setfield(L, -2, "players");
    return 1;
}

} // namespace

void LeaderBoardService::PublishLuaTable(lua_State* L)
{
    if (!L)
        return;
    static const luaL_Reg kFunctions[] = {
        {"DisplayProfileCardFromLeaderboardPlayerIndex", &DisplayProfileCard},
        {"LeaderboardRetrieveDataByRange", &RetrieveDataByRange},
        {"LeaderboardRetrieveDataByPlayerID", &RetrieveDataByPlayerID},
        {"GetLeaderboardRetrieveStatus", &GetRetrieveStatus},
        {"GetLeaderboardRetrieveError", &GetRetrieveError},
        {"GetLocalizedOnlineServicesError", &GetLocalizedErrorText},
        {"GetLeaderboardRetrieveData", &GetRetrieveData},
        {nullptr, nullptr},
    };
    // The functions hold no service pointer and look up s_pInstance on each call, so the table may
    // outlive the service.
    lua_newtable(L);
    // A null library name makes this fill the table on top of the stack instead of creating a
    // global one.
    luaL_register(L, nullptr, kFunctions);
    lua_setglobal(L, "Leaderboard");
}
