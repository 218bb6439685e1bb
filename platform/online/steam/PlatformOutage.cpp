/*
 * Turns the results of single reads into one logged outage and a retry delay. NoAnswer and
 * Answered move a failure count and a down flag, and Pause derives the delay from the count alone.
 */
#include "platform/online/steam/PlatformOutage.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace Brenmor::Platform {

namespace {

constexpr auto kFirstPause = std::chrono::seconds(1);
constexpr auto kLongestPause = std::chrono::seconds(8);

} // namespace

void ServiceOutage::NoAnswer(const char* pWhat, Clock::time_point now)
{
    // Counted before the early return, so the pause keeps growing once the outage has been logged.
    ++m_uFailures;
    if (m_bDown)
        return; // told once: the reads go on quietly at their growing pause
    m_bDown = true;
    m_downSince = now;
    QMU_LOG(Core::LOG_ERROR, 0,
            "Platform service: %s got no answer: the service is unreachable; trying again at a growing pause",
            pWhat ? pWhat : "a read");
}

void ServiceOutage::Answered(Clock::time_point now)
{
    const unsigned uFailures = m_uFailures;
    m_uFailures = 0;
    if (!m_bDown)
        return;
    m_bDown = false;
    const double fSeconds = std::chrono::duration<double>(now - m_downSince).count();
    QMU_LOG(Core::LOG_INFO, 0, "Platform service: answering again after %.0f s away (%u reads unanswered)", fSeconds,
            uFailures);
}

ServiceOutage::Clock::duration ServiceOutage::Pause(Clock::duration usual) const
{
    if (m_uFailures == 0)
        return usual;
    Clock::duration pause = kFirstPause;
    // Three failures double 1 s twice, giving 4 s; from the fourth on the loop stops at 8 s,
    // however high the count.
    for (unsigned i = 1; i < m_uFailures && pause < kLongestPause; ++i)
        pause *= 2;
    // A usual pause of 10 s stays 10 s.
    return std::max<Clock::duration>(usual, std::min<Clock::duration>(pause, kLongestPause));
}

void ServiceOutage::Reset()
{
    m_bDown = false;
    m_uFailures = 0;
}

ServiceOutage& Outage()
{
    static ServiceOutage s_outage;
    return s_outage;
}

} // namespace Brenmor::Platform
