// The event server's request bodies: the body scrambling shared with the game, form decoding
// with bounds, and the try routes' parameters. Pure functions over the caller's bytes, so the
// fuzz target and the tests drive them without a server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QorEventd {

constexpr size_t kMaxTryBody = 8 * 1024;        // bytes of a try route's body
constexpr size_t kMaxFormFields = 16;           // fields of one form; the routes need 5
constexpr size_t kBodyKeyLength = 15;           // characters of the body scrambling key
constexpr size_t kMaxRaceText = 64;             // bytes of an event Uid
constexpr size_t kMaxTokenText = 1024;          // hexadecimal digits of a platform ticket
constexpr size_t kMaxUserText = 64;             // bytes of a user id or name
constexpr size_t kMaxPlatformText = 32;         // bytes of the platform name

// XOR of byte i with key character i mod 15; the same call restores the bytes. A key shorter
// than 15 characters repeats within the 15; an empty key leaves the bytes as they are.
void Scramble(std::string& bytes, std::string_view sKey);

// Form encoding as the game writes it: space as "+", bytes outside A-Z a-z 0-9 - . _ ~ as %XX.
std::string FormEncode(std::string_view s);

using FormFields = std::vector<std::pair<std::string, std::string>>;
// "name=value&..." into its fields in order. False (sError says why) for a field without "=",
// an empty name, a "%" not followed by two hexadecimal digits, a repeated name, or more than
// kMaxFormFields fields. An empty body has no field.
bool DecodeForm(std::string_view body, FormFields& out, std::string& sError);

bool IsTokenText(std::string_view s);  // 1..kMaxTokenText hexadecimal digits, any case
bool IsRaceText(std::string_view s);   // 1..kMaxRaceText of A-Z a-z 0-9 _ - .
// A decimal 32-bit signed integer: an optional "-" and 1..10 digits, nothing else.
std::optional<int32_t> ParseScore(std::string_view s);

struct TryRequest {
    std::string sRace;
    std::string sToken;
    std::string sPlatform;
    std::string sUser;
    int32_t iScore = 0; // SetPlayerTryEnd only
};

// Outcome of reading a try form: Ok, a parsing error (ErrorCode 2) or a token that is no
// ticket text (ErrorCode 3).
enum class TryRead { Ok, Parsing, Token };

// The unscrambled form of CanPlayerTry / SetPlayerTry (bWithScore false) or SetPlayerTryEnd
// (bWithScore true): race, token, platform and user, each exactly once (and Score); other
// fields are ignored.
TryRead ReadTryRequest(std::string_view form, bool bWithScore, TryRequest& out, std::string& sError);

} // namespace QorEventd
