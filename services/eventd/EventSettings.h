// The keys the server shares with the game, from a small JSON settings file:
// {"event_body_key": "...", "analytics_key": "..."}; an absent key keeps the value it had.
// No key is built in: a server without both does not start.
#pragma once

#include <string>
#include <string_view>

namespace QorEventd {

constexpr size_t kMaxSettingsFile = 4096; // bytes

struct EventKeys {
    std::string sEventBodyKey; // 15 letters and digits
    std::string sAnalyticsKey; // 32 lower-case hexadecimal digits
};

// Reads the file's text over `keys`. False, with sError naming the bad member (never a key's
// value), when the text is not such an object or a key is malformed; `keys` is then unchanged.
bool ReadEventSettings(std::string_view text, EventKeys& keys, std::string& sError);

} // namespace QorEventd
