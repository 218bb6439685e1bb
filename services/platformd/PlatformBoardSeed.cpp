/*
 * Reads the text of a board list line by line into unique names, in the order they first appear.
 * Each line loses its comment, is trimmed, and is then checked by IsBoardName before it counts.
 * The result is moved to the caller only when the whole text has passed.
 */
#include "services/platformd/PlatformBoardSeed.h"

#include <algorithm>
#include <set>

#include "services/platformd/PlatformBoardRequests.h"

namespace QorPlatformd {

namespace {

std::string_view Trim(std::string_view s)
{
    // '\r' counts as a blank so that files with CRLF line ends read the same.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A name as an error message may show it: printable ASCII only, and not too long.
std::string Shown(std::string_view s)
{
    std::string sShown;
    for (char c : s.substr(0, 40))
        sShown += c >= 0x20 && c < 0x7F ? c : '?';
    return s.size() > 40 ? sShown + "..." : sShown;
}

} // namespace

bool ReadBoardSeed(std::string_view text, std::vector<std::string>& out, std::string& sError)
{
    if (text.size() > kMaxBoardSeedBytes) {
        sError = "over " + std::to_string(kMaxBoardSeedBytes) + " bytes";
        return false;
    }
    std::vector<std::string> names;
    std::set<std::string, std::less<>> seen;
    size_t uLine = 0;
    while (!text.empty()) {
        ++uLine;
        const size_t uEnd = text.find('\n');
        std::string_view line = text.substr(0, uEnd);
        // The last line may lack '\n'; the rest is then dropped whole, which ends the loop.
        text.remove_prefix(uEnd == std::string_view::npos ? text.size() : uEnd + 1);
        if (const size_t uHash = line.find('#'); uHash != std::string_view::npos)
            line = line.substr(0, uHash);
        line = Trim(line);
        if (line.empty())
            continue;
        if (!IsBoardName(line)) {
            sError = "line " + std::to_string(uLine) + ": \"" + Shown(line) +
                     "\" is not a board name (1 to 128 of A-Z a-z 0-9 _)";
            return false;
        }
        // Tested before the limit, so a repeated name after the 256th board is no error.
        if (seen.contains(line))
            continue;
        if (names.size() >= kMaxBoards) {
            sError = "line " + std::to_string(uLine) + ": more than " + std::to_string(kMaxBoards) + " boards";
            return false;
        }
        seen.emplace(line);
        names.emplace_back(line);
    }
    out = std::move(names);
    return true;
}

} // namespace QorPlatformd
