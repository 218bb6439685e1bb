#pragma once
// Base of every component: a reflected object living on one actor, driven by the engine
// through the operations below (their order is part of the engine interface). Int results
// are status codes, 0 for success.
#include <cstdint>

#include "platform/object/EngineTypes.h"
#include "platform/object/MemberRegistry.h"
#include "platform/object/TypeInfo.h"

struct lua_State;

namespace Brenmor::GameServices {

class Component : public Core::MemberRegistry {
    QMU_DECLARE_TYPE(Component)

public:
    Component(Actor& owner, CreationDesc& desc);
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Base rows of every component's table (none of its own; the table exists so that
    // types without rows of their own still have one to walk).
    static void RegisterMembers();
    // Adds the component functions to the Lua metatable at the top of the stack.
    static void RegisterScriptFunction(lua_State* L);

    void RegisterMyStaticMember() const override;

    virtual void OnUIDChanged(const Actor& actor, unsigned long uOldUID) {}
    virtual int Start(Game::GameContext& context) { return 0; }
    // Start spread over frames: sets bDone when finished. The base has nothing to spread.
    virtual int StartIterative(Game::GameContext& context, bool& bDone)
    {
        bDone = true;
        return 0;
    }
    virtual int Manage(Game::GameContext& context) { return 0; }
    virtual int PostManage(Game::GameContext& context) { return 0; }
    virtual int PostUpdate(Game::GameContext& context) { return 0; }
    virtual int RenderDebug(Game::GameContext& context) { return 0; }
    virtual int Stop(Game::GameContext& context) { return 0; }
    virtual bool OnEvent(const Event& event) { return false; }
    virtual int BeforePhysicsStep(Game::GameContext& context) { return 0; }
    virtual int AfterPhysicsStep(Game::GameContext& context) { return 0; }
    virtual void OnCollisionPhysics(const CollisionInfo& info) {}
    virtual void OnTriggerPhysics(const TriggerInfo& info) {}
    virtual void OnCollisionGameplay(const CollisionInfo& info) {}
    virtual int DrawGizmo(const ViewContext& view) { return 0; }
    virtual void Select(const PickedActor* pPicked) {}
    virtual void UnSelect() {}
    virtual bool ShouldOwnerBeDynamic() const { return false; }
    // Runs once the actor has all its components: find siblings here.
    virtual int PostObjectInit(CreationDesc& desc) { return 0; }
    virtual void LoadResources(CreationDesc& desc, Core::SerializationContext& context) {}
    // Loading spread over frames: progress 0 to 1, bReady when done.
    virtual int UpdateTillReady(Game::GameContext& context, float& fProgress, bool& bReady)
    {
        fProgress = 1.f;
        bReady = true;
        return 0;
    }
    virtual void OnActorPropertyModified(const StringId& name) {}
    // Writes the type name and every value property as text; with a base description (the
    // prefab or archetype the actor came from) only the values that differ from it.
    virtual void Serialize(Core::SerializationContext& context, ComponentDesc& out, const ComponentDesc* pBase) const;
    // Writes every value property, base or not.
    virtual void SerializeStep(Core::SerializationContext& context, ComponentDesc& out) const;
    // Sets the described properties in order. An unknown property or a value that does not
    // parse is logged with the file and line and skipped; the others are still set.
    virtual void Deserialize(Core::SerializationContext& context, const ComponentDesc* pDesc);
    virtual void OnTeleport(const Math::Matrix34& transform) {}

    Actor* GetOwner() const { return m_pOwner; }
    // Update order among components: lower runs first; equal orders keep creation order.
    int GetOrder() const { return m_iOrder; }
    void SetOrder(int iOrder) { m_iOrder = iOrder; }

    void RegisterCallback(CallbackType type);
    void UnregisterCallback(CallbackType type);
    bool IsCallbackRegistered(CallbackType type) const { return (m_uCallbacks >> type) & 1u; }

    // Lua handles name a component by this id, never by address: when the component is
    // gone its id finds nothing and the handle is dead.
    uint32_t GetHandleId() const { return m_uHandleId; }
    static Component* FindByHandleId(uint32_t uHandleId);
    // Creation sequence number, for a stable order among equal update orders.
    uint32_t GetSequence() const { return m_uHandleId; }

protected:
    int m_iOrder = 0;

private:
    Actor* m_pOwner;
    uint32_t m_uCallbacks = 0;
    uint32_t m_uHandleId;
};

} // namespace Brenmor::GameServices

// In the class body of a component type with a property table of its own: the type record
// and the static member registration chained after the parent's.
#define QMU_DECLARE_COMPONENT(Class, Parent)                                                   \
    QMU_DECLARE_TYPE(Class)                                                                    \
public:                                                                                        \
    static void RegisterMembers();                                                             \
    void RegisterMyStaticMember() const override                                               \
    {                                                                                          \
        Parent::RegisterMyStaticMember();                                                      \
        Class::RegisterMembers();                                                              \
    }

// A component type that uses its parent's table (no rows of its own, no table of its own).
#define QMU_DECLARE_COMPONENT_NO_MEMBERS(Class) QMU_DECLARE_TYPE(Class)
