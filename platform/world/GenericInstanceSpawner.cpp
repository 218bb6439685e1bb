#include "platform/world/GenericInstanceSpawner.h"

#include <cmath>

namespace Brenmor::Game {

GenericInstanceSpawner* GenericInstanceSpawner::s_pInstance = nullptr;

GenericInstanceSpawner::GenericInstanceSpawner()
{
    s_pInstance = this;
}

GenericInstanceSpawner::~GenericInstanceSpawner()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

GenericInstance& GenericInstanceSpawner::AddInstance(const Math::Vector3& position, int iParticleEffect)
{
    GenericInstance& instance = m_instances.emplace_back();
    instance.position = position;
    instance.iParticleEffect = iParticleEffect;
    return instance;
}

std::vector<GenericInstance*> GenericInstanceSpawner::GetInstancesInOBB(const OrientedBox& box, float fScale,
                                                                         bool bVisibleOnly)
{
    std::vector<GenericInstance*> inside;
    const Math::Matrix34 toBox = box.pose.InverseRigid();
    const Math::Vector3 h = box.halfExtents * fScale;
    for (GenericInstance& instance : m_instances) {
        if (bVisibleOnly && instance.uDisplay == 0)
            continue;
        const Math::Vector3 p = toBox.TransformPoint(instance.position);
        if (std::fabs(p.x) <= h.x && std::fabs(p.y) <= h.y && std::fabs(p.z) <= h.z)
            inside.push_back(&instance);
    }
    return inside;
}

} // namespace Brenmor::Game
