#pragma once
// The game-engine object: the one object through which the engine calls the game.
// It creates, updates and destroys the game managers, carries the built-in
// configuration and owns the game's per-run state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/app/QorDebugSettings.h"
#include "game/menu/framework/QorLuaMemberFunction.h"
#include "game/profile/QorPlayerStats.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Intrusive.h"
#include "platform/engine/QMUGameEngine.h"

class QorNetworkManager;
class QorMultiTalkOverlay;
class QorLiveryManager;
class QorCarLoader;
class CarData;

class QorGameEngine : public QMUGameEngine, public QorLuaBoundObject {
public:
    QorGameEngine();
    ~QorGameEngine() override;

    // ---- Hooks ----
    int CreateCoreManagers(const CoreInitDesc& desc) override;
    int CreateApplication() override;
    int CreateGameManagers() override;
    int DestroyGameManagers() override;
    int OnManage(Brenmor::Game::GameContext* pContext) override;
    int RestartLevel() override;
    // Loads the texts of the system language and hands the game's text-id table to the
    // locale manager; a table that cannot be loaded returns its code and hands nothing over.
    int LoadLocalisation() override;
    // The game's network manager into the engine's slot and this object's field, then the
    // HTTP client into its slot; returns the client's Init code.
    int CreateNetworkManager() override;
    // The platform's service wrapper into the engine's slot; always 0.
    int CreateSteamWrapper() override;
    // The engine's component types first, then the game's (QorRegisterComponents).
    void RegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory) override;
    // Loads the game's audio banks once; always 0.
    virtual int LoadAudioBanks();
    // Keeps the system language when the system region offers it, else the region's
    // first language; a region the game does not know gets the language of value 0.
    void SelectRegionLanguage(int& iLanguage) override;
    // Post-process file and the game's particle-material watcher.
    int ConfigureRenderer(RendererDesc* pRenderer, GraphicsDesc* pGraphics) override;
    // Sets entry 1 of the physics description's float table to 0.01; 0x10003 without one.
    int ConfigurePhysics(PhysicsManagerDesc* pDesc) override;
    int CreateLoadingScreen() override;
    int CreateProfile() override;
    // Publishes the table QORGameEngine.
    void BindLuaFunctions(Brenmor::Core::LuaScript* pLua) override;
    void AddMenuDebugEntries() override;
    // Back to the front-end: the game mode and the race players are reset unless the
    // content settings keep the player on the quick stage.
    int ReturnMain() override;
    bool RegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal) override;
    void UnRegisterPlayer(Brenmor::GameServices::Actor* pActor, bool bLocal) override;
    // Vibrations reach the pad only while the player drives with a pad.
    void AddVibration(int iPadMotor, int iVibrationSpeed, float fIntensity, unsigned uDurationMs) override;
    void AddVibration(int iPadMotor, float fIntensity, float fDuration, unsigned uFlags) override;
    void AddVibration(int iPadMotor, QMUCamera* pCamera, float fIntensity, float fDuration) override;
    void OnSignInUserChanged() override;
    void UnlockAchievement(int iUserIndex, int iAchievementId) override;

    // ---- Level hooks ----
    int UpdateLoadPac(float& fProgress) override;
    int UpdateLoadDone() override;
    int OnLevelLoaded(Brenmor::Game::GameContext* pContext) override;
    int OnLevelReady(Brenmor::Game::GameContext* pContext) override;
    int OnLevelUnLoaded(Brenmor::Game::GameContext* pContext) override;

protected:
    // The home menu is named as the player knows it.
    std::string DescribeWaitingPlace() const override;

public:
    // "DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_" + the level's picture archive name.
    std::string GetLoadingScreenPac() const;
    // Hour of the time of day ("9", "12", "18"), with ".15" unless the weather is clear or
    // it is a night rally's evening.
    static std::string GetProbeTimeSuffix(int eTimeOfDay, int eWeather, bool bHasNight);
    // The weather renderer (made when missing) shows a race's weather (a QorWeather value):
    // rain and a soaked road under strong precipitation, dry otherwise.
    static void ShowRaceWeather(int eWeather);
    const std::vector<std::string>& GetRoadPacs() const { return m_vRoadPacs; }
    const std::vector<std::string>& GetProbePacs() const { return m_vProbePacs; }
    const std::vector<std::string>& GetDirtTexturePacs() const { return m_vDirtTexturePacs; }
    const CarData* GetLoadedCar() const { return m_pLoadedCar; }
    int GetLevelPatchPacHandle() const { return m_iLevelPatchPac; }

    // ---- Lua table QORGameEngine ----
    void SoloQuickStage();
    void SoloCareer();
    void SoloRallySchool();
    void ResetSaveData();
    void Nothing() {}

    // ---- HUD callbacks ----
    // Replaces the text with the key name of the keyboard scan code.
    static void GetStringFromInput(std::u16string& sText, uint32_t uCode);
    // Whether a HUD text label that shows an input prompt is shown.
    static bool HasToShowGUIWin32(const char* pLabelName);

    // ---- State read by other parts of the game ----
    const std::u16string& GetServerVersion() const { return m_sServerVersion; }
    // The start-up sets both from the configuration; a program without it (tests) sets them here.
    void SetServerVersion(const std::u16string& sVersion)
    {
        m_sServerVersion = sVersion;
        m_sOnlineImagePath = u"/qor5-storage/" + sVersion + u"/images/";
    }
    const std::u16string& GetOnlineImagePath() const { return m_sOnlineImagePath; }
    QorCarLoader* GetCarLoader() const { return m_pCarLoader; }
    QorNetworkManager* GetGameNetworkManager() const { return m_pGameNetworkManager; }
    // The room of the invitation the game was started from (--join-lobby), 0 when none. The
    // press-start screen hands it to the network manager once and clears it.
    uint64_t GetPendingInvitationLobby() const { return m_uPendingInvitationLobby; }
    void SetPendingInvitationLobby(uint64_t uLobbyId) { m_uPendingInvitationLobby = uLobbyId; }
    QorMultiTalkOverlay* GetMultiTalkOverlay() const { return m_pMultiTalkOverlay; }
    QorLiveryManager* GetLiveryManager() const { return m_pLiveryManager.Get(); }
    QorMenuSoundPlayer& GetMenuSoundPlayer() { return m_menuSoundPlayer; }
    QorPlayerStats& GetPlayerStats() { return m_playerStats; }
    QorDebugSettings& GetDebugSettings() { return m_debugSettings; }
    int GetActiveInputDeviceKind() const { return m_iActiveInputDeviceKind; }
    void SetForceHidePrompts(bool bForce) { m_bForceHidePrompts = bForce; }
    void SetForceShowPrompts(bool bForce) { m_bForceShowPrompts = bForce; }
    const std::vector<uint32_t>& GetAudioBanks() const { return m_vAudioBanks; }
    // The progress block kept by the profile: the online-race counter and 65 rally
    // progress bytes (5 per rally).
    uint32_t& GetOnlineRaceCounter() { return m_uPlayerProgress; }
    uint8_t* GetProgressBytes() { return m_aPlayerProgress; }
    // Vibration level of each local user's pad (0..1), set from the profile's options.
    void SetPlayerVibrationLevel(int iUser, float fLevel);
    float GetPlayerVibrationLevel(int iUser) const;

    // ---- Level loading ----
    // Whether the path is the level of one of the race manager's rallies (ignoring case).
    bool IsRallyLevel(const std::string& sPath) const;
    // Localisation id of the loading screen's title for the next level: 1 (EMPTY) for a
    // rally level or any other level, 268 or 200 for the rally school (career or season /
    // otherwise), 281 for the motor homes.
    int GetLoadingScreenTitleId() const;

    // Fade times in seconds, read from Engine.FadeTime when the game managers are made.
    float m_fFadeRespawn = 0.0f;
    float m_fBlackFadeRespawn = 0.0f;
    float m_fFadeStartRace = 0.0f;
    float m_fBlackFadeStartRace = 0.0f;
    float m_fFadeExitLoading = 0.0f;
    float m_fBlackFadeExitLoading = 0.0f;
    // Language code of the loaded voice bank ("EN"); empty before the audio banks are loaded.
    const std::string& GetVoiceLanguage() const { return m_sVoiceLanguage; }

    // Tests: makes step iStep (1 to 25) of CreateGameManagers answer iCode instead of
    // running, as if that manager's creation had failed. 0 turns it off.
    static void SetCreateStepFailureForTests(int iStep, int iCode);
    // Tests: a car loader for the level hooks without the game managers (not owned).
    void SetCarLoaderForTests(QorCarLoader* pLoader) { m_pCarLoader = pLoader; }
    void SetLiveryManagerForTests(QorLiveryManager* pLiveries);
    // Tests: a network manager of their own in the engine's slot and as the game's.
    void SetGameNetworkManagerForTests(std::unique_ptr<QorNetworkManager> pManager);

private:
    int CreateGameManagersSteps();
    // Empties the race players and appends a copy of the race manager's default player.
    void ResetRacePlayers();
    // Confirmation of the erase-save prompt.
    void OnResetSaveConfirmed();
    void RestartRace();
    void QueueStageArchives();
    void QueueCarAndGhost();
    void LoadCustomPacInto(std::vector<std::string>& vList, const std::string& sPath);
    int InjectedFailure(int iStep) const;

    QorDebugSettings m_debugSettings;
    uint32_t m_uPlayerProgress = 0;              // progress word kept by the profile
    uint8_t m_aPlayerProgress[65] = {};          // progress block kept by the profile
    QorPlayerStats m_playerStats;
    float m_afPlayerVibration[4] = {1.f, 1.f, 1.f, 1.f}; // per local user
    QorNetworkManager* m_pGameNetworkManager = nullptr; // same object as the engine's slot
    uint64_t m_uPendingInvitationLobby = 0;      // --join-lobby, until the press-start screen joins it
    QorMultiTalkOverlay* m_pMultiTalkOverlay = nullptr; // owned
    int m_iActiveInputDeviceKind = 0;            // 0 until the input manager reports one
    bool m_bForceHidePrompts = false;
    bool m_bForceShowPrompts = false;
    std::vector<uint32_t> m_vAudioBanks;         // loaded bank handles
    std::string m_sVoiceLanguage;                // language code of the voice bank
    const CarData* m_pLoadedCar = nullptr;       // car whose archives the level load asked for
    QorMenuSoundPlayer m_menuSoundPlayer;
    Brenmor::StrongPtr<QorLiveryManager> m_pLiveryManager;
    int m_iLevelPatchPac = -1;                   // patch archive of a rally level
    std::vector<std::string> m_vRoadPacs;
    std::vector<std::string> m_vProbePacs;
    std::vector<std::string> m_vDirtTexturePacs;
    std::string m_sLoadingScreenPac;
    QorCarLoader* m_pCarLoader = nullptr;        // owned
    std::u16string m_sServerVersion;
    std::u16string m_sOnlineImagePath;

    static inline int s_iTestFailStep = 0;
    static inline int s_iTestFailCode = 0;
};

// The game-engine object, from its construction to its destruction; null otherwise.
extern QorGameEngine* g_pQorGameEngine;
