#pragma once
// The engine utility layer's game engine: the program's run loop. PreRun prepares the
// engine before the game-engine object exists, Run parses the command line, calls the
// start-up hooks in order, runs the frames and shuts down, PostRun cleans up after the
// object's last hook. Run returns one of the program's exit statuses (EngineCommandLine.h):
// a failure is logged where it happens and named in one last "qor: ..." line on stderr; a
// run that started prints a short summary on stdout (levels, frames, game and wall time).
//
// Start-up order (each hook's non-zero code stops the start-up and is Run's result):
//   CreateCoreManagers, SelectRegionLanguage, LoadLocalisation, CreateApplication,
//   BindLuaFunctions, ConfigureRenderer, ConfigurePhysics, RegisterComponents,
//   CreateSteamWrapper, CreateNetworkManager, CreateProfile, CreateLoadingScreen,
//   AddMenuDebugEntries, CreateGameManagers; then the --script file and the first level.
// Shut-down order: the level unloads (its hooks run), DestroyGameManagers, then the
// engine's own managers and engine-managed objects, the profile and an HTTP client the
// game left; the network manager and the platform wrapper go with the game-engine object.
#include <string>
#include <vector>

#include "platform/camera/QMUCamera.h"
#include "platform/engine/EngineCommandLine.h"
#include "platform/engine/GameEngine.h"

namespace Brenmor {

// What the operating system hands the program at start-up. Headless, nothing.
struct GenericStartupParameters {
    void* pInstance = nullptr;
    int iShowCommand = 0;
};

} // namespace Brenmor

class QMUGameEngine : public Brenmor::Game::GameEngine {
public:
    // Fixed frame time of headless runs (seconds): every run steps the same way.
    static constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;

    QMUGameEngine();
    ~QMUGameEngine() override;

    // pConfig: engine configuration override ("" = none); pTitle: product title;
    // pIntroLevel: level loaded first when the command line names none.
    static void PreRun(const char* pConfig, const char* pTitle, const char* pIntroLevel);
    // Runs the game-engine object created after PreRun. Returns the process exit status
    // (Brenmor::Game::ExitStatus).
    static int Run(int argc, char** argv, Brenmor::GenericStartupParameters* pParameters);
    static void PostRun();

    static QMUGameEngine* GetInstance() { return s_pQMUInstance; }
    const Brenmor::Game::EngineCommandLine& GetCommandLine() const { return m_commandLine; }

    // Hooks with an engine implementation at this layer.
    int CreateGameManagers() override;
    int DestroyGameManagers() override;
    int OnManage(Brenmor::Game::GameContext* pContext) override;
    int OnLevelLoaded(Brenmor::Game::GameContext* pContext) override;
    int OnLevelUnLoaded(Brenmor::Game::GameContext* pContext) override;
    void RegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory) override;
    int ConfigurePhysics(PhysicsManagerDesc* pDesc) override;
    void BindLuaFunctions(Brenmor::Core::LuaScript* pLua) override;
    bool RegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal) override;
    void UnRegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal) override;
    int RestartLevel() override;
    int UpdateLoadDone() override;
    // The platform wrapper's debug entries.
    void AddMenuDebugEntries() override;
    void OnSignInUserChanged() override;

    // The application loses the player to something outside the game (the platform's
    // overlay opened: true) or gets them back (false). The game context pauses, and resumes
    // only a pause this made: a pause menu's pause stays the menu's.
    void PauseApplication(bool bPause);
    bool IsPausedByApplication() const { return m_bPausedByApplication; }

    // The engine cameras (0 is the main one, null past the last) and their shakes.
    QMUCamera* GetCamera(int iIndex) const { return QMUCamera::GetInstance(iIndex); }
    void ClearAllShakes() { QMUCamera::ClearAllShakes(); }

    // Runs frames until the frame budget is spent, something asks to quit, a frame fails
    // or a level load fails. Returns the failing frame's code (0 otherwise; a failed level
    // load is read from HasLastLevelLoadFailed).
    int RunFrames(uint64_t uFrames);
    uint64_t GetFramesRun() const { return m_uFramesRun; }
    // Names of the levels that became ready during RunFrames, in order; at most
    // kSummaryLevels are kept, the rest only counted.
    static constexpr size_t kSummaryLevels = 8;
    const std::vector<std::string>& GetReadyLevelNames() const { return m_readyLevelNames; }
    // Whether the level named on the command line (--level) became ready during RunFrames.
    bool WasAskedLevelReady() const { return m_bAskedLevelReady; }

    // The terminal summary of a run: levels loaded, frames, game time, wall time and how
    // much faster than real time it ran. Two lines, each ending with a newline.
    static std::string FormatSummary(const std::vector<std::string>& levels, uint32_t uLevelsReady,
                                     uint64_t uFrames, double dGameSeconds, double dWallSeconds);

protected:
    // Where a run that waits for input stands, for the one terminal line that says it waits
    // ("the game is on level MAIN, menu X" here; the game may name its screens better).
    virtual std::string DescribeWaitingPlace() const;
    // Game seconds a run with nothing to play waits on a settled level before it says so.
    static constexpr double kWaitingToldAfterSeconds = 2.0;

private:
    // sFailedStep names the step that failed, for the program's last line.
    int StartUp(std::string& sFailedStep);
    void ShutDown();
    int RunScriptFile(const std::string& sPath);

    static inline QMUGameEngine* s_pQMUInstance = nullptr;
    static inline std::string s_sPreRunTitle;
    static inline std::string s_sPreRunIntroLevel;

    Brenmor::Game::EngineCommandLine m_commandLine;
    bool m_bGameManagersCreated = false;
    bool m_bPausedByApplication = false;
    uint64_t m_uFramesRun = 0;
    std::vector<std::string> m_readyLevelNames;
    bool m_bAskedLevelReady = false;
};
