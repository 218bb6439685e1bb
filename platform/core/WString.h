#pragma once
// Wide text. Display texts, player names and saved names are UTF-16 code units
// (char16_t) on every platform, because save records keep two-byte characters.
// Conversions from UTF-8 never fail: a malformed sequence becomes U+FFFD.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace Brenmor::Core {

using WString = std::u16string;
using WStringView = std::u16string_view;

// UTF-8 to UTF-16. Code points above U+FFFF become surrogate pairs. Each malformed
// part (bad lead byte, truncated or overlong sequence, encoded surrogate, value above
// U+10FFFF) becomes one U+FFFD and decoding resumes at the next byte that can start a
// sequence.
WString Utf8ToWide(std::string_view text);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(WStringView text);

// Length in code units of a zero-terminated wide text (null counts as empty).
size_t WideLength(const char16_t* pText);

// 8-bit form of a wide text for names and logs: units below 0x80 are kept, every other
// unit becomes '?'.
std::string ConvertWideCharToASCII(WStringView text);
// Wide form of an 8-bit text, byte by byte (Latin-1).
WString ConvertASCIIToWideChar(std::string_view text);

} // namespace Brenmor::Core

namespace Brenmor {

using Core::WString;

// printf for wide text. The format is wide; "%ls" takes a const char16_t* (our wide
// text), "%s" a const char*, "%c"/"%lc" one code unit; numbers follow printf. "%%" gives
// one '%', so a run of four percent signs leaves two. "%n" is not supported and prints
// nothing. A null text argument prints "(null)". Formats are often translated texts, so a
// field width or precision above kMaxFieldWidth is refused: that conversion is logged and
// printed as written, its argument still taken.
constexpr int kMaxFieldWidth = 1024; // code units (precision: digits or units)
WString WSprintf(const char16_t* pFormat, ...);
WString WSprintfV(const char16_t* pFormat, va_list args);
// Bounded form: writes at most iCount - 1 units and a terminating zero into pBuffer;
// returns the number of units the whole text has (like snprintf).
int WSnprintf(char16_t* pBuffer, size_t iCount, const char16_t* pFormat, ...);

} // namespace Brenmor
