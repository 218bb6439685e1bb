#include "game/common/QorGameHelpers.h"
#include "game/common/QorStageLength.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorVehicleEnums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Brenmor::Math::Color;

TEST(ClampFloat, BoundsAndUnorderedValues)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float fValue, fMin, fMax, fExpected;
    };
    const Case cases[] = {
        {0.f, 0.f, 1.f, 0.f}, {1.f, 0.f, 1.f, 1.f}, {0.5f, 0.f, 1.f, 0.5f},
        {-3.f, 0.f, 1.f, 0.f}, {7.f, 0.f, 1.f, 1.f}, {kNaN, -2.f, 2.f, -2.f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampFloat(c.fValue, c.fMin, c.fMax), c.fExpected) << c.fValue;
}

TEST(Color32ToColor, BytesAreBlueGreenRedAlphaFromLowest)
{
    EXPECT_EQ(Color32ToColor(0x80FF0000u), Color(1.f, 0.f, 0.f, 128.f / 255.f));
    EXPECT_EQ(Color32ToColor(0x000000FFu), Color(0.f, 0.f, 1.f, 0.f));
    EXPECT_EQ(Color32ToColor(0xFF00FF00u), Color(0.f, 1.f, 0.f, 1.f));
}

TEST(GetPlayerColor, FixedTableAndWrapRound)
{
    EXPECT_EQ(GetPlayerColor(0), Color(81 / 255.f, 151 / 255.f, 222 / 255.f, 1.f));
    EXPECT_EQ(GetPlayerColor(5), Color(80 / 255.f, 21 / 255.f, 222 / 255.f, 1.f));
    EXPECT_EQ(GetPlayerColor(7), Color(222 / 255.f, 171 / 255.f, 81 / 255.f, 1.f));
    EXPECT_EQ(GetPlayerColor(8), GetPlayerColor(0));
    EXPECT_EQ(GetPlayerColor(-1), GetPlayerColor(7));
}

TEST(TyreTypeMatchesSurfaceFlags, EachTyreTypeNeedsItsBits)
{
    struct Case {
        int iTyre;
        uint32_t uFlags;
        bool bMatch;
    };
    const Case cases[] = {
        {QorTyreType::TYPE_TARMAC, 0x400000, true},   {QorTyreType::TYPE_TARMAC, 0x800000, false},
        {QorTyreType::TYPE_GRAVEL, 0x800000, true},   {QorTyreType::TYPE_GRAVEL, 0x200000, true},
        {QorTyreType::TYPE_GRAVEL, 0x400000, false},  {QorTyreType::TYPE_SNOW, 0x1000000, true},
        {QorTyreType::TYPE_SNOW, 0x200000, true},     {QorTyreType::TYPE_SNOW, 0x800000, false},
        {3, 0xFFFFFFFF, false},                       {-1, 0xFFFFFFFF, false},
        {QorTyreType::TYPE_GRAVEL, 0x20000, false}, // the racing-line bit alone is no surface
    };
    for (const Case& c : cases)
        EXPECT_EQ(TyreTypeMatchesSurfaceFlags(c.iTyre, c.uFlags), c.bMatch) << c.iTyre << " " << std::hex << c.uFlags;
}

TEST(GetNormalisedSetupValue, OutsideCareerIsLevelTimesAnEighth)
{
    uint8_t setup[kQorCarSetupBlockSize] = {};
    setup[0] = QorTyreType::TYPE_SNOW; // tyre byte is not a part
    setup[1 + QorCarSetupPart::FrontSprings] = 4;
    setup[1 + QorCarSetupPart::Brakes] = 8;
    setup[1 + QorCarSetupPart::GearingRatio] = 2;
    QorSetupContext context;
    context.iGameMode = QorGameMode::MODE_QUICKRACE;
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::FrontSprings, context), 0.5f);
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::Brakes, context), 1.0f);
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::GearingRatio, context), 0.25f);
    // The last of the fifteen parts reads its own byte; from 15 on the middle level.
    setup[1 + 14] = 8;
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, 14, context), 1.0f);
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, 15, context), 0.5f);
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, 16, context), 0.5f);
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, -1, context), 0.5f);
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(nullptr, 0, context), 0.5f);
}

TEST(GetNormalisedSetupValue, CareerKeepsTheLevelWithinTheTeamsWindowOfLevels)
{
    uint8_t setup[kQorCarSetupBlockSize] = {};
    setup[1 + QorCarSetupPart::FrontSprings] = 2;
    setup[1 + QorCarSetupPart::RearSprings] = 8;
    int iAskedEntry = -1, iAskedMentality = -1;
    QorSetupContext context;
    context.iGameMode = QorGameMode::MODE_CAREER;
    context.iMentality = QorMentality::Reliable;
    context.fnGetTuningValue = [&](int iEntry, int iMentality, float& fTuning) {
        iAskedEntry = iEntry;
        iAskedMentality = iMentality;
        if (iEntry == QorCarSetupPart::Handbrake)
            return false; // no entry for this part
        fTuning = iEntry == QorCarSetupPart::FrontSprings ? 13.f : 3.f;
        return true;
    };
    // t = 13 is more than the nine steps there are: every level, 2 as it is
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::FrontSprings, context), 0.25f);
    EXPECT_EQ(iAskedEntry, QorCarSetupPart::FrontSprings);
    EXPECT_EQ(iAskedMentality, QorMentality::Reliable);
    // t = 3 reaches levels 3 to 5: level 8 is pulled to 5, level 0 to 3, the middle stays
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::RearSprings, context), 0.625f);
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::Brakes, context), 0.375f);
    setup[1 + QorCarSetupPart::Brakes] = 4;
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::Brakes, context), 0.5f)
        << "the garage's middle step is the car's middle setting";
    // Each end of the window 3 to 5: the level at it stays, the one just past it is pulled in.
    struct Level {
        uint8_t uLevel;
        float fExpected;
    };
    const Level kLevels[] = {{2, 0.375f}, {3, 0.375f}, {5, 0.625f}, {6, 0.625f}};
    for (const Level& l : kLevels) {
        setup[1 + QorCarSetupPart::RearSprings] = l.uLevel;
        EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::RearSprings, context), l.fExpected)
            << "level " << int(l.uLevel);
    }
    // No tuning entry: no shift.
    setup[1 + QorCarSetupPart::Handbrake] = 4;
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::Handbrake, context), 0.5f);
    context.fnGetTuningValue = nullptr;
    EXPECT_FLOAT_EQ(GetNormalisedSetupValue(setup, QorCarSetupPart::Handbrake, context), 0.5f);
}

// One stage, one length on every screen: kilometres to two decimals, rounded to the nearest
// ten metres with a half going up, as a player reads a road sign.
TEST(QorStageLengthText, NearestTenMetresHalfUp)
{
    struct Case {
        float fMetres;
        const char16_t* pText;
    };
    const Case kCases[] = {
        {3855.f, u"3.86"},   // the sample stage: exactly half way
        {3854.99f, u"3.85"}, // just below half
        {3855.01f, u"3.86"}, // just above
        {3845.f, u"3.85"},   // half way again, from the other side of an even digit
        {3844.9f, u"3.84"},
        {9800.f, u"9.80"},
        {21300.f, u"21.30"},
        {5.f, u"0.01"},      // the first ten metres' half
        {4.9f, u"0.00"},
        {0.f, u"0.00"},
        {-1.f, u"0.00"},     // no length below nothing
        {std::numeric_limits<float>::quiet_NaN(), u"0.00"},
        {1234567.f, u"1234.57"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(QorStageLengthText(c.fMetres), c.pText) << c.fMetres;
}
