#pragma once
// The engine's timed debug print: a line of text shown on screen for a number of seconds.
// Headless, the lines are recorded so tests and tools can read what would have been
// shown; only the latest kMaxLines are kept.
#include <string>
#include <vector>

namespace Brenmor::Core {

struct TimedDebugLine {
    std::string sText;
    float fSeconds = 0.f; // how long the line stays on screen, s
};

constexpr size_t kMaxTimedDebugLines = 64;

void PrintTimed(float fSeconds, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
// Lines printed so far, oldest first.
const std::vector<TimedDebugLine>& GetTimedDebugLines();
void ClearTimedDebugLines();

} // namespace Brenmor::Core
