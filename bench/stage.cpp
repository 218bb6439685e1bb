// Stage benchmark: the game's own start-up, headless, on the source tree's data/, then the
// sample stage driven to its finish by one car (the quick-stage script: the race counts down
// and the car is driven to the finish). It prints how many times faster than real
// time the stage ran, the frames it took, the stage time the driver reached and the heap
// allocations of a steady racing frame:
//
//   stage, 1 car: F x real time
//   stage, 1 car: N allocations per frame
//   stage, 8 cars: F x real time
//   stage, 8 cars: N allocations per frame
//
// The second line times the same stage with eight cars driven by their AI (the player's car
// handed to its AI driver and seven AI cars started with it); it is left out with --script.
//
// F is the game time of the frames run on the stage (from the first frame of the running
// level to the frame the finish line is crossed) over the wall time they took; loading is
// timed apart and not counted, nor is the motion digest's copying (below). N counts the program's operator new calls over the racing
// frames from 10 s after the stage starts (the countdown and the start are over) to the
// finish, divided by those frames. BENCH_ALLOC_STACKS=K in the environment also keeps the
// call stacks of the first K of them and prints the most frequent after each line.
//
// After each pass a motion digest line follows: a hash of every moving body's pose and
// velocities, bit for bit, after every stage frame up to the finish. Work done faster but
// otherwise the same leaves it unchanged; any change to how the cars move changes it.
//
//   bench_stage                  the sample stage, driven along its racing line
//   bench_stage --data FOLDER    another data folder (default: the source tree's data/)
//   bench_stage --script FILE    another driving script (it must log the finish as one of
//                                the two below)
//   bench_stage --frames N       frames allowed on the stage before the run counts as failed
//
// Exit code 0 when the car crossed the finish line, 1 when it did not within the frames
// allowed, 2 when the game did not start or the stage did not load.
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "game/app/QorGameEngine.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"

namespace {

const char* const kStageLevel = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";
// The driving script under the data folder.
const char* const kDriveScript = "scripts/quick_stage.lua";
// What tells the finish: the race's "stage time: <m>:<ss>.<mmm>" (or "stage time: none" for
// a stage not completed).
const char* const kRaceFinishMark = "stage time: ";
constexpr double kFrameSeconds = 1.0 / 60.0; // game time of one headless frame
// Frames on the stage allowed by default: the quick stage needs about 15,000 (4 min 10 s).
constexpr uint64_t kDefaultStageBudget = 20000;
// Loading frames allowed before the stage must be running.
constexpr uint64_t kLoadingBudget = 5000;
// Stage frames before the allocations are counted: the countdown and the start are over.
constexpr uint64_t kSteadyFrame = 600;

using Clock = std::chrono::steady_clock;

// FNV-1a over the bytes of the moving bodies' poses and velocities. The frames' bytes are only
// copied while the stage runs and hashed once it is over. The check is not the game: its
// buffer is sized and its pages touched before the timed frames begin (Prepare), and the
// time each frame's copy takes is kept apart (GetSeconds) so that the figures leave it out.
class MotionDigest {
public:
    static constexpr size_t kBytesPerBody = 18 * sizeof(btScalar);

    // Room for uFrames frames of the bodies moving now, with some to spare for pieces that
    // break off later; a run that needs more still grows the buffer.
    void Prepare(uint64_t uFrames)
    {
        const size_t uBodies = CurrentBodies();
        m_aBytes.resize(static_cast<size_t>(uFrames) * (uBodies + uBodies / 4 + 8) * kBytesPerBody);
    }
    void AddFrame()
    {
        const Clock::time_point start = Clock::now();
        const Brenmor::Physics::PhysicsScene* pScene = Brenmor::Physics::PhysicsManager::GetInstance()->GetScene();
        if (pScene) {
            for (const Brenmor::Physics::PhysicActor* pActor : pScene->GetDynamicActors()) {
                const btRigidBody* pBody = pActor ? pActor->GetBtBody() : nullptr;
                if (!pBody)
                    continue;
                const btTransform& pose = pBody->getWorldTransform();
                const btVector3 v[] = {pose.getOrigin(), pose.getBasis()[0], pose.getBasis()[1], pose.getBasis()[2],
                                       pBody->getLinearVelocity(), pBody->getAngularVelocity()};
                btScalar afValues[18];
                for (int k = 0; k < 6; ++k)
                    for (int i = 0; i < 3; ++i)
                        afValues[3 * k + i] = v[k][i];
                if (m_uUsed + kBytesPerBody > m_aBytes.size())
                    m_aBytes.resize(std::max(2 * m_aBytes.size(), size_t{1} << 20));
                std::memcpy(m_aBytes.data() + m_uUsed, afValues, kBytesPerBody);
                m_uUsed += kBytesPerBody;
            }
        }
        m_fSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    uint64_t Get() const
    {
        uint64_t uHash = 0xcbf29ce484222325ull;
        for (size_t u = 0; u < m_uUsed; ++u) {
            uHash ^= m_aBytes[u];
            uHash *= 0x100000001b3ull;
        }
        return uHash;
    }
    // Wall time the copies took, in seconds.
    double GetSeconds() const { return m_fSeconds; }

private:
    static size_t CurrentBodies()
    {
        const Brenmor::Physics::PhysicsScene* pScene = Brenmor::Physics::PhysicsManager::GetInstance()->GetScene();
        return pScene ? pScene->GetDynamicActors().size() : 0;
    }

    std::vector<unsigned char> m_aBytes; // every frame's bytes, in order, up to m_uUsed
    size_t m_uUsed = 0;
    double m_fSeconds = 0.0;
};

// CPU time of the main thread in seconds: unlike the wall time, not stretched by other
// programs sharing the machine. (The cars' step work also runs on worker threads, which
// wait for it by spinning: the whole process's CPU time would count their waiting.)
double MainThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::string DefaultDataFolder()
{
#ifdef QOR_SOURCE_DIR
    return std::string(QOR_SOURCE_DIR) + "/data";
#else
    return "data";
#endif
}

// The game as the program builds it, with a frame hook that times the frames run on the
// stage and quits once the driver has logged the finish.
class StageEngine : public QorGameEngine {
public:
    explicit StageEngine(uint64_t uStageBudget) : m_uStageBudget(uStageBudget)
    {
        m_iSink = Brenmor::Core::AddLogSink([this](const Brenmor::Core::LogRecord& record) { OnLog(record); });
    }
    ~StageEngine() override { Brenmor::Core::RemoveLogSink(m_iSink); }

    int OnManage(Brenmor::Game::GameContext* pContext) override
    {
        const bool bOnStage = IsOnStage();
        if (bOnStage && m_uStageFrames == 0) {
            m_digest.Prepare(m_uStageBudget);
            m_start = Clock::now();
            m_fCpuStart = MainThreadCpuSeconds();
        }
        const int iResult = QorGameEngine::OnManage(pContext);
        ++m_uFrames;
        if (!bOnStage) {
            if (m_uStageFrames > 0 || m_uFrames > kLoadingBudget) {
                m_sError = m_uStageFrames > 0 ? "the stage stopped running" : "the stage did not load";
                RequestQuit();
            }
            return iResult;
        }
        ++m_uStageFrames;
        if (!m_bFinished)
            m_digest.AddFrame();
        if (m_uStageFrames == kSteadyFrame && !m_bFinished)
            BenchSupport::StartCountingAllocations();
        if (m_bFinished && m_uFinishFrame == 0) {
            m_end = Clock::now();
            m_fCpuEnd = MainThreadCpuSeconds();
            m_uFinishFrame = m_uStageFrames;
            if (m_uStageFrames > kSteadyFrame) {
                m_uAllocations = BenchSupport::StopCountingAllocations();
                m_uCountedFrames = m_uStageFrames - kSteadyFrame;
            }
            RequestQuit();
        } else if (m_uStageFrames >= m_uStageBudget && !m_bFinished) {
            m_sError = "the car did not reach the finish line within " + std::to_string(m_uStageBudget) + " frames";
            RequestQuit();
        }
        return iResult;
    }

    bool HasFinished() const { return m_uFinishFrame > 0; }
    uint64_t GetStageFrames() const { return m_uFinishFrame; }
    double GetStageTime() const { return m_fStageTime; }
    // The stage's frames without the digest's copies (which run on the main thread: their wall
    // time is their CPU time).
    double GetWallSeconds() const
    {
        return std::chrono::duration<double>(m_end - m_start).count() - m_digest.GetSeconds();
    }
    double GetCpuSeconds() const { return m_fCpuEnd - m_fCpuStart - m_digest.GetSeconds(); }
    // Allocations per steady frame; negative when the stage ended before counting began.
    double GetAllocationsPerFrame() const
    {
        return m_uCountedFrames > 0 ? static_cast<double>(m_uAllocations) / static_cast<double>(m_uCountedFrames)
                                    : -1.0;
    }
    const std::string& GetError() const { return m_sError; }
    uint64_t GetDigest() const { return m_digest.Get(); }

private:
    bool IsOnStage() const { return IsLevelRunning() && GetLevelPath() == kStageLevel; }

    void OnLog(const Brenmor::Core::LogRecord& record)
    {
        if (m_bFinished)
            return;
        const std::string& sText = record.sMessage;
        if (const size_t uAt = sText.find(kRaceFinishMark); uAt != std::string::npos) {
            int iMinutes = 0, iSeconds = 0, iMillis = 0;
            if (std::sscanf(sText.c_str() + uAt + std::strlen(kRaceFinishMark), "%d:%d.%d", &iMinutes, &iSeconds,
                            &iMillis) == 3) {
                m_fStageTime = 60.0 * iMinutes + iSeconds + 0.001 * iMillis;
                m_bFinished = true;
            } else if (m_sError.empty()) {
                m_sError = "the race ended without a stage time: " + sText;
            }
        }
    }

    uint64_t m_uStageBudget;
    int m_iSink = 0;
    uint64_t m_uFrames = 0;
    uint64_t m_uStageFrames = 0;
    uint64_t m_uFinishFrame = 0; // stage frame the finish was seen on; 0 before
    bool m_bFinished = false;
    double m_fStageTime = 0.0; // s, as the driver reported it
    Clock::time_point m_start;
    Clock::time_point m_end;
    double m_fCpuStart = 0.0; // s of the main thread's CPU time
    double m_fCpuEnd = 0.0;
    uint64_t m_uAllocations = 0;   // counted from kSteadyFrame to the finish
    uint64_t m_uCountedFrames = 0; // the frames they were counted over
    std::string m_sError;
    MotionDigest m_digest;
};

int Usage()
{
    std::fprintf(stderr, "usage: bench_stage [--data FOLDER] [--script FILE] [--frames N]\n");
    return 2;
}

// One timed run of the stage: the game started on a fresh user folder with the script; with
// bLevel the stage is loaded directly, otherwise the script loads it from the menus.
struct Pass {
    bool bFinished = false;
    bool bLoadFailed = false;
    int iRun = 0;
    uint64_t uFrames = 0;
    double fStageTime = 0.0;
    double fWall = 0.0;
    double fCpu = 0.0;
    double fTotalWall = 0.0;
    double fAllocationsPerFrame = -1.0;
    uint64_t uDigest = 0;
    std::string sError;
};

Pass RunPass(const std::string& sData, const std::string& sUser, const std::string& sScript, bool bLevel,
             uint64_t uStageBudget)
{
    const std::string sFrames = std::to_string(kLoadingBudget + uStageBudget + 1);
    std::vector<std::string> aArgs{"qor", "--data", sData, "--user", sUser, "--script", sScript, "--frames", sFrames};
    if (bLevel) {
        aArgs.push_back("--level");
        aArgs.push_back(kStageLevel);
    }
    std::vector<char*> aArgv;
    for (std::string& sArg : aArgs)
        aArgv.push_back(sArg.data());
    aArgv.push_back(nullptr);

    Pass pass;
    Brenmor::GenericStartupParameters parameters;
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    const Clock::time_point start = Clock::now();
    {
        StageEngine engine(uStageBudget);
        pass.iRun = QMUGameEngine::Run(static_cast<int>(aArgs.size()), aArgv.data(), &parameters);
        QMUGameEngine::PostRun();
        pass.bFinished = engine.HasFinished();
        pass.uFrames = engine.GetStageFrames();
        pass.fStageTime = engine.GetStageTime();
        pass.fWall = engine.GetWallSeconds();
        pass.fCpu = engine.GetCpuSeconds();
        pass.fAllocationsPerFrame = engine.GetAllocationsPerFrame();
        pass.sError = engine.GetError();
        pass.uDigest = engine.GetDigest();
    }
    pass.fTotalWall = std::chrono::duration<double>(Clock::now() - start).count();
    pass.bLoadFailed = pass.sError == "the stage did not load" || pass.iRun != 0;
    return pass;
}

// Prints the pass's figures under its label; false (and the reason on stderr) when the
// driven car did not finish.
bool Report(const char* pLabel, const Pass& pass)
{
    if (!pass.bFinished) {
        std::fprintf(stderr, "bench_stage: %s: FAILED: %s (run code %d)\n", pLabel,
                     pass.sError.empty() ? "the run ended before the car reached the finish line" : pass.sError.c_str(),
                     pass.iRun);
        return false;
    }
    const double fGame = static_cast<double>(pass.uFrames) * kFrameSeconds;
    std::printf("%s: %.1f x real time\n", pLabel, pass.fWall > 0.0 ? fGame / pass.fWall : 0.0);
    std::printf("  frames on the stage: %llu (%.2f s of game time in %.3f s of wall time)\n",
                static_cast<unsigned long long>(pass.uFrames), fGame, pass.fWall);
    std::printf("  stage time reached: %.2f s\n", pass.fStageTime);
    std::printf("  main thread's CPU time on the stage: %.3f s (%.1f x real time by CPU time)\n", pass.fCpu,
                pass.fCpu > 0.0 ? fGame / pass.fCpu : 0.0);
    std::printf("  whole run with start-up and loading: %.3f s of wall time\n", pass.fTotalWall);
    if (pass.fAllocationsPerFrame >= 0.0)
        std::printf("%s: %.1f allocations per frame\n", pLabel, pass.fAllocationsPerFrame);
    std::printf("%s: motion digest %016llx\n", pLabel, static_cast<unsigned long long>(pass.uDigest));
    std::fflush(stdout);
    BenchSupport::PrintAllocationStacks(stderr);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string sData = DefaultDataFolder();
    std::string sScript;
    uint64_t uStageBudget = kDefaultStageBudget;
    for (int i = 1; i < argc; ++i) {
        const std::string sArg = argv[i];
        if (sArg == "--data" && i + 1 < argc) {
            sData = argv[++i];
        } else if (sArg == "--script" && i + 1 < argc) {
            sScript = argv[++i];
        } else if (sArg == "--frames" && i + 1 < argc) {
            char* pEnd = nullptr;
            const unsigned long long uFrames = std::strtoull(argv[++i], &pEnd, 10);
            if (!pEnd || *pEnd != '\0' || uFrames == 0 || uFrames > 100000000ull)
                return Usage();
            uStageBudget = uFrames;
        } else {
            return Usage();
        }
    }

    // A fresh user folder: no settings or save from an earlier run change what is loaded.
    char userTemplate[] = "/tmp/bench_stage_XXXXXX";
    if (!mkdtemp(userTemplate)) {
        std::perror("bench_stage: temporary folder");
        return 2;
    }
    const std::string sUser = userTemplate;
    auto cleanUp = [&sUser] {
        std::error_code error;
        std::filesystem::remove_all(sUser, error);
    };
    std::error_code exists;
    const bool bQuickStage = std::filesystem::is_regular_file(sData + "/" + kDriveScript, exists);
    const bool bOwnScript = !sScript.empty();
    if (!bOwnScript && bQuickStage) {
        // the quick stage's drive alone: no screens, no pause, one run
        sScript = sUser + "/drive_only.lua";
        std::ofstream(sScript) << "QuickStage = {DriveOnly = true}\ndofile('" << sData << "/" << kDriveScript << "')\n";
    }
    if (sScript.empty()) {
        std::fprintf(stderr, "bench_stage: FAILED: no %s under %s\n", kDriveScript, sData.c_str());
        cleanUp();
        return 2;
    }

    std::printf("bench_stage: %s on %s, driven by %s\n", kStageLevel, sData.c_str(), sScript.c_str());
    std::fflush(stdout);
    const Pass one = RunPass(sData, sUser + "/one", sScript, true, uStageBudget);
    if (!Report("stage, 1 car", one)) {
        cleanUp();
        return one.bLoadFailed ? 2 : 1;
    }
    if (bOwnScript) {
        cleanUp();
        return 0;
    }
    // The same stage with eight cars, all driven by their AI: the player's car handed to its
    // AI driver and seven AI cars started with it. The stage is loaded from the menus so that
    // the cars are spawned with it.
    const std::string sEight = sUser + "/eight_ai.lua";
    std::ofstream(sEight) << "QuickStage = {DriveOnly = true, AiDrive = true, AiCars = 7}\ndofile('" << sData << "/"
                          << kDriveScript << "')\n";
    const Pass eight = RunPass(sData, sUser + "/eight", sEight, false, uStageBudget);
    cleanUp();
    if (!Report("stage, 8 cars", eight))
        return eight.bLoadFailed ? 2 : 1;
    return 0;
}
