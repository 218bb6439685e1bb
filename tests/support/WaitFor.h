#pragma once
// Polling for tests that hand work to a worker thread.
#include "platform/core/Thread.h"

namespace TestSupport {

// Polls pred every millisecond for about two seconds; true as soon as it holds, false when
// it never does (the test then fails instead of hanging).
template <typename Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 2000; ++i) {
        if (pred())
            return true;
        Brenmor::Core::Thread::Sleep(1);
    }
    return false;
}

} // namespace TestSupport
