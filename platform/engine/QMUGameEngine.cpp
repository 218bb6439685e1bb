#include "platform/engine/QMUGameEngine.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Clock.h"
#include "platform/engine/EngineLuaBindings.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/PACLoader.h"
#include "platform/camera/CameraComponents.h"
#include "platform/physics/RigidBody.h"
#include "platform/input/InputManager.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/engine/UserSettingsFile.h"
#include "platform/files/DiskFile.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/math/Random.h"
#include "platform/gui/QMUFadeToColor.h"
#include "platform/object/ClassRegistry.h"
#include "platform/render/ParticlesMaterialWatcher.h"
#include "platform/render/SceneGraph.h"
#include "platform/profile/ProfileBase.h"
#include "platform/system/SystemInfo.h"

using Brenmor::Core::LOG_ERROR;
using Brenmor::Core::LOG_INFO;

namespace {

Brenmor::Core::Intrusive* CreateEngineParticlesMaterialWatcher()
{
    return new Brenmor::Graphics::HHParticlesMaterialWatcher();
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
    Brenmor::Core::SetLogFile("");
}

int QMUGameEngine::Run(int argc, char** argv, Brenmor::GenericStartupParameters* pParameters)
{
    QMUGameEngine* pEngine = s_pQMUInstance;
    if (!pEngine) {
        std::fprintf(stderr, "qor: no game-engine object\n");
        return 1;
    }
    std::string sError;
    if (!pEngine->m_commandLine.Parse(argc, argv, sError)) {
        std::fprintf(stderr, "qor: %s\n%s", sError.c_str(), Brenmor::Game::EngineCommandLine::Usage());
        return 2;
    }
    if (pEngine->m_commandLine.bHelp) {
        std::fputs(Brenmor::Game::EngineCommandLine::Usage(), stdout);
        return 0;
    }
    if (pEngine->m_commandLine.sDataFolder.empty() || pEngine->m_commandLine.sUserFolder.empty()) {
        std::fprintf(stderr, "qor: --data and --user are required\n%s", Brenmor::Game::EngineCommandLine::Usage());
        return 2;
    }
    if (!pEngine->m_commandLine.sLogFile.empty() && !Brenmor::Core::SetLogFile(pEngine->m_commandLine.sLogFile)) {
        std::fprintf(stderr, "qor: cannot write the log file %s\n", pEngine->m_commandLine.sLogFile.c_str());
        return 2;
    }

    int iResult = pEngine->StartUp();
    if (iResult == 0)
        iResult = pEngine->RunFrames(pEngine->m_commandLine.uFrames);
    pEngine->ShutDown();
    QMU_LOG_FN(LOG_INFO, 0, "QMUGameEngine::Run", "Run finished with code %d", iResult);
    return iResult;
}

int QMUGameEngine::StartUp()
{
    const char* const pFunction = "QMUGameEngine::StartUp";
    QMU_LOG_FN(LOG_INFO, 0, pFunction, "Starting %s (seed %u)", s_sPreRunTitle.c_str(), m_commandLine.uSeed);
    Brenmor::Math::SeedEngineRandom(m_commandLine.uSeed);
    Brenmor::Core::GetClock()->Reset();
    if (!m_commandLine.sInputFile.empty()) {
        const int iInput = Brenmor::Input::InputManager::GetInstance()->LoadScript(m_commandLine.sInputFile);
        if (iInput != 0) {
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "Cannot read the input script %s", m_commandLine.sInputFile.c_str());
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
    auto step = [pFunction](const char* pName, int iCode) {
        if (iCode != 0)
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s failed with code 0x%x", pName, static_cast<unsigned>(iCode));
        else
            QMU_LOG_FN(LOG_INFO, 0, pFunction, "%s done", pName);
        return iCode;
    };
    int iResult = 0;
    if ((iResult = step("CreateCoreManagers", CreateCoreManagers(coreDesc))) != 0)
        return iResult;
    Brenmor::Game::UserSettingsFile::RunAtStartUp(*this); // a refused file is logged; the defaults stand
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
        pProfile->SignInUser(0, u"Player");

    if (!m_commandLine.sScript.empty() && (iResult = RunScriptFile(m_commandLine.sScript)) != 0)
        return iResult;

    if (!m_commandLine.sLevel.empty())
        SetNextLevel(m_commandLine.sLevel);
    else if (!GetIntroLevelPath().empty())
        SetNextLevel(GetIntroLevelPath());
    return 0;
}

int QMUGameEngine::RunFrames(uint64_t uFrames)
{
    uint64_t uRun = 0;
    while (!IsQuitRequested() && (uFrames == 0 || uRun < uFrames)) {
        const int iResult = Brenmor::Game::FrameLoop::RunFrame(*this, kHeadlessFrameSeconds);
        ++uRun;
        if (iResult != 0)
            return iResult;
    }
    QMU_LOG_FN(LOG_INFO, 0, "QMUGameEngine::RunFrames", "Ran %llu frames", static_cast<unsigned long long>(uRun));
    return 0;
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
        const char* pMessage = lua_tostring(L, -1);
        QMU_LOG_FN(LOG_ERROR, 0, "QMUGameEngine::RunScriptFile", "Cannot run script %s: %s", sPath.c_str(),
                   pMessage ? pMessage : "unknown error");
        lua_pop(L, 1);
        return 0x10000;
    }
    QMU_LOG_FN(LOG_INFO, 0, "QMUGameEngine::RunScriptFile", "Running script %s", sPath.c_str());
    return pLua->RunLoadedChunk(sPath.c_str(), nullptr);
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
}
int QMUGameEngine::ConfigurePhysics(PhysicsManagerDesc* pDesc) { return GameEngine::ConfigurePhysics(pDesc); }
void QMUGameEngine::BindLuaFunctions(Brenmor::Core::LuaScript* pLua) { Brenmor::Game::BindEngineLuaFunctions(pLua); }
bool QMUGameEngine::RegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal) { return true; }
void QMUGameEngine::UnRegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal) {}
int QMUGameEngine::RestartLevel() { return GameEngine::RestartLevel(); }
int QMUGameEngine::UpdateLoadDone() { return GameEngine::UpdateLoadDone(); }
void QMUGameEngine::OnSignInUserChanged() {}
