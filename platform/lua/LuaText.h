#pragma once
// Writing Lua source text for values: quoted strings, numbers, table keys. Used by the
// table dumper and the settings-text tree, so both write values the same way.
#include <cstddef>
#include <string>

namespace Brenmor::Core::LuaText {

// A double-quoted Lua string; quotes, backslashes and control bytes are escaped (a control
// byte as three decimal digits, so a following digit cannot join it).
void AppendQuoted(std::string& sOut, const char* pText, size_t uLength);
inline void AppendQuoted(std::string& sOut, const std::string& sText) { AppendQuoted(sOut, sText.data(), sText.size()); }
// A number that reads back to the same double: integral values without exponent up to
// 2^53, others with 17 significant digits; infinities and NaN as (1/0), (-1/0), (0/0).
void AppendNumber(std::string& sOut, double dValue);
// A name usable after '.' or before '=' in a constructor: letters, digits, '_', not
// starting with a digit, not a reserved word.
bool IsIdentifier(const std::string& sName);

} // namespace Brenmor::Core::LuaText
