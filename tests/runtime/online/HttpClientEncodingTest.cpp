// The client's text helpers and the response buffer, without a network exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/online/HttpClient.h"
#include "runtime/online/HttpRequest.h"
#include "support/TestKeys.h"

namespace {

// 15 letters and digits, random for the run: no key is built in
const std::string kKey = TestKeys::RandomBodyKey();

TEST(HttpClientEncoding, UrlEncodeKeepsUnreservedAndEscapesTheRestInUpperCase)
{
    struct Case {
        const char* pText;
        const char* pExpected;
    };
    // The byte \xFF is negative where char is signed and must still give exactly two digits, %FF.
    const Case kCases[] = {
        {"a b&\xC3\xA9", "a+b%26%C3%A9"}, // space to plus, the ampersand and both bytes of the accent
        {"AZaz09-._~", "AZaz09-._~"},
        {"=/?#%+", "%3D%2F%3F%23%25%2B"},
        {"\x01\x7F\xFF", "%01%7F%FF"},
        {"", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(HttpClient::UrlEncode(c.pText), c.pExpected) << c.pText;
}

// The separator depends on whether the string already holds something, and names are encoded like
// values: "user name" becomes user+name.
TEST(HttpClientEncoding, AppendParameterJoinsWithAmpersandOnlyAfterTheFirst)
{
    std::string sParameters;
    HttpClient::AppendParameter("race", sParameters, "r1");
    EXPECT_EQ(sParameters, "race=r1") << "no leading ampersand on an empty string";
    HttpClient::AppendParameter("user name", sParameters, "Jo Smith&co");
    EXPECT_EQ(sParameters, "race=r1&user+name=Jo+Smith%26co");
}

TEST(HttpClientEncoding, ScramblingTwiceGivesThePlainBytesAndTheKeyRepeatsEvery15)
{
    // The length is given because the text holds a zero at index 14; built from the bare literal,
    // the string would end after 14 bytes and lose the Z.
    const std::string sPlain("sixteen bytes!\0Z", 16);
    std::string sScrambled, sBack;
    HttpClient::ScrambleBody(sScrambled, sPlain.data(), sPlain.size(), kKey);
    ASSERT_EQ(sScrambled.size(), 16u) << "zero bytes stay in the counted output";
    EXPECT_NE(sScrambled, sPlain);
    EXPECT_EQ(sScrambled[0], static_cast<char>('s' ^ kKey[0]));
    EXPECT_EQ(sScrambled[14], static_cast<char>('\0' ^ kKey[14])) << "the fifteenth byte uses the last key character";
    EXPECT_EQ(sScrambled[15], static_cast<char>('Z' ^ kKey[0])) << "the sixteenth byte uses the first key character again";
    // XOR with the same key undoes itself, provided the second pass also starts at the first key
    // character.
    HttpClient::ScrambleBody(sBack, sScrambled.data(), sScrambled.size(), kKey);
    EXPECT_EQ(sBack, sPlain);
}

TEST(HttpRequestBuffer, A1023ByteAnswerStaysInlineAnd1024MovesToTheHeap)
{
    struct Case {
        int iBytes;
        bool bInline;
    };
    // With its closing zero a 1023-byte body takes 1024 bytes, and one byte more no longer fits
    // inline.
    for (const Case c : {Case{1023, true}, Case{1024, false}, Case{5000, false}}) {
        HttpRequest request{HttpRequestDesc{}};
        const std::string sBody(static_cast<size_t>(c.iBytes), 'x');
        request.CompleteLocally(200, "application/json", sBody);
        const char* pBody = request.GetResponse();
        const auto* pObject = reinterpret_cast<const char*>(&request);
        // The body is inline when its address falls within the request object's own bytes.
        EXPECT_EQ(pBody >= pObject && pBody < pObject + sizeof(request), c.bInline) << c.iBytes;
        // Fatal on a mismatch, as the comparisons below read this many bytes and one more.
        ASSERT_EQ(request.GetLength(), c.iBytes);
        EXPECT_EQ(std::memcmp(pBody, sBody.data(), sBody.size()), 0);
        EXPECT_EQ(pBody[c.iBytes], '\0') << "a zero byte follows the body";
    }
}

TEST(HttpRequestBuffer, ReservesPastTheLimitOrNegativeAreRefusedAndChangeNothing)
{
    HttpRequest request{HttpRequestDesc{}};
    ASSERT_NE(request.ReserveResponseBuffer(10), nullptr);
    EXPECT_EQ(request.ReserveResponseBuffer(-1), nullptr);
    // The limit applies to the total: with 10 bytes held, kMaxResponseBytes - 9 more would make
    // one too many, while kMaxResponseBytes - 10 below fits exactly.
    EXPECT_EQ(request.ReserveResponseBuffer(HttpRequest::kMaxResponseBytes - 9), nullptr);
    // Still 10, so neither refused call added to the length.
    EXPECT_EQ(request.GetLength(), 10);
    EXPECT_NE(request.ReserveResponseBuffer(HttpRequest::kMaxResponseBytes - 10), nullptr) << "up to the limit fits";
    EXPECT_EQ(request.GetLength(), HttpRequest::kMaxResponseBytes);
}

} // namespace
