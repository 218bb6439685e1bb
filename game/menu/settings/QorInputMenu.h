#pragma once
// The controls screen of the options. A navigation menu whose device list is built each
// time it opens from the connected controllers; from it the player reaches the preferred
// controller choice (pad or wheel, when both are connected), one parameters page per device
// kind (sensitivities, dead zones, vibration, force feedback, wheel rotation), the binding
// list of a kind (each driving action re-captured through the binding manager) and the
// steering-wheel axis detection. Choices go into the player profile, which is saved, and
// parameter changes reach the driving-input handler's filters at once.
//
// Reached from the front end and, over a paused stage, from the pause options (the first
// flag of the menu base then says 1). Create(nullptr, nullptr) builds it without Lua.
//
// The implementation is split by screen: QorInputMenu.cpp (device list, modes, inputs),
// QorInputMenuBindings.cpp, QorInputMenuParameters.cpp, QorInputMenuAxisDetection.cpp.
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorInputEnums.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorOptionsSubmenu.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/input/InputDeviceConfig.h"
#include "platform/input/InputTypes.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Brenmor::Input {
class InputDriver;
}

// One line of a binding list.
struct QorBindingLine {
    int m_iActionId = 0;    // 100..121
    int m_iLabel = -1;      // localisation id of the action's name
    uint8_t m_bVisible = 0;
    uint8_t m_bBindable = 0;
};

// One gauge of a parameters page.
struct QorControllerParameter {
    int m_iLabel = -1;     // localisation id
    float m_fValue = 0.f;  // current value, m_fMin..m_fMax
    float m_fMin = 0.f;
    float m_fMax = 1.f;
    float m_fStep = 0.1f;
    int m_iParameter = 0;  // slot 0..11 the change callback is bound to
};

class QorInputMenu : public QorNavigationMenu {
public:
    enum Mode : int { eModeDeviceList = 0, eModeParameters = 1, eModeBindings = 2, eModeAxisDetection = 3 };
    enum Item : int { eItemPeripheral = 0, eItemKeyboard, eItemPad, eItemWheel, eItemAxisDetection, eItemCount };
    static constexpr int kKindCount = 3;
    static constexpr int kParameterCount = 12;
    static constexpr int kBindingLineCount = 22;
    static constexpr int kActionLineId = 0xFFFF;
    static constexpr uint32_t kInputReset = Brenmor::Input::INPUT_MENU_SECONDARY; // event 41
    static constexpr const char* kWantedCamera = "Main_OnLine_2";
    static constexpr const char* kMappingFile = "DATA:/GUI_QOR5/Flash/Menus/Info_Options_Ctrl_Mapping.fls";
    static constexpr const char* kAxisPanelFont = "DATA:/FONTS/QOR_Clean_Bold.FNT";
    static constexpr float kStepDelay = 0.5f; // s between a detection step and its prompt
    static constexpr uint32_t kNoAxis = Brenmor::Input::DI_AXIS_NONE;
    // Families of the devices that can be calibrated, found in whatever slot the input layer
    // gave them (a wheel takes the first free one).
    static constexpr uint32_t kCalibrationFamilies = Brenmor::Input::DEVICE_FAMILY_STEERING_WHEEL |
                                                     Brenmor::Input::DEVICE_FAMILY_SHIFTER |
                                                     Brenmor::Input::DEVICE_FAMILY_ADDON;
    // Whether the device in that slot is one calibration looks at.
    bool IsCalibrationSlot(int iSlot) const;
    // Snapshots of every slot, the reference the device to calibrate is found against.
    void TakeStartSnapshots();

    QorInputMenu();
    ~QorInputMenu() override;

    // Items, pages, mapping page, detection panel and device pictures; the table and file
    // are read as for every navigation menu (none over a paused stage). 0 or the first
    // failing status.
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    // Rebuilds the device list from the connected controllers, then opens.
    void Open() override;
    void Close() override;
    int Manage() override;
    Brenmor::StringId GetWantedCamera() const override;

    void MoveUp() override;
    void MoveDown() override;
    void MoveLeft() override;
    void MoveRight() override;
    void Validate() override;
    // Past the device list every line has its action; on the list, the item's.
    bool OffersValidate() const override;
    void Cancel() override;
    void PlayOpenAnimation(QorNavigationSubmenu* pSubmenu) override;
    void SetActiveSubmenu(QorNavigationSubmenu* pSubmenu) override;
    void OnSelectionChanged() override;

    // --- modes ----------------------------------------------------------------------------------
    void ShowDeviceList();
    void EnterParametersPage();
    void EnterBindingList();
    void EnterAxisDetection();
    void LeavePage(bool bSave);

    // --- binding list ---------------------------------------------------------------------------
    void RefreshBindingList();
    void ManageBindingCapture();
    void OnReuseBindingConfirmed();
    void OnReuseBindingRefused();
    void OnResetBindingsRequested();
    void ResetBindings();

    // --- parameters pages -----------------------------------------------------------------------
    void OnGaugeChanged(int iParameter, float fValue);
    void ApplyGaugeLines();
    void OnParametersValidate();
    void OnParametersSelectionChanged();
    void OnParametersCancel();
    void RefreshGaugesFromProfile();
    void OnParameterLineChanged();
    void ResetParameters();
    void OnPeripheralValidated();
    void OnPeripheralChanged();

    // --- axis detection -------------------------------------------------------------------------
    void StartSteeringWheelAxisDetection();
    void ManageAxisDetection();
    void TransitionToAxisDetectionStep(int eStep);
    void ChangeAxisDetectionStep();
    void ValidateDetectionStep();
    void SkipAxis(int eAxis);
    void DoStartAxisDetection(bool bCreateNew);
    bool TrySetupAxis(int iControlId, int eAxis);
    void UpdateAxisValueLabel(int eAxis, int iTextId, int iControlId);
    void OnAxisDetectionAccepted();
    void DestroyDetectionCallback();
    void CancelAxisDetection();
    // Ends a detection under way: a configuration it filled is discarded (or the overwritten
    // one restored), the step goes back to NONE.
    void AbandonAxisDetection();
    void LeaveAxisDetection();

    // Ends what the screen started (a capture, a calibration, their prompts, the binding
    // list, saved when bLeavePage): run when the screen closes or goes.
    void EndPendingWork(bool bLeavePage = true);
    // Cancels a capture that is armed or running (the engine's capture too).
    void EndCapture();
    // A prompt this screen pops is shown.
    bool IsOwnPromptShown() const;
    static bool IsOwnPrompt(const Brenmor::StringId& sId);

    // --- state tests and scripts read -----------------------------------------------------------
    int GetMode() const { return m_eMode; }
    int GetCurrentKind() const { return m_iCurrentKind; }
    int GetSelectedBindingLine() const { return m_iSelectedLine; }
    bool HaveBindingsChanged() const { return m_bBindingsChanged != 0; }
    const QorBindingLine& GetBindingLine(int iKind, int iLine) const;
    int GetVisibleBindingLineCount(int iKind) const;
    // The item the device list shows at a position (its role), eItemCount past the end.
    int GetItemRole(int iIndex) const;
    QorOptionsSubmenu& GetParametersPage(int iKind) { return m_aPages[static_cast<size_t>(iKind)]; }
    QorOptionsSubmenu& GetPeripheralPage() { return m_PeripheralPage; }
    // The gauge of a kind's parameter; null where the page has none.
    const QorControllerParameter* GetParameter(int iKind, int iParameter) const;
    Brenmor::Graphics::FlashRenderer* GetMappingFlash() const { return m_pMappingFlash.Get(); }
    Brenmor::Graphics::HudNode* GetMappingLine(int iLine) const;
    int GetAxisDetectionStep() const { return m_eStep; }
    int GetDetectionSlot() const { return m_iDeviceSlot; }
    uint32_t GetDetectionGuid() const { return m_uDeviceGuid; }
    float GetStepDelay() const { return m_fStepDelay; }
    bool IsAxisSkipped(int eAxis) const;
    Brenmor::Graphics::HudPanel* GetAxisDetectionPanel() const { return m_pAxisPanel.Get(); }
    Brenmor::Graphics::HudTextLabel* GetAxisLabel(int iIndex) const; // 0 device name, 1..4 axes

private:
    struct AxisState {
        int iDIAxis = Brenmor::Input::DI_AXIS_NONE;
        int iFilter = Brenmor::Input::FILTER_NONE;
        uint8_t bSkipped = 0;
    };

    void BuildItems();
    int CreateMappingFlash();
    int CreateParametersPage(int iKind);
    int CreatePeripheralPage();
    // Builds the pages on the shared options panel once it exists. 0 or the first failure.
    int CreatePageScenes();
    int CreateAxisDetectionPanel();
    int CreateDevicePictures();
    void OpenPage(QorOptionsSubmenu& page);
    void OpenKeyboardPage();
    void OpenPadPage();
    void OpenWheelPage();
    void OpenPeripheralPage();
    void SetLegend(const char* pSecondary, const char* pCancel, const char* pValidate);
    void MoveBindingSelection(int iDirection);
    // The parameter a page line stands for; kActionLineId for the action line.
    int LineParameter(int iKind, int iLine) const;
    // The page line (index of its line array) of a parameter, -1 when none.
    int ParameterLine(int iKind, int iParameter) const;
    static int Percent(const QorControllerParameter& gauge, float fValue);
    // The wheel's rotation in degrees at a ratio 0..1 of its range (from no lock to its
    // full lock), cut to whole degrees: the rotation line's text while its gauge moves.
    static long WheelRotationText(const Brenmor::Input::InputDriver& driver, double dRatio);
    void ResetDetectionState();
    void TakeReference();
    Brenmor::Input::JoystickState CurrentState(int iSlot) const;
    bool DetectCalibrationDevice();
    bool IsAnyWheelButtonPressed() const;
    void ShowStepMessageBox(int eStep);
    void RefreshAxisLabels();
    Brenmor::Input::InputDriver* Driver() const;

    int m_eMode = eModeDeviceList;
    std::array<QorOptionsSubmenu, kKindCount> m_aPages;
    QorOptionsSubmenu m_PeripheralPage;
    std::array<QorNavigationMenuItem, eItemCount> m_aAllItems;
    std::vector<int> m_aiShownItems; // role of each shown item, in list order

    // Axis detection.
    int m_eStep = QorAxisDetectionStep::E_AXIS_DETECTION_NONE;
    uint32_t m_uDeviceGuid = 0;
    int m_iDeviceSlot = -1;
    uint8_t m_bCreatedNew = 0;
    uint8_t m_bValidateRequested = 0;
    uint8_t m_bOverwritePromptShown = 0;
    Brenmor::Input::JoystickState m_reference;
    std::array<Brenmor::Input::JoystickState, Brenmor::Input::kMaxControllers> m_aStartSnapshots;
    std::array<AxisState, QorInputAxis::kCount> m_aAxes;
    float m_fStepDelay = 0.f; // s
    Brenmor::Input::InputDeviceConfig* m_pConfig = nullptr; // the driver's
    std::unique_ptr<Brenmor::Input::InputDeviceConfig> m_pBackup;
    Brenmor::Input::DIStateDiffResult m_tracker;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pAxisPanel;
    std::array<Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel>, 5> m_apAxisLabels;

    int m_iCurrentKind = 0;
    int m_iSelectedLine = 0;
    int m_iNewlyBoundLine = -1;
    std::array<std::array<QorBindingLine, kBindingLineCount>, kKindCount> m_aBindingLines{};
    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pMappingFlash;
    std::array<Brenmor::Graphics::HudNode*, kBindingLineCount> m_apMappingLines{};
    std::array<Brenmor::StrongPtr<Brenmor::Graphics::HudPanel>, kKindCount> m_apDevicePictures; // keyboard, pad, wheel
    std::array<std::array<std::unique_ptr<QorControllerParameter>, kParameterCount>, kKindCount> m_apParameters;
    std::array<std::vector<int>, kKindCount> m_aaiLineParameters; // per page line: parameter or kActionLineId
    std::array<int, kParameterCount> m_aiTips{};
    uint8_t m_bBindingsChanged = 0;
    bool m_bPageScenesBuilt = false;

    QorLifeToken m_pLife = QorMakeLifeToken();
};
