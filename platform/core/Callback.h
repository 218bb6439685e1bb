#pragma once
// Reference-counted action handed to engine facilities (buttons, bindings, timers,
// animation ends). The facility keeps a StrongPtr and calls Invoke when its event fires;
// a null pointer means "no action".
#include "platform/core/Intrusive.h"

namespace Brenmor {

class CallbackBase : public Core::Intrusive {
public:
    size_t SizeOf() const override { return sizeof(CallbackBase); }
    virtual int Invoke() = 0;
};

using CallbackPtr = Core::StrongPtr<CallbackBase>;

// Calls the callback when there is one; answers 0 for "no action".
inline int InvokeCallback(const CallbackPtr& callback) { return callback ? callback->Invoke() : 0; }

} // namespace Brenmor
