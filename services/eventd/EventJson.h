// JSON from outside (fixture files, analytics posts) read within bounds: a size limit, a
// nesting limit checked before the parser runs, and member order kept as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace QorEventd {

using Json = nlohmann::ordered_json;

constexpr int kMaxJsonDepth = 16; // nesting of any JSON the server reads; events need 3

// True when no array or object nests deeper than iMaxDepth (strings are skipped).
bool JsonDepthWithin(std::string_view text, int iMaxDepth);

// Raw control characters inside strings written as \u00XX escapes. The game writes event
// property values unchanged, a line break included; taking them as their escapes keeps such
// an event instead of refusing it.
std::string EscapeControlsInStrings(std::string_view text);

// The text as JSON within uMaxBytes and kMaxJsonDepth; nothing (sError says why) otherwise.
std::optional<Json> ParseBoundedJson(std::string_view text, size_t uMaxBytes, std::string& sError);

// Compact text of a value; bytes that are not UTF-8 become the replacement character.
std::string DumpJson(const Json& value);

} // namespace QorEventd
