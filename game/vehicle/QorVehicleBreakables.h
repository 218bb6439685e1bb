#pragma once
// Breakable parts of the game's car, recorded and replayed. No property of its own.
#include <cstdint>

#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

class QorVehicleBreakables : public Va2VehicleBreakables {
    QMU_DECLARE_COMPONENT(QorVehicleBreakables, Va2VehicleBreakables)

public:
    QorVehicleBreakables(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    int32_t m_iNbStateParts = 0; // parts without a physics element
};
