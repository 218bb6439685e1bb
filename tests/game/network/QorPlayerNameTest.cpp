// The names a room shows: nothing that could turn a line around or hide in it, and never two
// players with one name.
#include "game/network/QorPlayerName.h"

#include <gtest/gtest.h>

TEST(QorPlayerName, CleanDropsControlFormatAndDirectionCharacters)
{
    struct Case {
        std::u16string sIn;
        std::u16string sShown;
    };
    const std::u16string sLongest(32, u'x');
    const Case aCases[] = {
        {u"Alice", u"Alice"},
        {u"\u202Eecila", u"ecila"},                       // right-to-left override
        {u"Al\u202Aic\u202Ce\u2066\u2069", u"Alice"},     // embeddings, isolates
        {u"A\u200Fl\u200Ei\u061Cce", u"Alice"},           // marks
        {u"Al\u200Bi\u200Dce\uFEFF", u"Alice"},           // zero-width characters
        {u"Ali\nce\t\u0007\u007F\u0085", u"Alice"},       // C0, DEL, C1
        {u"Ali\u2028ce\u2029", u"Alice"},                 // line and paragraph separators
        // each range's ends drop and the visible characters beside them stay: the general
        // punctuation's invisible operators and deprecated format characters, the specials
        {u"\u2027A\u2060l\u206Fi\u2070", u"\u2027Ali\u2070"},
        {u"\u2029A\u202A\u202E\u202FB", u"A\u202FB"},
        {u"A\u200AB\u200B\u200F\u2010", u"A\u200AB\u2010"},
        {u"~\u007F\u009F\u00A0x", u"~\u00A0x"},
        {u"\uFFF9\uFFFBA\uFFFC\uFFFD\uFFFE\uFFFF", u"A\uFFFC\uFFFD"},
        {u"  Alice  ", u"Alice"},
        {u"\u202E", u"Player"},                           // nothing left
        {u"", u"Player"},
        {u"Z\u00FCrich \u00C5sa", u"Z\u00FCrich \u00C5sa"}, // letters of any script stay
        {u"A\U0001F697", u"A\U0001F697"},                 // a pair stays whole
        {std::u16string(u"A") + char16_t(0xD83D) + u"B", u"AB"}, // half a pair goes
        {std::u16string(u"A") + char16_t(0xDE97) + u"B", u"AB"},
        {sLongest, sLongest},                             // at the length bound
        {sLongest + u"y", sLongest},                      // one past it
    };
    for (const Case& c : aCases)
        EXPECT_EQ(QorPlayerName::Clean(c.sIn), c.sShown);
}

TEST(QorPlayerName, TwoPlayersOfARoomNeverShareAName)
{
    struct Case {
        std::u16string sName;
        std::vector<std::u16string> vTaken;
        std::u16string sShown;
    };
    const std::u16string s32(32, u'b');
    const Case aCases[] = {
        {u"Alice", {}, u"Alice"},
        {u"Alice", {u"Bruno"}, u"Alice"},
        {u"Alice", {u"Alice"}, u"Alice (2)"},
        {u"alice", {u"Alice"}, u"alice (2)"},             // the same name, whatever the case
        {u"\u202EAlice", {u"Alice"}, u"Alice (2)"},       // an override hides nothing
        {u"Alice", {u"Alice", u"Alice (2)"}, u"Alice (3)"},
        {u"Alice (2)", {u"Alice", u"Alice (2)"}, u"Alice (2) (2)"},
        {s32, {s32}, std::u16string(28, u'b') + u" (2)"}, // cut to stay within 32
        {u"Player", {u"Player"}, u"Player (2)"},
    };
    for (const Case& c : aCases) {
        const std::u16string sShown = QorPlayerName::Distinct(c.sName, c.vTaken);
        EXPECT_EQ(sShown, c.sShown);
        EXPECT_LE(sShown.size(), QorPlayerName::kMaxUnits);
    }
}
