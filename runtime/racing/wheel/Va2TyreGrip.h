#pragma once
// Per-wheel grip: the factor by which a surface's friction is multiplied for a tyre type.
// The vehicle asks it when it fills its tyre-friction table. The base changes nothing (every
// factor is 1); the game's tyre grip supplies real factors. Not registered by itself.
#include <cstdint>

#include "platform/object/Component.h"

class Va2TyreGrip : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2TyreGrip, Brenmor::GameServices::Component)

public:
    Va2TyreGrip(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc) : Component(owner, desc)
    {
    }

    virtual float GetGripFactor(int32_t iTyreType, int32_t iSurfaceType) { return 1.f; }
};
