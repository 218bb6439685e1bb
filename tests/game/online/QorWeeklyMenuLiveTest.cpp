// A weekly official try from the menu to its board, against a real event server and platform
// service started in-process: the menu opens on the server's running limited event, the player
// launches, confirms the try, the server registers it, the race's end closes the try with its
// score and the leaderboard handler posts it on the event's weekly-challenge board.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardTable.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/online/QorEvent.h"
#include "game/online/QorOnlineServices.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/HudWidgets.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/online/OnlineSettings.h"
#include "runtime/online/SteamWrapperWin32.h"
#include "services/eventd/EventServer.h"
#include "support/LeaderboardLive.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/support/TestCa.h"
#include "tests/support/TestKeys.h"

namespace {

class WeeklyMenuLiveTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pEngine->SetServerVersion(u"9");
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"alice"), 0);
        m_pProfile->FlushTasks();
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_savedSettings = OnlineSettings::Get();

        // the platform service holds the boards and checks the event server's tickets
        ASSERT_TRUE(m_live.Start()) << m_live.GetError();
        m_pEngine->SetSteamWrapper(std::make_unique<SteamWrapperWin32>());
        ASSERT_TRUE(m_pEngine->GetSteamWrapper()->IsStarted());

        m_ca = TestCa::Make((m_folder / "ca").string());
        ASSERT_TRUE(m_ca.bOk) << "openssl could not make the test authority";
        QorEventd::EventServerOptions options;
        options.sCertFile = m_ca.sCertFile;
        options.sKeyFile = m_ca.sKeyFile;
        options.sDbPath = (m_folder / "eventd.sqlite").string();
        options.sEventsDir = std::string(QOR_SOURCE_DIR) + "/data/events/server";
        options.sPicturesDir = std::string(QOR_SOURCE_DIR) + "/data/events/pictures";
        options.sPlatformUrl = m_live.BaseUrl();
        options.sPlatformKey = TestSupport::LeaderboardLive::kServiceKey;
        // no key is built in: the run's random keys, the game's the same
        options.sEventBodyKey = TestKeys::BodyKey();
        options.sAnalyticsKey = TestKeys::AnalyticsKey();
        // the server's clock: the system's, moved on as a stage is driven
        options.fnClock = [this] { return static_cast<int64_t>(std::time(nullptr)) + m_iEventClockAhead.load(); };
        m_pEvents = std::make_unique<QorEventd::EventServer>(options);
        ASSERT_TRUE(m_pEvents->Start()) << m_pEvents->GetLastError();
        OnlineSettings settings = m_savedSettings;
        settings.sEventHost = "127.0.0.1";
        settings.iEventPort = m_pEvents->GetPort();
        settings.sCaFile = m_ca.sCaFile;
        settings.sEventBodyKey = TestKeys::BodyKey();
        settings.sAnalyticsKey = TestKeys::AnalyticsKey();
        OnlineSettings::Set(settings);
        auto pClient = std::make_unique<HttpClientWin32>();
        pClient->SetBodyKey(settings.sEventBodyKey);
        pClient->SetCaFile(settings.sCaFile);
        ASSERT_EQ(pClient->Init(), 0);
        m_pEngine->SetHttpClient(std::move(pClient));

        m_pMenu = std::make_unique<QorWeeklyMenu>();
        ASSERT_EQ(m_pMenu->Create(QorWeeklyMenu::kDeclarationTable, QorWeeklyMenu::kDeclarationFile), 0);
    }
    void TearDown() override
    {
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        if (m_pRaces)
            m_pRaces->m_pWeeklyEndRaceRequest.reset();
        if (m_pEngine)
            m_pEngine->SetHttpClient(nullptr);
        m_pEvents.reset();
        OnlineSettings::Set(m_savedSettings);
        m_live.Stop();
        QorNavigationMenu::ReleaseFlashResources();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }

    // The server's running event of the kind, as the home menu reads it.
    QorEvent CurrentEvent(int eKind)
    {
        std::unique_ptr<HttpRequest> pRequest(QorOnline::Send(QorOnline::MakeEventRequest(0, u"/events/currents", false)));
        EXPECT_TRUE(FramesUntil([&] { return pRequest->IsFinished(); }));
        QorEvent event;
        EXPECT_EQ(event.ParseFromReply(eKind, pRequest->GetResponseView()), 0) << pRequest->GetResponseView();
        return event;
    }
    // One game frame: the leaderboards, the menus, the race manager's end-of-race work.
    void Frame()
    {
        m_live.Pump(1);
        QMUGuiManager::GetInstance()->Update(1.f / 60.f);
        m_soundPlayer.StopAll();
        m_pRaces->OnPostManage(Brenmor::Game::GameContext::s_pInstance);
    }
    bool FramesUntil(const std::function<bool()>& fnDone, int iFrames = 900)
    {
        for (int i = 0; i < iFrames && !fnDone(); ++i)
            Frame();
        return fnDone();
    }
    static bool Shown(const char* pBox)
    {
        return Brenmor::Game::MessageBoxManager::GetInstance()->IsMessagePoped(Brenmor::StringId(pBox));
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    QorMenuSoundPlayer m_soundPlayer;
    TestSupport::LeaderboardLive m_live;
    TestCa m_ca;
    std::unique_ptr<QorEventd::EventServer> m_pEvents;
    std::atomic<int64_t> m_iEventClockAhead{0}; // seconds the event server's clock is moved on
    OnlineSettings m_savedSettings;
    std::unique_ptr<QorWeeklyMenu> m_pMenu;
};

TEST_F(WeeklyMenuLiveTest, AWeeklyOfficialTryReachesItsWeeklyBoard)
{
    const QorEvent weekly = CurrentEvent(QorOnlineEventType::Weekly);
    ASSERT_TRUE(weekly.m_bLimitedTryPerDay) << "the sample weekly event allows one try a day";
    ASSERT_EQ(weekly.m_eLeaderboardTableID, QorLeaderboardTable::eWeeklyChallenge01);

    // The tile opens the menu: the server is asked whether a try is allowed, the pictures come.
    Brenmor::Core::LogCapture log;
    m_pMenu->SetCurrentEvent(weekly);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    ASSERT_TRUE(FramesUntil([&] { return !m_pMenu->HasPendingRequest(); }));
    EXPECT_EQ(QorWeeklyMenu::s_iLastError, 0);
    // the run log tells the screen and the server's answer
    EXPECT_TRUE(log.Contains("screen weekly challenge: Finnish sprint, ends in ", Brenmor::Core::LOG_INFO));
    EXPECT_TRUE(log.Contains("  try allowed", Brenmor::Core::LOG_INFO));
    EXPECT_GE(m_pMenu->FindItem("EVENT_WARM_UP"), 0);
    ASSERT_GE(m_pMenu->FindItem("EVENT_REAL_LAUNCH"), 0);

    // Launch: allowed, confirmed, registered, raced as the official try. The scores the info
    // panel still waits for are forgotten: the race is about to load.
    m_live.Handler().GetPlayerAndTopWeeklyScore(true, QorLeaderboardTable::eWeeklyChallenge01);
    ASSERT_TRUE(m_live.Handler().IsWeeklyScoreRequestPending());
    m_pMenu->LaunchSpecial();
    EXPECT_FALSE(m_live.Handler().IsWeeklyScoreRequestPending());
    ASSERT_TRUE(FramesUntil([&] { return Shown(QorWeeklyMenu::kTryConfirmBox); }));
    Brenmor::Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    ASSERT_TRUE(FramesUntil([&] { return m_pMenu->IsLaunching(); }));
    EXPECT_TRUE(m_pRaces->m_bWeeklyTry);
    EXPECT_EQ(m_pRaces->GetGameMode(), QorGameMode::MODE_WEEKLY_CHALLENGE);
    EXPECT_EQ(m_pRaces->m_CurrentEvent.m_sUid, weekly.m_sUid);

    // The race's end as the race flow does it for a weekly try: the score waits for the
    // server to close the try, then goes with the leaderboard batch.
    const int iStageTime = 83416; // ms, 1:23.416
    m_pRaces->ClearDeferredLeaderboardPostData();
    m_pRaces->GatherDeferredLeaderboardPostData();
    m_pRaces->SetDeferredLeaderboardPostScore(iStageTime);
    m_iEventClockAhead = 100; // the stage loaded and driven: the server saw the try last that long
    m_pRaces->SendSetPlayerTryEnd();
    ASSERT_TRUE(FramesUntil(
        [&] { return m_pRaces->m_eWeeklyEndRaceState == QorRaceManager::E_LEADERBOARD_POST_TRIGGERED; }));
    ASSERT_TRUE(FramesUntil([&] { return !m_live.Handler().IsAwaitingUpload(); }));

    // On the board: the time and the car packed as (ms << 5) | car model, a time stored as is.
    const int iCarModel =
        m_pRaces->GetCarFactory().IndexOfElement(m_pRaces->GetTeamDataByIndex(static_cast<uint32_t>(weekly.m_iTeam))->m_pCar);
    const int32_t iBoard = QorLeaderBoardHandler::GetBoardId(QorLeaderboardTable::eWeeklyChallenge01, 0);
    EXPECT_EQ(iBoard, 91);
    const nlohmann::json j = m_live.Entries(iBoard, "range=global&start=1&end=10");
    ASSERT_EQ(j["entries"].size(), 1u) << j.dump();
    EXPECT_EQ(std::stoull(j["entries"][0]["user_id"].get<std::string>()), m_live.LocalUserId());
    EXPECT_EQ(j["entries"][0]["score"].get<int64_t>(), (int64_t{iStageTime} << 5) | iCarModel);

    // The day's try is used: reopening the menu and launching again is refused.
    QMUGuiManager::GetInstance()->CloseAllMenus();
    m_pMenu->SetCurrentEvent(weekly);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    ASSERT_TRUE(FramesUntil([&] { return !m_pMenu->HasPendingRequest(); }));
    // the info panel shows the board's best and the player's own: both this 1:23.416 run
    ASSERT_TRUE(m_pMenu->IsInfoShown());
    ASSERT_TRUE(FramesUntil([&] { return !m_pMenu->IsWaitingForScores(); }));
    for (const char* pText : {"TXT_TempsOnline", "TXT_TempsPersonnel"}) {
        const auto* pLabel =
            dynamic_cast<const Brenmor::Graphics::HudTextLabel*>(m_pMenu->GetEventPanel()->GetChild(pText));
        ASSERT_NE(pLabel, nullptr) << pText;
        const std::string sShown = Brenmor::Core::WideToUtf8(pLabel->GetText());
        EXPECT_NE(sShown.find("23"), std::string::npos) << pText << ": " << sShown;
        EXPECT_NE(sShown.find("416"), std::string::npos) << pText << ": " << sShown;
    }
    m_pMenu->LaunchSpecial();
    ASSERT_TRUE(FramesUntil([&] { return Shown(QorWeeklyMenu::kAlreadyDoneBox); }));
    EXPECT_FALSE(m_pRaces->m_bWeeklyTry);
}

// The results of a weekly try ask the event server for another one while this race's score is
// still on its way to its board and a board read is still out: the read is
// stopped (the results are being left: no screen waits for it, and no connection fault is
// told), the weekly score requests are forgotten, and the score upload reaches its board.
TEST_F(WeeklyMenuLiveTest, AnotherTryFromTheResultsStopsTheBoardReadAndKeepsTheUpload)
{
    const QorEvent weekly = CurrentEvent(QorOnlineEventType::Weekly);
    m_pRaces->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    m_pRaces->m_CurrentEvent = weekly;
    // the stage's own board (a weekly board takes only a registered try's score)
    ASSERT_TRUE(m_live.PostScore("driver1", QorLeaderboardTable::eTableFinland, 0, 91000, 0, true));
    QorLeaderBoardHandler& boards = m_live.Handler();
    // this race's score, posted
    const int iStageTime = 83416; // ms
    ASSERT_EQ(boards.AddScoreToBatch(iStageTime, QorLeaderboardTable::eTableFinland, 0, 0, true), 0);
    ASSERT_EQ(boards.PostScoreBatch(), 0);
    ASSERT_TRUE(boards.IsAwaitingUpload());
    // the weekly scores a panel waits for, asked meanwhile: their read goes out behind the
    // upload (its answers come only as the game's frames run the platform's callbacks)
    boards.GetPlayerAndTopWeeklyScore(true, QorLeaderboardTable::eWeeklyChallenge01);
    for (int i = 0; i < 10 && boards.GetRetrieveState() != QorLeaderBoardHandler::kStateRetrieving; ++i)
        m_live.PumpHandlerOnly(1, 1.f / 60.f);
    ASSERT_EQ(boards.GetRetrieveState(), QorLeaderBoardHandler::kStateRetrieving);
    ASSERT_TRUE(boards.IsWeeklyScoreRequestPending());

    const uint32_t uRead = boards.GetReadRequestId();
    ASSERT_NE(uRead, 0u);
    QorEndStageMenu results;
    results.RequestCanPlayerTry();
    ASSERT_NE(results.GetCanTryRequest(), nullptr) << "the event server is asked";
    EXPECT_FALSE(boards.IsTopScoreRequested());
    EXPECT_FALSE(boards.IsPlayerScoreRequested());
    const auto readEnded = [&] {
        const int32_t iStatus = m_live.Service().GetRequestState(uRead).iStatus;
        return iStatus == Brenmor::Game::LB_STATUS_OK || iStatus == Brenmor::Game::LB_STATUS_ERROR;
    };
    ASSERT_TRUE(FramesUntil([&] { return readEnded() && !boards.IsAwaitingUpload(); }))
        << "read " << m_live.Service().GetRequestState(uRead).iStatus << ", awaiting the upload "
        << boards.IsAwaitingUpload();
    EXPECT_EQ(m_live.Service().GetRequestState(uRead).iStatus, Brenmor::Game::LB_STATUS_ERROR) << "the read was stopped, not answered";
    EXPECT_FALSE(boards.IsWeeklyScoreRequestPending());
    EXPECT_FALSE(Shown("UserAccess")) << "a stopped read is no connection fault";
    // the upload was not stopped: the score is on the board, behind nobody's
    const int32_t iBoard = QorLeaderBoardHandler::GetBoardId(QorLeaderboardTable::eTableFinland, 0);
    const nlohmann::json j = m_live.Entries(iBoard, "range=global&start=1&end=10");
    ASSERT_EQ(j["entries"].size(), 2u) << j.dump();
    EXPECT_EQ(std::stoull(j["entries"][0]["user_id"].get<std::string>()), m_live.LocalUserId());
    EXPECT_EQ(j["entries"][0]["score"].get<int64_t>(), int64_t{iStageTime} << 5);
}

TEST_F(WeeklyMenuLiveTest, OnlyTheTenBestRowsOfferTheirGhost)
{
    // eleven players on the event's board, rank 1 the fastest, none with a ghost attached
    for (int iRank = 1; iRank <= 11; ++iRank)
        ASSERT_TRUE(m_live.PostScore("driver" + std::to_string(iRank), QorLeaderboardTable::eWeeklyChallenge01, 0,
                                     90000 + iRank * 1000, 0, true))
            << iRank;
    const QorEvent weekly = CurrentEvent(QorOnlineEventType::Weekly);
    m_pMenu->SetCurrentEvent(weekly);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    ASSERT_TRUE(FramesUntil([&] { return !m_pMenu->HasPendingRequest(); }));
    ASSERT_TRUE(m_pMenu->IsInfoShown()) << "the menu opens on the event's information";
    m_pMenu->OnLookButton();
    ASSERT_TRUE(m_pMenu->IsLeaderboardShown());
    QorLeaderBoardHandler& boards = m_live.Handler();
    const auto ready = [&] { return boards.IsEntered() && boards.GetRetrieveState() == QorLeaderBoardHandler::kStateReady; };
    ASSERT_TRUE(FramesUntil(ready));
    EXPECT_EQ(boards.GetTable(), QorLeaderboardTable::eWeeklyChallenge01);

    // rank 11 first: its Y does nothing
    boards.SelectRank(11);
    ASSERT_TRUE(FramesUntil([&] { return ready() && boards.GetSelectedRank() == 11; }));
    Frame(); // the menu sees the new row
    EXPECT_NE(m_pMenu->GetLegend().find(u"%%Up%%"), std::u16string::npos);
    EXPECT_EQ(m_pMenu->GetLegend().find(u"%%Y%%"), std::u16string::npos);
    m_pMenu->OnLookButton();
    EXPECT_FALSE(m_pMenu->IsGhostRequested());
    EXPECT_FALSE(boards.IsGhostDownloadRunning());

    boards.SelectRank(10);
    ASSERT_TRUE(FramesUntil([&] { return ready() && boards.GetSelectedRank() == 10; }));
    Frame();
    EXPECT_EQ(m_pMenu->GetLegend().find(u"%%Y%%"), 0u) << "Y first for a row ranked 1 to 10";
    m_pMenu->OnLookButton();
    EXPECT_TRUE(m_pMenu->IsGhostRequested());
    // the row has no ghost: the player is told and no race starts
    ASSERT_TRUE(FramesUntil([&] { return Shown(QorWeeklyMenu::kNoGhostBox); }));
    EXPECT_FALSE(m_pMenu->IsLaunching());
    Brenmor::Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    Frame();
    // left and right cycle the rows shown: friends 0, around the player 1, global 2
    boards.SetRetrieveMode(QorLeaderBoardHandler::kModeFriends);
    const struct {
        bool bRight;
        int iMode;
    } moves[] = {{true, 1}, {true, 2}, {true, 0}, {false, 2}, {false, 1}, {false, 0}};
    for (const auto& move : moves) {
        move.bRight ? m_pMenu->MoveRight() : m_pMenu->MoveLeft();
        EXPECT_EQ(boards.GetRetrieveMode(), move.iMode) << (move.bRight ? "right" : "left");
        EXPECT_TRUE(m_pMenu->IsLeaderboardShown()) << "the selection stays on its item";
    }
    boards.SetRetrieveMode(QorLeaderBoardHandler::kModeGlobalPage);
    m_pMenu->MoveLeft();
    EXPECT_EQ(boards.GetRetrieveMode(), QorLeaderBoardHandler::kModeFriends) << "a global page goes left to friends";

    m_pMenu->Cancel();
    EXPECT_FALSE(m_pMenu->IsLeaderboardShown());
    EXPECT_TRUE(m_pMenu->IsInfoShown()) << "back from the leaderboard to the event's information";
}

// The board of the weekly menu stays on screen when its read is stopped (the loading prompt's
// button) or fails: no "UserAccess" for a stop, and the next filter or the next event the
// player picks is read again (the handler had left the board, so nothing was read any more).
TEST_F(WeeklyMenuLiveTest, ABoardLeftByAStoppedReadIsReadAgainByTheNextFilterOrEvent)
{
    for (int iRank = 1; iRank <= 2; ++iRank)
        ASSERT_TRUE(m_live.PostScore("driver" + std::to_string(iRank), QorLeaderboardTable::eWeeklyChallenge01, 0,
                                     90000 + iRank * 1000, 0, true))
            << iRank;
    const QorEvent weekly = CurrentEvent(QorOnlineEventType::Weekly);
    m_pMenu->SetCurrentEvent(weekly);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    ASSERT_TRUE(FramesUntil([&] { return !m_pMenu->HasPendingRequest(); }));
    QorLeaderBoardHandler& boards = m_live.Handler();
    const auto ready = [&] { return boards.IsEntered() && boards.GetRetrieveState() == QorLeaderBoardHandler::kStateReady; };
    // the read goes out and the player stops it before it is answered
    const auto stopTheRead = [&] {
        // the handler's frames issue the read; the service's update only ends a stop asked
        // before (the menu's own score read), so the new read stays unanswered
        for (int i = 0; i < 10 && boards.GetRetrieveState() != QorLeaderBoardHandler::kStateRetrieving; ++i) {
            m_live.Service().Update(nullptr);
            m_live.PumpHandlerOnly(1, 1.f / 60.f);
        }
        ASSERT_EQ(boards.GetRetrieveState(), QorLeaderBoardHandler::kStateRetrieving);
        boards.CancelCurrentRead();
        ASSERT_TRUE(FramesUntil([&] { return boards.GetRetrieveState() != QorLeaderBoardHandler::kStateRetrieving; }));
        Frame();
        EXPECT_FALSE(Shown("UserAccess")) << "a stopped read is no connection fault";
        EXPECT_FALSE(boards.IsEntered()) << "read " << boards.GetReadRequestId() << " ended " << boards.GetRetrieveState();
        EXPECT_TRUE(m_pMenu->IsLeaderboardShown()) << "the board stays on screen";
    };
    m_pMenu->OnLookButton();
    ASSERT_TRUE(m_pMenu->IsLeaderboardShown());
    stopTheRead();

    m_pMenu->MoveRight(); // global -> friends: the board is entered and read again
    EXPECT_TRUE(boards.IsEntered());
    EXPECT_EQ(boards.GetRetrieveMode(), QorLeaderBoardHandler::kModeFriends);
    ASSERT_TRUE(FramesUntil(ready));
    m_pMenu->MoveLeft(); // and back to the whole board
    ASSERT_TRUE(FramesUntil(ready));
    EXPECT_EQ(boards.GetTable(), QorLeaderboardTable::eWeeklyChallenge01);
    EXPECT_EQ(boards.GetResults().aRows.size(), 2u);

    // another event's board after a stopped read: read too
    ASSERT_FALSE(m_pMenu->GetPastEvents().empty()) << "the sample server has past events";
    boards.SetRetrieveMode(QorLeaderBoardHandler::kModeGlobal);
    stopTheRead();
    m_pMenu->ShowPreviousEvent();
    ASSERT_TRUE(m_pMenu->IsPastEventShown());
    EXPECT_TRUE(boards.IsEntered());
    EXPECT_EQ(boards.GetTable(), m_pMenu->GetPastEvents()[static_cast<size_t>(m_pMenu->GetPastEventIndex())]
                                     .m_eLeaderboardTableID);
    ASSERT_TRUE(FramesUntil(ready));
}

} // namespace
