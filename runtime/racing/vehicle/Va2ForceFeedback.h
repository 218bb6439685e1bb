#pragma once
// Force feedback of the player's car: five effect levels written every frame into the
// record of the first force-feedback device of the input layer: a constant force from
// road bumps and weight transfer, a centring spring that grows with speed, a damper that
// follows the front-wheel load and fades with lost grip, a bump vibration and an engine
// oscillation.
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

namespace Brenmor::Core {
class LuaObject;
}
namespace Brenmor::Input {
struct ForceFeedbackRecord;
}

struct Va2ForceFeedback {
    enum Effect : int { EFFECT_CONSTANT = 0, EFFECT_SPRING = 1, EFFECT_DAMPER = 2, EFFECT_VIBRATION = 3, EFFECT_ENGINE = 4 };

    // Removes the debug-menu items while they still edit this computer.
    ~Va2ForceFeedback();
    // The seven tuning values in the debug menu under "QOR", "DeviceFiltering", "FFB".
    void AddDebugMenu();

    VA2VehicleSDK* m_pVehicleSDK = nullptr;                   // the player's car
    Brenmor::Input::ForceFeedbackRecord* m_pDevice = nullptr; // null: no device, nothing to do
    float m_fBumpForceState = 0.f;           // low-pass state
    float m_fWeightTransferForceState = 0.f; // low-pass state
    float m_fLastDamperLevel = 0.f;
    float m_fLastSpringLevel = 0.f;
    bool m_bEnabled = false;
    float m_fSpringStrength = 1.f;                         // "SpringStrength"
    float m_fDampingFrictionContribution = 1.f;            // "DampingFrictionContribution"
    float m_fDampingLackOfGripContribution = 1.5f;         // "DampingLackOfGripContribution"
    float m_fBumpConstantForceStrength = 0.7f;             // "BumpConstantForceStrength"
    float m_fWeightTransferConstantForceStrength = 0.f;    // "WeightTransferConstantForceStrength"
    float m_fBumpVibrationStrength = 1.f;                  // "BumpVibrationStrength"
    float m_fEngineOscillationsContribution = 0.3f;        // "EngineOscillationsContribution"
    float m_fGain = 1.f;                                   // multiplies the vibration and the engine effect
};

// Takes the first device of the input layer that has a force-feedback record (starting it
// when it is active), sets the tuning defaults and adds them to the debug menu.
void InitForceFeedback(Va2ForceFeedback& computer);
// Reads the seven tuning keys in order; the first that is not a finite number gives 0x10002
// with the earlier ones kept. Returns 0.
int LoadForceFeedbackKeys(const Brenmor::Core::LuaObject& table, Va2ForceFeedback& computer);
// One frame: nothing without car, device, enabled flag or built drive.
void UpdateForceFeedback(Va2ForceFeedback& computer);
