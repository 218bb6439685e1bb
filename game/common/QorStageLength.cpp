#include "game/common/QorStageLength.h"

#include <algorithm>
#include <cmath>

std::u16string QorStageLengthText(float fMetres)
{
    // whole tens of metres first, so that no float or double rounding of "/ 1000" decides
    // the last digit: one length reads the same on every screen
    const double dMetres = fMetres > 0.f ? static_cast<double>(fMetres) : 0.0; // NaN: 0
    const long long llTens = std::llround(std::min(dMetres, 1e12) / 10.0);
    const std::string sText = std::to_string(llTens / 100) + "." + (llTens % 100 < 10 ? "0" : "") +
                              std::to_string(llTens % 100);
    return std::u16string(sText.begin(), sText.end());
}
