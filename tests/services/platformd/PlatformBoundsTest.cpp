// What one client can make the platform service hold or send: one byte range per request, new
// accounts per address, a ghost's bytes kept once however many boards hold it, and one
// service per port.
#include <unistd.h>

#include <filesystem>

#include "PlatformdFixture.h"

namespace {

class Bounds : public PlatformdFixture {
protected:
    // The service's workers write into this fixture's log: they stop before the log goes.
    void TearDown() override { m_pServer.reset(); }
    PlatformdReply Put(const PlatformdPlayer& who, const std::string& sName, const std::string& bytes)
    {
        return Call("PUT", "/v1/users/" + who.sId + "/files/" + sName, who.sTicket, bytes, "application/octet-stream");
    }
    PlatformdReply SignInAs(const std::string& sName)
    {
        return Call("POST", "/v1/signin", "", nlohmann::json{{"user", sName}, {"secret", SecretOf(sName)}});
    }
    std::string Logged()
    {
        std::lock_guard lock(m_logMutex);
        return m_sLog;
    }
    void LogInto(QorPlatformd::ServerOptions& options)
    {
        options.fnLog = [this](const std::string& sLine) {
            std::lock_guard lock(m_logMutex);
            m_sLog += sLine + "\n";
        };
    }
    std::mutex m_logMutex;
    std::string m_sLog;
};

// A request for many byte ranges of a file would be answered with a copy of the file per range
// (400 ranges of 1 MiB: a 419 MB reply): it is refused, and one range is served.
TEST_F(Bounds, ManyByteRangesAreRefusedAndOneIsServed)
{
    QorPlatformd::ServerOptions options;
    LogInto(options);
    StartServer(options);
    const PlatformdPlayer alice = SignIn("alice");
    const std::string sFile(256 * 1024, 'f');
    ASSERT_EQ(Put(alice, "cloud.sav", sFile).iStatus, 200);
    std::string sMany = "bytes=0-";
    for (int i = 1; i < 400; ++i)
        sMany += ",0-";
    struct Case {
        std::string sRange;
        int iStatus;
        size_t uBody;
    };
    const Case kCases[] = {{sMany, 416, 0}, {"bytes=0-9,20-29", 416, 0}, {"bytes=0-9", 206, 10}, {"", 200, sFile.size()}};
    httplib::Client client("127.0.0.1", m_pServer->GetPort());
    for (const Case& c : kCases) {
        httplib::Headers headers = {{"Authorization", "Bearer " + alice.sTicket}};
        if (!c.sRange.empty())
            headers.emplace("Range", c.sRange);
        const auto reply = client.Get(("/v1/users/" + alice.sId + "/files/cloud.sav").c_str(), headers);
        ASSERT_TRUE(reply) << c.sRange.substr(0, 20);
        EXPECT_EQ(reply->status, c.iStatus) << c.sRange.substr(0, 20);
        EXPECT_EQ(reply->body.size(), c.uBody) << c.sRange.substr(0, 20);
    }
    EXPECT_NE(Logged().find("qor-platformd: /v1/users/" + alice.sId + "/files/cloud.sav refused: 400 byte ranges asked, "
                            "one at most is served"),
              std::string::npos)
        << Logged();
}

// New names signed in from one address within a minute are capped; known names always sign in.
TEST_F(Bounds, NewAccountsPerAddressAreCappedPerMinute)
{
    QorPlatformd::ServerOptions options;
    options.uNewAccountsPerMinute = 3;
    LogInto(options);
    StartServer(options);
    struct Step {
        int64_t iAdvance;
        const char* pName;
        int iStatus;
    };
    const Step kSteps[] = {
        {0, "ann", 200},  {0, "bob", 200}, {0, "cat", 200},
        {0, "dan", 429},  // a fourth new name within the minute
        {0, "ann", 200},  // a known name is no new account
        {59, "dan", 429}, // the minute is not over
        {1, "dan", 200},  // it is
        {0, "eve", 200},  {0, "fay", 200}, {0, "gus", 429},
    };
    for (const Step& step : kSteps) {
        AdvanceSeconds(step.iAdvance);
        const PlatformdReply reply = SignInAs(step.pName);
        EXPECT_EQ(reply.iStatus, step.iStatus) << step.pName << " at +" << (m_iNowMs - kStartMs) / 1000 << ": "
                                               << reply.sBody;
        if (step.iStatus == 429) {
            EXPECT_EQ(reply.Error(), "too_many_accounts");
        }
    }
    EXPECT_EQ(Call("GET", "/v1/users?name=gus", SignIn("ann").sTicket).iStatus, 404) << "a refused name was made";
    EXPECT_NE(Logged().find("qor-platformd: sign-in of a new name refused: 127.0.0.1 made 3 new accounts within the last "
                            "minute"),
              std::string::npos)
        << Logged();
}

// A ghost shared by many boards is one file's bytes in the database, however many boards hold
// it; it reads back from each, counts once against the quota, and a replaced ghost's bytes go.
TEST_F(Bounds, AGhostOnManyBoardsIsStoredOnce)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qor_platformd_bounds_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string sDb = (dir / "platform.sqlite").string();
    QorPlatformd::ServerOptions options;
    options.sDbPath = sDb;
    StartServer(options);
    auto bytesOnDisk = [&] {
        uintmax_t uTotal = 0;
        for (const char* pSuffix : {"", "-wal"}) {
            std::error_code ec;
            const uintmax_t uSize = std::filesystem::file_size(sDb + pSuffix, ec);
            uTotal += ec ? 0 : uSize;
        }
        return uTotal;
    };
    constexpr int kBoards = 60;
    const PlatformdPlayer alice = SignIn("alice"), bob = SignIn("bob");
    std::string sGhost(256 * 1024, 'g');
    for (size_t i = 0; i < sGhost.size(); ++i)
        sGhost[i] = static_cast<char>((i * 2654435761u) >> 13); // no page compresses or repeats
    ASSERT_EQ(Put(alice, "SavedData.bat", sGhost).iStatus, 200);
    std::vector<std::string> files;
    for (int i = 0; i < kBoards; ++i) {
        const std::string sBoard = m_pServer->MakeBoard("Stage_" + std::to_string(i), true);
        ASSERT_FALSE(sBoard.empty());
        for (const PlatformdPlayer* pWho : {&alice, &bob}) {
            ASSERT_EQ(Call("POST", "/v1/leaderboards/" + sBoard + "/scores", pWho->sTicket,
                           nlohmann::json{{"score", 90000 + i}, {"method", "keep_best"}}).iStatus, 200);
            // bob attaches the same bytes he downloaded: one copy for both players
            const PlatformdReply attach = Call("PUT", "/v1/leaderboards/" + sBoard + "/entries/me/file", pWho->sTicket,
                                               sGhost, "application/octet-stream");
            ASSERT_EQ(attach.iStatus, 200) << i << " " << attach.sBody;
            files.push_back(attach.json["file_id"]);
        }
    }
    // the database as it stays once the service stops (its log folded in): the remote file,
    // one more copy of the ghost and the boards' rows, never a copy per board (120 x 256 KiB)
    m_pServer.reset();
    const uintmax_t uStored = bytesOnDisk();
    EXPECT_LT(uStored, 4 * sGhost.size()) << "the database holds " << uStored << " bytes after " << kBoards << " boards";
    StartServer(options); // the same database: the players' tickets hold
    for (size_t i = 0; i < files.size(); i += 17) {
        const PlatformdReply read = Call("GET", "/v1/leaderboard-files/" + files[i], bob.sTicket);
        ASSERT_EQ(read.iStatus, 200) << i;
        EXPECT_TRUE(read.sBody == sGhost) << i;
    }
    // alice's quota: the remote file once; bob's: the ghost once, not once per board
    EXPECT_EQ(Call("GET", "/v1/users/" + alice.sId + "/quota", alice.sTicket).json["available"],
              QorPlatformd::kDefaultQuota - sGhost.size());
    EXPECT_EQ(Call("GET", "/v1/users/" + bob.sId + "/quota", bob.sTicket).json["available"],
              QorPlatformd::kDefaultQuota - sGhost.size());
    // a new ghost on one board: that board reads the new bytes, the others still the old ones
    const std::string sFirstBoard = Call("POST", "/v1/leaderboards/find", bob.sTicket,
                                         nlohmann::json{{"name", "Stage_0"}}).json["leaderboard_id"];
    const std::string sBetter(1000, 'b');
    const PlatformdReply replaced = Call("PUT", "/v1/leaderboards/" + sFirstBoard + "/entries/me/file", bob.sTicket,
                                         sBetter, "application/octet-stream");
    ASSERT_EQ(replaced.iStatus, 200) << replaced.sBody;
    EXPECT_EQ(Call("GET", "/v1/leaderboard-files/" + replaced.json["file_id"].get<std::string>(), bob.sTicket).sBody,
              sBetter);
    EXPECT_EQ(Call("GET", "/v1/leaderboard-files/" + files[1], bob.sTicket).iStatus, 404) << "bob's replaced file";
    EXPECT_TRUE(Call("GET", "/v1/leaderboard-files/" + files[0], bob.sTicket).sBody == sGhost) << "alice's file";
    EXPECT_TRUE(Call("GET", "/v1/leaderboard-files/" + files[3], bob.sTicket).sBody == sGhost) << "bob's next board";
    m_pServer.reset();
    std::filesystem::remove_all(dir);
}

// A second service on a port another one holds does not start; the first keeps every request.
TEST_F(Bounds, ASecondServiceOnATakenPortDoesNotStart)
{
    QorPlatformd::ServerOptions options;
    options.iPort = m_pServer->GetPort();
    QorPlatformd::PlatformServer second(options);
    EXPECT_FALSE(second.Start());
    // the system's own reason, as the operator needs it
    EXPECT_EQ(second.GetLastError(), "cannot listen on 127.0.0.1:" + std::to_string(options.iPort) +
                                         ": Address already in use");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Call("GET", "/v1/health").iStatus, 200) << i;
}

} // namespace
