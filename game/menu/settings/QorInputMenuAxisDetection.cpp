// The controls screen's steering-wheel calibration: the player moves the device to
// calibrate, then turns the wheel and presses each pedal in turn; each driving axis takes the
// device axis that moved most, in a user-defined configuration of the input driver that is
// kept (and written to the user's device file) or discarded at the end.
#include "game/menu/settings/QorInputMenu.h"

#include "game/inputs/QorUserInputDeviceFile.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace Brenmor;
using Step = QorAxisDetectionStep;

namespace {

// Each prompt of the detection opens on this layer, which lets TransitionToAxisDetectionStep take
// down whichever one is showing with a single hide call. A prompt opened on another layer would
// stay up across steps.
constexpr int kPromptLayer = Game::MessageBoxManager::kDefaultLayer;

// One driving axis of the panel: the control it feeds, the node name of its label and the text key
// the label is printed with.
struct AxisDecl {
    int iControlId;
    const char* pLabelName;
    const char* pLabelText;
};
// Indexed by the QorInputAxis value, so the rows must keep that enum's order. The control ids
// appear again in kStepAxes and have to agree with it; otherwise a label would show a control
// other than the one the step set up.
constexpr AxisDecl kAxes[QorInputAxis::kCount] = {
    {128, "AxisDetectionSteeringValue", "AXIS_DETECTION_STEERING_VALUE"},
    {130, "AxisDetectionAcclerationValue", "AXIS_DETECTION_ACCELERATION_VALUE"},
    {131, "AxisDetectionBrakeValue", "AXIS_DETECTION_BRAKE_VALUE"},
    {132, "AxisDetectionClutchValue", "AXIS_DETECTION_CLUTCH_VALUE"},
};

const char* StepName(int eStep) { return Step(eStep).GetName(); }
const char* AxisName(int eAxis) { return QorInputAxis(eAxis).GetName(); }

void Log(const char* pFunction, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
void Log(const char* pFunction, const char* pFormat, ...)
{
    // The text is formatted here first and handed on through "%s", so a percent sign inside a
    // device name is not read as a format. Text beyond 511 characters is cut by vsnprintf.
    char acText[512];
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(acText, sizeof(acText), pFormat, args);
    va_end(args);
    QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "%s", acText);
}

// Prints a text key with one argument. Without a locale manager the bare argument comes back, so a
// label printed with an empty argument is then blank.
std::u16string Print(const char* pKey, const std::u16string& sArgument)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->PrintString16(pKey, sArgument.c_str()) : sArgument;
}

// Axis of each detection step after STEERING_LEFT, its control id and the step after it.
struct StepAxis {
    int eStep;
    int eAxis;
    int iControlId;
    int eNext;
};
// Steering left has no row because it sets up no axis; it only records the position the right turn
// is measured from. Each row's next step is the following row's step, and the last leads to the
// finished prompt. Example: validating the brake step fills control 131 and moves on to the clutch
// step.
constexpr StepAxis kStepAxes[] = {
    {Step::E_AXIS_DETECTION_STEERING_RIGHT, QorInputAxis::E_AXIS_STEERING, 128, Step::E_AXIS_DETECTION_ACCELERATION},
    {Step::E_AXIS_DETECTION_ACCELERATION, QorInputAxis::E_AXIS_ACCELERATOR, 130, Step::E_AXIS_DETECTION_BRAKE},
    {Step::E_AXIS_DETECTION_BRAKE, QorInputAxis::E_AXIS_BRAKE, 131, Step::E_AXIS_DETECTION_CLUTCH},
    {Step::E_AXIS_DETECTION_CLUTCH, QorInputAxis::E_AXIS_CLUTCH, 132, Step::E_AXIS_DETECTION_FINISHED},
};

// The message box of each axis step: yes validates the step, no skips its axis.
struct StepBox {
    int eStep;
    const char* pBox;
    int eAxis;
};
// Both steering steps name the same axis, so refusing either of them skips steering as a whole.
constexpr StepBox kStepBoxes[] = {
    {Step::E_AXIS_DETECTION_STEERING_LEFT, "SteeringDetectionLeft", QorInputAxis::E_AXIS_STEERING},
    {Step::E_AXIS_DETECTION_STEERING_RIGHT, "SteeringDetectionRight", QorInputAxis::E_AXIS_STEERING},
    {Step::E_AXIS_DETECTION_ACCELERATION, "AcceleratorDetection", QorInputAxis::E_AXIS_ACCELERATOR},
    {Step::E_AXIS_DETECTION_BRAKE, "BrakeDetection", QorInputAxis::E_AXIS_BRAKE},
    {Step::E_AXIS_DETECTION_CLUTCH, "ClutchDetection", QorInputAxis::E_AXIS_CLUTCH},
};

} // namespace

// Builds the hidden panel and its five labels. The first node that fails to build ends the method
// with its status; 0 means all are in place.
int QorInputMenu::CreateAxisDetectionPanel()
{
    Graphics::HudNode::Desc panelDesc;
    panelDesc.sName = "AxisDetectionBackground";
    panelDesc.eAnchor = Graphics::PIVOT_TOP_LEFT;
    panelDesc.ePivot = Graphics::PIVOT_TOP_LEFT;
    panelDesc.size = Graphics::HudCoords(1100.f, 725.f, 0.f, 0.f);
    panelDesc.position = Graphics::HudCoords(30.f, 200.f, 0.f, 0.f);
    panelDesc.uColor = 0xE5030303u; // (0.01, 0.01, 0.01, 0.9)
    m_pAxisPanel = StrongPtr<Graphics::HudPanel>(new Graphics::HudPanel());
    if (const int iStatus = m_pAxisPanel->Create(panelDesc))
        return iStatus;
    m_pAxisPanel->SetVisible(false);

    // Label 0 is the device name and labels 1 to 4 are the axes in kAxes order.
    // UpdateAxisValueLabel relies on this when it addresses an axis by its index plus one. Both
    // arrays must stay in step, as one loop index reads them.
    static const char* const kNames[5] = {"AxisDetectionDeviceName", kAxes[0].pLabelName, kAxes[1].pLabelName,
                                          kAxes[2].pLabelName, kAxes[3].pLabelName};
    static const char* const kTexts[5] = {"AXIS_DETECTION_DEVICE_NAME", kAxes[0].pLabelText, kAxes[1].pLabelText,
                                          kAxes[2].pLabelText, kAxes[3].pLabelText};
    for (int i = 0; i < 5; ++i) {
        Graphics::HudTextLabel::Desc desc;
        desc.sName = kNames[i];
        desc.sFontPath = kAxisPanelFont;
        desc.fFontSize = 30.f;
        desc.eAnchor = Graphics::PIVOT_TOP_LEFT;
        desc.ePivot = Graphics::PIVOT_TOP_LEFT;
        desc.eColorMode = 3;
        // Rows are 50 units apart: the device name sits at -230 and the four axes at -180, -130,
        // -80 and -30.
        desc.position = Graphics::HudCoords(100.f, -230.f + 50.f * static_cast<float>(i), 0.f, 0.f);
        desc.sText = Print(kTexts[i], u"");
        auto pLabel = StrongPtr<Graphics::HudTextLabel>(new Graphics::HudTextLabel());
        if (const int iStatus = pLabel->Create(desc))
            return iStatus;
        m_pAxisPanel->AddNode(pLabel.Get());
        m_apAxisLabels[static_cast<size_t>(i)] = pLabel;
    }
    return 0;
}

// Builds one picture per device kind, stored at the kind's index. A texture that cannot be loaded
// is logged and does not fail the menu: the method returns 0 either way.
int QorInputMenu::CreateDevicePictures()
{
    // keyboard, pad, wheel: the kinds' order
    static const char* const kTextures[kKindCount] = {"DATA:/GUI_QOR5/TEXTURES/MENUS/ELEMENT_CTRL_KEYBOARD.PTX",
                                                      "DATA:/GUI_QOR5/TEXTURES/MENUS/ELEMENT_CTRL_PAD.PTX",
                                                      "DATA:/GUI_QOR5/TEXTURES/MENUS/ELEMENT_CTRL_STEERING.PTX"};
    for (int i = 0; i < kKindCount; ++i) {
        Graphics::HudPanel::Desc desc;
        desc.sName = "Ctrl";
        desc.eColorMode = 3;
        desc.sTexturePath = kTextures[i];
        auto pPicture = StrongPtr<Graphics::HudPanel>(new Graphics::HudPanel());
        if (pPicture->Create(desc) != 0) {
            // a missing picture leaves the binding list readable
            QMU_LOG_FN(Core::LOG_WARNING, 0, "QorInputMenu::Create", "Device picture %s not found", kTextures[i]);
            // The second attempt uses a fresh panel without a texture, so the kind's entry still
            // holds a node for code that expects one.
            desc.sTexturePath.clear();
            pPicture = StrongPtr<Graphics::HudPanel>(new Graphics::HudPanel());
            pPicture->Create(desc);
        }
        m_apDevicePictures[static_cast<size_t>(i)] = pPicture;
    }
    return 0;
}

// Gives null for an index outside 0 to 4 and also for a label not built yet, so callers test the
// result.
Graphics::HudTextLabel* QorInputMenu::GetAxisLabel(int iIndex) const
{
    return iIndex >= 0 && iIndex < 5 ? m_apAxisLabels[static_cast<size_t>(iIndex)].Get() : nullptr;
}

// An axis outside the table counts as not skipped.
bool QorInputMenu::IsAxisSkipped(int eAxis) const
{
    return eAxis >= 0 && eAxis < QorInputAxis::kCount && m_aAxes[static_cast<size_t>(eAxis)].bSkipped;
}

// Without a driver this gives a default state, so snapshots and references can still be taken.
Input::JoystickState QorInputMenu::CurrentState(int iSlot) const
{
    const Input::InputDriver* pDriver = Driver();
    return pDriver ? pDriver->GetJoystickState(iSlot) : Input::JoystickState{};
}

// Stores the device's present position as the zero point for the next comparison. Detection
// measures movement against this and not against a rest position, so it has to be retaken whenever
// an axis is settled, skipped or retried.
void QorInputMenu::TakeReference() { m_reference = CurrentState(m_iDeviceSlot); }

// Returns the detection to a state with no device chosen and no axis assigned. The ignored axes
// need their own reset: between steps only the tracker's Reset is called, and the axes already
// assigned must stay ignored there.
void QorInputMenu::ResetDetectionState()
{
    m_uDeviceGuid = 0;
    m_iDeviceSlot = -1;
    m_bCreatedNew = 0;
    m_bValidateRequested = 0;
    m_bOverwritePromptShown = 0;
    for (AxisState& axis : m_aAxes)
        axis = AxisState{};
    m_fStepDelay = 0.f;
    m_tracker.Reset();
    m_tracker.ResetIgnoredAxes();
}

// Starts the detection in the step that waits for a device to move. The snapshots are taken before
// the prompt appears, so whatever moves afterwards shows up as a difference in
// DetectCalibrationDevice.
void QorInputMenu::StartSteeringWheelAxisDetection()
{
    Log("QorInputMenu::StartSteeringWheelAxisDetection", "AXIS DETECTION : StartSteeringWheelCalibration()");
    m_eStep = Step::E_AXIS_DETECTION_START;
    ResetDetectionState();
    TakeStartSnapshots();
    // The only callback passed is the cancelling one. Going forward does not depend on an answer:
    // ManageAxisDetection takes the prompt down once it sees a device move.
    Game::MessageBoxManager::GetInstance()->PopMessageBox(
        kPromptLayer, StringId("StartAxisDetection"), 0, nullptr,
        QorMakeGuardedCallback(m_pLife, &QorInputMenu::CancelAxisDetection, this));
}

// Makes the step current at once but only starts the delay before its prompt. While the delay runs
// ManageAxisDetection reads no buttons, which gives the press that ended the last step time to be
// released. The tracker is emptied so that movement from the old step does not count in the new
// one; its ignored axes are kept.
void QorInputMenu::TransitionToAxisDetectionStep(int eStep)
{
    Log("QorInputMenu::TransitionToAxisDetectionStep", "AXIS DETECTION : Transitioning to step %s", StepName(eStep));
    Game::MessageBoxManager::GetInstance()->HideMessageBox(kPromptLayer);
    m_eStep = eStep;
    m_fStepDelay = kStepDelay;
    m_tracker.Reset();
}

void QorInputMenu::ChangeAxisDetectionStep()
{
    Log("QorInputMenu::ChangeAxisDetectionStep", "AXIS DETECTION : Entering step %s", StepName(m_eStep));
    m_fStepDelay = 0.f;
    ShowStepMessageBox(m_eStep);
}

// Opens the prompt that belongs to a step. Steps without a row in kStepBoxes, such as the start
// and none steps, open nothing, so a transition to none simply leaves the screen without a prompt.
void QorInputMenu::ShowStepMessageBox(int eStep)
{
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    if (eStep == Step::E_AXIS_DETECTION_FINISHED) {
        // Yes keeps the configuration and writes it; no throws it away or brings the old one back.
        pBoxes->PopMessageBox(StringId("AxisDetectionFinished"),
                              QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnAxisDetectionAccepted, this),
                              QorMakeGuardedCallback(m_pLife, &QorInputMenu::DestroyDetectionCallback, this), kPromptLayer);
        return;
    }
    for (const StepBox& box : kStepBoxes)
        if (box.eStep == eStep) {
            pBoxes->PopMessageBox(StringId(box.pBox), QorMakeGuardedCallback(m_pLife, &QorInputMenu::ValidateDetectionStep, this),
                                  QorMakeGuardedCallback(m_pLife, &QorInputMenu::SkipAxis, this, box.eAxis), kPromptLayer);
            return;
        }
}

// Only raises a flag. The next poll in ManageAxisDetection treats it exactly like a press on the
// wheel, so both ways of confirming share one path and the comparison is done there.
void QorInputMenu::ValidateDetectionStep()
{
    Log("QorInputMenu::ValidateDetectionStep", "AXIS DETECTION : Detection step has been validated.");
    m_bValidateRequested = 1;
}

// Marks the axis as skipped and leaves the step change to ManageAxisDetection, which sees the flag
// on its next poll.
void QorInputMenu::SkipAxis(int eAxis)
{
    if (eAxis < 0 || eAxis >= QorInputAxis::kCount)
        return;
    Log("QorInputMenu::SkipAxis", "AXIS DETECTION : %s detection has been skipped", AxisName(eAxis));
    AxisState& axis = m_aAxes[static_cast<size_t>(eAxis)];
    axis.bSkipped = 1;
    // Movement made before the skip becomes part of the new zero point and is not credited to the
    // next axis.
    TakeReference();
    if (axis.iDIAxis != Input::DI_AXIS_NONE)
        m_tracker.IgnoreDIAxis(axis.iDIAxis, true);
}

// Accepts a slot only if a device is connected, the driver describes it and its family bit is in
// the kCalibrationFamilies mask. Pads and other families outside the mask can therefore neither be
// picked nor confirm a step, unless the mask is widened.
bool QorInputMenu::IsCalibrationSlot(int iSlot) const
{
    const Input::InputDriver* pDriver = Driver();
    const Input::ControllerInfo* pInfo = pDriver && pDriver->IsConnected(iSlot) ? pDriver->GetControllerInfo(iSlot) : nullptr;
    return pInfo && (static_cast<uint32_t>(pInfo->iFamily) & kCalibrationFamilies) != 0;
}

// Covers all slots, since the device to calibrate is not known until one of them differs from its
// snapshot.
void QorInputMenu::TakeStartSnapshots()
{
    for (int iSlot = 0; iSlot < Input::kMaxControllers; ++iSlot)
        m_aStartSnapshots[static_cast<size_t>(iSlot)] = CurrentState(iSlot);
}

// Reports buttons that are held, not fresh presses, so one long press reads as true on each poll.
// The step delay is what separates two confirmations.
bool QorInputMenu::IsAnyWheelButtonPressed() const
{
    const Input::InputDriver* pDriver = Driver();
    if (!pDriver)
        return false;
    // the buttons of any wheel or add-on device, in whatever slot it sits (a pedal set is
    // calibrated with the wheel's buttons)
    for (int iSlot = 0; iSlot < Input::kMaxControllers; ++iSlot) {
        if (!IsCalibrationSlot(iSlot))
            continue;
        for (int iButton = 0; iButton <= 126; ++iButton)
            if (pDriver->GetControllerButtonState(iSlot, iButton))
                return true;
        // Indices 127 to 135 lie between the two ranges and do not count as a confirmation.
        for (int iButton = 136; iButton <= 139; ++iButton)
            if (pDriver->GetControllerButtonState(iSlot, iButton))
                return true;
    }
    return false;
}

// Picks the first calibration slot whose state differs from its start snapshot and stores its slot
// and GUID. If slots 1 and 3 have both moved, slot 1 wins. On failure neither member is touched.
bool QorInputMenu::DetectCalibrationDevice()
{
    const Input::InputDriver* pDriver = Driver();
    if (!pDriver)
        return false;
    Input::DIStateDiffResult diff;
    for (int iSlot = 0; iSlot < Input::kMaxControllers; ++iSlot) {
        if (!IsCalibrationSlot(iSlot) ||
            !diff.Compare(m_aStartSnapshots[static_cast<size_t>(iSlot)], pDriver->GetJoystickState(iSlot)))
            continue;
        const Input::ControllerInfo* pInfo = pDriver->GetControllerInfo(iSlot);
        if (!pInfo)
            continue; // a slot that moved without a device: nothing to calibrate
        m_iDeviceSlot = iSlot;
        m_uDeviceGuid = pInfo->uGuid;
        return true;
    }
    return false;
}

// Advances the detection by one poll. A pending delay is served first and ends the call, so
// neither steps nor labels are updated meanwhile. After that the current step looks for its event:
// a moved device, a confirmation or a skip.
void QorInputMenu::ManageAxisDetection()
{
    if (m_fStepDelay > 0.f) {
        m_fStepDelay -= QMUGameContext::GetUnmodifiedTime();
        if (m_fStepDelay < 0.f)
            ChangeAxisDetectionStep();
        return;
    }
    Input::InputDriver* pDriver = Driver();
    switch (m_eStep) {
    case Step::E_AXIS_DETECTION_START:
        // The flag keeps the search from running again while the overwrite question is open;
        // otherwise the next movement of the wheel would open the question a second time.
        if (!m_bOverwritePromptShown && DetectCalibrationDevice()) {
            TakeStartSnapshots();
            Game::MessageBoxManager::GetInstance()->HideMessageBox(kPromptLayer);
            if (pDriver && pDriver->FindUserDefinedInputDeviceConfigForGUID(m_uDeviceGuid)) {
                Log("QorInputMenu::ManageAxisDetection", "AXIS DETECTION : A configuration for this device already exist.");
                Game::MessageBoxManager::GetInstance()->PopMessageBox(
                    StringId("AxisDetectionOverwrite"),
                    QorMakeGuardedCallback(m_pLife, &QorInputMenu::DoStartAxisDetection, this, false),
                    QorMakeGuardedCallback(m_pLife, &QorInputMenu::CancelAxisDetection, this), kPromptLayer);
                m_bOverwritePromptShown = 1;
            } else {
                DoStartAxisDetection(true);
            }
        }
        break;
    case Step::E_AXIS_DETECTION_STEERING_LEFT:
        // Confirming here assigns nothing. The position turned fully left becomes the reference,
        // so the next step sees the travel from left to right.
        if (IsAnyWheelButtonPressed() || m_bValidateRequested) {
            m_bValidateRequested = 0;
            TakeReference();
            m_tracker.Reset();
            TransitionToAxisDetectionStep(Step::E_AXIS_DETECTION_STEERING_RIGHT);
        } else if (IsAxisSkipped(QorInputAxis::E_AXIS_STEERING)) {
            TransitionToAxisDetectionStep(Step::E_AXIS_DETECTION_ACCELERATION);
        }
        break;
    // Nothing is polled here: the callbacks of the finished prompt decide how the detection ends.
    case Step::E_AXIS_DETECTION_FINISHED:
        break;
    default:
        for (const StepAxis& stepAxis : kStepAxes) {
            if (stepAxis.eStep != m_eStep)
                continue;
            if (IsAnyWheelButtonPressed() || m_bValidateRequested) {
                // The comparison must come before TrySetupAxis, which reads the most changed axis
                // and the proposed filter from the tracker. A confirmation is tested before the
                // skip flag, so it wins if both are present in the same poll.
                m_tracker.CompareAxis(m_reference, CurrentState(m_iDeviceSlot));
                m_bValidateRequested = 0;
                if (TrySetupAxis(stepAxis.iControlId, stepAxis.eAxis))
                    TransitionToAxisDetectionStep(stepAxis.eNext);
                else
                    ShowStepMessageBox(m_eStep); // a yes hid the prompt: ask again rather than leave none
            } else if (IsAxisSkipped(stepAxis.eAxis)) {
                TransitionToAxisDetectionStep(stepAxis.eNext);
            }
            break;
        }
        break;
    }
    RefreshAxisLabels();
}

void QorInputMenu::RefreshAxisLabels()
{
    for (int eAxis = 0; eAxis < QorInputAxis::kCount; ++eAxis)
        UpdateAxisValueLabel(eAxis, QorMenuTextId(kAxes[eAxis].pLabelText), kAxes[eAxis].iControlId);
}

// Obtains the configuration to fill, either a new one or the existing one for this GUID, and
// starts the first step. It is called directly for an unknown device and as the yes answer to the
// overwrite question.
void QorInputMenu::DoStartAxisDetection(bool bCreateNew)
{
    Input::InputDriver* pDriver = Driver();
    if (!pDriver)
        return;
    if (bCreateNew) {
        Log("QorInputMenu::DoStartAxisDetection", "AXIS DETECTION : DoStartAxisDetection(), creating a new configuration");
        m_pConfig = pDriver->CreateUserDefinedInputDeviceConfig();
    } else {
        Log("QorInputMenu::DoStartAxisDetection", "AXIS DETECTION : DoStartAxisDetection(), overwriting existing configuration");
        m_pConfig = pDriver->FindUserDefinedInputDeviceConfigForGUID(m_uDeviceGuid);
        if (m_pConfig) {
            // The copy has to be made before the Reset further down empties the configuration.
            // DestroyDetectionCallback restores it if the player gives up.
            m_pBackup = std::make_unique<Input::InputDeviceConfig>();
            m_pBackup->InitFromConfig(*m_pConfig);
            Log("QorInputMenu::DoStartAxisDetection", "AXIS DETECTION : DoStartAxisDetection(), existing configuration backup done");
        }
    }
    if (!m_pConfig) {
        // the driver's list is full (or the configuration went meanwhile): nothing to fill,
        // the player is told and the detection ends here
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorInputMenu::DoStartAxisDetection",
                   "AXIS DETECTION : no configuration available for device GUID %u; detection abandoned.", m_uDeviceGuid);
        m_bOverwritePromptShown = 0;
        TransitionToAxisDetectionStep(Step::E_AXIS_DETECTION_NONE);
        Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("AxisDetectionNoConfiguration"), nullptr,
                                                               nullptr, kPromptLayer);
        return;
    }
    const Input::ControllerInfo* pInfo = pDriver->GetControllerInfo(m_iDeviceSlot);
    const std::string sName = pInfo ? pInfo->sName : std::string();
    Log("QorInputMenu::DoStartAxisDetection", "AXIS DETECTION : calibrating device %s, GUID %u, Device ID %i",
        sName.c_str(), m_uDeviceGuid, m_iDeviceSlot);
    // Remembered for DestroyDetectionCallback, which deletes a configuration created here but
    // restores one that existed before.
    m_bCreatedNew = bCreateNew ? 1 : 0;
    m_bOverwritePromptShown = 0;
    // Old axes are cleared first and the GUID is added afterwards, so the emptied configuration is
    // tied to the device being calibrated.
    m_pConfig->Reset();
    m_pConfig->AddGuid(m_uDeviceGuid);
    TakeReference();
    m_tracker.Reset();
    if (Graphics::HudTextLabel* pLabel = GetAxisLabel(0))
        pLabel->SetText(Print("AXIS_DETECTION_DEVICE_NAME", std::u16string(sName.begin(), sName.end())));
    TransitionToAxisDetectionStep(Step::E_AXIS_DETECTION_STEERING_LEFT);
}

// Gives the driving axis the device axis that moved most since the reference. It returns false if
// nothing moved, and the caller then stays on the step and asks again.
bool QorInputMenu::TrySetupAxis(int iControlId, int eAxis)
{
    if (eAxis < 0 || eAxis >= QorInputAxis::kCount)
        return false;
    AxisState& axis = m_aAxes[static_cast<size_t>(eAxis)];
    axis.iDIAxis = m_tracker.GetMostChangedAxis();
    if (axis.iDIAxis == Input::DI_AXIS_NONE) {
        Log("QorInputMenu::TrySetupAxis", "AXIS DETECTION : No changes detected for axis %s", AxisName(eAxis));
        // A failed try starts over from the present position, so the next confirmation measures
        // only what moves from now on.
        TakeReference();
        m_tracker.Reset();
        return false;
    }
    axis.iFilter = m_tracker.GetProposedFilter();
    if (m_pConfig)
        m_pConfig->CreateAxis(iControlId, axis.iDIAxis, axis.iFilter);
    Log("QorInputMenu::TrySetupAxis", "AXIS DETECTION : %s detected : Axis %s, Filter %s, InputInitialValue %i, InputMaxValue %i",
        AxisName(eAxis), Input::GetDirectInputStateName(axis.iDIAxis), Input::GetFilterTypeName(axis.iFilter),
        static_cast<int>(m_tracker.GetInputInitialValue()), static_cast<int>(m_tracker.GetInputMaxValue()));
    TakeReference();
    m_tracker.Reset();
    // A device axis serves one driving axis only. Example: the axis taken by steering is ignored
    // in the accelerator step, so turning the wheel while pressing the pedal cannot claim it
    // again.
    m_tracker.IgnoreDIAxis(axis.iDIAxis, true);
    return true;
}

// Shows an axis as a percentage, or as skipped. Until a device has been chosen the slot is -1 and
// the label keeps its text.
void QorInputMenu::UpdateAxisValueLabel(int eAxis, int iTextId, int iControlId)
{
    if (m_iDeviceSlot < 0)
        return;
    Graphics::HudTextLabel* pLabel = GetAxisLabel(eAxis + 1);
    const Input::InputDriver* pDriver = Driver();
    if (!pLabel || !pDriver)
        return;
    std::u16string sValue;
    if (IsAxisSkipped(eAxis)) {
        sValue = QorMenuText("AXIS_DETECTION_SKIPPED");
    } else {
        // the table holds 16-bit values: clamp what a driver gives past them
        int32_t iValue = pDriver->GetControlValue(m_iDeviceSlot, iControlId);
        iValue = iValue < -32768 ? -32768 : iValue > 32767 ? 32767 : iValue;
        char acText[16];
        // Full scale is 32767 and the cast drops the fraction: 16384 gives 50%, and -32768 gives
        // -100%. The longest result, "-100%", fits the buffer easily.
        std::snprintf(acText, sizeof(acText), "%d%%", static_cast<int>(static_cast<float>(iValue) / 32767.f * 100.f));
        sValue.assign(acText, acText + std::strlen(acText));
    }
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    pLabel->SetText(pLocale ? pLocale->PrintString16(iTextId, sValue.c_str()) : sValue);
}

// Keeps the result: the device file is written, the backup is dropped, and the profile is switched
// to the steering wheel family before it is saved.
void QorInputMenu::OnAxisDetectionAccepted()
{
    WriteUserInputDeviceConfig();
    m_pBackup.reset();
    TransitionToAxisDetectionStep(Step::E_AXIS_DETECTION_NONE);
    if (QorProfile* pProfile = QorProfile::Get()) {
        pProfile->GetRecord().m_uInputFamily = Input::DEVICE_FAMILY_STEERING_WHEEL;
        pProfile->AutoSave(0, true);
        // The restriction is applied again only while a driving input handler exists and restricts
        // devices, so that it follows the family just stored.
        if (QorDrivingInputHandler::s_pInstance && QorDrivingInputHandler::s_pInstance->IsRestrictDevices())
            pProfile->ApplyInputDeviceRestriction();
    }
    // The configuration now belongs to the driver's list alone. With the pointer cleared, a later
    // AbandonAxisDetection takes the cancel path and does not undo what was accepted.
    m_pConfig = nullptr;
    LeaveAxisDetection();
}

// Undoes the detection. A new configuration is removed from the driver by GUID; an overwritten one
// gets its old content copied back into the same object, so the driver's list does not change.
void QorInputMenu::DestroyDetectionCallback()
{
    Input::InputDriver* pDriver = Driver();
    if (m_bCreatedNew) {
        Log("QorInputMenu::DestroyDetectionCallback",
            "AXIS DETECTION : DestroyDetectionCallback() removing newly created config.");
        if (pDriver)
            pDriver->DestroyUserDefinedInputDeviceConfig(m_uDeviceGuid);
    } else {
        Log("QorInputMenu::DestroyDetectionCallback",
            "AXIS DETECTION : DestroyDetectionCallback() restoring previous config backup.");
        if (m_pConfig && m_pBackup)
            m_pConfig->InitFromConfig(*m_pBackup);
        m_pBackup.reset();
    }
    // Must be cleared in both cases, as the object may just have been destroyed by the driver.
    m_pConfig = nullptr;
    static const char* const kTexts[5] = {"AXIS_DETECTION_DEVICE_NAME", kAxes[0].pLabelText, kAxes[1].pLabelText,
                                          kAxes[2].pLabelText, kAxes[3].pLabelText};
    // The empty argument brings the labels back to the text they were created with.
    for (int i = 0; i < 5; ++i)
        if (Graphics::HudTextLabel* pLabel = GetAxisLabel(i))
            pLabel->SetText(Print(kTexts[i], u""));
    m_bValidateRequested = 0;
    m_bOverwritePromptShown = 0;
    for (AxisState& axis : m_aAxes)
        axis = AxisState{};
    m_fStepDelay = 0.f;
    m_tracker.Reset();
    m_tracker.ResetIgnoredAxes();
    TransitionToAxisDetectionStep(Step::E_AXIS_DETECTION_NONE);
}

// A non-null configuration tells that DoStartAxisDetection got far enough to have something to
// undo; before that, cancelling is enough.
void QorInputMenu::AbandonAxisDetection()
{
    Log("QorInputMenu::AbandonAxisDetection", "AXIS DETECTION : detection abandoned at step %s", StepName(m_eStep));
    if (m_pConfig)
        DestroyDetectionCallback(); // the configuration filled so far goes, or the old one comes back
    else
        CancelAxisDetection();
}

// Ends a detection that has not touched a configuration yet, such as from the start prompt or a
// refused overwrite, so there is nothing to restore.
void QorInputMenu::CancelAxisDetection()
{
    m_bOverwritePromptShown = 0;
    TransitionToAxisDetectionStep(Step::E_AXIS_DETECTION_NONE);
}

// Goes back from the calibration panel to the device list and puts the navigation flash under the
// menu root again.
void QorInputMenu::LeaveAxisDetection()
{
    if (m_pAxisPanel)
        m_pAxisPanel->SetVisible(false);
    if (Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode())
        if (Graphics::HudNode* pFlash = QorNavigationMenu::GetNavigationFlash())
            pRoot->AddNode(pFlash);
    ShowDeviceList();
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
}
