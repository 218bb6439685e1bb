#include "platform/audio/AudioBankDescription.h"

#include <charconv>
#include <set>

namespace Brenmor::Audio {
namespace {

constexpr std::string_view kHeader = "qorbank 1";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Next blank-separated word of s, removed from it.
std::string_view NextWord(std::string_view& s)
{
    s = Trim(s);
    size_t n = 0;
    while (n < s.size() && !IsBlank(s[n]))
        ++n;
    const std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

// Printable ASCII without blanks, slash-separated names that are never empty.
bool IsEventPath(std::string_view path)
{
    if (path.empty() || path.size() > AudioBankDescription::kMaxPathLength || path.front() == '/' ||
        path.back() == '/' || path.find("//") != std::string_view::npos)
        return false;
    for (char c : path)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

} // namespace

int AudioBankDescription::Parse(std::string_view text, const std::string& sName, std::vector<AudioBankEvent>& out,
                                std::string& sError)
{
    out.clear();
    auto fail = [&](size_t uLine, const std::string& sWhat) {
        sError = sName;
        if (uLine) {
            sError += ':';
            sError += std::to_string(uLine);
        }
        sError += ": ";
        sError += sWhat;
        out.clear();
        return 0x10000;
    };
    if (text.size() > kMaxBytes)
        return fail(0, "larger than " + std::to_string(kMaxBytes) + " bytes");
    std::set<std::string, std::less<>> seen;
    bool bHeader = false;
    size_t uLine = 0;
    while (!text.empty()) {
        const size_t uEnd = text.find('\n');
        std::string_view line = text.substr(0, uEnd);
        text.remove_prefix(uEnd == std::string_view::npos ? text.size() : uEnd + 1);
        ++uLine;
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (!bHeader) {
            if (line != kHeader)
                return fail(uLine, "expected \"qorbank 1\"");
            bHeader = true;
            continue;
        }
        if (NextWord(line) != "event")
            return fail(uLine, "expected \"event <path> <length ms>\"");
        const std::string_view path = NextWord(line);
        const std::string_view length = NextWord(line);
        if (!IsEventPath(path))
            return fail(uLine, "bad event path");
        int iLength = -1;
        const auto [pEnd, ec] = std::from_chars(length.data(), length.data() + length.size(), iLength);
        if (length.empty() || ec != std::errc() || pEnd != length.data() + length.size() || iLength < 0 ||
            iLength > kMaxLengthMs)
            return fail(uLine, "bad length (whole milliseconds, 0 to " + std::to_string(kMaxLengthMs) + ")");
        if (!Trim(line).empty())
            return fail(uLine, "text after the length");
        if (!seen.insert(std::string(path)).second)
            return fail(uLine, "event listed twice");
        if (out.size() >= kMaxEvents)
            return fail(uLine, "more than " + std::to_string(kMaxEvents) + " events");
        out.push_back(AudioBankEvent{std::string(path), iLength});
    }
    if (!bHeader)
        return fail(0, "empty (no \"qorbank 1\" line)");
    return 0;
}

} // namespace Brenmor::Audio
