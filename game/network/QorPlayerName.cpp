/*
 * Turns a name received from another game into one a room can show. Clean drops the units that
 * must not be shown, cuts the rest to kMaxUnits and trims it; Distinct starts from that result and
 * tries numbered endings until SameName finds no match among the names already taken. The
 * functions keep no state, so the outcome depends only on the name and on the list the caller
 * passes.
 */
#include "game/network/QorPlayerName.h"

#include <algorithm>

namespace QorPlayerName {

namespace {

// Judges one UTF-16 unit alone. Surrogates are not covered here, because Clean has to look at two
// units to decide on them.
bool Dropped(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xFFFE || c == 0xFFFF;
}

char16_t Folded(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

std::u16string Clean(const std::u16string& sName)
{
    std::u16string sOut;
    for (size_t i = 0; i < sName.size() && sOut.size() < kMaxUnits; ++i) {
        const char16_t c = sName[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // a pair is kept whole, and only when it fits; a half alone is dropped
            if (i + 1 < sName.size() && sName[i + 1] >= 0xDC00 && sName[i + 1] <= 0xDFFF) {
                if (sOut.size() + 2 <= kMaxUnits) {
                    sOut += c;
                    sOut += sName[i + 1];
                }
                // The low half is skipped even when the pair did not fit. With 31 units written a
                // pair is left out, yet a later single unit can still take the last place.
                ++i;
            }
            continue;
        }
        if ((c >= 0xDC00 && c <= 0xDFFF) || Dropped(c))
            continue;
        sOut += c;
    }
    // Trimming waits until the loop is done, since dropping characters can leave spaces at either
    // end.
    const size_t uFirst = sOut.find_first_not_of(u' ');
    if (uFirst == std::u16string::npos)
        return u"Player";
    sOut.erase(0, uFirst);
    // A character other than a space is known to exist here, so the search cannot fail.
    sOut.erase(sOut.find_last_not_of(u' ') + 1);
    return sOut;
}

bool SameName(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Folded(x) == Folded(y); });
}

std::u16string Distinct(const std::u16string& sName, const std::vector<std::u16string>& vTaken)
{
    const std::u16string sClean = Clean(sName);
    const auto Taken = [&](const std::u16string& s) {
        return std::any_of(vTaken.begin(), vTaken.end(), [&](const std::u16string& t) { return SameName(s, t); });
    };
    if (!Taken(sClean))
        return sClean;
    for (int n = 2; n <= 9; ++n) {
        const std::u16string sSuffix = u" (" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u")";
        // The ending is 4 units long, so the base keeps at most 28: a name of 32 units becomes 28
        // plus " (2)", again 32.
        std::u16string sBase = sClean.substr(0, kMaxUnits - sSuffix.size());
        // never cut a surrogate pair in two
        if (!sBase.empty() && sBase.back() >= 0xD800 && sBase.back() <= 0xDBFF)
            sBase.pop_back();
        const std::u16string sCandidate = sBase + sSuffix;
        if (!Taken(sCandidate))
            return sCandidate;
    }
    return sClean; // eight players cannot take all of (2) to (9) as well as the name itself
}

} // namespace QorPlayerName
