#pragma once
// A callback that counts its calls into a counter the test owns, so the count outlives
// the callback when the code under test drops it.
#include "platform/core/Callback.h"

namespace TestSupport {

class CountingCallback : public Brenmor::CallbackBase {
public:
    explicit CountingCallback(int& iCount) : m_iCount(iCount) {}
    int Invoke() override
    {
        ++m_iCount;
        return 0;
    }

private:
    int& m_iCount;
};

} // namespace TestSupport
