/*
 * Stateless helpers that callers use one by one: clamping, colour conversion, the tyre and surface
 * test, and the setup fraction. GetNormalisedSetupValue is the one that builds on another, passing
 * its result through ClampFloat; what it needs from the race comes in through the context.
 */
#include "game/common/QorGameHelpers.h"

#include "game/enums/QorGameEnums.h"
#include "game/enums/QorVehicleEnums.h"

using Brenmor::Math::Color;

float ClampFloat(float fValue, float fMin, float fMax)
{
    // Both tests are negated so that NaN, which fails every comparison, leaves here with fMin; a
    // plain "<=" would let it through.
    if (!(fValue > fMin))
        return fMin;
    if (!(fValue < fMax))
        return fMax;
    return fValue;
}

Color Color32ToColor(Brenmor::Math::Color32 uColor)
{
    const float b = static_cast<float>(uColor & 0xff) / 255.0f;
    const float g = static_cast<float>((uColor >> 8) & 0xff) / 255.0f;
    const float r = static_cast<float>((uColor >> 16) & 0xff) / 255.0f;
    const float a = static_cast<float>((uColor >> 24) & 0xff) / 255.0f;
    return Color(r, g, b, a);
}

Color GetPlayerColor(int iPlayer)
{
    static constexpr uint8_t kColors[8][3] = {
        {81, 151, 222}, {222, 81, 81}, {141, 222, 81}, {222, 210, 81},
        {222, 80, 186}, {80, 21, 222}, {157, 81, 222}, {222, 171, 81},
    };
    // The remainder keeps the sign of iPlayer, so 8 is added before the second modulo: -1 gives
    // -1, then 7, a valid row.
    const int i = ((iPlayer % 8) + 8) % 8;
    return Color(kColors[i][0] / 255.0f, kColors[i][1] / 255.0f, kColors[i][2] / 255.0f, 1.0f);
}

bool TyreTypeMatchesSurfaceFlags(int iTyreType, uint32_t uSurfaceFlags)
{
    switch (iTyreType) {
    case QorTyreType::TYPE_TARMAC:
        return (uSurfaceFlags & 0x400000u) != 0;
    case QorTyreType::TYPE_GRAVEL:
        // Either bit of the mask is enough; 0x200000 is also in the snow mask, so such a surface
        // suits both types.
        return (uSurfaceFlags & 0xa00000u) != 0;
    case QorTyreType::TYPE_SNOW:
        return (uSurfaceFlags & 0x1200000u) != 0;
    default:
        return false;
    }
}

float GetNormalisedSetupValue(const uint8_t* pSetupBlock, int iPart, const QorSetupContext& context)
{
    const bool bKnownPart = iPart >= 0 && iPart < static_cast<int>(QorCarSetupPart::kEntryCount) - 1;
    int iLevel = (bKnownPart && pSetupBlock) ? pSetupBlock[iPart + 1] : 4;
    float fTuning = 0.0f;
    if (context.iGameMode == QorGameMode::MODE_CAREER && context.fnGetTuningValue &&
        context.fnGetTuningValue(iPart, context.iMentality, fTuning)) {
        // The level byte already holds the level the garage showed (step + (9 - count) / 2),
        // so the career's window is not added a second time: a level is only pulled into the
        // window of the team's step count, as the garage does when it shows the setup.
        const int iCount = fTuning >= 1.0f && fTuning < 10.0f ? static_cast<int>(fTuning) : (fTuning >= 10.0f ? 9 : 1);
        // A tuning of 5.7 gives 5 steps and a lowest level of 2, so the window is 2..6 and a level
        // of 8 becomes 6, or 0.75.
        const int iLowest = (9 - iCount) / 2;
        iLevel = iLevel < iLowest ? iLowest : (iLevel > iLowest + iCount - 1 ? iLowest + iCount - 1 : iLevel);
    }
    return ClampFloat(static_cast<float>(iLevel) * 0.125f, 0.0f, 1.0f);
}
