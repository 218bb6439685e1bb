#pragma once
// An entity of the world: a name, a unique id, flags, a place in the actor tree, a local
// transform relative to its parent (Z up) and the components it carries. Actors are made
// and destroyed by the ObjectFactory, which owns them; every live actor is also in the
// global actor list, in creation order.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Component.h"

namespace Brenmor::Graphics {
class GraphNode;
}
namespace Brenmor::Game {
class GameContext;
}

namespace Brenmor::GameServices {

class Actor {
public:
    enum ActorFlags : uint32_t {
        ACTOR_FLAG_NONE = 0,
        ACTOR_FLAG_DYNAMIC = 0x1, // one of its components wants a moving physics body
        ACTOR_FLAG_HIDDEN = 0x2,
        ACTOR_FLAG_FROM_PREFAB = 0x4,
        // Made while a level runs and not started yet: the frame loop passes it by until
        // whoever made it clears the flag and starts it.
        ACTOR_FLAG_NOT_STARTED = 0x40,
    };

    Actor(StringId name, unsigned long uUID);
    ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    StringId GetName() const { return m_name; }
    void SetName(StringId name) { m_name = name; }
    unsigned long GetUID() const { return m_uUID; }
    // Changes the UID and tells every component (OnUIDChanged with the old one).
    void SetUID(unsigned long uUID);

    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t uFlags)
    {
        NoteFlagsChanging(m_uFlags ^ uFlags);
        m_uFlags = uFlags;
    }
    void AddFlags(uint32_t uFlags)
    {
        NoteFlagsChanging(uFlags);
        m_uFlags |= uFlags;
    }
    void RemoveFlags(uint32_t uFlags)
    {
        NoteFlagsChanging(uFlags);
        m_uFlags &= ~uFlags;
    }
    bool HasFlags(uint32_t uFlags) const { return (m_uFlags & uFlags) == uFlags; }
    // A static actor is one the engine may treat as never moving (level scenery); code that
    // hangs moving things under an actor makes it non-static. Headless: recorded only.
    void SetStatic(bool bStatic) { m_bStatic = bStatic; }
    bool IsStatic() const { return m_bStatic; }

    Actor* GetParent() const { return m_pParent; }
    const std::vector<Actor*>& GetChildren() const { return m_children; }
    // Re-parents the actor; its local transform is kept, so it moves with the new parent.
    // Refuses (false) to make an actor its own ancestor.
    bool SetParent(Actor* pParent);
    Actor* FindChild(StringId name) const;

    const Math::Matrix34& GetLocalTransform() const { return m_local; }
    void SetLocalTransform(const Math::Matrix34& local)
    {
        m_local = local;
        MarkMoved();
    }
    // A reading of the clock that counts every local transform set and every change of
    // parent, of any actor; with IsUnmovedSince, work that follows an actor's world
    // transform is done again only when that transform may have changed.
    static uint64_t GetMoveClock() { return s_uMoveClock.load(std::memory_order_relaxed); }
    // True when neither the actor nor an ancestor had its local transform set or its parent
    // changed after the clock read uClock: its world transform is the one it had then.
    bool IsUnmovedSince(uint64_t uClock) const;
    // Parent's world transform times the local one.
    Math::Matrix34 GetWorldTransform() const;
    // Sets the local transform so that the world transform becomes the given one.
    void SetWorldTransform(const Math::Matrix34& world);
    Math::Vector3 GetPos() const { return GetWorldTransform().translation; }
    void SetPos(const Math::Vector3& pos);
    // Moves the actor at once (no interpolation) and tells every component.
    void Teleport(const Math::Matrix34& world);

    // Starting and stopping one actor while its level runs (the level's own actors are
    // started all together by the engine): Start runs Start on its components and then on
    // its children's, Stop runs Stop likewise. A stopped actor stays built, but the frame
    // loop gives its components (and its children's) no hooks until it is started again.
    // The first failing status is returned; the others still start.
    int Start(Game::GameContext& context);
    int Stop(Game::GameContext& context);
    // Started by Start and not stopped since.
    bool IsRunning() const { return m_bRunning; }
    // Whether the frame loop runs its components: neither it nor an ancestor is stopped or
    // waits to be started.
    bool IsUpdated() const;
    // Changes whenever an answer of IsUpdated may change (an actor started, stopped, made to
    // wait, re-parented or destroyed), so answers kept at one value still hold at it.
    static uint64_t GetRunStateVersion() { return s_uRunStateVersion.load(std::memory_order_relaxed); }

    // Takes the component (it must have been made for this actor).
    void AddComponent(Component* pComponent);
    // Lets go of the component; false when it is not on this actor.
    bool RemoveComponent(Component* pComponent);
    const std::vector<StrongPtr<Component>>& GetComponents() const { return m_components; }
    // The first component whose type is the given one or derives from it; null when none.
    Component* GetComponentIntern(const Core::TYPE_INFO* pType) const;
    // The first component whose type is exactly the named one.
    Component* GetComponentByTypeName(StringId typeName) const;

    // The actor's node in the scene graph, null when it draws nothing. The scene graph
    // owns the node; the engine clears this link before the node goes.
    Graphics::GraphNode* GetNode() const { return m_pNode; }
    void SetNode(Graphics::GraphNode* pNode) { m_pNode = pNode; }

    // Every live actor, in creation order.
    static const std::vector<Actor*>& GetActorList();
    // Changes whenever the actor list, an actor's components or a component's callbacks
    // change, so a list of subscribed components built at one value is still right at it.
    static uint64_t GetCallbackListVersion();
    static void OnCallbackListChanged();
    // Called just before an actor lets a component go (the actor destroyed, the component
    // removed), while every component is still alive: the frame loop's running passes hold on
    // to the ones they have not finished with only from then on.
    using ComponentsGoingHook = void (*)();
    static void SetComponentsGoingHook(ComponentsGoingHook pfnHook) { s_pfnComponentsGoing = pfnHook; }

private:
    static void OnComponentsGoing()
    {
        if (s_pfnComponentsGoing)
            s_pfnComponentsGoing();
    }
    static inline ComponentsGoingHook s_pfnComponentsGoing = nullptr;
    void MarkMoved() { m_uMovedAt = s_uMoveClock.fetch_add(1, std::memory_order_relaxed) + 1; }
    static inline std::atomic<uint64_t> s_uMoveClock{0};
    static void OnRunStateChanged() { s_uRunStateVersion.fetch_add(1, std::memory_order_relaxed); }
    // uFlags: the flags being set, cleared or toggled
    static void NoteFlagsChanging(uint32_t uFlags)
    {
        if ((uFlags & ACTOR_FLAG_NOT_STARTED) != 0)
            OnRunStateChanged();
    }
    static inline std::atomic<uint64_t> s_uRunStateVersion{0};

    StringId m_name;
    unsigned long m_uUID;
    uint32_t m_uFlags = 0;
    bool m_bStatic = true; // level actors start static
    Actor* m_pParent = nullptr;
    std::vector<Actor*> m_children;
    Math::Matrix34 m_local;
    uint64_t m_uMovedAt = 0; // move clock at the last local transform set or parent change
    std::vector<StrongPtr<Component>> m_components;
    // The latest answers of GetComponentIntern, by type (null answers too): a car's
    // components are asked for by many others every frame. Forgotten whenever the list of
    // components changes.
    struct ComponentLookup {
        const Core::TYPE_INFO* pType = nullptr;
        Component* pComponent = nullptr;
    };
    static constexpr int kComponentLookups = 8;
    void ForgetComponentLookups() const;
    mutable ComponentLookup m_aComponentLookups[kComponentLookups];
    mutable uint8_t m_uNextLookup = 0; // the entry the next answer takes
    Graphics::GraphNode* m_pNode = nullptr;
    bool m_bRunning = false;
    bool m_bStopped = false;
};

// The actor's component of type T (or of a type derived from T); null when it has none.
template <typename T>
T* GetComponent(const Actor* pActor)
{
    if (!pActor)
        return nullptr;
    return static_cast<T*>(pActor->GetComponentIntern(Core::TypeInfoTraits<T>::GetTypeInfo()));
}

} // namespace Brenmor::GameServices

namespace Brenmor {
using GameServices::GetComponent;
}
