#pragma once
// Skid marks of one wheel of the game's car, recorded and replayed. Same properties as
// Va2SkidMarks.
#include <cstdint>

#include "runtime/racing/wheel/Va2SkidMarks.h"

class QorVehicle;

class QorSkidMarks : public Va2SkidMarks {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorSkidMarks)

public:
    QorSkidMarks(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    QorVehicle* m_pCar = nullptr; // found on the parent actor at start
    int32_t m_iWheelIndex = -1;   // 0 FL, 1 FR, 2 RL, 3 RR; -1 not set
};
