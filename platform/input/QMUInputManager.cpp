#include "platform/input/QMUInputManager.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/input/MenuPressQueue.h"

using namespace Brenmor::Input;

int DeviceInputBinding::GetBindingForAction(int iActionId) const
{
    auto it = actionToControl.find(iActionId);
    return it != actionToControl.end() ? it->second : -1;
}

QMUInputManager::QMUInputManager() { RegisterDeviceInputBindings(); }

QMUInputManager* QMUInputManager::GetInstance() { return static_cast<QMUInputManager*>(InputManager::GetInstance()); }

int QMUInputManager::RegisterDeviceInputBindings()
{
    ClearEventBindings(kMenuDevice);
    struct Entry {
        uint32_t uEvent;
        int iFamily;
        int iControl;
    };
    // Keyboard scan codes: 200 up, 208 down, 203 left, 205 right, 28 Enter, 1 Escape,
    // 14 Backspace, 57 Space. Pad: 12 up, 14 down, 15 left, 13 right, 18 Validate,
    // 17 Cancel, 19 Secondary, 20 Start. Escape is both Cancel and Pause: in a menu it goes
    // back, over a running level with no menu it pauses.
    static const Entry s_aEntries[] = {
        {INPUT_MENU_UP, DEVICE_FAMILY_KEYBOARD, 200},     {INPUT_MENU_DOWN, DEVICE_FAMILY_KEYBOARD, 208},
        {INPUT_MENU_LEFT, DEVICE_FAMILY_KEYBOARD, 203},   {INPUT_MENU_RIGHT, DEVICE_FAMILY_KEYBOARD, 205},
        {INPUT_MENU_VALIDATE, DEVICE_FAMILY_KEYBOARD, 28}, {INPUT_MENU_CANCEL, DEVICE_FAMILY_KEYBOARD, 1},
        {INPUT_MENU_CANCEL, DEVICE_FAMILY_KEYBOARD, 14},  {INPUT_MENU_SECONDARY, DEVICE_FAMILY_KEYBOARD, 57},
        {INPUT_MENU_UP, DEVICE_FAMILY_PAD, 12},           {INPUT_MENU_DOWN, DEVICE_FAMILY_PAD, 14},
        {INPUT_MENU_LEFT, DEVICE_FAMILY_PAD, 15},         {INPUT_MENU_RIGHT, DEVICE_FAMILY_PAD, 13},
        {INPUT_MENU_VALIDATE, DEVICE_FAMILY_PAD, 18},     {INPUT_MENU_CANCEL, DEVICE_FAMILY_PAD, 17},
        {INPUT_MENU_SECONDARY, DEVICE_FAMILY_PAD, 19},
        {INPUT_MENU_PAUSE, DEVICE_FAMILY_KEYBOARD, 1},    {INPUT_MENU_PAUSE, DEVICE_FAMILY_PAD, 20},
        // The inputs screens bind by number, each with a key and a pad button: the fourth
        // face button "Y" (key Y, pad 16); leaving the game from the home page (Escape, the
        // pad's Cancel: the home page binds it where it binds no Cancel); the shoulder
        // buttons LB 20 / RB 21 (Page Up / Page Down: rewind and fast forward 4 and 5, the
        // previous and next special 44 and 43, slower and faster 44 and 43) and the
        // triggers LT 22 / RT 23 (Home / End: the previous and next rally 46 and 45, slow
        // motion back and forward 7 and 6); previous and next target 18 and 19 (comma and
        // period, the sticks' buttons 26 and 27); the second pause 95 (P, Select 25);
        // leaving an online race 39 (F10, Select 25).
        {INPUT_MENU_Y, DEVICE_FAMILY_KEYBOARD, 21},       {INPUT_MENU_Y, DEVICE_FAMILY_PAD, 16},
        {INPUT_MENU_EXIT, DEVICE_FAMILY_KEYBOARD, 1},     {INPUT_MENU_EXIT, DEVICE_FAMILY_PAD, 17},
        {4, DEVICE_FAMILY_KEYBOARD, 201},                 {4, DEVICE_FAMILY_PAD, 20},
        {5, DEVICE_FAMILY_KEYBOARD, 209},                 {5, DEVICE_FAMILY_PAD, 21},
        {44, DEVICE_FAMILY_KEYBOARD, 201},                {44, DEVICE_FAMILY_PAD, 20},
        {43, DEVICE_FAMILY_KEYBOARD, 209},                {43, DEVICE_FAMILY_PAD, 21},
        {46, DEVICE_FAMILY_KEYBOARD, 199},                {46, DEVICE_FAMILY_PAD, 22},
        {45, DEVICE_FAMILY_KEYBOARD, 207},                {45, DEVICE_FAMILY_PAD, 23},
        {7, DEVICE_FAMILY_KEYBOARD, 199},                 {7, DEVICE_FAMILY_PAD, 22},
        {6, DEVICE_FAMILY_KEYBOARD, 207},                 {6, DEVICE_FAMILY_PAD, 23},
        {18, DEVICE_FAMILY_KEYBOARD, 51},                 {18, DEVICE_FAMILY_PAD, 26},
        {19, DEVICE_FAMILY_KEYBOARD, 52},                 {19, DEVICE_FAMILY_PAD, 27},
        {95, DEVICE_FAMILY_KEYBOARD, 25},                 {95, DEVICE_FAMILY_PAD, 25},
        {39, DEVICE_FAMILY_KEYBOARD, 68},                 {39, DEVICE_FAMILY_PAD, 25},
        // The developer debug menu (only where the configuration allows it): the key under
        // Escape.
        {INPUT_MENU_DEBUG, DEVICE_FAMILY_KEYBOARD, 41},
    };
    for (const Entry& entry : s_aEntries)
        BindEvent(entry.uEvent, &g_oTriggerButtonDown, entry.iFamily, entry.iControl, kMenuDevice);
    return 0;
}

void QMUInputManager::StartCapture(int iFamily)
{
    m_bCapturing = true;
    m_iCaptureFamily = iFamily;
    m_iCapturedControl = -1;
    m_iCapturedFamily = 0;
    m_bCaptureException = false;
}

void QMUInputManager::StopCapture() { m_bCapturing = false; }

void QMUInputManager::AddControlException(int iFamily, int iControl)
{
    if (!IsControlException(iFamily, iControl))
        m_aExceptions.emplace_back(iFamily, iControl);
}

bool QMUInputManager::IsControlException(int iFamily, int iControl) const
{
    return std::find(m_aExceptions.begin(), m_aExceptions.end(), std::make_pair(iFamily, iControl)) !=
           m_aExceptions.end();
}

const DeviceInputBinding* QMUInputManager::GetActiveSteeringWheelInputBinding() const
{
    if (!m_wheelBinding || GetDriver().GetControllerCount(DEVICE_FAMILY_STEERING_WHEEL) == 0)
        return nullptr;
    return &*m_wheelBinding;
}

void QMUInputManager::SetActiveSteeringWheelInputBinding(std::optional<DeviceInputBinding> binding)
{
    m_wheelBinding = std::move(binding);
}

void QMUInputManager::SetFirstInteractiveScreen(Brenmor::CallbackPtr pCallback)
{
    m_pFirstInteraction = std::move(pCallback);
}

bool QMUInputManager::OnControlsSampled()
{
    const std::vector<PressedControl> aPressed = GetPressedControls();
    bool bDispatch = true;
    if (m_bCapturing) {
        bDispatch = false; // a capture owns every input until it ends, and the frame it ends
        for (const PressedControl& pressed : aPressed) {
            const bool bEscape = pressed.iFamily == DEVICE_FAMILY_KEYBOARD && pressed.iControl == 1;
            if (pressed.iFamily != m_iCaptureFamily && !bEscape)
                continue;
            m_bCapturing = false;
            m_iCapturedControl = pressed.iControl;
            m_iCapturedFamily = pressed.iFamily;
            m_bCaptureException = IsControlException(pressed.iFamily, pressed.iControl);
            break;
        }
    }
    // a menu press a script queued counts as any other press
    if (m_pFirstInteraction && (!aPressed.empty() || AnyEventPressed() || MenuPressQueue::Get().GetPress() != 0)) {
        Brenmor::CallbackPtr pCallback = std::move(m_pFirstInteraction);
        m_pFirstInteraction = nullptr;
        Brenmor::InvokeCallback(pCallback);
        // the press that leaves the first screen is spent there: the menu it opens must
        // not also take it (a validate would pick that menu's first item at once)
        bDispatch = false;
    }
    return bDispatch;
}

void QMUInputManager::GetPadInput(float* pOutX, float* pOutY, float fX, float fY, float fDeadZone)
{
    float fNx = std::clamp(fX / static_cast<float>(kEventScale), -1.f, 1.f);
    float fNy = std::clamp(fY / static_cast<float>(kEventScale), -1.f, 1.f);
    const float fLength = std::sqrt(fNx * fNx + fNy * fNy);
    fDeadZone = std::clamp(fDeadZone, 0.f, 0.99f);
    if (fLength <= fDeadZone || fLength <= 0.f) {
        fNx = fNy = 0.f;
    } else {
        const float fScale = std::min((fLength - fDeadZone) / (1.f - fDeadZone), 1.f) / fLength;
        fNx *= fScale;
        fNy *= fScale;
    }
    if (pOutX)
        *pOutX = fNx;
    if (pOutY)
        *pOutY = fNy;
}

void QMUInputManager::GetPadInputFromEvents(float* pOutX, float* pOutY, uint32_t uEventX, uint32_t uEventY,
                                            float fDeadZone, int iPlayer) const
{
    GetPadInput(pOutX, pOutY, static_cast<float>(GetEventState(uEventX, iPlayer)),
                static_cast<float>(GetEventState(uEventY, iPlayer)), fDeadZone);
}
