/*
 * Checks how the two secret keys are read from settings text. ReadEventSettings updates an
 * EventKeys that may already hold values: a key in the text replaces the one held, and an absent
 * key leaves it alone. If anything in the text is wrong, nothing is changed.
 */
#include <gtest/gtest.h>

#include "services/eventd/EventSettings.h"
#include "support/TestKeys.h"

using namespace QorEventd;

namespace {

TEST(EventSettings, KeysOfTheRightShapeReplaceTheValuesHeld)
{
    const std::string sBody = TestKeys::RandomBodyKey(), sAnalytics = TestKeys::RandomAnalyticsKey();
    EventKeys keys{sBody, sAnalytics};
    std::string sError;
    // The body key is exactly 15 characters here, and the analytics key below is 32 lower-case
    // hexadecimal digits.
    ASSERT_TRUE(ReadEventSettings(R"({"event_body_key": "ABCDEFGHIJ12345"})", keys, sError)) << sError;
    EXPECT_EQ(keys.sEventBodyKey, "ABCDEFGHIJ12345");
    EXPECT_EQ(keys.sAnalyticsKey, sAnalytics); // absent: kept
    ASSERT_TRUE(ReadEventSettings(R"({"analytics_key": "0123456789abcdef0123456789abcdef"})", keys, sError));
    EXPECT_EQ(keys.sAnalyticsKey, "0123456789abcdef0123456789abcdef");
}

// No key is built in: settings without keys leave none, and the server then refuses to start.
TEST(EventSettings, SettingsWithoutKeysLeaveNone)
{
    EventKeys keys;
    std::string sError;
    // Missing keys are not an error at this stage; reading succeeds and leaves the strings empty.
    ASSERT_TRUE(ReadEventSettings("{}", keys, sError)) << sError;
    EXPECT_TRUE(keys.sEventBodyKey.empty());
    EXPECT_TRUE(keys.sAnalyticsKey.empty());
}

TEST(EventSettings, MalformedSettingsChangeNothingAndNeverShowAKey)
{
    // The third row has 15 digits but is a number, not a string. In the sixth the body key is
    // good, yet it must not be stored, because the analytics key beside it is bad.
    const char* const kBad[] = {
        R"({"event_body_key": "ABCDEFGHIJ1234"})",                   // 14 characters
        R"({"event_body_key": "ABCDEFGHIJ1234 "})",                  // a space
        R"({"event_body_key": 123456789012345})",
        R"({"analytics_key": "0123456789ABCDEF0123456789ABCDEF"})",  // upper case
        R"({"analytics_key": "0123456789abcdef0123456789abcde"})",   // 31 digits
        R"({"event_body_key": "ABCDEFGHIJ12345", "analytics_key": "x"})", // one bad key spoils both
        R"(["event_body_key"])",
        "not json",
    };
    for (const char* pText : kBad) {
        // New random keys for each row, so a value changed by one row cannot hide in the next.
        const std::string sBody = TestKeys::RandomBodyKey(), sAnalytics = TestKeys::RandomAnalyticsKey();
        EventKeys keys{sBody, sAnalytics};
        std::string sError;
        EXPECT_FALSE(ReadEventSettings(pText, keys, sError)) << pText;
        EXPECT_EQ(keys.sEventBodyKey, sBody) << pText;
        EXPECT_EQ(keys.sAnalyticsKey, sAnalytics) << pText;
        // These are the beginnings of the key texts used in the rows: an error may say what is
        // wrong, but not quote the value.
        EXPECT_EQ(sError.find("ABCDEFGHIJ"), std::string::npos) << sError;
        EXPECT_EQ(sError.find("0123456789"), std::string::npos) << sError;
    }
}

} // namespace
