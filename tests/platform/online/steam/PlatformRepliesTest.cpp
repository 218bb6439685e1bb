// The readers of the platform service's replies: what they take, and the damaged or hostile
// replies they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/online/steam/PlatformReplies.h"

using namespace Brenmor::Platform;

namespace {

// Feeds hand-built JSON bodies to each reply reader and checks both the values taken and the
// refusals. Small builders make a valid body, and a refused case usually differs from it in one
// place, so the refusal can be tied to that one rule. Limits are tested on both sides where
// possible: the largest accepted value and the next one up. Several tests also check that a
// refused reply leaves the output record as it was. No service or client is involved.
const std::string kTicket(64, 'a');

// Ids start at 100, so Member(0) is the owner named by Lobby() and Member(7) has id 107. Ids are
// written as JSON strings, the port as a number.
std::string Member(int i)
{
    return R"({"user_id":")" + std::to_string(100 + i) + R"(","name":"m)" + std::to_string(i) +
           R"(","address":"127.0.0.1","port":4000})";
}

// The tests below search this text for fragments such as "SWE" or the member limit and replace
// them, so changing its wording can break those searches.
std::string Lobby(const std::string& sMembers, const std::string& sExtra = "")
{
    return R"({"lobby_id":"900","name":"x","public":true,"joinable":true,"max_members":8,"owner_id":"100",)"
           R"("data":{"track":"SWE"},"members":[)" +
           sMembers + "]" + sExtra + "}";
}

TEST(PlatformReplies, DecimalIds)
{
    struct Case {
        const char* pText;
        bool bOk;
        uint64_t uExpected;
    };
    // The largest 64-bit value has 20 digits, and so does 99999999999999999999, which is too big:
    // counting digits alone would not catch it. A lone 0 is fine, but leading zeros, signs, spaces
    // and exponents are refused, so each id has a single spelling.
    const Case cases[] = {
        {"1", true, 1},
        {"18446744073709551615", true, 18446744073709551615ULL}, // 2^64 - 1
        {"18446744073709551616", false, 0},                      // 2^64
        {"99999999999999999999", false, 0},
        {"0", true, 0},
        {"007", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1e3", false, 0},
        {"", false, 0},
        {" 1", false, 0},
        {"123456789012345678901", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the "0" case passes only if the parser really
        // wrote its result.
        uint64_t u = 12345;
        EXPECT_EQ(ParseDecimalId(c.pText, u), c.bOk) << c.pText;
        if (c.bOk) {
            EXPECT_EQ(u, c.uExpected) << c.pText;
        }
    }
}

TEST(PlatformReplies, SignInReply)
{
    // The reference body that the refused ones vary. The user id is a string, the server time a
    // number.
    const std::string sGood = R"({"ticket":")" + kTicket +
                              R"(","user_id":"76561190000000001","name":"alice","country":"FR","language":"english","server_time":1700000000})";
    SignInReply reply;
    std::string sError;
    ASSERT_TRUE(ParseSignInReply(sGood, reply, sError)) << sError;
    EXPECT_EQ(reply.uUserId, 76561190000000001ULL);
    EXPECT_EQ(reply.sName, "alice");
    EXPECT_EQ(reply.sCountry, "FR");
    EXPECT_EQ(reply.iServerTime, 1700000000);

    // Begins with the quote that closes the user id, so the bodies using it must end right after
    // the id's digits.
    const std::string kRest = R"(","name":"alice","server_time":1})";
    // The ticket must be exactly 64 hex digits. In the line break case, 63 letters plus the
    // decoded escape make 64 characters, so a length check alone would let it through. The other
    // cases break the name's 32 characters, the two-letter country, and a server time that must be
    // a whole number and not negative.
    const std::string bad[] = {
        "",
        "[]",
        "not json",
        R"({"ticket":")" + kTicket + R"(","user_id":76561190000000001,"name":"alice","server_time":1})", // id a number
        R"({"ticket":")" + std::string(63, 'a') + R"(","user_id":"1)" + kRest,                          // short ticket
        R"({"ticket":")" + std::string(63, 'a') + "\\n" + R"(","user_id":"1)" + kRest,                  // header break
        R"({"ticket":")" + std::string(64, 'g') + R"(","user_id":"1)" + kRest,                          // not hex
        R"({"ticket":")" + kTicket + R"(","user_id":"1","name":")" + std::string(33, 'n') + R"(","server_time":1})",
        R"({"ticket":")" + kTicket + R"(","user_id":"1","name":"alice","server_time":-5})",
        R"({"ticket":")" + kTicket + R"(","user_id":"1","name":"alice","server_time":1.5})",
        R"({"ticket":")" + kTicket + R"(","user_id":"1","name":"alice","country":"FRA","server_time":1})",
    };
    for (const std::string& sBody : bad) {
        // A fresh record for each body, so the zero id checked below cannot be left over from an
        // earlier pass.
        SignInReply untouched;
        EXPECT_FALSE(ParseSignInReply(sBody, untouched, sError)) << sBody;
        EXPECT_FALSE(sError.empty());
        EXPECT_EQ(untouched.uUserId, 0u) << "a refused reply fills nothing";
    }
}

TEST(PlatformReplies, LobbyLimits)
{
    // Eight members, ids 100 to 107, exactly fill the lobby's limit of 8.
    std::string sEight;
    for (int i = 0; i < 8; ++i)
        sEight += (i ? "," : "") + Member(i);
    LobbyRecord lobby;
    std::string sError;
    ASSERT_TRUE(ParseLobbyReply(Lobby(sEight), lobby, sError)) << sError;
    EXPECT_EQ(lobby.members.size(), 8u);
    EXPECT_EQ(lobby.members[7].uUserId, 107u);
    EXPECT_EQ(lobby.members[7].uPort, 4000);
    EXPECT_EQ(lobby.data.at("track"), "SWE");

    const std::string sLong256(256, 'v');
    EXPECT_TRUE(ParseLobbyReply(Lobby(Member(0), "") .replace(Lobby(Member(0)).find("SWE"), 3, sLong256), lobby, sError))
        << "a value of 256 bytes is the limit";

    std::string sNine = sEight + "," + Member(8);
    // Each replace looks up its position in a second, identical lobby text, and the count is the
    // length of the fragment: "max_members":8 with its quotes is 15 characters. The cases go one
    // past a limit (nine members, a 257-byte value, a 33-byte key, a limit of 9 or 0) or break a
    // form: a port above 65535, a lobby id with a leading zero, a member that is not an object.
    const std::string bad[] = {
        Lobby(sNine),                                                    // nine members
        Lobby(Member(0) + "," + Member(0)),                              // a member twice
        Lobby(Member(0)).replace(Lobby(Member(0)).find("SWE"), 3, std::string(257, 'v')),
        Lobby(Member(0)).replace(Lobby(Member(0)).find("track"), 5, std::string(33, 'k')),
        Lobby(Member(0)).replace(Lobby(Member(0)).find("\"max_members\":8"), 15, "\"max_members\":9"),
        Lobby(Member(0)).replace(Lobby(Member(0)).find("\"max_members\":8"), 15, "\"max_members\":0"),
        Lobby(Member(0)).replace(Lobby(Member(0)).find("4000"), 4, "70000"),
        Lobby(Member(0)).replace(Lobby(Member(0)).find("\"900\""), 5, "\"0900\""),
        Lobby(Member(0)).replace(Lobby(Member(0)).find("\"m0\""), 4, "\"" + std::string(33, 'm') + "\""),
        Lobby("1"),
    };
    for (const std::string& sBody : bad) {
        LobbyRecord untouched;
        // Only the first 200 characters are printed on failure, as some of these bodies are long.
        EXPECT_FALSE(ParseLobbyReply(sBody, untouched, sError)) << sBody.substr(0, 200);
        EXPECT_EQ(untouched.uLobbyId, 0u);
    }
    // max 1 and two members: more than the lobby can hold
    EXPECT_FALSE(ParseLobbyReply(
        Lobby(Member(0) + "," + Member(1)).replace(Lobby(Member(0)).find("\"max_members\":8"), 15, "\"max_members\":1"),
        lobby, sError));
}

TEST(PlatformReplies, ListsAreBounded)
{
    // List entries carry a member_count instead of the members themselves; ids run from 1000 up.
    auto lobbies = [](int iCount) {
        std::string s = R"({"lobbies":[)";
        for (int i = 0; i < iCount; ++i)
            s += std::string(i ? "," : "") + R"({"lobby_id":")" + std::to_string(1000 + i) +
                 R"(","public":true,"joinable":true,"max_members":4,"owner_id":"1","member_count":2})";
        return s + "]}";
    };
    std::vector<LobbyRecord> list;
    std::string sError;
    ASSERT_TRUE(ParseLobbyListReply(lobbies(50), list, sError)) << sError;
    EXPECT_EQ(list.size(), 50u);
    EXPECT_EQ(list[49].iMemberCount, 2);
    // 51 is one over the limit. The whole list is refused rather than cut to 50.
    EXPECT_FALSE(ParseLobbyListReply(lobbies(51), list, sError));
    EXPECT_EQ(list.size(), 50u) << "a refused list leaves the last one";

    // Repeats one name, so the size limit is tested apart from the name rules; 64 equal names are
    // accepted, which shows duplicates are no reason to refuse.
    auto names = [](int iCount, const std::string& sName) {
        std::string s = R"({"stored":true,"new_achievements":[)";
        for (int i = 0; i < iCount; ++i)
            s += std::string(i ? "," : "") + "\"" + sName + "\"";
        return s + "]}";
    };
    StoreStatsReply stored;
    EXPECT_TRUE(ParseStoreStatsReply(names(64, "ACH_1"), stored, sError));
    EXPECT_FALSE(ParseStoreStatsReply(names(65, "ACH_1"), stored, sError));
    EXPECT_FALSE(ParseStoreStatsReply(names(1, "ach lower"), stored, sError));
    EXPECT_FALSE(ParseStoreStatsReply(R"({"stored":false,"new_achievements":[]})", stored, sError));

    StatsReply stats;
    // Stats are signed 32-bit: both ends of the range are taken, and 2147483648, one above the
    // top, is refused below, as is a number sent as a string.
    EXPECT_TRUE(ParseStatsReply(R"({"stats":{"A":2147483647,"B":-2147483648},"achievements":[{"name":"X","unlocked_at":1}]})",
                                stats, sError))
        << sError;
    EXPECT_EQ(stats.stats.at("B"), INT32_MIN);
    EXPECT_FALSE(ParseStatsReply(R"({"stats":{"A":2147483648},"achievements":[]})", stats, sError));
    EXPECT_FALSE(ParseStatsReply(R"({"stats":{"A":"1"},"achievements":[]})", stats, sError));

    std::vector<InvitationRecord> invitations;
    // The array itself is well formed; its entry is a number where an object is needed. The next
    // case has the object but a sender id that is not decimal.
    EXPECT_FALSE(ParseInvitationsReply(R"({"invitations":[1]})", invitations, sError));
    EXPECT_FALSE(ParseInvitationsReply(R"({"invitations":[{"invitation_id":"1","lobby_id":"2","from_user_id":"x","from_name":"b"}]})",
                                       invitations, sError));
    EXPECT_TRUE(ParseInvitationsReply(R"({"invitations":[{"invitation_id":"1","lobby_id":"2","from_user_id":"3","from_name":"b"}]})",
                                      invitations, sError));
}

TEST(PlatformReplies, HostileShapes)
{
    std::string sError;
    LobbyRecord lobby;
    // Brackets that match up, so only their depth is wrong; a recursive parser could run out of
    // stack on them.
    EXPECT_FALSE(ParseLobbyReply(std::string(100000, '[') + std::string(100000, ']'), lobby, sError));
    // One byte over the size cap, made of spaces only.
    EXPECT_FALSE(ParseLobbyReply(std::string(kMaxReplyBytes + 1, ' '), lobby, sError));
    QuotaReply quota;
    // More available than the total cannot be true, so the two numbers are checked against each
    // other. Both being zero is accepted below.
    EXPECT_FALSE(ParseQuotaReply(R"({"total":10,"available":11})", quota, sError));
    EXPECT_FALSE(ParseQuotaReply(R"({"total":18446744073709551615,"available":0})", quota, sError));
    EXPECT_TRUE(ParseQuotaReply(R"({"total":0,"available":0})", quota, sError));
    std::vector<uint8_t> bytes;
    // Three hex digits do not make whole bytes.
    EXPECT_FALSE(ParseAuthTicketReply(R"({"ticket":"abc"})", bytes, sError));
    // The 4 digits 00ff and 60 ones make 64 hex digits, two to a byte, hence 32 bytes: 0x00, 0xff,
    // then 0x11 repeated.
    ASSERT_TRUE(ParseAuthTicketReply(R"({"ticket":"00ff)" + std::string(60, '1') + "\"}", bytes, sError));
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0xff);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(ParseErrorCode(R"({"error":"full","message":"x"})"), "full");
    // A body that is not JSON gives an empty code instead of an error.
    EXPECT_EQ(ParseErrorCode("<html>"), "");

    // an object nested at the reader's limit parses, one level more is refused before parsing
    // (brackets inside a string are not nesting)
    struct Case {
        std::string sBody;
        bool bValid;
    };
    // The outer object counts as a level too: 3 arrays make a depth of 4, which is the limit
    // passed below, and 4 arrays make 5.
    const auto nested = [](int iArrays) {
        return R"({"a":)" + std::string(iArrays, '[') + std::string(iArrays, ']') + "}";
    };
    const Case nestingCases[] = {
        {nested(3), true},
        {nested(4), false},
        {R"({"a":")" + std::string(10, '{') + R"("})", true},
    };
    for (const Case& c : nestingCases) {
        nlohmann::json out;
        // Cleared on each pass, since a successful parse is expected to leave the text empty and
        // an earlier message would spoil the comparison.
        sError.clear();
        EXPECT_EQ(ParseReplyObject(c.sBody, 4, out, sError), c.bValid) << c.sBody;
        // The too-deep body is valid JSON, so this exact message shows that the depth check
        // refused it and not the parser.
        EXPECT_EQ(sError, c.bValid ? "" : "reply nested too deeply") << c.sBody;
    }
}

TEST(PlatformReplies, NameRules)
{
    struct Case {
        const char* pName;
        bool bUser;
        bool bStat;
        bool bFile;
    };
    // One name is run through all three rules, which differ: stat names refuse lowercase, file
    // names refuse a leading dot that user names allow, and none of them takes a slash, a space, a
    // question mark or an empty name.
    const Case cases[] = {
        {"alice", true, false, true},
        {"ACHIEVEMENT_SWEDEN", true, true, true},
        {"a.b-c_d", true, false, true},
        {".hidden", true, false, false},
        {"../x", false, false, false},
        {"a b", false, false, false},
        {"", false, false, false},
        {"x?y", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUserName(c.pName), c.bUser) << c.pName;
        EXPECT_EQ(IsValidStatName(c.pName), c.bStat) << c.pName;
        EXPECT_EQ(IsValidFileName(c.pName), c.bFile) << c.pName;
    }
    // The lengths on both sides of each limit: 32 characters for a user name, 64 for a file name.
    EXPECT_TRUE(IsValidUserName(std::string(32, 'a')));
    EXPECT_FALSE(IsValidUserName(std::string(33, 'a')));
    EXPECT_TRUE(IsValidFileName(std::string(64, 'a')));
    EXPECT_FALSE(IsValidFileName(std::string(65, 'a')));
}

} // namespace
