#pragma once
// Marks an actor the AI cars keep clear of (a rock, a parked car, a spectator barrier).
// The forecaster models it as a capsule of this length and radius along the actor's
// local -Y or +X axis (whichever its collision shape is longer along).
#include "platform/object/Component.h"

class Va2Obstacle : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2Obstacle, Brenmor::GameServices::Component)

public:
    Va2Obstacle(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }

    float m_fCapsuleLength = 0.f; // m, length of the capsule's centre segment, >= 0
    float m_fCapsuleRadius = 0.f; // m, >= 0
};
