/*
 * Turns the text of a try route's form into a checked TryRequest, and holds the XOR and
 * percent-encoding such bodies use. ReadTryRequest drives the reading: DecodeForm splits and
 * unescapes the fields, Field looks them up by name, and IsRaceText, IsTokenText and ParseScore
 * judge the values. It does not call Scramble, so a scrambled body has to go through that first.
 * No state is kept between calls.
 */
#include "services/eventd/EventForm.h"

#include <charconv>

namespace QorEventd {

namespace {

// The -1 for a non-digit doubles as the failure mark in DecodeComponent and as the character test
// in IsTokenText.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool DecodeComponent(std::string_view s, std::string& out)
{
    out.clear();
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // The bounds are tested before each digit is read, so an escape cut off by the end,
            // such as "%4", gives -1 and fails. "%4A" gives 4 * 16 + 10 = 74, the letter J.
            const int iHigh = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
            const int iLow = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
            if (iHigh < 0 || iLow < 0)
                return false;
            out += static_cast<char>(iHigh * 16 + iLow);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// The value of a field that must appear exactly once: false when it is missing (a repeat is
// already refused by the decoder).
const std::string* Field(const FormFields& fields, std::string_view sName)
{
    // The returned pointer points into the vector, so it holds only while no field is added or
    // removed.
    for (const auto& [sKey, sValue] : fields)
        if (sKey == sName)
            return &sValue;
    return nullptr;
}

} // namespace

void Scramble(std::string& bytes, std::string_view sKey)
{
    // Without this return an empty key would make the loop below take a remainder by zero.
    if (sKey.empty())
        return;
    // The position restarts every 15 bytes before the key's own length is applied. With a
    // 4-character key, byte 14 uses character 2 and byte 15 goes back to character 0, not on to 3.
    // Characters of a longer key past the 15th are never used.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ sKey[i % kBodyKeyLength % sKey.size()]);
}

std::string FormEncode(std::string_view s)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Unsigned, because a byte such as 0xE9 may be negative as a char and its shift would then
        // index outside kHex. Here it becomes "%E9".
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ')
            out += '+';
        else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~')
            out += c;
        else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// On false, out may still hold the fields decoded before the bad one, so use it only after true.
bool DecodeForm(std::string_view body, FormFields& out, std::string& sError)
{
    out.clear();
    if (body.empty())
        return true;
    size_t uStart = 0;
    // The "<=" gives a trailing "&" its own empty field: in "a=1&" the second round starts at 4,
    // the body's size, and is refused for having no "=". After the last field uStart is size + 1,
    // which ends the loop.
    while (uStart <= body.size()) {
        size_t uEnd = body.find('&', uStart);
        if (uEnd == std::string_view::npos)
            uEnd = body.size();
        const std::string_view field = body.substr(uStart, uEnd - uStart);
        // Only the first "=" separates, so "a=b=c" is the name "a" with the value "b=c".
        const size_t uEquals = field.find('=');
        if (uEquals == std::string_view::npos || uEquals == 0) {
            sError = "a form field without a name or \"=\"";
            return false;
        }
        if (out.size() == kMaxFormFields) {
            sError = "too many form fields";
            return false;
        }
        std::string sName, sValue;
        // Decoding comes after the split, so "%26" and "%3D" inside a value become plain "&" and
        // "=" without starting a new field or name.
        if (!DecodeComponent(field.substr(0, uEquals), sName) || !DecodeComponent(field.substr(uEquals + 1), sValue)) {
            sError = "a bad %-escape in the form";
            return false;
        }
        // Names are compared decoded: "r%61ce" after "race" counts as a repeat.
        if (sName.empty() || Field(out, sName)) {
            sError = "a repeated or empty form field name";
            return false;
        }
        out.emplace_back(std::move(sName), std::move(sValue));
        uStart = uEnd + 1;
    }
    return true;
}

bool IsTokenText(std::string_view s)
{
    if (s.empty() || s.size() > kMaxTokenText)
        return false;
    for (char c : s)
        if (HexValue(c) < 0)
            return false;
    return true;
}

bool IsRaceText(std::string_view s)
{
    if (s.empty() || s.size() > kMaxRaceText)
        return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

std::optional<int32_t> ParseScore(std::string_view s)
{
    const size_t uDigits = !s.empty() && s[0] == '-' ? s.size() - 1 : s.size();
    // The digit count is needed beside from_chars, which would accept any number of leading zeros:
    // "00000000001" has 11 digits and is refused here.
    if (uDigits < 1 || uDigits > 10 || (!s.empty() && s[0] == '+'))
        return std::nullopt;
    int32_t iValue = 0;
    const auto [pEnd, ec] = std::from_chars(s.data(), s.data() + s.size(), iValue);
    // Ten digits can still overflow, as "3000000000" does, and that sets ec. "12x" parses as 12
    // but stops before the end, so the second test refuses it.
    if (ec != std::errc() || pEnd != s.data() + s.size())
        return std::nullopt;
    return iValue;
}

// The token's text is judged last, so Token is returned only when all the other fields have
// passed. out is written only on Ok.
TryRead ReadTryRequest(std::string_view form, bool bWithScore, TryRequest& out, std::string& sError)
{
    FormFields fields;
    if (!DecodeForm(form, fields, sError))
        return TryRead::Parsing;
    const std::string* pRace = Field(fields, "race");
    const std::string* pToken = Field(fields, "token");
    const std::string* pPlatform = Field(fields, "platform");
    const std::string* pUser = Field(fields, "user");
    // Without bWithScore a "Score" in the form is not looked at, and iScore ends up 0.
    const std::string* pScore = bWithScore ? Field(fields, "Score") : nullptr;
    if (!pRace || !pToken || !pPlatform || !pUser || (bWithScore && !pScore)) {
        sError = "a missing form field";
        return TryRead::Parsing;
    }
    if (!IsRaceText(*pRace) || pPlatform->empty() || pPlatform->size() > kMaxPlatformText || pUser->empty() ||
        pUser->size() > kMaxUserText) {
        sError = "a form field beyond its bounds";
        return TryRead::Parsing;
    }
    std::optional<int32_t> score;
    if (bWithScore && !(score = ParseScore(*pScore))) {
        sError = "\"Score\" is no 32-bit decimal integer";
        return TryRead::Parsing;
    }
    if (!IsTokenText(*pToken)) {
        sError = "\"token\" is no ticket";
        return TryRead::Token;
    }
    out = {*pRace, *pToken, *pPlatform, *pUser, score.value_or(0)};
    return TryRead::Ok;
}

} // namespace QorEventd
