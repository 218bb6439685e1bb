#include "platform/core/XmlNesting.h"

#include <algorithm>
#include <cctype>

namespace Brenmor::Core {

int FindXmlTooDeep(std::string_view text, int iMaxDepth)
{
    int iLine = 1;
    int iDepth = 0;
    size_t i = 0;
    // Moves i to just past the terminator found from uFrom, counting the lines crossed;
    // false when the terminator is missing.
    auto skipTo = [&](size_t uFrom, std::string_view terminator) {
        const size_t uEnd = text.find(terminator, uFrom);
        if (uEnd == std::string_view::npos)
            return false;
        const size_t uAfter = uEnd + terminator.size();
        iLine += static_cast<int>(std::count(text.begin() + i, text.begin() + uAfter, '\n'));
        i = uAfter;
        return true;
    };
    // Moves i past the '>' that closes a tag, the way the parser finds it: past quoted
    // attribute values in an element's tag, past a bracketed internal subset in a
    // DOCTYPE, plainly elsewhere. False when there is none; bSelfClosing tells "/>".
    enum class Tag { Element, Doctype, Plain };
    auto skipTag = [&](Tag eTag, bool& bSelfClosing) {
        char cQuote = 0;
        int iBrackets = 0;
        for (size_t j = i + 1; j < text.size(); ++j) {
            const char c = text[j];
            if (c == '\n')
                ++iLine;
            if (cQuote) {
                if (c == cQuote)
                    cQuote = 0;
            } else if (eTag == Tag::Element && (c == '"' || c == '\'')) {
                cQuote = c;
            } else if (eTag == Tag::Doctype && c == '[') {
                ++iBrackets;
            } else if (eTag == Tag::Doctype && c == ']') {
                iBrackets = std::max(0, iBrackets - 1);
            } else if (c == '>' && iBrackets == 0) {
                bSelfClosing = text[j - 1] == '/';
                i = j + 1;
                return true;
            }
        }
        return false;
    };

    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++iLine;
            ++i;
            continue;
        }
        if (c != '<') {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        bool bSelfClosing = false;
        bool bFollowed;
        if (rest.starts_with("<!--"))
            bFollowed = skipTo(i + 4, "-->");
        else if (rest.starts_with("<![CDATA["))
            bFollowed = skipTo(i + 9, "]]>");
        else if (rest.starts_with("<?"))
            bFollowed = skipTo(i + 2, "?>");
        else if (rest.starts_with("<!DOCTYPE") && rest.size() > 9 && std::isspace(static_cast<unsigned char>(rest[9])))
            bFollowed = skipTag(Tag::Doctype, bSelfClosing);
        else if (rest.starts_with("<!"))
            bFollowed = skipTag(Tag::Plain, bSelfClosing);
        else if (rest.starts_with("</")) {
            bFollowed = skipTag(Tag::Plain, bSelfClosing);
            iDepth = std::max(0, iDepth - 1);
        } else {
            const int iTagLine = iLine;
            bFollowed = skipTag(Tag::Element, bSelfClosing);
            if (bFollowed && !bSelfClosing && ++iDepth > iMaxDepth)
                return iTagLine;
        }
        if (!bFollowed)
            return 0;
    }
    return 0;
}

} // namespace Brenmor::Core
