/*
 * Turns a form post into a list of events, all or none. Size and form encoding are checked first,
 * then the key, and only then is the JSON in the event field parsed, so a wrong key never costs a
 * parse. Events gather in a local vector handed over at the very end, which leaves the caller's
 * list empty after a failure.
 */
#include "services/eventd/EventAnalytics.h"

#include <openssl/crypto.h>

#include "services/eventd/EventForm.h"
#include "services/eventd/EventJson.h"

namespace QorEventd {

namespace {

// Sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both sides.
// An empty key matches nothing, not even another empty one.
bool SameKey(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A short text member: a string within kMaxAnalyticsText, or an integer as its decimal text.
bool ReadText(const Json& event, const char* pName, std::string& out)
{
    const auto it = event.find(pName);
    if (it == event.end())
        return false;
    // The number 42 and the string "42" both give the text 42; a fraction, a boolean or null is
    // refused.
    if (it->is_number_integer())
        out = it->dump();
    else if (it->is_string())
        out = it->get<std::string>();
    else
        return false;
    return !out.empty() && out.size() <= kMaxAnalyticsText;
}

} // namespace

AnalyticsRead ReadAnalyticsPost(std::string_view body, std::string_view sKey, std::vector<AnalyticsEvent>& out,
                                std::string& sError)
{
    out.clear();
    FormFields fields;
    if (body.size() > kMaxAnalyticsBody) {
        sError = "the post is over its limit";
        return AnalyticsRead::BadEvent;
    }
    if (!DecodeForm(body, fields, sError))
        return AnalyticsRead::BadEvent;
    const std::string* pKey = nullptr;
    const std::string* pEvent = nullptr;
    // With a repeated name the last value counts. The pointers reach into fields, which must stay
    // unchanged while they are used.
    for (const auto& [sName, sValue] : fields) {
        if (sName == "api_key")
            pKey = &sValue;
        else if (sName == "event")
            pEvent = &sValue;
    }
    if (!pKey || !SameKey(*pKey, sKey)) {
        sError = "invalid api_key";
        return AnalyticsRead::BadKey;
    }
    if (!pEvent) {
        sError = "missing event";
        return AnalyticsRead::BadEvent;
    }
    auto parsed = ParseBoundedJson(EscapeControlsInStrings(*pEvent), kMaxAnalyticsBody * 6, sError);
    if (!parsed)
        return AnalyticsRead::BadEvent;
    if (!parsed->is_array() || parsed->empty() || parsed->size() > kMaxAnalyticsEvents) {
        sError = "event is not an array of 1 to " + std::to_string(kMaxAnalyticsEvents) + " events";
        return AnalyticsRead::BadEvent;
    }
    std::vector<AnalyticsEvent> events;
    for (const Json& item : *parsed) {
        AnalyticsEvent event;
        if (!item.is_object() || !ReadText(item, "user_id", event.sUserId) ||
            !ReadText(item, "event_type", event.sEventType)) {
            sError = "an event without a user_id or an event_type";
            return AnalyticsRead::BadEvent;
        }
        event.sJson = DumpJson(item);
        events.push_back(std::move(event));
    }
    out = std::move(events);
    return AnalyticsRead::Ok;
}

} // namespace QorEventd
