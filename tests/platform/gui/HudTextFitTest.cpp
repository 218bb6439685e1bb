// Fitted labels: a text too large for its label's maximum size is drawn smaller, never larger.
#include <gtest/gtest.h>

#include "platform/gui/HudWidgets.h"

using Brenmor::Graphics::HudTextLabel;

TEST(HudTextFit, AFittedLabelShrinksItsTextIntoItsMaximumSize)
{
    struct Case {
        const char16_t* pText;
        bool bFit;
        bool bSingleLine;
        float fMaxWidth, fMaxHeight;
        float fScale;
    };
    // 32-unit glyphs are 16 units wide on average: ten of them take 160 units.
    const Case kCases[] = {
        {u"ABCDEFGHIJ", true, true, 80.f, 0.f, 0.5f},    // twice too wide
        {u"ABCDEFGHIJ", false, true, 80.f, 0.f, 1.f},    // not fitted: drawn as it is
        {u"ABCDEFGHIJ", true, true, 320.f, 0.f, 1.f},    // room to spare: never grown
        {u"ABCDEFGHIJ", true, true, 0.f, 0.f, 1.f},      // no bound
        {u"AB\nCD", true, false, 0.f, 32.f, 0.5f},       // two lines in the height of one
        {u"AB\nCD", true, true, 0.f, 32.f, 1.f},         // on one line the break is a space
        {u"AB\nCD", true, true, 40.f, 32.f, 0.5f},       // "AB CD" is 80 units wide
    };
    for (const Case& c : kCases) {
        HudTextLabel label;
        label.SetFont(nullptr, 32.f);
        label.SetText(c.pText);
        label.SetFit(c.bFit);
        label.SetSingleLine(c.bSingleLine);
        label.SetMaxSize({c.fMaxWidth, c.fMaxHeight});
        EXPECT_FLOAT_EQ(label.GetFitScale(), c.fScale)
            << label.GetTextUtf8() << " fit " << c.bFit << " single " << c.bSingleLine << " max " << c.fMaxWidth
            << " x " << c.fMaxHeight;
    }
}
