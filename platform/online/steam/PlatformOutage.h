#pragma once
// Whether the platform service answers, as the client's periodic reads (the lobby, the
// invitations) find it. A read that gets no answer at all marks the service unreachable;
// the next answered one marks it back. Each change is logged once, and while the service
// is away the reads come at a growing pause instead of at their usual pace. Main thread
// only: the reads' completions run on the pumping thread.
#include <chrono>

namespace Brenmor::Platform {

class ServiceOutage {
public:
    using Clock = std::chrono::steady_clock;

    // A periodic read (pWhat, for the log) got no answer.
    void NoAnswer(const char* pWhat, Clock::time_point now);
    // A periodic read got an answer, whatever its status: the service is there.
    void Answered(Clock::time_point now);
    bool IsDown() const { return m_bDown; }
    // Failed reads since the service last answered.
    unsigned GetFailures() const { return m_uFailures; }
    // The pause before the next periodic read: the usual one while the service answers;
    // while it does not, 1 s after the first failed read, doubling with each one, 8 s at most.
    Clock::duration Pause(Clock::duration usual) const;
    // A new session: nothing known yet.
    void Reset();

private:
    bool m_bDown = false;
    unsigned m_uFailures = 0;
    Clock::time_point m_downSince{};
};

// The client's one session's record (one session at a time).
ServiceOutage& Outage();

// For the game's screens: false while the service does not answer.
inline bool IsServiceReachable() { return !Outage().IsDown(); }

} // namespace Brenmor::Platform
