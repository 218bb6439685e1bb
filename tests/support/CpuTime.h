#pragma once
// Timing bounds for tests of work that must stay short (a hostile file refused within a
// second). The work is measured in CPU seconds of the calling thread, which other tests
// running side by side do not stretch; a sanitizer build does the same work several times
// slower, so its bound is widened by kSlowBuildFactor.
#include <ctime>

namespace TestSupport {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowBuildFactor = 4.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSlowBuildFactor = 4.0;
#else
constexpr double kSlowBuildFactor = 1.0;
#endif
#else
constexpr double kSlowBuildFactor = 1.0;
#endif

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
