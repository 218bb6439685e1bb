#include "platform/engine/QMUGameEngine.h"
#include "platform/online/SteamWrapper.h"

#include "platform/core/WString.h"

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/LogFold.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/audio/BankSound.h"
#include "platform/audio/SoundListener3D.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ComponentLua.h"
#include "platform/world/DayTime.h"
#include "platform/world/GenericInstanceComponent.h"
#include "platform/world/SplineComponent.h"
#include "platform/physics/ClothTemplate.h"
#include "platform/render/MeshComponent.h"
#include "platform/core/Clock.h"
#include "platform/engine/EngineLuaBindings.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/PACLoader.h"
#include "platform/camera/CameraComponents.h"
#include "platform/physics/RigidBody.h"
#include "platform/input/InputManager.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/engine/UserSettingsFile.h"
#include "platform/engine/UserInputDeviceFile.h"
#include "platform/files/DiskFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/FolderLock.h"
#include "platform/core/RunOutcome.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/math/Random.h"
#include "platform/gui/QMUFadeToColor.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/object/ClassRegistry.h"
#include "platform/render/ParticlesMaterialWatcher.h"
#include "platform/render/SceneGraph.h"
#include "platform/profile/ProfileBase.h"
#include "platform/system/SystemInfo.h"

using Brenmor::Core::LOG_ERROR;
using Brenmor::Core::LOG_INFO;
using namespace Brenmor::Game; // ExitStatus values

namespace {

Brenmor::Core::Intrusive* CreateEngineParticlesMaterialWatcher()
{
    return new Brenmor::Graphics::HHParticlesMaterialWatcher();
}

// The program's last word on a failure: one line on stderr.
int Fail(int iStatus, const std::string& sWhat)
{
    Brenmor::Core::FlushLog();
    std::fflush(stdout);
    std::fprintf(stderr, "qor: %s\n", Brenmor::Core::EscapeLogText(sWhat).c_str()); // paths are outside text
    return iStatus;
}

// SIGINT (Ctrl-C) or SIGTERM caught during a run, 0 while none came: the frame under way
// ends, the game shuts down as after its last frame and the run ends with 128 + the
// signal's number.
volatile std::sig_atomic_t g_iStopSignal = 0;

extern "C" void OnStopSignal(int iSignal) { g_iStopSignal = iSignal; }

// Catches SIGINT and SIGTERM for one run and gives back what was there before. A signal the
// caller ignores stays ignored (a shell script's background job ignores SIGINT); a second
// signal finds the default action again and ends the program at once.
class StopSignals {
public:
    StopSignals()
    {
        g_iStopSignal = 0;
        for (size_t i = 0; i < kCount; ++i) {
            m_abCaught[i] = false;
            if (::sigaction(kSignals[i], nullptr, &m_aPrevious[i]) != 0 || m_aPrevious[i].sa_handler == SIG_IGN)
                continue;
            struct sigaction action = {};
            action.sa_handler = OnStopSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_RESTART; // (no call of the game's sees EINTR for it)
            m_abCaught[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
        }
    }
    ~StopSignals()
    {
        for (size_t i = 0; i < kCount; ++i)
            if (m_abCaught[i])
                ::sigaction(kSignals[i], &m_aPrevious[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr size_t kCount = 2;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM};
    struct sigaction m_aPrevious[kCount] = {};
    bool m_abCaught[kCount] = {};
};

std::string Hex(int iCode)
{
    char ac[16];
    std::snprintf(ac, sizeof(ac), "0x%x", static_cast<unsigned>(iCode));
    return ac;
}

// Pushes the arguments of a Lua print or io.write call as one string, print's way:
// tostring on each, separated. Only Lua values are live here, so a Lua error raised by a
// __tostring leaves nothing of ours behind.
void PushArgumentsText(lua_State* L, const char* pSeparator)
{
    const int iCount = lua_gettop(L);
    luaL_checkstack(L, 2 * iCount + 2, "too many values to print");
    lua_getglobal(L, "tostring");
    const int iToString = lua_gettop(L);
    int iParts = 0;
    for (int i = 1; i <= iCount; ++i) {
        if (i > 1 && *pSeparator) {
            lua_pushstring(L, pSeparator);
            ++iParts;
        }
        lua_pushvalue(L, iToString);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            luaL_error(L, "'tostring' must return a string");
        ++iParts;
    }
    if (iParts == 0)
        lua_pushliteral(L, "");
    else
        lua_concat(L, iParts);
    lua_remove(L, iToString);
}

// Lua's print goes to the log, one message per call: a script's text on the terminal
// would break the log lines there.
int LuaPrintToLog(lua_State* L)
{
    PushArgumentsText(L, "\t");
    QMU_LOG_FN(LOG_INFO, 0, "Lua print", "%s", lua_tostring(L, -1));
    return 0;
}

// io.write to the standard output goes to the log as well; to any other file it is the
// library's own (upvalue 1).
int LuaWriteToLog(lua_State* L)
{
    lua_getglobal(L, "io");
    bool bStdout = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "output");
        lua_getfield(L, -2, "stdout");
        if (lua_isfunction(L, -2)) {
            lua_pushvalue(L, -2);
            lua_call(L, 0, 1);
            bStdout = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    if (!bStdout) {
        const int iCount = lua_gettop(L);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, iCount, LUA_MULTRET);
        return lua_gettop(L);
    }
    for (int i = 1; i <= lua_gettop(L); ++i)
        luaL_checklstring(L, i, nullptr); // io.write's own rule: strings and numbers only
    PushArgumentsText(L, "");
    QMU_LOG_FN(LOG_INFO, 0, "Lua io.write", "%s", lua_tostring(L, -1));
    lua_getglobal(L, "io");
    lua_getfield(L, -1, "stdout"); // io.write returns the file
    return 1;
}

} // namespace

QMUGameEngine::QMUGameEngine() { s_pQMUInstance = this; }

QMUGameEngine::~QMUGameEngine()
{
    if (s_pQMUInstance == this)
        s_pQMUInstance = nullptr;
}

void QMUGameEngine::PreRun(const char* pConfig, const char* pTitle, const char* pIntroLevel)
{
    s_sPreRunTitle = pTitle ? pTitle : "";
    s_sPreRunIntroLevel = pIntroLevel ? pIntroLevel : "";
    (void)pConfig; // no engine configuration file besides the built-in script
}

void QMUGameEngine::PostRun()
{
    QMUScriptEventManager::GetInstance().Clear();
    Brenmor::Core::FlushLog();
    Brenmor::Core::SetLogFile("");
}

int QMUGameEngine::Run(int argc, char** argv, Brenmor::GenericStartupParameters* pParameters)
{
    QMUGameEngine* pEngine = s_pQMUInstance;
    if (!pEngine)
        return Fail(EXIT_STATUS_FAILED, "no game-engine object");
    EngineCommandLine& line = pEngine->m_commandLine;
    std::string sError;
    if (!line.Parse(argc, argv, sError))
        return Fail(EXIT_STATUS_USAGE, sError + " (qor --help lists the options)");
    if (line.bHelp) {
        std::fputs(EngineCommandLine::Usage(), stdout);
        return EXIT_STATUS_OK;
    }
    if (const int iStatus = line.Check(sError); iStatus != EXIT_STATUS_OK)
        return Fail(iStatus, sError);
    if (!line.sLogFile.empty() && !Brenmor::Core::SetLogFile(line.sLogFile))
        return Fail(EXIT_STATUS_USAGE, "cannot write the log file " + line.sLogFile);
    // One game per user folder: a second one would write the same save and settings beside
    // the first. The lock goes with the process, so a crashed game leaves the folder free.
    Brenmor::Core::FolderLock userFolderLock;
    switch (userFolderLock.Take(line.sUserFolder, sError)) {
    case Brenmor::Core::FolderLock::Result::Taken:
        break;
    case Brenmor::Core::FolderLock::Result::InUse:
        return Fail(EXIT_STATUS_FAILED, "the user folder " + sError + "; give each game its own --user folder");
    case Brenmor::Core::FolderLock::Result::Refused:
        return Fail(EXIT_STATUS_USAGE, "--user " + line.sUserFolder + " cannot be used: " + sError);
    case Brenmor::Core::FolderLock::Result::ReadOnly:
        // nothing can be written there: no second game can spoil what this one writes
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QMUGameEngine::Run", "The user folder %s is not locked: %s",
                   line.sUserFolder.c_str(), sError.c_str());
        break;
    }
    Brenmor::Core::ResetRunFailures();
    StopSignals stopSignals;

    // Wall time only measures the run for the summary; the simulation never reads it.
    const auto wallStart = std::chrono::steady_clock::now();
    std::string sFailedStep;
    int iResult = pEngine->StartUp(sFailedStep);
    const bool bStarted = iResult == 0;
    // A level that is not there fails the run whatever the frame count: a short run would
    // otherwise stop before the load reports its failure and exit as a success.
    const bool bLevelMissing = bStarted && !line.sLevel.empty() &&
                               !Brenmor::Core::FileSystemController::GetInstance()->Exists(
                                   Brenmor::Core::VirtualPath(line.sLevel));
    if (bLevelMissing)
        QMU_LOG_FN(LOG_ERROR, 0, "QMUGameEngine::Run", "level %s does not exist", line.sLevel.c_str());
    else if (bStarted)
        iResult = pEngine->RunFrames(line.uFrames);
    const int iStopSignal = g_iStopSignal;
    const double dGameSeconds = pEngine->GetContext().GetClock();
    const uint32_t uLevelsReady = pEngine->GetLevelsReadyCount();
    const bool bLevelFailed = pEngine->HasLastLevelLoadFailed();
    const std::string sFailedLevel = pEngine->GetLastFailedLevelPath();
    const int iLevelCode = pEngine->GetLastLevelLoadFailure();
    // A level asked for whose load had not ended when the frames ran out was not loaded: a
    // short run cannot tell whether it would have, and passing it with no level would hide
    // a load that fails later on.
    const bool bLevelStillLoading =
        pEngine->GetLoadingState() != Brenmor::Game::GameEngine::LOADING_NONE || !pEngine->IsLevelRunning();
    const bool bLevelNotReached = bStarted && iResult == 0 && iStopSignal == 0 && !bLevelMissing && !bLevelFailed &&
                                  !line.sLevel.empty() && !pEngine->WasAskedLevelReady();
    if (bLevelNotReached)
        QMU_LOG_FN(LOG_ERROR, 0, "QMUGameEngine::Run", "level %s not loaded when the run ended after %llu frames%s",
                   line.sLevel.c_str(), static_cast<unsigned long long>(pEngine->m_uFramesRun),
                   bLevelStillLoading ? " (still loading)" : "");
    pEngine->ShutDown();
    const double dWallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    int iStatus = EXIT_STATUS_OK;
    std::string sWhat;
    if (!bStarted) {
        iStatus = EXIT_STATUS_FAILED;
        sWhat = "start-up failed at " + sFailedStep + " (code " + Hex(iResult) + ")";
    } else if (iResult != 0) {
        iStatus = EXIT_STATUS_FAILED;
        sWhat = "frame " + std::to_string(pEngine->m_uFramesRun) + " failed (code " + Hex(iResult) +
                ")";
    } else if (bLevelMissing) {
        iStatus = EXIT_STATUS_LEVEL;
        sWhat = "level " + line.sLevel + " does not exist in the data folder " + line.sDataFolder;
    } else if (bLevelFailed) {
        iStatus = EXIT_STATUS_LEVEL;
        sWhat = "level " + sFailedLevel + " could not be loaded (code " + Hex(iLevelCode) +
                ")";
    } else if (bLevelNotReached) {
        iStatus = EXIT_STATUS_LEVEL;
        const std::string sFrames = std::to_string(pEngine->m_uFramesRun) + (pEngine->m_uFramesRun == 1 ? " frame" : " frames");
        sWhat = bLevelStillLoading ? "level " + line.sLevel + " was still loading when the run ended after " + sFrames +
                                         "; give --frames enough for its load to end"
                                   : "level " + line.sLevel + " was not loaded by the end of the run (" + sFrames + ")";
    }
    Brenmor::Core::FlushLog(); // the fold's last summaries: their writes can fail too
    const std::string sLogError = Brenmor::Core::GetLogFileError();
    // a save that could not be written or a script that gave up: the run played, but did not succeed
    std::string sRunFailure;
    if (Brenmor::Core::GetRunFailureCount() > 0) {
        sRunFailure = Brenmor::Core::GetRunFailure();
        if (const int iMore = Brenmor::Core::GetRunFailureCount() - 1; iMore > 0)
            sRunFailure += " (and " + std::to_string(iMore) + (iMore == 1 ? " more failure" : " more failures") + " in the log)";
    }
    if (iStatus == EXIT_STATUS_OK && !sLogError.empty()) {
        // the log keeps every step: a run whose log stopped cannot be told afterwards; what
        // else failed is said beside it, since the log that holds it was cut short
        iStatus = EXIT_STATUS_FAILED;
        sWhat = sLogError;
        if (!sRunFailure.empty()) {
            if (sRunFailure[0] >= 'A' && sRunFailure[0] <= 'Z')
                sRunFailure[0] = static_cast<char>(sRunFailure[0] - 'A' + 'a');
            sWhat += "; besides, " + sRunFailure;
        }
    } else if (iStatus == EXIT_STATUS_OK && !sRunFailure.empty()) {
        iStatus = EXIT_STATUS_FAILED;
        sWhat = sRunFailure;
    }
    if (iStopSignal != 0) {
        // the player's (or the system's) word ends the run, whatever it came upon; what else
        // failed before it is said beside it
        const bool bInterrupt = iStopSignal == SIGINT;
        std::string sStopped = std::string("stopped by ") + (bInterrupt ? "SIGINT (Ctrl-C)" : "SIGTERM") + " after " +
                               std::to_string(pEngine->m_uFramesRun) + (pEngine->m_uFramesRun == 1 ? " frame" : " frames");
        if (!sWhat.empty())
            sStopped += "; besides, " + sWhat;
        iStatus = bInterrupt ? EXIT_STATUS_INTERRUPTED : EXIT_STATUS_TERMINATED;
        sWhat = sStopped;
        QMU_LOG_FN(LOG_INFO, 0, "QMUGameEngine::Run", "%s", sWhat.c_str());
    }
    QMU_LOG_FN(LOG_INFO, 0, "QMUGameEngine::Run", "Run finished with code 0x%x, exit status %d",
               static_cast<unsigned>(iResult), iStatus);
    Brenmor::Core::FlushLog();
    if (bStarted) {
        std::fputs(FormatSummary(pEngine->m_readyLevelNames, uLevelsReady, pEngine->m_uFramesRun, dGameSeconds,
                                 dWallSeconds)
                       .c_str(),
                   stdout);
        std::fflush(stdout);
    }
    if (iStatus != EXIT_STATUS_OK)
        return Fail(iStatus, sWhat);
    return EXIT_STATUS_OK;
}

std::string QMUGameEngine::FormatSummary(const std::vector<std::string>& levels, uint32_t uLevelsReady,
                                         uint64_t uFrames, double dGameSeconds, double dWallSeconds)
{
    std::string sLevels;
    for (const std::string& sName : levels)
        sLevels += (sLevels.empty() ? "" : ", ") + sName;
    if (uLevelsReady > levels.size())
        sLevels += (sLevels.empty() ? "" : ", ") + std::string("and ") +
                   std::to_string(uLevelsReady - levels.size()) + " more";
    if (sLevels.empty())
        sLevels = "none";
    char acTimes[160];
    if (dWallSeconds > 0.0)
        std::snprintf(acTimes, sizeof(acTimes), "%.2f s of game time in %.2f s of wall time (%.1fx real time)",
                      dGameSeconds, dWallSeconds, dGameSeconds / dWallSeconds);
    else
        std::snprintf(acTimes, sizeof(acTimes), "%.2f s of game time", dGameSeconds);
    return "qor: levels loaded: " + sLevels + "\n" + "qor: " + std::to_string(uFrames) +
           (uFrames == 1 ? " frame, " : " frames, ") + acTimes + "\n";
}

int QMUGameEngine::StartUp(std::string& sFailedStep)
{
    const char* const pFunction = "QMUGameEngine::StartUp";
    QMU_LOG_FN(LOG_INFO, 0, pFunction, "Starting %s (seed %u)", s_sPreRunTitle.c_str(), m_commandLine.uSeed);
    Brenmor::Math::SeedEngineRandom(m_commandLine.uSeed);
    Brenmor::Core::GetClock()->Reset();
    Brenmor::Core::SetLogClock(0.0);
    // a run starts with no input held, whatever an earlier run in this process left
    Brenmor::Input::InputManager::GetInstance()->ResetState();
    if (!m_commandLine.sInputFile.empty()) {
        const int iInput = Brenmor::Input::InputManager::GetInstance()->LoadScript(m_commandLine.sInputFile);
        if (iInput != 0) {
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "Cannot read the input script %s", m_commandLine.sInputFile.c_str());
            sFailedStep = "the input file " + m_commandLine.sInputFile;
            return iInput;
        }
    }
    Brenmor::Game::FrameLoop::Reset();
    QMUScriptEventManager::GetInstance().Clear();

    CoreInitDesc coreDesc;
    coreDesc.pTitle = s_sPreRunTitle.c_str();
    coreDesc.pIntroLevel = s_sPreRunIntroLevel.c_str();
    coreDesc.pDataFolder = m_commandLine.sDataFolder.c_str();
    coreDesc.pUserFolder = m_commandLine.sUserFolder.c_str();

    // Each step: its name for the log and the hook call.
    auto step = [pFunction, &sFailedStep](const char* pName, int iCode) {
        if (iCode != 0) {
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s failed with code 0x%x", pName, static_cast<unsigned>(iCode));
            sFailedStep = pName;
        } else
            QMU_LOG_FN(LOG_INFO, 0, pFunction, "%s done", pName);
        return iCode;
    };
    int iResult = 0;
    if ((iResult = step("CreateCoreManagers", CreateCoreManagers(coreDesc))) != 0)
        return iResult;
    Brenmor::Game::UserSettingsFile::RunAtStartUp(*this); // a refused file is logged; the defaults stand
    // the player's wheel calibrations; a refused file is logged and none is used
    Brenmor::Game::UserInputDeviceFile::LoadAtStartUp(*this, Brenmor::Input::InputManager::GetInstance()->GetDriver());
    // The game may restrict the system language to its region's; it writes the result
    // back into the system information itself.
    int iLanguage = Brenmor::SystemInfo::SystemInfo::GetSystemInfo().GetLanguage();
    SelectRegionLanguage(iLanguage);
    if ((iResult = step("LoadLocalisation", LoadLocalisation())) != 0)
        return iResult;
    if ((iResult = step("CreateApplication", CreateApplication())) != 0)
        return iResult;
    BindLuaFunctions(Brenmor::Core::LuaScript::GetInstance());
    RendererDesc renderer;
    GraphicsDesc graphics;
    if ((iResult = step("ConfigureRenderer", ConfigureRenderer(&renderer, &graphics))) != 0)
        return iResult;
    // The particle-material watcher comes from the class registry, so a game that
    // overloaded it in ConfigureRenderer gets its own.
    Brenmor::Core::ClassRegistry::Register(Brenmor::Graphics::HHParticlesMaterialWatcher::GetStaticTypeInfo(),
                                           &CreateEngineParticlesMaterialWatcher);
    Brenmor::Graphics::HHParticlesMaterialWatcher::SetCurrent(
        Brenmor::Core::ClassRegistry::Create<Brenmor::Graphics::HHParticlesMaterialWatcher>());
    PhysicsManagerDesc physics;
    if ((iResult = step("ConfigurePhysics", ConfigurePhysics(&physics))) != 0)
        return iResult;
    RegisterComponents(Brenmor::GameServices::ObjectFactory::GetInstance());
    if ((iResult = step("CreateSteamWrapper", CreateSteamWrapper())) != 0)
        return iResult;
    if ((iResult = step("CreateNetworkManager", CreateNetworkManager())) != 0)
        return iResult;
    if ((iResult = step("CreateProfile", CreateProfile())) != 0)
        return iResult;
    if ((iResult = step("CreateLoadingScreen", CreateLoadingScreen())) != 0)
        return iResult;
    AddMenuDebugEntries();
    m_bGameManagersCreated = true; // a failed creation still gets its destruction
    if ((iResult = step("CreateGameManagers", CreateGameManagers())) != 0)
        return iResult;
    // The desktop has one local user, signed in from the start; its save loads now that
    // the game's managers can judge it.
    if (Brenmor::Game::ProfileBase* pProfile = GetProfile())
        pProfile->SignInUser(0, m_commandLine.sPlayerName.empty() ? Brenmor::Core::WString(u"Player")
                                                                  : Brenmor::Core::Utf8ToWide(m_commandLine.sPlayerName));

    if (!m_commandLine.sScript.empty() && (iResult = RunScriptFile(m_commandLine.sScript)) != 0) {
        sFailedStep = "the script " + m_commandLine.sScript;
        return iResult;
    }

    // the level editor's data builds run as they run with the editor attached
    if (m_commandLine.bEditor || m_commandLine.bEditMode)
        GetContext().SetFlag(Brenmor::Game::GC_FLAG_EDITOR_PRESENT, true);
    // the level editor's own state: levels are opened for editing, not played
    if (m_commandLine.bEditMode)
        GetContext().SetFlag(Brenmor::Game::GC_FLAG_EDIT_MODE, true);
    if (!m_commandLine.sLevel.empty())
        SetNextLevel(m_commandLine.sLevel);
    else if (!GetIntroLevelPath().empty())
        SetNextLevel(GetIntroLevelPath());
    return 0;
}

int QMUGameEngine::RunFrames(uint64_t uFrames)
{
    // Nothing to play (no script, no input file, no frame count, no session pacing its own
    // frames): the game waits on its menus at a player's pace, one frame of game time per
    // frame of wall time, instead of spinning a core and filling its log at hundreds of
    // times real time. A script or an input file runs as fast as it can.
    const EngineCommandLine& line = m_commandLine;
    const bool bRealTime = uFrames == EngineCommandLine::kUntilQuit && line.sScript.empty() &&
                           line.sInputFile.empty() && line.eLanMode == EngineCommandLine::LanMode::None &&
                           line.eOnlineMode == EngineCommandLine::OnlineMode::None;
    // wall-clock pacing only: the frames' game time is the same either way
    using Wall = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(kHeadlessFrameSeconds));
    auto nextFrame = Wall::now();
    m_uFramesRun = 0;
    m_readyLevelNames.clear();
    m_bAskedLevelReady = false;
    uint32_t uReadySeen = GetLevelsReadyCount();
    int iResult = 0;
    bool bToldWaiting = false;
    double dWaitingSince = -1.0;
    while (!IsQuitRequested() && g_iStopSignal == 0 && m_uFramesRun < uFrames) {
        iResult = Brenmor::Game::FrameLoop::RunFrame(*this, kHeadlessFrameSeconds);
        ++m_uFramesRun;
        // a level ready this frame is still the current one: the next load begins next frame
        if (GetLevelsReadyCount() != uReadySeen) {
            uReadySeen = GetLevelsReadyCount();
            if (m_readyLevelNames.size() < kSummaryLevels)
                m_readyLevelNames.push_back(GetLevelName());
            if (!m_commandLine.sLevel.empty() && GetLevelPath() == m_commandLine.sLevel)
                m_bAskedLevelReady = true;
        }
        if (iResult != 0)
            break;
        // a run that cannot load what it was asked to has nothing left to show
        if (HasLastLevelLoadFailed())
            break;
        if (bRealTime) {
            // A game waiting for input that never comes says so once, where it waits: without
            // it a run with no log cannot be told from one that hangs.
            if (!bToldWaiting) {
                const bool bSettled = GetLoadingState() == Brenmor::Game::GameEngine::LOADING_NONE && IsLevelRunning();
                const double dClock = GetContext().GetClock();
                if (!bSettled)
                    dWaitingSince = -1.0;
                else if (dWaitingSince < 0.0)
                    dWaitingSince = dClock;
                else if (dClock - dWaitingSince >= kWaitingToldAfterSeconds) {
                    bToldWaiting = true;
                    const std::string sWaiting = DescribeWaitingPlace() +
                                                 "; it waits there for input, which a headless run never gets: Ctrl-C "
                                                 "stops it (--frames N ends a run after N frames, --script FILE plays one)";
                    QMU_LOG_FN(LOG_INFO, 0, "QMUGameEngine::RunFrames", "%s", sWaiting.c_str());
                    Brenmor::Core::FlushLog();
                    std::printf("qor: %s\n", sWaiting.c_str());
                    std::fflush(stdout);
                }
            }
            // a late frame does not try to catch up
            nextFrame += period;
            const auto now = Wall::now();
            if (nextFrame > now)
                std::this_thread::sleep_until(nextFrame);
            else
                nextFrame = now;
        }
    }
    QMU_LOG_FN(LOG_INFO, 0, "QMUGameEngine::RunFrames", "Ran %llu frames",
               static_cast<unsigned long long>(m_uFramesRun));
    return iResult;
}

void QMUGameEngine::ShutDown()
{
    const char* const pFunction = "QMUGameEngine::ShutDown";
    UnloadLevel();
    if (m_bGameManagersCreated) {
        const int iResult = DestroyGameManagers();
        if (iResult != 0)
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "DestroyGameManagers failed with code 0x%x", static_cast<unsigned>(iResult));
        else
            QMU_LOG_FN(LOG_INFO, 0, pFunction, "DestroyGameManagers done");
        m_bGameManagersCreated = false;
    }
    // The engine-managed objects go newest first, each logged so a run's log shows the order.
    Brenmor::Game::BaseObjectStack* pObjects = Brenmor::Game::BaseObjectStack::GetInstance();
    while (!pObjects->GetObjects().empty()) {
        Brenmor::Game::BaseObject* pObject = pObjects->GetObjects().back().Get();
        QMU_LOG_FN(LOG_INFO, 0, pFunction, "%s destroyed", pObject->GetName().c_str());
        if (pObjects->DestroyObject(pObject) != 0)
            break; // cannot happen for an object taken from the stack; never loop on it
    }
    Brenmor::GameServices::ObjectFactory::ResetInstance(); // actors left by scripts, creators
    DestroyProfile();
    DestroyHttpClient(); // left when the game managers never got their destruction
    QMUScriptEventManager::GetInstance().Clear();
    Brenmor::Game::PACLoader::Reset();
    Brenmor::Graphics::HHParticlesMaterialWatcher::SetCurrent(nullptr);
    Brenmor::Graphics::Scene::GetInstance().Reset();
    QMUFadeToColor::Reset();
}

int QMUGameEngine::RunScriptFile(const std::string& sPath)
{
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    lua_State* L = pLua->GetState();
    // read as text and loaded through the host's text-only loader: a precompiled chunk is refused
    std::string sText;
    if (!Brenmor::Core::DiskFile::ReadWhole(sPath, sText)) {
        QMU_LOG_FN(LOG_ERROR, 0, "QMUGameEngine::RunScriptFile", "Cannot run script %s: cannot read the file",
                   sPath.c_str());
        return 0x10000;
    }
    if (!sText.empty() && sText[0] == '#')
        sText.insert(0, "--"); // a "#!" first line is a comment, as Lua's own file loader takes it
    const std::string sChunkName = "@" + sPath;
    if (Brenmor::Core::LuaScript::LoadText(L, sText.data(), sText.size(), sChunkName.c_str()) != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, "QMUGameEngine::RunScriptFile", "Cannot run script %s: %s", sPath.c_str(),
                   Brenmor::Core::LuaScript::ErrorText(L, -1).c_str());
        lua_pop(L, 1);
        return 0x10000;
    }
    QMU_LOG_FN(LOG_INFO, 0, "QMUGameEngine::RunScriptFile", "Running script %s", sPath.c_str());
    return pLua->RunLoadedChunk(sPath.c_str(), nullptr);
}

std::string QMUGameEngine::DescribeWaitingPlace() const
{
    std::string sPlace = "the game is on level " + GetLevelName();
    if (const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (const QMUMenuBase* pTop = pGui->GetTopMenu())
            sPlace += ", menu " + pTop->GetName();
    return sPlace;
}

int QMUGameEngine::CreateGameManagers() { return GameEngine::CreateGameManagers(); }
int QMUGameEngine::DestroyGameManagers() { return GameEngine::DestroyGameManagers(); }
int QMUGameEngine::OnManage(Brenmor::Game::GameContext* pContext) { return GameEngine::OnManage(pContext); }
int QMUGameEngine::OnLevelLoaded(Brenmor::Game::GameContext* pContext) { return GameEngine::OnLevelLoaded(pContext); }
int QMUGameEngine::OnLevelUnLoaded(Brenmor::Game::GameContext* pContext) { return GameEngine::OnLevelUnLoaded(pContext); }
void QMUGameEngine::RegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory)
{
    // The engine's own component types register here, before the game's.
    RegisterCameraComponents(pFactory);
    Brenmor::GameServices::RegisterPhysicsComponents(pFactory);
    Brenmor::GameServices::RegisterRenderComponents(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::AnimAutomate>(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::DayTime>(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::GenericInstanceComponent>(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::Mesh>(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::ClothTemplate>(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::SoundListener3D>(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::BankSound>(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::Spline>(pFactory);
}
int QMUGameEngine::ConfigurePhysics(PhysicsManagerDesc* pDesc) { return GameEngine::ConfigurePhysics(pDesc); }
void QMUGameEngine::BindLuaFunctions(Brenmor::Core::LuaScript* pLua)
{
    Brenmor::Game::BindEngineLuaFunctions(pLua);
    lua_State* L = pLua->GetState();
    // a script reaches the components of the level's actors (GetActorComponent, then the
    // handle's GetValue and SetValue go through each property's own setter and bounds)
    Brenmor::GameServices::RegisterObjectLuaFunctions(L);
    lua_pushcfunction(L, LuaPrintToLog);
    lua_setglobal(L, "print");
    lua_getglobal(L, "io");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "write");
        if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != LuaWriteToLog) { // wrapped once
            lua_pushcclosure(L, LuaWriteToLog, 1);
            lua_setfield(L, -2, "write");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}
bool QMUGameEngine::RegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal) { return true; }
void QMUGameEngine::UnRegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal) {}
int QMUGameEngine::RestartLevel() { return GameEngine::RestartLevel(); }
int QMUGameEngine::UpdateLoadDone() { return GameEngine::UpdateLoadDone(); }
void QMUGameEngine::OnSignInUserChanged() {}

void QMUGameEngine::AddMenuDebugEntries()
{
    if (Brenmor::Game::SteamWrapper* pPlatform = GetSteamWrapper())
        pPlatform->AddDebugMenu();
}

void QMUGameEngine::PauseApplication(bool bPause)
{
    Brenmor::Game::GameContext& context = GetContext();
    if (bPause) {
        if (!context.IsPaused()) {
            context.SetFlag(Brenmor::Game::GC_FLAG_PAUSED, true);
            m_bPausedByApplication = true;
        }
    } else if (m_bPausedByApplication) {
        context.SetFlag(Brenmor::Game::GC_FLAG_PAUSED, false);
        m_bPausedByApplication = false;
    }
}
