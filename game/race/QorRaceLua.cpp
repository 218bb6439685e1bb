/*
 * Gives Lua scripts a global table, QorRace, that loads a stage, starts it, reads the local car's
 * progress and handles replays, the ghost file and AI cars. No function here keeps state of its
 * own: each call looks up the manager singletons again, and results go back on the Lua stack. A
 * missing race or manager is answered with nil or false, except by ReplayEnded, which answers
 * true. A script loads a stage first, calls Start once the race is in its prestart state, and can
 * ask for a replay after the finish.
 */
#include "game/race/QorRaceLua.h"

#include <lua.hpp>

#include <climits>
#include <string>

#include "game/enums/QorGameEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/QorWeeklyEvent.h"
#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/MathHelpers.h"
#include "platform/object/Actor.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

// Null both without a manager and without a race, so callers need only one test.
QorRace* CurrentRace()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->GetCurrentRace() : nullptr;
}

// An optional time-of-day or weather argument at index i: nil keeps the default; a value
// of the enumeration or one of its names ("Evening", "StrongPrecipitations") picks it.
// False (logged) for anything else.
template <class Enum>
bool ReadSelectionArgument(lua_State* L, int i, const char* pWhat, int& iValue)
{
    // An argument past the top of the stack counts as omitted, like nil, and iValue keeps the
    // caller's default.
    if (lua_gettop(L) < i || lua_isnil(L, i))
        return true;
    Enum e;
    bool bKnown = false;
    // lua_type rather than lua_isnumber, which also accepts numeric strings: "3" must be looked up
    // as a name, not taken as entry 3.
    if (lua_type(L, i) == LUA_TNUMBER) {
        const lua_Number n = lua_tonumber(L, i);
        const int iWhole = Math::ToIntegerClamped<int>(n, -1); // a script may pass 1e300 or NaN
        // The rounded value is tried first and compared with n afterwards. 2.5 equals no int, so
        // it is refused even if the whole number beside it names an entry.
        e.SetValue(iWhole);
        // a whole number that names an entry; "The end" and unknown values are not set
        bKnown = n == static_cast<lua_Number>(iWhole) && e.IsSet();
    } else if (lua_type(L, i) == LUA_TSTRING) {
        bKnown = e.FindElement(lua_tostring(L, i)); // the closing "The end" is no name of its own
    }
    if (!bKnown) {
        // lua_isstring is true for numbers too, so a bad number is logged as its text, while a
        // table or boolean is logged by its type name.
        const char* pText = lua_isstring(L, i) ? lua_tostring(L, i) : luaL_typename(L, i);
        QMU_LOG(Core::LOG_ERROR, 0, "QorRace.LoadStage: no %s %s", pWhat, pText);
        return false;
    }
    iValue = e.GetIntValue();
    return true;
}

// Returns true once the load has been asked for, false when an argument names nothing usable. The
// rally and the selection arguments are checked before the manager is changed, so a misspelt
// weather leaves its mode and selection as they were.
int LoadStage(lua_State* L)
{
    const std::string sLevel = luaL_checkstring(L, 1);
    const lua_Integer iSpecial = luaL_checkinteger(L, 2);
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pManager ? pManager->GetRallyDataByName(sLevel) : nullptr;
    int iRally = -1;
    // SetRaceSelection takes an index, so the rally found by name is matched by pointer to get it.
    // With no rally the loop does not run and iRally stays -1.
    for (uint32_t i = 0; pRally && i < pManager->GetRallyCount(); ++i)
        if (pManager->GetRallyDataByIndex(static_cast<int>(i)) == pRally)
            iRally = static_cast<int>(i);
    // The order matters: iRally < 0 stops the test before a null pRally is used, and the range is
    // checked before the cast. With a 64-bit lua_Integer, 4294967296 would otherwise typically
    // narrow to special 0.
    if (iRally < 0 || iSpecial < 0 || iSpecial > INT_MAX || !pRally->GetSpecialData(static_cast<int>(iSpecial))) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorRace.LoadStage: no rally special %ld on level %s", static_cast<long>(iSpecial),
                sLevel.c_str());
        lua_pushboolean(L, 0);
        return 1;
    }
    // the stage is run at dawn in clear weather unless the script chooses
    int eTimeOfDay = QorTimeofDay::Dawn, eWeather = QorWeather::Clear;
    // Positions are fixed, so a script that only wants other weather passes nil for arguments 3
    // and 4 and keeps the dawn default.
    if (!ReadSelectionArgument<QorTimeofDay>(L, 4, "time of day", eTimeOfDay) ||
        !ReadSelectionArgument<QorWeather>(L, 5, "weather", eWeather)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // a third argument runs the stage as the weekly challenge of that event file
    if (lua_gettop(L) >= 3 && !lua_isnil(L, 3)) {
        // LoadFile returns 0 on success. The game mode is switched only after that.
        if (QorWeeklyEvent::LoadFile(luaL_checkstring(L, 3), pManager->m_CurrentEvent) != 0) {
            lua_pushboolean(L, 0);
            return 1;
        }
        pManager->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    } else {
        pManager->SetGameMode(QorGameMode::MODE_QUICKRACE);
    }
    // LoadSelectedRace takes no arguments, so the mode and the selection must already be set on
    // the manager.
    pManager->SetRaceSelection(iRally, static_cast<int>(iSpecial), eTimeOfDay, eWeather);
    pManager->LoadSelectedRace();
    lua_pushboolean(L, 1);
    return 1;
}

int State(lua_State* L)
{
    if (const QorRace* pRace = CurrentRace())
        lua_pushinteger(L, pRace->GetState());
    else
        lua_pushnil(L);
    return 1;
}

// Starts the countdown only from the prestart state. False tells the script that nothing was
// started, so it can try again later.
int Start(lua_State* L)
{
    QorRace* pRace = CurrentRace();
    const bool bOnStartLine = pRace && pRace->GetState() == Va2Race::STATE_PRESTART;
    if (bOnStartLine)
        pRace->StartCountdown();
    lua_pushboolean(L, bOnStartLine ? 1 : 0);
    return 1;
}

int Time(lua_State* L)
{
    const QorRace* pRace = CurrentRace();
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    // A negative running time is reported as nil, as if there were no time yet.
    if (!pStats || pStats->m_iRunningTime < 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, pStats->IsFinished() ? pStats->GetTotalTime() : pStats->m_iRunningTime);
    return 1;
}

// The local car's weekly score (points), nil without a race.
int WeeklyScore(lua_State* L)
{
    const QorRace* pRace = CurrentRace();
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    if (pStats)
        lua_pushnumber(L, pStats->m_fScore);
    else
        lua_pushnil(L);
    return 1;
}

// The race's own time (ms since the lap start) at the local car's n-th validated checkpoint
// (1 = the first), nil when it has not validated that many.
int CheckpointTime(lua_State* L)
{
    const QorRace* pRace = CurrentRace();
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    // Read before the statistics are tested, so a wrong argument type raises a Lua error even
    // without a race.
    const lua_Integer n = luaL_checkinteger(L, 1);
    // Lua counts from 1 and the array from 0: with 3 validated, n = 3 reads slot 2 and n = 4 gives
    // nil.
    if (pStats && n >= 1 && n <= pStats->m_iNbCheckPointValidated && n <= Va2VehicleRaceStats::kMaxCheckPoints)
        lua_pushinteger(L, pStats->m_aiCheckPointSplits[n - 1]);
    else
        lua_pushnil(L);
    return 1;
}

int Checkpoints(lua_State* L)
{
    const QorRace* pRace = CurrentRace();
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    if (pStats)
        lua_pushinteger(L, pStats->m_iNbCheckPointValidated);
    else
        lua_pushnil(L);
    return 1;
}

// Times the local car was put back on the road this race (the respawn button or the race's
// own recovery), nil without a race.
int Respawns(lua_State* L)
{
    const QorRace* pRace = CurrentRace();
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    if (pStats)
        lua_pushinteger(L, pStats->m_iRespawnCount);
    else
        lua_pushnil(L);
    return 1;
}

int Replay(lua_State* L)
{
    QorRace* pRace = CurrentRace();
    // The && chain calls Generic_Replay only in the finished state, and its 0 means success.
    lua_pushboolean(L, pRace && pRace->GetState() == Va2Race::STATE_FINISHED && pRace->Generic_Replay() == 0 ? 1 : 0);
    return 1;
}

// Also true when no replay is running, so a script that polls it for the end cannot wait forever
// on a replay that never started.
int ReplayEnded(lua_State* L)
{
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    lua_pushboolean(L, !pReplay || !pReplay->IsReplaying() || pReplay->IsReplayEnded() ? 1 : 0);
    return 1;
}

int ExitReplay(lua_State* L)
{
    QorRace* pRace = CurrentRace();
    // Taken before the exit call, so the answer tells whether there was a replay to leave.
    const bool bInReplay = pRace && pRace->GetState() == QorRace::STATE_REPLAY;
    if (bInReplay)
        pRace->Generic_ExitReplay();
    lua_pushboolean(L, bInReplay ? 1 : 0);
    return 1;
}

int SaveReplay(lua_State* L)
{
    const std::string sPath = luaL_checkstring(L, 1);
    QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    // The file is written only when the manager is idle and something has been recorded;
    // SaveReplayFile returns 0 on success.
    const bool bKept = pReplay && pReplay->GetState() == QorReplayManager::STATE_IDLE &&
                       pReplay->GetRecordedLength() > 0.f && pReplay->SaveReplayFile(sPath) == 0;
    lua_pushboolean(L, bKept ? 1 : 0);
    return 1;
}

// Called without an argument or with nil, it stores an empty string in place of the earlier file
// name.
int UseGhostFile(lua_State* L)
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (pManager)
        pManager->m_sDebugGhostFile = luaL_optstring(L, 1, "");
    lua_pushboolean(L, pManager ? 1 : 0);
    return 1;
}

int AiCars(lua_State* L)
{
    const lua_Integer iCount = luaL_checkinteger(L, 1);
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // Tested at lua_Integer width, before the cast to int. A count out of range is refused rather
    // than clamped, and the earlier count stays.
    const bool bTaken = pManager && iCount >= 0 && iCount <= QorRaceManager::kMaxAiCars;
    if (bTaken)
        pManager->m_iAiCarCount = static_cast<int>(iCount);
    else
        QMU_LOG(Core::LOG_ERROR, 0, "QorRace.AiCars: %lld AI cars refused (0 to %d)", static_cast<long long>(iCount),
                QorRaceManager::kMaxAiCars);
    lua_pushboolean(L, bTaken ? 1 : 0);
    return 1;
}

int AiDrive(lua_State* L)
{
    // Lua truth applies: a missing argument, nil or false gives the car back to the human, while 0
    // counts as true and hands it to the AI.
    const bool bOn = lua_toboolean(L, 1) != 0;
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    Va2Vehicle* pVehicle = pManager && !pManager->m_aVehicles.empty() ? pManager->m_aVehicles.front() : nullptr;
    // Only a car whose owner carries a virtual controller can change hands; for others the answer
    // is false and nothing happens.
    const bool bHasAI = pVehicle && GameServices::GetComponent<Va2VirtualController>(pVehicle->GetOwner());
    if (bHasAI && bOn)
        Va2RaceManager::HandVehicleToAI(*pVehicle);
    else if (bHasAI)
        Va2RaceManager::HandVehicleToHuman(*pVehicle);
    lua_pushboolean(L, bHasAI ? 1 : 0);
    return 1;
}

} // namespace

namespace QorRaceLua {

void Bind(Core::LuaScript* pLua)
{
    if (!pLua)
        return;
    static const luaL_Reg kFunctions[] = {
        {"LoadStage", &LoadStage}, {"State", &State},         {"Start", &Start},
        {"Time", &Time},           {"Checkpoints", &Checkpoints}, {"CheckpointTime", &CheckpointTime},
        {"Respawns", &Respawns},   {"Replay", &Replay},
        {"ReplayEnded", &ReplayEnded}, {"ExitReplay", &ExitReplay}, {"SaveReplay", &SaveReplay},
        {"UseGhostFile", &UseGhostFile}, {"AiCars", &AiCars}, {"AiDrive", &AiDrive}, {"WeeklyScore", &WeeklyScore}, {nullptr, nullptr},
    };
    lua_State* L = pLua->GetState();
    lua_newtable(L);
    // With a null library name, luaL_register fills the table on top of the stack and stops at the
    // null pair, which must stay last. lua_setglobal then pops the table, leaving the stack
    // balanced.
    luaL_register(L, nullptr, kFunctions);
    lua_setglobal(L, "QorRace");
}

} // namespace QorRaceLua
