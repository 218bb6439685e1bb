#pragma once
// Creators make components of one registered type by name. The factory owns them once
// registered. RegisterComponent<T> hands T's creator to the factory and publishes T's Lua
// metatable (with T's property table built first).
#include <new>

#include "platform/object/Component.h"

struct lua_State;

namespace Brenmor::GameServices {

class ObjectFactory;

class GenericComponentCreator {
public:
    virtual ~GenericComponentCreator() = default;
    virtual StringId GetTypeName() const = 0;
    virtual const Core::TYPE_INFO* GetTypeInfo() const = 0;
    // A new component for the actor, or null when no memory is obtained.
    virtual Component* Create(Actor& actor, CreationDesc& desc) = 0;
};

// The plain creator: T's constructor with the actor and the description. A type that sets
// up its object differently passes a creator of its own to RegisterComponent<T, Creator>.
template <typename T>
class ComponentCreator : public GenericComponentCreator {
public:
    StringId GetTypeName() const override { return GetTypeInfo()->GetTypeName(); }
    const Core::TYPE_INFO* GetTypeInfo() const override { return Core::TypeInfoTraits<T>::GetTypeInfo(); }
    Component* Create(Actor& actor, CreationDesc& desc) override { return new (std::nothrow) T(actor, desc); }
};

// Builds and publishes the Lua metatable "<LiteTypeName>_mt" of a type whose property
// table is built (see ComponentLua.h).
void PublishComponentMetatable(lua_State* L, const Core::TYPE_INFO* pType);
// The Lua state metatables go to: the engine's script host, unless a state was set here
// (tests); setting null goes back to the host.
lua_State* GetComponentLuaState();
void SetComponentLuaState(lua_State* L);
// The state set with SetComponentLuaState, or null when the host's state is used. Save
// and restore this one: the host's state may be replaced while the override is null.
lua_State* GetComponentLuaStateOverride();

template <typename T>
void RegisterComponentMetatable(lua_State* L)
{
    T::RegisterMembers(); // a type without rows of its own builds its parent's table
    if (L)
        PublishComponentMetatable(L, Core::TypeInfoTraits<T>::GetTypeInfo());
}

void RegisterComponentIntern(ObjectFactory* pFactory, GenericComponentCreator* pCreator, StringId name);

template <typename T, typename Creator = ComponentCreator<T>>
void RegisterComponent(ObjectFactory* pFactory)
{
    GenericComponentCreator* pCreator = new Creator();
    const Core::TYPE_INFO* pType = Core::TypeInfoTraits<T>::GetTypeInfo();
    RegisterComponentIntern(pFactory, pCreator, pType->GetTypeName());
    RegisterComponentMetatable<T>(GetComponentLuaState());
}

} // namespace Brenmor::GameServices
