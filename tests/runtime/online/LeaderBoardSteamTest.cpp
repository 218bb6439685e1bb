// The leaderboard service against the platform service started in-process: every request
// runs its platform calls through the service's update and the client's callback pump.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformServiceFixture.h"
#include "runtime/online/LeaderBoardService.h"
#include "tests/support/WaitFor.h"

using namespace Brenmor::Game;
using PlatformTest::RawUser;

namespace {

// Board ids as the service is given them: 0 and 1 ascending boards made on the platform,
// 2 has no name, 3 names a board nobody made.
const char* const kNames[] = {"SS_A", "SS_B", nullptr, "SS_MISSING"};

class LeaderBoardSteamTest : public PlatformTest::PlatformServiceTest {
protected:
    void SetUp() override
    {
        PlatformServiceTest::SetUp();
        SignIn(Settings());
        m_uAlice = SteamUser()->GetSteamID().ConvertToUint64();
        // the boards are the service's own, made as its boards file makes them
        for (const char* pName : {"SS_A", "SS_B"}) {
            const std::string sId = m_pServer->MakeBoard(pName, true);
            ASSERT_FALSE(sId.empty()) << pName;
            m_aBoards.push_back(std::stoull(sId));
        }
        ASSERT_EQ(LeaderBoardService::Create(4, kNames), 0);
        m_pService = LeaderBoardService::s_pInstance;
        m_pService->SetGhostRankLimit(10);
    }
    void TearDown() override
    {
        if (LeaderBoardService::s_pInstance) {
            LeaderBoardService::s_pInstance->Destroy();
            delete LeaderBoardService::s_pInstance;
        }
        PlatformServiceTest::TearDown();
    }
    RawUser& Admin()
    {
        if (!m_pAdmin)
            m_pAdmin = std::make_unique<RawUser>(m_pServer->GetBaseUrl(), "boardmaker");
        return *m_pAdmin;
    }
    // Other players' times on a board (player0 gets the first).
    void AddOthers(int iBoard, const std::vector<int32_t>& aScores, const std::string& sPrefix = "player")
    {
        for (size_t i = 0; i < aScores.size(); ++i) {
            RawUser user(m_pServer->GetBaseUrl(), sPrefix + std::to_string(i));
            ASSERT_TRUE(user.IsSignedIn());
            ASSERT_EQ(user.Send("POST", Path(iBoard) + "/scores", {{"score", aScores[i]}}).first, 200);
        }
    }
    std::string Path(int iBoard) const { return "/v1/leaderboards/" + std::to_string(m_aBoards[iBoard]); }
    // The game's frame: the service's update, then the platform's callbacks.
    bool PumpUntilEnded(uint32_t uRequest, double dSeconds = 5.0)
    {
        return PlatformTest::PumpUntil(
            [&] {
                m_pService->Update(nullptr);
                const int32_t iStatus = m_pService->GetRequestState(uRequest).iStatus;
                return iStatus == LB_STATUS_OK || iStatus == LB_STATUS_ERROR;
            },
            dSeconds);
    }
    // A user's entry on a board as the service holds it (null json when it has none).
    nlohmann::json EntryOf(int iBoard, uint64_t uUser)
    {
        const auto [iStatus, j] = Admin().Send("GET", Path(iBoard) + "/entries?users=" + std::to_string(uUser));
        EXPECT_EQ(iStatus, 200);
        return j["entries"].empty() ? nlohmann::json() : j["entries"][0];
    }
    static LeaderBoardWriteRequest WriteOf(std::vector<std::pair<int32_t, int32_t>> aBoardScores, int32_t iGhostBoard,
                                           std::shared_ptr<const std::vector<uint8_t>> pGhost)
    {
        LeaderBoardWriteRequest request;
        for (const auto& [iBoard, iScore] : aBoardScores)
            request.aEntries.push_back({iBoard, {LeaderBoardColumn::Int32(iScore)}});
        request.iGhostBoardId = iGhostBoard;
        request.pGhost = std::move(pGhost);
        return request;
    }
    static std::shared_ptr<std::vector<uint8_t>> Ghost(size_t uSize)
    {
        auto pGhost = std::make_shared<std::vector<uint8_t>>(uSize);
        for (size_t i = 0; i < uSize; ++i)
            (*pGhost)[i] = static_cast<uint8_t>((i * 131 + 7) & 0xFF);
        return pGhost;
    }

    LeaderBoardService* m_pService = nullptr;
    std::unique_ptr<RawUser> m_pAdmin;
    std::vector<uint64_t> m_aBoards;
    uint64_t m_uAlice = 0;
};

} // namespace

TEST_F(LeaderBoardSteamTest, ScoreWriteWithItsGhostEndsWhenBothDidAndTheGhostComesBackByteForByte)
{
    std::shared_ptr<std::vector<uint8_t>> pGhost = Ghost(3000);
    const std::vector<uint8_t> sent = *pGhost;
    // the stage and the overall board; the ghost belongs to the stage (posted last)
    const uint32_t uWrite = m_pService->Write(WriteOf({{1, 500000}, {0, 91000}}, 0, pGhost));
    pGhost.reset(); // the caller's copy may go at once: the request holds its own
    ASSERT_NE(uWrite, 0u);
    ASSERT_TRUE(PumpUntilEnded(uWrite));
    const LeaderBoardRequestState state = m_pService->GetRequestState(uWrite);
    EXPECT_EQ(state.iStatus, LB_STATUS_OK);
    EXPECT_TRUE(state.bScoresWritten);
    EXPECT_EQ(state.iNewRank, 1);
    EXPECT_EQ(m_pService->GetLastUploadedRank(), 1);
    EXPECT_EQ(m_pService->GetWriteStatus(), LB_STATUS_OK);
    EXPECT_EQ(EntryOf(0, m_uAlice)["score"], 91000);
    EXPECT_FALSE(EntryOf(0, m_uAlice)["file_id"].is_null()) << "the ghost is attached to the stage entry";
    EXPECT_FALSE(EntryOf(1, m_uAlice)["file_id"].is_null()) << "and to the overall entry";

    const uint32_t uRead = m_pService->RetrieveGameData(0, m_uAlice, 1 << 20);
    ASSERT_TRUE(PumpUntilEnded(uRead));
    EXPECT_EQ(m_pService->GetRequestState(uRead).iStatus, LB_STATUS_OK);
    EXPECT_EQ(m_pService->TakeDownloadedGameData(uRead), sent);
    EXPECT_TRUE(m_pService->TakeDownloadedGameData(uRead).empty()) << "moved out once";

    // the ghost alone again: a new request, the scores untouched
    const uint32_t uResend = m_pService->ResendGameData();
    ASSERT_NE(uResend, 0u);
    EXPECT_NE(uResend, uWrite);
    ASSERT_TRUE(PumpUntilEnded(uResend));
    EXPECT_EQ(m_pService->GetRequestState(uResend).iStatus, LB_STATUS_OK);
    EXPECT_FALSE(m_pService->GetRequestState(uResend).bScoresWritten);
}

// A ghost follows a write whose ghost-board entry changed and ranks within the limit (10).
TEST_F(LeaderBoardSteamTest, GhostFollowsOnlyAChangedScoreWithinTheRankLimit)
{
    struct Case {
        const char* pWhat;
        int iOthersAhead; // players with a better time on board 0
        bool bWriteFirst; // the same time was written before (unchanged now)
        bool bGhostExpected;
    };
    const Case cases[] = {
        {"rank 10", 9, false, true},
        {"rank 11", 10, false, false},
        {"unchanged score at rank 1", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // a fresh board 0 each time: the platform keeps one entry per user
        TearDown();
        m_aBoards.clear();
        m_pAdmin.reset();
        SetUp();
        std::vector<int32_t> aAhead;
        for (int i = 0; i < c.iOthersAhead; ++i)
            aAhead.push_back(10000 + i);
        AddOthers(0, aAhead);
        if (c.bWriteFirst) {
            const uint32_t uFirst = m_pService->WriteScore(0, 0, {LeaderBoardColumn::Int32(90000)});
            ASSERT_TRUE(PumpUntilEnded(uFirst));
            ASSERT_EQ(m_pService->GetRequestState(uFirst).iStatus, LB_STATUS_OK);
        }
        const uint32_t uWrite = m_pService->Write(WriteOf({{0, 90000}}, 0, Ghost(100)));
        ASSERT_TRUE(PumpUntilEnded(uWrite));
        EXPECT_EQ(m_pService->GetRequestState(uWrite).iStatus, LB_STATUS_OK);
        EXPECT_EQ(m_pService->GetRequestState(uWrite).iNewRank, c.iOthersAhead + 1);
        EXPECT_EQ(!EntryOf(0, m_uAlice)["file_id"].is_null(), c.bGhostExpected);
    }
}

TEST_F(LeaderBoardSteamTest, AReadPushedAfterAWaitingWriteLeavesTheWriteToRun)
{
    // the worker is busy with a first read while the write and a second read are pushed
    const uint32_t uBusy = m_pService->RetrieveRange(0, 1, 10);
    ASSERT_TRUE(TestSupport::WaitFor([&] { return m_pService->GetCurrentTaskKind() == E_TASK_READ; }));
    const uint32_t uWrite = m_pService->WriteScore(0, 0, {LeaderBoardColumn::Int32(77000)});
    const uint32_t uRead = m_pService->RetrieveAroundUser(0, 10);
    ASSERT_TRUE(PumpUntilEnded(uRead));
    EXPECT_EQ(m_pService->GetRequestState(uBusy).iStatus, LB_STATUS_OK);
    EXPECT_EQ(m_pService->GetRequestState(uWrite).iStatus, LB_STATUS_OK);
    EXPECT_EQ(EntryOf(0, m_uAlice)["score"], 77000);
    // the write ran before the read: the read sees alice's new entry
    const LeaderBoardResults results = m_pService->GetResults();
    ASSERT_EQ(results.aRows.size(), 1u);
    EXPECT_TRUE(results.aRows[0].bLocal);
    EXPECT_EQ(results.aRows[0].aColumns[0].GetInt64(), 77000);
}

TEST_F(LeaderBoardSteamTest, ReadsPublishTheirWindowOfRows)
{
    // 15 other players ahead of alice and 14 behind: she is 16th of 30
    std::vector<int32_t> aScores;
    for (int i = 0; i < 29; ++i)
        aScores.push_back(i < 15 ? 10000 + i : 10100 + i);
    AddOthers(0, aScores);
    const uint32_t uWrite = m_pService->WriteScore(0, 0, {LeaderBoardColumn::Int32(10050)});
    ASSERT_TRUE(PumpUntilEnded(uWrite));
    ASSERT_EQ(m_pService->GetRequestState(uWrite).iNewRank, 16);

    struct Case {
        const char* pWhat;
        std::function<uint32_t()> fnRead;
        size_t uRows;
        int32_t iFirstRank;
        int32_t iLastRank;
        int32_t iTotal;
    };
    const Case cases[] = {
        // ten around the user: ranks R-5 to R+4
        {"around 10", [&] { return m_pService->RetrieveAroundUser(0, 10); }, 10, 11, 20, 30},
        // 25 asked: 20 published
        {"range 1-25", [&] { return m_pService->RetrieveRange(0, 1, 25); }, 20, 1, 20, 30},
        {"count 5 from the top", [&] { return m_pService->RetrieveCount(0, 5, false); }, 5, 1, 5, 30},
        {"count 5 from the end", [&] { return m_pService->RetrieveCount(0, 5, true); }, 5, 26, 30, 30},
        // friends: the platform's list is alice alone; positions 11-20 of it are empty
        {"friends 11-20", [&] { return m_pService->RetrieveFriendsRange(0, 11, 20); }, 0, 0, 0, 1},
        {"friends 1-10", [&] { return m_pService->RetrieveFriendsRange(0, 1, 10); }, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const uint32_t uRead = c.fnRead();
        ASSERT_TRUE(PumpUntilEnded(uRead));
        EXPECT_EQ(m_pService->GetRequestState(uRead).iStatus, LB_STATUS_OK);
        EXPECT_EQ(m_pService->GetReadStatus(), LB_STATUS_OK);
        const LeaderBoardResults results = m_pService->GetResults();
        ASSERT_EQ(results.aRows.size(), c.uRows);
        EXPECT_EQ(results.iFirstRank, c.iFirstRank);
        EXPECT_EQ(results.iLastRank, c.iLastRank);
        EXPECT_EQ(results.iTotal, c.iTotal);
        // names as the players signed in: alice 16th, player0 first (the best time)
        for (const LeaderBoardRow& row : results.aRows)
            EXPECT_EQ(row.bLocal, row.sName == "alice") << row.iRank << " " << row.sName;
        if (!results.aRows.empty() && results.aRows.front().iRank == 1) {
            EXPECT_EQ(results.aRows.front().sName, "player0");
        }
        if (!results.aRows.empty() && std::string(c.pWhat) != "friends 1-10") {
            EXPECT_EQ(results.aRows.front().iRank, c.iFirstRank);
            EXPECT_EQ(results.aRows.back().iRank, c.iLastRank);
        }
    }
}

TEST_F(LeaderBoardSteamTest, FailedRequestsReportTheirError)
{
    // bob has a time and no ghost; carol a time and a 2000-byte ghost
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    ASSERT_EQ(bob.Send("POST", Path(0) + "/scores", {{"score", 95000}}).first, 200);
    ASSERT_EQ(m_pService->GetReadStatus(), LB_STATUS_NONE);

    struct Case {
        const char* pWhat;
        std::function<uint32_t()> fnRequest;
        int32_t iError;
    };
    const Case cases[] = {
        {"entry without attachment", [&] { return m_pService->RetrieveGameData(0, bob.Id(), 1 << 20); },
         LB_ERROR_ATTACHMENT_NOT_FOUND},
        {"user without entry", [&] { return m_pService->RetrieveGameData(0, 4200000000000999ull, 1 << 20); },
         LB_ERROR_ATTACHMENT_NOT_FOUND},
        {"board without a name", [&] { return m_pService->RetrieveRange(2, 1, 10); }, LB_ERROR_CONNECTION_ERROR},
        {"board id past the table", [&] { return m_pService->RetrieveRange(250, 1, 10); }, LB_ERROR_CONNECTION_ERROR},
        {"write to a board without a name", [&] { return m_pService->WriteScore(2, 0, {LeaderBoardColumn::Int32(1)}); },
         LB_ERROR_CONNECTION_ERROR},
        {"board not on the platform", [&] { return m_pService->RetrieveRange(3, 1, 10); }, LB_ERROR_USER_NOT_CONNECTED},
        {"write of a 64-bit column", [&] { return m_pService->WriteScore(0, 0, {LeaderBoardColumn::Int64(1)}); },
         LB_ERROR_DATA_ERROR},
        {"write of no entry", [&] { return m_pService->Write(LeaderBoardWriteRequest()); }, LB_ERROR_DATA_ERROR},
        {"read of no entries", [&] { return m_pService->RetrieveRange(0, 10, 9); }, LB_ERROR_DATA_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const uint32_t uRequest = c.fnRequest();
        ASSERT_TRUE(PumpUntilEnded(uRequest));
        EXPECT_EQ(m_pService->GetRequestState(uRequest).iStatus, LB_STATUS_ERROR);
        EXPECT_EQ(m_pService->GetRequestState(uRequest).iError, c.iError);
    }
}

// A screen reads many tables: the platform's absence is told once on the terminal (one
// warning), every read keeps its line in the log, and losing the platform again after it
// came back is told again.
TEST_F(LeaderBoardSteamTest, APlatformNotStartedIsToldOnceAndEveryReadIsLogged)
{
    const std::string kNotStarted = "Steam is not started !!";
    auto count = [&](const Brenmor::Core::LogCapture& log, int iLevel) {
        size_t uCount = 0;
        for (const Brenmor::Core::LogRecord& record : log.Records())
            if (record.iLevel == iLevel && record.sMessage.find(kNotStarted) != std::string::npos)
                ++uCount;
        return uCount;
    };
    auto readFails = [&](int iBoard) {
        const uint32_t uRequest = m_pService->RetrieveRange(iBoard, 1, 10);
        ASSERT_TRUE(PumpUntilEnded(uRequest));
        EXPECT_EQ(m_pService->GetRequestState(uRequest).iError, LB_ERROR_CONNECTION_ERROR);
    };
    SteamAPI_Shutdown();
    {
        Brenmor::Core::LogCapture log;
        for (int iRound = 0; iRound < 3; ++iRound)
            for (int iBoard : {0, 1, 3})
                readFails(iBoard);
        EXPECT_EQ(count(log, Brenmor::Core::LOG_WARNING), 1u);
        EXPECT_EQ(count(log, Brenmor::Core::LOG_INFO), 8u);
        // nothing else reaches the terminal: each read's failed lookup follows its cause
        // into the log only
        EXPECT_EQ(log.Count(Brenmor::Core::LOG_WARNING) + log.Count(Brenmor::Core::LOG_ERROR), 1u);
        EXPECT_TRUE(log.Contains("Failed to retrieve Steam Leaderboard table with id : 3", Brenmor::Core::LOG_INFO));
    }
    SignIn(Settings());
    const uint32_t uRead = m_pService->RetrieveRange(0, 1, 10);
    ASSERT_TRUE(PumpUntilEnded(uRead));
    EXPECT_EQ(m_pService->GetRequestState(uRead).iStatus, LB_STATUS_OK);
    SteamAPI_Shutdown();
    Brenmor::Core::LogCapture log;
    readFails(1);
    readFails(1);
    EXPECT_EQ(count(log, Brenmor::Core::LOG_WARNING), 1u) << "told again once the platform is gone again";
    EXPECT_EQ(count(log, Brenmor::Core::LOG_INFO), 1u);
}

TEST_F(LeaderBoardSteamTest, AnAttachmentOverTheCallersCapIsADataError)
{
    RawUser carol(m_pServer->GetBaseUrl(), "carol");
    ASSERT_EQ(carol.Send("POST", Path(0) + "/scores", {{"score", 88000}}).first, 200);
    // the attachment is raw bytes: sent with the admin's client is not possible (own entry
    // only), so carol's ghost goes up through a plain HTTP PUT
    httplib::Client client(m_pServer->GetBaseUrl());
    const std::string sGhost(2000, 'g');
    const auto res = client.Put((Path(0) + "/entries/me/file").c_str(),
                                httplib::Headers{{"Authorization", "Bearer " + carol.Ticket()}}, sGhost,
                                "application/octet-stream");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;

    struct Case {
        size_t uCap;
        int32_t iStatus;
        int32_t iError;
    };
    const Case cases[] = {{1999, LB_STATUS_ERROR, LB_ERROR_DATA_ERROR}, {2000, LB_STATUS_OK, LB_ERROR_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uCap);
        const uint32_t uRead = m_pService->RetrieveGameData(0, carol.Id(), c.uCap);
        ASSERT_TRUE(PumpUntilEnded(uRead));
        EXPECT_EQ(m_pService->GetRequestState(uRead).iStatus, c.iStatus);
        EXPECT_EQ(m_pService->GetRequestState(uRead).iError, c.iError);
        const std::vector<uint8_t> bytes = m_pService->TakeDownloadedGameData(uRead);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.iStatus == LB_STATUS_OK ? sGhost : "");
    }
}

// A task waiting for the main thread ends at once when cancelled or shut down, well within
// one wait slice.
TEST_F(LeaderBoardSteamTest, CancelAndShutdownEndAWaitingTaskPromptly)
{
    const uint32_t uRead = m_pService->RetrieveRange(0, 1, 10);
    ASSERT_TRUE(TestSupport::WaitFor([&] { return m_pService->GetCurrentTaskKind() == E_TASK_READ; }));
    const auto start = std::chrono::steady_clock::now();
    m_pService->RequestCancel();
    m_pService->Update(nullptr); // cancels first: the read's posted lookup never runs
    ASSERT_TRUE(TestSupport::WaitFor([&] { return m_pService->GetRequestState(uRead).iStatus == LB_STATUS_ERROR; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Brenmor::Game::LeaderBoardSteam::kWaitSliceMs / 2));
    EXPECT_EQ(m_pService->GetRequestState(uRead).iError, LB_ERROR_OTHER);

    m_pService->RetrieveRange(0, 1, 10);
    ASSERT_TRUE(TestSupport::WaitFor([&] { return m_pService->GetCurrentTaskKind() == E_TASK_READ; }));
    const auto stop = std::chrono::steady_clock::now();
    EXPECT_EQ(m_pService->Destroy(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(Brenmor::Game::LeaderBoardSteam::kWaitSliceMs / 2));
}
