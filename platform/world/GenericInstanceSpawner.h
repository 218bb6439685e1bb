#pragma once
// The level's placed small vegetation (bushes, branches, flowers): many light instances
// without actors of their own. Each keeps its position, a 16-bit display value (0 hides it,
// for a plant a car has broken) and the particle effect kind of its type that shows it
// breaking (0 none). A level has at most one spawner; while it exists GetInstance names it.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"

namespace Brenmor::Game {

struct GenericInstance {
    Math::Vector3 position;  // world, m
    uint16_t uDisplay = 0xFFFFu;
    int iParticleEffect = 0; // the type's break effect kind, 0 none
};

// A box: pose (rotation and centre) and half extents along its own axes (m, >= 0).
struct OrientedBox {
    Math::Matrix34 pose;
    Math::Vector3 halfExtents;
};

class GenericInstanceSpawner {
public:
    GenericInstanceSpawner();
    ~GenericInstanceSpawner();
    GenericInstanceSpawner(const GenericInstanceSpawner&) = delete;
    GenericInstanceSpawner& operator=(const GenericInstanceSpawner&) = delete;

    // The level's spawner, null when it has none.
    static GenericInstanceSpawner* GetInstance() { return s_pInstance; }

    GenericInstance& AddInstance(const Math::Vector3& position, int iParticleEffect);
    // The instances inside the box shrunk by the scale (0..1), in placement order; with
    // bVisibleOnly, hidden ones (display value 0) are left out.
    std::vector<GenericInstance*> GetInstancesInOBB(const OrientedBox& box, float fScale, bool bVisibleOnly);
    size_t GetInstanceCount() const { return m_instances.size(); }

private:
    static GenericInstanceSpawner* s_pInstance;
    std::deque<GenericInstance> m_instances; // a deque: references stay valid as plants are added
};

} // namespace Brenmor::Game
