#pragma once
// Engine types that the object model's interfaces name. Most are passed through untouched
// by the object model itself; their owners (level loading, physics, the editor stand-in)
// give them their contents.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/StringId.h"
#include "platform/math/Matrix34.h"

// Node of the XML tree the engine's own property (de)serialisation works on. Our levels are
// read with RapidXML by the level loader, so no component ever receives one.
struct TiXmlNode;

namespace Brenmor::Game {
class GameContext; // the engine's per-frame context (platform/engine)
}

namespace Brenmor::GameServices {

class Actor;
class Component;

// Where serialised data come from or go to; errors are reported with the file and line.
struct SerializationContext {
    std::string sFile;   // file being read or written, for messages
    int iErrorCount = 0; // errors logged while reading
    int iRefusedCount = 0; // values refused while reading (each also counts as an error)
};

// One property of a serialised component: its exact name and its value as text.
struct PropertyDesc {
    std::string sName;
    std::string sValue;
    int iLine = 0; // line in the source file, 0 when unknown
    StringId file; // the file the value was read from (a prefab's own); empty: the context's file
};

// Serialised form of one component: its type name and the properties it sets, in order.
struct ComponentDesc {
    StringId typeName;
    std::vector<PropertyDesc> properties;
    int iLine = 0;
};

// Serialised form of an actor with its components and children (a level entry, a prefab
// or an archetype).
struct ActorDesc {
    StringId name;
    unsigned long uUID = 0; // 0: the factory gives the next free UID
    uint32_t uFlags = 0;
    Math::Matrix34 localTransform;
    std::vector<ComponentDesc> components;
    std::vector<ActorDesc> children;
    int iLine = 0;
};

// What a creator and a component's post-initialisation get besides the actor: the
// description the component was made from (null for components made in code) and the
// serialisation context of the file being read (null likewise).
struct CreationDesc {
    const ActorDesc* pActorDesc = nullptr;
    const ComponentDesc* pComponentDesc = nullptr;
    SerializationContext* pContext = nullptr;
};

// Engine events, physics reports, views and editor picks: defined by their owners.
struct Event;
struct CollisionInfo;
struct TriggerInfo;
struct ViewContext;
struct PickedActor;

// Kinds of per-frame callbacks a component subscribes to with RegisterCallback.
enum CallbackType : uint32_t {
    CALLBACK_MANAGE = 0,
    CALLBACK_POST_MANAGE,
    CALLBACK_POST_UPDATE,
    CALLBACK_BEFORE_PHYSICS_STEP,
    CALLBACK_AFTER_PHYSICS_STEP,
    CALLBACK_RENDER_DEBUG,
    CALLBACK_EVENT,
    CALLBACK_COLLISION_PHYSICS,
    CALLBACK_TRIGGER_PHYSICS,
    CALLBACK_COLLISION_GAMEPLAY,
    CALLBACK_COUNT
};

} // namespace Brenmor::GameServices
