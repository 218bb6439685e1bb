#include "platform/engine/GameEngine.h"

#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"

namespace Brenmor::Game {

GameEngine* GameEngine::s_pInstance = nullptr;

GameEngine::GameEngine()
{
    s_pInstance = this;
}

GameEngine::~GameEngine()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

int GameEngine::CreateCoreManagers(const CoreInitDesc& desc)
{
    if (desc.pDataFolder)
        m_sDataFolder = desc.pDataFolder;
    if (desc.pUserFolder)
        m_sUserFolder = desc.pUserFolder;
    if (!m_sDataFolder.empty())
        Core::FileSystemController::GetInstance()->SetDataRoot(m_sDataFolder);
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    if (desc.pScriptText) {
        const int iResult = pLua->DoString(desc.pScriptText, "=BuiltInConfiguration");
        if (iResult != 0)
            return iResult;
    }
    if (pLua->OpenTable("Game")) {
        pLua->ReadString("MainLevel", m_sMainLevelPath);
        pLua->CloseTable();
    }
    if (pLua->OpenTable("Engine")) {
        if (pLua->OpenTable("PACLoader")) {
            pLua->ReadBool("UseCustomPAC", PACLoader::m_bUseCustomPAC);
            pLua->CloseTable();
        }
        pLua->CloseTable();
    }
    return 0;
}

int GameEngine::ConfigurePhysics(PhysicsManagerDesc* pDesc)
{
    // [physics] the physics manager reads its parameters from the description.
    return 0;
}

int GameEngine::UpdateLoadPac(float& fProgress)
{
    // The engine's own archive step: the level's archive "DATA:/PAC/<level path>.PAC".
    if (m_iLevelPac == -1)
        m_iLevelPac = PACLoader::LoadPAC(("DATA:/PAC/" + Core::VirtualPath(m_sLevelPath).GetDriveRelative() + ".PAC").c_str(),
                                         nullptr, true);
    fProgress = PACLoader::GetPACProgression(m_iLevelPac);
    if (PACLoader::GetPACState(m_iLevelPac) == PACLoader::PAC_STATE_LOADED)
        NextLoadingState();
    return 0;
}

int GameEngine::UpdateLoadDone() { return 0; }

int GameEngine::ReturnMain()
{
    LoadMainLevel();
    return 0;
}

int GameEngine::RestartLevel()
{
    if (m_sLevelPath.empty())
        return 0x10000;
    SetNextLevel(m_sLevelPath);
    return 0;
}

void GameEngine::SetNextLevel(const std::string& sPath)
{
    m_sNextLevelPath = sPath;
    m_bLoadRequested = true;
}

void GameEngine::LoadMainLevel()
{
    if (m_sMainLevelPath.empty()) {
        QMU_LOG_FN(Core::LOG_WARNING, 0, "Brenmor::Game::GameEngine::LoadMainLevel", "No main level configured");
        return;
    }
    SetNextLevel(m_sMainLevelPath);
}

std::string GameEngine::GetLevelName() const
{
    std::string sName = m_sLevelPath;
    const size_t uSlash = sName.find_last_of("/\\");
    if (uSlash != std::string::npos)
        sName = sName.substr(uSlash + 1);
    const size_t uDot = sName.find_last_of('.');
    if (uDot != std::string::npos)
        sName = sName.substr(0, uDot);
    return sName;
}

bool GameEngine::IsMainMenu() const { return !m_sLevelPath.empty() && m_sLevelPath == m_sMainLevelPath; }

void GameEngine::NextLoadingState()
{
    if (m_eLoadingState == LOADING_PAC)
        m_eLoadingState = LOADING_LEVEL;
}

std::u16string GameEngine::GetUserSettingsPath() const
{
    // The folder is given on the command line as 8-bit text; user folders are ASCII paths.
    return std::u16string(m_sUserFolder.begin(), m_sUserFolder.end());
}

int GameEngine::BeginLevelLoad()
{
    if (!m_sLevelPath.empty()) {
        const int iResult = UnloadLevel();
        if (iResult != 0)
            return iResult;
    }
    m_sLevelPath = m_sNextLevelPath;
    m_context.SetFlag(GC_FLAG_LEVEL_LOADING, true);
    m_fLoadProgress = 0.0f;
    m_iLevelPac = -1;
    QMU_LOG_FN(Core::LOG_INFO, 0, "Brenmor::Game::GameEngine::BeginLevelLoad", "Loading level %s", m_sLevelPath.c_str());
    // [objects] OnBeginLevelLoad on every engine-managed object.
    return 0;
}

int GameEngine::LoadLevelFile()
{
    // [levels] read the level file and build its actors and components.
    return 0;
}

int GameEngine::UpdateLevelLoading()
{
    if (m_eLoadingState == LOADING_NONE) {
        if (!m_bLoadRequested)
            return 0;
        m_bLoadRequested = false;
        m_eLoadingState = LOADING_BEGIN;
    }
    int iResult = 0;
    const LoadingState eStep = m_eLoadingState;
    switch (eStep) {
    case LOADING_NONE:
        break;
    case LOADING_BEGIN:
        iResult = BeginLevelLoad();
        if (iResult == 0)
            m_eLoadingState = LOADING_PAC;
        break;
    case LOADING_PAC:
        iResult = UpdateLoadPac(m_fLoadProgress); // moves on through NextLoadingState
        break;
    case LOADING_LEVEL:
        iResult = LoadLevelFile();
        if (iResult == 0)
            m_eLoadingState = LOADING_LOADED;
        break;
    case LOADING_LOADED:
        // [objects] OnLevelLoaded on every engine-managed object; [components] Start.
        iResult = OnLevelLoaded(m_context);
        if (iResult == 0)
            m_eLoadingState = LOADING_READY;
        break;
    case LOADING_READY:
        // [components] UpdateTillReady until every component is ready;
        // [objects] OnLevelReady on every engine-managed object.
        iResult = OnLevelReady(m_context);
        if (iResult == 0)
            m_eLoadingState = LOADING_DONE;
        break;
    case LOADING_DONE:
        iResult = UpdateLoadDone();
        if (iResult == 0) {
            m_eLoadingState = LOADING_NONE;
            m_context.SetFlag(GC_FLAG_LEVEL_LOADING, false);
            QMU_LOG_FN(Core::LOG_INFO, 0, "Brenmor::Game::GameEngine::UpdateLevelLoading", "Level %s ready",
                       m_sLevelPath.c_str());
        }
        break;
    }
    if (iResult != 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::GameEngine::UpdateLevelLoading",
                   "Loading level %s failed at step %d with code 0x%x", m_sLevelPath.c_str(), static_cast<int>(eStep),
                   static_cast<unsigned>(iResult));
        m_eLoadingState = LOADING_NONE;
        UnloadLevel();
    }
    return iResult;
}

int GameEngine::UnloadLevel()
{
    if (m_sLevelPath.empty())
        return 0;
    m_context.SetFlag(GC_FLAG_LEVEL_UNLOADING, true);
    QMU_LOG_FN(Core::LOG_INFO, 0, "Brenmor::Game::GameEngine::UnloadLevel", "Unloading level %s", m_sLevelPath.c_str());
    // [objects] OnBeginLevelUnload; [components] Stop; destroy the level's actors.
    const int iResult = OnLevelUnLoaded(m_context);
    // [objects] OnLevelUnLoaded on every engine-managed object.
    PACLoader::ReleasePAC(m_iLevelPac);
    QMUScriptEventManager::GetInstance().OnLevelUnloaded();
    m_sLevelPath.clear();
    m_eLoadingState = LOADING_NONE;
    m_context.SetFlag(GC_FLAG_LEVEL_UNLOADING | GC_FLAG_LEVEL_LOADING, false);
    return iResult;
}

} // namespace Brenmor::Game
