/*
 * Bounds JSON text before the parser builds anything from it, and writes values back as text.
 * ParseBoundedJson runs the cheap size test, then JsonDepthWithin, then the parser.
 * EscapeControlsInStrings is a separate pass that ParseBoundedJson does not make, so a caller who
 * wants it runs it first.
 */
#include "services/eventd/EventJson.h"

namespace QorEventd {

bool JsonDepthWithin(std::string_view text, int iMaxDepth)
{
    int iDepth = 0;
    bool bInString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (bInString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                bInString = false;
        } else if (c == '"') {
            bInString = true;
        } else if (c == '[' || c == '{') {
            if (++iDepth > iMaxDepth)
                return false;
        } else if ((c == ']' || c == '}') && iDepth > 0) {
            --iDepth;
        }
    }
    return true;
}

std::string EscapeControlsInStrings(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    bool bInString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (bInString && c == '\\' && i + 1 < text.size()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c == '"')
            bInString = !bInString;
        if (bInString && u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<Json> ParseBoundedJson(std::string_view text, size_t uMaxBytes, std::string& sError)
{
    if (text.size() > uMaxBytes) {
        sError = "JSON beyond its size limit";
        return std::nullopt;
    }
    if (!JsonDepthWithin(text, kMaxJsonDepth)) {
        sError = "JSON nested too deeply";
        return std::nullopt;
    }
    // The final false turns exceptions off, so bad text comes back as a discarded value.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        sError = "malformed JSON";
        return std::nullopt;
    }
    return value;
}

// The library's default error handler would throw on bytes that are not UTF-8.
std::string DumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace QorEventd
