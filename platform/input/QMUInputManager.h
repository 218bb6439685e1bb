#pragma once
// The game-facing input manager: the engine's menu bindings, control capture for the
// binding screens, the steering wheel's default binding, pad stick shaping and the
// first-interaction callback. It is the instance InputManager::GetInstance returns.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/input/InputManager.h"

namespace Brenmor::Input {

// A device's built-in binding of driving actions to its controls.
struct DeviceInputBinding {
    uint8_t bValid = 0;                   // 1 when the binding can be used
    std::map<int, int> actionToControl;   // action id -> control code

    // Control for the action, -1 when the binding has none.
    int GetBindingForAction(int iActionId) const;
};

} // namespace Brenmor::Input

class QMUInputManager : public Brenmor::Input::InputManager {
public:
    QMUInputManager();

    static QMUInputManager* GetInstance();

    // Binds the engine's menu inputs (arrows, Enter, Escape, Backspace, Space on the
    // keyboard; pad directions and the Validate, Cancel and Secondary buttons) on the menu
    // layer, replacing what was there. Returns 0.
    int RegisterDeviceInputBindings();

    // Capture: waits for the next control that goes down on a controller of the family
    // (Escape on the keyboard also ends it) and records it. Handlers get no input on
    // the frame a capture ends.
    void StartCapture(int iFamily);
    void StopCapture();
    bool IsCapturing() const { return m_bCapturing; }
    int GetCapturedControl() const { return m_iCapturedControl; }
    int GetLastCaptureDeviceFamily() const { return m_iCapturedFamily; }
    bool GetLastCaptureKeyWasAnException() const { return m_bCaptureException; }
    // Controls a capture reports as exceptions (not usable for a binding).
    void AddControlException(int iFamily, int iControl);
    bool IsControlException(int iFamily, int iControl) const;

    // The built-in binding of the connected steering wheel; null without a wheel or
    // without a binding.
    const Brenmor::Input::DeviceInputBinding* GetActiveSteeringWheelInputBinding() const;
    void SetActiveSteeringWheelInputBinding(std::optional<Brenmor::Input::DeviceInputBinding> binding);

    // Runs the callback once, on the first frame any control or event goes down; that
    // frame's inputs go to no menu.
    void SetFirstInteractiveScreen(Brenmor::CallbackPtr pCallback);

    // Shapes a stick: x and y in event units (kEventScale full), a radial dead zone
    // 0..1; outputs -1..1, zero inside the dead zone, rescaled outside it. Either output
    // may be null.
    static void GetPadInput(float* pOutX, float* pOutY, float fX, float fY, float fDeadZone);
    // The same on two events of a player.
    void GetPadInputFromEvents(float* pOutX, float* pOutY, uint32_t uEventX, uint32_t uEventY, float fDeadZone,
                               int iPlayer = 0) const;

    // A byte setting the driving code switches on; read by nobody in the engine.
    uint8_t m_bDrivingSwitch = 0;

protected:
    bool OnControlsSampled() override;

private:
    bool m_bCapturing = false;
    int m_iCaptureFamily = 0;
    int m_iCapturedControl = -1;
    int m_iCapturedFamily = 0;
    bool m_bCaptureException = false;
    std::vector<std::pair<int, int>> m_aExceptions;
    std::optional<Brenmor::Input::DeviceInputBinding> m_wheelBinding;
    Brenmor::CallbackPtr m_pFirstInteraction;
};
