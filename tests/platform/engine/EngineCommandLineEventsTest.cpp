// The command line's web-service options: --events https://HOST[:PORT] and --ca-file FILE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/EngineCommandLine.h"

using Brenmor::Game::EngineCommandLine;

namespace {

// Puts a program name in front, since Parse receives its arguments in the form of argc and argv,
// where the first is not an option. The vector is taken by value, so the insertion does not reach
// the caller.
bool Parse(EngineCommandLine& line, std::vector<const char*> args, std::string& sError)
{
    args.insert(args.begin(), "qor");
    return line.Parse(static_cast<int>(args.size()), args.data(), sError);
}

TEST(EngineCommandLineEvents, OnlyAnHttpsHostWithAnOptionalPortIsAccepted)
{
    struct Case {
        const char* pUrl;
        bool bOk;
    };
    // Ports are tried just outside the valid range, 0 and 65536, as well as missing and doubled.
    // Even a lone trailing slash is refused, and the scheme must be in lower case.
    const Case kCases[] = {
        {"https://events.example.com", true}, {"https://127.0.0.1:27443", true}, {"https://a-b.c:1", true},
        {"http://127.0.0.1:27443", false},    {"https://", false},              {"https://h:0", false},
        {"https://h:65536", false},           {"https://h:", false},            {"https://h/", false},
        {"HTTPS://h", false},                 {"https://u@h", false},           {"https://h:80:81", false},
        {"events.example.com", false},
    };
    for (const Case& c : kCases) {
        EngineCommandLine line;
        std::string sError;
        EXPECT_EQ(Parse(line, {"--events", c.pUrl}, sError), c.bOk) << c.pUrl;
        if (c.bOk) {
            EXPECT_EQ(line.sEventsUrl, c.pUrl);
        } else {
            // A refused address must not be left in the field, even though Parse has already
            // failed.
            EXPECT_EQ(line.sEventsUrl, "");
            EXPECT_NE(sError.find("bad event server address"), std::string::npos) << sError;
        }
    }
}

TEST(EngineCommandLineEvents, TheCaFileMustBeAnExistingFile)
{
    EngineCommandLine line;
    std::string sError;
    ASSERT_TRUE(Parse(line, {"--data", "d", "--user", "u", "--ca-file", "/no/such/authority.pem"}, sError));
    // Parse merely records the path; whether the file exists is found out later by Check, which
    // returns the usage status and names the option with its path.
    EXPECT_EQ(line.sCaFile, "/no/such/authority.pem");
    EXPECT_EQ(line.Check(sError), Brenmor::Game::EXIT_STATUS_USAGE);
    EXPECT_NE(sError.find("--ca-file /no/such/authority.pem"), std::string::npos) << sError;

    EngineCommandLine missing;
    // As the last argument the option has no value to take, so this fails already in Parse.
    EXPECT_FALSE(Parse(missing, {"--ca-file"}, sError));
    EXPECT_NE(sError.find("missing value after --ca-file"), std::string::npos) << sError;
}

TEST(EngineCommandLineEvents, UsageNamesBothOptions)
{
    const std::string sUsage = EngineCommandLine::Usage();
    EXPECT_NE(sUsage.find("--events URL"), std::string::npos);
    EXPECT_NE(sUsage.find("--ca-file FILE"), std::string::npos);
}

} // namespace
