// The game-engine object's engine set-up hooks and the hooks that run during play:
// localisation and region language, renderer and physics configuration, the platform
// objects (profile, loading screen, network manager, services wrapper), the Lua table
// QORGameEngine, audio banks, return to the menus, restarts, players and vibrations.
#include "game/app/QorGameEngine.h"

#include "game/app/QorContentLockManager.h"
#include "game/app/QorLoadingScreen.h"
#include "game/camera/QorSpringCameraMode.h"
#include "game/career/QorCareerManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/network/QorNetworkManager.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorVoiceOver.h"
#include "game/vehicle/fx/QorParticlesMaterialWatcher.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ClassRegistry.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Renderer.h"
#include "platform/system/SystemInfo.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/OnlineSettings.h"
#include "platform/online/steam/SteamApi.h"
#include "runtime/online/SteamWrapperWin32.h"

using Brenmor::SystemInfo::SystemInfo;
using Brenmor::SystemInfo::SystemLanguages;

namespace {

// Languages offered in each region, the first being the one a foreign language falls
// back to; a region outside the table offers none.
struct RegionLanguages {
    const char* pRegion;
    std::vector<const char*> languages;
};

const std::vector<RegionLanguages>& GetRegionLanguages()
{
    static const std::vector<RegionLanguages> kTable = {
        {"EUROPE", {"EN", "FR", "GE", "IT", "POL", "RU", "SP", "POR"}},
        {"EASTERN_EUROPE", {"RU", "POL"}},
        {"NORTHAMERICA", {"EN", "FR", "IT", "SP", "POR"}},
        {"JAPAN", {"EN", "JAP"}},
        {"KOREA", {"EN", "KO"}},
    };
    return kTable;
}

Brenmor::Core::Intrusive* CreateQorParticlesMaterialWatcher() { return new QorParticlesMaterialWatcher(); }

} // namespace

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

void QorGameEngine::SelectRegionLanguage(int& iLanguage)
{
    SystemInfo& info = SystemInfo::GetSystemInfo();
    const std::string sRegion = Brenmor::SystemInfo::SystemRegions::GetEnumName(info.GetRegion());
    const std::vector<const char*>* pAllowed = nullptr;
    for (const RegionLanguages& entry : GetRegionLanguages())
        if (sRegion == entry.pRegion)
            pAllowed = &entry.languages;

    if (!pAllowed || pAllowed->empty()) {
        iLanguage = 0;
    } else {
        const std::string sLanguage = SystemLanguages::GetEnumName(iLanguage);
        bool bAllowed = false;
        for (const char* pName : *pAllowed)
            if (sLanguage == pName)
                bAllowed = true;
        if (!bAllowed) {
            const int iFirst = SystemLanguages::FindName(pAllowed->front());
            iLanguage = iFirst < 0 ? 0 : iFirst;
        }
    }
    info.SetLanguage(iLanguage);
}

int QorGameEngine::LoadLocalisation()
{
    const std::string sLanguage = SystemInfo::GetSystemInfo().GetLanguageName();
    const std::string sPath = "Data:/LOCALISATION/LOCALISATION_" + sLanguage + ".PLOC";
    Brenmor::Core::FileSystemController::GetInstance()->DeclareOpenFileForPacLog(
        "Data:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC");
    Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
    const int iResult = pLocale->LoadText(sPath.c_str(), sLanguage.c_str(), true);
    if (iResult != 0)
        return iResult;
    pLocale->SetStringIds(QorGetLocalisationIds());
    return 0;
}

int QorGameEngine::ConfigureRenderer(RendererDesc* pRenderer, GraphicsDesc* pGraphics)
{
    const int iResult = QMUGameEngine::ConfigureRenderer(pRenderer, pGraphics);
    if (iResult != 0)
        return iResult;
    Brenmor::Core::FileSystemController::GetInstance()->DeclareOpenFileForPacLog("DATA:/POSTPROCESS/QOR_POSTPROCESS.XML");
    if (pRenderer)
        pRenderer->sPostProcessFile = "DATA:/POSTPROCESS/QOR_POSTPROCESS_HQ.XML";
    // The chase camera's speed blur runs in the game's render loop.
    if (Brenmor::Graphics::RenderLoop* pLoop = Brenmor::Graphics::Renderer::GetInstance()->GetCurrentRenderLoop())
        pLoop->GetPostProcessManager()->AddPostProcess(
            QorSpringCameraMode::kBlurPostProcess, {QorSpringCameraMode::kBlurMaterial, QorSpringCameraMode::kBlurMaskMaterial});

    using Brenmor::Core::ClassRegistry;
    const Brenmor::Core::TYPE_INFO* pGameType = QorParticlesMaterialWatcher::GetStaticTypeInfo();
    const Brenmor::Core::TYPE_INFO* pEngineType = Brenmor::Graphics::HHParticlesMaterialWatcher::GetStaticTypeInfo();
    int iCode = ClassRegistry::Register(pGameType);
    if (iCode != 0 && iCode != ClassRegistry::kAlreadyRegistered)
        return iCode;
    ClassRegistry::SetCreator(pGameType, &CreateQorParticlesMaterialWatcher);
    // The engine's own watcher must be known before it can be overloaded.
    ClassRegistry::Register(pEngineType);
    iCode = ClassRegistry::Overload(pEngineType->GetTypeId(), pGameType->GetTypeId());
    if (iCode != 0 && iCode != ClassRegistry::kAlreadyRegistered)
        return iCode;
    return 0;
}

int QorGameEngine::ConfigurePhysics(PhysicsManagerDesc* pDesc)
{
    const int iResult = QMUGameEngine::ConfigurePhysics(pDesc);
    if (!pDesc)
        return 0x10003;
    pDesc->mFloats[1] = 0.01f;
    return iResult;
}

int QorGameEngine::CreateLoadingScreen()
{
    auto pScreen = std::make_unique<QorLoadingScreen>();
    QorLoadingScreen* pRaw = pScreen.get();
    SetLoadingScreen(std::move(pScreen));
    return pRaw->Create(this);
}

int QorGameEngine::CreateProfile()
{
    auto pProfile = std::make_unique<QorProfile>();
    QorProfile* pRaw = pProfile.get();
    if (!GetUserSettingsFolder().empty()) // else the profile keeps its own folder
        pRaw->SetUserFolder(GetUserSettingsFolder());
    SetProfile(std::move(pProfile));
    return pRaw->Create();
}

int QorGameEngine::CreateNetworkManager()
{
    auto pNetwork = std::make_unique<QorNetworkManager>();
    m_pGameNetworkManager = pNetwork.get();
    SetNetworkManager(std::move(pNetwork));
    // --lan host | join, --online create | private | quick, --accept-invitations, --join-lobby:
    // a session once the home menu is up
    using Line = Brenmor::Game::EngineCommandLine;
    const Line& line = GetCommandLine();
    // every room the game opens binds and scans these ports, from the menus as from --lan
    m_pGameNetworkManager->SetPortRange(line.uLanPortFirst, line.uLanPortLast);
    // a game started from an invitation (--join-lobby) is followed as one accepting it: the
    // first menu hands the room to the network manager, the run tells the room it joined
    if (line.eLanMode != Line::LanMode::None || line.eOnlineMode != Line::OnlineMode::None || line.bAcceptInvitations ||
        line.uJoinLobby != 0) {
        QorNetworkSessionRun::Options options;
        using Start = QorNetworkSessionRun::Start;
        if (line.eLanMode != Line::LanMode::None)
            options.eStart = line.eLanMode == Line::LanMode::Host ? Start::LanHost : Start::LanJoin;
        else if (line.eOnlineMode == Line::OnlineMode::Create)
            options.eStart = Start::OnlinePublic;
        else if (line.eOnlineMode == Line::OnlineMode::Private)
            options.eStart = Start::OnlinePrivate;
        else if (line.eOnlineMode == Line::OnlineMode::Quick)
            options.eStart = Start::OnlineQuick;
        else
            options.eStart = Start::Invitation;
        options.uPortFirst = line.uLanPortFirst;
        options.uPortLast = line.uLanPortLast;
        options.sAddress = line.sLanAddress;
        options.bAutoReady = line.bLanAutoReady;
        options.bSpectate = line.bSpectate;
        options.iPlayers = static_cast<int>(line.uLanPlayers);
        options.uSpeed = line.uLanSpeed;
        options.bInvite = !line.asInvite.empty();
        options.bAcceptInvitations = line.bAcceptInvitations;
        m_pGameNetworkManager->StartSessionRun(options);
    }
    // The web services' hosts and keys: the user's online settings file, then --events and
    // --ca-file (checked when the command line was parsed). A file that cannot be used is
    // logged and the defaults stand: the game runs without its online events, not without
    // the rest.
    OnlineSettings::Load(GetUserSettingsFolder(), line.sEventsUrl, line.sCaFile);
    const OnlineSettings& online = OnlineSettings::Get();
    auto pHttp = std::make_unique<HttpClientWin32>();
    HttpClientWin32* pClient = pHttp.get();
    pClient->SetBodyKey(online.sEventBodyKey);
    pClient->SetCaFile(online.sCaFile);
    SetHttpClient(std::move(pHttp));
    return pClient->Init();
}

void QorGameEngine::SetGameNetworkManagerForTests(std::unique_ptr<QorNetworkManager> pManager)
{
    m_pGameNetworkManager = pManager.get();
    SetNetworkManager(std::move(pManager));
}

int QorGameEngine::CreateSteamWrapper()
{
    // --platform: the platform service this game signs in to, as --platform-user (or the
    // player's name); without it the wrapper reports the platform not started
    const Brenmor::Game::EngineCommandLine& line = GetCommandLine();
    Brenmor::Platform::PlatformSettings settings;
    settings.sServiceUrl = line.sPlatformUrl;
    settings.sUserName = !line.sPlatformUser.empty() ? line.sPlatformUser : line.sPlayerName;
    if (settings.sUserName.empty())
        settings.sUserName = "Player";
    settings.sCountry = line.sCountry;
    // the player's secret for the service lives with the player's other files
    if (!GetUserSettingsFolder().empty())
        settings.sSecretFile = GetUserSettingsFolder() + "/platform_secret";
    settings.bAutoAcceptInvitations = line.bAcceptInvitations;
    settings.asInviteNames = line.asInvite;
    // a game started from an invitation joins its room from the press-start screen
    m_uPendingInvitationLobby = line.uJoinLobby;
    Brenmor::Platform::SetPlatformSettings(settings);
    SetSteamWrapper(std::make_unique<SteamWrapperWin32>());
    return 0;
}

void QorGameEngine::BindLuaFunctions(Brenmor::Core::LuaScript* pLua)
{
    QMUGameEngine::BindLuaFunctions(pLua);
    if (!pLua || !pLua->CreateTable("QORGameEngine", true))
        return;
    RegisterLuaMemberFunction(pLua, this, &QorGameEngine::SoloQuickStage, "SoloQuickStage");
    RegisterLuaMemberFunction(pLua, this, &QorGameEngine::SoloCareer, "SoloCareer");
    RegisterLuaMemberFunction(pLua, this, &QorGameEngine::SoloRallySchool, "SoloRallySchool");
    RegisterLuaMemberFunction(pLua, this, &QorGameEngine::ResetSaveData, "ResetSaveData");
    RegisterLuaMemberFunction(pLua, this, &QorGameEngine::Nothing, "Nothing");
    pLua->CloseTable();
}

void QorGameEngine::AddMenuDebugEntries()
{
    QMUGameEngine::AddMenuDebugEntries();
    m_debugSettings.AddMenuEntries();
}

int QorGameEngine::LoadAudioBanks()
{
    if (!m_vAudioBanks.empty())
        return 0; // loaded once
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (!pAudio)
        return 0;
    pAudio->LoadPlugin("fmod_distance_filter");
    pAudio->LoadPlugin("audio_motors");

    // The voice bank follows the system language; without one for it, the language of
    // value 0 speaks.
    m_sVoiceLanguage = SystemInfo::GetSystemInfo().GetLanguageName();
    std::string sVoiceBank = "DATA:/SOUNDS/VOICE_" + m_sVoiceLanguage + ".bank";
    if (!Brenmor::Core::FileSystemController::GetInstance()->Exists(Brenmor::Core::VirtualPath(sVoiceBank), true)) {
        m_sVoiceLanguage = SystemLanguages::GetEnumName(0);
        sVoiceBank = "DATA:/SOUNDS/VOICE_" + m_sVoiceLanguage + ".bank";
    }
    const std::string banks[] = {"DATA:/SOUNDS/Common.strings.bank", "DATA:/SOUNDS/Common.bank",
                                 "DATA:/SOUNDS/GUI.bank", "DATA:/SOUNDS/AmbLoc.bank", sVoiceBank};
    for (const std::string& sBank : banks)
        m_vAudioBanks.push_back(pAudio->LoadBank(sBank.c_str())); // a failed load keeps its handle

    // Wait until every bank is loaded. A bank that reports an error is not waited for,
    // and the wait is bounded so a bank that never finishes cannot hold the start-up.
    static constexpr int kMaxWaitUpdates = 1000;
    for (int iUpdate = 0; iUpdate < kMaxWaitUpdates; ++iUpdate) {
        pAudio->Update(0.0f);
        bool bAllDone = true;
        for (uint32_t uBank : m_vAudioBanks)
            if (pAudio->GetBankLoadingState(uBank) == Brenmor::Audio::AUDIO_BANK_LOADING)
                bAllDone = false;
        if (bAllDone)
            return 0;
    }
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGameEngine::LoadAudioBanks",
               "Audio banks still loading after %d updates; start-up goes on without them", kMaxWaitUpdates);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Lua table QORGameEngine
// ---------------------------------------------------------------------------------------

void QorGameEngine::ResetRacePlayers()
{
    if (QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance)
        pRaceManager->ResetRacePlayersToDefault();
}

namespace {

// A script reaches these entries without the home menu's tiles: it gets what the tile would
// give, and a refusal (logged) where the tile is locked or greyed, so the entry never leaves
// the game without a screen (a career continued with none under way closed the home menu).
bool IsEntryOffered(int eEntry, const char* pEntry)
{
    if (QorMainMenu3d::IsEntryLocked(QorMenuEntryId(eEntry))) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGameEngine",
                   "QORGameEngine.%s refused: the home menu does not offer it now (locked, not installed, or "
                   "nothing to continue)",
                   pEntry);
        return false;
    }
    return true;
}

} // namespace

void QorGameEngine::SoloQuickStage()
{
    if (IsEntryOffered(QorMenuEntryId::eMenuSoloQuickStage, "SoloQuickStage"))
        SetNextLevel("DATA:/LEVELS/SERVICE PARK/SERVICE PARK.PLM");
}

void QorGameEngine::SoloCareer()
{
    if (!IsEntryOffered(QorMenuEntryId::eMenuSoloCareerContinue, "SoloCareer"))
        return;
    ResetRacePlayers();
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetGameMode(QorGameMode::MODE_CAREER);
    if (g_pQorCareerManager)
        g_pQorCareerManager->EnterCareer();
    QMUGuiManager::GetInstance()->CloseCurrentMenu();
}

void QorGameEngine::SoloRallySchool()
{
    if (!IsEntryOffered(QorMenuEntryId::eMenuSoloRallySchool, "SoloRallySchool"))
        return;
    ResetRacePlayers();
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetGameMode(QorGameMode::MODE_RALLYSCHOOL);
    Brenmor::GameServices::ObjectFactory::GetInstance()->SetSelectiveLoadMask(0);
    SetNextLevel("DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM");
}

void QorGameEngine::ResetSaveData()
{
    Brenmor::CallbackPtr pConfirm(new QorMemberCallback<QorGameEngine>(&QorGameEngine::OnResetSaveConfirmed, this));
    Brenmor::Game::MessageBoxManager::GetInstance()->PopMessageBox(Brenmor::StringId("GuiMsgErasePrompt"), pConfirm,
                                                                  nullptr);
}

void QorGameEngine::OnResetSaveConfirmed()
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return;
    pProfile->WipeSave(0);
    // The record is reset; what the game holds outside it starts afresh too, or the next save
    // would write it back: the progress block and online-race counter, and the controls' tuning
    // that the filters drive with.
    pProfile->ClearProgressFlags();
    pProfile->ApplyOptions(0);
}

// ---------------------------------------------------------------------------------------
// During play
// ---------------------------------------------------------------------------------------

int QorGameEngine::ReturnMain()
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    const bool bKeepMode = pLocks && pLocks->IsSettingsValid() && pLocks->IsAlwaysReturnToQuickStage();
    if (!bKeepMode) {
        if (QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance) {
            pRaceManager->m_GameMode = QorGameMode::MODE_NONE;
            pRaceManager->m_aRacePlayers.clear();
        }
        if (QorProfile* pProfile = QorProfile::Get())
            pProfile->SetGameMode(QorGameMode::MODE_NONE);
    }
    return Brenmor::Game::GameEngine::ReturnMain();
}

void QorGameEngine::RestartRace()
{
    if (QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance)
        pRaceManager->Restart();
}

int QorGameEngine::RestartLevel()
{
    QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (pRaceManager && pRaceManager->GetCurrentRace()) {
        Brenmor::CallbackPtr pRestart(new QorMemberCallback<QorGameEngine>(&QorGameEngine::RestartRace, this));
        QMUScriptEventManager::AddTimedEvent(0.0f, pRestart, false, false);
        Brenmor::Core::MenuDebug::SetNeedRestart(false);
        return 0;
    }
    const int iResult = QMUGameEngine::RestartLevel();
    if (iResult != 0)
        return iResult; // the restart request stays
    Brenmor::Core::MenuDebug::SetNeedRestart(false);
    return 0;
}

bool QorGameEngine::RegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal)
{
    QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    if (bLocal && pHandler && !Brenmor::Input::InputHandler::IsHandlerExistInList(pHandler))
        Brenmor::Input::InputHandler::PushCurrentHandler(pHandler);
    return QMUGameEngine::RegisterPlayer(pActor, bLocal);
}

void QorGameEngine::UnRegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal)
{
    QMUGameEngine::UnRegisterPlayer(pActor, bLocal);
    if (bLocal && QorDrivingInputHandler::s_pInstance)
        Brenmor::Input::InputHandler::PopCurrentHandler(QorDrivingInputHandler::s_pInstance);
}

namespace {

bool IsDrivingWithPad()
{
    const QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    return pHandler && pHandler->IsPadFilterActive();
}

} // namespace

void QorGameEngine::AddVibration(int iPadMotor, int iVibrationSpeed, float fIntensity, unsigned uDurationMs)
{
    if (IsDrivingWithPad())
        QMUGameEngine::AddVibration(iPadMotor, iVibrationSpeed, fIntensity, uDurationMs);
}

void QorGameEngine::AddVibration(int iPadMotor, float fIntensity, float fDuration, unsigned uFlags)
{
    if (IsDrivingWithPad())
        QMUGameEngine::AddVibration(iPadMotor, fIntensity, fDuration, uFlags);
}

void QorGameEngine::AddVibration(int iPadMotor, QMUCamera* pCamera, float fIntensity, float fDuration)
{
    if (IsDrivingWithPad())
        QMUGameEngine::AddVibration(iPadMotor, pCamera, fIntensity, fDuration);
}

void QorGameEngine::OnSignInUserChanged()
{
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorGameEngine::OnSignInUserChanged", "the signed-in user changed");
    // The race manager read its default player before anyone signed in: the local player's
    // entries take the signed-in player's name (results, replays, ghosts, rooms show it).
    const Brenmor::Game::ProfileBase* pProfile = GetProfile();
    if (QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance; pRaces && pProfile && pProfile->IsUserSignedIn(0)) {
        const std::string sName = Brenmor::Core::WideToUtf8(pProfile->GetPlayerName(0));
        if (!sName.empty()) {
            const std::string sOld = pRaces->m_DefaultPlayer.m_sName;
            pRaces->m_DefaultPlayer.m_sName = sName;
            for (QorRacePlayer& player : pRaces->m_aRacePlayers)
                if (player.m_iKey == 0 && !player.m_bRemote && player.m_sName == sOld)
                    player.m_sName = sName;
        }
    }
    if (QorVoiceOver* pVoice = QorVoiceOver::s_pInstance)
        if (pVoice->IsPlaying())
            pVoice->Stop();
    if (Brenmor::Game::NetworkManager* pNetwork = GetNetworkManager()) {
        if (pNetwork->IsSessionActive()) {
            pNetwork->LosingConnection(1);
            Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox(4);
        }
    }
    QMUGameEngine::OnSignInUserChanged();
}

void QorGameEngine::UnlockAchievement(int iUserIndex, int iAchievementId)
{
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->UnlockAchievement(iUserIndex, iAchievementId);
}
