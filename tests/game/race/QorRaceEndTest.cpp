// The race's end on a small course (start line, one checkpoint, end line) with the sample game
// data selected as the sample rally's special: the restart rules by game mode, the replay's
// availability from the recorded length and the sample interval, and what the end of a stage
// hands the leaderboard batch by mode and outcome.
#include <gtest/gtest.h>
#include "platform/engine/GameEngine.h"
#include "game/profile/QorProfile.h"
#include "game/career/QorCareerManager.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/RallyData.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/MemoryFile.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "runtime/online/LeaderBoardService.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "support/MakeRaceManager.h"
#include "support/CourseRace.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

constexpr int kSampleRally = 5;   // FI_STAGE01 among the rallies, in name order
constexpr int kFinlandTable = 7;  // its leaderboard table

class QorRaceEndTest : public ::testing::Test {
protected:
    QorRaceEndTest()
        : m_raceActor("Race"), m_hudActor("Hud"), m_pathActor("RacePath"), m_grid("Grid"),
          m_gridPos("GridPos", m_grid.Get()), m_carActor("Player")
    {
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        m_pManager = TestSupport::MakeRaceManager();
        Va2RaceManager::s_pSingletonInstance = m_pManager.Get();
        m_pManager->SetGameMode(QorGameMode::MODE_QUICKRACE);
        m_pManager->SetRaceSelection(kSampleRally, 0, 0, 0);
        m_pReplay = TestSupport::CreateReplayManager();

        m_pPath = QorTest::AddComponent<Va2RacePath>(*m_pathActor);
        QorTest::AddComponent<Va2StartRace>(*m_grid);
        QorTest::AddComponent<Va2StartPos>(*m_gridPos)->m_iId = 1;
        m_pPath->m_startActors.SetEntityName(StringId("Grid"));
        AddPortal("Start", Va2PortalType::StartLine, Vector3(0.f, -5.f, 0.f));
        AddPortal("Cp0", Va2PortalType::CheckPoint, Vector3(0.f, -100.f, 0.f));
        AddPortal("End", Va2PortalType::EndLine, Vector3(0.f, -200.f, 0.f));
        m_pPath->m_checkPoints.SetNames({StringId("Start"), StringId("Cp0"), StringId("End")});

        m_pRace = QorTest::AddComponent<QorRace>(*m_raceActor);
        m_pRace->m_path.SetEntityName(StringId("RacePath"));
        m_pManager->SetCurrentRace(m_pRace);
        m_pVehicle = QorTest::AddComponent<QorVehicle>(*m_carActor);
        m_pStats = QorTest::AddComponent<QorVehicleRaceStats>(*m_carActor);
        m_pStats->m_pVehicle = m_pVehicle;
        m_pVehicle->m_pRaceStats = m_pStats;
        m_pVehicle->m_control = Va2ControlKind::FromIndex(Va2ControlKind::Human);
        m_pVehicle->m_uPlayerIndex = 0;
        m_pManager->m_aVehicles.push_back(m_pVehicle);
        QorTest::AddComponent<Va2BaseHUD>(*m_hudActor);
        Core::SetClock(0.0);
        m_pRace->Start(Context());
        m_pRace->Manage(Context());
    }
    ~QorRaceEndTest() override
    {
        QMUGuiManager::ResetInstance(); // no menu of this race stays on the stack
        m_pRace->Stop(Context());
        m_pManager->SetCurrentRace(nullptr);
        m_pReplay = nullptr;
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pManager.Reset();
        QorRaceManager::s_pSingletonInstance = nullptr;
        Va2RaceManager::s_pSingletonInstance = nullptr;
    }

    void AddPortal(const char* pName, int iType, const Vector3& pos)
    {
        TestSupport::AddCoursePortal(m_portals, pName, iType, pos);
    }
    void RunFrames(int iFrames, float fDt) { TestSupport::RunCourseFrames(*m_pRace, *m_pReplay, iFrames, fDt); }
    void StartRacing() { TestSupport::CountDownToRacing(*m_pRace, *m_pReplay); }
    // Over the course in 3 s of race time.
    void DriveToTheFinish()
    {
        const int iPortals[] = {-1, 0, 1};
        for (int iPortal : iPortals) {
            RunFrames(10, 0.1f);
            const int t = m_pRace->GetRaceTime();
            if (iPortal < 0)
                m_pRace->OnStartLineCrossed(m_pStats, false, t);
            else if (iPortal == 1)
                m_pRace->OnEndLineCrossed(m_pStats, iPortal, t);
            else
                m_pRace->OnCheckPointCrossed(m_pStats, iPortal, t);
        }
    }

    // The replay manager holds a recording of that length (ms) at that interval (s): a bin
    // replay header read back with the manager's registered elements, which hold nothing.
    int LoadRecording(float fLengthMs, float fIntervalSeconds)
    {
        StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
        file->Write(QorReplayManager::kByteOrderMark);
        file->Write(int32_t{QorReplayManager::kReplayVersion});
        file->Write(fLengthMs);
        file->Write(fIntervalSeconds);
        file->Write(static_cast<uint32_t>(m_pReplay->GetRecordedList().size()));
        for (const auto& entry : m_pReplay->GetRecordedList())
            if (entry.bEnabled && entry.pElement && entry.pElement->Serialize(file, false) != 0)
                return 0x10000;
        file->Seek(0);
        return m_pReplay->Serialize(file, true);
    }

    QorTest::EditModeScope m_scope;
    StrongPtr<QorRaceManager> m_pManager;
    StrongPtr<QorReplayManager> m_pReplay;
    QorTest::ActorScope m_raceActor, m_hudActor, m_pathActor, m_grid, m_gridPos, m_carActor;
    std::vector<std::unique_ptr<QorTest::ActorScope>> m_portals;
    Va2RacePath* m_pPath = nullptr;
    QorRace* m_pRace = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
};

// The leaderboard handler for one test.
struct BoardsScope {
    BoardsScope() { EXPECT_EQ(QorLeaderBoardHandler::Create(), 0); }
    ~BoardsScope() { QorLeaderBoardHandler::Destroy(); }
    QorLeaderBoardHandler& Get() { return *QorLeaderBoardHandler::s_pInstance; }
};

} // namespace

TEST_F(QorRaceEndTest, RestartsFollowTheGameMode)
{
    const struct {
        int eMode;
        bool bWatchReplay;
        bool bCanRestart;
        int iRemaining;
    } cases[] = {
        {QorGameMode::MODE_QUICKRACE, false, true, -1},
        {QorGameMode::MODE_HOTSEAT, false, true, -1},
        {QorGameMode::MODE_RALLYSCHOOL, false, true, -1},
        {QorGameMode::MODE_CAREER, false, true, -1},
        {QorGameMode::MODE_SEASON, false, true, -1},
        {QorGameMode::MODE_WEEKLY_CHALLENGE, false, false, 0},
        {QorGameMode::MODE_ONLINE, false, false, 0},
        {QorGameMode::MODE_QUICKRACE, true, false, -1}, // watching the downloaded ghost's run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.eMode << " watch " << c.bWatchReplay);
        m_pManager->m_GameMode = c.eMode;
        m_pManager->m_bWeeklyEventGhost = c.bWatchReplay;
        EXPECT_EQ(m_pRace->CanRestart(), c.bCanRestart);
        EXPECT_EQ(m_pRace->GetRemainingStageRestarts(), c.iRemaining);
    }
    m_pManager->m_bWeeklyEventGhost = false;
    m_pManager->m_GameMode = QorGameMode::MODE_QUICKRACE;

    // a race without the player's statistics offers no restart
    QorTest::ActorScope other("OtherRace");
    QorRace* pBare = QorTest::AddComponent<QorRace>(*other);
    EXPECT_FALSE(pBare->CanRestart());
    EXPECT_EQ(pBare->GetRemainingStageRestarts(), 0);
}

// In a career a stage restarts as often as the par level allows: each restart is counted in
// the career record, and the last one leaves none (a season asks the same allowance).
TEST_F(QorRaceEndTest, ACareerStageRestartsWithinTheParLevelsAllowanceAndCountsEach)
{
    Game::GameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    QorCareerManager career;
    Game::BaseObject::Desc desc;
    desc.name = StringId("QorCareerManager");
    ASSERT_EQ(career.Create(nullptr, &desc), 0);
    QorSaveRecord& save = QorProfile::Get()->GetRecord();
    save.m_uParLevel = QorParLevel::HARD; // two restarts a special
    save.m_Career.m_uRestartsUsed = 0;
    m_pManager->m_GameMode = QorGameMode::MODE_CAREER;

    EXPECT_EQ(m_pRace->GetRemainingStageRestarts(), 2);
    m_pRace->Generic_Restart();
    EXPECT_EQ(save.m_Career.m_uRestartsUsed, 1);
    EXPECT_EQ(m_pRace->GetRemainingStageRestarts(), 1);
    EXPECT_TRUE(m_pRace->CanRestart());
    m_pRace->Generic_Restart();
    EXPECT_EQ(save.m_Career.m_uRestartsUsed, 2);
    EXPECT_EQ(m_pRace->GetRemainingStageRestarts(), 0);
    EXPECT_FALSE(m_pRace->CanRestart());

    // a quick race counts nothing and never runs out
    m_pManager->m_GameMode = QorGameMode::MODE_QUICKRACE;
    m_pRace->Generic_Restart();
    EXPECT_EQ(save.m_Career.m_uRestartsUsed, 2);
    EXPECT_EQ(m_pRace->GetRemainingStageRestarts(), -1);
    career.Destroy();
    engine.SetProfile(nullptr);
}

TEST_F(QorRaceEndTest, AReplayNeedsARecordingLongerThanTenSampleIntervals)
{
    // ten samples of 0.2 s (the interval recordings are made at) are two seconds of driving
    const struct {
        float fIntervalSeconds;
        float fLengthMs;
        bool bAvailable;
    } cases[] = {
        {0.2f, 0.f, false},    {0.2f, 2.5f, false},    {0.2f, 200.f, false}, {0.2f, 1999.f, false},
        {0.2f, 2000.f, false}, {0.2f, 2001.f, true},   {0.2f, 227000.f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fLengthMs << " ms at " << c.fIntervalSeconds << " s");
        ASSERT_EQ(LoadRecording(c.fLengthMs, c.fIntervalSeconds), 0);
        ASSERT_FLOAT_EQ(m_pReplay->GetRecordedLength(), c.fLengthMs);
        ASSERT_FLOAT_EQ(m_pReplay->GetSampleInterval(), c.fIntervalSeconds);
        EXPECT_EQ(m_pRace->CanShowReplay(), c.bAvailable);
    }
    // not while the manager records
    ASSERT_EQ(LoadRecording(10000.f, 0.2f), 0);
    m_pReplay->StartRecord();
    EXPECT_FALSE(m_pRace->CanShowReplay());
    m_pReplay->StopRecord();
}

TEST_F(QorRaceEndTest, TheLeaderboardBatchTakesTheStageTimeOutsideTheWeeklyChallenge)
{
    const struct {
        int eMode;
        bool bGiveUp;
        size_t uScores;
        int eChoice;
        bool bWeeklyResultsWait; // the results wait for the weekly post
        int eGhostTable;         // the board the run's ghost goes to (eTableUndef: none)
        int iGhostType;
    } cases[] = {
        {QorGameMode::MODE_QUICKRACE, false, 1, QorRaceEndChoice::Win, false, kFinlandTable, 0},
        {QorGameMode::MODE_RALLYSCHOOL, false, 1, QorRaceEndChoice::Win, false, kFinlandTable, 0},
        // a weekly try's ghost goes with its score, on the challenge's board
        {QorGameMode::MODE_WEEKLY_CHALLENGE, false, 0, QorRaceEndChoice::Win, true,
         QorLeaderboardTable::eWeeklyChallenge33, 0},
        {QorGameMode::MODE_QUICKRACE, true, 0, QorRaceEndChoice::GiveUp, false, QorLeaderboardTable::eTableUndef, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.eMode << " give up " << c.bGiveUp);
        BoardsScope boards;
        Core::LogCapture log;
        m_pManager->m_GameMode = c.eMode;
        m_pManager->m_bWeeklyResultsPending = false;
        m_pManager->m_CurrentEvent.m_eLeaderboardTableID = QorLeaderboardTable(QorLeaderboardTable::eWeeklyChallenge33);
        // an earlier race's ghost never goes with this one's scores
        boards.Get().PrepareGhostToUpload(QorLeaderboardTable::eTableMexico, 3);
        m_pRace->Reset();
        RunFrames(1, 0.1f);
        StartRacing();
        if (c.bGiveUp) {
            RunFrames(10, 0.1f);
            m_pStats->m_bAbandoned = true;
            m_pRace->EndRace();
        } else {
            DriveToTheFinish();
            ASSERT_TRUE(m_pStats->IsFinished());
        }
        EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
        EXPECT_EQ(m_pRace->GetLastEndChoice(), c.eChoice);
        EXPECT_EQ(m_pManager->m_bWeeklyResultsPending, c.bWeeklyResultsWait);
        // without the platform service a weekly score is not held back for the event server
        EXPECT_TRUE(log.Contains("QorRace::EndRace() : Leaderboard score post has not been delayed, doing it now"));
        EXPECT_EQ(m_pManager->m_eWeeklyEndRaceState, QorRaceManager::E_WEEKLY_END_RACE_STATE_NONE)
            << "no request waits";
        EXPECT_EQ(boards.Get().GetGhostTable(), c.eGhostTable);
        EXPECT_EQ(boards.Get().GetGhostTableType(), c.iGhostType);
        EXPECT_EQ(boards.Get().GetGhostToUpload().IsCurrentFormat(), c.eGhostTable != QorLeaderboardTable::eTableUndef);
        const QorLeaderboardScoreBatch& batch = boards.Get().GetScoreBatch();
        ASSERT_EQ(static_cast<size_t>(batch.GetCount()), c.uScores);
        if (c.uScores == 1) {
            int64_t iScore = 0;
            EXPECT_TRUE(QorLeaderboardScore::Unpack(batch.GetEntry(0).iValue, iScore)) << "a time";
            EXPECT_EQ(iScore, 3000) << "the stage time";
            EXPECT_EQ(batch.GetEntry(0).eTable, kFinlandTable);
            EXPECT_EQ(batch.GetEntry(0).iTableType, 0) << "the special";
            EXPECT_TRUE(boards.Get().GetGhostToUpload().IsCurrentFormat()) << "the run's ghost goes with it";
            EXPECT_GT(boards.Get().GetGhostToUpload().GetGhostTime(), 0.f);
        }
        QMUGuiManager::ResetInstance();
    }
}

// The finish plays the slow-motion music; when it ends the win piece follows for a first
// place; the race's buses fade out over 2 s of the finished state and get their volumes back
// when the stage restarts, with the music stopped.
TEST_F(QorRaceEndTest, TheSlowMotionMusicLeadsToTheWinPieceAndTheBusesFadeAndComeBack)
{
    Audio::AudioDriver::ResetInstance(true);
    Audio::AudioDriver& audio = *Audio::AudioDriver::GetInstance();
    GameServices::CreationDesc desc;
    ASSERT_EQ(m_pRace->PostObjectInit(desc), 0); // prepares the music with the new driver
    audio.SetStreamLength("DATA:/Sounds/Music/SlowMotion.PAF", 1.f);
    const char* const kBuses[] = {"AMBIENCES", "VEHICLE", "VOICE"};
    const float kVolumes[] = {0.6f, 0.8f, 0.4f};
    for (int i = 0; i < 3; ++i)
        audio.SetBusVolume(kBuses[i], kVolumes[i]);
    auto lastStreamPlayed = [&audio] {
        std::string sPath;
        for (const Audio::AudioCall& call : audio.GetCalls())
            if (call.sOperation == "PlayStream")
                sPath = call.sText;
        return sPath;
    };

    StartRacing();
    DriveToTheFinish();
    RunFrames(1, 0.1f);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    EXPECT_EQ(lastStreamPlayed(), "DATA:/Sounds/Music/SlowMotion.PAF");

    RunFrames(9, 0.1f); // 1 s into the finished state: half the volumes
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(audio.GetBusVolume(kBuses[i]), kVolumes[i] * 0.5f, 0.051f) << kBuses[i];
    audio.Update(1.1f); // the slow-motion music ends
    EXPECT_EQ(lastStreamPlayed(), "DATA:/Sounds/Music/Win.PAF") << "the player ranks first";
    RunFrames(15, 0.1f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(audio.GetBusVolume(kBuses[i]), 0.f) << kBuses[i];

    const size_t uStopsBefore = audio.CountCalls("ControlStream");
    m_pRace->Reset();
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(audio.GetBusVolume(kBuses[i]), kVolumes[i]) << kBuses[i];
    EXPECT_GT(audio.CountCalls("ControlStream"), uStopsBefore) << "the win piece stops";
}

TEST(QorRaceTyreAchievement, OnlyATyreTheSpecialRefusesEarnsIt)
{
    // a special for tarmac and gravel tyres: snow tyres are refused; no tyre chosen (an
    // unset setup, as a network player may have) is no tyre refused
    SpecialData special;
    special.m_aAllowedTyres = {QorTyreType::TYPE_TARMAC, QorTyreType::TYPE_GRAVEL};
    struct Case {
        uint8_t uTyre;
        bool bRefused;
    };
    for (const Case& c : {Case{QorTyreType::TYPE_TARMAC, false}, Case{QorTyreType::TYPE_GRAVEL, false},
                          Case{QorTyreType::TYPE_SNOW, true}, Case{QorRacePlayer::kTyreNone, false}, Case{255, false}})
        EXPECT_EQ(QorRace::IsTyreRefused(special, c.uTyre), c.bRefused) << static_cast<int>(c.uTyre);
}
