#pragma once
// Driving-input handler: turns the player's input events into the car's drive inputs
// through the active input filter and computes force feedback. One instance, created
// with the game managers and updated once per frame: it finds the local player's car (the
// first car under human control with a built drive), attaches the active filter to it,
// passes the manual gear events and the force feedback on, and keeps the car's monitor.
// Scripts switch the gearbox with QorDriving.ManualGearbox() / QorDriving.AutomaticGearbox().
#include <memory>

#include "game/menu/QorLuaMemberFunction.h"
#include "game/race/QorCarMonitor.h"
#include "platform/input/InputHandler.h"
#include "runtime/racing/vehicle/Va2ForceFeedback.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"

struct QorProfileOptions;
class VA2VehicleSDK;

class QorDrivingInputHandler : public Brenmor::Input::InputHandler, public QorLuaBoundObject {
public:
    static QorDrivingInputHandler* s_pInstance;
    static constexpr const char* kFilterFile = "DATA:/TUNING/FilteringInputs.cfg";
    static constexpr const char* kForceFeedbackFile = "DATA:/TUNING/ForceFeedBack_Parameters.cfg";

    // Creates the handler and loads its input filter and force-feedback files; returns
    // their code. 0x10000 when the handler exists.
    static int Create();

    ~QorDrivingInputHandler() override = default;

    // Which input filter drives the car: the one of the device the player uses.
    enum FilterKind : int { FILTER_KEYBOARD = 0, FILTER_PAD = 1, FILTER_WHEEL = 2 };
    FilterKind GetActiveFilterKind() const { return m_eActiveFilter; }
    void SetActiveFilterKind(FilterKind eKind) { m_eActiveFilter = eKind; }
    // Whether the player drives with a game pad (the active filter is the pad filter).
    bool IsPadFilterActive() const { return m_eActiveFilter == FILTER_PAD; }
    // Unbinds its debug entries and frees its filters; the caller then deletes the
    // handler and clears the instance pointer. Returns a status code.
    int Destroy();
    // Per-frame update: finds the player's car, attaches the active filter, applies the
    // gearbox mode, manual gear events and force feedback, and feeds the car monitor.
    void Update();

    // The first car under human control whose drive is built; null when there is none.
    static VA2VehicleSDK* FindPlayerCar();
    Va2InputFilter* GetActiveFilter() const;
    // Manual: the gear events shift and the drive never changes gear by itself.
    void SetManualGearbox(bool bManual) { m_bManualGearbox = bManual; }
    bool IsManualGearbox() const { return m_bManualGearbox; }
    int ManualGearbox() { SetManualGearbox(true); return 0; }
    int AutomaticGearbox() { SetManualGearbox(false); return 0; }
    const QorCarMonitor& GetCarMonitor() const { return m_carMonitor; }
    const Va2ForceFeedback& GetForceFeedback() const { return m_forceFeedback; }

    // Tuning of one device's input filter, as the player's options keep it.
    struct FilterTuning {
        float fAccSensitivity = 1.f;   // response factor, > 0
        float fAccDeadZone = 0.f;      // fraction of travel ignored, 0..1
        float fBrakeSensitivity = 1.f;
        float fBrakeDeadZone = 0.f;
        float fSteerSensitivity = 1.f;
        float fSteerDeadZone = 0.f;
    };
    // Current tuning of the keyboard, pad and wheel filters, force feedback and wheel.
    const FilterTuning& GetKeyboardTuning() const { return m_KeyboardTuning; }
    const FilterTuning& GetPadTuning() const { return m_PadTuning; }
    const FilterTuning& GetWheelTuning() const { return m_WheelTuning; }
    float GetForceFeedbackLevel() const { return m_fForceFeedbackLevel; }
    float GetForceFeedbackVibration() const { return m_fForceFeedbackVibration; }
    float GetWheelRotation() const { return m_fWheelRotation; }
    // Takes the player's tuning from the options: keyboard sensitivities, pad and wheel
    // sensitivities and dead zones, force feedback, and the wheel rotation (also handed to
    // the input manager's wheel).
    void ApplyProfileSettings(const QorProfileOptions& options);

private:
    QorDrivingInputHandler() = default;
    // Reads the filters' and the force feedback's tuning files; a missing or damaged file
    // is logged and leaves the defaults.
    int LoadTuning();

    std::unique_ptr<Va2KeyboardInputFilter> m_pKeyboardFilter = std::make_unique<Va2KeyboardInputFilter>();
    std::unique_ptr<Va2PadInputFilter> m_pPadFilter = std::make_unique<Va2PadInputFilter>();
    std::unique_ptr<Va2KeyboardInputFilter> m_pPadDigitalFilter = std::make_unique<Va2KeyboardInputFilter>();
    std::unique_ptr<Va2WheelInputFilter> m_pWheelFilter = std::make_unique<Va2WheelInputFilter>();
    Va2ForceFeedback m_forceFeedback;
    QorCarMonitor m_carMonitor;
    bool m_bManualGearbox = false;

    FilterTuning m_KeyboardTuning;
    FilterTuning m_PadTuning;
    FilterTuning m_WheelTuning{1.f, 0.f, 1.f, 0.f, 2.f, 0.f};
    float m_fForceFeedbackLevel = 1.f;     // 0..1
    float m_fForceFeedbackVibration = 1.f; // 0..1
    float m_fWheelRotation = 0.5f;         // ratio of the wheel's full lock, 0..1

    FilterKind m_eActiveFilter = FILTER_KEYBOARD;
};
