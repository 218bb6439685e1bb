/*
 * Checks the steps between the bytes of a request and a checked try request. Scramble XORs a body
 * with the shared key and undoes itself when applied again; DecodeForm splits the plain text into
 * ordered name and value pairs; ParseScore and IsRaceText judge single values. ReadTryRequest
 * takes a whole plain form and tells a form that does not read (Parsing) from a ticket that cannot
 * be one (Token).
 */
#include <gtest/gtest.h>

#include "services/eventd/EventForm.h"
#include "support/TestKeys.h"

using namespace QorEventd;

namespace {

TEST(EventForm, ScrambleIsTheXorOfTheKeyRepeatingEveryFifteenBytes)
{
    const std::string sKey = TestKeys::RandomBodyKey(); // no key is built in: any will do
    // zero bytes show the key itself: 15 key characters, then the first again
    std::string bytes(16, '\0');
    Scramble(bytes, sKey);
    // Anything XOR zero is itself, so the output is the key. The sixteenth byte shows that the key
    // starts again after 15.
    EXPECT_EQ(bytes, sKey + sKey[0]);
    // byte i goes with key character i
    std::string text = "ra";
    Scramble(text, sKey);
    EXPECT_EQ(text, std::string({static_cast<char>('r' ^ sKey[0]), static_cast<char>('a' ^ sKey[1])}));
    // The same call undoes the scrambling, since x XOR k XOR k is x; one function serves both
    // directions.
    Scramble(text, sKey);
    EXPECT_EQ(text, "ra");
    // a fixed key, worked by hand: 'r' (0x72) XOR 'K' (0x4B) is '9' (0x39); 'a' (0x61) XOR '3' (0x33) is 'R'
    text = "ra";
    Scramble(text, "K3y0fTh1sT3st5x");
    EXPECT_EQ(text, "9R");
}

TEST(EventForm, DecodesFormFieldsInOrder)
{
    FormFields fields;
    std::string sError;
    // A plus becomes a space and %21 becomes an exclamation mark. A name with an equals sign and
    // nothing after it is a field with an empty value, not an error.
    ASSERT_TRUE(DecodeForm("race=weekly-1&user=Ann+Lee%21&Score=-12&empty=", fields, sError)) << sError;
    const FormFields expected = {{"race", "weekly-1"}, {"user", "Ann Lee!"}, {"Score", "-12"}, {"empty", ""}};
    EXPECT_EQ(fields, expected);
    // An empty body is a good form with no fields. It also shows that the fields of the call
    // before are cleared, not added to.
    ASSERT_TRUE(DecodeForm("", fields, sError));
    EXPECT_TRUE(fields.empty());
    // what the game's encoder writes comes back as it was
    const std::string sOdd = "a b&c=d/\xc3\xa9%";
    ASSERT_TRUE(DecodeForm("x=" + FormEncode(sOdd), fields, sError));
    EXPECT_EQ(fields.at(0).second, sOdd);
    EXPECT_EQ(FormEncode("a b&c"), "a+b%26c");
}

TEST(EventForm, RefusesFormsThatDoNotDecode)
{
    std::string sMany;
    // The names f0 to f16 all differ and no ampersand comes first, so neither a repeated name nor
    // an empty field can be the reason for the refusal: the count is.
    for (int i = 0; i < 17; ++i)
        sMany += (i ? "&f" : "f") + std::to_string(i) + "=1";
    // Escapes that are not hexadecimal or are cut short, a missing name, a missing equals sign, a
    // repeated name, and empty fields between or after ampersands. A repeat is refused rather than
    // letting the first or last value win.
    const char* const kBad[] = {"race=%G1", "race=%2", "race=%", "=x", "race", "race=1&race=2", "race=1&&user=2",
                                "race=1&"};
    for (const char* pBody : kBad) {
        FormFields fields;
        std::string sError;
        EXPECT_FALSE(DecodeForm(pBody, fields, sError)) << pBody;
        EXPECT_FALSE(sError.empty()) << pBody;
    }
    FormFields fields;
    std::string sError;
    EXPECT_FALSE(DecodeForm(sMany, fields, sError)) << "17 fields";
}

TEST(EventForm, ScoreIsADecimal32BitInteger)
{
    struct Case {
        const char* pText;
        std::optional<int32_t> expected;
    };
    // Both ends of the 32-bit range are taken and the next number beyond each is refused, not
    // wrapped. The last row is worth 1 but has 11 digits and is refused, although "-2147483648",
    // also 11 characters long with its sign, is taken.
    const Case kCases[] = {
        {"0", 0}, {"1234", 1234}, {"-5", -5}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"+1", std::nullopt}, {"1.5", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"0x10", std::nullopt},
        {"00000000001", std::nullopt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ParseScore(c.pText), c.expected) << '"' << c.pText << '"';
}

TEST(EventForm, ReadsATryFormAndSaysWhichErrorItIs)
{
    struct Case {
        const char* pForm;
        bool bWithScore;
        TryRead expected;
    };
    // Unknown fields are ignored. A missing token is a Parsing error, while one that is present
    // but empty is a Token error. The race is judged after decoding: "..%2Fx" becomes "../x", and
    // a slash is not allowed in a race name.
    const Case kCases[] = {
        {"race=w1&token=ABCdef01&platform=Steam&user=7656", false, TryRead::Ok},
        {"race=w1&token=ABCdef01&platform=Steam&Score=812&user=7656", true, TryRead::Ok},
        {"race=w1&token=ABCdef01&platform=Steam&user=7656&extra=1", false, TryRead::Ok},
        {"race=w1&token=ABCdef01&platform=Steam&user=7656", true, TryRead::Parsing}, // no Score
        {"race=w1&token=ABCdef01&platform=Steam&Score=8.5&user=7656", true, TryRead::Parsing},
        {"race=w1&platform=Steam&user=7656", false, TryRead::Parsing},               // no token
        {"token=ABCdef01&platform=Steam&user=7656", false, TryRead::Parsing},        // no race
        {"race=w1&token=ABCdef01&user=7656", false, TryRead::Parsing},               // no platform
        {"race=w1&token=ABCdef01&platform=Steam", false, TryRead::Parsing},          // no user
        {"race=..%2Fx&token=ABCdef01&platform=Steam&user=7656", false, TryRead::Parsing},
        {"race=w1&token=ABCdef01&platform=Steam&user=", false, TryRead::Parsing},
        {"race=w1&token=not+hex&platform=Steam&user=7656", false, TryRead::Token},
        {"race=w1&token=&platform=Steam&user=7656", false, TryRead::Token},
    };
    for (const Case& c : kCases) {
        TryRequest request;
        std::string sError;
        EXPECT_EQ(ReadTryRequest(c.pForm, c.bWithScore, request, sError), c.expected) << c.pForm;
    }
    TryRequest request;
    std::string sError;
    ASSERT_EQ(ReadTryRequest("race=w1&token=ABCdef01&platform=Steam&Score=-40&user=Ann", true, request, sError),
              TryRead::Ok);
    EXPECT_EQ(request.sRace, "w1");
    EXPECT_EQ(request.sToken, "ABCdef01");
    EXPECT_EQ(request.sUser, "Ann");
    EXPECT_EQ(request.iScore, -40);
    // One character over the limit; the other fields are good, so the length of the user text
    // decides.
    const std::string sLongUser(kMaxUserText + 1, 'u');
    EXPECT_EQ(ReadTryRequest("race=w1&token=AB&platform=Steam&user=" + sLongUser, false, request, sError),
              TryRead::Parsing);
    // a ticket is 1 to 1024 hexadecimal digits: the longest is read, one more is a ticket error
    struct TokenCase {
        size_t uDigits;
        TryRead expected;
    };
    // Odd counts such as 1 and 1023 are taken, so the digits need not come in pairs.
    const TokenCase kTokens[] = {{1, TryRead::Ok}, {1023, TryRead::Ok}, {1024, TryRead::Ok}, {1025, TryRead::Token}};
    for (const TokenCase& c : kTokens)
        EXPECT_EQ(ReadTryRequest("race=w1&token=" + std::string(c.uDigits, 'a') + "&platform=Steam&user=7656", false,
                                 request, sError),
                  c.expected)
            << c.uDigits << " digits";
}

// A race's name: 1 to kMaxRaceText of A-Z a-z 0-9 _ - . (each range's ends taken, the
// characters just outside them refused).
TEST(EventForm, ARaceNameTakesLettersDigitsAndThreeMarks)
{
    EXPECT_TRUE(IsRaceText("AZaz09_-."));
    for (const char* pEnds : {"A", "Z", "a", "z", "0", "9", "_", "-", "."})
        EXPECT_TRUE(IsRaceText(pEnds)) << pEnds;
    // In ASCII, @ and [ stand just outside A to Z, the backquote and { just outside a to z, and /
    // and : just outside 0 to 9. A wrong comparison at an end of a range would let one of them in.
    // The empty name is refused too.
    for (const char* pOutside : {"@", "[", "`", "{", "/", ":", "w 1", "w%1", ""})
        EXPECT_FALSE(IsRaceText(pOutside)) << "'" << pOutside << "'";
    EXPECT_TRUE(IsRaceText(std::string(kMaxRaceText, 'w')));
    EXPECT_FALSE(IsRaceText(std::string(kMaxRaceText + 1, 'w')));
}

} // namespace
