#pragma once
// The headless input driver: controller slots filled by tests and by the scripted
// input source instead of hardware. Each connected controller has a family, a
// description and a table of control values indexed by control code; the joystick
// state is a view of that table in one fixed shape for wheels and add-on devices.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/input/InputDeviceConfig.h"
#include "platform/input/InputTypes.h"

namespace Brenmor::Input {

// Force-feedback record of a device that has force feedback. The game's force-feedback
// code writes the effect levels; headless, they are only kept.
struct ForceFeedbackRecord {
    float fEngineSpeedRatio = 0.f;    // 0..1
    int32_t iCurrentGear = 0;
    std::array<float, 5> afEffects{};  // -1..1: constant force, spring, damper, vibration, engine
    float fGain = 1.f;                 // multiplies every effect level
    bool bChanged = false;
    bool bActive = true;               // the device takes effects (set-up)
    bool bRunning = false;             // started and not stopped
    float fStrength = 1.f;             // overall level set by the player's options, 0..2

    // level := clamp(x * gain, -1, 1); marks the record changed. Bad indices are ignored.
    void SetEffect(int iIndex, float fLevel);
    void Start() { bRunning = true; }
    void Stop() { bRunning = false; }
};

struct ControllerInfo {
    int iFamily = DEVICE_FAMILY_NONE;
    std::string sName;       // product name, 8-bit text
    std::string sGuid;       // instance identifier text
    uint32_t uGuid = 0;      // instance identifier, unique among connected controllers
    uint32_t uVendorId = 0;  // vendor code
};

// The user-defined device configurations are the driver's (UserInputDeviceConfigs).
class InputDriver : public UserInputDeviceConfigs {
public:
    InputDriver();

    // Connects a controller; iSlot < 0 takes the first free slot. Returns the slot,
    // or -1 when the slot is out of range or no slot is free.
    int AddController(int iFamily, const std::string& sName = std::string(), int iSlot = -1);
    void RemoveController(int iSlot);
    void RemoveAllControllers();
    bool IsConnected(int iSlot) const;
    const ControllerInfo* GetControllerInfo(int iSlot) const;
    ControllerInfo* GetControllerInfo(int iSlot);

    // Number of connected controllers whose family is in the mask.
    int GetControllerCount(uint32_t uFamilyMask) const;
    // First connected slot of a family in the mask, -1 when none.
    int FindController(uint32_t uFamilyMask) const;

    // Control values of one slot; out-of-range slots and codes read 0 and ignore writes.
    void SetControlValue(int iSlot, int iControl, int32_t iValue);
    int32_t GetControlValue(int iSlot, int iControl) const;
    int32_t GetPreviousControlValue(int iSlot, int iControl) const;
    // All kMaxControls values of a connected slot, this frame's and the last; null for a slot
    // out of range or not connected. For scans of every control, which run each frame.
    const int32_t* GetControlValues(int iSlot) const;
    const int32_t* GetPreviousControlValues(int iSlot) const;
    bool GetControllerButtonState(int iSlot, int iButton) const;
    JoystickState GetJoystickState(int iSlot) const;

    // Keeps this frame's control values as "previous" for edge triggers; called by the
    // input manager once per frame after evaluation.
    void EndFrame();
    // Grows whenever a control value, a previous value or the set of connected controllers
    // may have changed: the same number twice means every control reads as it did.
    uint64_t GetControlsVersion() const { return m_uControlsVersion; }
    // Whether a control of the slot was written since the last EndFrame; when not, every
    // control holds its previous value (nothing went down or up).
    bool IsWrittenThisFrame(int iSlot) const { return IsConnected(iSlot) && m_aSlots[iSlot].bWritten; }

    // Pad motors 1 and 2 of the players' pads. Headless, each motor keeps the strongest level
    // asked of it since the last EndFrame (several rumbles of one frame do not cancel each
    // other) and the duration of that request. A bad pad or motor, or a level that is not a
    // number, is ignored; the level is clamped to [0, 1].
    struct PadRumble {
        float fLevel = 0.f;    // 0..1
        float fDuration = 0.f; // s
    };
    static constexpr int kRumbleMotors = 2;
    void AddPadRumble(int iPad, int iMotor, float fLevel, float fDuration);
    PadRumble GetPadRumble(int iPad, int iMotor) const;
    // Force feedback: gives the slot a record (a device that has force feedback).
    ForceFeedbackRecord* EnableForceFeedback(int iSlot);
    ForceFeedbackRecord* GetForceFeedback(int iSlot);
    // First connected slot with a force-feedback record, -1 when none.
    int FindForceFeedbackDevice() const;

    // Steering-wheel rotation as a ratio 0..1 of the wheel's full lock.
    void SetWheelRotation(float fRatio);
    float GetWheelRotation() const { return m_fWheelRotation; }
    // Whether the wheel reports its rotation range, and that range in degrees.
    void SetWheelRotationRange(bool bReadable, int32_t iDegrees);
    bool CanReadWheelRotation() const { return m_bWheelRotationReadable; }
    int32_t GetWheelRotationDegrees() const { return m_iWheelRotationDegrees; }
    // Wheel brand reported by the device manager (0/1 default, 2.. brands).
    // A change of type is announced to the listeners with the wheel's slot.
    void SetWheelType(int iType, int iSlot = -1);
    int GetWheelType() const { return m_iWheelType; }
    int AddWheelTypeChangedCallback(std::function<void(int iSlot, int iType)> fnCallback);
    void RemoveWheelTypeChangedCallback(int iHandle);

private:
    struct Slot {
        bool bConnected = false;
        ControllerInfo info;
        std::array<int32_t, kMaxControls> aValues{};
        std::array<int32_t, kMaxControls> aPrevious{};
        bool bWritten = false; // aValues written since the last EndFrame (else aPrevious holds them)
        bool bForceFeedback = false;
        ForceFeedbackRecord forceFeedback;
    };
    std::array<Slot, kMaxControllers> m_aSlots;
    uint64_t m_uControlsVersion = 0;
    PadRumble m_aPadRumble[kMaxPlayers][kRumbleMotors];
    float m_fWheelRotation = 0.5f;
    bool m_bWheelRotationReadable = false;
    int32_t m_iWheelRotationDegrees = 900;
    int m_iWheelType = 0;
    std::map<int, std::function<void(int, int)>> m_wheelCallbacks;
    int m_iNextCallbackHandle = 1;
};

using InputDriverPC = InputDriver;

} // namespace Brenmor::Input
