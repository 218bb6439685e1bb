#pragma once
// The texts of the driver creation screen: the names the player types or draws, kept to
// what the career record stores, and the localised texts picked by a formatted key.
#include <cstdio>
#include <string>

#include "platform/core/WString.h"
#include "platform/locale/LocaleManager.h"

namespace QorSetupCareerPlayerText {

constexpr size_t kNameLength = 16; // UTF-16 units a name keeps in the career record

// At most kNameLength units; a character made of two units is never cut in half.
inline std::u16string CutName(std::u16string sName)
{
    if (sName.size() <= kNameLength)
        return sName;
    sName.resize(kNameLength);
    if (sName.back() >= 0xD800 && sName.back() <= 0xDBFF)
        sName.pop_back(); // the first half of a pair whose second half was cut
    return sName;
}

// A name as the record may keep it: without control characters, without spaces at either
// end (a name of spaces is empty), cut to the record's length.
inline std::u16string CleanName(const std::u16string& sName)
{
    std::u16string sClean;
    for (char16_t c : sName)
        if (c >= 0x20 && !(c >= 0x7F && c <= 0x9F))
            sClean.push_back(c);
    const size_t uFirst = sClean.find_first_not_of(u' ');
    if (uFirst == std::u16string::npos)
        return std::u16string();
    sClean = sClean.substr(uFirst, sClean.find_last_not_of(u' ') - uFirst + 1);
    return CutName(sClean);
}

// The localised text of the key made from a format with one number ("F_NAME_%u") or one
// name ("NATIONALITY_%s"); the key itself without a text, nothing without a locale.
inline std::u16string Localised(const char* pFormat, unsigned uNumber)
{
    char acKey[64];
    std::snprintf(acKey, sizeof(acKey), pFormat, uNumber);
    const Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(acKey).c_str()) : std::u16string();
}
inline std::u16string Localised(const char* pFormat, const char* pName)
{
    char acKey[64];
    std::snprintf(acKey, sizeof(acKey), pFormat, pName ? pName : "");
    const Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(acKey).c_str()) : std::u16string();
}

} // namespace QorSetupCareerPlayerText
