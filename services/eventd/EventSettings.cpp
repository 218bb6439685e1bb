/*
 * Reads the keys shared with the game from a bounded JSON text. ReadEventSettings looks up each
 * known member, checks its exact length and characters with the helpers, and collects the values
 * in a copy that replaces the caller's keys at the end. Members it does not know are ignored.
 */
#include "services/eventd/EventSettings.h"

#include "services/eventd/EventJson.h"

namespace QorEventd {

namespace {

bool AllOf(std::string_view s, size_t uLength, bool (*fnValid)(char))
{
    if (s.size() != uLength)
        return false;
    for (char c : s)
        if (!fnValid(c))
            return false;
    return true;
}

bool IsLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

bool ReadEventSettings(std::string_view text, EventKeys& keys, std::string& sError)
{
    const auto settings = ParseBoundedJson(text, kMaxSettingsFile, sError);
    if (!settings)
        return false;
    if (!settings->is_object()) {
        sError = "the settings are one JSON object";
        return false;
    }
    // Starting from the caller's keys lets an absent member keep its value, and a bad second
    // member cannot leave the first one changed.
    EventKeys read = keys;
    struct Member {
        const char* pName;
        size_t uLength;
        bool (*fnValid)(char);
        std::string* pValue;
        const char* pRule;
    };
    const Member members[] = {
        {"event_body_key", 15, IsLetterOrDigit, &read.sEventBodyKey, "15 letters and digits"},
        {"analytics_key", 32, IsLowerHex, &read.sAnalyticsKey, "32 lower-case hexadecimal digits"},
    };
    for (const Member& member : members) {
        const auto it = settings->find(member.pName);
        if (it == settings->end())
            continue;
        // The type is tested first because get_ref throws on a value that is not a string.
        if (!it->is_string() || !AllOf(it->get_ref<const std::string&>(), member.uLength, member.fnValid)) {
            sError = std::string("\"") + member.pName + "\" is not " + member.pRule;
            return false;
        }
        *member.pValue = it->get<std::string>();
    }
    keys = std::move(read);
    return true;
}

} // namespace QorEventd
