#pragma once
// The driver's animation: steering, idle poses by speed, the handbrake reach finished by a
// two-bone hand IK, and gear changes, live and in replays. Uses the component base table.
#include "platform/object/Component.h"

class QorVehicle;

class QorPilotAnim : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorPilotAnim)

public:
    QorPilotAnim(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    QorVehicle* m_pCar = nullptr;          // on the driver actor's grandparent
    void* m_pDriverAutomate = nullptr;
    void* m_pWheelAutomate = nullptr;      // of the "Wheel_Brake" actor
    float m_fBrakeBlend = 0.f;             // 100 while the handbrake animation holds the arm
    float m_fSteering = 0.f;               // [-1, 1], recorded
    bool m_bHandbrakeOn = false;           // recorded
    bool m_bHandIKPending = true;          // until the hand IK set-up was tried
    void* m_pHandIKTarget = nullptr;       // the "Break" node
    void* m_pHandIKSolver = nullptr;
    float m_fHandIKBlend = 0.f;
    int m_iLastGear = 0;
    float m_fGearAnimDirection = 0.f;      // 1 forward, -1 backward, 0 none
    int m_iLastRaceState = -1;
};
