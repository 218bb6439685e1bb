/*
 * Converts HUD text between UTF-8 and UTF-16 and turns button picture tokens into readable words.
 * The two conversions hand over to the core library, while the token pass scans the text once from
 * left to right and builds a new string.
 */
#include "platform/gui/GuiText.h"

#include "platform/core/WString.h"

#include <cctype>

namespace Brenmor::Graphics {

std::u16string GuiUtf8ToWide(const std::string& sText) { return Core::Utf8ToWide(sText); }
std::string GuiWideToUtf8(const std::u16string& sText) { return Core::WideToUtf8(sText); }

std::string GuiPicturesAsNames(const std::string& sText)
{
    static const std::string kMark = "%%";
    static const std::string kColoured = "_Colored";
    std::string sOut;
    sOut.reserve(sText.size());
    size_t uPos = 0;
    while (uPos < sText.size()) {
        const size_t uOpen = sText.find(kMark, uPos);
        if (uOpen == std::string::npos)
            break;
        size_t uName = uOpen + kMark.size();
        size_t uEnd = uName;
        while (uEnd < sText.size() && (std::isalnum(static_cast<unsigned char>(sText[uEnd])) || sText[uEnd] == '_'))
            ++uEnd;
        // A name must be non-empty and closed at once by a second mark. After a lone mark the scan
        // resumes right behind it, so "50%% %%A%%" gives "50%% (A)".
        if (uEnd == uName || sText.compare(uEnd, kMark.size(), kMark) != 0) {
            // not a picture token: the mark stays as it is
            sOut.append(sText, uPos, uName - uPos);
            uPos = uName;
            continue;
        }
        std::string sName = sText.substr(uName, uEnd - uName);
        // The strict size test keeps a name that is nothing but the suffix, which would otherwise
        // become "()".
        if (sName.size() > kColoured.size() && sName.compare(sName.size() - kColoured.size(), kColoured.size(), kColoured) == 0)
            sName.resize(sName.size() - kColoured.size());
        sOut.append(sText, uPos, uOpen - uPos);
        sOut += sName == "Infinite" ? std::string("unlimited") : "(" + sName + ")";
        uPos = uEnd + kMark.size();
    }
    sOut.append(sText, uPos, std::string::npos);
    return sOut;
}

} // namespace Brenmor::Graphics
