#pragma once
// Body shaders of the car: dirt, snow, rain on the windscreen with wipers, the ghost look
// and the per-view render settings. No reflected properties.
#include "platform/math/Vector.h"
#include "platform/object/Component.h"

class QorVehicle;

class QorVehicleShaders : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorVehicleShaders, Brenmor::GameServices::Component)

public:
    QorVehicleShaders(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    QorVehicle* m_pVehicle = nullptr; // set at post-initialisation
    Brenmor::Math::Vector4 m_vSavedSceneSetting;      // scene render setting saved in a cockpit view
    float m_fCockpitSceneSetting = 1.5f;              // first scene value in a cockpit view
    float m_afSavedSsao[3] = {0.36f, 0.9f, 3.0f};     // ambient-occlusion values saved in a cockpit view
    bool m_bLightpodVisible = false;                  // written by the car
    int m_iCameraView = 0;                            // QorGameCameraViewId the car last gave
    Brenmor::Math::Vector4 m_vRainParam{0.f, 0.f, 0.4f, 0.f}; // wiper clock, signed rain, wiper speed, phase
    float m_fWiperClock = 0.f;                        // accumulated wiper time
    float m_fWiperCycles = 2.6f;                      // sweeps per unit of wiper time
    Brenmor::Math::Vector4 m_vWiperLimits{0.f, -1.7f, 0.f, -1.7f}; // rad: left rest, left end, right rest, right end
};
