/*
 * Splits a millisecond count into minutes, seconds and thousandths by integer division and writes
 * the text into the caller's buffer; the string version calls that one and copies the result.
 */
#include "platform/engine/QMUUtils.h"

namespace QMUUtils {

size_t FormatTimeMs(int iTimeMs, char (&acText)[kTimeTextSize])
{
    const int iTime = iTimeMs > 0 ? iTimeMs : 0;
    int iMinutes = iTime / 60000;
    const int iSeconds = (iTime / 1000) % 60;
    const int iMillis = iTime % 1000;
    // the minutes' digits backwards, at least two
    char acMinutes[12];
    size_t uDigits = 0;
    // Digits come out lowest first, and the uDigits < 2 test pads with a zero: 83456 ms has
    // iMinutes 1, stored as '1', '0' and copied back as 01, followed by 23 and 456.
    do {
        acMinutes[uDigits++] = static_cast<char>('0' + iMinutes % 10);
        iMinutes /= 10;
    } while (iMinutes > 0 || uDigits < 2);
    size_t uLength = 0;
    while (uDigits > 0)
        acText[uLength++] = acMinutes[--uDigits];
    acText[uLength++] = '\'';
    acText[uLength++] = static_cast<char>('0' + iSeconds / 10);
    acText[uLength++] = static_cast<char>('0' + iSeconds % 10);
    acText[uLength++] = '"';
    acText[uLength++] = static_cast<char>('0' + iMillis / 100);
    acText[uLength++] = static_cast<char>('0' + iMillis / 10 % 10);
    acText[uLength++] = static_cast<char>('0' + iMillis % 10);
    acText[uLength] = '\0';
    return uLength;
}

std::string FormatTimeMs(int iTimeMs)
{
    char acText[kTimeTextSize];
    const size_t uLength = FormatTimeMs(iTimeMs, acText);
    return std::string(acText, uLength);
}

} // namespace QMUUtils
