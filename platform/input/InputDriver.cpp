/*
 * Keeps the state of the controller slots in memory: writers set control values, readers poll
 * them, and EndFrame copies them to the previous values so that presses and releases show up as
 * differences. Slot access goes through IsConnected, which makes bad or empty slots read as zero
 * or null. The controls version grows with each change, so callers can skip work when it stands
 * still. Pad rumble requests gather during a frame and are dropped by EndFrame, while
 * force-feedback records last as long as their slot's connection.
 */
#include "platform/input/InputDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Brenmor::Input {

InputDriver::InputDriver() = default;

int InputDriver::AddController(int iFamily, const std::string& sName, int iSlot)
{
    // A negative slot asks for the first free one. If none is free it stays negative and the check
    // below returns -1.
    if (iSlot < 0) {
        for (int i = 0; i < kMaxControllers; ++i) {
            if (!m_aSlots[i].bConnected) {
                iSlot = i;
                break;
            }
        }
    }
    if (iSlot < 0 || iSlot >= kMaxControllers)
        return -1;
    Slot& slot = m_aSlots[iSlot];
    // An explicit slot may be in use; its values, description and force-feedback record are all
    // reset before the new controller takes it.
    slot = Slot();
    ++m_uControlsVersion;
    slot.bConnected = true;
    slot.info.iFamily = iFamily;
    slot.info.sName = sName;
    // Both identifiers derive from the slot, so they differ between connected controllers, and a
    // controller put back in the same slot gets the same ones.
    slot.info.sGuid = "controller-" + std::to_string(iSlot);
    slot.info.uGuid = 0x51A7E000u + static_cast<uint32_t>(iSlot);
    return iSlot;
}

void InputDriver::RemoveController(int iSlot)
{
    // Current and previous values are both cleared, so removing a controller with a button held
    // leaves no release to detect.
    if (iSlot >= 0 && iSlot < kMaxControllers)
        m_aSlots[iSlot] = Slot();
    ++m_uControlsVersion;
}

void InputDriver::RemoveAllControllers()
{
    for (Slot& slot : m_aSlots)
        slot = Slot();
    ++m_uControlsVersion;
}

bool InputDriver::IsConnected(int iSlot) const
{
    // The range tests come first and guard the array access.
    return iSlot >= 0 && iSlot < kMaxControllers && m_aSlots[iSlot].bConnected;
}

const ControllerInfo* InputDriver::GetControllerInfo(int iSlot) const
{
    return IsConnected(iSlot) ? &m_aSlots[iSlot].info : nullptr;
}

ControllerInfo* InputDriver::GetControllerInfo(int iSlot)
{
    return IsConnected(iSlot) ? &m_aSlots[iSlot].info : nullptr;
}

int InputDriver::GetControllerCount(uint32_t uFamilyMask) const
{
    int iCount = 0;
    for (const Slot& slot : m_aSlots) {
        // The family is tested as bits, so a mask may join several families; a zero mask matches
        // none.
        if (slot.bConnected && (static_cast<uint32_t>(slot.info.iFamily) & uFamilyMask) != 0)
            ++iCount;
    }
    return iCount;
}

int InputDriver::FindController(uint32_t uFamilyMask) const
{
    for (int i = 0; i < kMaxControllers; ++i) {
        if (m_aSlots[i].bConnected && (static_cast<uint32_t>(m_aSlots[i].info.iFamily) & uFamilyMask) != 0)
            return i;
    }
    return -1;
}

void InputDriver::SetControlValue(int iSlot, int iControl, int32_t iValue)
{
    if (!IsConnected(iSlot) || iControl < 0 || iControl >= kMaxControls)
        return;
    m_aSlots[iSlot].aValues[iControl] = std::clamp<int32_t>(iValue, -kEventScale, kEventScale);
    // Set even when the value is unchanged: the flag means written, not different. EndFrame relies
    // on it to know which slots to copy.
    m_aSlots[iSlot].bWritten = true;
    ++m_uControlsVersion;
}

int32_t InputDriver::GetControlValue(int iSlot, int iControl) const
{
    if (!IsConnected(iSlot) || iControl < 0 || iControl >= kMaxControls)
        return 0;
    return m_aSlots[iSlot].aValues[iControl];
}

int32_t InputDriver::GetPreviousControlValue(int iSlot, int iControl) const
{
    if (!IsConnected(iSlot) || iControl < 0 || iControl >= kMaxControls)
        return 0;
    return m_aSlots[iSlot].aPrevious[iControl];
}

const int32_t* InputDriver::GetControlValues(int iSlot) const
{
    return IsConnected(iSlot) ? m_aSlots[iSlot].aValues.data() : nullptr;
}

const int32_t* InputDriver::GetPreviousControlValues(int iSlot) const
{
    return IsConnected(iSlot) ? m_aSlots[iSlot].aPrevious.data() : nullptr;
}

bool InputDriver::GetControllerButtonState(int iSlot, int iButton) const
{
    // The magnitude counts, so an axis pushed far enough in the negative direction is pressed too.
    // A bad slot or control reads as 0.
    return std::abs(GetControlValue(iSlot, iButton)) >= kPressThreshold;
}

JoystickState InputDriver::GetJoystickState(int iSlot) const
{
    JoystickState state;
    if (!IsConnected(iSlot))
        return state;
    const Slot& slot = m_aSlots[iSlot];
    // Control codes 128 to 135 are the eight axes, so the steering control 128 becomes axis 0 and
    // the pedals 130 to 132 become axes 2 to 4.
    for (int i = 0; i < 8; ++i)
        state.aAxes[i] = slot.aValues[128 + i];
    for (int i = 0; i < 140; ++i) {
        // Axis codes keep the button entry's initial value, so a moved axis does not also appear
        // as a button.
        if (i >= 128 && i < 136)
            continue;
        state.aButtons[i] = std::abs(slot.aValues[i]) >= kPressThreshold ? 1 : 0;
    }
    return state;
}

void InputDriver::EndFrame()
{
    // a slot nobody wrote to since the last frame already has its values as previous ones
    for (Slot& slot : m_aSlots) {
        if (!slot.bWritten)
            continue;
        // Must run after the frame's readers. A button pressed this frame reads 32768 against 0;
        // after the copy both are 32768, so holding it gives no second press.
        slot.aPrevious = slot.aValues;
        slot.bWritten = false;
        // The previous values changed, which readers that compare the two tables must notice.
        ++m_uControlsVersion;
    }
    for (auto& motors : m_aPadRumble)
        for (PadRumble& motor : motors)
            motor = PadRumble{};
}

void InputDriver::AddPadRumble(int iPad, int iMotor, float fLevel, float fDuration)
{
    if (iPad < 0 || iPad >= kMaxPlayers || iMotor < 1 || iMotor > kRumbleMotors || !std::isfinite(fLevel))
        return;
    PadRumble& motor = m_aPadRumble[iPad][iMotor - 1];
    const float fClamped = std::clamp(fLevel, 0.f, 1.f);
    // The stronger request wins along with its own duration: 0.4 for 1 s, then 0.7 for 0.2 s,
    // leaves 0.7 for 0.2 s. On equal levels the later duration replaces the earlier one.
    if (fClamped >= motor.fLevel) {
        motor.fLevel = fClamped;
        motor.fDuration = std::isfinite(fDuration) ? std::max(fDuration, 0.f) : 0.f;
    }
}

InputDriver::PadRumble InputDriver::GetPadRumble(int iPad, int iMotor) const
{
    if (iPad < 0 || iPad >= kMaxPlayers || iMotor < 1 || iMotor > kRumbleMotors)
        return {};
    return m_aPadRumble[iPad][iMotor - 1];
}

void ForceFeedbackRecord::SetEffect(int iIndex, float fLevel)
{
    if (iIndex < 0 || iIndex >= static_cast<int>(afEffects.size()))
        return;
    // The gain applies before the clamp: a level of 0.8 with a gain of 1.5 gives 1.2, stored as 1.
    // Later gain changes do not alter stored levels.
    afEffects[iIndex] = std::clamp(fLevel * fGain, -1.f, 1.f);
    bChanged = true;
}

ForceFeedbackRecord* InputDriver::EnableForceFeedback(int iSlot)
{
    if (!IsConnected(iSlot))
        return nullptr;
    m_aSlots[iSlot].bForceFeedback = true;
    // Points into the slot itself, so removing the controller or adding another there resets the
    // record behind the pointer. Enabling again keeps the existing levels.
    return &m_aSlots[iSlot].forceFeedback;
}

ForceFeedbackRecord* InputDriver::GetForceFeedback(int iSlot)
{
    return (IsConnected(iSlot) && m_aSlots[iSlot].bForceFeedback) ? &m_aSlots[iSlot].forceFeedback : nullptr;
}

int InputDriver::FindForceFeedbackDevice() const
{
    for (int i = 0; i < kMaxControllers; ++i) {
        if (m_aSlots[i].bConnected && m_aSlots[i].bForceFeedback)
            return i;
    }
    return -1;
}

void InputDriver::SetWheelType(int iType, int iSlot)
{
    // Setting the same type again calls no listener, even if another slot is given.
    if (iType == m_iWheelType)
        return;
    // Stored before the calls, so a listener that reads the type sees the new one, and setting
    // that type again from a listener returns at once.
    m_iWheelType = iType;
    // Without a connected wheel this stays -1, and listeners must accept that slot.
    if (iSlot < 0)
        iSlot = FindController(DEVICE_FAMILY_STEERING_WHEEL);
    const auto callbacks = m_wheelCallbacks; // a listener may unsubscribe while we call
    for (const auto& [iHandle, fnCallback] : callbacks)
        fnCallback(iSlot, iType);
}

int InputDriver::AddWheelTypeChangedCallback(std::function<void(int, int)> fnCallback)
{
    // Handles count up and are not reused after removal, so an old handle cannot remove a newer
    // listener. The map is ordered by handle, so listeners run in the order they were added.
    const int iHandle = m_iNextCallbackHandle++;
    m_wheelCallbacks[iHandle] = std::move(fnCallback);
    return iHandle;
}

void InputDriver::RemoveWheelTypeChangedCallback(int iHandle) { m_wheelCallbacks.erase(iHandle); }

void InputDriver::SetWheelRotation(float fRatio) { m_fWheelRotation = std::clamp(fRatio, 0.f, 1.f); }

void InputDriver::SetWheelRotationRange(bool bReadable, int32_t iDegrees)
{
    m_bWheelRotationReadable = bReadable;
    m_iWheelRotationDegrees = iDegrees;
}

} // namespace Brenmor::Input
