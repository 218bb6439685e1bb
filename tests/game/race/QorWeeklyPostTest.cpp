// The weekly end-of-race post: a weekly try's parked score reaches the leaderboard batch
// only when the event server acknowledged the try; a failed request (or an end the server could
// not complete) asks the player to retry or give up; a busy leaderboard service keeps the batch until it is free; the weekly results
// open once the post has gone; a score for a board that is no weekly-challenge board is refused.
// The event server is a recording HTTP client whose requests the test answers.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardScore.h"
#include "game/leaderboard/QorLeaderboardTable.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/core/Thread.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/online/HttpRequest.h"
#include "runtime/online/LeaderBoardService.h"
#include "support/MakeRaceManager.h"
#include "tests/game/online/OnlineTestSupport.h"

using namespace Brenmor;

namespace {

constexpr int64_t kNow = OnlineTest::kPlatformNow; // s, the platform's clock and the server's
constexpr int kScore = 4321;
constexpr int kTable = QorLeaderboardTable::eWeeklyChallenge07;
constexpr int kCar = 5;

// A posted entry's score and car, as the board stores them.
int64_t ScoreOf(const QorLeaderboardScoreBatch::Entry& entry)
{
    int64_t iScore = 0, iCar = 0;
    QorLeaderboardScore::UnpackWithModel(entry.iValue, iScore, iCar);
    return iScore;
}
int64_t CarOf(const QorLeaderboardScoreBatch::Entry& entry)
{
    int64_t iScore = 0, iCar = 0;
    QorLeaderboardScore::UnpackWithModel(entry.iValue, iScore, iCar);
    return iCar;
}

std::string Reply(const char* pResult)
{
    return std::string("{\"Result\":\"") + pResult + "\",\"Date\":" + std::to_string(kNow) + ",\"ErrorCode\":0}";
}

// A write that holds the leaderboard service's worker until released.
class HeldWrite : public Game::LeaderBoardTask {
public:
    HeldWrite() : LeaderBoardTask(Game::E_TASK_WRITE) {}
    void Exec(Game::LeaderBoardBase*) override
    {
        m_bRunning.store(true);
        while (!m_bRelease.load())
            Core::Thread::Sleep(1);
    }
    void Cancel() override { m_bRelease.store(true); }
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bRelease{false};
};

class QorWeeklyPostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Game::MessageBoxManager::ResetInstance();
        m_engine.SetProfile(std::make_unique<QorProfile>());
        // the platform's user is signed in: the handler posts only for an online player
        ASSERT_EQ(m_engine.GetProfile()->SignInUser(0, u"Player", true), 0);
        ASSERT_TRUE(m_engine.GetProfile()->IsUserOnline(0));
        ASSERT_EQ(QorLeaderBoardHandler::Create(), 0);
        QorRaceManager::s_pSingletonInstance = &m_manager;
        m_manager.SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
        m_manager.m_CurrentEvent.m_iId = 7;
        m_manager.m_CurrentEvent.m_sUid = "spring-points";
    }
    void TearDown() override
    {
        QorRaceManager::s_pSingletonInstance = nullptr;
        QorLeaderBoardHandler::Destroy();
        Game::MessageBoxManager::ResetInstance();
    }
    std::vector<OnlineTest::SentRequest>& Sent() { return m_online.Client().aSent; }

    // The race's finish of a weekly try whose post waits for the event server.
    void FinishTry()
    {
        m_manager.ClearDeferredLeaderboardPostData();
        m_manager.m_eDeferredTable = kTable;
        m_manager.m_iDeferredCarIndex = kCar;
        m_manager.m_bDeferredTimeAttack = false;
        m_manager.SetDeferredLeaderboardPostScore(kScore);
        m_manager.SendSetPlayerTryEnd();
        m_manager.m_bWeeklyResultsPending = true;
    }
    void Frame() { m_manager.OnPostManage(&QorTest::EditModeScope::Context()); }
    // The handler's and the service's frames until the posted write reported (here it fails:
    // no platform leaderboards). True once nothing is awaited.
    bool SettleUpload()
    {
        for (int i = 0; i < 4000 && Boards().IsAwaitingUpload(); ++i) {
            Boards().ManageLeaderBoard();
            LeaderBoardService::s_pInstance->Update(&QorTest::EditModeScope::Context());
            Core::Thread::Sleep(1);
        }
        return !Boards().IsAwaitingUpload();
    }
    QorLeaderBoardHandler& Boards() { return *QorLeaderBoardHandler::s_pInstance; }
    Game::MessageBoxManager& Boxes() { return *Game::MessageBoxManager::GetInstance(); }
    bool Shows(const char* pBox) { return Boxes().IsMessagePoped(StringId(pBox)); }

    QorTest::EditModeScope m_editMode;
    Game::GameEngine m_engine;
    OnlineTest::Scope m_online{m_engine};
    QorRaceManager m_manager;
};

} // namespace

// Whatever the server answers, the post is triggered, the request and the parked score go,
// and only an acknowledged try adds the score to the batch.
TEST_F(QorWeeklyPostTest, OnlyAnAcknowledgedTryAddsItsScoreToTheBatch)
{
    const struct {
        const char* pName;
        std::string sReply;
        bool bAdded;
    } cases[] = {
        {"acknowledged", Reply("Success"), true},
        {"refused", Reply("Failure"), false},
        {"not JSON", "<html>busy</html>", false},
        {"server clock far off", "{\"Result\":\"Success\",\"Date\":1600000000,\"ErrorCode\":0}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        Sent().clear();
        Boards().ClearScoreBatch();
        Boxes().HideMessageBox(); // the last case's failed upload leaves its retry prompt
        const uint32_t uUploadBefore = Boards().GetUploadRequestId();
        FinishTry();
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Sent()[0].sBody, "race=spring-points&token=0A1B2C3D&platform=Steam&Score=4321&user=76561190000000042")
            << "the end of the try names the user's ticket";
        EXPECT_TRUE(Sent()[0].bScrambled);
        EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_WAIT_HTTP_REQUEST);
        EXPECT_TRUE(Shows("LoadingWeekly"));
        Frame();
        EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_WAIT_HTTP_REQUEST) << "no answer yet";

        Sent()[0].pRequest->CompleteLocally(200, "application/json; charset=utf-8", c.sReply);
        Frame();
        EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_LEADERBOARD_POST_TRIGGERED);
        EXPECT_EQ(m_manager.m_pWeeklyEndRaceRequest, nullptr);
        EXPECT_FALSE(Boxes().IsAMessageBoxPoped());
        EXPECT_EQ(m_manager.m_iDeferredScore, 0) << "the parked score is cleared";
        EXPECT_EQ(m_manager.m_eDeferredTable, 75);
        // an acknowledged try's score is posted at once: the service holds it
        EXPECT_TRUE(Boards().GetScoreBatch().IsEmpty());
        EXPECT_EQ(Boards().GetUploadRequestId() != uUploadBefore, c.bAdded) << "an empty batch posts nothing";
        EXPECT_EQ(Boards().IsAwaitingUpload(), c.bAdded);
        EXPECT_TRUE(SettleUpload());
        const auto& batch = Boards().GetLastWrite();
        if (c.bAdded) {
            ASSERT_EQ(batch.GetCount(), 1);
            EXPECT_EQ(ScoreOf(batch.GetEntry(0)), kScore);
            EXPECT_EQ(batch.GetEntry(0).eTable, kTable);
            EXPECT_EQ(batch.GetEntry(0).iTableType, 0);
            EXPECT_EQ(CarOf(batch.GetEntry(0)), kCar);
            EXPECT_FALSE(batch.GetEntry(0).bTimeAttack);
        }
    }
}

// An acknowledged try whose event names a board that is no weekly-challenge board posts
// nothing, and says so.
TEST_F(QorWeeklyPostTest, OnlyWeeklyChallengeBoardsTakeATrysScore)
{
    const struct {
        int eTable;
        bool bAdded;
    } cases[] = {{QorLeaderboardTable::eWeeklyChallenge01, true}, {QorLeaderboardTable::eWeeklyChallenge59, true},
                 {QorLeaderboardTable::eTableSweden, false}, {QorLeaderboardTable::eTableCount, false},
                 {QorLeaderboardTable::eWeeklyTest, false}, {QorLeaderboardTable::eTableUndef, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eTable);
        Core::LogCapture log;
        Sent().clear();
        Boards().ClearScoreBatch();
        const uint32_t uUploadBefore = Boards().GetUploadRequestId();
        FinishTry();
        m_manager.m_eDeferredTable = c.eTable;
        Sent()[0].pRequest->CompleteLocally(200, "application/json; charset=utf-8", Reply("Success"));
        Frame();
        EXPECT_EQ(Boards().GetUploadRequestId() != uUploadBefore, c.bAdded);
        if (c.bAdded) {
            EXPECT_EQ(Boards().GetLastWrite().GetEntry(0).eTable, c.eTable);
        }
        EXPECT_TRUE(SettleUpload());
        EXPECT_EQ(log.Contains("no weekly-challenge table", Core::LOG_ERROR), !c.bAdded);
        EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_LEADERBOARD_POST_TRIGGERED);
    }
}

// A failed request asks the player: retrying sends the request again and waits; giving up
// posts nothing and lets the results open. An event server that answers that it could not
// complete the end (its store or the platform service failed; the try stays open there) is a
// failed request too.
TEST_F(QorWeeklyPostTest, AFailedRequestAsksToRetryOrGiveUp)
{
    const struct {
        const char* pName;
        int iStatus;
        bool bFailed;
        std::string sReply;
    } failures[] = {{"server error", 500, false, Reply("Success")},
                    {"no connection", 0, true, Reply("Success")},
                    {"end not completed", 200, false,
                     "{\"Result\":\"Failure\",\"Date\":" + std::to_string(kNow) + ",\"ErrorCode\":1}"}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.pName);
        for (bool bRetry : {true, false}) {
            SCOPED_TRACE(bRetry ? "retry" : "give up");
            Sent().clear();
            Boards().ClearScoreBatch();
            Boxes().HideMessageBox();
            FinishTry();
            Sent()[0].pRequest->CompleteLocally(f.iStatus, "application/json; charset=utf-8", f.sReply, f.bFailed);
            Frame();
            EXPECT_TRUE(Shows(QorRaceManager::kWeeklyRetryBox));
            EXPECT_EQ(m_manager.m_pWeeklyEndRaceRequest, nullptr);
            EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_WAIT_HTTP_REQUEST);
            Frame();
            EXPECT_EQ(Sent().size(), 1u) << "nothing is sent until the player answers";

            ASSERT_EQ(Boxes().AnswerTopMessageBox(bRetry), 0);
            if (bRetry) {
                ASSERT_EQ(Sent().size(), 2u);
                EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_WAIT_HTTP_REQUEST);
                EXPECT_EQ(m_manager.m_iDeferredScore, kScore) << "the score still waits";
                const uint32_t uUploadBefore = Boards().GetUploadRequestId();
                Sent()[1].pRequest->CompleteLocally(200, "application/json; charset=utf-8", Reply("Success"));
                Frame();
                EXPECT_NE(Boards().GetUploadRequestId(), uUploadBefore) << "posted";
                ASSERT_EQ(Boards().GetLastWrite().GetCount(), 1);
                EXPECT_EQ(ScoreOf(Boards().GetLastWrite().GetEntry(0)), kScore);
                EXPECT_TRUE(SettleUpload());
                Boxes().HideMessageBox();
            } else {
                EXPECT_EQ(Sent().size(), 1u);
                EXPECT_FALSE(Boxes().IsAMessageBoxPoped());
                EXPECT_EQ(m_manager.m_iDeferredScore, 0);
                EXPECT_TRUE(Boards().GetScoreBatch().IsEmpty());
                EXPECT_FALSE(Boards().IsAwaitingUpload());
            }
            EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_LEADERBOARD_POST_TRIGGERED);
        }
    }
}

// The weekly results wait while the post is pending, and are let open (the flag cleared) once
// the leaderboard service took it; a reset goes back to no state.
TEST_F(QorWeeklyPostTest, TheResultsWaitForThePostToGo)
{
    FinishTry();
    Sent()[0].pRequest->CompleteLocally(200, "application/json; charset=utf-8", Reply("Success"));
    Frame();
    ASSERT_TRUE(Boards().IsAwaitingUpload());
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(m_manager.m_bWeeklyResultsPending) << "still posting";
    ASSERT_TRUE(SettleUpload()); // the write reports (a failure here: the retry prompt)
    Frame();
    EXPECT_FALSE(m_manager.m_bWeeklyResultsPending);
    EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_LEADERBOARD_POST_TRIGGERED) << "until a reset";
    m_manager.m_bWeeklyTry = true;
    m_manager.ResetWeeklyEndRaceState();
    EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_WEEKLY_END_RACE_STATE_NONE);
    EXPECT_FALSE(m_manager.m_bWeeklyTry);
}

// With the stage's race current, the weekly results open as its end-of-stage menu once the
// post has gone, and only in a weekly challenge.
TEST_F(QorWeeklyPostTest, TheResultsOpenAsTheRacesEndOfStageMenu)
{
    TestSupport::ResetOnSampleData();
    QorTest::ActorScope raceActor("WeeklyRace");
    QorRace* pRace = QorTest::AddComponent<QorRace>(*raceActor);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pRace->PostObjectInit(desc), 0); // the race builds its menus
    ASSERT_NE(pRace->GetEndStageMenu(), nullptr);
    m_manager.SetCurrentRace(pRace);
    const struct {
        const char* pName;
        int eMode;
        bool bOpens;
    } cases[] = {{"weekly", QorGameMode::MODE_WEEKLY_CHALLENGE, true}, {"quick race", QorGameMode::MODE_QUICKRACE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        QMUGuiManager::ResetInstance();
        m_manager.SetGameMode(c.eMode);
        m_manager.m_eWeeklyEndRaceState = QorRaceManager::E_LEADERBOARD_POST_TRIGGERED;
        m_manager.m_bWeeklyResultsPending = true;
        Boards().AddScoreToBatch(kScore, kTable, 0, kCar, false);
        ASSERT_EQ(Boards().PostScoreBatch(), 0);
        Frame();
        EXPECT_NE(QMUGuiManager::GetInstance()->GetTopMenu(), pRace->GetEndStageMenu()) << "the post is pending";
        ASSERT_TRUE(SettleUpload());
        Frame();
        EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu() == pRace->GetEndStageMenu(), c.bOpens);
        EXPECT_EQ(m_manager.m_bWeeklyResultsPending, !c.bOpens);
    }
    QMUGuiManager::ResetInstance();
    m_manager.SetCurrentRace(nullptr);
}

// The race's reset as the registered try's run comes to the start line clears the last post's
// state but keeps the try: its end is then reported with its time (with the flag cleared here
// the run ended as a warm-up and its time never reached the weekly board). A warm-up stays one.
TEST_F(QorWeeklyPostTest, TheRaceResetAtTheStartLineKeepsTheRegisteredTry)
{
    TestSupport::ResetOnSampleData();
    QorTest::ActorScope raceActor("WeeklyRace");
    QorRace* pRace = QorTest::AddComponent<QorRace>(*raceActor);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pRace->PostObjectInit(desc), 0);
    ASSERT_EQ(QorRaceManager::s_pSingletonInstance, &m_manager);
    m_manager.SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    for (const bool bTry : {true, false}) {
        SCOPED_TRACE(bTry ? "registered try" : "warm-up");
        m_manager.m_bWeeklyTry = bTry;
        m_manager.m_eWeeklyEndRaceState = QorRaceManager::E_LEADERBOARD_POST_TRIGGERED;
        pRace->Reset();
        EXPECT_EQ(m_manager.m_bWeeklyTry, bTry);
        EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_WEEKLY_END_RACE_STATE_NONE);
    }
    QMUGuiManager::ResetInstance();
}

// A weekly try that ends while the leaderboard service runs another write is still posted:
// its write waits in the service's queue behind the running one (a waiting write is never
// replaced), the results wait for its answer, and it runs once the service is free.
TEST_F(QorWeeklyPostTest, APostWhileTheServiceIsBusyIsSentOnceItIsFree)
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    ASSERT_NE(pService, nullptr);
    ASSERT_TRUE(pService->IsStarted());
    auto* pHeld = new HeldWrite();
    pService->PushTask(pHeld);
    for (int i = 0; i < 2000 && !pHeld->m_bRunning.load(); ++i)
        Core::Thread::Sleep(1);
    ASSERT_TRUE(pHeld->m_bRunning.load());
    ASSERT_TRUE(pService->IsBusy());

    FinishTry();
    Sent()[0].pRequest->CompleteLocally(200, "application/json; charset=utf-8", Reply("Success"));
    Frame();
    EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_LEADERBOARD_POST_TRIGGERED);
    EXPECT_TRUE(Boards().IsAwaitingUpload()) << "posted, waiting for the service";
    const uint32_t uWrite = Boards().GetUploadRequestId();
    ASSERT_NE(uWrite, 0u);
    for (int i = 0; i < 5; ++i) {
        Boards().ManageLeaderBoard();
        Frame();
    }
    EXPECT_TRUE(Boards().IsAwaitingUpload());
    EXPECT_EQ(pService->GetPendingTaskKind(), Game::E_TASK_WRITE) << "the try's write waits behind the running one";
    EXPECT_EQ(pService->GetRequestState(uWrite).iStatus, Game::LB_STATUS_NONE);
    EXPECT_TRUE(Boards().GetScoreBatch().IsEmpty());
    ASSERT_EQ(Boards().GetLastWrite().GetCount(), 1) << "the service holds the try's score";
    EXPECT_EQ(ScoreOf(Boards().GetLastWrite().GetEntry(0)), kScore);
    EXPECT_EQ(Boards().GetLastWrite().GetEntry(0).eTable, kTable);
    EXPECT_TRUE(m_manager.m_bWeeklyResultsPending) << "the results wait for the post";

    pHeld->m_bRelease.store(true);
    ASSERT_TRUE(SettleUpload());
    const Game::LeaderBoardRequestState state = pService->GetRequestState(uWrite);
    EXPECT_EQ(state.iStatus, Game::LB_STATUS_ERROR) << "no platform leaderboards here: no success claimed";
    EXPECT_FALSE(state.bScoresWritten);
    EXPECT_TRUE(Boxes().IsMessagePoped(StringId("LeaderboardESLRetry"))) << "the weekly upload's retry prompt";
    Frame();
    EXPECT_FALSE(m_manager.m_bWeeklyResultsPending);
}

// Without a running leaderboard service a post is refused (logged), nothing stays pending and
// the weekly results open: the score is not reported as posted.
TEST_F(QorWeeklyPostTest, WithoutAServiceThePostIsRefusedAndTheResultsOpen)
{
    Boards().AddScoreToBatch(kScore, kTable, 0, kCar, false);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    ASSERT_EQ(pService->Destroy(), 0); // the worker stops: nothing can take a write
    Core::LogCapture capture;
    m_manager.m_bWeeklyResultsPending = true;
    m_manager.TriggerLeaderboardPost();
    EXPECT_TRUE(capture.Contains("not posted", Core::LOG_ERROR));
    EXPECT_FALSE(Boards().IsAwaitingUpload());
    EXPECT_EQ(Boards().GetScoreBatch().GetCount(), 1) << "kept, not claimed as sent";
    Frame();
    EXPECT_FALSE(m_manager.m_bWeeklyResultsPending);
}

// Without a profile nothing is posted and the state stays where it was.
TEST_F(QorWeeklyPostTest, WithoutAProfileTheTriggerDoesNothing)
{
    m_engine.SetProfile(nullptr);
    Boards().AddScoreToBatch(kScore, kTable, 0, kCar, false);
    m_manager.m_eWeeklyEndRaceState = QorRaceManager::E_WAIT_HTTP_REQUEST;
    m_manager.TriggerLeaderboardPost();
    EXPECT_EQ(m_manager.m_eWeeklyEndRaceState, QorRaceManager::E_WAIT_HTTP_REQUEST);
    EXPECT_FALSE(Boards().IsAwaitingUpload());
}

// An offline player's try posts nothing: nothing is awaited, no prompt is left over the
// results, and the score is not claimed as sent (it stays in the batch).
TEST_F(QorWeeklyPostTest, AnOfflinePlayersTryPostsNothing)
{
    m_engine.GetProfile()->SetUserOnline(0, false);
    Core::LogCapture capture;
    Boards().AddScoreToBatch(kScore, kTable, 0, kCar, false);
    const uint32_t uUploadBefore = Boards().GetUploadRequestId();
    m_manager.m_bWeeklyResultsPending = true;
    m_manager.TriggerLeaderboardPost();
    EXPECT_TRUE(capture.Contains("offline: 1 score(s) not posted", Core::LOG_INFO));
    EXPECT_EQ(Boards().GetUploadRequestId(), uUploadBefore);
    EXPECT_FALSE(Boards().IsAwaitingUpload());
    EXPECT_EQ(Boards().GetScoreBatch().GetCount(), 1);
    Boards().ManageLeaderBoard();
    Frame();
    EXPECT_FALSE(Boxes().IsAMessageBoxPoped());
    EXPECT_FALSE(m_manager.m_bWeeklyResultsPending);
}
