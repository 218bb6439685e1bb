#pragma once
// Lua access to components. Every registered type has a global metatable named after its
// lite type name with "_mt" appended, whose "__index" is itself and which offers
//   comp:GetValue("Property name")          -> the value (nil for an unknown name)
//   comp:SetValue("Property name", value)   -> true when stored (a callback member runs)
//   comp:GetTypeName(), comp:GetOwnerName(), comp:IsValid()
// Values follow ValueText.h: numbers, booleans, strings; vectors and colours as tables
// {x=, y=, z=} / {r=, g=, b=, a=} (arrays accepted); lists as arrays; enumerations,
// entity links and resources as names.
//
// A Lua handle holds the component's handle id, not its address: once the component is
// destroyed the handle is dead, and a call through it logs an error and returns nil.
#include <cstdint>

#include "platform/object/ComponentCreator.h"

struct lua_State;

namespace Brenmor::GameServices {

namespace LuaBinding {
int MemberGetter(lua_State* L);
int MemberSetter(lua_State* L);
} // namespace LuaBinding

// Pushes a handle for the component (nil for null) with its type's metatable (the nearest
// ancestor's when the type has none of its own).
void PushComponent(lua_State* L, Component* pComponent);
// The live component a stack slot's handle stands for; null for a dead handle or another
// value.
Component* ToComponent(lua_State* L, int iIndex);

// Publishes the global "GetActorComponent(actorName, typeName)" (a handle or nil).
void RegisterObjectLuaFunctions(lua_State* L);

} // namespace Brenmor::GameServices
