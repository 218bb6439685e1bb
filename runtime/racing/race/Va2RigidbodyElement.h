#pragma once
// A movable roadside object: plays a collision sound and switches its lens flares off after
// a hard hit. Every live element is in a list for the walks over the level.
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2RigidbodyElement : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2RigidbodyElement, Brenmor::GameServices::Component)

public:
    Va2RigidbodyElement(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2RigidbodyElement() override;

    // Every live element, in construction order.
    static const std::vector<Va2RigidbodyElement*>& GetInstances();

    float m_fCollisionSoundGain = 0.f;  // volume factor of the collision sound
    float m_fSoundMinDistance = 0.f;    // m
    float m_fSoundMaxDistance = 0.f;    // m

protected:
    Brenmor::Math::Matrix34 m_initialLocal;       // the actor's local transform at start
    Brenmor::GameServices::Component* m_pRigidBody = nullptr;
    int m_iCollisionSound = -1;                   // bank-sound resource 0
    std::vector<Brenmor::GameServices::Component*> m_vLensFlares; // of the child actors
    float m_fLensFlareTimer = -1.f;               // s; -1 = idle
    int m_iCollisionSoundHandle = -1;
};
