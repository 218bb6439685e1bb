#pragma once
// A volume that respawns or penalises a car driving into it. A plain component (not a
// trigger action): it owns its own trigger volume, the size of its actor's box, and
// reacts to its reports. Level designers put it where a car has left the stage.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/object/Component.h"
#include "platform/physics/CollisionInfo.h"

namespace Brenmor::Physics {
class PhysicActor;
}

class QorRespawnTriggerAction : public Brenmor::GameServices::Component, private Brenmor::Physics::ContactReportSink {
    QMU_DECLARE_COMPONENT(QorRespawnTriggerAction, Brenmor::GameServices::Component)

public:
    static constexpr uint32_t kCarFilterWord = 2;     // collision group of a driving car
    static constexpr uint32_t kVolumeFilterWord = 10; // the volume's own group
    static constexpr int kPenaltyMs = 5000;           // whatever positive time is set

    QorRespawnTriggerAction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRespawnTriggerAction() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Makes the volume at the actor's pose, its half extents the actor's scale (none in
    // the editor).
    int Start(Brenmor::Game::GameContext& context) override;
    // Acts on the car that entered since the last frame.
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // May come from the physics step: keeps the car that entered for the next Manage.
    void OnTriggerPhysics(const Brenmor::GameServices::TriggerInfo& info) override;

    // The volume while it is alive, else null.
    Brenmor::Physics::PhysicActor* GetTriggerActor() const;

    int m_iPenaltyTime = 0;      // "Penalty time": above 0 a penalty is given
    bool m_bPenaltyOnly = false; // "Penalty only": penalty without respawn
    std::atomic<uint32_t> m_uiTriggered{0};          // a car entered
    std::atomic<unsigned long> m_uTriggeringActorUID{0}; // the car that entered, by UID: it may go meanwhile

private:
    void OnPhysicsCollision(const Brenmor::GameServices::CollisionInfo&) override {}
    void OnPhysicsTrigger(const Brenmor::GameServices::TriggerInfo& info) override { OnTriggerPhysics(info); }

    Brenmor::Physics::PhysicActor* m_pTriggerActor = nullptr; // owned by its physics scene
    std::weak_ptr<const void> m_triggerLife;                  // expires with the volume (scene reset)
};
