#pragma once
// Small text helpers of the engine shared by the game's screens.
#include <cstddef>
#include <string>

namespace QMUUtils {

// A time in milliseconds as the race screens show it: two digits of minutes, an apostrophe,
// two digits of seconds, a double quote and three digits of milliseconds ("01'23\"456").
// Negative times read as 0; past 99 minutes the minutes take as many digits as they need.
std::string FormatTimeMs(int iTimeMs);
// The same text written into acText (no allocation, for a clock shown every frame); answers
// its length. The longest text, "35791'23\"647" for the largest int, takes 12 characters.
constexpr size_t kTimeTextSize = 16;
size_t FormatTimeMs(int iTimeMs, char (&acText)[kTimeTextSize]);

} // namespace QMUUtils
