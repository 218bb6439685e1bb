/*
 * Lets Lua scripts reach components through small userdata handles. PushComponent makes a handle
 * and attaches a metatable found in the Lua globals; a method called on that handle lands in one
 * of the C functions here, which turns the stored id back into a component through
 * Component::FindByHandleId before touching it. GetValue and SetValue then look up the named
 * member in the component's property table and pass the value across. Metatables come from
 * PublishComponentMetatable, so a type's table should be published before its components are
 * pushed, or an ancestor's table is used instead.
 */
#include "platform/object/ComponentLua.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/MemberMap.h"
#include "platform/object/MemberRange.h"
#include "platform/object/Actor.h"

namespace Brenmor::GameServices {
namespace {

constexpr uint32_t kHandleMagic = 0x434F4D50; // marks our component handles among userdata

// The payload of a handle. It holds no reference, so a script keeping one does not keep the
// component alive, and Lua can collect it without a finalizer.
struct ComponentHandle {
    uint32_t uMagic;
    uint32_t uHandleId;
};

lua_State* s_pLuaState = nullptr;

const ComponentHandle* ToHandle(lua_State* L, int iIndex)
{
    // The size is compared before the magic is read, so a smaller userdata of another library is
    // not read past its end. Light userdata has a Lua type of its own and fails the first test.
    if (lua_type(L, iIndex) != LUA_TUSERDATA || lua_objlen(L, iIndex) != sizeof(ComponentHandle))
        return nullptr;
    auto pHandle = static_cast<const ComponentHandle*>(lua_touserdata(L, iIndex));
    return pHandle->uMagic == kHandleMagic ? pHandle : nullptr;
}

// The live component behind argument 1, or null with the error logged.
Component* SelfOrLog(lua_State* L, const char* pFunction)
{
    const ComponentHandle* pHandle = ToHandle(L, 1);
    if (!pHandle) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s: the first argument is not a component (call it as comp:%s(...))", pFunction,
                pFunction);
        return nullptr;
    }
    Component* pComponent = Component::FindByHandleId(pHandle->uHandleId);
    if (!pComponent)
        QMU_LOG(Core::LOG_ERROR, 0, "%s: component handle %u is dead (its component was destroyed)", pFunction,
                pHandle->uHandleId);
    return pComponent;
}

// Reads argument 2. The type test is strict because lua_tolstring would also accept a number and
// convert it in place on the stack.
bool NameArgument(lua_State* L, const char* pFunction, StringId& name)
{
    if (lua_type(L, 2) != LUA_TSTRING) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s: the property name must be a string", pFunction);
        return false;
    }
    size_t uLength = 0;
    const char* p = lua_tolstring(L, 2, &uLength);
    name = StringId(std::string_view(p, uLength));
    return true;
}

// Returning 0 results, as for a dead handle, reads as nil in a Lua expression.
int LuaGetTypeName(lua_State* L)
{
    Component* pComponent = SelfOrLog(L, "GetTypeName");
    if (!pComponent)
        return 0;
    lua_pushstring(L, pComponent->GetTypeInfo()->GetTypeName().c_str());
    return 1;
}

int LuaGetOwnerName(lua_State* L)
{
    Component* pComponent = SelfOrLog(L, "GetOwnerName");
    if (!pComponent || !pComponent->GetOwner())
        return 0;
    lua_pushstring(L, pComponent->GetOwner()->GetName().c_str());
    return 1;
}

// Asking whether a handle is alive is no error.
int LuaIsValid(lua_State* L)
{
    const ComponentHandle* pHandle = ToHandle(L, 1);
    lua_pushboolean(L, pHandle && Component::FindByHandleId(pHandle->uHandleId) ? 1 : 0);
    return 1;
}

int LuaGetActorComponent(lua_State* L)
{
    // Numbers pass here too, since lua_tostring converts them; nil, tables and other values give
    // null and end in the error below.
    const char* pActor = lua_tostring(L, 1);
    const char* pType = lua_tostring(L, 2);
    if (!pActor || !pType) {
        QMU_LOG(Core::LOG_ERROR, 0, "GetActorComponent: expects an actor name and a component type name");
        return 0;
    }
    const StringId actorName(pActor);
    Actor* pOwner = nullptr;
    // The first actor in list order wins when several share the name. An unknown actor or type
    // gives no result and logs nothing.
    for (Actor* p : Actor::GetActorList()) {
        if (p->GetName() == actorName) {
            pOwner = p;
            break;
        }
    }
    Component* pComponent = pOwner ? pOwner->GetComponentByTypeName(StringId(pType)) : nullptr;
    if (!pComponent)
        return 0;
    PushComponent(L, pComponent);
    return 1;
}

// Pushes the global metatable of the type or of its nearest ancestor; false when none.
bool PushMetatableOf(lua_State* L, const Core::TYPE_INFO* pType)
{
    // Each miss pops the value it fetched, so a false return leaves the stack as it was, while a
    // true return leaves one table on top.
    for (; pType; pType = pType->GetParent()) {
        std::string name = std::string(pType->GetLiteTypeName().View()) + "_mt";
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
        if (lua_istable(L, -1))
            return true;
        lua_pop(L, 1);
    }
    return false;
}

} // namespace

namespace LuaBinding {

int MemberGetter(lua_State* L)
{
    Component* pComponent = SelfOrLog(L, "GetValue");
    StringId name;
    if (!pComponent || !NameArgument(L, "GetValue", name))
        return 0;
    const Core::MemberTraitsInterface* pMember = pComponent->FindMember(name);
    // A member that holds no value is reported just like an unknown name.
    if (!pMember || !pMember->IsValue()) {
        QMU_LOG(Core::LOG_ERROR, 0, "GetValue: %s has no property \"%s\"",
                pComponent->GetTypeInfo()->GetTypeName().c_str(), name.c_str());
        return 0;
    }
    return pMember->PushToLua(*pComponent, L) ? 1 : 0;
}

// Every path returns one boolean, so a script can test the result even when the handle is dead or
// the name is not a string.
int MemberSetter(lua_State* L)
{
    Component* pComponent = SelfOrLog(L, "SetValue");
    StringId name;
    if (!pComponent || !NameArgument(L, "SetValue", name)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const Core::MemberTraitsInterface* pMember = pComponent->FindMember(name);
    const char* pType = pComponent->GetTypeInfo()->GetTypeName().c_str();
    bool bOk = false;
    if (!pMember || pMember->GetAccess() == Core::MemberAccess::Category) {
        QMU_LOG(Core::LOG_ERROR, 0, "SetValue: %s has no property \"%s\"", pType, name.c_str());
    } else if (pMember->GetAccess() == Core::MemberAccess::Callback) {
        // A callback row runs without looking at argument 3, so comp:SetValue("Name") is enough to
        // fire it. This case must stay ahead of the write below.
        pMember->Invoke(*pComponent);
        bOk = true;
    } else if (const int iStatus = Core::WriteMemberFromLua(*pMember, *pComponent, L, 3);
               iStatus == Core::kMemberStatusRefused) {
        // refused for its range, and told why
    } else if (iStatus != Core::MemberRegistry::kStatusOk) {
        QMU_LOG(Core::LOG_ERROR, 0, "SetValue: value of type %s does not fit property \"%s\" (%s) of %s",
                luaL_typename(L, 3), name.c_str(), Core::GetValueKindName(pMember->GetValueKind()), pType);
    } else {
        bOk = true;
    }
    lua_pushboolean(L, bOk ? 1 : 0);
    return 1;
}

} // namespace LuaBinding

// Expects the table to fill on top of the stack. Each pushed function sits at -1, which puts the
// table at -2, and lua_setfield pops the function, so the table is on top again at the end.
void Component::RegisterScriptFunction(lua_State* L)
{
    lua_pushcclosure(L, LuaGetTypeName, 0);
    lua_setfield(L, -2, "GetTypeName");
    lua_pushcclosure(L, LuaGetOwnerName, 0);
    lua_setfield(L, -2, "GetOwnerName");
    lua_pushcclosure(L, LuaIsValid, 0);
    lua_setfield(L, -2, "IsValid");
}

lua_State* GetComponentLuaState()
{
    // The host's state is asked for on each call rather than cached here, so a replaced state is
    // picked up.
    return s_pLuaState ? s_pLuaState : Core::LuaScript::GetInstance()->GetState();
}
void SetComponentLuaState(lua_State* L) { s_pLuaState = L; }
lua_State* GetComponentLuaStateOverride() { return s_pLuaState; }

// Leaves the stack as it found it. Publishing a type again replaces the global with a new table,
// while handles pushed earlier keep the old one.
void PublishComponentMetatable(lua_State* L, const Core::TYPE_INFO* pType)
{
    char name[256];
    // The name buffer holds a lite name of at most 252 characters and the suffix.
    std::snprintf(name, sizeof(name), "%.252s_mt", pType->GetLiteTypeName().c_str());
    lua_createtable(L, 0, 0);
    const int iTable = lua_gettop(L);
    lua_pushvalue(L, iTable);
    // With the table as its own "__index", a lookup such as comp:GetValue on the userdata finds
    // the functions stored in this same table.
    lua_setfield(L, iTable, "__index");
    lua_pushcclosure(L, LuaBinding::MemberGetter, 0);
    lua_setfield(L, -2, "GetValue");
    lua_pushcclosure(L, LuaBinding::MemberSetter, 0);
    lua_setfield(L, -2, "SetValue");
    Component::RegisterScriptFunction(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

void PushComponent(lua_State* L, Component* pComponent)
{
    if (!pComponent) {
        lua_pushnil(L);
        return;
    }
    auto pHandle = static_cast<ComponentHandle*>(lua_newuserdata(L, sizeof(ComponentHandle)));
    // lua_newuserdata returns uninitialised memory, so both fields are set before the handle can
    // reach a script.
    pHandle->uMagic = kHandleMagic;
    pHandle->uHandleId = pComponent->GetHandleId();
    if (!PushMetatableOf(L, pComponent->GetTypeInfo())) {
        // A type never registered: the plain component table serves it.
        PublishComponentMetatable(L, Component::GetStaticTypeInfo());
        // The failed lookup pushed nothing, so this second one supplies the table that
        // lua_setmetatable takes from the top, with the userdata just below it.
        PushMetatableOf(L, Component::GetStaticTypeInfo());
    }
    lua_setmetatable(L, -2);
}

// Logs nothing, so a caller can probe a slot of any type and handle null itself.
Component* ToComponent(lua_State* L, int iIndex)
{
    const ComponentHandle* pHandle = ToHandle(L, iIndex);
    return pHandle ? Component::FindByHandleId(pHandle->uHandleId) : nullptr;
}

void RegisterObjectLuaFunctions(lua_State* L)
{
    lua_pushcclosure(L, LuaGetActorComponent, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "GetActorComponent");
}

} // namespace Brenmor::GameServices
