// The LAN session's options and the player's name on the command line: what each takes,
// what it refuses, and that the LAN options need a LAN session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/EngineCommandLine.h"

using namespace Brenmor::Game;

namespace {

// Runs Parse on a list that holds just the options; Parse's result is returned and its message, if
// it refuses, is left in sError.
bool ParseArgs(std::vector<const char*> args, EngineCommandLine& line, std::string& sError)
{
    // The program name takes index 0, as in a real argv, so the first option lands at index 1. The
    // list was passed by value, so the caller's own vector keeps its contents.
    args.insert(args.begin(), "qor");
    return line.Parse(static_cast<int>(args.size()), args.data(), sError);
}

} // namespace

// One unrelated option is passed, so the line has been through a real parse and the LAN fields
// still hold their defaults.
TEST(EngineCommandLineLan, DefaultsWithoutTheOptions)
{
    EngineCommandLine line;
    std::string sError;
    ASSERT_TRUE(ParseArgs({"--frames", "3"}, line, sError)) << sError;
    EXPECT_EQ(line.eLanMode, EngineCommandLine::LanMode::None);
    // Both ends belong to the range: 60000 to 60015 is 16 ports.
    EXPECT_EQ(line.uLanPortFirst, 60000);
    EXPECT_EQ(line.uLanPortLast, 60015);
    EXPECT_EQ(line.sLanAddress, "255.255.255.255");
    EXPECT_FALSE(line.bLanAutoReady);
    EXPECT_FALSE(line.bSpectate);
    EXPECT_EQ(line.uLanPlayers, 2u);
    EXPECT_EQ(line.uLanSpeed, 1u);
    EXPECT_EQ(line.sPlayerName, "");
}

// The two switches, --lan-auto-ready and --spectate, take no value. The first stands in the middle
// on purpose to be followed by another option: if it swallowed --lan-players, the count would not
// come out as 3.
TEST(EngineCommandLineLan, TakesEveryOption)
{
    EngineCommandLine line;
    std::string sError;
    ASSERT_TRUE(ParseArgs({"--lan", "join", "--lan-ports", "61000-61003", "--lan-address", "127.0.0.1",
                           "--lan-auto-ready", "--lan-players", "3", "--lan-speed", "10", "--player", "Ana Söderberg",
                           "--spectate"},
                          line, sError))
        << sError;
    EXPECT_EQ(line.eLanMode, EngineCommandLine::LanMode::Join);
    EXPECT_EQ(line.uLanPortFirst, 61000);
    EXPECT_EQ(line.uLanPortLast, 61003);
    EXPECT_EQ(line.sLanAddress, "127.0.0.1");
    EXPECT_TRUE(line.bLanAutoReady);
    EXPECT_TRUE(line.bSpectate);
    EXPECT_EQ(line.uLanPlayers, 3u);
    EXPECT_EQ(line.uLanSpeed, 10u);
    EXPECT_EQ(line.sPlayerName, "Ana Söderberg");

    // A fresh object, so Host cannot be mixed up with the Join left in the first one.
    EngineCommandLine host;
    ASSERT_TRUE(ParseArgs({"--lan", "host"}, host, sError)) << sError;
    EXPECT_EQ(host.eLanMode, EngineCommandLine::LanMode::Host);
}

// Parse itself refuses these values, before Check is ever called. The lower part of the test then
// takes the largest values that still pass.
TEST(EngineCommandLineLan, RefusesBadValues)
{
    struct Case {
        std::vector<const char*> args;
        // Part of the message is enough; the wording around it may change without breaking the
        // test.
        const char* pErrorHas;
    };
    // One character more than the longest name taken below. The string must outlive the cases,
    // which keep only its c_str pointer.
    const std::string sLong(33, 'x');
    // The port cases cover a reversed range, port 0, too many ports, a single number, an end above
    // 65535 and text. The width counts both ends, so 60000-60064 is 65 ports, one more than the 64
    // that pass below.
    const Case cases[] = {
        {{"--lan", "server"}, "--lan takes host or join"},
        {{"--lan"}, "missing value after --lan"},
        {{"--lan-ports", "60010-60000"}, "bad port range"},
        {{"--lan-ports", "0-15"}, "bad port range"},
        {{"--lan-ports", "60000-60064"}, "bad port range"}, // 65 ports
        {{"--lan-ports", "60000"}, "bad port range"},
        {{"--lan-ports", "60000-70000"}, "bad port range"},
        {{"--lan-ports", "a-b"}, "bad port range"},
        {{"--lan-address", "localhost"}, "bad LAN address"},
        {{"--lan-address", "256.0.0.1"}, "bad LAN address"},
        {{"--lan-players", "0"}, "bad player count"},
        {{"--lan-players", "9"}, "bad player count"},
        {{"--lan-speed", "0"}, "bad LAN speed"},
        {{"--lan-speed", "101"}, "bad LAN speed"},
        {{"--player", ""}, "bad player name"},
        {{"--player", sLong.c_str()}, "bad player name"},
        {{"--player", "tab\there"}, "bad player name"},
        {{"--player", "\xC3"}, "bad player name"}, // cut UTF-8
    };
    for (const Case& c : cases) {
        // A new line and message for each case, so an error left by one case cannot satisfy the
        // next.
        EngineCommandLine line;
        std::string sError;
        // "--lan" stands alone in one case, so the second argument is printed only if there is
        // one.
        EXPECT_FALSE(ParseArgs(c.args, line, sError)) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_NE(sError.find(c.pErrorHas), std::string::npos) << sError;
    }
    // the edges that are fine
    EngineCommandLine line;
    std::string sError;
    const std::string sLongest(32, 'x');
    // The upper limits together: 65472-65535 is 64 ports and ends at the highest port number, with
    // 8 players, speed 100 and a name of 32 characters. --lan comes last, which shows that the LAN
    // options may stand before it.
    EXPECT_TRUE(ParseArgs({"--lan-ports", "65472-65535", "--lan-players", "8", "--lan-speed", "100", "--player",
                           sLongest.c_str(), "--lan", "host"},
                          line, sError))
        << sError;
}

// Parse takes these options on their own, since --lan could still follow; the refusal comes from
// Check, which sees the finished line.
TEST(EngineCommandLineLan, LanOptionsNeedALanSession)
{
    const std::string sData = std::string(QOR_SOURCE_DIR) + "/data";
    // The loop variable is a copy, because the folder options are added to it below. Those
    // pointers lead into sData, which is declared outside the loop and so outlives them.
    for (std::vector<const char*> args : {std::vector<const char*>{"--lan-auto-ready"},
                                          std::vector<const char*>{"--lan-address", "127.0.0.1"},
                                          std::vector<const char*>{"--lan-speed", "4"}}) {
        EngineCommandLine line;
        std::string sError;
        // Both folders are given, so that Check has nothing to refuse but the missing session.
        args.insert(args.end(), {"--data", sData.c_str(), "--user", "/tmp"});
        ASSERT_TRUE(ParseArgs(args, line, sError)) << sError;
        EXPECT_EQ(line.Check(sError), EXIT_STATUS_USAGE) << args[0];
        EXPECT_TRUE(sError.find("need") != std::string::npos && sError.find("--lan") != std::string::npos) << sError;
        // Only the mode changes on the same object. If Check now passes, the missing session was
        // its sole objection.
        line.eLanMode = EngineCommandLine::LanMode::Host;
        EXPECT_EQ(line.Check(sError), EXIT_STATUS_OK) << args[0] << ": " << sError;
    }
}

// The ports are the game's, not one session's: a room opened from the menus binds them too,
// so a player whose port is taken can move it without --lan or --online.
TEST(EngineCommandLineLan, LanPortsStandAlone)
{
    // Check wants a data folder that exists and is not empty, so the source tree's own is used.
    const std::string sData = std::string(QOR_SOURCE_DIR) + "/data";
    EngineCommandLine line;
    std::string sError;
    ASSERT_TRUE(ParseArgs({"--lan-ports", "61000-61001", "--data", sData.c_str(), "--user", "/tmp"}, line, sError))
        << sError;
    EXPECT_EQ(line.Check(sError), EXIT_STATUS_OK) << sError;
    EXPECT_EQ(line.uLanPortFirst, 61000);
    EXPECT_EQ(line.uLanPortLast, 61001);
}

// A spectator's place is taken by a game that gets ready on its own; nothing else would
// press the lobby's buttons for it.
TEST(EngineCommandLineLan, SpectateNeedsAutoReady)
{
    // --lan join is given, so the rule that LAN options need a session is met and only the rule
    // for --spectate is left to fail.
    const std::string sData = std::string(QOR_SOURCE_DIR) + "/data";
    EngineCommandLine line;
    std::string sError;
    ASSERT_TRUE(ParseArgs({"--lan", "join", "--spectate", "--data", sData.c_str(), "--user", "/tmp"}, line, sError))
        << sError;
    EXPECT_EQ(line.Check(sError), EXIT_STATUS_USAGE);
    EXPECT_NE(sError.find("--spectate needs --auto-ready"), std::string::npos) << sError;
    // The message names --auto-ready, but this one field is set by both --lan-auto-ready and
    // --auto-ready, so either satisfies the rule.
    line.bLanAutoReady = true;
    EXPECT_EQ(line.Check(sError), EXIT_STATUS_OK) << sError;
}

TEST(EngineCommandLineLan, HelpListsTheOptions)
{
    const std::string sUsage = EngineCommandLine::Usage();
    // Some options are looked up with their value: a bare "--lan" would also be found inside
    // "--lan-ports", and "--player" inside "--players", so the test would pass without them.
    for (const char* pOption : {"--player NAME", "--lan host|join", "--lan-ports", "--lan-address", "--lan-players",
                                "--lan-auto-ready", "--lan-speed", "--spectate"})
        EXPECT_NE(sUsage.find(pOption), std::string::npos) << pOption;
}
