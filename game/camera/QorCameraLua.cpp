/*
 * Gives Lua scripts a read-only look at the engine camera and the car it follows. Bind stores the
 * functions in one global table, and each function fetches the camera or the camera-mode manager
 * anew when a script calls it, so nothing is kept between calls. A function pushes its results on
 * the Lua stack and returns how many there are. Where the manager, mode or car it tests for is
 * absent, it pushes nil instead.
 */
#include "game/camera/QorCameraLua.h"

#include <lua.hpp>

#include "game/camera/QorGameCameraViews.h"
#include "platform/camera/QMUCamera.h"
#include "platform/engine/GameContext.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

constexpr float kRadToDeg = 57.29578f;

QMUCamera* Camera() { return QMUCamera::GetInstance(0); }

Va2Vehicle* Followed()
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    return pCameras ? pCameras->GetTargetVehicle() : nullptr;
}

// The returned count tells Lua how many stack values are results, so it must match the pushes; x
// goes first because the script receives them in push order.
int PushVector(lua_State* L, const Math::Vector3& v)
{
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
    return 3;
}

int Mode(lua_State* L)
{
    const QMUCameraMode* pMode = Camera() ? Camera()->GetActiveMode() : nullptr;
    if (pMode)
        lua_pushstring(L, pMode->GetName().c_str());
    else
        lua_pushnil(L);
    return 1;
}

int Slot(lua_State* L)
{
    if (const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
        lua_pushinteger(L, pCameras->GetCurrentModeIndex());
    else
        lua_pushnil(L);
    return 1;
}

int Position(lua_State* L) { return PushVector(L, Camera()->GetMatrix().translation); }

// The camera looks along its -Z axis.
int Forward(lua_State* L) { return PushVector(L, Camera()->GetMatrix().zAxis * -1.f); }

int Fov(lua_State* L)
{
    // The camera keeps radians: 1.0472 comes out as 60.
    lua_pushnumber(L, Camera()->GetFov() * kRadToDeg);
    return 1;
}

int View(lua_State* L)
{
    Va2Vehicle* pCar = Followed();
    auto* pViews = pCar ? GameServices::GetComponent<QorGameCameraViews>(pCar->GetOwner()) : nullptr;
    if (!pCar) {
        lua_pushnil(L);
        return 1;
    }
    QorGameCameraViewId view;
    // No views component and no current entry both give eGameCameraUndef here, which is reported
    // as Follow.
    const int iView = pViews ? pViews->GetCurrentViewId() : QorGameCameraViewId::eGameCameraUndef;
    view.SetValue(iView == QorGameCameraViewId::eGameCameraUndef ? QorGameCameraViewId::Follow : iView);
    lua_pushstring(L, view.GetName());
    return 1;
}

int ChaseSetup(lua_State* L)
{
    if (const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
        lua_pushinteger(L, pCameras->GetViewCameraIndex());
    else
        lua_pushnil(L);
    return 1;
}

int TargetDistance(lua_State* L)
{
    const Va2Vehicle* pCar = Followed();
    if (!pCar || !pCar->GetOwner()) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, (Camera()->GetMatrix().translation - pCar->GetOwner()->GetPos()).Length());
    return 1;
}

int TimeFactor(lua_State* L)
{
    lua_pushnumber(L, QMUGameContext::GetTimeFactor());
    return 1;
}

} // namespace

namespace QorCameraLua {

void Bind(Core::LuaScript* pLua)
{
    if (!pLua)
        return;
    static const luaL_Reg kFunctions[] = {
        {"Mode", &Mode}, {"Slot", &Slot}, {"Position", &Position}, {"Forward", &Forward}, {"Fov", &Fov},
        {"View", &View}, {"ChaseSetup", &ChaseSetup}, {"TargetDistance", &TargetDistance}, {"TimeFactor", &TimeFactor}, {nullptr, nullptr},
    };
    lua_State* L = pLua->GetState();
    lua_newtable(L);
    // With a null name, luaL_register fills the table on top of the stack and leaves it there for
    // lua_setglobal to pop; the null pair ends the list.
    luaL_register(L, nullptr, kFunctions);
    lua_setglobal(L, "QorCamera");
}

} // namespace QorCameraLua
