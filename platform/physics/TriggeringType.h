#pragma once
// A trigger source: gives its actor a small body that follows the actor and enters the
// level's trigger volumes as a car would, while touching nothing else (no pushing, no
// contacts reported). A car's look-ahead marker uses it so that the stage's triggers fire
// for the car before it reaches them.
#include <cstdint>

#include "platform/object/Component.h"

namespace Brenmor::Physics {
class PhysicActor;
}

namespace Brenmor::GameServices {

class TriggeringType : public Component {
    QMU_DECLARE_COMPONENT(TriggeringType, Component)

public:
    // The source's body: a sphere of this radius (m), in a group of its own that meets only
    // group 0 (trigger volumes and the scenery).
    static constexpr float kRadius = 0.5f;
    static constexpr uint32_t kGroup = 9;

    TriggeringType(Actor& owner, CreationDesc& desc);
    ~TriggeringType() override;

    int PostObjectInit(CreationDesc& desc) override;
    int Stop(Game::GameContext& context) override;
    // The body follows the actor; it is made on the first step it is needed (the source may
    // be made in the middle of a level).
    int BeforePhysicsStep(Game::GameContext& context) override;
    void OnTeleport(const Math::Matrix34& transform) override;

    // 0 takes the body away (the actor triggers nothing); any other value enters triggers.
    int GetTriggeringType() const { return m_iTriggeringType; }
    void SetTriggeringType(const int& iType);
    // Null while there is no body (type 0, before the first step, after the scene was reset).
    Physics::PhysicActor* GetPhysicActor() const;

private:
    void DestroyBody();

    int m_iTriggeringType = 0; // "Triggering Type"
    Physics::PhysicActor* m_pActor = nullptr;
    uint64_t m_uSceneSerial = 0;
};

} // namespace Brenmor::GameServices
