/*
 * Parses the text form of a centre line: a header, a width, an announced number of points, then
 * optional mark and span records. Read cuts the text into lines, the helpers split each line into
 * words and check them, and a stage counter that only moves forward decides which record is legal
 * next. The first fault ends the loop and is logged with its line number. Blank and comment lines
 * are allowed at any stage, since they are skipped before the stage is looked at.
 */
#include "runtime/racing/paths/Va2CentreLine.h"

#include <charconv>
#include <cmath>

#include "platform/core/Log.h"

using Brenmor::Math::Vector3;

namespace {

constexpr int kLogChannel = 2;

// The blank-separated words of one line, a '#' ending it.
std::vector<std::string_view> SplitWords(std::string_view line)
{
    // Cuts even inside a word, so "width 8#m" gives "width" and "8".
    const size_t uComment = line.find('#');
    if (uComment != std::string_view::npos)
        line = line.substr(0, uComment);
    // The words are views into the caller's text and stay valid only as long as that text does.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        // Counting '\r' as a blank lets files with Windows line ends parse the same.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t uStart = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > uStart)
            words.push_back(line.substr(uStart, i - uStart));
    }
    return words;
}

// A finite number taking the whole word.
bool ParseFloat(std::string_view word, float& out)
{
    float f = 0.f;
    const auto [pEnd, error] = std::from_chars(word.data(), word.data() + word.size(), f);
    // from_chars stops at the first character it can't use, so "1.5x" is caught by the end
    // pointer. It also accepts "inf" and "nan", hence the finite check.
    if (error != std::errc() || pEnd != word.data() + word.size() || !std::isfinite(f))
        return false;
    out = f;
    return true;
}

// "S X Y Z" from words[first] on.
bool ParsePoint(const std::vector<std::string_view>& words, size_t uFirst, Va2CentreLine::Point& out)
{
    if (words.size() != uFirst + 4)
        return false;
    // Filled aside so that a bad coordinate leaves the caller's point untouched.
    Va2CentreLine::Point p;
    if (!ParseFloat(words[uFirst], p.m_fDistance) || !ParseFloat(words[uFirst + 1], p.m_vPosition.x) ||
        !ParseFloat(words[uFirst + 2], p.m_vPosition.y) || !ParseFloat(words[uFirst + 3], p.m_vPosition.z))
        return false;
    out = p;
    return true;
}

// "S0 S1 ..." of a span record: two distances and iMore more words.
bool ParseSpan(const std::vector<std::string_view>& words, size_t uMore)
{
    float s0 = 0.f, s1 = 0.f;
    // The size test comes first because it guards the indexing. Equal distances pass, so a span
    // may have zero length.
    return words.size() == 3 + uMore && ParseFloat(words[1], s0) && ParseFloat(words[2], s1) && s0 <= s1;
}

} // namespace

int Va2CentreLine::Read(std::string_view text, const char* sName)
{
    // Everything is gathered in a local object and moved over this one only at the end, so a
    // failed read changes nothing and a good one leaves no checkpoints from an earlier read.
    Va2CentreLine line;
    int iLine = 0;
    // Expected next: 0 header, 1 width, 2 points count, 3 points, 4 other records.
    int iStage = 0;
    long lPointsLeft = 0;
    const char* pFault = nullptr;
    size_t uPos = 0;
    // With "<=", empty text still makes one pass; that pass sets uPos past the end, which stops
    // the loop.
    while (uPos <= text.size() && !pFault) {
        size_t uEnd = text.find('\n', uPos);
        if (uEnd == std::string_view::npos)
            uEnd = text.size();
        const std::vector<std::string_view> words = SplitWords(text.substr(uPos, uEnd - uPos));
        uPos = uEnd + 1;
        ++iLine;
        if (words.empty())
            continue;
        switch (iStage) {
        case 0:
            if (words.size() != 2 || words[0] != "qorline" || words[1] != "1")
                pFault = "not a centre line of version 1";
            else
                iStage = 1;
            break;
        case 1:
            if (words.size() != 2 || words[0] != "width" || !ParseFloat(words[1], line.m_fWidth) ||
                line.m_fWidth <= 0.f)
                pFault = "expected 'width W' with W > 0";
            else
                iStage = 2;
            break;
        case 2: {
            float fCount = 0.f;
            // The count goes through the float parser, so "1e3" means 1000, while 2.5 fails the
            // floor test.
            if (words.size() != 2 || words[0] != "points" || !ParseFloat(words[1], fCount) || fCount < 2.f ||
                fCount > static_cast<float>(kMaxPoints) || fCount != std::floor(fCount)) {
                pFault = "expected 'points N' with N from 2 to 100000";
            } else {
                lPointsLeft = static_cast<long>(fCount);
                line.m_points.reserve(static_cast<size_t>(lPointsLeft));
                iStage = 3;
            }
            break;
        }
        case 3: {
            Point p;
            if (!ParsePoint(words, 0, p))
                pFault = "expected a point 'S X Y Z'";
            else if (!line.m_points.empty() && !(p.m_fDistance > line.m_points.back().m_fDistance))
                pFault = "point distances must increase";
            else {
                line.m_points.push_back(p);
                // After the last announced point, a further bare "S X Y Z" line lands in the
                // default case and fails as an unknown record.
                if (--lPointsLeft == 0)
                    iStage = 4;
            }
            break;
        }
        default: {
            const std::string_view key = words[0];
            Point p;
            if (key == "start" || key == "checkpoint" || key == "finish") {
                if (!ParsePoint(words, 1, p))
                    pFault = "expected a mark 'start|checkpoint|finish S X Y Z'";
                else if (key == "start") {
                    // A repeated start or finish overwrites the earlier one, whereas checkpoints
                    // accumulate in file order.
                    line.m_start = p;
                    line.m_bHasStart = true;
                } else if (key == "finish") {
                    line.m_finish = p;
                    line.m_bHasFinish = true;
                } else {
                    line.m_checkpoints.push_back(p);
                }
            } else if (key == "surface" || key == "feature") {
                // Span records are only checked for form; their values are not kept.
                if (!ParseSpan(words, 1))
                    pFault = "expected 'surface|feature S0 S1 NAME'";
            } else if (key == "corner") {
                // ParseSpan must run first: it demands six words, which makes words[3] valid to
                // read.
                if (!ParseSpan(words, 3) || (words[3] != "left" && words[3] != "right"))
                    pFault = "expected 'corner S0 S1 left|right GRADE R'";
            } else {
                pFault = "unknown record";
            }
            break;
        }
        }
        if (uEnd == text.size())
            break;
    }
    // Reached when the text runs out without a fault; stage 4 is the only complete one, and it
    // needs no further records.
    if (!pFault && iStage < 4)
        pFault = iStage == 3 ? "fewer points than announced" : "the file ends before its points";
    if (pFault) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, kLogChannel, "centre line '%s', line %d: %s", sName ? sName : "?", iLine,
                pFault);
        return kStatusFailed;
    }
    *this = std::move(line);
    return 0;
}
