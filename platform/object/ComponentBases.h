#pragma once
// Engine component bases that game components derive from: trigger volumes, the actions
// a trigger fires, and components carrying a render node.
#include <string>

#include "platform/object/Component.h"

namespace Brenmor::GameServices {

// A box volume on its actor that reports actors entering it.
class TriggerBase : public Component {
    QMU_DECLARE_COMPONENT(TriggerBase, Component)

public:
    // Which kinds of bodies a trigger reacts to.
    enum TriggerFlags : uint32_t {
        TRIGGER_NONE = 0,
        TRIGGER_ON_ENTER = 0x1,
        TRIGGER_ON_LEAVE = 0x2,
        TRIGGER_ON_STAY = 0x4,
    };

    TriggerBase(Actor& owner, CreationDesc& desc);

    int Start(Game::GameContext& context) override;
    int Manage(Game::GameContext& context) override;
    int DrawGizmo(const ViewContext& view) override;
    int PostObjectInit(CreationDesc& desc) override;

    // Recomputes the volume's placement from the owner's world transform.
    virtual void ComputeTriggerMatrix();
    // The flags the trigger answers for an actor entering it (its own flags by default).
    virtual uint32_t ComputeFlags(Actor* pActor);
    virtual uint32_t GetFlags() { return m_uTriggerFlags; }

    const Math::Matrix34& GetTriggerMatrix() const { return m_triggerMatrix; }
    const Math::Vector3& GetHalfExtents() const { return m_halfExtents; }

protected:
    Math::Vector3 m_halfExtents{1.f, 1.f, 1.f}; // m, half size of the box along each local axis
    unsigned long m_uTriggerFlags = TRIGGER_ON_ENTER;
    Math::Matrix34 m_triggerMatrix;
    // The actor move clock when m_triggerMatrix last took the owner's placement (UINT64_MAX:
    // never): a trigger whose owner stands still keeps it.
    uint64_t m_uTriggerMatrixAt = UINT64_MAX;
};

// What happens when a trigger of the same actor fires.
class TriggerAction : public Component {
    QMU_DECLARE_TYPE(TriggerAction)

public:
    TriggerAction(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    // The action itself; every action type supplies it.
    virtual void OnTriggered(const TriggerInfo& info) = 0;
    // Per-frame work of a fired action; false when it has nothing left to do.
    virtual bool ManageTrigger() { return false; }
};

// A component with a render node: headless, it keeps the resource it would draw and
// whether it is shown.
class RenderEntity : public Component {
    QMU_DECLARE_COMPONENT(RenderEntity, Component)

public:
    RenderEntity(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    int Start(Game::GameContext& context) override { return 0; }
    int Stop(Game::GameContext& context) override { return 0; }
    int DrawGizmo(const ViewContext& view) override { return 0; }
    void OnActorPropertyModified(const StringId& name) override {}
    int PostObjectInit(CreationDesc& desc) override { return Component::PostObjectInit(desc); }
    void OnPropertyModified(const StringId& name) override {}

    virtual void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    virtual StringId GetResourceID() const { return StringId(m_sResource); }
    bool IsVisible() const { return m_bVisible; }

protected:
    std::string m_sResource;
    bool m_bVisible = true;
};

} // namespace Brenmor::GameServices
