// The handler's reads against a real platform service: another player's run read globally,
// around the player and among friends, its ghost downloaded and checked; paging and selection
// kept within the rows held; the empty friends page; the read that never answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardPageData.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "tests/support/LeaderboardLive.h"
#include "tests/support/MakeRaceManager.h"

namespace {

using T = QorLeaderboardTable;
using H = QorLeaderBoardHandler;
using Brenmor::StringId;

std::vector<uint8_t> GhostBytes(float fTimeMs, int32_t iCar)
{
    QorGhostHeader header;
    header.fStageTimeMs = fTimeMs;
    header.iCarIndex = iCar;
    std::vector<uint8_t> bytes(QorGhostHeader::kSize + 300, 0x33);
    header.Write(bytes.data());
    return bytes;
}

class HandlerReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the race manager's cars: a ghost's car index is checked against them
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
        QorRaceManager::s_pSingletonInstance = m_pRaces.Get();
        ASSERT_GT(m_pRaces->GetCarCount(), 0u);
        TestSupport::LeaderboardLive::Options options;
        options.sUser = "bob";
        ASSERT_TRUE(m_live.Start(options)) << m_live.GetError();
    }
    void TearDown() override
    {
        m_live.Stop();
        m_pRaces = nullptr;
        QorRaceManager::s_pSingletonInstance = nullptr;
    }
    H& Boards() { return m_live.Handler(); }
    Brenmor::Game::MessageBoxManager& Boxes() { return *Brenmor::Game::MessageBoxManager::GetInstance(); }
    bool Shows(const char* pId) { return Boxes().IsMessagePoped(StringId(pId)); }
    bool Settled()
    {
        return m_live.PumpUntil([&] {
            return Boards().GetRetrieveState() != H::kStateRetrieving && !Boards().IsRetrieveNeeded();
        });
    }
    // Players "p01".."pNN" with times 60001, 60002, ... on a board.
    void FillBoard(int32_t eTable, int32_t iType, int iCount)
    {
        for (int i = 1; i <= iCount; ++i) {
            char acName[16]; // "p" and any int
            std::snprintf(acName, sizeof(acName), "p%02d", i);
            ASSERT_TRUE(m_live.PostScore(acName, eTable, iType, 60000 + i, 1, true));
        }
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    TestSupport::LeaderboardLive m_live;
};

} // namespace

// Another player's posted run is read globally, around the player (once the player has an
// entry) and among friends (the player's own entry only); its ghost downloads and passes.
TEST_F(HandlerReadTest, AnotherPlayersRunIsReadAndItsGhostDownloaded)
{
    const std::vector<uint8_t> ghost = GhostBytes(61234.5f, 1);
    ASSERT_TRUE(m_live.PostScore("alice", T::eTableItaly, 3, 61234, 7, true, &ghost));
    ASSERT_TRUE(m_live.PostScore("bob", T::eTableItaly, 3, 65000, 2, true));

    Boards().EnterLeaderBoard(T::eTableItaly, 3);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Boards().GetRetrieveState(), H::kStateReady);
    QorLeaderboardPageData page;
    Boards().FillPageData(page);
    ASSERT_EQ(page.iRowCount, 2);
    EXPECT_EQ(page.iTotalEntries, 2);
    EXPECT_EQ(page.aiRank[0], 1);
    EXPECT_EQ(page.asName[0], u"alice");
    EXPECT_EQ(page.aiScore[0], 61234);
    EXPECT_EQ(page.aiCarModel[0], 7);
    EXPECT_EQ(page.asScore[0], u"01'01\"234");
    EXPECT_FALSE(page.abLocal[0]);
    EXPECT_TRUE(page.abLocal[1]);
    EXPECT_EQ(page.iLocalRank, 2);
    EXPECT_EQ(page.iSelectedRow, 0) << "a global read selects its first rank";
    EXPECT_EQ(page.aiBestScore[static_cast<size_t>(QorLeaderboardPageData::BestScoreIndex(T::eTableItaly, 3))], 61234);

    // around the player: the player's row is selected
    Boards().SetRetrieveMode(H::kModeAroundPlayer);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Boards().GetSelectedRank(), 2);
    Boards().FillPageData(page);
    EXPECT_EQ(page.iSelectedRow, 1);

    // friends: the player's own entry
    Boards().SetRetrieveMode(H::kModeFriends);
    ASSERT_TRUE(Settled());
    Boards().FillPageData(page);
    ASSERT_EQ(page.iRowCount, 1);
    EXPECT_TRUE(page.abLocal[0]);
    EXPECT_EQ(page.aiScore[0], 65000);

    // alice's ghost from the global page
    Boards().SetRetrieveMode(H::kModeGlobal);
    ASSERT_TRUE(Settled());
    Boards().SelectRank(1);
    Boards().DownloadSelectedGhost();
    EXPECT_TRUE(Shows("DownloadGhost"));
    EXPECT_TRUE(Boards().IsGhostDownloadRunning());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Boards().GetRetrieveState(), H::kStateReady);
    ASSERT_TRUE(Boards().HasGhostData());
    EXPECT_EQ(Boards().GetDownloadedGhost().GetSize(), static_cast<int32_t>(ghost.size()));
    EXPECT_FALSE(Shows("NoGhostData"));
}

// A downloaded ghost that does not match its row is discarded and "NoGhostData" shown; closing
// it leaves the table on screen without the ghost.
TEST_F(HandlerReadTest, AGhostThatDoesNotFitItsRowIsRefused)
{
    const struct {
        const char* pName;
        std::vector<uint8_t> ghost;
        bool bKept;
    } cases[] = {
        {"10000 ms off", GhostBytes(71000.f, 1), true},
        {"10001 ms off", GhostBytes(71001.f, 1), false},
        {"car past the race's cars", GhostBytes(61000.f, static_cast<int32_t>(m_pRaces->GetCarCount())), false},
        {"no ghost format", std::vector<uint8_t>(400, 0x11), false},
    };
    int iPlayer = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        const std::string sPlayer = "ghoster" + std::to_string(++iPlayer);
        const int32_t iType = iPlayer - 1; // a board per case: the player is alone at rank 1
        ASSERT_TRUE(m_live.PostScore(sPlayer, T::eTableSpain, iType, 61000, 1, true, &c.ghost));
        Boxes().HideMessageBox();
        Boards().EnterLeaderBoard(T::eTableSpain, iType);
        ASSERT_TRUE(Settled());
        Boards().DownloadSelectedGhost();
        ASSERT_TRUE(Settled());
        m_live.Pump(2);
        EXPECT_EQ(Boards().HasGhostData(), c.bKept);
        EXPECT_EQ(Shows("NoGhostData"), !c.bKept);
        if (!c.bKept) {
            EXPECT_EQ(Boards().GetErrorCode(), Brenmor::Game::LB_ERROR_ATTACHMENT_NOT_FOUND);
            ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
            EXPECT_EQ(Boards().GetRetrieveState(), H::kStateReady);
            EXPECT_TRUE(Boards().IsEntered()) << "the table stays";
            EXPECT_FALSE(Boards().IsErrorPromptShowing());
        }
    }
}

// The profile's offline flag turns a failed read into "the player is not connected"; a ghost
// refused for itself is no failure of the connection: offline, it is still told as a missing
// ghost, and closing that keeps the table.
TEST_F(HandlerReadTest, ARefusedGhostIsToldAsSuchWithThePlayerOffline)
{
    Brenmor::Game::GameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    ASSERT_EQ(engine.GetProfile()->SignInUser(0, u"Player", true), 0);
    engine.GetProfile()->SetUserOnline(0, false);
    const std::vector<uint8_t> noGhost(400, 0x11);
    ASSERT_TRUE(m_live.PostScore("ghoster", T::eTableSpain, 0, 61000, 1, true, &noGhost));
    Boards().EnterLeaderBoard(T::eTableSpain, 0);
    ASSERT_TRUE(Settled());
    Boards().DownloadSelectedGhost();
    ASSERT_TRUE(Settled());
    m_live.Pump(2);
    EXPECT_TRUE(Shows("NoGhostData"));
    EXPECT_FALSE(Shows("UserAccess"));
    EXPECT_EQ(Boards().GetErrorCode(), Brenmor::Game::LB_ERROR_ATTACHMENT_NOT_FOUND);
    ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
    EXPECT_TRUE(Boards().IsEntered()) << "the table stays";
    engine.SetProfile(nullptr);
}

// Selecting rank 11 on the first page moves the page to 11-20 and reads those ranks; the page
// then holds only the rows the board has, and a rank past the board's end is clamped to it.
TEST_F(HandlerReadTest, SelectingPastThePageReadsTheNextPage)
{
    FillBoard(T::eTableMexico, 0, 14);
    Boards().EnterLeaderBoard(T::eTableMexico, 0);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Boards().GetResults().iFirstRank, 1);
    EXPECT_EQ(Boards().GetResults().iLastRank, 10);
    Boards().SelectRank(11);
    EXPECT_EQ(Boards().GetPageFirstRank(), 11);
    EXPECT_TRUE(Boards().IsRetrieveNeeded());
    EXPECT_EQ(Boards().GetRequestedStartRank(), 11);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Boards().GetResults().iFirstRank, 11);
    EXPECT_EQ(Boards().GetSelectedRank(), 11);
    QorLeaderboardPageData page;
    Boards().FillPageData(page);
    ASSERT_EQ(page.iRowCount, 4) << "ranks 11 to 14, nothing read past them";
    EXPECT_EQ(page.aiRank[0], 11);
    EXPECT_EQ(page.aiRank[3], 14);
    EXPECT_EQ(page.aiScore[3], 60014);
    EXPECT_EQ(page.iSelectedRow, 0);

    Boards().SelectRank(99);
    EXPECT_EQ(Boards().GetSelectedRank(), 14) << "clamped to the board's last rank";
    EXPECT_FALSE(Boards().IsRetrieveNeeded());
    Boards().FillPageData(page);
    EXPECT_EQ(page.iSelectedRow, 3);

    Boards().SelectRank(3); // back a page: ranks 1-10 are read again
    EXPECT_EQ(Boards().GetPageFirstRank(), 1);
    EXPECT_TRUE(Boards().IsRetrieveNeeded());
    ASSERT_TRUE(Settled());
    Boards().FillPageData(page);
    EXPECT_EQ(page.iRowCount, 10);
    EXPECT_EQ(page.iSelectedRow, 2);
}

// Around the player, a change of selection turns the read into a global page; selecting the
// same rank does not.
TEST_F(HandlerReadTest, ASelectionChangeAroundThePlayerTurnsIntoAGlobalPage)
{
    FillBoard(T::eTableGermany, 1, 12);
    ASSERT_TRUE(m_live.PostScore("bob", T::eTableGermany, 1, 60005, 1, true)); // rank 6: ties go to the earlier
    Boards().EnterLeaderBoard(T::eTableGermany, 1);
    Boards().SetRetrieveMode(H::kModeAroundPlayer);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Boards().GetSelectedRank(), 6);
    EXPECT_EQ(Boards().GetPageFirstRank(), Boards().GetResults().iFirstRank);
    Boards().SelectRank(6);
    EXPECT_EQ(Boards().GetRetrieveMode(), H::kModeAroundPlayer);
    Boards().SelectRank(7);
    EXPECT_EQ(Boards().GetRetrieveMode(), H::kModeGlobalPage);
    EXPECT_EQ(Boards().GetSelectedRank(), 7);
}

// Without an entry of the player, the friends page has no rows and the friends text.
TEST_F(HandlerReadTest, AFriendsPageWithoutEntriesShowsItsText)
{
    FillBoard(T::eTableFrance, 4, 3);
    Boards().EnterLeaderBoard(T::eTableFrance, 4);
    Boards().SetRetrieveMode(H::kModeFriends);
    ASSERT_TRUE(Settled());
    QorLeaderboardPageData page;
    Boards().FillPageData(page);
    EXPECT_EQ(page.iRowCount, 0);
    EXPECT_EQ(page.iEmptyTextId, QorLeaderboardPageData::kTextNoFriends);
    EXPECT_EQ(page.iEmptyTextId, 2457);
    EXPECT_EQ(Boards().GetSelectedRank(), -1);
}

// A read still unanswered after 55 s of frame time fails with "UserAccess", and stays failed
// when the answer comes later; 54 s are not enough.
TEST_F(HandlerReadTest, AReadWithoutAnswerFor55SecondsShowsUserAccess)
{
    Boards().EnterLeaderBoard(T::eTablePoland, 0);
    m_live.PumpHandlerOnly(1, 1.f / 60.f); // the read goes out; the service's update never runs
    EXPECT_TRUE(Shows("LoadingInProgressCancel"));
    m_live.PumpHandlerOnly(54, 1.f);
    EXPECT_EQ(Boards().GetRetrieveState(), H::kStateRetrieving);
    m_live.PumpHandlerOnly(1, 1.1f);
    EXPECT_EQ(Boards().GetRetrieveState(), H::kStateFailed);
    EXPECT_EQ(Boards().GetErrorCode(), Brenmor::Game::LB_ERROR_CONNECTION_ERROR);
    m_live.PumpHandlerOnly(1, 1.f / 60.f);
    EXPECT_TRUE(Shows("UserAccess"));
    EXPECT_FALSE(Shows("LoadingInProgressCancel")) << "no waiting box over the error";
    m_live.Pump(30); // the service answers now
    EXPECT_TRUE(Shows("UserAccess"));
    EXPECT_EQ(Boards().GetRetrieveState(), H::kStateFailed);
    ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
    EXPECT_FALSE(Boards().IsEntered()) << "the error's button leaves the table";
}

// A read stopped on request (the loading prompt's button) is no failure of the connection: no
// "UserAccess" prompt, no waiting box left, the board left as closing an error prompt leaves
// it, and the page does not claim the board is empty. A read that fails still shows the error.
TEST_F(HandlerReadTest, AStoppedReadShowsNoErrorAndLeavesTheBoard)
{
    FillBoard(T::eTableItaly, 2, 3);
    Boards().EnterLeaderBoard(T::eTableItaly, 2);
    m_live.PumpHandlerOnly(1, 1.f / 60.f); // the read goes out and stays unanswered
    ASSERT_EQ(Boards().GetRetrieveState(), H::kStateRetrieving);
    ASSERT_TRUE(Shows("LoadingInProgressCancel"));
    Boxes().HideMessageBox(H::kPromptLayer); // the prompt's button: it goes, and asks the stop
    Boards().CancelCurrentRead();
    ASSERT_TRUE(m_live.PumpUntil([&] { return Boards().GetRetrieveState() != H::kStateRetrieving; }));
    m_live.Pump(10);
    EXPECT_FALSE(Shows("UserAccess")) << "the player stopped the read: nothing is out of reach";
    EXPECT_FALSE(Shows("LoadingInProgressCancel"));
    EXPECT_FALSE(Boards().IsEntered());
    EXPECT_FALSE(Boards().IsErrorPromptShowing());
    QorLeaderboardPageData page;
    Boards().FillPageData(page);
    EXPECT_EQ(page.iRowCount, 0);
    EXPECT_EQ(page.iEmptyTextId, QorLeaderboardPageData::kTextEmpty) << "not \"nobody has a time\"";

    // entered again, the board reads in full
    Boards().EnterLeaderBoard(T::eTableItaly, 2);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Boards().GetRetrieveState(), H::kStateReady);
    Boards().FillPageData(page);
    EXPECT_EQ(page.iRowCount, 3);

    // the same read failing on its own is still told
    m_live.Server().Stop();
    Boards().SetRetrieveMode(H::kModeGlobal);
    ASSERT_TRUE(m_live.PumpUntil([&] { return Shows("UserAccess"); }));
    EXPECT_TRUE(Boards().IsEntered()) << "until the player closes the error";
}

// With the platform away every read fails for one cause: the first failure is told (an error,
// on the terminal), the reads that fail again for it as the player goes from board to board
// go to the log only; once a read has succeeded, the next failure is told again.
TEST_F(HandlerReadTest, ReadsFailingForOneCauseAreToldOnce)
{
    auto failures = [](const Brenmor::Core::LogCapture& log, int iLevel) {
        size_t uCount = 0;
        for (const Brenmor::Core::LogRecord& record : log.Records())
            if (record.iLevel == iLevel && record.sMessage.find("The leaderboard read") != std::string::npos &&
                record.sMessage.find("failed") != std::string::npos)
                ++uCount;
        return uCount;
    };
    auto readFails = [&](int32_t eTable) {
        Boards().EnterLeaderBoard(eTable, 0);
        ASSERT_TRUE(Settled());
        ASSERT_EQ(Boards().GetRetrieveState(), H::kStateFailed);
        m_live.Pump(2);
        if (Boxes().GetTopMessageBox()) {
            ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0); // the error's button leaves the table
        }
        if (Boards().IsEntered())
            Boards().ExitLeaderBoard();
    };
    SteamAPI_Shutdown();
    {
        Brenmor::Core::LogCapture log;
        for (int32_t eTable : {T::eTablePoland, T::eTableItaly, T::eTablePoland})
            readFails(eTable);
        EXPECT_EQ(failures(log, Brenmor::Core::LOG_ERROR), 1u);
        EXPECT_EQ(failures(log, Brenmor::Core::LOG_INFO), 2u);
        EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR) + log.Count(Brenmor::Core::LOG_WARNING), 2u)
            << "the platform's absence and the first failed read, nothing more on the terminal";
    }
    ASSERT_TRUE(SteamAPI_Init());
    Boards().EnterLeaderBoard(T::eTableItaly, 0);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Boards().GetRetrieveState(), H::kStateReady);
    Boards().ExitLeaderBoard();
    SteamAPI_Shutdown();
    Brenmor::Core::LogCapture log;
    readFails(T::eTableFrance);
    EXPECT_EQ(failures(log, Brenmor::Core::LOG_ERROR), 1u) << "told again after a read that succeeded";
}
