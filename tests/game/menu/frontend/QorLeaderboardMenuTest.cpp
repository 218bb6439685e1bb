// The leaderboard menu against a real platform service in-process: other players' times and
// ghosts on Finland's boards, the menu opened on a board as the front end opens it, frames run
// as the game runs them. The ghost download is offered for the first ten ranks of a stage's
// board only, and neither it nor the race on a rally's total; a downloaded ghost asks to race
// it or watch it, an older one only to race it; a stage that cannot be loaded is not watched;
// a failed download leaves the handler's prompt alone; the menu follows the handler out of the
// leaderboard, but waits for an entry that an upload holds back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardTable.h"
#include "game/menu/frontend/QorLeaderboardMenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputTypes.h"
#include "support/LeaderboardLive.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;

namespace {

constexpr int kFinland = QorLeaderboardTable::eTableFinland;
constexpr int kStageType = 0; // Finland SS1
constexpr int kTotalType = 6; // Rally Finland's total

// A current-format ghost of a run of that time: its header alone (the menu never plays it).
std::vector<uint8_t> CurrentGhost(int iMs)
{
    QorGhostHeader header;
    header.fStageTimeMs = static_cast<float>(iMs);
    std::vector<uint8_t> blob(QorGhostHeader::kSize + 16, 0);
    header.Write(blob.data());
    return blob;
}

// An older raw-path ghost of that time without samples.
std::vector<uint8_t> LegacyGhost(int iMs)
{
    std::vector<uint8_t> blob(QorGhostData::kLegacySize, 0);
    const uint32_t uVersion = 1;
    const int32_t iNoSamples = -1;
    const float fTime = static_cast<float>(iMs);
    std::memcpy(blob.data(), "QORS", 4);
    std::memcpy(blob.data() + 4, &uVersion, 4);
    std::memcpy(blob.data() + 8, &iNoSamples, 4);
    std::memcpy(blob.data() + 12, &fTime, 4);
    std::memcpy(blob.data() + QorGhostData::kLegacySize - 4, "QORE", 4);
    return blob;
}

int RankTime(int iRank) { return 200000 + iRank * 1000; } // ms: rank 1 the fastest

class LeaderboardMenuTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"bruno"), 0);
        m_pProfile->FlushTasks();
        Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        TestSupport::LeaderboardLive::Options options;
        options.sUser = "bruno";
        ASSERT_TRUE(m_live.Start(options)) << m_live.GetError();
        m_pMenu = std::make_unique<QorLeaderboardMenu>();
        ASSERT_EQ(m_pMenu->Create(), 0);
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
    }
    void TearDown() override
    {
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        m_live.Stop();
        QorInstallationManager::Destroy();
        QorNavigationMenu::ReleaseFlashResources();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }

    // Ranks 1 to iCount on a board of Finland, with the ghosts given by rank.
    void PostRanks(int iType, int iCount, const std::function<std::vector<uint8_t>(int)>& fnGhost = nullptr)
    {
        for (int iRank = 1; iRank <= iCount; ++iRank) {
            const std::vector<uint8_t> ghost = fnGhost ? fnGhost(iRank) : std::vector<uint8_t>();
            ASSERT_TRUE(m_live.PostScore("driver" + std::to_string(iRank), kFinland, iType, RankTime(iRank), 0, true,
                                         ghost.empty() ? nullptr : &ghost))
                << iRank;
        }
    }
    // One game frame: the handler and the service (or the handler alone), then the menus.
    void Frame(bool bServiceRuns = true)
    {
        if (bServiceRuns)
            m_live.Pump(1);
        else
            m_live.PumpHandlerOnly(1, 1.f / 60.f);
        QMUGuiManager::GetInstance()->Update(1.f / 60.f);
        m_soundPlayer.StopAll();
    }
    bool FramesUntil(const std::function<bool()>& fnDone, int iFrames = 1200)
    {
        for (int i = 0; i < iFrames && !fnDone(); ++i)
            Frame();
        return fnDone();
    }
    bool PageReady()
    {
        return m_live.Handler().IsEntered() &&
               m_live.Handler().GetRetrieveState() == QorLeaderBoardHandler::kStateReady && !m_pMenu->IsGhostRequested();
    }
    // The menu on a board of Finland, its first page read.
    void OpenOn(int iType)
    {
        m_pMenu->SetPresetTable(kFinland, iType);
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        ASSERT_TRUE(FramesUntil([&] { return PageReady(); }));
        Frame(); // the frame after the read refreshes the bindings
        ASSERT_EQ(m_live.Handler().GetTable(), kFinland);
        ASSERT_EQ(m_live.Handler().GetTableType(), iType);
    }
    // The selection moved to the rank, each page read.
    void SelectRank(int iRank)
    {
        while (m_live.Handler().GetSelectedRank() != iRank) {
            const int iBefore = m_live.Handler().GetSelectedRank();
            iBefore < iRank ? m_pMenu->MoveDown() : m_pMenu->MoveUp();
            ASSERT_TRUE(FramesUntil([&] { return PageReady() && m_live.Handler().GetSelectedRank() != -1; }))
                << "handler state " << m_live.Handler().GetRetrieveState() << ", read needed "
                << m_live.Handler().IsRetrieveNeeded() << ", cancel asked " << m_live.Service().IsCancelRequested()
                << ", page from rank " << m_live.Handler().GetPageFirstRank();
            Frame();
            ASSERT_NE(m_live.Handler().GetSelectedRank(), iBefore);
        }
    }
    bool GhostBound() const { return m_pMenu->FindBinding(QorLeaderboardMenu::kInputGhostDownload) != nullptr; }
    bool RaceBound() const { return m_pMenu->FindBinding(Input::INPUT_MENU_VALIDATE) != nullptr; }
    static bool Shown(const char* pBox) { return Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(pBox)); }
    // The ghost of the selected row downloaded and its end handled by the menu.
    void DownloadSelected()
    {
        ASSERT_TRUE(GhostBound());
        m_pMenu->DownloadGhost();
        ASSERT_TRUE(m_pMenu->IsGhostRequested());
        ASSERT_TRUE(FramesUntil([&] { return !m_pMenu->IsGhostRequested(); }));
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    QorMenuSoundPlayer m_soundPlayer;
    TestSupport::LeaderboardLive m_live;
    std::unique_ptr<QorLeaderboardMenu> m_pMenu;
    QorNavigationMenu m_home;
};

TEST_F(LeaderboardMenuTest, TheGhostDownloadIsOfferedForTheFirstTenRanksOfAStageBoard)
{
    PostRanks(kStageType, 12);
    OpenOn(kStageType);
    struct Step {
        int iRank;
        bool bGhost;
    };
    const Step steps[] = {{1, true}, {10, true}, {11, false}, {12, false}, {10, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.iRank);
        SelectRank(s.iRank);
        EXPECT_EQ(GhostBound(), s.bGhost);
        EXPECT_TRUE(RaceBound()) << "a stage's board races its stage from any rank";
    }
}

// The ghost button itself (a script or a late press may reach it on any row) asks for the
// tenth rank's ghost and not for the eleventh's.
TEST_F(LeaderboardMenuTest, TheGhostButtonAsksForTheTenthRanksGhostAndNotTheElevenths)
{
    PostRanks(kStageType, 11, [](int iRank) { return CurrentGhost(RankTime(iRank)); });
    OpenOn(kStageType);
    SelectRank(11);
    m_pMenu->DownloadGhost();
    EXPECT_FALSE(m_pMenu->IsGhostRequested());
    SelectRank(10);
    m_pMenu->DownloadGhost();
    EXPECT_TRUE(m_pMenu->IsGhostRequested());
    EXPECT_TRUE(FramesUntil([&] { return !m_pMenu->IsGhostRequested(); }));
}

TEST_F(LeaderboardMenuTest, ARallyTotalOffersNeitherTheGhostNorTheRace)
{
    PostRanks(kTotalType, 3);
    OpenOn(kTotalType);
    EXPECT_EQ(m_live.Handler().GetSelectedRank(), 1);
    EXPECT_FALSE(GhostBound());
    EXPECT_FALSE(RaceBound());
}

TEST_F(LeaderboardMenuTest, ACurrentGhostOffersARaceOrAReplayAnOlderOneOnlyARace)
{
    PostRanks(kStageType, 2, [](int iRank) { return iRank == 1 ? CurrentGhost(RankTime(1)) : LegacyGhost(RankTime(2)); });
    OpenOn(kStageType);
    struct Case {
        int iRank;
        const char* pBox;
        const char* pOtherBox;
        bool bSecondChoice;
    };
    const Case cases[] = {
        {1, QorLeaderboardMenu::kGhostChoiceBox, QorLeaderboardMenu::kGhostNoReplayBox, true},
        {2, QorLeaderboardMenu::kGhostNoReplayBox, QorLeaderboardMenu::kGhostChoiceBox, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iRank);
        SelectRank(c.iRank);
        DownloadSelected();
        EXPECT_TRUE(Shown(c.pBox));
        EXPECT_FALSE(Shown(c.pOtherBox));
        const QMUMessageBoxContainer* pBox = Game::MessageBoxManager::GetInstance()->GetTopMessageBox();
        ASSERT_NE(pBox, nullptr);
        EXPECT_EQ(pBox->HasNoButton(), c.bSecondChoice);
        EXPECT_EQ(m_live.Handler().m_sDownloadedGhostPlayerName, u"driver" + std::u16string(1, static_cast<char16_t>(u'0' + c.iRank)));
        EXPECT_EQ(m_live.Handler().m_uDownloadedGhostPlayerId, m_live.UserId("driver" + std::to_string(c.iRank)));
        EXPECT_EQ(m_live.Handler().m_iDownloadedGhostScore, RankTime(c.iRank));
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
    }
}

TEST_F(LeaderboardMenuTest, WatchingAGhostLoadsItsStageOnlyWhenTheStageCanBeLoaded)
{
    PostRanks(kStageType, 1, [](int) { return CurrentGhost(RankTime(1)); });
    struct Case {
        bool bInstalled;
        bool bWatched;
    };
    const Case cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bInstalled ? "installed" : "not installed");
        QorInstallationManager::Destroy();
        ASSERT_EQ(QorInstallationManager::Create(), 0);
        if (!c.bInstalled) { // every rally of Finland's table
            QorInstallationManager::s_pInstance->MarkNotInstalled("FI_FINLAND");
            QorInstallationManager::s_pInstance->MarkNotInstalled("FI_STAGE01");
        }
        m_pRaces->SetRaceSelection(0, 0, QorTimeofDay::Dawn, QorWeather::Cloudy);
        m_pRaces->SetGameMode(QorGameMode::MODE_NONE);
        m_pRaces->m_bWeeklyEventGhost = false;
        OpenOn(kStageType);
        DownloadSelected();
        ASSERT_TRUE(Shown(QorLeaderboardMenu::kGhostChoiceBox));
        Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(false); // watch it
        EXPECT_EQ(Shown(QorLeaderboardMenu::kNotInstalledBox), !c.bWatched);
        EXPECT_EQ(m_pRaces->m_bWeeklyEventGhost, c.bWatched);
        EXPECT_EQ(m_pRaces->GetGameMode(), c.bWatched ? QorGameMode::MODE_QUICKRACE : QorGameMode::MODE_NONE);
        if (c.bWatched) {
            const RallyData* pRally = m_pRaces->GetRallyDataByIndex(m_pRaces->m_iRallyIndex);
            ASSERT_NE(pRally, nullptr);
            EXPECT_EQ(pRally->m_eLeaderboardTable, kFinland);
            EXPECT_EQ(m_pRaces->m_iSpecialIndex, kStageType);
            EXPECT_EQ(m_pRaces->m_TimeOfDay, QorTimeofDay::Noon);
            EXPECT_EQ(m_pRaces->m_Weather, QorWeather::Clear);
        } else {
            EXPECT_EQ(m_pRaces->m_iRallyIndex, 0);
            EXPECT_EQ(m_pRaces->m_iSpecialIndex, 0);
            EXPECT_EQ(m_pRaces->m_TimeOfDay, QorTimeofDay::Dawn);
            EXPECT_EQ(m_pRaces->m_Weather, QorWeather::Cloudy);
        }
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
    }
}

TEST_F(LeaderboardMenuTest, AFailedDownloadLeavesTheHandlersPromptAndNoChoice)
{
    PostRanks(kStageType, 1); // no ghost attached to the entry
    OpenOn(kStageType);
    DownloadSelected();
    EXPECT_TRUE(FramesUntil([] { return Shown("NoGhostData"); }, 10)) << "the handler's prompt, the frame after";
    EXPECT_FALSE(Shown(QorLeaderboardMenu::kGhostChoiceBox));
    EXPECT_FALSE(Shown(QorLeaderboardMenu::kGhostNoReplayBox));
    EXPECT_FALSE(m_live.Handler().HasGhostData());
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), m_pMenu.get());
}

TEST_F(LeaderboardMenuTest, TheMenuFollowsTheHandlerOutButWaitsForAnEntryAnUploadHoldsBack)
{
    PostRanks(kStageType, 1);
    // bruno's own race: its scores go up as the menu opens, so the handler enters after them
    QorLeaderBoardHandler& handler = m_live.Handler();
    ASSERT_EQ(handler.AddScoreToBatch(RankTime(5), kFinland, kStageType, 0, true), 0);
    ASSERT_EQ(handler.PostScoreBatch(), 0); // handed to the service: it waits for the platform
    m_pMenu->SetPresetTable(kFinland, kStageType);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    ASSERT_FALSE(handler.IsEntered()) << "an upload in progress defers the entry";
    for (int i = 0; i < 30; ++i)
        Frame(false); // the platform does not answer meanwhile
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), m_pMenu.get());
    ASSERT_TRUE(FramesUntil([&] { return PageReady(); }));
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), m_pMenu.get());
    EXPECT_EQ(handler.GetTable(), kFinland);

    handler.ExitLeaderBoard(); // e.g. an error prompt's answer
    Frame();
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), &m_home);
}

} // namespace

// Back from a stage that refused a watched ghost: the screen the watch came from tells the
// player once its board is read and no other prompt stands; a refusal of a watch another
// screen started (the weekly event's board) is not told here. The menu's own watch names it.
TEST_F(LeaderboardMenuTest, ARefusedWatchIsToldOnceOnTheScreenItCameFromAndNeverOverAPrompt)
{
    using Origin = QorLeaderBoardHandler::WatchOrigin;
    PostRanks(kStageType, 1, [](int) { return CurrentGhost(RankTime(1)); });
    const struct {
        const char* pWhat;
        Origin eOrigin;
        bool bPromptStanding;
        bool bTold;
    } cases[] = {
        {"watched from the leaderboards", Origin::Leaderboards, false, true},
        {"over another prompt, then once it is answered", Origin::Leaderboards, true, true},
        {"watched from the weekly event's board", Origin::WeeklyEvent, false, false},
        {"no watch refused", Origin::None, false, false},
    };
    QorLeaderBoardHandler& handler = m_live.Handler();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        handler.ClearRefusedGhostNote();
        if (c.eOrigin != Origin::None) {
            handler.SetGhostWatchOrigin(c.eOrigin);
            handler.NoteRefusedGhost();
        }
        EXPECT_EQ(handler.GetRefusedGhostOrigin(), c.eOrigin);
        EXPECT_EQ(handler.GetGhostWatchOrigin(), Origin::None) << "the note took the watch's origin";
        if (c.bPromptStanding)
            Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("ContentLocked"));
        OpenOn(kStageType);
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_FALSE(Shown(QorLeaderBoardHandler::kGhostRefusedBox) && c.bPromptStanding) << "never over a prompt";
        if (c.bPromptStanding) {
            Game::MessageBoxManager::GetInstance()->HideMessageBox();
            for (int i = 0; i < 5; ++i)
                Frame();
        }
        EXPECT_EQ(Shown(QorLeaderBoardHandler::kGhostRefusedBox), c.bTold);
        EXPECT_EQ(handler.HasRefusedGhostNote(), c.eOrigin != Origin::None && !c.bTold) << "told once";
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_FALSE(Shown(QorLeaderBoardHandler::kGhostRefusedBox)) << "not told again";
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
    }
    handler.ClearRefusedGhostNote();

    // the menu's watch names the leaderboards as the screen a refusal comes back to
    OpenOn(kStageType);
    DownloadSelected();
    ASSERT_TRUE(Shown(QorLeaderboardMenu::kGhostChoiceBox));
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(false); // watch it
    ASSERT_TRUE(m_pRaces->m_bWeeklyEventGhost);
    EXPECT_EQ(handler.GetGhostWatchOrigin(), Origin::Leaderboards);
}
