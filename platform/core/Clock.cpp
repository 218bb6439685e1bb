/*
 * Keeps simulated time in one shared clock that the free functions forward to.
 */
#include "platform/core/Clock.h"

namespace Brenmor::Core {

void Clock::Advance(float fFrameSeconds)
{
    if (!(fFrameSeconds > 0.f)) // also catches NaN
        fFrameSeconds = 0.f;
    m_fFrameTime = fFrameSeconds;
    // Summed in double, so short frames still add up after a long run.
    m_dCurrent += fFrameSeconds;
    ++m_uiFrameCount;
}

void Clock::Reset()
{
    m_dCurrent = 0.0;
    m_fFrameTime = 0.f;
    m_uiFrameCount = 0;
}

Clock* GetClock()
{
    static Clock s_clock;
    return &s_clock;
}

void SetClock(double dSeconds)
{
    GetClock()->Set(dSeconds);
}

void AdvanceClock(float fFrameSeconds)
{
    GetClock()->Advance(fFrameSeconds);
}

} // namespace Brenmor::Core
