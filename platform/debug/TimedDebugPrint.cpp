/*
 * Formats printf-style text and records it with its duration in one shared list, which callers
 * read back or clear.
 */
#include "platform/debug/TimedDebugPrint.h"

#include <cstdarg>
#include <cstdio>

namespace Brenmor::Core {
namespace {
std::vector<TimedDebugLine>& Lines()
{
    static std::vector<TimedDebugLine> s_lines;
    return s_lines;
}
} // namespace

void PrintTimed(float fSeconds, const char* pFormat, ...)
{
    char acText[512];
    va_list args;
    va_start(args, pFormat);
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(acText, sizeof(acText), pFormat ? pFormat : "", args);
    va_end(args);
    std::vector<TimedDebugLine>& lines = Lines();
    // A full list drops its oldest line first, so it never exceeds kMaxTimedDebugLines.
    if (lines.size() >= kMaxTimedDebugLines)
        lines.erase(lines.begin());
    lines.push_back(TimedDebugLine{acText, fSeconds});
}

const std::vector<TimedDebugLine>& GetTimedDebugLines() { return Lines(); }

void ClearTimedDebugLines() { Lines().clear(); }

} // namespace Brenmor::Core
