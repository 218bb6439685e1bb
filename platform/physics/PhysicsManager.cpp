/*
 * Keeps the single physics manager, made on first use, and passes its scaled fixed step and report
 * delivery on to the scene it owns.
 */
#include "platform/physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

namespace Brenmor::Physics {

namespace {
std::unique_ptr<PhysicsManager>& Instance()
{
    static std::unique_ptr<PhysicsManager> s_pInstance;
    return s_pInstance;
}
} // namespace

PhysicsManager* PhysicsManager::s_pSingletonInstance = nullptr;

PhysicsManager::PhysicsManager() : m_pScene(std::make_unique<PhysicsScene>()) {}

PhysicsManager* PhysicsManager::GetInstance()
{
    auto& p = Instance();
    if (!p) {
        p.reset(new PhysicsManager());
        s_pSingletonInstance = p.get();
    }
    return p.get();
}

// Manager, scene and actor pointers taken earlier dangle after this; the time factor is back at 1.
void PhysicsManager::ResetInstance()
{
    Instance().reset(new PhysicsManager());
    s_pSingletonInstance = Instance().get();
}

void PhysicsManager::Step()
{
    // A factor of 0.5 simulates 0.005 s; 0 skips the step, so the step count stands still too.
    const float dt = kStepSeconds * m_fTimeFactor;
    if (dt > 0.f)
        m_pScene->Simulate(dt);
}

void PhysicsManager::DeliverReports()
{
    m_pScene->DeliverReports();
}

// NaN or infinity becomes 1; a negative factor becomes 0, which pauses the scene.
void PhysicsManager::SetTimeFactor(float f)
{
    // clamp: a huge factor would step the solver far past what it can keep stable
    m_fTimeFactor = std::isfinite(f) ? std::clamp(f, 0.f, 4.f) : 1.f;
}

} // namespace Brenmor::Physics
