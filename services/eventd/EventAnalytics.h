// The analytics sink's form post: "api_key" and "event", a JSON array of event objects.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace QorEventd {

constexpr size_t kMaxAnalyticsBody = 64 * 1024; // bytes of one post
constexpr size_t kMaxAnalyticsEvents = 256;     // events of one post
constexpr size_t kMaxAnalyticsText = 128;       // bytes of a user id or event type

struct AnalyticsEvent {
    std::string sUserId;    // "user_id": a string, or an integer kept as its decimal text
    std::string sEventType; // "event_type"
    std::string sJson;      // the event object as received (compact, members in their order)
};

enum class AnalyticsRead { Ok, BadKey, BadEvent };

// The post's form body. BadEvent when it is over kMaxAnalyticsBody or the form does not
// decode; BadKey when "api_key" is missing or differs from sKey (compared in constant time);
// BadEvent when "event" is missing or is not an array of 1..kMaxAnalyticsEvents objects each
// with a "user_id" and an "event_type".
AnalyticsRead ReadAnalyticsPost(std::string_view body, std::string_view sKey, std::vector<AnalyticsEvent>& out,
                                std::string& sError);

} // namespace QorEventd
