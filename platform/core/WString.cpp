/*
 * Converts text between UTF-8, UTF-16 and single-byte form, and formats wide text in the manner of
 * printf. Both UTF converters walk their input once and put U+FFFD in place of malformed parts.
 * WSprintf and WSnprintf hand their arguments to WSprintfV, which parses the wide format, rebuilds
 * numeric conversions as narrow ones for snprintf, and lays out characters and texts itself.
 * Arguments are taken strictly in format order, so a refused conversion must still take its own.
 */
#include "platform/core/WString.h"

#include "platform/core/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Brenmor::Core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF; less 0x10000 it fits in 20 bits, ten for each surrogate.
// U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
void AppendCodePoint(WString& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The lead byte's high bits tell the sequence length and each later byte carries six bits: U+20AC
// becomes E2 82 AC. Surrogates are not checked here; WideToUtf8 replaces unpaired ones first.
void AppendUtf8(std::string& out, char32_t cp)
{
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

} // namespace

WString Utf8ToWide(std::string_view text)
{
    WString out;
    // Enough for any input: no sequence yields more units than it has bytes (four bytes give at
    // most two units).
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b0 = p[i];
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte, which rules out overlong
        // forms, encoded surrogates and values above U+10FFFF.
        int iLength = 0;
        uint8_t lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        // C0 and C1 are left out because they could only begin overlong forms of values below
        // 0x80. They reach the last branch, as do stray continuation bytes and F5 to FF.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            iLength = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            iLength = 3;
            cp = b0 & 0x0F;
            // After E0 a second byte below A0 would encode a value under 0x800; after ED one above
            // 9F would encode a surrogate, as ED A0 80 does for 0xD800.
            if (b0 == 0xE0)
                lo = 0xA0;
            else if (b0 == 0xED)
                hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            iLength = 4;
            cp = b0 & 0x07;
            // After F0 a second byte below 90 would encode a value under 0x10000; after F4 one
            // above 8F would pass U+10FFFF.
            if (b0 == 0xF0)
                lo = 0x90;
            else if (b0 == 0xF4)
                hi = 0x8F;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool bValid = true;
        for (int k = 1; k < iLength; ++k, ++j) {
            const uint8_t lowBound = (k == 1) ? lo : 0x80;
            const uint8_t highBound = (k == 1) ? hi : 0xBF;
            if (j >= n || p[j] < lowBound || p[j] > highBound) {
                bValid = false;
                break;
            }
            // Each continuation byte adds six bits: C3 A9 starts with 3 and ends as 0xE9.
            cp = (cp << 6) | (p[j] & 0x3F);
        }
        if (bValid) {
            AppendCodePoint(out, cp);
        } else {
            // The well-formed prefix read so far counts as one malformed part.
            out.push_back(static_cast<char16_t>(kReplacement));
        }
        // After a failure j rests on the byte that did not fit, which is then read as a possible
        // lead byte: E2 82 41 gives one U+FFFD and then 'A'. j is at least i + 1, so the loop
        // always advances.
        i = j;
    }
    return out;
}

std::string WideToUtf8(WStringView text)
{
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // Reverses the split in AppendCodePoint: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The extra increment below skips the low half, which would
                // otherwise be replaced as unpaired.
                const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
                AppendUtf8(out, cp);
                ++i;
            } else {
                // Only the high surrogate is replaced; the unit after it is examined on its own in
                // the next round.
                AppendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

size_t WideLength(const char16_t* pText)
{
    if (!pText)
        return 0;
    size_t n = 0;
    while (pText[n])
        ++n;
    return n;
}

// Works unit by unit, so a surrogate pair becomes two question marks.
std::string ConvertWideCharToASCII(WStringView text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text)
        out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    return out;
}

WString ConvertASCIIToWideChar(std::string_view text)
{
    WString out;
    out.reserve(text.size());
    // The cast to an unsigned byte matters where char is signed: 0xE9 would otherwise widen to
    // 0xFFE9.
    for (char c : text)
        out.push_back(static_cast<uint8_t>(c));
    return out;
}

} // namespace Brenmor::Core

namespace Brenmor {
namespace {

// Formats one number with printf's own conversion text, however long the result.
template <typename T>
void AppendFormatted(WString& out, const std::string& sConversion, T value)
{
    char buffer[128];
    const int iLength = std::snprintf(buffer, sizeof(buffer), sConversion.c_str(), value);
    if (iLength < 0)
        return;
    // snprintf returns the full length without the terminating zero, so a result of exactly 128
    // was already cut and takes the second pass with a buffer of the right size.
    if (static_cast<size_t>(iLength) < sizeof(buffer)) {
        out += Core::ConvertASCIIToWideChar(std::string_view(buffer, static_cast<size_t>(iLength)));
        return;
    }
    std::string sLong(static_cast<size_t>(iLength) + 1, '\0');
    std::snprintf(sLong.data(), sLong.size(), sConversion.c_str(), value);
    sLong.resize(static_cast<size_t>(iLength));
    out += Core::ConvertASCIIToWideChar(sLong);
}

// Reads the digits at p into iValue, which stops growing once past kMaxFieldWidth (so it
// never overflows, however many digits a text holds).
void ReadFieldNumber(const char16_t*& p, int& iValue)
{
    iValue = 0;
    // Digits past the limit are still consumed, or they would be taken for the conversion letter.
    // For "99999" the value stops at 9999, which is enough for the caller to see it is above 1024.
    while (*p >= u'0' && *p <= u'9') {
        if (iValue <= kMaxFieldWidth)
            iValue = iValue * 10 + (*p - u'0');
        ++p;
    }
}

// Pads a converted piece to the field width (left or right aligned).
void AppendPadded(WString& out, const WString& piece, int iWidth, bool bLeft)
{
    // A width of -1, meaning none was given, yields no padding; a piece longer than the width is
    // never cut.
    const int iPad = iWidth > static_cast<int>(piece.size()) ? iWidth - static_cast<int>(piece.size()) : 0;
    if (!bLeft)
        out.append(static_cast<size_t>(iPad), u' ');
    out += piece;
    if (bLeft)
        out.append(static_cast<size_t>(iPad), u' ');
}

} // namespace

WString WSprintfV(const char16_t* pFormat, va_list args)
{
    WString out;
    if (!pFormat)
        return out;
    const char16_t* p = pFormat;
    while (*p) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        // Remembers the '%' so that a refused, unknown or unfinished conversion can be copied out
        // as written.
        const char16_t* pSpecStart = p++;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        // Flags, width, precision, length, conversion.
        std::string sConversion = "%";
        bool bLeft = false;
        // Flags go into the rebuilt conversion for snprintf; bLeft is kept as well because
        // characters and texts are padded by AppendPadded, which uses spaces even when '0' was
        // given.
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            if (*p == u'-')
                bLeft = true;
            sConversion.push_back(static_cast<char>(*p++));
        }
        // A width or precision past kMaxFieldWidth is refused: a translated text must not
        // ask for gigabytes of padding.
        bool bTooWide = false;
        int iWidth = -1;
        if (*p == u'*') {
            long long llWidth = va_arg(args, int); // wide enough to negate INT_MIN
            // As in printf, a negative '*' width means left alignment: -8 becomes the flag '-' and
            // width 8.
            if (llWidth < 0) {
                bLeft = true;
                sConversion.push_back('-');
                llWidth = -llWidth;
            }
            bTooWide = llWidth > kMaxFieldWidth;
            iWidth = bTooWide ? kMaxFieldWidth : static_cast<int>(llWidth);
            sConversion += std::to_string(iWidth);
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            ReadFieldNumber(p, iWidth);
            bTooWide = iWidth > kMaxFieldWidth;
            sConversion += std::to_string(iWidth);
        }
        int iPrecision = -1;
        if (*p == u'.') {
            ++p;
            // A point with no digits means precision 0, while a negative '*' precision counts as
            // none given and is set back to -1 below.
            iPrecision = 0;
            if (*p == u'*') {
                iPrecision = va_arg(args, int);
                ++p;
            } else {
                ReadFieldNumber(p, iPrecision);
            }
            if (iPrecision > kMaxFieldWidth) {
                bTooWide = true;
            } else if (iPrecision >= 0) {
                sConversion.push_back('.');
                sConversion += std::to_string(iPrecision);
            } else {
                iPrecision = -1;
            }
        }
        std::string length;
        while (*p == u'h' || *p == u'l' || *p == u'L' || *p == u'z' || *p == u'j' || *p == u't' || *p == u'q')
            length.push_back(static_cast<char>(*p++));
        const char16_t conv = *p;
        // Checked before p moves on, so the loop never steps over the terminating zero. A text
        // ending in "50%" keeps its '%'.
        if (!conv) {
            // A format ending inside a conversion prints what it has.
            out.append(pSpecStart, p);
            break;
        }
        // From here p lies just past the conversion letter, so the span from pSpecStart to p is
        // the whole conversion.
        ++p;
        // After its argument is taken, a refused conversion prints as written: the rest of the
        // text keeps its arguments.
        auto refused = [&]() {
            if (!bTooWide)
                return false;
            const WString sSpec(pSpecStart, p);
            QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::WSprintf",
                             "Format \"%s\" asks for a width or precision above %d; printed as written",
                             Core::WideToUtf8(sSpec).c_str(), kMaxFieldWidth);
            out += sSpec;
            return true;
        };
        switch (conv) {
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            const bool bSigned = (conv == u'd' || conv == u'i');
            // Integers are widened to long long, so the rebuilt text always uses "ll" whatever
            // length the format gave: "%5d" becomes "%5lld".
            sConversion += "ll";
            sConversion.push_back(static_cast<char>(conv));
            // The type taken must match what the caller passed. char and short arrive as int and
            // are narrowed again, so "%hhd" prints 300 as 44. Unsigned conversions are read as
            // unsigned before widening, so "%x" prints -1 as ffffffff and not sixteen digits.
            long long value = 0;
            if (length == "ll" || length == "q" || length == "j")
                value = va_arg(args, long long);
            else if (length == "l")
                value = bSigned ? va_arg(args, long) : static_cast<long long>(va_arg(args, unsigned long));
            else if (length == "z" || length == "t")
                value = static_cast<long long>(va_arg(args, size_t));
            else if (length == "hh")
                value = bSigned ? static_cast<signed char>(va_arg(args, int)) : static_cast<unsigned char>(va_arg(args, int));
            else if (length == "h")
                value = bSigned ? static_cast<short>(va_arg(args, int)) : static_cast<unsigned short>(va_arg(args, int));
            else
                value = bSigned ? va_arg(args, int) : static_cast<long long>(va_arg(args, unsigned int));
            if (!refused())
                AppendFormatted(out, sConversion, value);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            sConversion.push_back(static_cast<char>(conv));
            // A long double is narrowed to double because the rebuilt conversion carries no 'L'.
            const double value = (length == "L") ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
            if (!refused())
                AppendFormatted(out, sConversion, value);
            break;
        }
        case u'p': {
            const void* pValue = va_arg(args, void*);
            if (!refused())
                AppendFormatted(out, "%p", pValue);
            break;
        }
        case u'c': {
            // Taken as int, since a char16_t passed through variadic arguments is promoted.
            const char16_t cValue = static_cast<char16_t>(va_arg(args, int));
            if (!refused())
                AppendPadded(out, WString(1, cValue), iWidth, bLeft);
            break;
        }
        case u's':
        case u'S': {
            WString piece;
            // The two forms read different pointer types: "%ls" and "%S" take wide text, plain
            // "%s" takes narrow text decoded as UTF-8. Both must be zero-terminated, even with a
            // precision, because the whole text is read first.
            if (length == "l" || conv == u'S') {
                const char16_t* pText = va_arg(args, const char16_t*);
                piece = pText ? WString(pText) : WString(u"(null)");
            } else {
                const char* pText = va_arg(args, const char*);
                piece = Core::Utf8ToWide(pText ? pText : "(null)");
            }
            if (refused())
                break;
            // Precision cuts the converted text, so it counts UTF-16 units and not UTF-8 bytes:
            // "%.3s" with "Brake" gives "Bra". Padding comes after the cut.
            if (iPrecision >= 0 && piece.size() > static_cast<size_t>(iPrecision))
                piece.resize(static_cast<size_t>(iPrecision));
            AppendPadded(out, piece, iWidth, bLeft);
            break;
        }
        // The pointer is still taken so that later conversions read their own arguments.
        case u'n':
            (void)va_arg(args, void*); // never written through: a format must not write memory
            break;
        // No value is taken here, as its type is unknown; a '*' in the conversion has already
        // taken its int.
        default:
            // Unknown conversion: keep its text as written.
            out.append(pSpecStart, p);
            break;
        }
    }
    return out;
}

WString WSprintf(const char16_t* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    WString out = WSprintfV(pFormat, args);
    va_end(args);
    return out;
}

int WSnprintf(char16_t* pBuffer, size_t iCount, const char16_t* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    const WString out = WSprintfV(pFormat, args);
    va_end(args);
    // With a null buffer or a count of 0 nothing is written and the call only measures the text.
    // The count check also keeps iCount - 1 from wrapping.
    if (pBuffer && iCount > 0) {
        // With iCount 4, "Brake" is stored as "Bra" plus the zero, and 5 is returned; a result of
        // iCount or more tells the caller the text was cut.
        const size_t n = out.size() < iCount - 1 ? out.size() : iCount - 1;
        std::memcpy(pBuffer, out.data(), n * sizeof(char16_t));
        pBuffer[n] = 0;
    }
    return static_cast<int>(out.size());
}

} // namespace Brenmor
