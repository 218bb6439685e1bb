#pragma once
// A movable roadside object: plays a collision sound when hit and switches its lens flares
// off 2 s after a hard hit (a lamp post knocked over goes dark). It goes back to where the
// level placed it at every start. Every live element is in a list for the walks over the level.
#include <cstdint>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

namespace Brenmor::GameServices {
class RigidBody;
class LensFlareComponent;
} // namespace Brenmor::GameServices

class Va2RigidbodyElement : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2RigidbodyElement, Brenmor::GameServices::Component)

public:
    static constexpr float kHardHitSpeed = 0.2f;      // m/s along the contact normal
    static constexpr float kLensFlareDelay = 2.f;     // s from a hard hit to the lights going dark

    Va2RigidbodyElement(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2RigidbodyElement() override;

    // Every live element, in construction order.
    static const std::vector<Va2RigidbodyElement*>& GetInstances();

    // 0x10000 (logged) without a rigid body or a bank sound on the actor; the bank's first
    // sound is the collision sound.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override;

    // Volume factor of the collision sound for an impact speed (m/s): a tenth of it, kept
    // within 0.25 .. 0.5.
    static float CollisionVolumeFactor(float fImpact);
    // A hit at that speed along the contact: starts the lights' timer when it is hard and
    // the timer is not already running.
    void OnImpact(float fImpact);
    // A car's hit at that speed: the collision sound at the contact, loud by the speed, cutting
    // the one before it when that still plays (logged). Nothing without a collision sound.
    void PlayCollisionSound(float fImpact, const Brenmor::Math::Vector3& contact);

    float GetLensFlareTimer() const { return m_fLensFlareTimer; }
    size_t GetLensFlareCount() const { return m_vLensFlares.size(); }
    int GetCollisionSound() const { return m_iCollisionSound; }
    uint32_t GetCollisionSoundHandle() const { return m_uCollisionSoundHandle; }

    float m_fCollisionSoundGain = 0.f;  // volume factor of the collision sound
    float m_fSoundMinDistance = 0.f;    // m
    float m_fSoundMaxDistance = 0.f;    // m

protected:
    Brenmor::Math::Matrix34 m_initialLocal;       // the actor's local transform at start
    Brenmor::GameServices::RigidBody* m_pRigidBody = nullptr;
    int m_iCollisionSound = -1;                   // the collision sound; -1: none
    // Lens flares of the child actors, by handle: a child taken away is simply not found.
    std::vector<uint32_t> m_vLensFlares;
    Brenmor::GameServices::LensFlareComponent* LensFlare(size_t i) const;
    float m_fLensFlareTimer = -1.f;               // s; -1 = idle
    uint32_t m_uCollisionSoundHandle = 0;         // the last collision sound played; 0: none
};
