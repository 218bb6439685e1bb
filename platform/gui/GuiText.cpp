#include "platform/gui/GuiText.h"

namespace Brenmor::Graphics {

std::u16string GuiUtf8ToWide(const std::string& sText)
{
    std::u16string out;
    for (size_t i = 0; i < sText.size();) {
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < sText.size()) {
            cp = ((c & 0x1F) << 6) | (sText[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < sText.size()) {
            cp = ((c & 0x0F) << 12) | ((sText[i + 1] & 0x3F) << 6) | (sText[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < sText.size()) {
            cp = ((c & 0x07) << 18) | ((sText[i + 1] & 0x3F) << 12) | ((sText[i + 2] & 0x3F) << 6) |
                 (sText[i + 3] & 0x3F);
            len = 4;
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(cp > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string GuiWideToUtf8(const std::u16string& sText)
{
    std::string out;
    for (size_t i = 0; i < sText.size(); ++i) {
        char32_t cp = sText[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < sText.size() && sText[i + 1] >= 0xDC00 && sText[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (sText[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace Brenmor::Graphics
