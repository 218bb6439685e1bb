#include <gtest/gtest.h>

#include "services/eventd/EventSettings.h"

using namespace QorEventd;

namespace {

TEST(EventSettings, KeysOfTheRightShapeReplaceTheDefaults)
{
    EventKeys keys{"Qr5vB2kLm9Xw4Tz", "3f9c2a7d5b1e48c6a0d94e7f1b2c6d8e"};
    std::string sError;
    ASSERT_TRUE(ReadEventSettings(R"({"event_body_key": "ABCDEFGHIJ12345"})", keys, sError)) << sError;
    EXPECT_EQ(keys.sEventBodyKey, "ABCDEFGHIJ12345");
    EXPECT_EQ(keys.sAnalyticsKey, "3f9c2a7d5b1e48c6a0d94e7f1b2c6d8e"); // absent: kept
    ASSERT_TRUE(ReadEventSettings(R"({"analytics_key": "0123456789abcdef0123456789abcdef"})", keys, sError));
    EXPECT_EQ(keys.sAnalyticsKey, "0123456789abcdef0123456789abcdef");
}

TEST(EventSettings, MalformedSettingsChangeNothingAndNeverShowAKey)
{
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
        EventKeys keys{"Qr5vB2kLm9Xw4Tz", "3f9c2a7d5b1e48c6a0d94e7f1b2c6d8e"};
        std::string sError;
        EXPECT_FALSE(ReadEventSettings(pText, keys, sError)) << pText;
        EXPECT_EQ(keys.sEventBodyKey, "Qr5vB2kLm9Xw4Tz") << pText;
        EXPECT_EQ(keys.sAnalyticsKey, "3f9c2a7d5b1e48c6a0d94e7f1b2c6d8e") << pText;
        EXPECT_EQ(sError.find("ABCDEFGHIJ"), std::string::npos) << sError;
        EXPECT_EQ(sError.find("0123456789"), std::string::npos) << sError;
    }
}

} // namespace
