#include "platform/engine/GameEngine.h"

#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/LoadingScreen.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/input/InputManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/engine/LevelFile.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/online/SteamWrapper.h"
#include "platform/physics/RigidBody.h"
#include "platform/profile/ProfileBase.h"

namespace Brenmor::Game {

GameEngine* GameEngine::s_pInstance = nullptr;

QMU_IMPLEMENT_TYPE(GameEngine, "Brenmor::Game::GameEngine", BaseObject)

GameEngine::GameEngine()
{
    s_pInstance = this;
    // archetypes are prefab files named by their path (e.g. "ARCHETYPES:/CARS/X/X_TARMAC.PPF")
    GameServices::ObjectFactory::GetInstance()->SetArchetypeLoader(&LevelFile::LoadArchetype);
}

GameEngine::~GameEngine()
{
    m_pHttpClient.reset();
    m_pNetworkManager.reset();
    m_pSteamWrapper.reset();
    m_pLoadingScreen.reset();
    m_pProfile.reset();
    if (s_pInstance == this) {
        s_pInstance = nullptr;
        GameServices::ObjectFactory::GetInstance()->SetArchetypeLoader(nullptr);
    }
}

int GameEngine::CreateCoreManagers(const CoreInitDesc& desc)
{
    if (desc.pDataFolder)
        m_sDataFolder = desc.pDataFolder;
    if (desc.pUserFolder)
        m_sUserFolder = desc.pUserFolder;
    if (desc.pIntroLevel)
        m_sIntroLevelPath = desc.pIntroLevel;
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

void GameEngine::SetProfile(std::unique_ptr<ProfileBase> pProfile)
{
    if (m_pProfile)
        m_pProfile->SetUserChangedHandler(nullptr);
    m_pProfile = std::move(pProfile);
    // A user signing in or out reaches the game through its engine hook.
    if (m_pProfile)
        m_pProfile->SetUserChangedHandler([this](int) { OnSignInUserChanged(); });
}

void GameEngine::DestroyProfile()
{
    // A save asked for in the last frames still lands before the profile goes; a load still
    // running is left unjudged, the file as it was.
    if (m_pProfile)
        m_pProfile->FlushTasksForShutDown();
    m_pLoadingScreen.reset();
    m_pProfile.reset();
}

void GameEngine::SetLoadingScreen(std::unique_ptr<LoadingScreen> pScreen) { m_pLoadingScreen = std::move(pScreen); }

void GameEngine::SetSteamWrapper(std::unique_ptr<SteamWrapper> pWrapper) { m_pSteamWrapper = std::move(pWrapper); }

void GameEngine::SetNetworkManager(std::unique_ptr<NetworkManager> pManager)
{
    m_pNetworkManager = std::move(pManager);
}

void GameEngine::SetHttpClient(std::unique_ptr<Core::TaskManager> pClient) { m_pHttpClient = std::move(pClient); }

void GameEngine::DestroyHttpClient() { m_pHttpClient.reset(); }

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

int GameEngine::ReturnMainNetwork()
{
    // leaving the front end's way would keep the session (and the others' race) waiting on
    // a player who is gone: the session quits, and its quit brings the main menu
    if (m_pNetworkManager && m_pNetworkManager->IsSessionActive()) {
        m_pNetworkManager->CBNetwork_QuitReturnMain();
        return 0;
    }
    return ReturnMain();
}

void GameEngine::AddVibration(int iPadMotor, float fIntensity, float fDuration, unsigned uPad)
{
    ++m_uVibrationRequests;
    if (uPad < static_cast<unsigned>(Input::kMaxPlayers))
        Input::InputManager::GetInstance()->GetDriver().AddPadRumble(static_cast<int>(uPad), iPadMotor, fIntensity,
                                                                     fDuration);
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

std::string GameEngine::GetLevelName() const { return Core::VirtualPath::GetFileStem(m_sLevelPath); }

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
    m_bLastLoadFailed = false;
    m_iLastLoadFailure = 0;
    m_sLastLoadFailedLevel.clear();
    m_context.SetFlag(GC_FLAG_LEVEL_LOADING, true);
    m_fLoadProgress = 0.0f;
    m_iLevelPac = -1;
    QMU_LOG_FN(Core::LOG_INFO, 0, "Brenmor::Game::GameEngine::BeginLevelLoad", "Loading level %s", m_sLevelPath.c_str());
    return BaseObjectStack::GetInstance()->CallAll(&BaseObject::OnBeginLevelLoad, &m_context);
}

int GameEngine::LoadLevelFile()
{
    // Damaged parts of the file are logged and skipped; only a file that cannot be read
    // at all stops the load.
    std::vector<GameServices::Actor*> built;
    const int iResult = LevelFile::LoadLevel(m_sLevelPath, &built);
    if (iResult != 0)
        return iResult;
    // The ground and the other bodies' files are read now: a stage without its collision
    // mesh cannot be driven, so a missing or damaged one fails the load.
    return GameServices::LoadPhysicsResources(built);
}

namespace {

// Every component of every live actor, in actor-list order. Held by StrongPtr so a hook
// that destroys actors cannot leave the pass with a dangling component; a component
// only this list still holds has lost its actor and is skipped.
std::vector<StrongPtr<GameServices::Component>> AllComponents()
{
    std::vector<StrongPtr<GameServices::Component>> components;
    for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        for (const StrongPtr<GameServices::Component>& pComponent : pActor->GetComponents())
            components.push_back(pComponent);
    return components;
}

bool IsOrphan(const StrongPtr<GameServices::Component>& pComponent) { return pComponent->GetRefCount() <= 1; }

} // namespace

int GameEngine::StartComponents()
{
    // Start runs in actor-list order; a failing component is logged and the others start.
    int iFirst = 0;
    for (const StrongPtr<GameServices::Component>& pComponent : AllComponents()) {
        if (IsOrphan(pComponent))
            continue;
        const int iResult = pComponent->Start(m_context);
        if (iResult != 0) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::GameEngine::StartComponents",
                       "%s on actor %s failed to start (0x%x)", pComponent->GetTypeInfo()->GetTypeName().c_str(),
                       pComponent->GetOwner()->GetName().c_str(), static_cast<unsigned>(iResult));
            if (iFirst == 0)
                iFirst = iResult;
        }
    }
    return iFirst;
}

int GameEngine::UpdateComponentsTillReady(bool& bReady)
{
    bReady = true;
    for (const StrongPtr<GameServices::Component>& pComponent : AllComponents()) {
        if (IsOrphan(pComponent))
            continue;
        float fProgress = 1.0f;
        bool bComponentReady = true;
        const int iResult = pComponent->UpdateTillReady(m_context, fProgress, bComponentReady);
        if (iResult != 0)
            return iResult;
        bReady = bReady && bComponentReady;
    }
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
        if (iResult == 0) {
            m_eLoadingState = LOADING_PAC;
            if (m_pLoadingScreen)
                m_pLoadingScreen->Begin(this);
        }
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
        // Objects first, then the game-engine object, then the components start.
        iResult = BaseObjectStack::GetInstance()->CallAll(&BaseObject::OnLevelLoaded, &m_context);
        if (iResult == 0)
            iResult = OnLevelLoaded(&m_context);
        if (iResult == 0) {
            StartComponents(); // a component that fails to start does not stop the level
            m_eLoadingState = LOADING_READY;
        }
        break;
    case LOADING_READY: {
        // Components settle (one call per frame) until all are ready.
        bool bReady = true;
        iResult = UpdateComponentsTillReady(bReady);
        if (iResult == 0 && bReady) {
            // The level is in place: what its ready hooks reset (the race puts its cars on
            // the grid) is no longer a transition to skip.
            m_context.SetFlag(GC_FLAG_LEVEL_LOADING, false);
            iResult = BaseObjectStack::GetInstance()->CallAll(&BaseObject::OnLevelReady, &m_context);
            if (iResult == 0)
                iResult = OnLevelReady(&m_context);
            if (iResult == 0)
                m_eLoadingState = LOADING_DONE;
        }
        break;
    }
    case LOADING_DONE:
        iResult = UpdateLoadDone();
        if (iResult == 0) {
            ++m_uLevelsReady;
            m_eLoadingState = LOADING_NONE;
            EndLoadingScreen();
            // a level change's GUI transition has nothing left to wait for, whoever was to end it
            QMUGuiTransitions::EndLevelChanges();
            QMU_LOG_FN(Core::LOG_INFO, 0, "Brenmor::Game::GameEngine::UpdateLevelLoading", "Level %s ready",
                       m_sLevelPath.c_str());
            // The intro has no movie to play headless: the main level follows at once.
            if (!m_sIntroLevelPath.empty() && m_sLevelPath == m_sIntroLevelPath && !m_bLoadRequested)
                LoadMainLevel();
        }
        break;
    }
    if (iResult != 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::GameEngine::UpdateLevelLoading",
                   "Loading level %s failed at step %d with code 0x%x", m_sLevelPath.c_str(), static_cast<int>(eStep),
                   static_cast<unsigned>(iResult));
        m_bLastLoadFailed = true;
        m_iLastLoadFailure = iResult;
        // the path of the level being loaded (a failed begin never took the new one)
        m_sLastLoadFailedLevel = eStep == LOADING_BEGIN ? m_sNextLevelPath : m_sLevelPath;
        m_eLoadingState = LOADING_NONE;
        EndLoadingScreen();
        QMUGuiTransitions::EndLevelChanges(); // no level comes to end them
        UnloadLevel();
    } else if (m_pLoadingScreen && m_pLoadingScreen->IsLoading()) {
        m_pLoadingScreen->Update(this, m_context.GetUnmodifiedTime());
    }
    return iResult;
}

void GameEngine::EndLoadingScreen()
{
    if (!m_pLoadingScreen || !m_pLoadingScreen->IsLoading())
        return;
    m_pLoadingScreen->End();
    m_pLoadingScreen->StopFinished();
}

int GameEngine::UnloadLevel()
{
    if (m_sLevelPath.empty())
        return 0;
    m_context.SetFlag(GC_FLAG_LEVEL_UNLOADING, true);
    QMU_LOG_FN(Core::LOG_INFO, 0, "Brenmor::Game::GameEngine::UnloadLevel", "Unloading level %s", m_sLevelPath.c_str());
    BaseObjectStack* pObjects = BaseObjectStack::GetInstance();
    pObjects->CallAll(&BaseObject::OnBeginLevelUnload, &m_context);
    // Components stop in actor-list order while every actor still exists.
    for (const StrongPtr<GameServices::Component>& pComponent : AllComponents())
        if (!IsOrphan(pComponent))
            pComponent->Stop(m_context);
    GameServices::ObjectFactory::GetInstance()->DestroyAllActors();
    const int iResult = OnLevelUnLoaded(&m_context);
    pObjects->CallAll(&BaseObject::OnLevelUnLoaded, &m_context);
    PACLoader::ReleasePAC(m_iLevelPac);
    QMUScriptEventManager::GetInstance().OnLevelUnloaded();
    m_sLevelPath.clear();
    m_eLoadingState = LOADING_NONE;
    EndLoadingScreen(); // a load cut short by the unload
    m_context.SetFlag(GC_FLAG_LEVEL_UNLOADING | GC_FLAG_LEVEL_LOADING, false);
    return iResult;
}

uint8_t GameEngine::RegisterPlayerSlot(GameServices::Actor* pActor, bool bLocal)
{
    if (!pActor)
        return kNoPlayerSlot;
    const uint8_t uHeld = GetPlayerSlot(pActor);
    if (uHeld != kNoPlayerSlot)
        return uHeld;
    for (int i = 0; i < kMaxPlayerSlots; ++i) {
        if (!m_apPlayerSlots[i]) {
            if (!RegisterPlayer(pActor, bLocal))
                return kNoPlayerSlot;
            m_apPlayerSlots[i] = pActor;
            return static_cast<uint8_t>(i);
        }
    }
    return kNoPlayerSlot;
}

void GameEngine::UnRegisterPlayerSlot(GameServices::Actor* pActor, bool bLocal)
{
    UnRegisterPlayer(pActor, bLocal);
    for (GameServices::Actor*& pSlot : m_apPlayerSlots)
        if (pSlot == pActor)
            pSlot = nullptr;
}

uint8_t GameEngine::GetPlayerSlot(const GameServices::Actor* pActor) const
{
    for (int i = 0; i < kMaxPlayerSlots; ++i)
        if (pActor && m_apPlayerSlots[i] == pActor)
            return static_cast<uint8_t>(i);
    return kNoPlayerSlot;
}

} // namespace Brenmor::Game
