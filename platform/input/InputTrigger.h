#pragma once
// Triggers turn a control's raw value into an event value when an event is bound to
// the control (InputManager::BindEvent).
#include <cstdint>

namespace Brenmor::Input {

class InputTrigger {
public:
    virtual ~InputTrigger() = default;
    // iCurrent and iPrevious: the control's value this frame and last frame
    // (-kEventScale..kEventScale). Returns the event value.
    virtual int32_t Evaluate(int32_t iCurrent, int32_t iPrevious) const = 0;
};

// The control's value as it is (axes, analogue pedals).
class TriggerStickMove : public InputTrigger {
public:
    int32_t Evaluate(int32_t iCurrent, int32_t iPrevious) const override;
};
// Full value while the control is held.
class TriggerButtonDown : public InputTrigger {
public:
    int32_t Evaluate(int32_t iCurrent, int32_t iPrevious) const override;
};
// Full value on the one frame the control goes down.
class TriggerButtonPress : public InputTrigger {
public:
    int32_t Evaluate(int32_t iCurrent, int32_t iPrevious) const override;
};
// Full value on the one frame the control comes up.
class TriggerButtonRelease : public InputTrigger {
public:
    int32_t Evaluate(int32_t iCurrent, int32_t iPrevious) const override;
};

extern const TriggerStickMove g_oTriggerStickMove;
extern const TriggerButtonDown g_oTriggerButtonDown;
extern const TriggerButtonPress g_oTriggerButtonPress;
extern const TriggerButtonRelease g_oTriggerButtonRelease;

} // namespace Brenmor::Input
