#pragma once
// The local player's controller: the racing library's human controller with the replay
// track of the four driving inputs, the in-car keys, and a guard that keeps it quiet in
// menus and for cars driven by the AI.
#include "runtime/racing/vehicle/Va2Controller.h"

class QorVehicle;
class QorGameCameraViews;

class QorHumanController : public Va2HumanController {
    QMU_DECLARE_COMPONENT(QorHumanController, Va2HumanController)

public:
    QorHumanController(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    QorVehicle* m_pVehicle = nullptr;               // set at start
    QorGameCameraViews* m_pCameraViews = nullptr;   // set at start; may stay null
    float m_afReplayedInputs[4] = {};               // accelerate, brake, handbrake, steering
    bool m_bIsAControllerMenu = false;              // "Is a Controller Menu"
};
