#pragma once
// How many times slower this build does the same work than the shipped one. Built with the
// address sanitizer every allocation, copy and memory access is checked and costs several
// times its usual CPU time (measured here: a string built and thrown away a million bytes at
// a time, 0.35 s released, over 3 s sanitized). Bounds on CPU time that must decide the same
// work the same way in every build (the scripts' backstop, tests of work that must stay
// short) grow by this factor.

namespace Brenmor::Core {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kBuildSlowdown = 10.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kBuildSlowdown = 10.0;
#else
constexpr double kBuildSlowdown = 1.0;
#endif
#else
constexpr double kBuildSlowdown = 1.0;
#endif

} // namespace Brenmor::Core
