// The events the server answers with: one JSON file per event in the events folder, read once
// at start. A file's dates are absolute ("DateStart"/"DateEnd", UTC) or relative to the
// server's start ("StartOffset"/"EndOffset", seconds); "Kind" names its kind.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/eventd/EventJson.h"

namespace QorEventd {

constexpr size_t kMaxFixtureFile = 64 * 1024;         // bytes of one event file
constexpr size_t kMaxFixtureEvents = 256;             // event files read from one folder
constexpr int64_t kMaxFixtureOffset = 10LL * 366 * 86400; // seconds either way of the start
constexpr int64_t kMaxStageMetres = 1000 * 1000;          // "StageLength", 1 m to 1,000 km

// The kinds in the order of their values; a fixture's "Kind" is one of these names.
inline constexpr const char* kEventKinds[] = {"Weekly", "Special", "DLC", "Twitch"};

struct FixtureEvent {
    std::string sKind;
    std::string sUid;
    int64_t iStart = 0; // seconds since 1970, UTC
    int64_t iEnd = 0;   // after iStart
    int64_t iPriority = 0;
    bool bLimitedTryPerDay = false;
    int64_t iStageMetres = 0; // "StageLength": the stage's length, for the check of a try's time; 0: not given
    Json event; // as served, with absolute dates, without "Kind" and the offsets
};

// "Y-M-DTh:m:s" of seconds since 1970 (UTC, zero-padded).
std::string FormatDate(int64_t iSeconds);
// Seconds since 1970 of "Y-M-DTh:m:s" (numbers without leading zeros allowed), or nothing for
// a text that is not six in-range numbers (years 1970 to 9999).
std::optional<int64_t> ParseDate(std::string_view s);

// One event file's text; iBase is the server's start (seconds since 1970) for the offsets.
bool ReadFixtureEvent(std::string_view text, int64_t iBase, FixtureEvent& out, std::string& sError);

// Every "*.json" file of the folder, in name order; a file that is too large, does not read,
// repeats an earlier Uid or lies beyond kMaxFixtureEvents is refused and logged by name.
std::vector<FixtureEvent> LoadFixtureEvents(const std::string& sFolder, int64_t iBase,
                                            const std::function<void(const std::string&)>& fnLog);

} // namespace QorEventd
