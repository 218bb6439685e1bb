/*
 * Turns the text of a bank description into event paths with lengths, or refuses the whole text
 * with one reason. Parse goes through the text line by line, and the small helpers each take a
 * piece off the front of the line's view, so what is left is what has still to be read. The views
 * point into the caller's text; a path is copied once its line has passed the checks on its form.
 */
#include "platform/audio/AudioBankDescription.h"

#include <charconv>
#include <set>

namespace Brenmor::Audio {
namespace {

constexpr std::string_view kHeader = "qorbank 1";

// The carriage return counts as blank, so lines ending in CR LF lose it in Trim.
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
    // At the end of the line the word is empty, which the callers take as a missing word.
    const std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

// The event path of an entry, removed from s: a word, or a text between double quotes
// whose names may hold single spaces ("VOICE/EN/Voice over/VOICEOVER_01"). False when a
// quote is not closed.
bool NextPath(std::string_view& s, std::string_view& path, bool& bQuoted)
{
    s = Trim(s);
    bQuoted = !s.empty() && s.front() == '"';
    if (!bQuoted) {
        path = NextWord(s);
        return true;
    }
    // The search starts after the opening quote, so uClose is at least 1 and the length below
    // cannot wrap. An empty pair of quotes gives an empty path, which IsEventPath refuses.
    const size_t uClose = s.find('"', 1);
    if (uClose == std::string_view::npos)
        return false;
    path = s.substr(1, uClose - 1);
    s.remove_prefix(uClose + 1);
    return s.empty() || IsBlank(s.front()); // the length is a word of its own
}

// Printable ASCII, slash-separated names that are never empty; a quoted path's names may
// hold single spaces between their words, others none.
bool IsEventPath(std::string_view path, bool bQuoted)
{
    if (path.empty() || path.size() > AudioBankDescription::kMaxPathLength || path.front() == '/' ||
        path.back() == '/' || path.find("//") != std::string_view::npos)
        return false;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == ' ' && bQuoted) {
            // "A B/C" passes; "A /B" fails on the slash after the space and a double space fails
            // on its neighbour.
            const bool bInsideAName = i > 0 && i + 1 < path.size() && path[i - 1] != ' ' && path[i - 1] != '/' &&
                                      path[i + 1] != ' ' && path[i + 1] != '/';
            if (!bInsideAName)
                return false;
            continue;
        }
        // Bytes above 127 fail whether char is signed (below the space) or unsigned (above the
        // tilde).
        if (c <= ' ' || c > '~' || c == '"')
            return false;
    }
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
        // A last line without a line feed gives npos: substr then takes the rest and the whole
        // text is removed, which ends the loop.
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
        std::string_view path;
        bool bQuoted = false;
        if (!NextPath(line, path, bQuoted) || !IsEventPath(path, bQuoted))
            return fail(uLine, "bad event path");
        const std::string_view length = NextWord(line);
        // from_chars reads "-5" as a number, so the range check refuses it; "12ms" stops before
        // the end of the word, and a number too big for int comes back as an error.
        int iLength = -1;
        const auto [pEnd, ec] = std::from_chars(length.data(), length.data() + length.size(), iLength);
        if (length.empty() || ec != std::errc() || pEnd != length.data() + length.size() || iLength < 0 ||
            iLength > kMaxLengthMs)
            return fail(uLine, "bad length (whole milliseconds, 0 to " + std::to_string(kMaxLengthMs) + ")");
        if (!Trim(line).empty())
            return fail(uLine, "text after the length");
        // The path is compared without its quotes, so a quoted and a bare spelling of one path
        // count as the same event.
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
