// The controls screen's parameters pages (one per device kind, a gauge per setting the kind
// has) and the peripheral page (pad or wheel first when both are connected).
#include "game/menu/settings/QorInputMenu.h"

#include "game/app/QorGameEngine.h"
#include "game/inputs/QorBindingManager.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorDrivingInputHandler.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Brenmor;

namespace {

struct Range {
    float fMin, fMax, fStep; // fMin > fMax: the page has no gauge for it
};
// Any fMin above fMax would mark a missing gauge, since CreateParametersPage tests just that. An
// equal pair would still make a gauge, which Percent reads as 0.
constexpr Range kNone{1.f, 0.f, 0.f};
// A gauge moves in percent of its range, so a sensitivity of 1.0 reads (1.0 - 0.5) / 2.5 = 20
// percent.
constexpr Range kSensitivity{0.5f, 3.f, 0.1f};
constexpr Range kDeadZone{0.f, 99.f, 1.f};

// Gauges of each page, slot by slot: keyboard, pad, wheel.
constexpr Range kRanges[QorInputMenu::kKindCount][QorInputMenu::kParameterCount] = {
    {kSensitivity, kNone, kSensitivity, kNone, {0.f, 1.f, 0.05f}, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
    {kSensitivity, kDeadZone, kSensitivity, kDeadZone, {0.f, 1.f, 0.05f}, kDeadZone, kNone, kNone, {0.f, 1.f, 0.1f},
     kNone, kNone, kNone},
    {kSensitivity, kDeadZone, kSensitivity, kDeadZone, {0.f, 1.f, 0.05f}, kDeadZone, kNone, kNone, kNone,
     {0.f, 2.f, 0.1f}, {0.f, 1.f, 0.1f}, {0.f, 1.f, 0.02f}},
};

// Indexed by the same slots as kRanges. Slots 6 and 7 may stay null because they are kNone for all
// three kinds, so CreateParametersPage skips them before it reads the label. Giving one of them a
// range means giving it a label too.
constexpr const char* kLabels[QorInputMenu::kParameterCount] = {
    "CONTROLLER_PARAM_ACC_SENSITIVITY", "CONTROLLER_PARAM_ACC_DEADZONE", "CONTROLLER_PARAM_BRAKE_SENSITIVITY",
    "CONTROLLER_PARAM_BRAKE_DEADZONE", "CONTROLLER_PARAM_STEERING_SENSITIVITY", "CONTROLLER_PARAM_STEERING_DEADZONE",
    nullptr, nullptr, "CONTROLLER_PARAM_VIBRATIONS_LEVEL", "CONTROLLER_PARAM_FFB_LEVEL",
    "CONTROLLER_PARAM_FFB_VIBRATION", "CONTROLLER_PARAM_ROTATION_ANGLE",
};
// Needs an entry in each slot, even those without a gauge: CreateParametersPage looks up all the
// tips before it tests a range.
constexpr const char* kTips[QorInputMenu::kParameterCount] = {
    "CONTROLLER_PARAM_ACC_SENSITIVITY_TIPS", "CONTROLLER_PARAM_ACC_DEADZONE_TIPS",
    "CONTROLLER_PARAM_BRAKE_SENSITIVITY_TIPS", "CONTROLLER_PARAM_BRAKE_DEADZONE_TIPS",
    "CONTROLLER_PARAM_STEERING_SENSITIVITY_TIPS", "CONTROLLER_PARAM_STEERING_DEADZONE_TIPS_PC",
    "CONTROLLER_PARAM_COUNTER_STEER_SENSITIVITY_TIPS", "CONTROLLER_PARAM_VIBRATIONS_ENABLED_TIPS",
    "CONTROLLER_PARAM_VIBRATIONS_LEVEL_TIPS", "CONTROLLER_PARAM_FFB_LEVEL_TIPS", "CONTROLLER_PARAM_FFB_VIBRATION_TIPS",
    "CONTROLLER_PARAM_ROTATION_ANGLE",
};

// Points straight into the profile record, so a write through it changes the record at once, while
// saving is a separate AutoSave. Null without a profile or for a kind or slot out of range. A
// value of -1 means nothing is stored yet, and callers test for it before they use the value.
float* ProfileParameter(int iKind, int iParameter)
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile || iKind < 0 || iKind >= QorInputMenu::kKindCount || iParameter < 0 ||
        iParameter >= QorInputMenu::kParameterCount)
        return nullptr;
    return &pProfile->GetRecord().m_Options.m_afTuning[static_cast<size_t>(iKind)][static_cast<size_t>(iParameter)];
}

// The filter belongs to the handler, so the pointer is good only as long as the handler lives.
// Null for a kind outside the three, which callers take as nothing to tune.
Va2InputFilter* FilterOf(QorDrivingInputHandler& handler, int iKind)
{
    switch (iKind) {
    case QorBindingManager::eKindKeyboard: return &handler.GetKeyboardFilter();
    case QorBindingManager::eKindPad: return &handler.GetPadFilter();
    case QorBindingManager::eKindWheel: return &handler.GetWheelFilter();
    default: return nullptr;
    }
}

Input::InputDriver* InputDriverOf()
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    return pInput ? &pInput->GetDriver() : nullptr;
}

// Turns each char into one UTF-16 unit, which is right for plain ASCII such as the digits
// OnParameterLineChanged prints. The text must not be null.
std::u16string Widen(const char* pText) { return std::u16string(pText, pText + std::strlen(pText)); }

} // namespace

// Gives a value's place in the gauge's range as a whole percent, cut down rather than rounded: a
// dead zone of 50 on 0..99 is 50.5 and reads 50. ApplyGaugeLines does the reverse.
int QorInputMenu::Percent(const QorControllerParameter& gauge, float fValue)
{
    const float fSpan = gauge.m_fMax - gauge.m_fMin;
    // Written as a negation so that a NaN span is refused along with an empty or reversed one. A
    // value that is not finite must stop here too, because casting it to int is undefined.
    if (!(fSpan > 0.f) || !std::isfinite(fValue))
        return 0;
    // + a hair: 0.3 of 0..1 must read 30, not 29
    const int iPercent = static_cast<int>((fValue - gauge.m_fMin) / fSpan * 100.f + 1e-3f);
    // A stored value may lie outside the range: a sensitivity of 4.0 comes to 140 percent and
    // shows as 100.
    return iPercent < 0 ? 0 : iPercent > 100 ? 100 : iPercent;
}

// Null has two meanings: an index out of range, or a slot this kind has no gauge for. The menu
// keeps ownership of the gauge.
const QorControllerParameter* QorInputMenu::GetParameter(int iKind, int iParameter) const
{
    if (iKind < 0 || iKind >= kKindCount || iParameter < 0 || iParameter >= kParameterCount)
        return nullptr;
    return m_apParameters[static_cast<size_t>(iKind)][static_cast<size_t>(iParameter)].get();
}

int QorInputMenu::LineParameter(int iKind, int iLine) const
{
    const std::vector<int>& aParams = m_aaiLineParameters[static_cast<size_t>(iKind)];
    return iLine >= 0 && iLine < static_cast<int>(aParams.size()) ? aParams[static_cast<size_t>(iLine)] : -1;
}

int QorInputMenu::ParameterLine(int iKind, int iParameter) const
{
    const std::vector<int>& aParams = m_aaiLineParameters[static_cast<size_t>(iKind)];
    for (size_t i = 0; i < aParams.size(); ++i)
        if (aParams[i] == iParameter)
            return static_cast<int>(i);
    return -1;
}

// Builds the page's lines and the line-to-slot list side by side, making one gauge for each slot
// with a range and then the line that leads to the bindings. iKind indexes the tables unchecked.
int QorInputMenu::CreateParametersPage(int iKind)
{
    for (int p = 0; p < kParameterCount; ++p)
        m_aiTips[static_cast<size_t>(p)] = QorMenuTextId(kTips[p]);

    QorOptionsSubmenu& page = m_aPages[static_cast<size_t>(iKind)];
    std::vector<QorOptionsSubmenu::Line> aLines;
    std::vector<int>& aParams = m_aaiLineParameters[static_cast<size_t>(iKind)];
    // Without this a second call would append to the old list and the lines would no longer match
    // their slots.
    aParams.clear();
    for (int p = 0; p < kParameterCount; ++p) {
        const Range& range = kRanges[iKind][p];
        if (range.fMin > range.fMax)
            continue;
        auto pGauge = std::make_unique<QorControllerParameter>();
        pGauge->m_iLabel = QorMenuTextId(kLabels[p]);
        pGauge->m_fMin = range.fMin;
        pGauge->m_fMax = range.fMax;
        pGauge->m_fStep = range.fStep;
        pGauge->m_iParameter = p;
        const float* pStored = ProfileParameter(iKind, p);
        // With nothing stored the gauge starts at its minimum. The exact comparison holds because
        // -1 is a marker written as it is, not a computed value.
        pGauge->m_fValue = pStored && *pStored != -1.f ? *pStored : range.fMin;

        QorOptionsSubmenu::Line line;
        line.m_iKind = QorOptionsSubmenu::LINE_PERCENT_GAUGE;
        line.m_iValue = Percent(*pGauge, pGauge->m_fValue);
        // The step is in percent of the range, set apart from m_fStep. With steering sensitivity
        // on 0..1, a move is 0.01 on the wheel and 0.1 on the other kinds.
        line.m_iStep = iKind == QorBindingManager::eKindWheel && p == 4 ? 1 : 10;
        line.m_sTitle = QorMenuText(kLabels[p]);
        aLines.push_back(line);
        // Must go with the push of the line above: entry n of this list describes line n of the
        // page, and LineParameter and ParameterLine rest on that.
        aParams.push_back(p);
        m_apParameters[static_cast<size_t>(iKind)][static_cast<size_t>(p)] = std::move(pGauge);
    }
    QorOptionsSubmenu::Line action;
    action.m_iKind = QorOptionsSubmenu::LINE_VALIDATE;
    action.m_sTitle = QorMenuText("MENU_INPUT_CHANGE_BINDING");
    action.m_iValue = 0;
    action.m_iStep = 0;
    aLines.push_back(action);
    // Gives the last line an entry of its own, by which OnParametersValidate tells a request for
    // the bindings from a plain validate.
    aParams.push_back(kActionLineId);

    page.SetLines(aLines);
    // The last two callbacks share one handler, so both ways out restore the gauges and the
    // wheel's rotation from the profile.
    page.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnParametersValidate, this),
                      QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnParametersSelectionChanged, this),
                      QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnParametersCancel, this),
                      QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnParametersCancel, this));
    page.SetValueChangedCallback(QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnParameterLineChanged, this));
    return 0;
}

// Choice 0 is the pad and choice 1 the wheel. OnPeripheralValidated and OnPeripheralChanged read
// the line's value by these numbers, so a new order here needs both changed.
int QorInputMenu::CreatePeripheralPage()
{
    QorOptionsSubmenu::Line line;
    line.m_iKind = QorOptionsSubmenu::LINE_CHOICES;
    line.m_sTitle = QorMenuText("MENU_CONTROLS_PERIPHERICAL");
    line.m_aChoices = {{QorMenuTextId("CONTROLLER_PAD"), {}}, {QorMenuTextId("CONTROLLER_STEERING_WHEEL"), {}}};
    line.m_iValue = 0;
    m_PeripheralPage.SetLines({line});
    m_PeripheralPage.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnPeripheralValidated, this), nullptr,
                                  nullptr, nullptr);
    m_PeripheralPage.SetValueChangedCallback(QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnPeripheralChanged, this));
    return 0;
}

// Can be called again: it returns 0 and does nothing once the pages are built. A missing panel
// also gives 0 but leaves the flag unset, so a later call can still build them.
int QorInputMenu::CreatePageScenes()
{
    // The pages draw on the options panel the navigation menus share; a menu made before
    // the panel (the pause options of a run without the front end) builds them at Open.
    Graphics::FlashRenderer* pPanel = QorNavigationMenu::GetOptionsInfoFlash();
    if (m_bPageScenesBuilt || !pPanel)
        return 0;
    QorOptionsSubmenu* const apPages[] = {&m_PeripheralPage, &m_aPages[0], &m_aPages[1], &m_aPages[2]};
    // Stops at the first page that fails and hands its status back. The flag then stays unset, and
    // the next call starts over from the peripheral page.
    for (QorOptionsSubmenu* pPage : apPages)
        if (const int iStatus = pPage->Create(this, pPanel))
            return iStatus;
    m_bPageScenesBuilt = true;
    return 0;
}

// Stores one setting of the current kind in the profile record and puts it to work at once. fValue
// is in the setting's own unit, not percent, and m_iCurrentKind must already name the device being
// tuned. Nothing is saved here.
void QorInputMenu::OnGaugeChanged(int iParameter, float fValue)
{
    QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    Va2InputFilter* pFilter = pHandler ? FilterOf(*pHandler, m_iCurrentKind) : nullptr;
    if (!pFilter)
        return; // nothing to tune: the value is not stored either
    if (float* pStored = ProfileParameter(m_iCurrentKind, iParameter))
        *pStored = fValue;
    switch (iParameter) {
    case 0: pFilter->SetAccSensitivity(fValue); break;
    case 1: pFilter->SetAccDeadZone(fValue); break;
    case 2: pFilter->SetBrakeSensitivity(fValue); break;
    case 3: pFilter->SetBrakeDeadZone(fValue); break;
    case 4: pFilter->SetSteerSensitivity(fValue); break;
    case 5: pFilter->SetDeadZone(fValue); break;
    // Slots 8 to 11 do not go through the filter: vibration goes to the engine for player 0, force
    // feedback to the handler and rotation to the input driver. The check at the top still
    // requires a filter for the current kind.
    case 8:
        if (g_pQorGameEngine)
            g_pQorGameEngine->SetPlayerVibrationLevel(0, fValue);
        break;
    case 9: pHandler->SetForceFeedbackLevel(fValue); break;
    case 10: pHandler->SetForceFeedbackVibration(fValue); break;
    case 11:
        if (Input::InputDriver* pDriver = InputDriverOf())
            pDriver->SetWheelRotation(fValue);
        break;
    default: break;
    }
}

void QorInputMenu::ApplyGaugeLines()
{
    const QorOptionsSubmenu& page = m_aPages[static_cast<size_t>(m_iCurrentKind)];
    for (int p = 0; p < kParameterCount; ++p) {
        QorControllerParameter* pGauge = m_apParameters[static_cast<size_t>(m_iCurrentKind)][static_cast<size_t>(p)].get();
        const QorOptionsSubmenu::Line* pLine = page.GetLine(ParameterLine(m_iCurrentKind, p));
        // A slot without a gauge has a null pGauge and -1 for its line, and is passed over here.
        if (!pGauge || !pLine)
            continue;
        pGauge->m_fValue = pGauge->m_fMin + (static_cast<float>(pLine->m_iValue) / 100.f) * (pGauge->m_fMax - pGauge->m_fMin);
        OnGaugeChanged(p, pGauge->m_fValue);
    }
}

// Reads the gauges first, while m_iCurrentKind still names their page, then leaves it. The page
// reference is taken up front, so the change flag cleared at the end is that of the validated
// page, whatever the calls in between do to the current kind.
void QorInputMenu::OnParametersValidate()
{
    QorOptionsSubmenu& page = m_aPages[static_cast<size_t>(m_iCurrentKind)];
    ApplyGaugeLines();
    LeavePage(true);
    // The page's selected index is not itself a line number: it goes through GetLineIndex first,
    // here and in the other handlers that call LineParameter.
    const int iLine = page.GetLineIndex(page.GetSelectedIndex());
    if (LineParameter(m_iCurrentKind, iLine) == kActionLineId)
        EnterBindingList();
    else
        ShowDeviceList();
    page.m_bChanges = 0;
}

// Shows the tip of the highlighted gauge. A line that maps to no parameter clears the text, so
// that the tip of the line before does not stay on screen.
void QorInputMenu::OnParametersSelectionChanged()
{
    const QorOptionsSubmenu& page = m_aPages[static_cast<size_t>(m_iCurrentKind)];
    const int iParameter = LineParameter(m_iCurrentKind, page.GetLineIndex(page.GetSelectedIndex()));
    Graphics::HudNode* pInfo = QorNavigationMenu::GetNavigationInfo();
    if (!pInfo)
        return;
    if (iParameter >= 0 && iParameter < kParameterCount)
        pInfo->FillSublabel("TXT_Info", m_aiTips[static_cast<size_t>(iParameter)]);
    else
        pInfo->FillSublabel("TXT_Info", u"");
}

// Moving a gauge does not write to the profile, so the saved values are still there to go back to.
// ResetParameters also passes this as its close callback; the profile then holds the defaults, and
// the rotation sent to the wheel is the default one.
void QorInputMenu::OnParametersCancel()
{
    // the rotation the wheel turned to while the gauge moved goes back to the saved one
    if (const float* pRotation = ProfileParameter(QorBindingManager::eKindWheel, 11); pRotation && *pRotation != -1.f)
        if (Input::InputDriver* pDriver = InputDriverOf())
            pDriver->SetWheelRotation(*pRotation);
    RefreshGaugesFromProfile();
    if (m_eMode == eModeBindings && m_pMappingFlash)
        m_pMappingFlash->Stop();
    m_aPages[static_cast<size_t>(m_iCurrentKind)].m_bChanges = 0;
    ShowDeviceList();
}

// Refreshes the pages of all three kinds, not just the current one, and sets each gauge's value
// and its line together so they agree. It touches only the display: no filter or driver is told.
void QorInputMenu::RefreshGaugesFromProfile()
{
    for (int iKind = 0; iKind < kKindCount; ++iKind) {
        QorOptionsSubmenu& page = m_aPages[static_cast<size_t>(iKind)];
        for (int p = 0; p < kParameterCount; ++p) {
            QorControllerParameter* pGauge = m_apParameters[static_cast<size_t>(iKind)][static_cast<size_t>(p)].get();
            const float* pStored = ProfileParameter(iKind, p);
            // A setting with nothing stored keeps what its gauge shows now.
            if (!pGauge || !pStored || *pStored == -1.f)
                continue;
            pGauge->m_fValue = *pStored;
            QorOptionsSubmenu::SetLineValue(ParameterLine(iKind, p), Percent(*pGauge, *pStored), &page);
        }
    }
}

// Runs as a gauge moves. Only the pad's vibration and the wheel's rotation are tried out live, so
// the player can feel them; the other settings wait for ApplyGaugeLines on validate.
void QorInputMenu::OnParameterLineChanged()
{
    QorOptionsSubmenu& page = m_aPages[static_cast<size_t>(m_iCurrentKind)];
    const int iLine = page.GetLineIndex(page.GetSelectedIndex());
    const int iParameter = LineParameter(m_iCurrentKind, iLine);
    const QorOptionsSubmenu::Line* pLine = page.GetLine(iLine);
    if (!pLine)
        return;
    const int iPercent = pLine->m_iValue;
    if (m_iCurrentKind == QorBindingManager::eKindPad && iParameter == 8) {
        if (g_pQorGameEngine) {
            // Percent over 100 is the level itself only because this slot's range is 0..1; the
            // wheel rotation below relies on the same. Another range would need the conversion
            // used in ApplyGaugeLines.
            g_pQorGameEngine->SetPlayerVibrationLevel(0, static_cast<float>(iPercent) / 100.f);
            g_pQorGameEngine->AddVibration(2, 5, 0.2f, 0u); // a short test rumble at the new level
        }
    } else if (m_iCurrentKind == QorBindingManager::eKindWheel && iParameter == 11) {
        Input::InputDriver* pDriver = InputDriverOf();
        if (!pDriver)
            return;
        // When the driver cannot read the rotation, the move ends here: some vendors get a
        // message, nothing is sent to the wheel, and the page is not marked as changed.
        if (!pDriver->CanReadWheelRotation()) {
            const int iSlot = pDriver->FindController(Input::DEVICE_FAMILY_STEERING_WHEEL);
            const Input::ControllerInfo* pInfo = pDriver->GetControllerInfo(iSlot);
            // Without controller info the vendor becomes 0, which matches neither message.
            const uint32_t uVendor = pInfo ? pInfo->uVendorId : 0;
            Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
            if (uVendor == 4 || (uVendor >= 10 && uVendor <= 13))
                pBoxes->PopMessageBox(StringId("LogitechNoProfiler"));
            else if (uVendor == 6)
                pBoxes->PopMessageBox(StringId("ThrustmasterUpdateDriver"));
            return;
        }
        // Holds the longest 64-bit long: 20 characters with its sign, plus the terminator.
        char acText[24];
        std::snprintf(acText, sizeof(acText), "%ld", WheelRotationText(*pDriver, static_cast<double>(iPercent) * 0.01));
        // The line then reads in degrees instead of percent: half of a 900-degree wheel shows 450.
        page.SetGaugeText(iLine, Widen(acText));
        pDriver->SetWheelRotation(static_cast<float>(iPercent) * 0.01f);
    }
    page.m_bChanges = 1;
}

// Returns the degrees for a ratio of 0..1, cutting off the fraction: 0.25 of 270 is 67.5 and gives
// 67.
long QorInputMenu::WheelRotationText(const Input::InputDriver& driver, double dRatio)
{
    // the wheel turns from its lowest to its highest lock
    const long lMin = 0;
    const long lMax = driver.GetWheelRotationDegrees();
    return static_cast<long>(static_cast<double>(lMin) + dRatio * static_cast<double>(lMax - lMin));
}

// Puts the current kind back on its defaults, saves them and closes the page if it is open. The
// other kinds keep their values. Without a handler or filter no default is written, but the
// refresh, the close and the save still run.
void QorInputMenu::ResetParameters()
{
    QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    if (pHandler && FilterOf(*pHandler, m_iCurrentKind)) {
        for (int p = 0; p < kParameterCount; ++p) {
            float fDefault = pHandler->GetDefaultSetting(m_iCurrentKind, p);
            // These levels ignore the handler's default and take 1. That is 100 percent on the
            // pad's vibration and the wheel's slot 10, but 50 percent on slot 9, whose range runs
            // to 2.
            if ((m_iCurrentKind == QorBindingManager::eKindPad && p == 8) ||
                (m_iCurrentKind == QorBindingManager::eKindWheel && (p == 9 || p == 10)))
                fDefault = 1.f;
            // No default for this slot, so what the profile holds stays.
            if (fDefault == -1.f)
                continue;
            // Slots 6, 7 and 11 are left out and only get stored below. The rotation reaches the
            // wheel through OnParametersCancel when the open page closes.
            if (p <= 5 || p == 8 || p == 9 || p == 10)
                OnGaugeChanged(p, fDefault);
            if (float* pStored = ProfileParameter(m_iCurrentKind, p))
                *pStored = fDefault;
        }
    }
    RefreshGaugesFromProfile();
    QorOptionsSubmenu& page = m_aPages[static_cast<size_t>(m_iCurrentKind)];
    page.m_bChanges = 0;
    if (page.IsOpen())
        page.Close(QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnParametersCancel, this));
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->AutoSave(0, true);
}

// The new family goes into the record before the restriction is applied again, and that happens
// only while the handler restricts devices. A line value other than 1 counts as the pad.
void QorInputMenu::OnPeripheralValidated()
{
    const QorOptionsSubmenu::Line* pLine = m_PeripheralPage.GetLine(0);
    if (QorProfile* pProfile = QorProfile::Get(); pProfile && pLine) {
        pProfile->GetRecord().m_uInputFamily = pLine->m_iValue == 1 ? Input::DEVICE_FAMILY_STEERING_WHEEL
                                                                    : Input::DEVICE_FAMILY_PAD;
        pProfile->AutoSave(0, true);
        if (QorDrivingInputHandler::s_pInstance && QorDrivingInputHandler::s_pInstance->IsRestrictDevices())
            pProfile->ApplyInputDeviceRestriction();
    }
    m_PeripheralPage.m_bChanges = 0;
}

// Compares with the stored family instead of just noting a move, so going to the wheel and back to
// the pad leaves no change pending. Without a profile the pad counts as stored.
void QorInputMenu::OnPeripheralChanged()
{
    const QorOptionsSubmenu::Line* pLine = m_PeripheralPage.GetLine(0);
    const QorProfile* pProfile = QorProfile::Get();
    const int iStored = pProfile && pProfile->GetRecord().m_uInputFamily == Input::DEVICE_FAMILY_STEERING_WHEEL ? 1 : 0;
    m_PeripheralPage.m_bChanges = pLine && pLine->m_iValue != iStored ? 1 : 0;
}
