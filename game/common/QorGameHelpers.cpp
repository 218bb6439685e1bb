#include "game/common/QorGameHelpers.h"

#include "game/enums/QorGameEnums.h"
#include "game/enums/QorVehicleEnums.h"

using Brenmor::Math::Color;

float ClampFloat(float fValue, float fMin, float fMax)
{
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
    const int i = ((iPlayer % 8) + 8) % 8;
    return Color(kColors[i][0] / 255.0f, kColors[i][1] / 255.0f, kColors[i][2] / 255.0f, 1.0f);
}

bool TyreTypeMatchesSurfaceFlags(int iTyreType, uint32_t uSurfaceFlags)
{
    switch (iTyreType) {
    case QorTyreType::TYPE_TARMAC:
        return (uSurfaceFlags & 0x400000u) != 0;
    case QorTyreType::TYPE_GRAVEL:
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
    const float fLevel = (bKnownPart && pSetupBlock) ? static_cast<float>(pSetupBlock[iPart + 1]) : 4.0f;
    if (context.iGameMode != QorGameMode::MODE_CAREER)
        return fLevel * 0.125f;

    float fShift = 0.0f; // no tuning entry: the level as it is
    float fTuning = 0.0f;
    if (context.fnGetTuningValue && context.fnGetTuningValue(iPart, context.iMentality, fTuning))
        fShift = (8.0f - (fTuning - 1.0f)) * 0.5f;
    return ClampFloat((fShift + fLevel) * 0.125f, 0.0f, 1.0f);
}
