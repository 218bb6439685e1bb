#pragma once
// The engine's cloth component. Headless it does not simulate the cloth; it keeps the
// collision shapes other components give it for the current frame (spheres, and capsules
// joining two of those spheres), so the game and tests can read what the cloth would hit.
// Shapes live for one frame: the first shape of a new frame, or the cloth's own update in a
// frame that found older shapes, clears them.
#include <cstdint>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/object/Component.h"

namespace Brenmor::GameServices {

class ClothTemplate : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(ClothTemplate)

public:
    // A cloth collides with at most this many spheres and capsules per frame.
    static constexpr size_t kMaxSpheres = 32;
    static constexpr size_t kMaxCapsules = 32;

    struct Sphere {
        Math::Vector3 vCenter; // m, world
        float fRadius = 0.f;   // m, > 0
    };
    struct Capsule {
        int iFirstSphere = -1; // indices into this frame's spheres
        int iSecondSphere = -1;
    };

    ClothTemplate(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    int Manage(Game::GameContext& context) override;

    // Adds a sphere for this frame and answers its index; -1 (logged) when the radius is not
    // a positive finite number, the centre is not finite, or the frame's spheres are full.
    int AddCollisionSphere(const Math::Vector3& vCenter, float fRadius);
    // Joins two of this frame's spheres; false (logged) for an index that names no sphere
    // or when the frame's capsules are full.
    bool AddCollisionCapsule(int iFirstSphere, int iSecondSphere);

    const std::vector<Sphere>& GetCollisionSpheres() const { return m_spheres; }
    const std::vector<Capsule>& GetCollisionCapsules() const { return m_capsules; }

private:
    // Drops the shapes of an earlier frame.
    void BeginFrameIfNew();

    std::vector<Sphere> m_spheres;
    std::vector<Capsule> m_capsules;
    uint64_t m_uShapesFrame = 0; // frame index the shapes belong to
};

} // namespace Brenmor::GameServices
