/*
 * Checks the list of boards a server makes when it starts, first as text and then by its effect on
 * a database. Two tests run ReadBoardSeed alone: success replaces the caller's list, while failure
 * leaves it untouched and gives a message. The last test skips the reader, puts names directly
 * into the server options and asks running servers how their boards sort.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "services/platformd/PlatformBoardRequests.h"
#include "services/platformd/PlatformBoardSeed.h"
#include "services/platformd/PlatformServer.h"
#include "PlatformdFixture.h"

using namespace QorPlatformd;

TEST(PlatformBoardSeed, ReadsOneNamePerLineWithComments)
{
    struct Case {
        const char* pWhat;
        std::string sText;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"plain", "RALLY_MC_SS1\nRALLY_MC_SS2\n", {"RALLY_MC_SS1", "RALLY_MC_SS2"}},
        {"comments, blanks, CRLF and no last newline", "# boards\r\n\r\n  RALLY_MC_SS1 # first\r\n\tB_2",
         {"RALLY_MC_SS1", "B_2"}},
        {"a repeat counts once", "A\nB\nA\n", {"A", "B"}},
        {"empty", "", {}},
        {"comments only", "# nothing\n#\n", {}},
        {"128 characters", std::string(128, 'x'), {std::string(128, 'x')}},
    };
    for (const Case& c : cases) {
        // The stale entry proves that a successful read replaces the list; without it, the rows
        // that expect no names would pass even if nothing was cleared.
        std::vector<std::string> names = {"left over"};
        std::string sError;
        EXPECT_TRUE(ReadBoardSeed(c.sText, names, sError)) << c.pWhat << ": " << sError;
        EXPECT_EQ(names, c.expected) << c.pWhat;
    }
}

TEST(PlatformBoardSeed, ABadLineIsNamedAndNothingIsRead)
{
    std::string sMany;
    // The names must differ, since a repeat counts once: 257 distinct ones go one over the limit
    // of 256.
    for (int i = 1; i <= 257; ++i)
        sMany += "BOARD_" + std::to_string(i) + "\n";
    struct Case {
        const char* pWhat;
        std::string sText;
        const char* pError; // start of the message
    };
    // Lines count from 1, and the control byte appears as ? in the message. The oversized text is
    // a single comment, so only its length can refuse it, and its message names no line.
    const Case cases[] = {
        {"space inside", "A\nRALLY MC\n", "line 2: \"RALLY MC\" is not a board name"},
        {"punctuation", "A-B\n", "line 1: \"A-B\" is not a board name"},
        {"129 characters", std::string(129, 'x'), "line 1: "},
        {"a control byte", std::string("A\x01\n", 3), "line 1: \"A?\" is not a board name"},
        {"257 boards", sMany, "line 257: more than 256 boards"},
        {"over the size", std::string(kMaxBoardSeedBytes + 1, '#'), "over 65536 bytes"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = {"kept"};
        std::string sError;
        EXPECT_FALSE(ReadBoardSeed(c.sText, names, sError)) << c.pWhat;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(sError.rfind(c.pError, 0), 0u) << c.pWhat << ": " << sError;
        EXPECT_EQ(names, std::vector<std::string>{"kept"}) << c.pWhat;
    }
}

// The seed makes missing boards ascending (times) and leaves an existing board as it is.
TEST_F(PlatformdFixture, SeedBoardsAreMadeAscendingOnceAndABadNameStopsTheStart)
{
    ServerOptions options;
    options.sDbPath = ::testing::TempDir() + "seed_boards.sqlite";
    // A file left by an interrupted run could already hold SS_A, and the first round would then
    // not show the seed making it.
    std::remove(options.sDbPath.c_str());
    // SS_B exists before any seed, descending
    StartServer(options);
    ASSERT_FALSE(m_pServer->MakeBoard("SS_B", false).empty());
    options.asSeedBoards = {"SS_A", "SS_B"};
    // Round one creates SS_A; round two finds both boards present and must still start with their
    // sort orders unchanged.
    for (int iRound = 0; iRound < 2; ++iRound) { // twice over the same database
        StartServer(options);
        const std::string sAlice = SignIn("alice").sTicket;
        const PlatformdReply a = Call("POST", "/v1/leaderboards/find", sAlice, nlohmann::json{{"name", "SS_A"}});
        ASSERT_EQ(a.iStatus, 200) << a.sBody;
        EXPECT_EQ(a.json["sort"], "ascending");
        const PlatformdReply b = Call("POST", "/v1/leaderboards/find", sAlice, nlohmann::json{{"name", "SS_B"}});
        EXPECT_EQ(b.json["sort"], "descending") << "an existing board is left as it is";
        // Looking up a board that was never seeded does not create it.
        EXPECT_EQ(Call("POST", "/v1/leaderboards/find", sAlice, nlohmann::json{{"name", "SS_C"}}).iStatus, 404);
    }

    ServerOptions bad = options;
    bad.asSeedBoards = {"SS_A", "not a name"};
    PlatformServer refused(bad);
    EXPECT_FALSE(refused.Start());
    EXPECT_NE(refused.GetLastError().find("cannot make the board"), std::string::npos) << refused.GetLastError();
    // The fixture's server still uses this database, so it is stopped before the file is removed.
    m_pServer.reset();
    std::remove(options.sDbPath.c_str());
}
