// A player's name from another game (UTF-16 code units, as a slot record carries it): the
// name a room shows. The shown name is within 32 units, holds no control, format or direction
// character and no half of a surrogate pair, and is never another player's.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "game/network/QorPlayerName.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // names split at each 0xFFFF unit: the others of the room, then the newcomer's
    std::vector<std::u16string> vNames(1);
    for (size_t i = 0; i + 1 < uSize; i += 2) {
        const char16_t c = static_cast<char16_t>(pData[i] | (pData[i + 1] << 8));
        if (c == 0xFFFF && vNames.size() < 8)
            vNames.emplace_back();
        else
            vNames.back() += c;
    }
    std::vector<std::u16string> vTaken;
    for (size_t i = 0; i + 1 < vNames.size(); ++i)
        vTaken.push_back(QorPlayerName::Distinct(vNames[i], vTaken));
    const std::u16string sShown = QorPlayerName::Distinct(vNames.back(), vTaken);
    if (sShown.empty() || sShown.size() > QorPlayerName::kMaxUnits)
        std::abort();
    for (size_t i = 0; i < sShown.size(); ++i) {
        const char16_t c = sShown[i];
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x202E || c == 0x2066 || c == 0x200F || c == 0xFEFF)
            std::abort();
        const bool bHigh = c >= 0xD800 && c <= 0xDBFF, bLow = c >= 0xDC00 && c <= 0xDFFF;
        if (bHigh && (i + 1 >= sShown.size() || sShown[i + 1] < 0xDC00 || sShown[i + 1] > 0xDFFF))
            std::abort();
        if (bLow && (i == 0 || sShown[i - 1] < 0xD800 || sShown[i - 1] > 0xDBFF))
            std::abort();
        if (bHigh)
            ++i;
    }
    for (const std::u16string& sOther : vTaken)
        if (QorPlayerName::SameName(sShown, sOther))
            std::abort();
    return 0;
}
