#pragma once
// A wheel of the game's car: the racing library's physics wheel whose offset, rotation and
// spin are recorded and replayed. No property of its own.
#include "platform/math/Vector.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

class QorVehicle;
class VA2VehicleSDK;

class QorPhysicWheel : public Va2PhysicWheel {
    QMU_DECLARE_COMPONENT(QorPhysicWheel, Va2PhysicWheel)

public:
    QorPhysicWheel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    bool ShouldOwnerBeDynamic() const override { return true; }

    Brenmor::Math::Vector3 m_vLastOffset;   // m, last offset given to the visual position
    Brenmor::Math::Vector3 m_vLastRotation; // rad, last angles given to the visual rotation
    QorVehicle* m_pVehicle = nullptr;       // set at start
    VA2VehicleSDK* m_pVehicleSDK = nullptr; // set at start
    int32_t m_iWheelIndex = -1;             // 2 x rear axle + right side, set at start
};
