#pragma once
// The game's physics: one scene stepped at a fixed 10 ms, gravity along -Z. The frame
// loop calls Step() for every due step and DeliverReports() after the steps, so that
// components hear of collisions and triggers outside the Bullet step.
#include <memory>

#include "platform/physics/PhysicsScene.h"

namespace Brenmor::Physics {

class PhysicsManager {
public:
    static constexpr float kStepSeconds = 0.01f;

    static PhysicsManager* GetInstance();
    // The instance once GetInstance made it (null before), for code that reads it directly.
    static PhysicsManager* s_pSingletonInstance;
    // Drops the scene and everything in it, and starts an empty one (level unload, tests).
    static void ResetInstance();

    // One fixed step of kStepSeconds times the time factor.
    void Step();
    void DeliverReports();

    PhysicsScene* GetScene() const { return m_pScene.get(); }
    float GetStepSeconds() const { return kStepSeconds; }
    // Scales the simulated time of each step (slow motion); 0..4, default 1.
    float GetTimeFactor() const { return m_fTimeFactor; }
    void SetTimeFactor(float f);
    // Non-zero while a step runs.
    uint32_t IsSimulating() const { return m_pScene && m_pScene->IsSimulating() ? 1u : 0u; }
    uint64_t GetStepCount() const { return m_pScene ? m_pScene->GetStepCount() : 0u; }

private:
    PhysicsManager();
    std::unique_ptr<PhysicsScene> m_pScene;
    float m_fTimeFactor = 1.f;
};

} // namespace Brenmor::Physics

namespace Brenmor::GameServices {
using Physics::PhysicsManager;
}
