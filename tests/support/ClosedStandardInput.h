#pragma once
// Standard input closed while it lives, as a launcher or a service manager may start the game:
// the next file opened gets descriptor 0. Put back when it goes.
#include <unistd.h>

namespace TestSupport {

class ClosedStandardInput {
public:
    ClosedStandardInput() : m_iSaved(::dup(0)) { ::close(0); }
    ~ClosedStandardInput()
    {
        if (m_iSaved >= 0) {
            ::dup2(m_iSaved, 0);
            ::close(m_iSaved);
        }
    }
    ClosedStandardInput(const ClosedStandardInput&) = delete;
    ClosedStandardInput& operator=(const ClosedStandardInput&) = delete;
    bool IsValid() const { return m_iSaved >= 0; }

private:
    int m_iSaved;
};

} // namespace TestSupport
