#pragma once
// Debug component of test levels: names an effect snapshot file whose surface-effect inputs
// the car on the same actor shows again.
#include <cstdint>
#include <string>

#include "platform/object/Component.h"

class QorVehicleSnapshot : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorVehicleSnapshot, Brenmor::GameServices::Component)

public:
    QorVehicleSnapshot(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    bool ShouldOwnerBeDynamic() const override { return true; }

    std::string m_sSnapshotFilename;    // "Snapshot filename"
    float m_fWheelSpeed = 0.f;          // "Wheel speed", m/s
    float m_fParticleTimeFactor = 1.f;  // "Particle time factor", > 0
    float m_fOtherFactor = 1.f;
    uint32_t m_auReserved[4] = {};
};
