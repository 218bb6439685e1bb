// Soak benchmark: the game's own start-up, headless, on the source tree's data/, then the
// sample stage raced by the player's car (its AI driver at the wheel) and seven AI cars
// (data/scripts/soak_stage.lua) to the finish, then a long stretch of frames past it: the cars
// stop and the stage stays loaded with all of them. During the race the game records the run
// (the replay and the ghost of every car, the splits): that grows with the race and is let go
// with the stage, so it is printed but not judged. Past the finish nothing should grow: the
// resident size and the heap in use are sampled once the cars have settled (the baseline) and
// at checkpoints after it, each the least seen over the 1,000 frames before it (the scripts'
// garbage comes and goes); a game that keeps no per-frame history grows by well under 1 byte
// per frame there.
//
//   bench_soak                  10,000 frames past the baseline
//   bench_soak --long           10,000, then on to 1,000,000 frames in the same run
//   bench_soak --frames N       N frames past the baseline (at least 1)
//   bench_soak --data FOLDER    another data folder (default: the source tree's data/)
//
// Exit code 0 when the heap grew by less than 1 byte per frame past the finish, 1 when it
// grew more, 2 when the game did not start, the stage did not load or the race did not end.
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"

namespace {

const char* const kStageLevel = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";
const char* const kSoakScript = "/scripts/soak_stage.lua"; // under the data folder
constexpr uint64_t kShortRun = 10000;
constexpr uint64_t kLongRun = 1000000;
// Frames on the stage before the race's own sample: the level settles and every bounded record
// (the audio driver's call history among them) has reached its full size.
constexpr uint64_t kWarmUpFrames = 2000;
// Frames past the finish before the baseline: the cars behind drive on to the end of their
// line and come to a stand there (the last about 35 s after the finish on the sample stage).
constexpr uint64_t kSettleFrames = 4000;
// Frames before each sample past the finish whose least heap and resident size it takes.
constexpr uint64_t kWindowFrames = 1000;
// Stage frames allowed for the race to end (the sample stage takes about 12,000 at 60 a second).
constexpr uint64_t kRaceBudget = 60000;
// Loading frames allowed before the stage must be running.
constexpr uint64_t kLoadingBudget = 5000;
constexpr double kGoalBytesPerFrame = 1.0;

// The source tree's data folder; the build names the tree (QOR_SOURCE_DIR), so the
// benchmark runs from any working folder.
std::string DefaultDataFolder()
{
#ifdef QOR_SOURCE_DIR
    return std::string(QOR_SOURCE_DIR) + "/data";
#else
    return "data";
#endif
}

// Resident set size of this process in bytes (VmRSS), 0 when it cannot be read.
uint64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024u;
    }
    return 0;
}

// Bytes the allocator has handed out and not had back (small blocks and mapped ones).
uint64_t HeapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
}

struct Sample {
    uint64_t uFrame = 0; // frames run on the stage
    uint64_t uResident = 0;
    uint64_t uHeap = 0;
};

// The game as the program builds it, with a frame hook that takes the stage to its level
// and samples the memory at the checkpoints.
class SoakEngine : public QorGameEngine {
public:
    explicit SoakEngine(std::vector<uint64_t> aCheckpoints) : m_aCheckpoints(std::move(aCheckpoints)) {}

    int OnManage(Brenmor::Game::GameContext* pContext) override
    {
        const int iResult = QorGameEngine::OnManage(pContext);
        ++m_uFrames;
        if (!IsOnStage()) {
            if (m_uStageFrames > 0 || m_uFrames > kLoadingBudget) {
                m_sError = m_uStageFrames > 0 ? "the stage stopped running" : "the stage did not load";
                RequestQuit();
            }
            return iResult;
        }
        ++m_uStageFrames;
        if (m_uStageFrames == kWarmUpFrames)
            m_raceStart = Take();
        if (m_uFinishFrame == 0) {
            if (IsRaceOver()) {
                m_uFinishFrame = m_uStageFrames;
                m_raceEnd = Take();
            } else if (m_uStageFrames > kRaceBudget) {
                m_sError = "the race did not end";
                RequestQuit();
            }
            return iResult;
        }
        if (m_uNext == m_aCheckpoints.size())
            return iResult;
        const uint64_t uPast = m_uStageFrames - m_uFinishFrame; // frames past the finish
        const uint64_t uTarget = kSettleFrames + (m_aSamples.empty() ? 0 : m_aCheckpoints[m_uNext]);
        // The heap of a game that runs scripts goes up and down as the scripts' garbage piles
        // up and is collected: the least of a window before each sample is what stays.
        if (uPast + kWindowFrames >= uTarget && uPast <= uTarget) {
            const Sample now = Take();
            m_window.uResident = m_bWindowOpen ? std::min(m_window.uResident, now.uResident) : now.uResident;
            m_window.uHeap = m_bWindowOpen ? std::min(m_window.uHeap, now.uHeap) : now.uHeap;
            m_bWindowOpen = true;
        }
        if (uPast == uTarget) {
            Sample sample = m_window;
            sample.uFrame = uPast - kSettleFrames; // frames past the baseline
            m_aSamples.push_back(sample);
            m_bWindowOpen = false;
            if (m_aSamples.size() > 1 && ++m_uNext == m_aCheckpoints.size())
                RequestQuit();
        }
        return iResult;
    }

    const Sample& GetRaceStart() const { return m_raceStart; }
    const Sample& GetRaceEnd() const { return m_raceEnd; }
    const std::vector<Sample>& GetSamples() const { return m_aSamples; }
    const std::string& GetError() const { return m_sError; }

private:
    bool IsOnStage() const { return IsLevelRunning() && GetLevelPath() == kStageLevel; }
    // The player's race has ended: its car crossed the line (the AI cars finish or stop too).
    static bool IsRaceOver()
    {
        const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
        const QorRace* pRace = pRaces ? pRaces->GetCurrentRace() : nullptr;
        return pRace && pRace->GetState() == Va2Race::STATE_FINISHED;
    }
    Sample Take() const { return Sample{m_uStageFrames, ResidentBytes(), HeapInUseBytes()}; }

    std::vector<uint64_t> m_aCheckpoints; // frames past the baseline, ascending
    size_t m_uNext = 0;
    uint64_t m_uFinishFrame = 0; // the stage frame the race ended at; 0 while it runs
    Sample m_raceStart;          // stage frames counted from the stage's start
    Sample m_raceEnd;
    Sample m_window; // the least seen in the window before the next sample
    bool m_bWindowOpen = false;
    std::vector<Sample> m_aSamples;
    uint64_t m_uFrames = 0;
    uint64_t m_uStageFrames = 0;
    std::string m_sError;
};

double PerFrame(uint64_t uTo, uint64_t uFrom, uint64_t uFrames)
{
    return (static_cast<double>(uTo) - static_cast<double>(uFrom)) / static_cast<double>(uFrames);
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_soak [--long] [--frames N] [--data FOLDER]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<uint64_t> aCheckpoints{kShortRun};
    std::string sData = DefaultDataFolder();
    for (int i = 1; i < argc; ++i) {
        const std::string sArg = argv[i];
        if (sArg == "--long") {
            aCheckpoints = {kShortRun, kLongRun};
        } else if (sArg == "--frames" && i + 1 < argc) {
            char* pEnd = nullptr;
            const unsigned long long uFrames = std::strtoull(argv[++i], &pEnd, 10);
            if (!pEnd || *pEnd != '\0' || uFrames == 0 || uFrames > 1000000000ull)
                return Usage();
            aCheckpoints = {uFrames};
        } else if (sArg == "--data" && i + 1 < argc) {
            sData = argv[++i];
        } else {
            return Usage();
        }
    }

    // A fresh user folder: no settings or save from an earlier run change what is loaded.
    char userTemplate[] = "/tmp/bench_soak_XXXXXX";
    if (!mkdtemp(userTemplate)) {
        std::perror("bench_soak: temporary folder");
        return 2;
    }
    const std::string sUser = userTemplate;
    const std::string sLog = sUser + "/soak.log";
    // Frames: loading allowance plus the longest run; the frame hook quits at the last checkpoint.
    const std::string sFrames = std::to_string(kLoadingBudget + kRaceBudget + kSettleFrames + aCheckpoints.back() + 1);
    std::vector<std::string> aArgs{"qor",   "--data", sData, "--user", sUser,        "--frames",
                                   sFrames, "--log",  sLog,  "--script", sData + kSoakScript};
    std::vector<char*> aArgv;
    for (std::string& sArg : aArgs)
        aArgv.push_back(sArg.data());
    aArgv.push_back(nullptr);

    std::printf("bench_soak: %s on %s, raced to the finish; baseline %llu frames past it, checkpoints at",
                kStageLevel, sData.c_str(), static_cast<unsigned long long>(kSettleFrames));
    for (uint64_t uFrame : aCheckpoints)
        std::printf(" %llu", static_cast<unsigned long long>(uFrame));
    std::printf(" frames past the baseline\n");
    std::fflush(stdout);

    Brenmor::GenericStartupParameters parameters;
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    int iRun = 0;
    std::vector<Sample> aSamples;
    Sample raceStart;
    Sample raceEnd;
    std::string sError;
    {
        SoakEngine engine(aCheckpoints);
        iRun = QMUGameEngine::Run(static_cast<int>(aArgs.size()), aArgv.data(), &parameters);
        QMUGameEngine::PostRun();
        aSamples = engine.GetSamples();
        raceStart = engine.GetRaceStart();
        raceEnd = engine.GetRaceEnd();
        sError = engine.GetError();
    }

    int iExit = 0;
    if (iRun != 0 || !sError.empty() || aSamples.size() != aCheckpoints.size() + 1 || raceEnd.uFrame <= raceStart.uFrame) {
        std::fprintf(stderr, "bench_soak: %s (run code %d); the log is in %s\n",
                     sError.empty() ? "the run ended before its last checkpoint" : sError.c_str(), iRun,
                     sLog.c_str());
        return 2;
    }

    // the run's recordings: they grow with the race and go with the stage
    const uint64_t uRaceFrames = raceEnd.uFrame - raceStart.uFrame;
    std::printf("race, stage frames %llu to %llu (the finish): resident %.3f B/frame, heap %.3f B/frame "
                "(the run's replay, ghosts and splits, kept until the stage ends; not judged)\n",
                static_cast<unsigned long long>(raceStart.uFrame), static_cast<unsigned long long>(raceEnd.uFrame),
                PerFrame(raceEnd.uResident, raceStart.uResident, uRaceFrames),
                PerFrame(raceEnd.uHeap, raceStart.uHeap, uRaceFrames));
    const Sample& base = aSamples.front();
    std::printf("%14s %14s %14s %20s %20s\n", "past baseline", "resident kB", "heap kB", "resident B/frame",
                "heap B/frame");
    std::printf("%14llu %14.1f %14.1f %20s %20s\n", static_cast<unsigned long long>(base.uFrame),
                static_cast<double>(base.uResident) / 1024.0, static_cast<double>(base.uHeap) / 1024.0, "(baseline)",
                "(baseline)");
    for (size_t i = 1; i < aSamples.size(); ++i) {
        const Sample& sample = aSamples[i];
        const uint64_t uFrames = sample.uFrame - base.uFrame;
        const double fResident = PerFrame(sample.uResident, base.uResident, uFrames);
        const double fHeap = PerFrame(sample.uHeap, base.uHeap, uFrames);
        std::printf("%14llu %14.1f %14.1f %20.3f %20.3f\n", static_cast<unsigned long long>(sample.uFrame),
                    static_cast<double>(sample.uResident) / 1024.0, static_cast<double>(sample.uHeap) / 1024.0,
                    fResident, fHeap);
        if (fHeap >= kGoalBytesPerFrame)
            iExit = 1;
    }
    std::printf("goal: under %.0f byte per frame past the finish: %s\n", kGoalBytesPerFrame,
                iExit == 0 ? "met" : "NOT met");

    std::error_code error;
    std::filesystem::remove_all(sUser, error);
    return iExit;
}
