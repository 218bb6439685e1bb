#include "platform/engine/QMUUtils.h"

#include <cstdio>

namespace QMUUtils {

std::string FormatTimeMs(int iTimeMs)
{
    const int iTime = iTimeMs > 0 ? iTimeMs : 0;
    const int iMinutes = iTime / 60000;
    const int iSeconds = (iTime / 1000) % 60;
    const int iMillis = iTime % 1000;
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%02d'%02d\"%03d", iMinutes, iSeconds, iMillis);
    return acText;
}

} // namespace QMUUtils
