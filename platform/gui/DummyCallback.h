#pragma once
// The engine's shared "do nothing" callback, for bindings and items that need a callback
// object but no action (an item that must not show grey, a prompt button that only closes).
#include "platform/core/Callback.h"

namespace Brenmor {

class DummyCallback : public CallbackBase {
public:
    size_t SizeOf() const override { return sizeof(DummyCallback); }
    int Invoke() override { return 0; }

    // One shared instance; it lives for the whole program.
    static CallbackPtr s_GlobalDummyCallback;
};

} // namespace Brenmor
