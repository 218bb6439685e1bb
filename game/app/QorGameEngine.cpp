#include "game/app/QorGameEngine.h"

#include "game/app/QorComponentRegistration.h"
#include "game/app/QorConfigScript.h"
#include "game/app/QorContentLocksScript.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/locale/QorLocalisationIds.h"
#include "platform/lua/LuaScript.h"
#include "game/app/QorContentLockManager.h"
#include "game/app/QorGraphicsSettings.h"
#include "game/app/QorInstallationManager.h"
#include "game/career/QorCareerManager.h"
#include "game/inputs/QorBindingManager.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/hud/QorMultiTalkOverlay.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/network/QorNetworkManager.h"
#include "game/online/QorAnalytics.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/QorLiveryManager.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/files/FileSystemController.h"
#include "platform/locale/LocaleManager.h"
#include "platform/gui/HudWidgets.h"
#include "platform/input/InputManager.h"
#include "platform/physics/PhysicalMaterial.h"
#include "runtime/racing/ai/PhysicalMaterialFlagsCallback.h"
#include "runtime/racing/paths/Va2RecordedPathStore.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/LeaderBoardService.h"
#include "runtime/online/SteamWrapperWin32.h"
#include "platform/core/WString.h"
#include "platform/profile/ProfileBase.h"

using Brenmor::Core::LOG_INFO;

QorGameEngine* g_pQorGameEngine = nullptr;

void QorGameEngine::SetLiveryManagerForTests(QorLiveryManager* pLiveries) { m_pLiveryManager = pLiveries; }

namespace {

// Surface bits of the road: tarmac 0x400000, gravel 0x800000, snow 0x1000000 (docs/stage.md).
constexpr uint32_t kRoadSurfaceFlags = 0x400000u | 0x800000u | 0x1000000u;

// Logs one manager step so that a run's log shows the managers in their order.
void LogManagerStep(const char* pFunction, const char* pWhat)
{
    QMU_LOG_FN(LOG_INFO, 0, pFunction, "%s", pWhat);
}

} // namespace

QorGameEngine::QorGameEngine()
{
    // The members above start at their declared values (debug settings, progress block,
    // statistics, bank list, voice language, loaded car, archive lists, fade times).
    QorMenuSoundPlayer::s_pInstance = &m_menuSoundPlayer;
    m_menuSoundPlayer.StopAll();
    m_pGameNetworkManager = nullptr;
    m_pMultiTalkOverlay = nullptr;
    Brenmor::Graphics::HudTextLabel::g_pGetStringFromInputCallback = &QorGameEngine::GetStringFromInput;
    Brenmor::Graphics::HudTextLabel::g_pHasToShowGUIWin32Callback = &QorGameEngine::HasToShowGUIWin32;
    g_pQorGameEngine = this;
    m_iActiveInputDeviceKind = 0;
    m_bForceHidePrompts = false;
    m_bForceShowPrompts = false;
    m_iLevelPatchPac = -1;
}

QorGameEngine::~QorGameEngine()
{
    m_sOnlineImagePath.clear();
    m_sServerVersion.clear();
    m_sLoadingScreenPac.clear();
    m_vDirtTexturePacs.clear();
    m_vProbePacs.clear();
    m_vRoadPacs.clear();
    m_pLiveryManager.Reset();
    m_menuSoundPlayer.StopAll();
    QorMenuSoundPlayer::s_pInstance = nullptr;
    // The car loader, the voice-chat indicator and the managers were destroyed by
    // DestroyGameManagers before the run loop returned. The global goes with the object:
    // a reader that checks it for null must never reach a destroyed engine.
    if (g_pQorGameEngine == this)
        g_pQorGameEngine = nullptr;
}

void QorGameEngine::SetCreateStepFailureForTests(int iStep, int iCode)
{
    s_iTestFailStep = iStep;
    s_iTestFailCode = iCode;
}

int QorGameEngine::InjectedFailure(int iStep) const { return iStep == s_iTestFailStep ? s_iTestFailCode : 0; }

int QorGameEngine::CreateCoreManagers(const CoreInitDesc& desc)
{
    CoreInitDesc copy = desc;
    copy.pScriptText = QorGetConfigScript();
    return QMUGameEngine::CreateCoreManagers(copy);
}

int QorGameEngine::CreateApplication()
{
    const int iResult = QMUGameEngine::CreateApplication();
    if (iResult != 0)
        return iResult;
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    QorPublishLuaEnumerations(pLua->GetState());
    // The namespace statement runs on its own so that its failure stops the hook before
    // the content-availability script; the script's globals then land in the namespace.
    const int iNamespace = pLua->DoString("declareNamespace( \"ContentLocksManager\" );");
    if (iNamespace != 0)
        return iNamespace;
    return pLua->DoString(QorGetContentLocksScript(), "=BuiltInContentLocks");
}

int QorGameEngine::CreateGameManagers()
{
    const char* const pFunction = "QorGameEngine::CreateGameManagers";
    int iResult = QMUGameEngine::CreateGameManagers();
    if (iResult != 0)
        return iResult;
    iResult = CreateGameManagersSteps();
    if (iResult != 0)
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction, "Game manager creation stopped with code 0x%x",
                   static_cast<unsigned>(iResult));
    return iResult;
}

int QorGameEngine::CreateGameManagersSteps()
{
    const char* const pFunction = "QorGameEngine::CreateGameManagers";
    int iResult = 0;

    // 2. Racing setting manager, then its initialisation.
    if ((iResult = InjectedFailure(2)) != 0 || (iResult = Va2SettingMgr::Create()) != 0)
        return iResult;
    LogManagerStep(pFunction, "Va2SettingMgr created");

    // 3. Store of recorded racing-line paths.
    if ((iResult = InjectedFailure(3)) != 0 || (iResult = Va2RecordedPathStore::Create()) != 0)
        return iResult;
    LogManagerStep(pFunction, "Va2RecordedPathStore created");

    // 4. Vehicle effect pool.
    if ((iResult = InjectedFailure(4)) != 0 || (iResult = QorVehicleFxPool::CreateInstance()) != 0)
        return iResult;
    LogManagerStep(pFunction, "QorVehicleFxPool created");

    // 5. Install-streaming manager.
    if ((iResult = InjectedFailure(5)) != 0 || (iResult = QorInstallationManager::Create()) != 0)
        return iResult;
    QorInstallationManager::s_pInstance->LeaveOutMissingLevels();
    LogManagerStep(pFunction, "QorInstallationManager created");

    // 6. Voice-over player.
    if ((iResult = InjectedFailure(6)) != 0 || (iResult = QorVoiceOver::Create()) != 0)
        return iResult;
    LogManagerStep(pFunction, "QorVoiceOver created");

    // 7. Car loader, kept on this object.
    if ((iResult = InjectedFailure(7)) != 0)
        return iResult;
    m_pCarLoader = new QorCarLoader();
    LogManagerStep(pFunction, "QorCarLoader created");

    // 8. Physical-material flag callback.
    if ((iResult = InjectedFailure(8)) != 0)
        return iResult;
    Brenmor::Physics::GetPhysicalMaterialManager()->RegisterGenerateFlagCallback(&PhysicalMaterialFlagsCallback);
    // The road a car drives on, by name for the level tools (the border generator's default):
    // the surfaces the tyres are matched against, tarmac, gravel (wet too) and snow (ice too).
    Brenmor::Physics::GetPhysicalMaterialManager()->RegisterFlagName("$GROUND", kRoadSurfaceFlags);

    // 9. Server version and fade times.
    if ((iResult = InjectedFailure(9)) != 0)
        return iResult;
    m_sServerVersion = u"Error";
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    if (pLua->OpenTable("Engine")) {
        m_sServerVersion = u"9"; // fixed in code: Engine.ServerVersion is not read
        if (pLua->OpenTable("FadeTime")) {
            // A missing key or one that is not a number leaves its time unchanged.
            pLua->ReadFloat("FadeRespawn", m_fFadeRespawn);
            pLua->ReadFloat("BlackFadeRespawn", m_fBlackFadeRespawn);
            pLua->ReadFloat("FadeStartRace", m_fFadeStartRace);
            pLua->ReadFloat("BlackFadeStartRace", m_fBlackFadeStartRace);
            pLua->ReadFloat("FadeExitLoading", m_fFadeExitLoading);
            pLua->ReadFloat("BlackFadeExitLoading", m_fBlackFadeExitLoading);
            pLua->CloseTable();
        }
        pLua->CloseTable();
    }

    // 10. Online image path.
    if ((iResult = InjectedFailure(10)) != 0)
        return iResult;
    m_sOnlineImagePath = u"/qor5-storage/" + m_sServerVersion + u"/images/";

    // 11. Audio banks.
    if ((iResult = InjectedFailure(11)) != 0 || (iResult = LoadAudioBanks()) != 0)
        return iResult;

    // 12. Content-availability settings.
    if ((iResult = InjectedFailure(12)) != 0 || (iResult = QorContentLockManager::Create()) != 0)
        return iResult;
    LogManagerStep(pFunction, "QorContentLockManager created");

    // 13. The descriptor shared by the engine-managed objects (its name set per object).
    if ((iResult = InjectedFailure(13)) != 0)
        return iResult;
    Brenmor::Game::BaseObject::Desc desc;

    // 14 to 18. Engine-managed objects: made here, handed to the engine through their
    // Create with this object as parent; the engine's object stack owns them from then
    // on and destroys them after DestroyGameManagers.
    auto createObject = [this, &desc, pFunction](Brenmor::Game::BaseObject* pObject, const char* pName) {
        Brenmor::StrongPtr<Brenmor::Game::BaseObject> pHold(pObject); // released on failure
        desc.name = Brenmor::StringId(pName);
        const int iCreate = pObject->Create(this, &desc);
        if (iCreate != 0)
            return iCreate;
        pObject->Register();
        QMU_LOG_FN(LOG_INFO, 0, pFunction, "%s created", pName);
        return 0;
    };
    if ((iResult = InjectedFailure(14)) != 0 || (iResult = createObject(new QorRaceManager(), "QorRaceManager")) != 0)
        return iResult;
    if ((iResult = InjectedFailure(15)) != 0 ||
        (iResult = createObject(new QorCareerManager(), "QorCareerManager")) != 0)
        return iResult;
    if ((iResult = InjectedFailure(16)) != 0 ||
        (iResult = createObject(new QorReplayManager(), "QorReplayManager")) != 0)
        return iResult;

    // 17. Livery manager, when Game.LiveryManager is true (false when missing or not a boolean).
    if ((iResult = InjectedFailure(17)) != 0)
        return iResult;
    bool bLiveryManager = false;
    if (pLua->OpenTable("Game")) {
        pLua->ReadBool("LiveryManager", bLiveryManager);
        pLua->CloseTable();
    }
    if (bLiveryManager) {
        m_pLiveryManager = new QorLiveryManager();
        if ((iResult = createObject(m_pLiveryManager.Get(), "QorLiveryManager")) != 0)
            return iResult;
    }

    // 18. Binding manager.
    if ((iResult = InjectedFailure(18)) != 0 ||
        (iResult = createObject(new QorBindingManager(), "QorBindingManager")) != 0)
        return iResult;

    // 19. Leaderboard handler.
    if ((iResult = InjectedFailure(19)) != 0 || (iResult = QorLeaderBoardHandler::Create()) != 0)
        return iResult;
    LogManagerStep(pFunction, "QorLeaderBoardHandler created");

    // 20. Driving-input handler.
    if ((iResult = InjectedFailure(20)) != 0 || (iResult = QorDrivingInputHandler::Create()) != 0)
        return iResult;
    LogManagerStep(pFunction, "QorDrivingInputHandler created");

    // 21. Voice-chat indicator, kept on this object.
    if ((iResult = InjectedFailure(21)) != 0)
        return iResult;
    m_pMultiTalkOverlay = QorMultiTalkOverlay::Create();
    LogManagerStep(pFunction, "QorMultiTalkOverlay created");

    // 22. The profile's start hook (its result is not checked).
    if ((iResult = InjectedFailure(22)) != 0)
        return iResult;
    if (Brenmor::Game::ProfileBase* pProfile = GetProfile())
        pProfile->InitSaveTexts();

    // 23. Analytics poster, unless one exists.
    if ((iResult = InjectedFailure(23)) != 0)
        return iResult;
    if (!QorAnalytics::s_pInstance) {
        if ((iResult = QorAnalytics::Create()) != 0)
            return iResult;
        LogManagerStep(pFunction, "QorAnalytics created");
    }

    // 24. Shared navigation-menu GUI resources.
    if ((iResult = InjectedFailure(24)) != 0 || (iResult = QorNavigationMenu::InitFlashResources()) != 0)
        return iResult;
    LogManagerStep(pFunction, "QorNavigationMenu resources created");

    // 25. Graphics settings.
    if ((iResult = InjectedFailure(25)) != 0 || (iResult = QorGraphicsSettings::Create()) != 0)
        return iResult;
    LogManagerStep(pFunction, "QorGraphicsSettings created");
    return 0;
}

int QorGameEngine::DestroyGameManagers()
{
    const char* const pFunction = "QorGameEngine::DestroyGameManagers";
    int iResult = 0;

    // 1. Loaded vehicle effects.
    if (QorVehicleFxPool::s_pInstance)
        QorVehicleFxPool::s_pInstance->ReleaseAll();

    // 2. Graphics settings.
    if (!QorGraphicsSettings::s_pInstance)
        return 0x10000;
    QorGraphicsSettings::Destroy();
    LogManagerStep(pFunction, "QorGraphicsSettings destroyed");

    // 3. Navigation-menu GUI resources.
    if ((iResult = QorNavigationMenu::ReleaseFlashResources()) != 0)
        return iResult;
    LogManagerStep(pFunction, "QorNavigationMenu resources destroyed");

    // 4. Analytics poster.
    if (QorAnalytics::s_pInstance) {
        QorAnalytics::Destroy();
        LogManagerStep(pFunction, "QorAnalytics destroyed");
    }

    // 5. HTTP client.
    if (GetHttpClient()) {
        DestroyHttpClient();
        LogManagerStep(pFunction, "HttpClientWin32 destroyed");
    }

    // 6. Audio banks, in list order.
    if (Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver())
        for (uint32_t& uBank : m_vAudioBanks)
            if (uBank != 0)
                pAudio->UnloadBank(&uBank);
    m_vAudioBanks.clear();

    // 7. Voice-chat indicator.
    if (m_pMultiTalkOverlay) {
        m_pMultiTalkOverlay->Release();
        delete m_pMultiTalkOverlay;
        m_pMultiTalkOverlay = nullptr;
        LogManagerStep(pFunction, "QorMultiTalkOverlay destroyed");
    }

    // 8. Livery manager reference (the engine's object stack destroys the object).
    m_pLiveryManager.Reset();

    // 9. Driving-input handler.
    if (QorDrivingInputHandler::s_pInstance) {
        if ((iResult = QorDrivingInputHandler::s_pInstance->Destroy()) != 0)
            return iResult;
        delete QorDrivingInputHandler::s_pInstance;
        QorDrivingInputHandler::s_pInstance = nullptr;
        LogManagerStep(pFunction, "QorDrivingInputHandler destroyed");
    }

    // 10. Leaderboard handler.
    if (QorLeaderBoardHandler::s_pInstance) {
        if ((iResult = QorLeaderBoardHandler::Destroy()) != 0)
            return iResult;
        LogManagerStep(pFunction, "QorLeaderBoardHandler destroyed");
    }

    // 11. Vehicle effect pool.
    if (QorVehicleFxPool::s_pInstance) {
        if ((iResult = QorVehicleFxPool::DestroyInstance()) != 0)
            return iResult;
        LogManagerStep(pFunction, "QorVehicleFxPool destroyed");
    }

    // 12. Racing setting manager.
    if (Va2SettingMgr::GetInstance()) {
        if ((iResult = Va2SettingMgr::Destroy()) != 0)
            return iResult;
        LogManagerStep(pFunction, "Va2SettingMgr destroyed");
    }

    // 13. Path store.
    if (Va2RecordedPathStore::s_pInstance) {
        Va2RecordedPathStore::Destroy();
        LogManagerStep(pFunction, "Va2RecordedPathStore destroyed");
    }

    // 14. Install-streaming manager.
    if (QorInstallationManager::s_pInstance) {
        QorInstallationManager::Destroy();
        LogManagerStep(pFunction, "QorInstallationManager destroyed");
    }

    // 15. Voice-over player.
    if (QorVoiceOver::s_pInstance) {
        if ((iResult = QorVoiceOver::Destroy()) != 0)
            return iResult;
        LogManagerStep(pFunction, "QorVoiceOver destroyed");
    }

    // 16. Content-availability settings.
    if (QorContentLockManager::s_pInstance) {
        if ((iResult = QorContentLockManager::Destroy()) != 0)
            return iResult;
        LogManagerStep(pFunction, "QorContentLockManager destroyed");
    }

    // 17. Car loader (its destructor unloads its car).
    if (m_pCarLoader) {
        delete m_pCarLoader;
        m_pCarLoader = nullptr;
        LogManagerStep(pFunction, "QorCarLoader destroyed");
    }

    // 18. The engine's own managers and the engine-managed objects.
    return QMUGameEngine::DestroyGameManagers();
}

int QorGameEngine::OnManage(Brenmor::Game::GameContext* pContext)
{
    // 1. Debug restart of TEST levels (the name's capitals only).
    if (Brenmor::Core::MenuDebug::GetNeedRestart() && !Brenmor::Core::MenuDebug::GetEnable() &&
        !(pContext && pContext->IsComponentSkip()) && GetLevelName().find("TEST") != std::string::npos) {
        const int iRestart = RestartLevel();
        if (iRestart != 0)
            return iRestart;
    }

    // 2. The engine's own per-frame work.
    const int iResult = QMUGameEngine::OnManage(pContext);
    if (iResult != 0)
        return iResult;

    // The multiplayer session's frame, right after the engine's: its callbacks may change
    // menus and levels before the game managers look at them.
    if (m_pGameNetworkManager && pContext)
        m_pGameNetworkManager->Update(*pContext);

    // 3 to 10. The game managers, in this order; their results are not checked.
    if (Va2SettingMgr* pSettings = Va2SettingMgr::GetInstance())
        pSettings->Manage();
    if (QorLeaderBoardHandler::s_pInstance)
        QorLeaderBoardHandler::s_pInstance->ManageLeaderBoard();
    if (LeaderBoardService::s_pInstance)
        LeaderBoardService::s_pInstance->Update(pContext);
    if (m_pMultiTalkOverlay)
        m_pMultiTalkOverlay->Update();
    m_menuSoundPlayer.StopAll();
    if (QorDrivingInputHandler::s_pInstance)
        QorDrivingInputHandler::s_pInstance->Update();
    if (QorInstallationManager::s_pInstance)
        QorInstallationManager::s_pInstance->Update();
    if (QorVoiceOver::s_pInstance)
        QorVoiceOver::s_pInstance->Update();
    return 0;
}

void QorGameEngine::GetStringFromInput(std::u16string& sText, uint32_t uCode)
{
    sText = Brenmor::Core::Utf8ToWide(QorBindingManager::GetKeyName(uCode));
}

bool QorGameEngine::HasToShowGUIWin32(const char* pLabelName)
{
    QorGameEngine* pEngine = g_pQorGameEngine;
    if (!pEngine)
        return true;
    const bool bNavigation = pLabelName && std::string(pLabelName) == "TXT_Navigation";
    if (!bNavigation) {
        if (pEngine->m_bForceHidePrompts)
            return false;
        if (pEngine->m_bForceShowPrompts)
            return true;
    }
    if (pEngine->m_iActiveInputDeviceKind == 0) {
        // The device kind is the family of the controller used last; once known it stays.
        const int iKind = Brenmor::Input::InputManager::GetInstance()->GetCurrentDeviceFamily();
        if (iKind != 0)
            pEngine->m_iActiveInputDeviceKind = iKind;
    }
    return pEngine->m_iActiveInputDeviceKind == 0 || pEngine->m_iActiveInputDeviceKind == 1;
}

void QorGameEngine::RegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory)
{
    QMUGameEngine::RegisterComponents(pFactory);
    QorRegisterComponents(pFactory);
}

void QorGameEngine::SetPlayerVibrationLevel(int iUser, float fLevel)
{
    if (iUser >= 0 && iUser < 4)
        m_afPlayerVibration[iUser] = fLevel;
}

float QorGameEngine::GetPlayerVibrationLevel(int iUser) const
{
    return iUser >= 0 && iUser < 4 ? m_afPlayerVibration[iUser] : 0.f;
}

bool QorGameEngine::IsRallyLevel(const std::string& sPath) const
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager && pRaceManager->GetRallyDataByName(sPath) != nullptr;
}

int QorGameEngine::GetLoadingScreenTitleId() const
{
    static constexpr int kEmpty = 1;
    static constexpr int kHeadQuartersTitle = 268;
    static constexpr int kRallySchool = 200;
    static constexpr int kServicePark = 281;
    const std::string& sPath = GetNextLevelPath();
    if (IsRallyLevel(sPath))
        return kEmpty;
    if (sPath.find("RALLYSCHOOL") != std::string::npos)
        return QorCareerManager::IsCareerOrSeasonMode() ? kHeadQuartersTitle : kRallySchool;
    if (sPath.find("MOTORHOMES") != std::string::npos)
        return kServicePark;
    return kEmpty;
}

std::string QorGameEngine::DescribeWaitingPlace() const
{
    const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const QMUMenuBase* pTop = pGui ? pGui->GetTopMenu() : nullptr;
    if (pTop && pTop->GetName() == "MainMenu3d")
        return "the game shows its home menu (level " + GetLevelName() + ")";
    return QMUGameEngine::DescribeWaitingPlace();
}
