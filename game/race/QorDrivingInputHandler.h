#pragma once
// Driving-input handler: turns the player's input events into the car's drive inputs
// through the active input filter and computes force feedback. One instance, created
// with the game managers and updated once per frame.
#include "platform/input/InputHandler.h"

struct QorProfileOptions;

class QorDrivingInputHandler : public Brenmor::Input::InputHandler {
public:
    static QorDrivingInputHandler* s_pInstance;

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
    // Per-frame update of the active input filter and force feedback.
    void Update();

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

    FilterTuning m_KeyboardTuning;
    FilterTuning m_PadTuning;
    FilterTuning m_WheelTuning{1.f, 0.f, 1.f, 0.f, 2.f, 0.f};
    float m_fForceFeedbackLevel = 1.f;     // 0..1
    float m_fForceFeedbackVibration = 1.f; // 0..1
    float m_fWheelRotation = 0.5f;         // ratio of the wheel's full lock, 0..1

    FilterKind m_eActiveFilter = FILTER_KEYBOARD;
};
