// The quick stage's run played back and raced again. A first run of the quick stage finishes;
// its script then keeps the run in a bin replay file and starts it as the race's replay
// (state 5) through the Lua table QorRace, and the replay's exit brings the race back to 4. A second run in the same process
// names that file as its ghost (QorRace.UseGhostFile): the race manager spawns the ghost car,
// the race starts it with the run, and once the ghost has run the file plays back as a
// replay. A probe notes, at every physics step, the player's chassis while recording, the
// ghost's while it runs, and the player's during each replay: the replays and the ghost put
// the car where the first run's car was at every sample time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "game/menu/race/QorReplayMenu.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/BaseObject.h"
#include "platform/physics/PhysicActor.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
const char* const kReplayFile = "QORREPLAYTEST:/stage_run.BIN";
constexpr int kFrames = 60 * 600; // the drive, then its replay at the speed it was driven
constexpr int kSampleMs = 200;    // the replay manager's sample interval

struct Pose {
    Math::Vector3 vPosition;
    Math::Quaternion rotation;
};
using Track = std::map<int, Pose>; // ms -> chassis pose

struct RunResult {
    Track live;     // recording time -> the player's chassis after that step
    Track ghost;    // ghost physics time -> the ghost's chassis
    Track beside;   // ghost physics time -> the player's chassis at the same step
    Track replayed; // replay physics time -> the player's chassis the replay set
    float fRecordedLengthMs = 0.f;
    float fReplayLengthMs = 0.f;
    int iLoadStatus = -1;
    bool bReplayStarted = false, bSawReplayState = false, bReplayEnded = false, bFastForward = false;
    int iStateAfterExit = -1;
    bool bGhostSpawned = false;
    bool bStoppedAfterGhost = false;
};

enum class Mode { FirstRun, GhostRun };
Mode g_mode = Mode::FirstRun;
RunResult g_first, g_second;
std::filesystem::path g_folder;

QorVehicle* FindCar(bool bGhost)
{
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList())
        if (auto* pCar = dynamic_cast<QorVehicle*>(pVehicle);
            pCar && pCar->m_bGhost == bGhost && pCar->m_pVehicleSDK && pCar->m_pVehicleSDK->m_pChassis)
            return pCar;
    return nullptr;
}

Pose ChassisPose(const QorVehicle& car)
{
    const Physics::PhysicActor* pChassis = car.m_pVehicleSDK->m_pChassis;
    return {pChassis->GetGlobalPosition(), pChassis->GetGlobalOrientation()};
}

float Distance(const Math::Vector3& a, const Math::Vector3& b)
{
    const Math::Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// rad; from the quaternions' difference, which keeps small angles that a float dot product
// near 1 rounds away
float AngleBetween(const Math::Quaternion& a, const Math::Quaternion& b)
{
    const auto Length = [](float x, float y, float z, float w) { return std::sqrt(x * x + y * y + z * z + w * w); };
    const float fNear = std::min(Length(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w),
                                 Length(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w));
    return 4.f * std::asin(std::min(1.f, fNear / 2.f));
}

// Runs after the replay manager in every physics step.
class StageProbe : public Game::BaseObject {
public:
    int Create(Game::BaseObject* pParent, const Desc* pDesc) override
    {
        if (const int iStatus = Game::BaseObject::Create(pParent, pDesc))
            return iStatus;
        Core::FileSystemController::GetInstance()->Mount("QORREPLAYTEST:/", g_folder.string());
        return 0;
    }

    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        RunResult& r = g_mode == Mode::FirstRun ? g_first : g_second;
        QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance;
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = FindCar(false);
        if (!pManager || !pRace || !pCar)
            return 0;
        if (QorVehicle* pGhost = FindCar(true)) {
            r.bGhostSpawned = true;
            if (pManager->GetState() == QorReplayManager::STATE_RECORD && pManager->GetGhostLength() > 0.f) {
                const int iTime = static_cast<int>(std::lround(pManager->GetGhostPhysicsTime()));
                // the first step at a time: an ended ghost stays on its last time while the
                // player drives on
                r.ghost.emplace(iTime, ChassisPose(*pGhost));
                r.beside.emplace(iTime, ChassisPose(*pCar));
            }
        }
        if (pManager->GetState() == QorReplayManager::STATE_RECORD) {
            // the manager has just counted this step: it sampled at (counter - 1) x 10 ms
            r.live[static_cast<int>(pManager->GetStepCounter() - 1) * 10] = ChassisPose(*pCar);
            r.fRecordedLengthMs = pManager->GetRecordedLength();
            // the second run is watched once its ghost has run the whole first run, or once the
            // player finished, whichever comes first
            if (g_mode != Mode::GhostRun || !(pManager->GetGhostLength() > 0.f) || !pManager->IsGhostEnded())
                return 0;
            pManager->StopRecord();
            r.bStoppedAfterGhost = true;
        } else if (g_mode == Mode::GhostRun && pRace->GetState() == QorRace::STATE_FINISHED && !r.bReplayStarted) {
            r.bStoppedAfterGhost = true; // the finish stopped the recording
        }
        if (r.bStoppedAfterGhost && !r.bReplayStarted) {
            r.bReplayStarted = true;
            r.fRecordedLengthMs = pManager->GetRecordedLength();
            r.iLoadStatus = pManager->LoadReplayFile(kReplayFile);
            r.fReplayLengthMs = pManager->GetRecordedLength();
            pRace->Generic_Replay();
        }
        if (pManager->IsReplaying()) {
            if (!r.bFastForward && pRace->GetReplayMenu()->IsOpen()) {
                // watched fast, as the replay menu lets the player: two steps up, four times the speed
                r.bFastForward = true;
                pRace->GetReplayMenu()->SpeedUp();
                pRace->GetReplayMenu()->SpeedUp();
            }
            r.fReplayLengthMs = pManager->GetRecordedLength();
            r.bSawReplayState |= pRace->GetState() == QorRace::STATE_REPLAY;
            r.replayed[static_cast<int>(std::lround(pManager->GetReplayPhysicsTime()))] = ChassisPose(*pCar);
            if (pManager->IsReplayEnded() && !r.bReplayEnded && !pRace->GetReplayMenu()->IsOpen()) {
                // without the replay menu (a second run's file), leave as its exit would
                r.bReplayEnded = true;
                pRace->Generic_ExitReplay();
                r.iStateAfterExit = pRace->GetState();
            }
        } else if (r.bSawReplayState && !r.bReplayEnded && pRace->GetState() != QorRace::STATE_REPLAY) {
            // the replay menu leaves the replay once it has played to its end
            r.bReplayEnded = pManager->GetReplayPhysicsTime() >= r.fReplayLengthMs - kSampleMs;
            r.iStateAfterExit = pRace->GetState();
        }
        return 0;
    }
};

// The quick stage's script, after what the run's mode adds: the first run keeps and watches
// its run before it quits, the second names the kept run as its ghost.
std::string StageScript(Mode mode)
{
    const std::string sStage = kData + "/scripts/quick_stage.lua";
    const std::string sDriveOnly = "QuickStage = {DriveOnly = true}\n";
    // the second run quits once the replay the probe started there has played to its end
    if (mode == Mode::GhostRun)
        return sDriveOnly + "print('stage ghost: ' .. tostring(QorRace.UseGhostFile('" + kReplayFile +
               "')))\n"
               "local quit = QMUEngine.Quit\n"
               "local function watch()\n"
               "    if not QorRace.ReplayEnded() then QMUEngine.AddTimedEvent(1 / 60, watch) return end\n"
               "    quit()\n"
               "end\n"
               "QMUEngine.Quit = watch\n"
               "dofile('" + sStage + "')\n";
    return sDriveOnly +
           "local quit = QMUEngine.Quit\n"
           "local function watch()\n"
           "    if not QorRace.ReplayEnded() then QMUEngine.AddTimedEvent(1 / 60, watch) return end\n"
           "    print('stage replay: over, state ' .. QorRace.State())\n"
           "    quit()\n"
           "end\n"
           "QMUEngine.Quit = function()\n"
           "    print('stage replay: saved ' .. tostring(QorRace.SaveReplay('" +
           kReplayFile +
           "')))\n"
           "    local watching = QorRace.Replay()\n"
           "    print('stage replay: watching ' .. tostring(watching) .. ', state ' .. QorRace.State())\n"
           "    if watching then watch() else quit() end\n"
           "end\n"
           "dofile('" + sStage + "')\n";
}

int RunStage(Mode mode, const char* pName, std::string& sLog)
{
    g_mode = mode;
    const std::filesystem::path tmp = TestSupport::TempFolder();
    const std::filesystem::path user = tmp / (std::string("qor_stage_replay_user_") + pName);
    std::filesystem::create_directories(user);
    const std::filesystem::path script = g_folder / (std::string(pName) + ".lua");
    std::ofstream(script) << StageScript(mode);
    const std::string sLogPath = (tmp / (std::string("qor_stage_replay_") + pName + ".log")).string();
    const int iResult = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<StageProbe>>(
        {"--user", user.string(), "--log", sLogPath, "--frames", std::to_string(kFrames), "--seed", "7", "--script",
         script.string()});
    sLog = TestSupport::ReadWholeFile(sLogPath);
    return iResult;
}

class QorStageReplayGhost : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_folder = TestSupport::TempFolder() / "qor_stage_replay_files";
        std::filesystem::remove_all(g_folder);
        std::filesystem::create_directories(g_folder);
        g_first = RunResult();
        g_second = RunResult();
        s_iFirst = RunStage(Mode::FirstRun, "first", s_sFirstLog);
        s_iSecond = RunStage(Mode::GhostRun, "ghost", s_sSecondLog);
    }
    static inline int s_iFirst = -1, s_iSecond = -1;
    static inline std::string s_sFirstLog, s_sSecondLog;
};

} // namespace

TEST_F(QorStageReplayGhost, TheFinishedRunPlaysBackWithTheCarWhereItWasAtEverySampleTime)
{
    ASSERT_EQ(s_iFirst, 0);
    EXPECT_NE(s_sFirstLog.find("stage replay: saved true"), std::string::npos) << "the finished run was kept";
    EXPECT_NE(s_sFirstLog.find("stage replay: watching true, state 5"), std::string::npos);
    EXPECT_NE(s_sFirstLog.find("stage replay: over, state 4"), std::string::npos)
        << "leaving the replay goes back to the results";
    ASSERT_GT(g_first.live.size(), 1000u) << "the first run recorded the stage";
    const Math::Vector3 vFrom = g_first.live.begin()->second.vPosition, vTo = g_first.live.rbegin()->second.vPosition;
    ASSERT_GT(Distance(vFrom, vTo), 500.f) << "the recorded car moved along the stage";

    struct Case {
        const char* pName;
        const RunResult* pRun;
        int iRunStatus;
    };
    const Case cases[] = {{"replay after the finish", &g_first, s_iFirst},
                          {"bin file played in a second run", &g_second, s_iSecond}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        ASSERT_EQ(c.iRunStatus, 0);
        const RunResult& r = *c.pRun;
        EXPECT_TRUE(r.bSawReplayState) << "the race shows its replay (state 5)";
        ASSERT_TRUE(r.bReplayEnded) << "the replay reached the end of the run";
        EXPECT_EQ(r.iStateAfterExit, Va2Race::STATE_FINISHED) << "leaving the replay goes back to the results";
        EXPECT_FLOAT_EQ(r.fReplayLengthMs, g_first.fRecordedLengthMs) << "the whole first run is played";
        int iSamples = 0;
        float fWorst = 0.f, fWorstAngle = 0.f;
        for (const auto& [iTime, pose] : r.replayed) {
            if (iTime % kSampleMs != 0)
                continue;
            const auto it = g_first.live.find(iTime);
            ASSERT_NE(it, g_first.live.end()) << "no live step at " << iTime << " ms";
            ++iSamples;
            fWorst = std::max(fWorst, Distance(pose.vPosition, it->second.vPosition));
            fWorstAngle = std::max(fWorstAngle, AngleBetween(pose.rotation, it->second.rotation));
        }
        // every sample time before the end; the replay menu leaves the replay on the frame its
        // clock reaches the end, so a sample lying exactly there may not get its step
        const int iBeforeEnd = (static_cast<int>(g_first.fRecordedLengthMs) - 1) / kSampleMs + 1;
        EXPECT_GE(iSamples, iBeforeEnd) << "every sample time replayed";
        EXPECT_LE(iSamples, iBeforeEnd + 1);
        EXPECT_LT(fWorst, 1e-3f);
        EXPECT_LT(fWorstAngle, 1e-3f);
    }
    EXPECT_EQ(g_second.iLoadStatus, 0);
}

TEST_F(QorStageReplayGhost, TheFirstRunsCarTrackDrivesAsTheGhostBesideThePlayerOfTheSecondRun)
{
    ASSERT_EQ(s_iSecond, 0);
    EXPECT_NE(s_sSecondLog.find("stage ghost: true"), std::string::npos);
    EXPECT_FALSE(g_first.bGhostSpawned) << "no ghost without a ghost file";
    ASSERT_TRUE(g_second.bGhostSpawned) << "the race manager spawned the ghost car";
    ASSERT_FALSE(g_second.ghost.empty()) << "the ghost ran with the race";
    EXPECT_GT(g_second.live.size(), 1000u) << "the player's run was recorded beside the ghost";
    int iSamples = 0;
    float fWorst = 0.f, fWorstAngle = 0.f, fFurthestApart = 0.f;
    for (const auto& [iTime, pose] : g_second.ghost) {
        if (iTime % kSampleMs != 0 || iTime > static_cast<int>(g_first.fRecordedLengthMs))
            continue;
        const auto it = g_first.live.find(iTime);
        ASSERT_NE(it, g_first.live.end()) << "no first-run step at " << iTime << " ms";
        ++iSamples;
        fWorst = std::max(fWorst, Distance(pose.vPosition, it->second.vPosition));
        fWorstAngle = std::max(fWorstAngle, AngleBetween(pose.rotation, it->second.rotation));
        fFurthestApart = std::max(fFurthestApart, Distance(pose.vPosition, g_second.beside.at(iTime).vPosition));
    }
    // the ghost runs the first run's whole length with the second run's clock, or as much of
    // it as the second run lasted (the player may finish a little earlier)
    const float fSeen = std::min(g_first.fRecordedLengthMs, g_second.fRecordedLengthMs);
    EXPECT_EQ(iSamples, static_cast<int>(fSeen) / kSampleMs + 1);
    EXPECT_GT(fSeen, 0.9f * g_first.fRecordedLengthMs) << "the ghost ran (nearly) the whole first run";
    EXPECT_LT(fWorst, 1e-3f);
    EXPECT_LT(fWorstAngle, 1e-3f);
    // the same driver on the same stage: the ghost stays within a second or two of the player
    EXPECT_LT(fFurthestApart, 50.f);
    std::printf("ghost: %d sample times, worst %.4f m / %.4f rad from the first run, at most %.1f m from the player\n",
                iSamples, fWorst, fWorstAngle, fFurthestApart);
}
