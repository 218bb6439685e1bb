#include "game/race/QorDriveLineLua.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "game/race/QorCarMonitor.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorLineLookAhead.h"
#include "game/race/QorRouteLookup.h"
#include "platform/engine/GameContext.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/CatmullSpline.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

constexpr float kMaxAhead = 200.f; // m: further ahead than any corner a script plans for

// Driving events of the player's car, as the input files name them.
constexpr uint32_t kEventAccelerate = 100;
constexpr uint32_t kEventBrake = 101;
constexpr uint32_t kEventSteerLeft = 102;
constexpr uint32_t kEventSteerRight = 103;

const GameServices::CatmullSpline* RouteLine()
{
    // a drive asks for the line at every reading, several times a frame
    static QorRouteLookup s_route;
    const Va2MultiPath* pRoute = s_route.Find();
    const Va2MultiPathSection* pSection = pRoute ? pRoute->GetSection(0) : nullptr;
    const Va2FastPath* pPath = pSection ? pSection->GetPath() : nullptr;
    const GameServices::CatmullSpline* pLine = pPath ? pPath->GetSpline() : nullptr;
    return pLine && pLine->GetSegmentCount() > 0 ? pLine : nullptr;
}

// Plan heading (rad) of a direction.
float Heading(const Math::Vector3& v) { return std::atan2(v.y, v.x); }

using QorLineLookAhead::Wrap;

// The player's car on the route: its state, where it projects and the car's nose heading.
struct CarOnLine {
    QorCarState state;
    const GameServices::CatmullSpline* pLine = nullptr;
    float fDistance = 0.f; // m along the line
    float fNose = 0.f;     // rad, plan heading of the car's forward axis (its local -Y)
};

// The player's car, also while its AI driver has it (the race's first car).
const VA2VehicleSDK* PlayersCar()
{
    if (const VA2VehicleSDK* pCar = QorDrivingInputHandler::FindPlayerCar())
        return pCar;
    const Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance;
    const Va2Vehicle* pFirst = pManager && !pManager->m_aVehicles.empty() ? pManager->m_aVehicles.front() : nullptr;
    return pFirst && pFirst->m_pVehicleSDK && pFirst->m_pVehicleSDK->m_pVehicle ? pFirst->m_pVehicleSDK : nullptr;
}

// A script asks several times a frame where the car is: the car's tracker answers a position
// it already projected this frame (the race and the HUD asked first) without a new search.
bool Locate(CarOnLine& out)
{
    const VA2VehicleSDK* pCar = PlayersCar();
    out.pLine = RouteLine();
    if (!pCar || !out.pLine || !QorCarMonitor::ReadState(*pCar, out.state))
        return false;
    const Va2Vehicle* pVehicle = nullptr;
    if (const Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance)
        for (const Va2Vehicle* pRaced : pManager->m_aVehicles)
            if (pRaced && pRaced->m_pVehicleSDK == pCar)
                pVehicle = pRaced;
    out.fDistance = pVehicle ? pVehicle->GetLineTracker().Project(*out.pLine, out.state.vPosition).fDistance
                             : out.pLine->GetPositionOnSpline(out.state.vPosition).fDistance;
    out.fNose = Heading(out.state.rotation.Rotate(Math::Vector3(0.f, -1.f, 0.f)));
    return true;
}

int Read(lua_State* L)
{
    CarOnLine car;
    if (!Locate(car)) {
        lua_pushnil(L);
        return 1;
    }
    Math::Vector3 point, direction;
    car.pLine->GetPosDirAtDistance(car.fDistance, point, direction);
    const float dx = car.state.vPosition.x - point.x, dy = car.state.vPosition.y - point.y;
    const float fLateral = direction.x * dy - direction.y * dx; // + left of the line
    lua_pushnumber(L, car.fDistance);
    lua_pushnumber(L, fLateral);
    lua_pushnumber(L, Wrap(car.fNose - Heading(direction)));
    lua_pushnumber(L, car.state.fForwardSpeed);
    return 4;
}

int Aim(lua_State* L)
{
    const float fAhead = std::clamp(static_cast<float>(luaL_checknumber(L, 1)), 0.f, kMaxAhead);
    CarOnLine car;
    if (!Locate(car)) {
        lua_pushnil(L);
        return 1;
    }
    Math::Vector3 target, direction;
    car.pLine->GetPosDirAtDistance(car.fDistance + fAhead, target, direction);
    const Math::Vector3 to(target.x - car.state.vPosition.x, target.y - car.state.vPosition.y, 0.f);
    lua_pushnumber(L, Wrap(Heading(to) - car.fNose));
    return 1;
}

int Turn(lua_State* L)
{
    const GameServices::CatmullSpline* pLine = RouteLine();
    if (!pLine) {
        lua_pushnil(L);
        return 1;
    }
    const double dFrom = luaL_checknumber(L, 1);
    lua_pushnumber(L, QorLineLookAhead::Turn(*pLine, dFrom, luaL_checknumber(L, 2)));
    return 1;
}

// A number field of the plan table at iTable; a missing or other value is an error.
double PlanNumber(lua_State* L, const char* pWho, int iTable, const char* pField)
{
    lua_getfield(L, iTable, pField);
    if (lua_type(L, -1) != LUA_TNUMBER)
        luaL_error(L, "%s: plan.%s is not a number", pWho, pField);
    const double d = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return d;
}

// Entry i (from 1) of the list at iList: a table of iCount numbers, else an error.
void ListEntry(lua_State* L, const char* pWho, int iList, int i, const char* pField, double* pOut, int iCount)
{
    lua_rawgeti(L, iList, i);
    if (!lua_istable(L, -1))
        luaL_error(L, "%s: plan.%s[%d] is not a table", pWho, pField, i);
    for (int k = 0; k < iCount; ++k) {
        lua_rawgeti(L, -1, k + 1);
        if (lua_type(L, -1) != LUA_TNUMBER)
            luaL_error(L, "%s: plan.%s[%d][%d] is not a number", pWho, pField, i, k + 1);
        pOut[k] = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// The entries 1, 2, ... of the list field up to the first nil (as ipairs walks it): its count.
int ListCount(lua_State* L, const char* pWho, int iList, const char* pField, int iMax)
{
    int iCount = 0;
    for (;;) {
        lua_rawgeti(L, iList, iCount + 1);
        const bool bEnd = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (bEnd)
            return iCount;
        // bounded: a plan is a handful of stretches, and its work is bounded with them
        if (++iCount > iMax)
            luaL_error(L, "%s: plan.%s has more than %d entries", pWho, pField, iMax);
    }
}

// pWho: the function the script called, for its errors
void ReadPlan(lua_State* L, const char* pWho, int iTable, QorLineLookAhead::Plan& plan)
{
    using QorLineLookAhead::Plan;
    plan.dLook = PlanNumber(L, pWho, iTable, "Look");
    plan.dStep = PlanNumber(L, pWho, iTable, "Step");
    plan.dSpan = PlanNumber(L, pWho, iTable, "Span");
    plan.dTopSpeed = PlanNumber(L, pWho, iTable, "TopSpeed");
    plan.dMinBend = PlanNumber(L, pWho, iTable, "MinBend");
    plan.dUseOfGrip = PlanNumber(L, pWho, iTable, "UseOfGrip");
    plan.dBraking = PlanNumber(L, pWho, iTable, "Braking");
    plan.dG = PlanNumber(L, pWho, iTable, "G");
    plan.dReaction = PlanNumber(L, pWho, iTable, "Reaction");
    // bounded: the looks are the plan's work, a few hundred at most
    if (!(plan.dLook >= 0.0 && plan.dLook <= Plan::kMaxLooks) || !(plan.dStep > 0.0) ||
        !(plan.dLook / plan.dStep <= Plan::kMaxLooks))
        luaL_error(L, "%s: plan.Look must be 0..%d m and plan.Step > 0 m, %d looks at most", pWho,
                   static_cast<int>(Plan::kMaxLooks), static_cast<int>(Plan::kMaxLooks));

    lua_getfield(L, iTable, "Surfaces");
    const int iSurfaces = lua_gettop(L);
    if (!lua_istable(L, iSurfaces))
        luaL_error(L, "%s: plan.Surfaces is not a table", pWho);
    plan.iSurfaces = ListCount(L, pWho, iSurfaces, "Surfaces", Plan::kMaxSurfaces);
    if (plan.iSurfaces == 0)
        luaL_error(L, "%s: plan.Surfaces is empty", pWho);
    for (int i = 0; i < plan.iSurfaces; ++i) {
        double values[2];
        ListEntry(L, pWho, iSurfaces, i + 1, "Surfaces", values, 2);
        plan.surfaces[static_cast<size_t>(i)] = {values[0], values[1]};
    }
    lua_pop(L, 1);

    lua_getfield(L, iTable, "Limits");
    const int iLimits = lua_gettop(L);
    if (!lua_istable(L, iLimits))
        luaL_error(L, "%s: plan.Limits is not a table", pWho);
    plan.iLimits = ListCount(L, pWho, iLimits, "Limits", Plan::kMaxLimits);
    for (int i = 0; i < plan.iLimits; ++i) {
        double values[3];
        ListEntry(L, pWho, iLimits, i + 1, "Limits", values, 3);
        plan.limits[static_cast<size_t>(i)] = {values[0], values[1], values[2]};
    }
    lua_pop(L, 1);
}

int SpeedAhead(lua_State* L)
{
    const double d = luaL_checknumber(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    QorLineLookAhead::Plan plan;
    ReadPlan(L, "QorDriveLine.SpeedAhead", 2, plan);
    lua_pushnumber(L, QorLineLookAhead::SpeedAhead(plan, RouteLine(), d));
    return 1;
}

// The function LookAhead hands out: SpeedAhead at its argument with the plan it keeps.
int LookAheadAt(lua_State* L)
{
    const auto* pPlan = static_cast<const QorLineLookAhead::Plan*>(lua_touserdata(L, lua_upvalueindex(1)));
    const double d = luaL_checknumber(L, 1);
    lua_pushnumber(L, QorLineLookAhead::SpeedAhead(*pPlan, RouteLine(), d));
    return 1;
}

// A drive asks for the speed ahead ten times a second with a plan it never changes: the plan
// is read (and checked) once, kept in the function's upvalue.
int LookAhead(lua_State* L)
{
    static_assert(std::is_trivially_copyable_v<QorLineLookAhead::Plan> &&
                      std::is_trivially_destructible_v<QorLineLookAhead::Plan>,
                  "a plan lives in a Lua userdata, which runs no destructor");
    static_assert(alignof(QorLineLookAhead::Plan) <= alignof(double), "Lua aligns a userdata as a double");
    luaL_checktype(L, 1, LUA_TTABLE);
    QorLineLookAhead::Plan plan;
    ReadPlan(L, "QorDriveLine.LookAhead", 1, plan);
    void* pKept = lua_newuserdata(L, sizeof(QorLineLookAhead::Plan));
    std::memcpy(pKept, &plan, sizeof plan);
    lua_pushcclosure(L, &LookAheadAt, 1);
    return 1;
}

int Length(lua_State* L)
{
    const GameServices::CatmullSpline* pLine = RouteLine();
    lua_pushnumber(L, pLine ? pLine->GetLength() : 0.f);
    return 1;
}

int DistanceAt(lua_State* L)
{
    const Math::Vector3 point(static_cast<float>(luaL_checknumber(L, 1)), static_cast<float>(luaL_checknumber(L, 2)),
                              static_cast<float>(luaL_checknumber(L, 3)));
    const GameServices::CatmullSpline* pLine = RouteLine();
    if (!pLine) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, pLine->GetPositionOnSpline(point).fDistance);
    return 1;
}

int Frame(lua_State* L)
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    lua_pushnumber(L, pContext ? static_cast<double>(pContext->GetFrameIndex()) : 0.0);
    return 1;
}

int32_t EventValue(double dFraction, double dMin)
{
    const double d = std::clamp(dFraction, dMin, 1.0); // clamp: a script's value may run past full travel
    return static_cast<int32_t>(std::lround(d * Input::kEventScale));
}

int Drive(lua_State* L)
{
    const double dThrottle = luaL_checknumber(L, 1);
    const double dBrake = luaL_checknumber(L, 2);
    const double dSteer = luaL_checknumber(L, 3);
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    if (!pInput)
        return 0;
    pInput->InjectEvent(kEventAccelerate, EventValue(dThrottle, 0.0));
    pInput->InjectEvent(kEventBrake, EventValue(dBrake, 0.0));
    const int32_t iSteer = EventValue(dSteer, -1.0);
    pInput->InjectEvent(kEventSteerLeft, iSteer > 0 ? iSteer : 0);
    pInput->InjectEvent(kEventSteerRight, iSteer < 0 ? -iSteer : 0);
    return 0;
}

} // namespace

namespace QorDriveLineLua {

void Bind(Core::LuaScript* pLua)
{
    if (!pLua)
        return;
    static const luaL_Reg kFunctions[] = {
        {"Read", &Read},     {"Aim", &Aim},     {"Turn", &Turn},   {"SpeedAhead", &SpeedAhead},
        {"LookAhead", &LookAhead},   {"Length", &Length}, {"DistanceAt", &DistanceAt}, {"Frame", &Frame},
        {"Drive", &Drive},   {nullptr, nullptr},
    };
    lua_State* L = pLua->GetState();
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    lua_setglobal(L, "QorDriveLine");
}

} // namespace QorDriveLineLua
