#pragma once
// Driving-input handler: the game's one input handler for driving. It owns an input filter
// per kind of device (pad, keyboard, steering wheel) and three special ones (neutral for
// cars the AI drives, null that reads nothing, stop that holds or brakes the car), reads
// their tuning and the force feedback's from two Lua files, picks the filter of the device
// the player uses and hands it to the local player's car, applies the player's saved
// sensitivities and dead zones, and takes the car's controls away at the race's phases:
// held on the start line, released when racing starts, braked to a stop when it ends.
// Scripts switch the gearbox with QorDriving.ManualGearbox() / QorDriving.AutomaticGearbox().
#include <array>
#include <memory>
#include <string>

#include "game/menu/framework/QorLuaMemberFunction.h"
#include "game/race/QorCarMonitor.h"
#include "platform/input/GenericInputHandler.h"
#include "platform/lua/LuaObject.h"
#include "runtime/racing/vehicle/Va2ForceFeedback.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"

struct QorProfileOptions;
class VA2VehicleSDK;
class Va2Vehicle;
class Va2RaceManager;
namespace Brenmor::Input {
class InputManager;
struct ForceFeedbackRecord;
}

class QorDrivingInputHandler : public Brenmor::Input::GenericInputHandler, public QorLuaBoundObject {
public:
    static QorDrivingInputHandler* s_pInstance;
    static constexpr const char* kFilterFile = "DATA:/TUNING/FilteringInputs.cfg";
    static constexpr const char* kForceFeedbackFile = "DATA:/TUNING/ForceFeedBack_Parameters.cfg";
    static constexpr int kPriority = 3;                 // the driving priority among input handlers
    static constexpr float kDefaultAdditiveBrakeFactor = 0.35f;
    // Device families the input manager reports.
    static constexpr int kFamilyNone = 0;
    static constexpr int kFamilyKeyboard = 1;
    static constexpr int kFamilyMouse = 2;
    static constexpr int kFamilyPad = 4;
    static constexpr int kFamilyWheelA = 32;
    static constexpr int kFamilyWheelB = 64;
    static constexpr int kFamilyWheelC = 128;
    // Slots of a device block of the player's controller settings (12 floats a device).
    static constexpr int kSettingsPerDevice = 12;
    enum DeviceBlock : int { BLOCK_KEYBOARD = 0, BLOCK_PAD = 1, BLOCK_WHEEL = 2 };

    // Creates the handler, loads the two tuning files and subscribes to the device, wheel
    // and race-phase notices. Returns the first load error; 0x10000 when the handler exists.
    static int Create(const char* pFilteringFile = kFilterFile, const char* pForceFeedbackFile = kForceFeedbackFile);

    ~QorDrivingInputHandler() override;

    // Unsubscribes every notice, detaches its filters from the cars and removes its debug
    // entries; the caller then deletes the handler and clears the instance. Returns 0.
    int Destroy();
    // Per frame: finds the local player's car and gives filters to the cars that appeared or
    // changed hands, runs the active filter's gear step (once skipped after an activation),
    // applies the gearbox mode and updates the force feedback and the car monitor.
    void Update();

    // Input-handler stack.
    void Activate() override;
    void Deactivate() override;
    int GetPriority() const override { return kPriority; }

    // The filter a car drives through: the player's (or null while the handler is not in
    // front) for the local human car, neutral for the AI, null otherwise. A car shown in the
    // input-configuration menu keeps its own. Returns 0.
    int SelectFilterForVehicle(Va2Vehicle* pVehicle);
    // The player's choice of filter. A special filter (null, neutral, stop) is attached at
    // once; a device filter waits while the handler is not in front or the race holds the car.
    void SetActiveFilter(Va2InputFilter* pFilter);
    // Race end: the race's cars are held, the stop filter brakes the player's car to rest
    // after one braking impulse, and the device restrictions are lifted.
    void StopPlayerCar();
    // Race-phase notices of the race manager.
    void OnRaceReset();
    void OnCountdownStart();
    void OnRacingStart();
    // The player used a device of another family.
    void OnDeviceFamilyChanged(int iFamily);
    // The wheel was swapped for one of another brand: its filtering and force feedback.
    void OnWheelTypeChanged(int iSlot, int iWheelType);

    // Events read as 0 by the pad, keyboard and wheel filters (not by the neutral one).
    void BlockInputEvent(int iEvent);
    void UnblockInputEvent(int iEvent);
    void ClearBlockedEvents();

    // The player's settings: keyboard sensitivities, pad and wheel sensitivities and dead
    // zones, the wheel's rotation and force-feedback levels. Values that are unset (-1) or
    // not finite keep the filters' own.
    void ApplyProfileSettings(const QorProfileOptions& options);
    // Settings block value of a device as loaded from the tuning file (-1 where none).
    float GetDefaultSetting(int iBlock, int iSlot) const;

    // The local player's car input object: the session's local slot, else player 0 of the
    // race, else the car the cameras follow, else (a level outside the game) the first car
    // under human control. Null when there is none.
    VA2VehicleSDK* FindLocalPlayerInputTarget() const;
    // The first car under human control whose drive is built; null when there is none.
    static VA2VehicleSDK* FindPlayerCar();
    // Brand of a wheel type: "Default", "Logitech", "ThrustMaster", "Fanatech"; "" otherwise.
    static const char* GetWheelBrandName(int iWheelType);

    Va2InputFilter* GetActiveFilter() const { return m_pActiveFilter; }
    Va2InputFilter* GetPreviousFilter() const { return m_pPreviousFilter; }
    VA2VehicleSDK* GetInputTarget() const { return m_pInputTarget; }
    Va2PadInputFilter& GetPadFilter() { return *m_pPadFilter; }
    Va2KeyboardInputFilter& GetKeyboardFilter() { return *m_pKeyboardFilter; }
    Va2KeyboardInputFilter& GetPadKeyboardFilter() { return *m_pPadDigitalFilter; }
    Va2WheelInputFilter& GetWheelFilter() { return *m_pWheelFilter; }
    Va2NeutralInputFilter& GetNeutralFilter() { return *m_pNeutralFilter; }
    Va2NullInputFilter& GetNullFilter() { return *m_pNullFilter; }
    Va2BrakingInputFilter& GetStopFilter() { return *m_pStopFilter; }
    bool IsStopped() const { return m_bStopped; }
    bool IsFilterUpdateActive() const { return m_bFilterUpdateActive; }
    bool IsRestrictDevices() const { return m_bRestrictDevices; }
    float GetAdditiveBrakeFactor() const { return m_fAdditiveBrakeFactor; }
    void SetAdditiveBrakeFactor(float f) { m_fAdditiveBrakeFactor = f; }

    // Which device filter the player drives with.
    enum FilterKind : int { FILTER_KEYBOARD = 0, FILTER_PAD = 1, FILTER_WHEEL = 2 };
    FilterKind GetActiveFilterKind() const;
    void SetActiveFilterKind(FilterKind eKind);
    // The game engine forwards pad vibrations only while the pad filter is active.
    bool IsPadFilterActive() const { return m_pActiveFilter == m_pPadFilter.get(); }

    // Manual: the gear events shift and the drive never changes gear by itself.
    void SetManualGearbox(bool bManual) { m_bManualGearbox = bManual; }
    bool IsManualGearbox() const { return m_bManualGearbox; }
    int ManualGearbox() { SetManualGearbox(true); return 0; }
    int AutomaticGearbox() { SetManualGearbox(false); return 0; }
    const QorCarMonitor& GetCarMonitor() const { return m_carMonitor; }
    const Va2ForceFeedback& GetForceFeedback() const { return m_forceFeedback; }
    Va2ForceFeedback& GetForceFeedback() { return m_forceFeedback; }

    // Tuning of one device's filter as the player's options keep it.
    struct FilterTuning {
        float fAccSensitivity = 1.f;   // response factor, > 0
        float fAccDeadZone = 0.f;      // percent of travel ignored
        float fBrakeSensitivity = 1.f;
        float fBrakeDeadZone = 0.f;
        float fSteerSensitivity = 1.f;
        float fSteerDeadZone = 0.f;
    };
    // Current tuning of the keyboard, pad and wheel filters, read from the filters.
    FilterTuning GetKeyboardTuning() const;
    FilterTuning GetPadTuning() const;
    FilterTuning GetWheelTuning() const;
    float GetForceFeedbackLevel() const { return m_fForceFeedbackLevel; }
    // The player's force-feedback levels (0..2), applied to the device at once (the input menu's
    // gauges).
    void SetForceFeedbackLevel(float fLevel);
    void SetForceFeedbackVibration(float fLevel);
    float GetForceFeedbackVibration() const { return m_fForceFeedbackVibration; }
    float GetWheelRotation() const { return m_fWheelRotation; }

private:
    QorDrivingInputHandler(const char* pFilteringFile, const char* pForceFeedbackFile);

    // Runs the filtering file and keeps its FilteringInputs table; the Lua error status.
    int LoadFilteringFile();
    // The DeviceFiltering entry, then the entry under sKey, into the filter (absent: skipped).
    int LoadFilterSettings(Va2InputFilter& filter, const std::string& sKey);
    int LoadWheelFiltering();
    int LoadForceFeedbackFile();
    int LoadForceFeedbackParameters();
    void StoreDefaultSettings();
    void AddDebugMenu();
    void Subscribe();
    // Leaves every notice and every car; safe to run twice.
    void Detach();
    // Subscribes to the race manager's four lists unless already there.
    void SubscribeRaceManager(Va2RaceManager& manager);
    static bool IsSubscribed(const Va2RaceManager& manager, const QorDrivingInputHandler* pHandler);
    bool IsSpecialFilter(const Va2InputFilter* pFilter) const;
    // Gives the filter to the car input object and makes it the handler's target.
    void AttachToTarget(Va2InputFilter& filter, VA2VehicleSDK& target);
    // Forgets cars that are gone, so no filter or the force feedback keeps pointing at one.
    void DropDeadCars();
    // Filters whose car has gone forget it.
    void ForgetDeadDrives();
    // The force-feedback device while the input manager still holds it, else null (forgotten).
    Brenmor::Input::ForceFeedbackRecord* LiveDevice();
    // The race's cars are held (or let go): stopped flag, neutral gear, no automatic box.
    static void SetRaceCarsStopped(bool bStopped);

    std::string m_sFilteringFile;
    std::string m_sForceFeedbackFile;
    VA2VehicleSDK* m_pInputTarget = nullptr; // the local player's car input object; checked live before use
    Va2InputFilter* m_pActiveFilter = nullptr;
    Va2InputFilter* m_pPreviousFilter = nullptr;
    std::unique_ptr<Va2PadInputFilter> m_pPadFilter = std::make_unique<Va2PadInputFilter>();
    std::unique_ptr<Va2KeyboardInputFilter> m_pPadDigitalFilter = std::make_unique<Va2KeyboardInputFilter>();
    std::unique_ptr<Va2KeyboardInputFilter> m_pKeyboardFilter = std::make_unique<Va2KeyboardInputFilter>();
    std::unique_ptr<Va2WheelInputFilter> m_pWheelFilter = std::make_unique<Va2WheelInputFilter>();
    std::unique_ptr<Va2NeutralInputFilter> m_pNeutralFilter = std::make_unique<Va2NeutralInputFilter>();
    std::unique_ptr<Va2NullInputFilter> m_pNullFilter = std::make_unique<Va2NullInputFilter>();
    std::unique_ptr<Va2BrakingInputFilter> m_pStopFilter = std::make_unique<Va2BrakingInputFilter>();
    Va2ForceFeedback m_forceFeedback;
    QorCarMonitor m_carMonitor;
    bool m_bStopped = false;               // the stop filter is in charge (start hold or race end)
    float m_fAdditiveBrakeFactor = kDefaultAdditiveBrakeFactor; // 0..1, scale of the race-end impulse
    bool m_bDisplayDebug = false;
    Brenmor::Core::LuaObject m_filteringTable;       // FilteringInputs
    Brenmor::Core::LuaObject m_deviceFilteringTable; // its DeviceFiltering entry
    Brenmor::Core::LuaObject m_forceFeedbackTable;   // ForceFeedBack_Config
    std::array<float, 3 * kSettingsPerDevice> m_afDefaultSettings;
    bool m_bFilterUpdateActive = false;    // the gear step runs only while set
    bool m_bSkipOneFilterUpdate = false;
    bool m_bRestrictDevices = false;
    bool m_bManualGearbox = false;
    bool m_bForceFeedbackRunning = false;
    float m_fForceFeedbackLevel = 1.f;     // 0..2
    float m_fForceFeedbackVibration = 1.f; // 0..2
    float m_fWheelRotation = 0.5f;         // ratio of the wheel's full lock, 0..1

    Brenmor::Input::InputManager* m_pSubscribedInput = nullptr; // where the two handles below live
    int m_iFamilyCallback = 0;
    int m_iWheelCallback = 0;
};
