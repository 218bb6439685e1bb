// The platform service's and the online session's options: what each takes, what it
// refuses, and which need the platform's address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/EngineCommandLine.h"

using namespace Brenmor::Game;

namespace {

// Puts the program name in front of the options, where argv has it, and parses. The list is a
// copy, so callers can go on using theirs.
bool ParseArgs(std::vector<const char*> args, EngineCommandLine& line, std::string& sError)
{
    args.insert(args.begin(), "qor");
    return line.Parse(static_cast<int>(args.size()), args.data(), sError);
}

// Takes the options through both stages, Parse and then Check, and returns Check's status. If
// Parse refuses, it returns -1 with Parse's message in sError, and Check does not run on a
// half-filled line.
int CheckArgs(std::vector<const char*> args, std::string& sError)
{
    // Static, so the string is built on the first call and the pointer taken from it below stays
    // valid between calls.
    static const std::string sData = std::string(QOR_SOURCE_DIR) + "/data";
    // With both folders supplied here, a test that expects a refusal gets it for its own options
    // and not for a missing folder.
    args.insert(args.end(), {"--data", sData.c_str(), "--user", "/tmp"});
    EngineCommandLine line;
    if (!ParseArgs(args, line, sError))
        return -1;
    return line.Check(sError);
}

} // namespace

// --auto-ready, --players and --speed fill the same fields as --lan-auto-ready, --lan-players and
// --lan-speed, which is why the LAN names turn up in the checks of an online session.
TEST(EngineCommandLineOnline, TakesEveryOption)
{
    EngineCommandLine line;
    std::string sError;
    ASSERT_TRUE(ParseArgs({"--online", "private", "--platform", "http://127.0.0.1:27080", "--platform-user", "alice_1",
                           "--country", "FR", "--invite", "bruno", "--invite", "carla.b", "--accept-invitations",
                           "--auto-ready", "--players", "3", "--speed", "10"},
                          line, sError))
        << sError;
    EXPECT_EQ(line.eOnlineMode, EngineCommandLine::OnlineMode::Private);
    EXPECT_EQ(line.sPlatformUrl, "http://127.0.0.1:27080");
    EXPECT_EQ(line.sPlatformUser, "alice_1");
    EXPECT_EQ(line.sCountry, "FR");
    // A repeated --invite adds to the list and does not replace the earlier name; the order of the
    // command line is kept.
    EXPECT_EQ(line.asInvite, (std::vector<std::string>{"bruno", "carla.b"}));
    EXPECT_TRUE(line.bAcceptInvitations);
    EXPECT_TRUE(line.bLanAutoReady);
    EXPECT_EQ(line.uLanPlayers, 3u);
    EXPECT_EQ(line.uLanSpeed, 10u);
    // The pairs deduce a plain const char* for the name, so "create" and "quick" have one common
    // type despite their different lengths, as the braced list requires.
    for (const auto& [pMode, eMode] : {std::pair{"create", EngineCommandLine::OnlineMode::Create},
                                       std::pair{"quick", EngineCommandLine::OnlineMode::Quick}}) {
        EngineCommandLine other;
        ASSERT_TRUE(ParseArgs({"--online", pMode}, other, sError)) << sError;
        EXPECT_EQ(other.eOnlineMode, eMode) << pMode;
    }
}

TEST(EngineCommandLineOnline, RefusesBadValues)
{
    struct Case {
        std::vector<const char*> args;
        const char* pErrorHas;
    };
    // Each case has an option and a value, so the loop may print args[1] without asking for the
    // size. For the country both the case and the length count: "fr" and "FRA" fail, while "FR"
    // passes in the test above.
    const std::vector<Case> cases = {
        {{"--online", "host"}, "--online takes create, private or quick"},
        {{"--platform", "127.0.0.1:27080"}, "bad platform address"},
        {{"--platform", "ftp://127.0.0.1:21"}, "bad platform address"},
        {{"--platform", "http://127.0.0.1"}, "bad platform address"},     // no port
        {{"--platform", "http://127.0.0.1:0"}, "bad platform address"},
        {{"--platform", "http://127.0.0.1:70000"}, "bad platform address"},
        {{"--platform", "http://a b:80"}, "bad platform address"},
        {{"--platform", "https://127.0.0.1:443"}, "bad platform address"}, // the local service speaks plain HTTP
        {{"--platform", "http://127.0.0.1:80/v1"}, "bad platform address"},
        {{"--platform-user", ""}, "bad user name"},
        {{"--platform-user", "alice'; DROP TABLE users;--"}, "bad user name"},
        {{"--invite", "../etc"}, "bad user name"},
        {{"--country", "fr"}, "bad country"},
        {{"--country", "FRA"}, "bad country"},
    };
    for (const Case& c : cases) {
        EngineCommandLine line;
        std::string sError;
        EXPECT_FALSE(ParseArgs(c.args, line, sError)) << c.args[0] << " " << c.args[1];
        EXPECT_NE(sError.find(c.pErrorHas), std::string::npos) << sError;
    }
    // 33 characters is one too many; 7 invitations fill a room of 8, an eighth is refused
    EngineCommandLine line;
    std::string sError;
    const std::string sLong(33, 'x');
    EXPECT_FALSE(ParseArgs({"--platform-user", sLong.c_str()}, line, sError));
    // Dropping one of the 33 characters leaves 32, the longest name that passes. The temporary
    // string lives until Parse has returned, so its pointer holds long enough.
    EXPECT_TRUE(ParseArgs({"--platform-user", sLong.substr(1).c_str()}, line, sError)) << sError;
    std::vector<const char*> invites;
    // The same name eight times: repeats are not what is refused, the count is, as the "at most 7"
    // in the message shows.
    for (int i = 0; i < 8; ++i)
        invites.insert(invites.end(), {"--invite", "bruno"});
    EngineCommandLine full;
    EXPECT_FALSE(ParseArgs(invites, full, sError));
    EXPECT_NE(sError.find("at most 7"), std::string::npos) << sError;
}

// Each option is checked twice, first alone and then with --platform added. The second pass shows
// that the address was the only thing missing.
TEST(EngineCommandLineOnline, OnlineOptionsNeedThePlatform)
{
    std::string sError;
    for (std::vector<const char*> args :
         {std::vector<const char*>{"--online", "create"}, std::vector<const char*>{"--invite", "bruno"},
          std::vector<const char*>{"--accept-invitations"}, std::vector<const char*>{"--platform-user", "alice"},
          std::vector<const char*>{"--country", "FR"}, std::vector<const char*>{"--join-lobby", "42"}}) {
        EXPECT_EQ(CheckArgs(args, sError), EXIT_STATUS_USAGE) << args[0];
        EXPECT_NE(sError.find("need --platform"), std::string::npos) << sError;
        // CheckArgs added the folders to its own copy, so args still holds just the option here
        // and the folders are not given twice.
        args.insert(args.end(), {"--platform", "http://127.0.0.1:27080"});
        EXPECT_EQ(CheckArgs(args, sError), EXIT_STATUS_OK) << args[0] << ": " << sError;
    }
    // the session options serve an online session as they serve a LAN one
    EXPECT_EQ(CheckArgs({"--auto-ready", "--online", "quick", "--platform", "http://127.0.0.1:1"}, sError), EXIT_STATUS_OK)
        << sError;
    // Without a LAN or an online session there is nothing to get ready for, so the option is
    // refused on its own.
    EXPECT_EQ(CheckArgs({"--auto-ready"}, sError), EXIT_STATUS_USAGE);
    // The platform address is given, so the clash between the two kinds of session is what remains
    // to be reported.
    EXPECT_EQ(CheckArgs({"--lan", "host", "--online", "create", "--platform", "http://127.0.0.1:1"}, sError),
              EXIT_STATUS_USAGE);
    EXPECT_NE(sError.find("cannot be used together"), std::string::npos) << sError;
}

TEST(EngineCommandLineOnline, JoinLobbyTakesARoomNumberOf64Bits)
{
    struct Case {
        const char* pValue;
        // Zero can mean "refused" because no accepted value is zero: "0" and "00" are refused as
        // well.
        uint64_t uExpected; // 0: refused
    };
    // The two overlong numbers catch different mistakes. Cut to 64 bits, 18446744073709551616
    // becomes 0 and would be refused by the zero rule anyway, but 99999999999999999999 becomes
    // 7766279631452241919, which only a real overflow test refuses. Signs, a leading space, a
    // hexadecimal prefix and trailing letters are refused too, so the value must be decimal digits
    // from end to end.
    const Case cases[] = {
        {"1", 1},
        {"109775241058543776", 109775241058543776ull}, // a platform room id, above 32 bits
        {"18446744073709551615", 18446744073709551615ull}, // the largest 64-bit number
        {"18446744073709551616", 0},                        // one more
        {"99999999999999999999", 0},
        {"0", 0},  // the platform's "no room"
        {"00", 0},
        {"-1", 0},
        {"-42", 0},
        {"+42", 0},
        {"42x", 0},
        {"0x2A", 0},
        {" 42", 0},
        {"room", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        EngineCommandLine line;
        std::string sError;
        const bool bTaken = ParseArgs({"--join-lobby", c.pValue}, line, sError);
        EXPECT_EQ(bTaken, c.uExpected != 0) << '"' << c.pValue << '"';
        // Checked for refused values as well: uJoinLobby must still be 0 after a failed parse,
        // with no partly read number such as the 42 of "42x" left behind.
        EXPECT_EQ(line.uJoinLobby, c.uExpected) << '"' << c.pValue << '"';
        // The message repeats the value as it was typed.
        if (!bTaken)
            EXPECT_NE(sError.find("bad lobby id: " + std::string(c.pValue)), std::string::npos) << sError;
    }
    EngineCommandLine line;
    std::string sError;
    // No value at all is a different error from an empty one, which the table above has as a bad
    // id.
    EXPECT_FALSE(ParseArgs({"--join-lobby"}, line, sError));
    EXPECT_NE(sError.find("missing value after --join-lobby"), std::string::npos) << sError;
    // the option is the help's too
    EXPECT_NE(std::string(EngineCommandLine::Usage()).find("--join-lobby ID"), std::string::npos);
}
