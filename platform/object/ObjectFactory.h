#pragma once
// The engine's object factory: creators of component types by name, and the actors of the
// world (made from code, from descriptions of levels and prefabs, from archetypes, by
// cloning), found by name or UID and destroyed with their components.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"

namespace Brenmor::GameServices {

class ObjectFactory {
public:
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusFailed = 0x10000;

    static ObjectFactory* GetInstance();
    // Destroys every actor and creator and starts afresh (tests, engine shut-down).
    static void ResetInstance();

    ObjectFactory() = default;
    ~ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    // Keeps the creator under the name. A name registered again gets the new creator (the
    // old one is deleted, a warning logged) and keeps its place in the order.
    void RegisterComponentIntern(GenericComponentCreator* pCreator, StringId name);
    // Withdraws a registration and deletes its creator; kStatusFailed for an unknown name.
    int UnregisterComponent(StringId name);
    GenericComponentCreator* FindCreator(StringId name) const;
    // Registered names in registration order.
    const std::vector<StringId>& GetRegisteredNames() const { return m_names; }

    // A new component of the named type on the actor (not yet post-initialised). Null, with
    // an error logged, for an unknown type or when the creator fails.
    Component* CreateComponent(Actor& actor, StringId typeName, CreationDesc& desc);
    // Runs PostObjectInit on each component of the actor in order; the first failure is
    // logged and returned, the remaining components still run theirs.
    int PostObjectInitActor(Actor& actor, CreationDesc& desc);

    // A new empty actor. UID 0 gives the next free UID; a UID already in use is replaced
    // by the next free one (logged).
    Actor* CreateActor(StringId name, unsigned long uUID = 0, Actor* pParent = nullptr);
    // An actor with its components, properties and children from a description (a level
    // entry or a prefab). Unknown component types and properties are logged with the file
    // and line of the context and skipped; the rest is still built. A value the property
    // refuses (not finite, or outside what its row requires) leaves the whole actor out:
    // null, logged with the file, line and value.
    Actor* CreateActorFromDesc(const ActorDesc& desc, Actor* pParent = nullptr, SerializationContext* pContext = nullptr);
    // Archetypes: named descriptions actors can be made from. One that is not registered
    // yet is asked of the archetype loader (the engine reads the prefab file the name is
    // the path of) and kept once it loads.
    using ArchetypeLoader = std::function<bool(StringId name, ActorDesc& desc)>;
    void SetArchetypeLoader(ArchetypeLoader loader) { m_archetypeLoader = std::move(loader); }
    void RegisterArchetype(StringId name, const ActorDesc& desc);
    const ActorDesc* FindArchetype(StringId name);
    Actor* CreateActorFromArchetype(StringId archetype, StringId actorName, Actor* pParent = nullptr);
    // The description of a live actor (components with all their values, children).
    ActorDesc DescribeActor(const Actor& actor) const;
    // A copy of the actor with its components, values and children under a new name.
    Actor* CloneActor(const Actor& source, StringId newName, Actor* pParent = nullptr);

    Actor* GetActorByName(StringId name) const;
    Actor* GetActorByUID(unsigned long uUID) const;
    // Destroys the actor with its children and components.
    void DestroyActor(Actor* pActor);
    void DestroyAllActors();
    size_t GetActorCount() const { return m_actors.size(); }
    // Every actor in creation order, by position (null past the end).
    Actor* GetActorAt(size_t uIndex) const { return uIndex < m_actors.size() ? m_actors[uIndex].get() : nullptr; }

    // The components subscribed to a callback kind, for the frame loop: by order value
    // (lower first), equal orders in actor creation order and then component order.
    std::vector<Component*> GetComponentsFor(CallbackType type) const;

    // Bits of the level subsets to load (one special stage's part of a rally level);
    // every bit until a race selects its subset.
    void SetSelectiveLoadMask(uint32_t uMask) { m_uSelectiveLoadMask = uMask; }
    uint32_t GetSelectiveLoadMask() const { return m_uSelectiveLoadMask; }

private:
    unsigned long NextFreeUID();
    Actor* BuildActor(const ActorDesc& desc, Actor* pParent, SerializationContext& context, std::vector<Actor*>& built);

    std::map<StringId, std::unique_ptr<GenericComponentCreator>> m_creators;
    std::vector<StringId> m_names;
    std::vector<std::unique_ptr<Actor>> m_actors; // creation order
    std::map<StringId, ActorDesc> m_archetypes;
    ArchetypeLoader m_archetypeLoader;
    unsigned long m_uNextUID = 1;
    uint32_t m_uSelectiveLoadMask = 0xFFFFFFFFu;
};

} // namespace Brenmor::GameServices
