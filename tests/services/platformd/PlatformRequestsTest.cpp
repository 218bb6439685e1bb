/*
 * Checks the basic readers behind platform requests: name alphabets and lengths, ids as text, JSON
 * nesting, and the bodies that create a lobby or store stats. No server runs; tables of text go
 * straight to the functions. Single values are judged by a bool or an optional, while the body
 * readers also fill a request and an error string. Many rows pair a limit with the value just past
 * it.
 */
#include <string>

#include <gtest/gtest.h>

#include "services/platformd/PlatformRequests.h"

using namespace QorPlatformd;

namespace {

// The checkers share one signature, so a function pointer lets a single table drive them all. The
// text is an owned string because many rows build it to an exact length.
struct NameCase {
    bool (*pCheck)(std::string_view);
    std::string sText;
    bool bValid;
};

TEST(PlatformRequests, NamesFollowTheirAlphabetsAndLengths)
{
    // Lengths are tested at the limit and one past it, such as 32 and 33 for a user name. A data
    // value may be empty but a data key may not. File names refuse a slash and a leading dot, so
    // "../x" cannot pass as one. Ticket text needs its full 64 characters, and g is outside its
    // alphabet while a is inside.
    const NameCase cases[] = {
        {IsUserName, "alice", true},
        {IsUserName, "Al_ice-2.b", true},
        {IsUserName, std::string(32, 'a'), true},
        {IsUserName, std::string(33, 'a'), false},
        {IsUserName, "", false},
        {IsUserName, "al ice", false},
        {IsUserName, "bob'; DROP TABLE users;--", false},
        {IsUserName, "\xc3\xa9t\xc3\xa9", false},
        {IsStatName, "RALLY_WINS_2", true},
        {IsStatName, "rally_wins", false},
        {IsStatName, std::string(64, 'A'), true},
        {IsStatName, std::string(65, 'A'), false},
        {IsStatName, "", false},
        {IsFileName, "profile.sav", true},
        {IsFileName, "A-b_c.1", true},
        {IsFileName, ".hidden", false},
        {IsFileName, "../x", false},
        {IsFileName, "a/b", false},
        {IsFileName, "..", false},
        {IsFileName, std::string(64, 'f'), true},
        {IsFileName, std::string(65, 'f'), false},
        {IsFileName, "", false},
        {IsDataKey, "map", true},
        {IsDataKey, std::string(32, 'k'), true},
        {IsDataKey, std::string(33, 'k'), false},
        {IsDataKey, "", false},
        {IsDataKey, "a\nb", false},
        {IsDataValue, "", true},
        {IsDataValue, std::string(256, 'v'), true},
        {IsDataValue, std::string(257, 'v'), false},
        {IsLobbyName, std::string(64, 'n'), true},
        {IsLobbyName, std::string(65, 'n'), false},
        {IsAddress, "192.168.1.20", true},
        {IsAddress, "::1", true},
        {IsAddress, "host; rm -rf /", false},
        {IsTicketText, std::string(64, 'a'), true},
        {IsTicketText, std::string(63, 'a'), false},
        {IsTicketText, std::string(64, 'g'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pCheck(c.sText), c.bValid) << '"' << c.sText << '"';
}

TEST(PlatformRequests, IdsAreDecimalAboveTheirBase)
{
    struct Case {
        std::string sText;
        std::optional<int64_t> row;
    };
    // The row is the id minus the base: 76561190000012345 gives 12345. A sign, a leading zero, a
    // space or a trailing letter is refused even when the digits around it would make a valid id.
    const Case cases[] = {
        {"76561190000000001", 1},
        {"76561190000012345", 12345},
        {"76561190000000000", std::nullopt}, // the base itself is no user
        {"1", std::nullopt},
        {"076561190000000001", std::nullopt},
        {"+76561190000000001", std::nullopt},
        {"-1", std::nullopt},
        {" 76561190000000001", std::nullopt},
        {"76561190000000001x", std::nullopt},
        {"99999999999999999999", std::nullopt}, // beyond 64 bits
        {"18446744073709551615", std::nullopt}, // fits 64 bits, but no row is that high
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseId(c.sText, kUserIdBase), c.row) << c.sText;
    // Formatting goes the other way and adds the row to the base, here the one for lobbies.
    EXPECT_EQ(FormatId(7, kLobbyIdBase), "109775240000000007");
}

// A body nested past 16 levels is refused before it is parsed; brackets inside strings (an
// escaped quote does not end one, an empty one does) are text, not nesting.
TEST(PlatformRequests, NestingIsCountedOutsideStrings)
{
    // The head opens the outer object, which is a level of its own, so 15 arrays make 16 levels
    // and 16 arrays make 17.
    const auto nested = [](const char* pHead, int iArrays) {
        return pHead + std::string(iArrays, '[') + std::string(iArrays, ']') + "}";
    };
    struct Case {
        const char* pWhat;
        std::string sBody;
        bool bValid;
    };
    // If the scan missed the end of an empty string, it would take the brackets after it for text
    // and let 17 levels through. If it ended a string at an escaped quote, the 40 brackets would
    // count as nesting and a valid body would be refused.
    const Case cases[] = {
        {"16 levels", nested(R"({"a":)", 15), true},
        {"17 levels", nested(R"({"a":)", 16), false},
        {"17 levels after an empty key", nested(R"({"":)", 16), false},
        {"17 levels after an empty string", nested(R"({"b":"","a":)", 16), false},
        {"brackets in a string", R"({"a":")" + std::string(40, '[') + R"("})", true},
        {"brackets after an escaped quote", R"({"a":"\")" + std::string(40, '[') + R"("})", true},
    };
    for (const Case& c : cases) {
        std::string sError;
        EXPECT_EQ(ParseJsonObject(c.sBody, sError).has_value(), c.bValid) << c.pWhat;
        // Matching the exact message shows that depth caused the refusal and not some other parse
        // error.
        EXPECT_EQ(sError, c.bValid ? "" : "JSON nested too deeply") << c.pWhat;
    }
}

TEST(PlatformRequests, BodiesOutsideTheirFormAreRefused)
{
    struct Case {
        std::string sBody;
        bool bValid;
    };
    // Only public and max_members are required, as the second row shows. The member count is a
    // whole number from 1 to 8. Port 65536 is refused, where a 16-bit field would wrap it to 0.
    const Case createCases[] = {
        {R"({"public": true, "max_members": 4, "name": "Rally", "address": "127.0.0.1", "port": 27015})", true},
        {R"({"public": false, "max_members": 1})", true},
        {R"({"public": true, "max_members": 8})", true},
        {R"({"public": true, "max_members": 9})", false},
        {R"({"public": true, "max_members": 0})", false},
        {R"({"public": true, "max_members": 4.5})", false},
        {R"({"public": "yes", "max_members": 4})", false},
        {R"({"max_members": 4})", false},
        {R"({"public": true, "max_members": 4, "port": 65536})", false},
        {R"({"public": true, "max_members": 4, "port": -1})", false},
        {R"({"public": true, "max_members": 4, "name": 5})", false},
        {R"([1, 2])", false},
        {R"({"public": true,)", false},
        {"", false},
        {std::string(100, '[') + std::string(100, ']'), false},
    };
    for (const auto& c : createCases) {
        LobbyCreateRequest request;
        std::string sError;
        EXPECT_EQ(ReadLobbyCreate(c.sBody, request, sError), c.bValid) << c.sBody;
        // The error text must be set exactly when the body is refused, so a caller can report it.
        EXPECT_EQ(sError.empty(), c.bValid) << c.sBody;
    }

    // Either part may be left out. Values keep to 32-bit integers, lower-case names are refused,
    // and an empty array does not pass for an empty stats object.
    const Case statsCases[] = {
        {R"({"stats": {"WINS": 3, "LOSSES": -2147483648}, "achievements": ["FIRST_WIN"]})", true},
        {R"({"stats": {"WINS": 2147483647}})", true},
        {R"({"stats": {"WINS": 2147483648}})", false},
        {R"({"stats": {"WINS": 1.5}})", false},
        {R"({"stats": {"wins": 1}})", false},
        {R"({"stats": {"WINS": "1"}})", false},
        {R"({"achievements": ["first_win"]})", false},
        {R"({"achievements": "FIRST_WIN"})", false},
        {R"({"stats": []})", false},
    };
    for (const auto& c : statsCases) {
        StatsStoreRequest request;
        std::string sError;
        EXPECT_EQ(ReadStatsStore(c.sBody, request, sError), c.bValid) << c.sBody;
    }

    // at most 64 of each in one request
    std::string sMany = R"({"achievements": [)";
    // Builds A0 to A64, 65 distinct names, with a comma before each one but the first. Their form
    // is valid, which leaves the count as the reason for refusal.
    for (int i = 0; i < 65; ++i)
        sMany += (i ? ",\"A" : "\"A") + std::to_string(i) + "\"";
    sMany += "]}";
    StatsStoreRequest request;
    std::string sError;
    EXPECT_FALSE(ReadStatsStore(sMany, request, sError));
}

} // namespace
