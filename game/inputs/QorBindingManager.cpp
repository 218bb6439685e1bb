/*
 * Keeps default, applied and edited bindings for keyboard, pad and wheel in flat arrays, one block
 * of actions per kind, and re-binds one action at a time. StartCaptureBinding arms a capture,
 * OnManage waits out a delay and polls the input manager, and FinishCapture stores the control or
 * leaves a result code. A control already in use waits in m_swapCandidate until the prompt's
 * answer swaps or refuses it. The default set must be filled before ResetToDefaults or
 * LoadFromProfile, as both copy from it. The last functions turn controls into display text.
 */
#include "game/inputs/QorBindingManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "game/profile/QorProfile.h"
#include "game/profile/QorSaveRecord.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/input/QMUInputManager.h"

namespace {

using Brenmor::Core::LOG_ERROR;
using Brenmor::Core::LOG_INFO;
using Brenmor::Core::LOG_WARNING;

// Serves the name table below, which GetKeyName bisects and which must therefore stay in ascending
// code order, and the short picture table in GetControlDisplayName, which is scanned in full.
struct KeyName {
    uint32_t uCode;
    const char* pName;
};

// Keyboard scan codes and their names, by code.
constexpr KeyName kKeyNames[] = {
    {1, "ESCAPE"}, {2, "TOUCH_1"}, {3, "TOUCH_2"}, {4, "TOUCH_3"}, {5, "TOUCH_4"}, {6, "TOUCH_5"},
    {7, "TOUCH_6"}, {8, "TOUCH_7"}, {9, "TOUCH_8"}, {10, "TOUCH_9"}, {11, "TOUCH_0"}, {12, "MINUS"},
    {13, "EQUALS"}, {14, "BACK"}, {15, "TAB"}, {16, "Q"}, {17, "W"}, {18, "E"}, {19, "R"}, {20, "T"}, {21, "Y"},
    {22, "U"}, {23, "I"}, {24, "O"}, {25, "P"}, {26, "LBRACKET"}, {27, "RBRACKET"}, {28, "RETURN"},
    {29, "LCONTROL"}, {30, "A"}, {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"}, {35, "H"}, {36, "J"}, {37, "K"},
    {38, "L"}, {39, "SEMICOLON"}, {40, "APOSTROPHE"}, {41, "GRAVE"}, {42, "LSHIFT"}, {43, "BACKSLASH"},
    {44, "Z"}, {45, "X"}, {46, "C"}, {47, "V"}, {48, "B"}, {49, "N"}, {50, "M"}, {51, "KEY_COMMA"},
    {52, "PERIOD"}, {53, "SLASH"}, {54, "RSHIFT"}, {55, "MULTIPLY"}, {56, "LMENU"}, {57, "SPACE"},
    {58, "CAPITAL"}, {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"}, {65, "F7"},
    {66, "F8"}, {67, "F9"}, {68, "F10"}, {69, "NUMLOCK"}, {70, "SCROLL"}, {71, "NUMPAD7"}, {72, "NUMPAD8"},
    {73, "NUMPAD9"}, {74, "SUBTRACT"}, {75, "NUMPAD4"}, {76, "NUMPAD5"}, {77, "NUMPAD6"}, {78, "ADD"},
    {79, "NUMPAD1"}, {80, "NUMPAD2"}, {81, "NUMPAD3"}, {82, "NUMPAD0"}, {83, "DECIMAL"}, {86, "OEM_102"},
    {87, "F11"}, {88, "F12"}, {100, "F13"}, {101, "F14"}, {102, "F15"}, {112, "KANA"}, {115, "ABNT_C1"},
    {121, "CONVERT"}, {123, "NOCONVERT"}, {125, "YEN"}, {126, "ABNT_C2"}, {141, "NUMPADEQUALS"},
    {144, "PREVTRACK"}, {145, "AT"}, {146, "COLON"}, {147, "UNDERLINE"}, {148, "KANJI"}, {149, "STOP"},
    {150, "AX"}, {151, "UNLABELED"}, {153, "NEXTTRACK"}, {156, "NUMPADENTER"}, {157, "RCONTROL"}, {160, "MUTE"},
    {161, "CALCULATOR"}, {162, "PLAYPAUSE"}, {164, "MEDIASTOP"}, {174, "VOLUMEDOWN"}, {176, "VOLUMEUP"},
    {178, "WEBHOME"}, {179, "NUMPADCOMMA"}, {181, "DIVIDE"}, {183, "SYSRQ"}, {184, "RMENU"}, {197, "PAUSE"},
    {199, "HOME"}, {200, "UP"}, {201, "PRIOR"}, {203, "LEFT"}, {205, "RIGHT"}, {207, "END"}, {208, "DOWN"},
    {209, "NEXT"}, {210, "INSERT"}, {211, "KEY_DELETE"}, {219, "LWIN"}, {220, "RWIN"}, {221, "APPS"},
    {222, "POWER"}, {223, "SLEEP"}, {227, "WAKE"}, {229, "WEBSEARCH"}, {230, "WEBFAVORITES"},
    {231, "WEBREFRESH"}, {232, "WEBSTOP"}, {233, "WEBFORWARD"}, {234, "WEBBACK"}, {235, "MYCOMPUTER"},
    {236, "MAIL"}, {237, "MEDIASELECT"},
};
// SaveToProfile and LoadFromProfile walk the profile's cells and the sets with one index, so
// differing counts would run past one of the arrays.
static_assert(QorBindingManager::kEntryCount == QorProfileOptions::kBindingCount);

// Keyboard and pad defaults per action index (id - 100); -1 unbound, -2 no action (cleared).
constexpr int32_t kUnbound = -1;
// A marker for these tables only: DefaultEntry replaces it with a default-constructed entry, while
// -1 is stored together with the kind's family.
constexpr int32_t kNoAction = -2;
// The position is the action: position 0, id 100, holds 200, the key named "UP", and position 13,
// id 113, holds 57, "SPACE".
constexpr int32_t kKeyboardDefaults[QorBindingManager::kActionCount] = {
    200, 208, 203, 205, kUnbound, 46, 80, 75, 77, 31, kNoAction, kNoAction, kNoAction, 57, 16, 30,
    kNoAction, kNoAction, 19, 42, 45, kUnbound,
};
// Positions 10 to 12, 16 and 17 carry no action in any of the three tables. A new action needs a
// value in each table, because an omitted one becomes 0, which is a real control on the pad.
constexpr int32_t kPadDefaults[QorBindingManager::kActionCount] = {
    23, 22, kUnbound, kUnbound, 0, 21, kUnbound, kUnbound, kUnbound, 14, kNoAction, kNoAction, kNoAction, 17, 19, 18,
    kNoAction, kNoAction, 15, 16, 13, 2,
};
// Actions a wheel takes from the engine's binding of the connected wheel.
constexpr bool kWheelHasDefault[QorBindingManager::kActionCount] = {
    true, true, true, true, true, true, true, true, true, true, false, false, false, true, true, true,
    false, false, true, true, true, true,
};
// Device family of keyboard, pad and wheel, in kind order. The numbers are written to profiles and
// are the cases of GetControlDisplayName, so changing one would make LoadFromProfile replace the
// saved bindings of that kind with defaults.
constexpr int kKindFamilies[QorBindingManager::kKindCount] = {1, 4, 32};
// Highest control a binding of each kind can hold: keyboard scan codes, pad controls 0..27,
// wheel buttons and axes 0..139.
constexpr int32_t kKindLastControl[QorBindingManager::kKindCount] = {255, 27, 139};
// The keyboard starts at 1, so code 0 is out of range there, while 0 is an ordinary control on pad
// and wheel.
constexpr int32_t kKindFirstControl[QorBindingManager::kKindCount] = {1, 0, 0};

QorBindingEntry DefaultEntry(int iFamily, int32_t iControl)
{
    return iControl == kNoAction ? QorBindingEntry() : QorBindingEntry{iFamily, iControl};
}

constexpr const char* kSourceStart = "QorBindingManager::StartCaptureBinding";
constexpr const char* kSourceDoStart = "QorBindingManager::DoStartCapture";
// Also tags the cancellations that FinishCapture detects, so both kinds read alike in the log.
constexpr const char* kSourceCancel = "QorBindingManager::CancelCaptureBinding";
constexpr const char* kSourceFinish = "QorBindingManager::FinishCapture";
constexpr const char* kSourceStop = "QorBindingManager::StopBindingProcess";

// Can be null; each user in this file tests the result before calling through it.
QMUInputManager* CaptureInput() { return QMUInputManager::GetInstance(); }

// Slider range of each controller parameter per kind (keyboard, pad, wheel); a slot a kind
// has no slider for has min > max.
struct ParameterRange {
    float fMin;
    float fMax;
};
// The reversed limits are the marker that GetControllerParameterRange tests for.
constexpr ParameterRange kNoSlider{1.f, 0.f};
// Empty slots are spelled out because an omitted one would become {0, 0}, which counts as a real
// range and would clamp a finite value to 0. For example, slot 9 runs from 0 to 2 on the wheel and
// has no slider on keyboard or pad.
constexpr ParameterRange kParameterRanges[QorBindingManager::kKindCount][QorProfileOptions::kTuningSlots] = {
    {{0.5f, 3.f}, kNoSlider, {0.5f, 3.f}, kNoSlider, {0.f, 1.f}, kNoSlider, kNoSlider, kNoSlider, kNoSlider,
     kNoSlider, kNoSlider, kNoSlider},
    {{0.5f, 3.f}, {0.f, 99.f}, {0.5f, 3.f}, {0.f, 99.f}, {0.f, 1.f}, {0.f, 99.f}, kNoSlider, kNoSlider, {0.f, 1.f},
     kNoSlider, kNoSlider, kNoSlider},
    {{0.5f, 3.f}, {0.f, 99.f}, {0.5f, 3.f}, {0.f, 99.f}, {0.f, 1.f}, {0.f, 99.f}, kNoSlider, kNoSlider, kNoSlider,
     {0.f, 2.f}, {0.f, 1.f}, {0.f, 1.f}},
};

// The answers of the "already used" prompt reach the manager through its instance: the
// box may outlive it.
class ReuseAnswer : public Brenmor::CallbackBase {
public:
    ReuseAnswer(bool bYes, Brenmor::CallbackPtr pAfter) : m_bYes(bYes), m_pAfter(std::move(pAfter)) {}
    size_t SizeOf() const override { return sizeof(ReuseAnswer); }
    int Invoke() override
    {
        // The instance is looked up when the answer arrives, not when the box opens; without a
        // manager the answer changes no binding.
        if (QorBindingManager* pManager = QorBindingManager::s_pInstance) {
            if (m_bYes)
                pManager->SwapCapturedBinding();
            else
                pManager->RefuseCapturedBinding();
        }
        // Runs after the swap or refusal, so the follow-up sees the final bindings, and it runs
        // even when the manager is gone. Its result becomes the callback's own.
        return Brenmor::InvokeCallback(m_pAfter);
    }

private:
    // Fixed per button: the prompt gets one object for yes and one for no, both sharing the same
    // follow-up.
    bool m_bYes;
    Brenmor::CallbackPtr m_pAfter;
};

} // namespace

QorBindingManager* QorBindingManager::s_pInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorBindingManager, "QorBindingManager", Brenmor::Game::BaseObject)

QorBindingManager::QorBindingManager() { QorBindingManager::s_pInstance = this; }

QorBindingManager::~QorBindingManager()
{
    // Only the registered instance clears the pointer, so destroying an older manager does not
    // unregister a newer one.
    if (QorBindingManager::s_pInstance == this)
        QorBindingManager::s_pInstance = nullptr;
}

int QorBindingManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    m_aDefault.fill(QorBindingEntry());
    m_aApplied.fill(QorBindingEntry());
    m_aEdited.fill(QorBindingEntry());
    // Has to come before the reset, which copies the defaults into the applied and edited sets.
    InitDefaultBindings();
    ResetToDefaults(kResetAll);
    return 0;
}

void QorBindingManager::InitDefaultBindings()
{
    QMUInputManager* pInput = CaptureInput();
    const Brenmor::Input::DeviceInputBinding* pWheelBinding = nullptr;
    // The wheel's defaults come from the connected device. With no wheel, or with a binding whose
    // bValid is not 1, the pointer stays null and the whole wheel block is left as
    // default-constructed entries.
    if (pInput && pInput->GetDriver().GetControllerCount(Brenmor::Input::DEVICE_FAMILY_STEERING_WHEEL) != 0) {
        pWheelBinding = pInput->GetActiveSteeringWheelInputBinding();
        if (pWheelBinding && pWheelBinding->bValid != 1)
            pWheelBinding = nullptr;
    }
    for (int iAction = 0; iAction < kActionCount; ++iAction) {
        // The three blocks lie one after another: with 22 actions, id 105 sits at entry 5 for the
        // keyboard, 27 for the pad and 49 for the wheel.
        m_aDefault[iAction] = DefaultEntry(kKindFamilies[eKindKeyboard], kKeyboardDefaults[iAction]);
        m_aDefault[kActionCount + iAction] = DefaultEntry(kKindFamilies[eKindPad], kPadDefaults[iAction]);
        QorBindingEntry wheel;
        if (pWheelBinding && kWheelHasDefault[iAction]) {
            int32_t iControl = pWheelBinding->GetBindingForAction(kFirstActionId + iAction);
            // clamp: the device's table is outside input; a control past the wheel's range is no binding
            if (!IsControlInKindRange(eKindWheel, iControl))
                iControl = -1;
            // An action the wheel could hold but does not keeps the wheel family with control -1,
            // unlike the actions marked false, which have no family.
            wheel = QorBindingEntry{kKindFamilies[eKindWheel], iControl};
        }
        m_aDefault[2 * kActionCount + iAction] = wheel;
    }

    if (!pInput)
        return;
    // FinishCapture answers eResultNotUsable for a capture reported as an exception. This bars
    // capturing, not defaults: pad controls 0 and 2 are still the defaults of ids 104 and 121.
    for (int iControl : {0, 1, 2, 3, 24, 25})
        pInput->AddControlException(Brenmor::Input::DEVICE_FAMILY_PAD, iControl);
    for (int iControl = 2; iControl <= 17; ++iControl)
        pInput->AddControlException(Brenmor::Input::DEVICE_FAMILY_MOUSE, iControl);
    // In kKeyNames these are "RETURN", "LWIN" and "RWIN".
    for (int iControl : {28, 219, 220})
        pInput->AddControlException(Brenmor::Input::DEVICE_FAMILY_KEYBOARD, iControl);
}

void QorBindingManager::ResetToDefaults(int iSelector)
{
    int iFirstKind = 0;
    int iLastKind = kKindCount - 1;
    switch (iSelector) {
    case kResetAll: break;
    case kResetKeyboard: iFirstKind = iLastKind = eKindKeyboard; break;
    case kResetPad: iFirstKind = iLastKind = eKindPad; break;
    case kResetWheel: iFirstKind = iLastKind = eKindWheel; break;
    // An unknown selector leaves all bindings as they are.
    default: return;
    }
    // With 22 actions per kind, the pad covers entries 22 to 43. Both working sets are
    // overwritten, so unapplied edits of that kind are lost; vehicles are not refreshed here, as
    // that is the work of ApplyBindings.
    for (int iEntry = iFirstKind * kActionCount; iEntry < (iLastKind + 1) * kActionCount; ++iEntry) {
        m_aApplied[iEntry] = m_aDefault[iEntry];
        m_aEdited[iEntry] = m_aDefault[iEntry];
    }
}

void QorBindingManager::ApplyBindings()
{
    // Copies only the block of the kind last captured, so edits of another kind would stay
    // unapplied. Without a valid capture kind nothing is copied, but the vehicles are still
    // refreshed.
    if (m_iCaptureKind >= 0 && m_iCaptureKind < kKindCount) {
        const int iFirst = m_iCaptureKind * kActionCount;
        std::copy(m_aEdited.begin() + iFirst, m_aEdited.begin() + iFirst + kActionCount, m_aApplied.begin() + iFirst);
    }
    if (QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance)
        pRaceManager->RefreshVehiclesAfterInputChange();
    else
        QorRaceManager::RefreshLessonCarAfterInputChange();
}

// ---- capture ------------------------------------------------------------------------------------

void QorBindingManager::StartCaptureBinding(int iKind, int iActionId)
{
    // a capture for a kind or action that does not exist would write past the sets later
    if (EntryIndex(iKind, iActionId) < 0) {
        QMU_LOG_FN(LOG_ERROR, 0, kSourceStart, "BindingManager : No capture for kind %d action %d.", iKind,
                   iActionId);
        return;
    }
    QMU_LOG_FN(LOG_INFO, 0, kSourceStart, "BindingManager : Starting capture...");
    // Must precede the new state below, because StopEngineCapture acts only while the state is
    // still eCaptureRunning.
    StopEngineCapture(); // a capture asked again while one runs starts over
    m_fArmingDelay = kArmingDelay;
    m_eCaptureState = eCaptureArmed;
    m_eCaptureResult = eResultNone;
    m_iCaptureKind = iKind;
    // Holds the action's position, not its id; EntryIndex expects an id, so later calls add
    // kFirstActionId back.
    m_iCaptureAction = iActionId - kFirstActionId;
    // Makes a late answer to an earlier prompt harmless, since SwapCapturedBinding does nothing
    // without a pending swap.
    m_bSwapPending = false;
}

int QorBindingManager::OnManage(Brenmor::Game::GameContext* pContext)
{
    if (m_eCaptureState == eCaptureArmed) {
        if (m_fArmingDelay > 0.f) {
            m_fArmingDelay -= pContext ? pContext->GetUnmodifiedTime() : QMUGameContext::GetUnmodifiedTime();
            // Written as a negated comparison so that a NaN time step ends the wait instead of
            // blocking it for good.
            if (!(m_fArmingDelay > 0.f))
                DoStartCapture();
        } else {
            DoStartCapture();
        }
    } else if (m_eCaptureState == eCaptureRunning) {
        const QMUInputManager* pInput = CaptureInput();
        // The end of a capture is found by polling. A vanished input manager also ends it, and
        // FinishCapture then reports it as cancelled.
        if (!pInput || !pInput->IsCapturing())
            FinishCapture();
    }
    return 0;
}

void QorBindingManager::DoStartCapture()
{
    QMU_LOG_FN(LOG_INFO, 0, kSourceDoStart, "BindingManager : Capture started, waiting for user input...");
    // Set even when there is no input manager; the next OnManage then finishes the capture as
    // cancelled, so the state cannot hang.
    m_eCaptureState = eCaptureRunning;
    if (QMUInputManager* pInput = CaptureInput())
        pInput->StartCapture(GetKindFamily(m_iCaptureKind));
}

void QorBindingManager::FinishCapture()
{
    const QMUInputManager* pInput = CaptureInput();
    // Without an input manager these values are -1 and 0, which makes bNothing true and returns
    // before pInput is used again below.
    const int iControl = pInput ? pInput->GetCapturedControl() : -1;
    const int iFamily = pInput ? pInput->GetLastCaptureDeviceFamily() : 0;
    const int iEntry = EntryIndex(m_iCaptureKind, m_iCaptureAction + kFirstActionId);
    // A capture that ended on nothing (stopped from outside) or on a control of another
    // family is a cancelled one: writing it would store a binding no car can use.
    const bool bNothing = iEntry < 0 || iControl < 0 || iFamily == 0 ||
                          (iFamily != GetKindFamily(m_iCaptureKind) && iFamily != Brenmor::Input::DEVICE_FAMILY_KEYBOARD);
    // A keyboard press passes bNothing even while a pad or wheel control is awaited, so that code
    // 1, "ESCAPE", can cancel any capture. Another key pressed then, such as 57, goes on to the
    // next test and is refused as not usable.
    if (bNothing || (iFamily == Brenmor::Input::DEVICE_FAMILY_KEYBOARD && (iControl == 0 || iControl == 1))) {
        QMU_LOG_FN(LOG_INFO, 0, kSourceCancel, "BindingManager : Capture cancelled.");
        m_eCaptureState = eCaptureIdle;
        m_eCaptureResult = eResultCancelled;
        return;
    }
    // The only foreign family that can get this far is the keyboard.
    if (pInput->GetLastCaptureKeyWasAnException() || !IsControlInKindRange(m_iCaptureKind, iControl) ||
        iFamily != GetKindFamily(m_iCaptureKind)) {
        QMU_LOG_FN(LOG_INFO, 0, kSourceFinish,
                   "BindingManager : Capture error, selected key is an exception and cannot be used.");
        m_eCaptureState = eCaptureFinished;
        m_eCaptureResult = eResultNotUsable;
        return;
    }
    if (!IsControlFree(iControl, iFamily)) {
        QMU_LOG_FN(LOG_INFO, 0, kSourceFinish,
                   "BindingManager : Capture error, selected key already used by another binding.");
        m_eCaptureState = eCaptureFinished;
        m_eCaptureResult = eResultAlreadyUsed;
        // The edited set is left alone here; the control is only remembered, and
        // SwapCapturedBinding writes it if the player agrees.
        m_swapCandidate = QorBindingEntry{iFamily, iControl};
        m_bSwapPending = true;
        return;
    }
    QMU_LOG_FN(LOG_INFO, 0, kSourceFinish, "BindingManager : Capture successfully finished.");
    m_eCaptureState = eCaptureFinished;
    m_eCaptureResult = eResultCaptured;
    // The edited set is written first because ApplyBindings copies from it into the applied set.
    m_aEdited[iEntry] = QorBindingEntry{iFamily, iControl};
    ApplyBindings();
}

void QorBindingManager::StopEngineCapture()
{
    // the engine keeps every input to itself while it captures: a capture this manager
    // gave up must not stay running and swallow the next press
    if (m_eCaptureState == eCaptureRunning) {
        if (QMUInputManager* pInput = CaptureInput())
            pInput->StopCapture();
    }
}

void QorBindingManager::CancelCaptureBinding()
{
    QMU_LOG_FN(LOG_INFO, 0, kSourceCancel, "BindingManager : Capture cancelled.");
    // Comes before the state change, since a state already set to idle would leave the engine
    // capturing.
    StopEngineCapture();
    m_eCaptureState = eCaptureIdle;
    m_eCaptureResult = eResultCancelled;
    m_bSwapPending = false;
}

// Unlike CancelCaptureBinding this keeps the result and the pending swap, and
// PromptReuseCapturedBinding depends on that when it calls this before opening the box.
void QorBindingManager::StopBindingProcess()
{
    QMU_LOG_FN(LOG_INFO, 0, kSourceStop, "BindingManager : Capture process stopped.");
    StopEngineCapture();
    m_eCaptureState = eCaptureIdle;
}

bool QorBindingManager::IsControlFree(int iControl, int iFamily) const
{
    if (m_iCaptureKind < 0 || m_iCaptureKind >= kKindCount)
        return true;
    for (int iAction = 0; iAction < kActionCount; ++iAction) {
        // The action being bound is skipped, so pressing the control it already has is accepted
        // and not reported as a conflict. Only the captured kind's block is searched, because
        // other kinds use other devices.
        if (iAction == m_iCaptureAction)
            continue;
        const QorBindingEntry& entry = m_aEdited[m_iCaptureKind * kActionCount + iAction];
        if (entry.m_eFamily == iFamily && entry.m_iControl == iControl)
            return false;
    }
    return true;
}

void QorBindingManager::SwapCapturedBinding()
{
    // Only the capture that found its control used may swap, and only once: a late answer
    // to the prompt after another capture, or a second answer, changes nothing.
    const int iEntry = EntryIndex(m_iCaptureKind, m_iCaptureAction + kFirstActionId);
    if (!m_bSwapPending || iEntry < 0)
        return;
    // Cleared before the key test below, so a swap turned down there is used up too.
    m_bSwapPending = false;
    const QorBindingEntry captured = m_swapCandidate;
    // FinishCapture already turns away codes 0 and 1, so the code this stops in practice is 14,
    // "BACK"; the bindings and the capture result then stay as they were.
    if (m_iCaptureKind == eKindKeyboard &&
        (captured.m_iControl == 0 || captured.m_iControl == 1 || captured.m_iControl == 14))
        return;
    // the action that holds the control, compared as IsControlFree compares it
    for (int iAction = 0; iAction < kActionCount; ++iAction) {
        QorBindingEntry& other = m_aEdited[m_iCaptureKind * kActionCount + iAction];
        if (other == captured) {
            // The holder takes the old control before the line after the loop overwrites it. With
            // the keyboard defaults, giving 16 to id 113 leaves id 114 with 57, so neither action
            // ends up without a key.
            other = m_aEdited[iEntry];
            break;
        }
    }
    m_aEdited[iEntry] = captured;
    m_eCaptureResult = eResultNone;
    ApplyBindings();
}

void QorBindingManager::RefuseCapturedBinding()
{
    // Nothing has to be undone, because FinishCapture did not write the refused control into the
    // edited set.
    m_bSwapPending = false;
    m_eCaptureResult = eResultNone;
}

int QorBindingManager::PromptReuseCapturedBinding(Brenmor::CallbackPtr pAfter)
{
    // Puts the capture at rest but leaves the swap pending for the answer.
    StopBindingProcess();
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    constexpr int kGamePromptLayer = 1;
    // Returns once the box is requested; the bindings change later, when one of the two callbacks
    // runs.
    return pBoxes->PopMessageBox(Brenmor::StringId("PromptBindingAlreadyUsed"),
                                 Brenmor::CallbackPtr(new ReuseAnswer(true, pAfter)),
                                 Brenmor::CallbackPtr(new ReuseAnswer(false, pAfter)), kGamePromptLayer);
}

// ---- the sets -----------------------------------------------------------------------------------

int QorBindingManager::EntryIndex(int iKind, int iActionId)
{
    // With 22 actions, kind 1 and id 105 give 22 + 5 = 27; id 99 or kind 3 gives -1. The getters
    // and the capture code rely on that -1 to refuse bad input.
    const int iAction = iActionId - kFirstActionId;
    if (iKind < 0 || iKind >= kKindCount || iAction < 0 || iAction >= kActionCount)
        return -1;
    return iKind * kActionCount + iAction;
}

int QorBindingManager::GetKindFamily(int iKind)
{
    // Family 0 belongs to no kind, and FinishCapture treats a captured family of 0 as no input.
    return iKind >= 0 && iKind < kKindCount ? kKindFamilies[iKind] : 0;
}

bool QorBindingManager::IsControlInKindRange(int iKind, int32_t iControl)
{
    if (iKind < 0 || iKind >= kKindCount)
        return false;
    // -1, unbound, is in range for each kind. Otherwise the limits are inclusive: on the pad 27
    // passes and 28 does not.
    return iControl == -1 || (iControl >= kKindFirstControl[iKind] && iControl <= kKindLastControl[iKind]);
}

const QorBindingEntry& QorBindingManager::GetBinding(int iEntry) const
{
    // Gives out-of-range indexes, including the -1 of EntryIndex, something that outlives the call
    // to refer to.
    static const QorBindingEntry kCleared;
    return iEntry >= 0 && iEntry < kEntryCount ? m_aApplied[iEntry] : kCleared;
}

const QorBindingEntry& QorBindingManager::GetBinding(int iKind, int iActionId) const
{
    return GetBinding(EntryIndex(iKind, iActionId));
}

const QorBindingEntry& QorBindingManager::GetEditedBinding(int iKind, int iActionId) const
{
    static const QorBindingEntry kCleared;
    const int iEntry = EntryIndex(iKind, iActionId);
    return iEntry >= 0 ? m_aEdited[iEntry] : kCleared;
}

// ---- profile -------------------------------------------------------------------------------------

void QorBindingManager::SaveToProfile(QorProfileOptions& options) const
{
    // Stores the applied set, so an edit that has not been applied does not reach the profile.
    for (int iEntry = 0; iEntry < kEntryCount; ++iEntry)
        options.m_aBindings[iEntry] =
            QorBindingCell{static_cast<uint32_t>(m_aApplied[iEntry].m_eFamily), m_aApplied[iEntry].m_iControl};
}

void QorBindingManager::SaveToProfile() const
{
    if (QorProfile* pProfile = QorProfile::Get())
        SaveToProfile(pProfile->GetRecord().m_Options);
}

void QorBindingManager::LoadFromProfile(QorProfileOptions& options)
{
    for (int iEntry = 0; iEntry < kEntryCount; ++iEntry) {
        // Taken by reference because a rejected cell is repaired in the profile's options as well.
        QorBindingCell& cell = options.m_aBindings[iEntry];
        const int iKind = iEntry / kActionCount;
        const int iFamily = kKindFamilies[iKind];
        QorBindingEntry entry{static_cast<int>(cell.m_uDeviceFamily), cell.m_iBinding};
        const bool bCleared = cell.m_uDeviceFamily == 0 && cell.m_iBinding == -1;
        const bool bOwnFamily = cell.m_uDeviceFamily == 0 || cell.m_uDeviceFamily == static_cast<uint32_t>(iFamily);
        // Three outcomes: a cleared cell is kept, a cell with a foreign family or a control out of
        // range gets the default, and a control with family 0 is adopted by the kind. For the pad,
        // family 4 with control 40 becomes the default, while family 0 with control 14 becomes
        // family 4, control 14.
        if (!bCleared && (!bOwnFamily || !IsControlInKindRange(iKind, cell.m_iBinding))) {
            QMU_LOG_FN(LOG_ERROR, 0, "QorBindingManager::LoadFromProfile",
                       "BindingManager : Profile binding %d (kind %d, action %d) holds family %u control %d; "
                       "its default is used.",
                       iEntry, iKind, kFirstActionId + iEntry % kActionCount, cell.m_uDeviceFamily, cell.m_iBinding);
            entry = m_aDefault[iEntry];
            cell = QorBindingCell{static_cast<uint32_t>(entry.m_eFamily), entry.m_iControl};
        } else if (!bCleared && cell.m_uDeviceFamily == 0) {
            entry.m_eFamily = iFamily; // a control without family belongs to the kind
        }
        m_aApplied[iEntry] = entry;
        m_aEdited[iEntry] = entry;
    }
    // Both sets are already equal here, so this call matters for the vehicle refresh, not for its
    // copy.
    ApplyBindings();
}

bool QorBindingManager::GetControllerParameterRange(int iKind, int iSlot, float& fMin, float& fMax)
{
    if (iKind < 0 || iKind >= kKindCount || iSlot < 0 || iSlot >= QorProfileOptions::kTuningSlots)
        return false;
    const ParameterRange& range = kParameterRanges[iKind][iSlot];
    // Returns before the outputs are written, so the caller's values survive a false answer.
    if (range.fMin > range.fMax)
        return false;
    fMin = range.fMin;
    fMax = range.fMax;
    return true;
}

int QorBindingManager::SanitizeControllerParameters(QorProfileOptions& options)
{
    int iChanged = 0;
    for (int iKind = 0; iKind < kKindCount; ++iKind) {
        for (int iSlot = 0; iSlot < QorProfileOptions::kTuningSlots; ++iSlot) {
            float& fValue = options.m_afTuning[iKind][iSlot];
            // -1 marks a parameter as not set and is left alone, although it lies outside each
            // slider's range.
            if (fValue == -1.f)
                continue; // not set
            float fMin = 0.f, fMax = 0.f;
            // Stays -1 for a value that is not finite or a slot without a slider. On the keyboard,
            // 5 in slot 0 is clamped to 3, and 50 in slot 1 becomes -1.
            float fSound = -1.f;
            if (std::isfinite(fValue) && GetControllerParameterRange(iKind, iSlot, fMin, fMax))
                fSound = std::clamp(fValue, fMin, fMax);
            // A NaN equals nothing, so it does not take this exit and is replaced by -1.
            if (fSound == fValue)
                continue;
            QMU_LOG_FN(LOG_WARNING, 0, "QorBindingManager::SanitizeControllerParameters",
                       "BindingManager : Controller parameter %d of kind %d is %g; %g is used.", iSlot, iKind,
                       static_cast<double>(fValue), static_cast<double>(fSound));
            fValue = fSound;
            ++iChanged;
        }
    }
    return iChanged;
}

// ---- names ----------------------------------------------------------------------------------------

const QorBindingEntry* QorBindingManager::GetSnapshotBinding(int iFamily) const
{
    // Returns a pointer into the applied set, so it shows later changes and lasts only as long as
    // the manager; a family that is none of the three kinds gives null.
    for (int iKind = 0; iKind < kKindCount; ++iKind)
        if (kKindFamilies[iKind] == iFamily)
            return &m_aApplied[EntryIndex(iKind, kSnapshotActionId)];
    return nullptr;
}

bool QorBindingManager::GetSnapshotBinding(int iFamily, int32_t& iControl) const
{
    const QorBindingEntry* pEntry = GetSnapshotBinding(iFamily);
    // An unbound action counts as no binding, and iControl keeps its value.
    if (!pEntry || pEntry->m_iControl < 0)
        return false;
    iControl = pEntry->m_iControl;
    return true;
}

std::string QorBindingManager::GetBindingDisplayName(int iActionId, int iKind) const
{
    const int iEntry = EntryIndex(iKind, iActionId);
    if (iEntry < 0)
        return std::string(); // no such binding: nothing to read
    const QorBindingEntry& entry = m_aApplied[iEntry];
    // An entry without a family is named as its kind's device, so the kind alone decides the form
    // of the text.
    const int iFamily = entry.m_eFamily != 0 ? entry.m_eFamily : kKindFamilies[iKind];
    return GetControlDisplayName(entry.m_iControl, iFamily);
}

std::string QorBindingManager::GetControlDisplayName(int32_t iControl, int iFamily)
{
    // The text is not a format string, so both percent signs stay on each side: "Space" becomes
    // "%%Space%%".
    auto picture = [](const char* pName) { return std::string("%%") + pName + "%%"; };
    auto numbered = [](const char* pFormat, int iNumber) {
        char acText[48];
        std::snprintf(acText, sizeof(acText), pFormat, iNumber);
        return std::string(acText);
    };
    switch (iFamily) {
    case 1: {
        static const KeyName s_aPictures[] = {
            {1, "Esc"},       {14, "Backspace"}, {15, "Tab"},         {28, "Enter"},       {29, "Ctrl_L"},
            {42, "Shift_L"},  {54, "Shift_R"},   {56, "Alt"},         {57, "Space"},       {157, "Ctrl_R"},
            {184, "AltGr"},   {199, "Home"},     {200, "Up_arrow"},   {201, "Pg_up"},      {203, "Left_arrow"},
            {205, "Right_arrow"}, {208, "Down_arrow"}, {209, "Pg_down"},
        };
        for (const KeyName& key : s_aPictures)
            if (static_cast<int32_t>(key.uCode) == iControl)
                return picture(key.pName);
        // Keys without a picture show their name in brackets, so 16 gives "[Q]". A code that has
        // no name, such as -1 for unbound, gives "[]".
        return std::string("[") + GetKeyName(static_cast<uint32_t>(iControl)) + "]";
    }
    case 4: {
        // The index is the pad control: 23 gives "%%RT%%". A null entry, such as 4, has no picture
        // and gives an empty string.
        static const char* const s_apPad[28] = {
            "LStick", "LStick", "RStick", "RStick", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr,  nullptr,  "Up",     "Right",  "Down",  "Left",  "Y",     "Cancel", "Validate", "Secondary",
            "LB",     "RB",     "LT",     "RT",     nullptr, "Select", "L3",   "R3",
        };
        if (iControl < 0 || iControl >= static_cast<int32_t>(std::size(s_apPad)) || !s_apPad[iControl])
            return std::string();
        return picture(s_apPad[iControl]);
    }
    case 32:
        // Buttons lie on both sides of the axes and are numbered from 1: control 0 is "Wheel
        // Button 1" and 136 is "Wheel Button 137".
        if ((iControl >= 0 && iControl <= 127) || (iControl >= 136 && iControl <= 139))
            return numbered("Wheel Button %i", iControl + 1);
        // Axis numbers begin at 2: control 128 gives 128 - 126 = 2 and control 135 gives 9.
        if (iControl >= 128 && iControl <= 135)
            return numbered("Wheel Axis %i", iControl - 126);
        return std::string();
    // Families 64 and 128 belong to none of the three kinds, so these names are reached by passing
    // the family directly, not through GetBindingDisplayName.
    case 64:
        if (iControl < 0)
            return std::string(); // unbound: no button to number
        return numbered("Shifter button %i", iControl + 1);
    case 128:
        if (iControl >= 0 && iControl <= 127)
            return numbered("Addon button %i", iControl + 1);
        if (iControl >= 128 && iControl <= 135)
            return numbered("Addon Axis %i", iControl - 126);
        return std::string();
    default: return std::string();
    }
}

const char* QorBindingManager::GetKeyName(uint32_t uScanCode)
{
    const KeyName* pEnd = std::end(kKeyNames);
    const KeyName* pFound = std::lower_bound(std::begin(kKeyNames), pEnd, uScanCode,
                                             [](const KeyName& key, uint32_t uCode) { return key.uCode < uCode; });
    // The search yields the first code not below the one asked for, so equality must be tested: 84
    // lands on 86, "OEM_102", and gives an empty string. A code above 237 lands on the end, which
    // is tested before it is read.
    return pFound != pEnd && pFound->uCode == uScanCode ? pFound->pName : "";
}
