// Ghost size benchmark: the game's own start-up, headless, on the source tree's data/, the
// sample stage driven to its finish by the quick-stage script (about four minutes of
// driving), then the ghost of that run built from the replay manager's recording as the race
// builds it for the leaderboards. It prints the blob's size per minute of driving:
//
//   ghost: N bytes per minute of driving
//
// with the blob's size, the serialised replay's size before compression, the recorded
// length and each recorded element's track bytes; the ghost is then read back as a replay
// and must give the same recorded length. BENCH_GHOST_DUMP=FILE keeps the bin replay. The goal is at most 25 KB (25,600 bytes) per minute; the exit code is 0 within the
// goal, 1 above it or when the stage was not finished, 2 when the game did not start.
//
//   bench_ghost_size                  the sample stage, driven along its racing line
//   bench_ghost_size --data FOLDER    another data folder (default: the source tree's data/)
#include <stdlib.h>

#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "game/leaderboard/QorGhostData.h"
#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayableInterface.h"
#include "platform/core/Log.h"
#include "platform/files/MemoryFile.h"

namespace {

const char* const kStageLevel = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";
const char* const kDriveScript = "scripts/quick_stage.lua";
const char* const kRaceFinishMark = "stage time: ";
constexpr uint64_t kFrameBudget = 26000; // loading and about 15,000 frames on the stage
constexpr double kGoalBytesPerMinute = 25.0 * 1024.0;
constexpr float kMinimumDrivingMs = 60000.f;

std::string DefaultDataFolder()
{
#ifdef QOR_SOURCE_DIR
    return std::string(QOR_SOURCE_DIR) + "/data";
#else
    return "data";
#endif
}

// The game with a frame hook that builds the ghost on the frame after the finish is logged
// (the recording has stopped then) and quits.
class GhostEngine : public QorGameEngine {
public:
    GhostEngine()
    {
        m_iSink = Brenmor::Core::AddLogSink([this](const Brenmor::Core::LogRecord& record) {
            if (record.sMessage.find(kRaceFinishMark) != std::string::npos)
                m_bFinished = true;
        });
    }
    ~GhostEngine() override { Brenmor::Core::RemoveLogSink(m_iSink); }

    int OnManage(Brenmor::Game::GameContext* pContext) override
    {
        const int iResult = QorGameEngine::OnManage(pContext);
        if (m_bFinished && !m_bBuilt && IsLevelRunning() && GetLevelPath() == kStageLevel) {
            if (++m_iFramesAfterFinish >= 2) {
                Build();
                RequestQuit();
            }
        }
        return iResult;
    }

    bool m_bFinished = false;
    bool m_bBuilt = false;
    int m_iBuildStatus = -1;
    float m_fRecordedMs = 0.f;
    float m_fReloadedMs = -1.f; // recorded length once the ghost was read back; -1 when it was not
    size_t m_uReplayBytes = 0;
    size_t m_uGhostBytes = 0;
    std::string m_sBreakdown; // the recorded elements' track bytes

private:
    void Build()
    {
        m_bBuilt = true;
        QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        if (!pReplay)
            return;
        m_fRecordedMs = pReplay->GetRecordedLength();
        for (const QorReplayManager::ElementEntry& entry : pReplay->GetRecordedList())
            if (entry.bEnabled && entry.pElement)
                m_sBreakdown += "  " + entry.pElement->GetName() + ": " + std::to_string(entry.pElement->GetUsedStorage()) +
                                " bytes of tracks\n";
        Brenmor::StrongPtr<Brenmor::Core::VirtualFile> file(new Brenmor::Core::MemoryFile());
        if (pReplay->Serialize(file, false) == 0) {
            m_uReplayBytes = static_cast<size_t>(file->GetSize());
            // BENCH_GHOST_DUMP=FILE keeps the bin replay for a look at what it holds
            if (const char* pDump = std::getenv("BENCH_GHOST_DUMP"))
                std::ofstream(pDump, std::ios::binary)
                    .write(reinterpret_cast<const char*>(static_cast<Brenmor::Core::MemoryFile*>(file.Get())->GetData()),
                           static_cast<std::streamsize>(m_uReplayBytes));
        }
        QorGhostHeader header;
        header.fStageTimeMs = m_fRecordedMs;
        QorGhostData ghost;
        m_iBuildStatus = ghost.BuildFromReplay(*pReplay, header);
        m_uGhostBytes = static_cast<size_t>(ghost.GetSize());
        // the ghost must read back whole: the run, as another player would watch it
        QorGhostHeader out;
        if (m_iBuildStatus == 0 && ghost.LoadAsReplay(*pReplay, out) == 0)
            m_fReloadedMs = pReplay->GetRecordedLength();
    }

    int m_iSink = 0;
    int m_iFramesAfterFinish = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::string sData = DefaultDataFolder();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            sData = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_ghost_size [--data FOLDER]\n");
            return 2;
        }
    }
    char userTemplate[] = "/tmp/bench_ghost_XXXXXX";
    if (!mkdtemp(userTemplate)) {
        std::perror("bench_ghost_size: temporary folder");
        return 2;
    }
    const std::string sUser = userTemplate;
    const std::string sScript = sUser + "/drive_only.lua";
    std::ofstream(sScript) << "QuickStage = {DriveOnly = true}\ndofile('" << sData << "/" << kDriveScript << "')\n";

    std::vector<std::string> aArgs{"qor",      "--data",   sData, "--user", sUser + "/run", "--script", sScript,
                                   "--frames", std::to_string(kFrameBudget), "--level", kStageLevel};
    std::vector<char*> aArgv;
    for (std::string& sArg : aArgs)
        aArgv.push_back(sArg.data());
    aArgv.push_back(nullptr);

    Brenmor::GenericStartupParameters parameters;
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    int iRun = 0;
    bool bFinished = false, bBuilt = false;
    int iBuild = -1;
    float fRecordedMs = 0.f, fReloadedMs = -1.f;
    size_t uReplayBytes = 0, uGhostBytes = 0;
    std::string sBreakdown;
    {
        GhostEngine engine;
        iRun = QMUGameEngine::Run(static_cast<int>(aArgs.size()), aArgv.data(), &parameters);
        QMUGameEngine::PostRun();
        bFinished = engine.m_bFinished;
        bBuilt = engine.m_bBuilt;
        iBuild = engine.m_iBuildStatus;
        fRecordedMs = engine.m_fRecordedMs;
        fReloadedMs = engine.m_fReloadedMs;
        uReplayBytes = engine.m_uReplayBytes;
        uGhostBytes = engine.m_uGhostBytes;
        sBreakdown = engine.m_sBreakdown;
    }
    std::error_code error;
    std::filesystem::remove_all(sUser, error);
    if (!bFinished || !bBuilt) {
        std::fprintf(stderr, "bench_ghost_size: FAILED: %s (run code %d)\n",
                     bFinished ? "the stage ended without a ghost" : "the car did not reach the finish line", iRun);
        return iRun != 0 && !bFinished ? 2 : 1;
    }
    if (fReloadedMs != fRecordedMs) {
        std::fprintf(stderr, "bench_ghost_size: FAILED: the ghost did not read back as the run\n");
        return 1;
    }
    if (iBuild != 0 || fRecordedMs < kMinimumDrivingMs) {
        std::fprintf(stderr, "bench_ghost_size: FAILED: ghost build %d over %.1f s of driving\n", iBuild,
                     fRecordedMs / 1000.f);
        return 1;
    }
    const double fMinutes = fRecordedMs / 60000.0;
    const double fPerMinute = static_cast<double>(uGhostBytes) / fMinutes;
    std::printf("ghost: %.0f bytes per minute of driving\n", fPerMinute);
    std::printf("  ghost blob: %zu bytes for %.2f s of driving (144-byte header included)\n", uGhostBytes,
                fRecordedMs / 1000.f);
    std::printf("  bin replay before compression: %zu bytes (%.0f bytes per minute)\n", uReplayBytes,
                static_cast<double>(uReplayBytes) / fMinutes);
    std::printf("%s", sBreakdown.c_str());
    std::printf("  goal: at most %.0f bytes per minute: %s\n", kGoalBytesPerMinute,
                fPerMinute <= kGoalBytesPerMinute ? "met" : "NOT met");
    return fPerMinute <= kGoalBytesPerMinute ? 0 : 1;
}
