#pragma once
// Timing bounds for tests of work that must stay short (a hostile file refused within a
// second). The work is measured in CPU seconds of the calling thread, which other tests
// running side by side do not stretch; a sanitizer build does the same work several times
// slower, so its bound is widened by kSlowBuildFactor.
#include <ctime>

#include "platform/core/BuildSlowdown.h"

namespace TestSupport {

// the sanitized build's factor: the game's own CPU-time bounds grow by it too
constexpr double kSlowBuildFactor = Brenmor::Core::kBuildSlowdown;

// CPU seconds used by this thread so far.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// A bound of the game's own build, as it holds in this build.
constexpr double CpuBound(double fSeconds) { return fSeconds * kSlowBuildFactor; }

} // namespace TestSupport
