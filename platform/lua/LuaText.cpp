/*
 * Turns C++ values into Lua source text that reads back as the same values. The append functions
 * add to the end of the caller's string and keep no state, and IsIdentifier tells whether a name
 * can stand bare in the source.
 */
#include "platform/lua/LuaText.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace Brenmor::Core::LuaText {

namespace {

const char* const kReservedWords[] = {"and",  "break",    "do", "else",  "elseif", "end",  "false",
                                      "for",  "function", "if", "in",    "local",  "nil",  "not",
                                      "or",   "repeat",   "return", "then", "true", "until", "while"};

} // namespace

bool IsIdentifier(const std::string& sName)
{
    if (sName.empty() || !(std::isalpha(static_cast<unsigned char>(sName[0])) || sName[0] == '_'))
        return false;
    for (char c : sName)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    // A word such as "end" has the right shape but would be parsed as a keyword.
    for (const char* pWord : kReservedWords)
        if (sName == pWord)
            return false;
    return true;
}

void AppendQuoted(std::string& sOut, const char* pText, size_t uLength)
{
    sOut += '"';
    for (size_t i = 0; i < uLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(pText[i]);
        switch (c) {
        case '"': sOut += "\\\""; break;
        case '\\': sOut += "\\\\"; break;
        case '\n': sOut += "\\n"; break;
        case '\r': sOut += "\\r"; break;
        case '\t': sOut += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buffer[8];
                // Three digits are needed because Lua reads up to three after the backslash: byte
                // 1 followed by the character '2' becomes \0012, not \12.
                std::snprintf(buffer, sizeof(buffer), "\\%03u", c);
                sOut += buffer;
            } else {
                sOut += static_cast<char>(c);
            }
        }
    }
    sOut += '"';
}

void AppendNumber(std::string& sOut, double d)
{
    char buffer[64];
    // Lua has no literals for NaN and infinity, so divisions stand in for them.
    if (std::isnan(d)) {
        sOut += "(0/0)";
    } else if (std::isinf(d)) {
        sOut += d > 0 ? "(1/0)" : "(-1/0)";
    } else if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0) {
        std::snprintf(buffer, sizeof(buffer), "%.0f", d);
        sOut += buffer;
    } else {
        // Seventeen significant digits are enough to restore any double exactly.
        std::snprintf(buffer, sizeof(buffer), "%.17g", d);
        sOut += buffer;
    }
}

} // namespace Brenmor::Core::LuaText
