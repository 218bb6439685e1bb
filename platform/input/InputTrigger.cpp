/*
 * Stateless conversions from a control's value to an event value: the caller passes in this
 * frame's and last frame's values, so one shared const instance of each trigger can serve many
 * bindings.
 */
#include "platform/input/InputTrigger.h"

#include <cstdlib>

#include "platform/input/InputTypes.h"

namespace Brenmor::Input {
namespace {
// The sign is dropped, so -16384 counts as down just as 16384 does, while 16383 does not.
bool IsDown(int32_t iValue) { return std::abs(iValue) >= kPressThreshold; }
} // namespace

const TriggerStickMove g_oTriggerStickMove;
const TriggerButtonDown g_oTriggerButtonDown;
const TriggerButtonPress g_oTriggerButtonPress;
const TriggerButtonRelease g_oTriggerButtonRelease;

int32_t TriggerStickMove::Evaluate(int32_t iCurrent, int32_t) const { return iCurrent; }

int32_t TriggerButtonDown::Evaluate(int32_t iCurrent, int32_t) const { return IsDown(iCurrent) ? kEventScale : 0; }

int32_t TriggerButtonPress::Evaluate(int32_t iCurrent, int32_t iPrevious) const
{
    return IsDown(iCurrent) && !IsDown(iPrevious) ? kEventScale : 0;
}

int32_t TriggerButtonRelease::Evaluate(int32_t iCurrent, int32_t iPrevious) const
{
    return !IsDown(iCurrent) && IsDown(iPrevious) ? kEventScale : 0;
}

} // namespace Brenmor::Input
