// The handler's uploads against a real platform service: a race's scores and ghost reach
// their boards, a failed ghost upload is offered again and only the ghost is resent, a read
// asked while the write waits costs no score, the congratulation of a weekly event upload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/enums/QorOnlineEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/race/QorRaceManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "tests/support/LeaderboardLive.h"

namespace {

using T = QorLeaderboardTable;
using Brenmor::StringId;

// A current-format ghost of a run of iTimeMs with a car index, and some replay bytes behind.
std::vector<uint8_t> GhostBytes(float fTimeMs, int32_t iCar, size_t uPayload = 256)
{
    QorGhostHeader header;
    header.fStageTimeMs = fTimeMs;
    header.iCarIndex = iCar;
    std::vector<uint8_t> bytes(QorGhostHeader::kSize + uPayload, 0x5A);
    header.Write(bytes.data());
    return bytes;
}

class HandlerUploadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_live.Start(Options())) << m_live.GetError(); }
    virtual TestSupport::LeaderboardLive::Options Options() { return {}; }
    QorLeaderBoardHandler& Boards() { return m_live.Handler(); }
    Brenmor::Game::MessageBoxManager& Boxes() { return *Brenmor::Game::MessageBoxManager::GetInstance(); }
    bool Shows(const char* pId) { return Boxes().IsMessagePoped(StringId(pId)); }
    bool UploadEnded()
    {
        return m_live.PumpUntil([&] { return !Boards().IsAwaitingUpload(); }, 15.0);
    }
    // The race flow's post: the ghost prepared and built, the scores added, the batch posted.
    void PostRace(int32_t eTable, int32_t iType, int32_t iTimeMs, const std::vector<uint8_t>& ghost, int iCar = 3)
    {
        // a weekly board takes the game's score only for a try the event server saw end with it
        if (eTable >= T::eWeeklyChallenge01 && eTable <= T::eWeeklyChallenge59) {
            int32_t iStored = 0;
            ASSERT_TRUE(QorLeaderboardScore::Pack(iTimeMs, static_cast<uint32_t>(iCar), true, iStored));
            ASSERT_TRUE(m_live.ReportTry(m_live.LocalUserName(),
                                         QorLeaderBoardHandler::s_BoardNames[QorLeaderBoardHandler::GetBoardId(eTable, iType)],
                                         iStored));
        }
        Boards().PrepareGhostToUpload(eTable, iType).SetData(ghost.data(), ghost.size());
        ASSERT_EQ(Boards().AddScoreToBatch(iTimeMs, eTable, iType, iCar, true), 0);
        ASSERT_EQ(Boards().PostScoreBatch(), 0);
    }

    TestSupport::LeaderboardLive m_live;
};

} // namespace

// A race's scores and its ghost reach the board: rank 1, the ghost attached byte for byte,
// the upload prompt up while it runs and gone after, no prompt of failure.
TEST_F(HandlerUploadTest, ARacesScoresAndGhostReachTheBoard)
{
    const std::vector<uint8_t> ghost = GhostBytes(61234.f, 2);
    const int32_t iBoard = QorLeaderBoardHandler::GetBoardId(T::eTableFinland, 2);
    PostRace(T::eTableFinland, 2, 61234, ghost);
    EXPECT_TRUE(Boards().IsAwaitingUpload());
    EXPECT_TRUE(Boards().GetScoreBatch().IsEmpty()) << "the request holds the scores now";
    // the race flow may rebuild its buffer at once: the request has its own bytes
    Boards().ClearGhostToUpload();
    m_live.Pump(1);
    EXPECT_TRUE(Shows("UploadLeaderboard"));
    ASSERT_TRUE(UploadEnded());
    EXPECT_FALSE(Shows("UploadLeaderboard"));
    EXPECT_FALSE(Shows("LeaderboardRetry"));
    EXPECT_EQ(Boards().GetLastUploadRank(), 1);

    const nlohmann::json j = m_live.Entries(iBoard, "range=global&start=1&end=10");
    ASSERT_EQ(j["entries"].size(), 1u);
    EXPECT_EQ(std::stoull(j["entries"][0]["user_id"].get<std::string>()), m_live.LocalUserId());
    EXPECT_EQ(j["entries"][0]["global_rank"], 1);
    int64_t iScore = 0;
    EXPECT_TRUE(QorLeaderboardScore::Unpack(j["entries"][0]["score"].get<int64_t>(), iScore));
    EXPECT_EQ(iScore, 61234);
    ASSERT_TRUE(j["entries"][0]["file_id"].is_string()) << "the ghost is attached";
    EXPECT_EQ(m_live.DownloadFile(j["entries"][0]["file_id"].get<std::string>()), ghost);
}

namespace {

// The player's storage nearly full: the scores go, the ghost attachment is refused.
class HandlerUploadQuotaTest : public HandlerUploadTest {
protected:
    static constexpr uint64_t kQuota = 4096;
    TestSupport::LeaderboardLive::Options Options() override
    {
        TestSupport::LeaderboardLive::Options options;
        options.uQuota = kQuota;
        return options;
    }
    // Fills (or empties) the game user's storage with one remote file.
    void SetFiller(size_t uBytes)
    {
        const std::string sPath = "/v1/users/" + std::to_string(m_live.LocalUserId()) + "/files/filler";
        ASSERT_EQ(m_live.SendRaw("alice", "PUT", sPath, std::vector<uint8_t>(uBytes, 1)).first, 200);
    }
};

} // namespace

// A ghost refused after the scores were written offers the retry; the retry sends the ghost
// only (a score changed on the board meanwhile stays), and then it is attached. The weekly
// upload's prompt is its own.
TEST_F(HandlerUploadQuotaTest, ARetryAfterTheScoresWentResendsOnlyTheGhost)
{
    const struct {
        const char* pName;
        int32_t eTable;
        int32_t iType;
        const char* pRetryBox;
    } cases[] = {{"rally", T::eTablePortugal, 1, "LeaderboardRetry"},
                 {"weekly", T::eWeeklyChallenge07, 0, "LeaderboardESLRetry"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        if (&c != &cases[0]) { // storage as new: the first case's ghost files stay in it
            m_live.Stop();
            ASSERT_TRUE(m_live.Start(Options())) << m_live.GetError();
        }
        const std::vector<uint8_t> ghost = GhostBytes(50000.f, 1, 1000);
        SetFiller(kQuota - 100); // room for no ghost
        PostRace(c.eTable, c.iType, 50000, ghost);
        ASSERT_TRUE(UploadEnded());
        EXPECT_TRUE(Shows(c.pRetryBox));
        EXPECT_TRUE(Boards().IsRetryPromptShowing());
        EXPECT_TRUE(Boards().IsErrorPromptShowing()) << "no other prompt goes over it";
        const int32_t iBoard = QorLeaderBoardHandler::GetBoardId(c.eTable, c.iType);
        nlohmann::json j = m_live.Entries(iBoard, "range=global&start=1&end=10");
        ASSERT_EQ(j["entries"].size(), 1u) << "the scores went";
        EXPECT_TRUE(j["entries"][0]["file_id"].is_null()) << "the ghost did not";

        // a score written meanwhile: a resent score write would bring back the better 50000
        int32_t iWorse = 0;
        ASSERT_TRUE(QorLeaderboardScore::Pack(70000, 1, true, iWorse));
        ASSERT_TRUE(m_live.PostEntry("alice", iBoard, iWorse));
        SetFiller(1);
        ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0); // retry
        EXPECT_TRUE(Boards().IsAwaitingUpload());
        ASSERT_TRUE(UploadEnded());
        EXPECT_FALSE(Shows(c.pRetryBox));
        j = m_live.Entries(iBoard, "range=global&start=1&end=10");
        ASSERT_EQ(j["entries"].size(), 1u);
        EXPECT_EQ(j["entries"][0]["score"], iWorse) << "only the ghost was sent again";
        ASSERT_TRUE(j["entries"][0]["file_id"].is_string());
        EXPECT_EQ(m_live.DownloadFile(j["entries"][0]["file_id"].get<std::string>()), ghost);
    }
}

// Refusing the retry abandons the upload: nothing is awaited, no prompt stays.
TEST_F(HandlerUploadQuotaTest, GivingUpTheRetryAbandonsTheUpload)
{
    SetFiller(kQuota - 100);
    PostRace(T::eTableSweden, 0, 50000, GhostBytes(50000.f, 1, 1000));
    ASSERT_TRUE(UploadEnded());
    ASSERT_TRUE(Shows("LeaderboardRetry"));
    ASSERT_EQ(Boxes().AnswerTopMessageBox(false), 0);
    EXPECT_FALSE(Boards().IsAwaitingUpload());
    EXPECT_FALSE(Boards().IsRetryPromptShowing());
    EXPECT_FALSE(Boxes().IsAMessageBoxPoped());
    m_live.Pump(5);
    EXPECT_FALSE(Boxes().IsAMessageBoxPoped());
}

// Entering a table while the upload runs waits behind "LoadingInProgressCancel" and enters on
// a frame after the upload ended; the read asked then shows the new score (no score lost).
TEST_F(HandlerUploadTest, EnteringATableDuringTheUploadWaitsForIt)
{
    PostRace(T::eTableAustralia, 5, 123456, GhostBytes(123456.f, 2));
    Boards().TryEnterLeaderBoard(T::eTableAustralia, 5);
    EXPECT_TRUE(Boards().IsDeferredEntry());
    EXPECT_FALSE(Boards().IsEntered());
    EXPECT_TRUE(Shows("LoadingInProgressCancel"));
    ASSERT_TRUE(m_live.PumpUntil([&] { return Boards().IsEntered(); }, 15.0));
    EXPECT_FALSE(Boards().IsAwaitingUpload()) << "entered only once the upload ended";
    ASSERT_TRUE(m_live.PumpUntil([&] { return Boards().GetRetrieveState() == QorLeaderBoardHandler::kStateReady; }));
    ASSERT_EQ(Boards().GetResults().aRows.size(), 1u);
    EXPECT_TRUE(Boards().GetResults().aRows[0].bLocal);
}

// A read pushed while the write waits for the service neither drops nor delays the scores.
TEST_F(HandlerUploadTest, AReadAskedWhileTheWriteWaitsLosesNoScore)
{
    ASSERT_TRUE(m_live.PostScore("carol", T::eTableArgentina, 0, 99000, 1, true));
    PostRace(T::eTableArgentina, 0, 80000, GhostBytes(80000.f, 2));
    Boards().EnterLeaderBoard(T::eTableArgentina, 0); // reads at once, behind the write
    Boards().GetPlayerAndTopWeeklyScore(true, T::eWeeklyChallenge02); // and a newer read replaces it
    ASSERT_TRUE(UploadEnded());
    EXPECT_FALSE(Shows("LeaderboardRetry"));
    EXPECT_EQ(Boards().GetLastUploadRank(), 1);
    const nlohmann::json j =
        m_live.Entries(QorLeaderBoardHandler::GetBoardId(T::eTableArgentina, 0), "range=global&start=1&end=10");
    ASSERT_EQ(j["entries"].size(), 2u);
    EXPECT_EQ(std::stoull(j["entries"][0]["user_id"].get<std::string>()), m_live.LocalUserId());
}

// A weekly upload during a DLC event ranked 1-20 is congratulated; rank 21, or another kind
// of event, is not. Closing the prompt clears it.
TEST_F(HandlerUploadTest, AWeeklyEventUploadInTheTopTwentyIsCongratulated)
{
    QorRaceManager races;
    QorRaceManager::s_pSingletonInstance = &races;
    const struct {
        const char* pName;
        int32_t eTable;
        int iBetter;
        int eKind;
        bool bCongratulated;
    } cases[] = {{"rank 20, DLC", T::eWeeklyChallenge10, 19, QorOnlineEventType::DLC, true},
                 {"rank 21, DLC", T::eWeeklyChallenge11, 20, QorOnlineEventType::DLC, false},
                 {"rank 1, weekly event", T::eWeeklyChallenge12, 0, QorOnlineEventType::Weekly, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        for (int i = 1; i <= c.iBetter; ++i)
            ASSERT_TRUE(m_live.PostScore("rival" + std::to_string(i), c.eTable, 0, 40000 + i, 1, true));
        races.m_CurrentEvent.m_eKind = QorOnlineEventType(c.eKind);
        PostRace(c.eTable, 0, 50000, GhostBytes(50000.f, 2));
        EXPECT_TRUE(Boards().IsWeeklyUpload());
        EXPECT_EQ(Boards().IsEventUpload(), c.eKind == QorOnlineEventType::DLC);
        ASSERT_TRUE(UploadEnded());
        EXPECT_EQ(Boards().GetLastUploadRank(), c.iBetter + 1);
        EXPECT_EQ(Shows("LeaderboardESLCongratulation"), c.bCongratulated);
        EXPECT_EQ(Boards().IsCongratulationShowing(), c.bCongratulated);
        if (c.bCongratulated) {
            ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
            EXPECT_FALSE(Boards().IsCongratulationShowing());
        }
    }
    QorRaceManager::s_pSingletonInstance = nullptr;
}

// The weekly flag comes from the scores' boards, whatever board the ghost names; no prepared
// ghost means ghost type 7 and no ghost in the write.
TEST_F(HandlerUploadTest, TheWeeklyFlagComesFromTheBatch)
{
    EXPECT_EQ(Boards().GetGhostTable(), T::eTableUndef);
    EXPECT_EQ(Boards().GetGhostTableType(), QorLeaderBoardHandler::kNoGhostType);
    const struct {
        const char* pName;
        int32_t eGhostTable;
        int32_t eScoreTable;
        bool bWeekly;
    } cases[] = {{"weekly scores, rally ghost", T::eTableItaly, T::eWeeklyChallenge20, true},
                 {"rally scores, weekly ghost", T::eWeeklyChallenge21, T::eTableItaly, false},
                 {"weekly scores, no ghost", T::eTableUndef, T::eWeeklyChallenge59, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        Boards().ClearGhostToUpload();
        if (c.eGhostTable != T::eTableUndef) {
            const std::vector<uint8_t> ghost = GhostBytes(50000.f, 2);
            Boards().PrepareGhostToUpload(c.eGhostTable, 0).SetData(ghost.data(), ghost.size());
        }
        ASSERT_EQ(Boards().AddScoreToBatch(50000, c.eScoreTable, 0, 2, true), 0);
        ASSERT_EQ(Boards().PostScoreBatch(), 0);
        EXPECT_EQ(Boards().IsWeeklyUpload(), c.bWeekly);
        EXPECT_EQ(Boards().GetSavedWrite().pGhost != nullptr, c.eGhostTable != T::eTableUndef);
        ASSERT_TRUE(UploadEnded());
    }
}

namespace {

// One board the service does not have: its lookup fails.
class HandlerMissingBoardTest : public HandlerUploadTest {
protected:
    TestSupport::LeaderboardLive::Options Options() override
    {
        TestSupport::LeaderboardLive::Options options;
        options.aiMissingBoards = {QorLeaderBoardHandler::GetBoardId(T::eTableMonteCarlo, 4)};
        return options;
    }
};

} // namespace

// A read of a board the service cannot find fails on its own: the write waiting beside it
// still reaches its board, without a retry prompt.
TEST_F(HandlerMissingBoardTest, AFailedBoardLookupFailsOnlyItsOwnRequest)
{
    Boards().EnterLeaderBoard(T::eTableMonteCarlo, 4);
    m_live.Pump(1); // the read goes out first
    PostRace(T::eTableMonteCarlo, 3, 77000, GhostBytes(77000.f, 1));
    ASSERT_TRUE(UploadEnded());
    EXPECT_FALSE(Shows("LeaderboardRetry"));
    EXPECT_EQ(Boards().GetLastUploadRank(), 1);
    ASSERT_TRUE(m_live.PumpUntil([&] { return Boards().IsErrorPromptShowing(); }));
    EXPECT_EQ(Boards().GetRetrieveState(), QorLeaderBoardHandler::kStateFailed);
    const nlohmann::json j =
        m_live.Entries(QorLeaderBoardHandler::GetBoardId(T::eTableMonteCarlo, 3), "range=global&start=1&end=10");
    ASSERT_EQ(j["entries"].size(), 1u);
    EXPECT_TRUE(j["entries"][0]["file_id"].is_string());
}

// The weekly scores: the board's best and the player's own; a player below the first rows is
// found by a read around the player; a board without the player gives the no-time text.
TEST_F(HandlerUploadTest, TheWeeklyScoresAreTheBestAndThePlayersOwn)
{
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(m_live.PostScore("rival" + std::to_string(i), T::eWeeklyChallenge30, 0, 40000 + 1000 * i, 1, true));
    const struct {
        const char* pName;
        int iPlayerMs; // 0: no entry
        const char16_t* pTop;
        const char16_t* pPlayer;
    } cases[] = {{"no entry", 0, u"00'41\"000", u"00'00\"000"},
                 {"13th", 60000, u"00'41\"000", u"01'00\"000"},
                 {"best", 30000, u"00'30\"000", u"00'30\"000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        if (c.iPlayerMs > 0) {
            ASSERT_TRUE(m_live.PostScore("alice", T::eWeeklyChallenge30, 0, c.iPlayerMs, 1, true));
        }
        Boards().GetPlayerAndTopWeeklyScore(true, T::eWeeklyChallenge30);
        EXPECT_TRUE(Boards().IsWeeklyScoreRequestPending());
        ASSERT_TRUE(m_live.PumpUntil([&] { return !Boards().IsWeeklyScoreRequestPending(); }));
        EXPECT_EQ(Boards().GetTopScoreText(), c.pTop);
        EXPECT_EQ(Boards().GetPlayerScoreText(), c.pPlayer);
        EXPECT_FALSE(Boards().IsEntered());
        EXPECT_FALSE(Shows("LoadingInProgressCancel")) << "the weekly read shows no waiting box";
    }
}

// Leaving while the upload runs stops following it, and its prompt goes once the service is
// done with it rather than staying over the game.
TEST_F(HandlerUploadTest, TheUploadPromptGoesWhenNoUploadIsFollowed)
{
    PostRace(T::eTableGreatBritain, 6, 3600000, GhostBytes(3600000.f, 1));
    m_live.Pump(1);
    ASSERT_TRUE(Shows("UploadLeaderboard"));
    Boards().ExitLeaderBoard();
    EXPECT_FALSE(Boards().IsAwaitingUpload());
    ASSERT_TRUE(m_live.PumpUntil([&] { return !Boards().IsUploadInProgress(); }, 15.0));
    m_live.Pump(1);
    EXPECT_FALSE(Shows("UploadLeaderboard"));
}
