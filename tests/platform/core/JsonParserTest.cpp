/*
 * Parses JSON text and reads members through the typed KeyValueAs helpers. ReadFromString returns
 * 0 on success, after which the root object is the starting point for lookups, nested objects and
 * arrays included. Each helper answers whether the key exists with a fitting type and writes its
 * target only then, so a caller can preset a default. Text that does not parse leaves a null root
 * and a logged error.
 */
#include "platform/core/JsonParser.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

using namespace Brenmor::Core;

TEST(JsonParser, ReadsTypedMembers)
{
    JsonParser parser;
    ASSERT_EQ(parser.ReadFromString(R"({"Result":"Success","Date":1700000000123,"ErrorCode":0,
        "Weekly":{"Id":12,"Title":["Caf\u00e9 run","Second"],"IsEventActive":true,"Ratio":0.5}})"),
              0);
    const JsonValue* pRoot = parser.GetRootObject();
    std::string sResult;
    EXPECT_TRUE(JsonParser::KeyValueAsString(pRoot, "Result", sResult));
    EXPECT_EQ(sResult, "Success");
    int64_t iDate = 0;
    EXPECT_TRUE(JsonParser::KeyValueAsInt64(pRoot, "Date", iDate));
    // This value needs more than 32 bits, which is why it is read with the 64-bit helper.
    EXPECT_EQ(iDate, 1700000000123);

    const JsonValue* pWeekly = nullptr;
    ASSERT_TRUE(JsonParser::KeyValueAsObject(pRoot, "Weekly", pWeekly));
    int iId = 0;
    EXPECT_TRUE(JsonParser::KeyValueAsInt(pWeekly, "Id", iId));
    EXPECT_EQ(iId, 12);
    bool bActive = false;
    EXPECT_TRUE(JsonParser::KeyValueAsBool(pWeekly, "IsEventActive", bActive));
    EXPECT_TRUE(bActive);
    float fRatio = 0.f;
    EXPECT_TRUE(JsonParser::KeyValueAsFloat(pWeekly, "Ratio", fRatio));
    // 0.5 has an exact binary form, so plain equality holds.
    EXPECT_EQ(fRatio, 0.5f);
    const JsonValue* pTitles = nullptr;
    ASSERT_TRUE(JsonParser::KeyValueAsArray(pWeekly, "Title", pTitles));
    // Must stop the test on failure, because element 0 is read below.
    ASSERT_EQ(pTitles->size(), 2u);
    WString title;
    EXPECT_TRUE(JsonParser::JsonValueToString16((*pTitles)[0], title));
    EXPECT_EQ(title, u"Caf\u00e9 run");
}

TEST(JsonParser, MissingOrMistypedKeysLeaveTargetsUnchanged)
{
    JsonParser parser;
    ASSERT_EQ(parser.ReadFromString(R"({"s":"text","i":7,"f":1.5,"b":false,"big":5000000000,"o":{},"a":[]})"), 0);
    const JsonValue* pRoot = parser.GetRootObject();
    // Neither -1 nor "keep" occurs in the document, so a helper that wrote its target despite
    // failing would be noticed.
    int iValue = -1;
    std::string sValue = "keep";
    bool bValue = true;
    const JsonValue* pValue = nullptr;
    EXPECT_FALSE(JsonParser::KeyValueAsInt(pRoot, "missing", iValue));
    EXPECT_FALSE(JsonParser::KeyValueAsInt(pRoot, "s", iValue));
    EXPECT_FALSE(JsonParser::KeyValueAsInt(pRoot, "f", iValue));   // fractional
    // 5000000000 is above 2147483647, the largest 32-bit int; it is refused rather than cut down
    // to fit.
    EXPECT_FALSE(JsonParser::KeyValueAsInt(pRoot, "big", iValue)); // out of range
    // Types are not converted into each other: false does not read as 0, and below, 7 reads
    // neither as "7" nor as true.
    EXPECT_FALSE(JsonParser::KeyValueAsInt(pRoot, "b", iValue));
    EXPECT_EQ(iValue, -1);
    EXPECT_FALSE(JsonParser::KeyValueAsString(pRoot, "i", sValue));
    EXPECT_EQ(sValue, "keep");
    EXPECT_FALSE(JsonParser::KeyValueAsBool(pRoot, "i", bValue));
    EXPECT_TRUE(bValue);
    // An object and an array do not stand in for each other, even when both are empty, and the
    // pointer stays null.
    EXPECT_FALSE(JsonParser::KeyValueAsObject(pRoot, "a", pValue));
    EXPECT_FALSE(JsonParser::KeyValueAsArray(pRoot, "o", pValue));
    EXPECT_EQ(pValue, nullptr);
    // Readers on a non-object (or null) answer false.
    const JsonValue* pArray = nullptr;
    ASSERT_TRUE(JsonParser::KeyValueAsArray(pRoot, "a", pArray));
    EXPECT_FALSE(JsonParser::KeyValueAsInt(pArray, "i", iValue));
    EXPECT_FALSE(JsonParser::KeyValueAsInt(nullptr, "i", iValue));
}

TEST(JsonParser, BadTextIsLoggedAndReturnsAnError)
{
    // In order: no text, an unclosed object, a missing value, an unclosed array, a surplus closing
    // brace after a complete object, a cut-off literal, and a string whose UTF-8 lead byte has no
    // continuation.
    const char* bad[] = {"", "{", "{\"a\":}", "[1,2", "{\"a\":1}}", "nul", "{\"s\":\"\xC3\"}"};
    for (const char* pText : bad) {
        // Capture and parser are new for each text, so neither a message nor a root from the
        // previous one can satisfy the checks.
        LogCapture capture;
        JsonParser parser;
        EXPECT_EQ(parser.ReadFromString(pText), JsonParser::kErrorParse) << pText;
        EXPECT_FALSE(parser.IsValid());
        // The root pointer can still be followed after a failure; it leads to a JSON null.
        EXPECT_TRUE(parser.GetRootObject()->is_null());
        EXPECT_TRUE(capture.Contains("JSON parse error", LOG_ERROR)) << pText;
    }
    // Very deep nesting is refused or read, never a crash.
    std::string deep(100000, '[');
    JsonParser parser;
    LogCapture capture;
    // The brackets are never closed, so the result is an error whether the parser stops at some
    // depth or reads to the end.
    EXPECT_NE(parser.ReadFromString(deep), 0);
    EXPECT_EQ(parser.ReadFromString(nullptr), JsonParser::kErrorParse);
}
