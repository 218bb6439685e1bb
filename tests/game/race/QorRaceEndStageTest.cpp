// The end of the quick stage through the game's main routine, kept from one run to the next.
// A script selects the sample stage as a quick race; a probe lets the race go and, two seconds
// into it, takes the car through every checkpoint to the finish line (the drive itself is the
// quick-stage test's). A first run's stage time becomes the profile's best time of the rally's
// leaderboard table and special, the save is written as the stage ends, the finished-race
// counters count it and the leaderboard batch receives the score; the race-end analytics carry
// the outcome the results show. A second run of the program in the same user folder finds that
// best time at its start, finishes slower (a penalty), loses to the rivals and leaves it. A run that gives up, in a folder of its own, keeps nothing: no best time, no progress mark,
// no leaderboard score.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/app/QorGameEngine.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/race/QorReplayManager.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/online/QorAnalytics.h"
#include "game/profile/QorPlayerStats.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/audio/AudioDriver.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "support/RunGame.h"
#include "support/MakeRaceManager.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 60;     // the script quits five seconds of game time after the end
constexpr int kRaceMsBeforeFinish = 2000; // race time before the probe takes the car to the finish
constexpr int kFinlandTable = 7;      // the sample rally's leaderboard table (RALLIES.CFG)
constexpr int kSpecial = 0;           // the sample rally's one special
constexpr int kSlowPenaltyMs = 600000; // ten minutes: slower than any drive of the stage
constexpr int kSampleRally = 5;       // the sample rally's position among the rallies (alphabetical)

// Selects the sample stage as a quick race; quits five seconds of game time after the race
// has ended (the end camera's slow-motion look of 3.5 s comes before the results and the save).
const char* const kScript = R"(
local ended = 0
local function step()
    local state = QorRace.State()
    if state == 4 or state == 5 then ended = ended + 1 end
    if ended > 300 then QMUEngine.Quit() return end
    QMUEngine.AddTimedEvent(1 / 60, step)
end
QMUEngine.AddTimedEvent(1.0, function()
    if not QorRace.LoadStage("DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", 0) then QMUEngine.Quit() return end
    QMUEngine.AddTimedEvent(1 / 60, step)
end)
)";

enum class Mode { Drive, SlowRun, GiveUp };

struct RunResult {
    uint32_t uBestAtStart = 0;       // ms, the profile's best when the race began
    uint32_t uBestAtEnd = 0;         // ms, once the stage ended
    int iTotal = -1;                 // ms, the local statistics' total once finished
    int iChoice = -1;                // the race's end choice
    std::string sAnalyticsChoice;    // the choice the analytics event carried
    int iResultsOutcome = -1;        // the outcome the results screen shows
    int iResultsPosition = -1;       // the player's position there (0 = first)
    uint32_t uFinishedBefore = 0, uFinishedAfter = 0; // counter 1
    uint32_t uStartedAfter = 0;      // counter 0
    size_t uBatchBefore = 0, uBatchAfter = 0;
    struct {
        int64_t iScore = -1;    // unpacked: ms
        int eTable = QorLeaderboardTable::eTableUndef;
        int iBoard = -1;
        int64_t iCarModel = -1;
        bool bTime = false;
    } lastScore;
    bool bPostPending = false;
    bool bGhostValid = false;        // the ghost to upload
    int iGhostReplayLoad = -1;       // the ghost read back as the replay, once the recording stopped
    float fRecordedMs = 0.f, fReloadedMs = 0.f;
    QorGhostHeader ghost;
    uint8_t uProgressBefore = 0, uProgressAfter = 0; // progress byte of (sample rally, special 0)
    bool bRacingSeen = false, bActed = false, bEndSeen = false;
    int iPrestartSteps = 0;
};

Mode g_mode = Mode::Drive;
RunResult g_result;

// Runs after the game's managers in every physics step: notes what the profile, the statistics
// and the leaderboard handler hold before and after the end of the stage, and plays the run's
// part (a penalty and the checkpoints at once, or the pause menu's give-up).
class EndProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        QorProfile* pProfile = QorProfile::Get();
        QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
        QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
        if (!pRace || !pProfile || !pBoards || !pStats || !g_pQorGameEngine)
            return 0;
        RunResult& r = g_result;
        QorPlayerStats& stats = g_pQorGameEngine->GetPlayerStats();
        uint8_t& uProgress = g_pQorGameEngine->GetProgressBytes()[kSampleRally * 5 + kSpecial];
        if (pRace->GetState() == Va2Race::STATE_PRESTART && ++r.iPrestartSteps == 10)
            TestSupport::StartStageRaceNow();
        if (pRace->GetState() == Va2Race::STATE_RACING && !r.bRacingSeen) {
            r.bRacingSeen = true;
            r.uBestAtStart = pProfile->GetBestStageScore(kFinlandTable, kSpecial);
            r.uFinishedBefore = stats.GetCounter(QorPlayerStats::kSpecialStages);
            r.uBatchBefore = static_cast<size_t>(pBoards->GetScoreBatch().GetCount());
            r.uProgressBefore = uProgress;
        }
        if (pRace->GetState() == Va2Race::STATE_RACING && !r.bActed && pRace->GetRaceTime() >= kRaceMsBeforeFinish) {
            r.bActed = true;
            if (g_mode == Mode::Drive || g_mode == Mode::SlowRun) {
                if (g_mode == Mode::SlowRun)
                    pStats->SetPenaltyTime(kSlowPenaltyMs, false);
                // the start line, every checkpoint and the end line, in order
                const size_t uEntries = pRace->GetRacePath() ? pRace->GetRacePath()->m_checkPoints.size() : 0;
                for (size_t k = 0; k < uEntries; ++k)
                    pRace->JumpToCheckpoint(static_cast<int>(k));
            } else {
                pStats->m_bAbandoned = true; // as the pause menu marks it before its prompt
                pRace->EndRace();
            }
        }
        if (r.bRacingSeen && pRace->GetState() == Va2Race::STATE_FINISHED) {
            // every frame from the end on: the finish's own counts land on the next frame
            r.bEndSeen = true;
            r.uBestAtEnd = pProfile->GetBestStageScore(kFinlandTable, kSpecial);
            r.iTotal = pStats->IsFinished() ? pStats->GetTotalTime() : 0;
            r.iChoice = pRace->GetLastEndChoice();
            if (QorAnalytics::s_pInstance && QorAnalytics::s_pInstance->GetRaceEndEventCount() > 0)
                r.sAnalyticsChoice = QorAnalytics::s_pInstance->GetLastRaceEndEvent()[9];
            if (const QorEndStageMenu* pResults = pRace->GetEndStageMenu()) {
                r.iResultsOutcome = pResults->GetOutcome();
                r.iResultsPosition = pResults->GetPlayerPosition();
            }
            r.uFinishedAfter = stats.GetCounter(QorPlayerStats::kSpecialStages);
            r.uStartedAfter = stats.GetCounter(QorPlayerStats::kStarts);
            // the scores posted at the end: still in the batch, or taken by the leaderboard service
            const QorLeaderboardScoreBatch& posted =
                pBoards->GetScoreBatch().IsEmpty() ? pBoards->GetLastWrite() : pBoards->GetScoreBatch();
            r.uBatchAfter = static_cast<size_t>(posted.GetCount());
            if (!posted.IsEmpty()) {
                const QorLeaderboardScoreBatch::Entry& last = posted.GetEntry(posted.GetCount() - 1);
                r.lastScore.eTable = last.eTable;
                r.lastScore.iBoard = last.iTableType;
                r.lastScore.bTime =
                    QorLeaderboardScore::UnpackWithModel(last.iValue, r.lastScore.iScore, r.lastScore.iCarModel);
            }
            r.bPostPending = pBoards->IsAwaitingUpload() || !pBoards->GetLastWrite().IsEmpty();
            r.bGhostValid = pBoards->GetGhostToUpload().IsValid();
            r.ghost = pBoards->GetGhostToUpload().GetHeader();
            QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
            if (r.bGhostValid && r.iGhostReplayLoad == -1 && pReplay &&
                pReplay->GetState() == QorReplayManager::STATE_IDLE) {
                // what another player downloads: the same run, read back in place of this one
                const QorGhostData& built = pBoards->GetGhostToUpload();
                QorGhostData downloaded;
                downloaded.SetData(built.GetData(), static_cast<size_t>(built.GetSize()));
                r.fRecordedMs = pReplay->GetRecordedLength();
                QorGhostHeader header;
                r.iGhostReplayLoad = downloaded.LoadAsReplay(*pReplay, header);
                r.fReloadedMs = pReplay->GetRecordedLength();
            }
            r.uProgressAfter = uProgress;
        }
        return 0;
    }
};

struct ProgramRun {
    int iExit = -1;
    std::string sLog;
};

ProgramRun RunProgram(Mode mode, const std::filesystem::path& user, const char* pName)
{
    g_mode = mode;
    g_result = RunResult();
    std::filesystem::create_directories(user);
    const std::string sLog = (TestSupport::TempFolder() / (std::string("qor_race_end_") + pName + ".log")).string();
    ProgramRun run;
    const std::filesystem::path script = TestSupport::TempFolder() / "qor_race_end.lua";
    std::ofstream(script) << kScript;
    run.iExit = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<EndProbe>>(
        {"--user", user.string(), "--log", sLog, "--frames", std::to_string(kFrames), "--seed", "7", "--script",
         script.string()});
    run.sLog = TestSupport::ReadWholeFile(sLog);
    return run;
}

// The stage time the race logged, ms; -1 when none.
int LoggedStageTime(const std::string& sLog)
{
    const size_t uAt = sLog.find("stage time: ");
    int iMin = 0, iSec = 0, iMs = 0;
    if (uAt == std::string::npos || std::sscanf(sLog.c_str() + uAt, "stage time: %d:%d.%d", &iMin, &iSec, &iMs) != 3)
        return -1;
    return (iMin * 60 + iSec) * 1000 + iMs;
}

// A fresh engine and profile that load the save of the folder, as the next start of the game.
struct LoadedProfile {
    uint32_t uBest = 0;
    uint32_t uCarRaces = 0;   // the first car's race counter, summed over every car
    uint8_t uProgress = 0;
    int iUserState = -1;
};

LoadedProfile LoadProfileFrom(const std::filesystem::path& user)
{
    Core::LuaScript::ResetInstance();
    Core::FileSystemController::GetInstance()->SetDataRoot(kData);
    Input::InputManager::ResetInstance();
    Audio::AudioDriver::ResetInstance(true);
    Game::MessageBoxManager::ResetInstance();
    Core::LocaleManager::ResetInstance();
    LoadedProfile loaded;
    Brenmor::StrongPtr<QorRaceManager> pRaces = TestSupport::MakeRaceManager(); // the game data a save is checked against
    QorGameEngine engine;
    auto pOwned = std::make_unique<QorProfile>();
    pOwned->SetUserFolder(user.string());
    QorProfile* pProfile = pOwned.get();
    engine.SetProfile(std::move(pOwned));
    if (pProfile->Create() != 0 || pProfile->SignInUser(0, u"Player") != 0)
        return loaded;
    pProfile->FlushTasks();
    loaded.iUserState = pProfile->GetUserState(0);
    loaded.uBest = pProfile->GetBestStageScore(kFinlandTable, kSpecial);
    for (uint32_t c = 0; c < QorPlayerStats::kCarCount; ++c)
        loaded.uCarRaces += engine.GetPlayerStats().GetCounter(QorPlayerStats::kCarStarts + c);
    loaded.uProgress = engine.GetProgressBytes()[kSampleRally * 5 + kSpecial];
    engine.SetProfile(nullptr);
    pRaces.Reset();
    QorRaceManager::s_pSingletonInstance = nullptr;
    return loaded;
}

class QorRaceEndStage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::filesystem::path tmp = TestSupport::TempFolder();
        s_user = tmp / "qor_race_end_user";
        s_giveUpUser = tmp / "qor_race_end_give_up_user";
        std::filesystem::remove_all(s_user);
        std::filesystem::remove_all(s_giveUpUser);

        s_drive = RunProgram(Mode::Drive, s_user, "drive");
        s_driveResult = g_result;
        s_afterDrive = LoadProfileFrom(s_user);

        s_slow = RunProgram(Mode::SlowRun, s_user, "slow");
        s_slowResult = g_result;
        s_afterSlow = LoadProfileFrom(s_user);

        s_giveUp = RunProgram(Mode::GiveUp, s_giveUpUser, "give_up");
        s_giveUpResult = g_result;
        s_afterGiveUp = LoadProfileFrom(s_giveUpUser);
    }
    static inline std::filesystem::path s_user, s_giveUpUser;
    static inline ProgramRun s_drive, s_slow, s_giveUp;
    static inline RunResult s_driveResult, s_slowResult, s_giveUpResult;
    static inline LoadedProfile s_afterDrive, s_afterSlow, s_afterGiveUp;
};

} // namespace

TEST_F(QorRaceEndStage, TheFinishKeepsTheStageTimeAsBestTimeAndSavesItAsTheStageEnds)
{
    ASSERT_EQ(s_drive.iExit, 0);
    const RunResult& r = s_driveResult;
    ASSERT_TRUE(r.bEndSeen) << s_drive.sLog.substr(0, 3000);
    const int iStageTime = LoggedStageTime(s_drive.sLog);
    ASSERT_GE(iStageTime, kRaceMsBeforeFinish) << "the car reached the finish";
    EXPECT_EQ(r.iTotal, iStageTime);
    EXPECT_EQ(r.uBestAtStart, 0u) << "a new profile holds no best time";
    EXPECT_EQ(r.uBestAtEnd, static_cast<uint32_t>(iStageTime));
    // two seconds over the stage beat every rival's time: first of the results
    EXPECT_EQ(r.iResultsPosition, 0);
    EXPECT_EQ(r.iResultsOutcome, QorRaceEndChoice::Win);
    EXPECT_EQ(r.iChoice, QorRaceEndChoice::Win);
    EXPECT_EQ(r.sAnalyticsChoice, "Win");

    // the save is written as the stage ends: a save line follows the stage time
    const size_t uStageLine = s_drive.sLog.find("stage time: ");
    const std::string sSaved = "Saved " + (s_user / "Save.sav").string();
    EXPECT_NE(s_drive.sLog.find(sSaved, uStageLine), std::string::npos) << s_drive.sLog.substr(uStageLine, 2000);

    // the next start of the game reads it back
    EXPECT_EQ(s_afterDrive.iUserState, 2);
    EXPECT_EQ(s_afterDrive.uBest, static_cast<uint32_t>(iStageTime));
    EXPECT_EQ(s_afterDrive.uProgress & 0x01, 0x01) << "the special is marked driven";
    EXPECT_EQ(s_afterDrive.uCarRaces, 1u) << "one race counted for the player's car";
}

TEST_F(QorRaceEndStage, AFinishCountsOneFinishedRaceAndTheLeaderboardBatchTakesTheScore)
{
    const RunResult& r = s_driveResult;
    ASSERT_TRUE(r.bEndSeen);
    EXPECT_EQ(r.uFinishedAfter, r.uFinishedBefore + 1);
    EXPECT_EQ(r.uStartedAfter, 1u);
    ASSERT_EQ(r.uBatchAfter, r.uBatchBefore + 1);
    EXPECT_EQ(r.lastScore.iScore, r.iTotal);
    EXPECT_EQ(r.lastScore.eTable, kFinlandTable);
    EXPECT_EQ(r.lastScore.iBoard, kSpecial);
    EXPECT_TRUE(r.lastScore.bTime);
    EXPECT_GE(r.lastScore.iCarModel, 0);
    // the game runs without a platform here: the player is offline and nothing is sent (no
    // upload that could only fail, no retry prompt over the results); the score stays
    EXPECT_FALSE(r.bPostPending) << "an offline player's scores are not posted";
    // the run's ghost waits to go with the score
    ASSERT_TRUE(r.bGhostValid);
    EXPECT_EQ(r.ghost.iCarIndex, r.lastScore.iCarModel);
    EXPECT_GT(r.ghost.fStageTimeMs, 0.f) << "the recorded length";
    EXPECT_EQ(r.iGhostReplayLoad, 0) << "the stage's ghost reads back as a replay";
    EXPECT_GE(r.fRecordedMs, static_cast<float>(kRaceMsBeforeFinish)) << "the driven part of the stage";
    EXPECT_EQ(r.fReloadedMs, r.fRecordedMs);
    EXPECT_EQ(r.ghost.eGameMode, QorGameMode::MODE_QUICKRACE);
}

TEST_F(QorRaceEndStage, TheBestTimeSurvivesARestartAndASlowerRunLeavesIt)
{
    ASSERT_EQ(s_slow.iExit, 0);
    const RunResult& r = s_slowResult;
    ASSERT_TRUE(r.bEndSeen) << s_slow.sLog.substr(0, 3000);
    const uint32_t uBest = s_afterDrive.uBest;
    ASSERT_GT(uBest, 0u);
    EXPECT_EQ(r.uBestAtStart, uBest) << "the program's restart loaded the best time";
    EXPECT_GT(r.iTotal, static_cast<int>(uBest)) << "the second run was slower";
    // ten minutes behind: the lone car on the stage is not the winner of the results
    EXPECT_GT(r.iResultsPosition, 0);
    EXPECT_EQ(r.iResultsOutcome, QorRaceEndChoice::Lose);
    EXPECT_EQ(r.iChoice, QorRaceEndChoice::Lose);
    EXPECT_EQ(r.sAnalyticsChoice, "Lose");
    EXPECT_EQ(r.uBestAtEnd, uBest);
    EXPECT_EQ(s_afterSlow.uBest, uBest);
    EXPECT_EQ(r.uBatchAfter, r.uBatchBefore + 1) << "a slower time still goes to the leaderboard";
    EXPECT_EQ(r.lastScore.iScore, r.iTotal);
}

TEST_F(QorRaceEndStage, AGiveUpKeepsNothing)
{
    ASSERT_EQ(s_giveUp.iExit, 0);
    const RunResult& r = s_giveUpResult;
    ASSERT_TRUE(r.bEndSeen) << s_giveUp.sLog.substr(0, 3000);
    EXPECT_EQ(r.iChoice, QorRaceEndChoice::GiveUp);
    EXPECT_EQ(r.sAnalyticsChoice, "GiveUp");
    EXPECT_EQ(r.uBestAtEnd, 0u);
    EXPECT_EQ(r.uBatchAfter, r.uBatchBefore) << "no leaderboard score";
    EXPECT_FALSE(r.bGhostValid) << "no ghost";
    EXPECT_EQ(r.uProgressBefore, 0);
    EXPECT_EQ(r.uProgressAfter, 0) << "no progress mark";
    EXPECT_EQ(s_giveUp.sLog.find("Player did not give up"), std::string::npos);
    EXPECT_EQ(s_afterGiveUp.uBest, 0u);
    EXPECT_EQ(s_afterGiveUp.uProgress, 0);
}
