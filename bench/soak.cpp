// Soak benchmark: the game's own start-up, headless, on the source tree's data/, then the
// sample stage raced by the player's car (its AI driver at the wheel) and seven AI cars
// (data/scripts/soak_stage.lua), for a long stretch of frames: past the finish the cars stop
// and the stage stays loaded with all of them. It prints the resident
// size and the heap in use at checkpoints and their growth per frame since the end of the
// warm-up; a game that keeps no per-frame history grows by well under 1 byte per frame.
//
//   bench_soak                  10,000 frames on the stage
//   bench_soak --long           10,000, then on to 1,000,000 frames in the same run
//   bench_soak --frames N       N frames on the stage (at least the warm-up plus one)
//   bench_soak --data FOLDER    another data folder (default: the source tree's data/)
//
// Exit code 0 when the heap grew by less than 1 byte per frame after the warm-up, 1 when it
// grew more, 2 when the game did not start or the stage did not load.
#include <malloc.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "platform/core/Log.h"

namespace {

const char* const kStageLevel = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";
const char* const kSoakScript = "/scripts/soak_stage.lua"; // under the data folder
constexpr uint64_t kShortRun = 10000;
constexpr uint64_t kLongRun = 1000000;
// Frames on the stage before the baseline: the level settles and every bounded record
// (the audio driver's call history among them) has reached its full size.
constexpr uint64_t kWarmUpFrames = 2000;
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
        if (m_uNext == m_aCheckpoints.size())
            return iResult;
        if (m_uStageFrames == kWarmUpFrames || m_uStageFrames == m_aCheckpoints[m_uNext]) {
            m_aSamples.push_back(Sample{m_uStageFrames, ResidentBytes(), HeapInUseBytes()});
            if (m_uStageFrames == m_aCheckpoints[m_uNext] && ++m_uNext == m_aCheckpoints.size())
                RequestQuit();
        }
        return iResult;
    }

    const std::vector<Sample>& GetSamples() const { return m_aSamples; }
    const std::string& GetError() const { return m_sError; }

private:
    bool IsOnStage() const { return IsLevelRunning() && GetLevelPath() == kStageLevel; }

    std::vector<uint64_t> m_aCheckpoints; // stage frames, ascending, all past the warm-up
    size_t m_uNext = 0;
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
            if (!pEnd || *pEnd != '\0' || uFrames <= kWarmUpFrames || uFrames > 1000000000ull)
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
    const std::string sFrames = std::to_string(kLoadingBudget + aCheckpoints.back() + 1);
    std::vector<std::string> aArgs{"qor",   "--data", sData, "--user", sUser,        "--frames",
                                   sFrames, "--log",  sLog,  "--script", sData + kSoakScript};
    std::vector<char*> aArgv;
    for (std::string& sArg : aArgs)
        aArgv.push_back(sArg.data());
    aArgv.push_back(nullptr);

    std::printf("bench_soak: %s on %s, warm-up %llu frames, checkpoints at", kStageLevel, sData.c_str(),
                static_cast<unsigned long long>(kWarmUpFrames));
    for (uint64_t uFrame : aCheckpoints)
        std::printf(" %llu", static_cast<unsigned long long>(uFrame));
    std::printf(" frames on the stage\n");
    std::fflush(stdout);

    Brenmor::GenericStartupParameters parameters;
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    int iRun = 0;
    std::vector<Sample> aSamples;
    std::string sError;
    {
        SoakEngine engine(aCheckpoints);
        iRun = QMUGameEngine::Run(static_cast<int>(aArgs.size()), aArgv.data(), &parameters);
        QMUGameEngine::PostRun();
        aSamples = engine.GetSamples();
        sError = engine.GetError();
    }

    int iExit = 0;
    if (iRun != 0 || !sError.empty() || aSamples.size() != aCheckpoints.size() + 1) {
        std::fprintf(stderr, "bench_soak: %s (run code %d); the log is in %s\n",
                     sError.empty() ? "the run ended before its last checkpoint" : sError.c_str(), iRun,
                     sLog.c_str());
        return 2;
    }

    const Sample& base = aSamples.front();
    std::printf("%14s %14s %14s %20s %20s\n", "stage frames", "resident kB", "heap kB", "resident B/frame",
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
    std::printf("goal: under %.0f byte per frame after the warm-up: %s\n", kGoalBytesPerFrame,
                iExit == 0 ? "met" : "NOT met");

    std::error_code error;
    std::filesystem::remove_all(sUser, error);
    return iExit;
}
