#include "game/race/QorDriveLineLua.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/race/QorCarMonitor.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/world/QorTunnel.h"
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
constexpr float kPi = 3.14159265f;

// Driving events of the player's car, as the input files name them.
constexpr uint32_t kEventAccelerate = 100;
constexpr uint32_t kEventBrake = 101;
constexpr uint32_t kEventSteerLeft = 102;
constexpr uint32_t kEventSteerRight = 103;

const GameServices::CatmullSpline* RouteLine()
{
    const Va2MultiPath* pRoute = FindFirstVa2MultiPath();
    const Va2MultiPathSection* pSection = pRoute ? pRoute->GetSection(0) : nullptr;
    const Va2FastPath* pPath = pSection ? pSection->GetPath() : nullptr;
    const GameServices::CatmullSpline* pLine = pPath ? pPath->GetSpline() : nullptr;
    return pLine && pLine->GetSegmentCount() > 0 ? pLine : nullptr;
}

// Plan heading (rad) of a direction.
float Heading(const Math::Vector3& v) { return std::atan2(v.y, v.x); }

float Wrap(float fAngle)
{
    while (fAngle > kPi)
        fAngle -= 2.f * kPi;
    while (fAngle < -kPi)
        fAngle += 2.f * kPi;
    return fAngle;
}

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

float LineHeadingAt(const GameServices::CatmullSpline& line, float fDistance)
{
    return Heading(line.GetDirectionAtDistance(fDistance));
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
    const float fLength = pLine->GetLength();
    const float fFrom = std::clamp(static_cast<float>(luaL_checknumber(L, 1)), 0.f, fLength);
    // clamp: a span longer than any corner a script plans for would only cost time
    const float fTo = std::clamp(static_cast<float>(luaL_checknumber(L, 2)), fFrom, std::min(fLength, fFrom + kMaxAhead));
    // summed over 2 m steps, so that a hairpin's half turn is not folded back by the wrap
    float fTurn = 0.f;
    float fPrevious = LineHeadingAt(*pLine, fFrom);
    for (float d = fFrom + 2.f; d <= fTo + 1e-3f; d += 2.f) {
        const float fHeading = LineHeadingAt(*pLine, d);
        fTurn += Wrap(fHeading - fPrevious);
        fPrevious = fHeading;
    }
    lua_pushnumber(L, fTurn);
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
        {"Read", &Read}, {"Aim", &Aim}, {"Turn", &Turn}, {"Length", &Length}, {"DistanceAt", &DistanceAt},
        {"Frame", &Frame}, {"Drive", &Drive}, {nullptr, nullptr},
    };
    lua_State* L = pLua->GetState();
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    lua_setglobal(L, "QorDriveLine");
}

} // namespace QorDriveLineLua
