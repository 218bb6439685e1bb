#pragma once
// The engine's game-engine base: owns the frame's game context, the level-loading
// state machine and the slots the game fills (profile, loading screen, network
// manager, HTTP client, Steam wrapper), and declares every hook the engine calls on
// the game. The hooks' base implementations are the engine's own work; a game
// override that has a base calls it first (see each hook).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/GameContext.h"
#include "platform/object/BaseObject.h"

namespace Brenmor::GameServices {
class ObjectFactory;
class Actor;
} // namespace Brenmor::GameServices

namespace Brenmor::Core {
class LuaScript;
class TaskManager;
} // namespace Brenmor::Core

class QMUCamera;

namespace Brenmor::Game {

class ProfileBase;
class NetworkManager;
class SteamWrapper;
class LoadingScreen;

// The game-engine object is itself an engine-managed object: the parent of the game's
// managers. Its frame and level hooks are the engine-managed object hooks; the engine
// calls them itself (it is not on the object stack).
class GameEngine : public BaseObject {
    QMU_DECLARE_TYPE(GameEngine)

public:
    // What the engine needs to create its core managers. The script text, when set,
    // is run right after the script host exists, before anything reads configuration.
    struct CoreInitDesc {
        const char* pTitle = nullptr;       // product title
        const char* pIntroLevel = nullptr;  // first level when the command line names none
        const char* pDataFolder = nullptr;  // folder behind the mount prefixes
        const char* pUserFolder = nullptr;  // profile and settings folder
        uint32_t uFlags = 0;
        const char* pScriptText = nullptr;  // built-in configuration script (Lua text)
        uint32_t uReserved = 0;
    };
    // Renderer and graphics set-up; headless, these are kept for the game to read.
    struct RendererDesc {
        std::string sPostProcessFile;
    };
    struct GraphicsDesc {
        int iWidth = 1920;
        int iHeight = 1080;
        bool bFullscreen = true;
        bool bVSync = true;
    };
    // Physics set-up: a table of engine parameters keyed by number.
    struct PhysicsManagerDesc {
        std::map<int, float> mFloats;
    };

    // Steps of a level load, in order. The archive step repeats UpdateLoadPac until
    // it calls NextLoadingState.
    enum LoadingState : int {
        LOADING_NONE = 0,   // no load in progress
        LOADING_BEGIN,      // unload the previous level, tell the objects a load begins
        LOADING_PAC,        // archives: UpdateLoadPac until it moves the load on
        LOADING_LEVEL,      // read the level file, build actors and components
        LOADING_LOADED,     // level-loaded hooks, components start
        LOADING_READY,      // components settle (UpdateTillReady), level-ready hooks
        LOADING_DONE,       // UpdateLoadDone; the level runs from the next frame
    };

    GameEngine();
    ~GameEngine() override;
    GameEngine(const GameEngine&) = delete;
    GameEngine& operator=(const GameEngine&) = delete;

    static GameEngine* s_pInstance;

    GameContext& GetContext() { return m_context; }

    // ---- Hooks, in the order the engine's start-up reaches them ----
    virtual int CreateCoreManagers(const CoreInitDesc& desc);
    virtual void SelectRegionLanguage(int& iLanguage) {}
    virtual int LoadLocalisation() { return 0; }
    virtual int CreateApplication() { return 0; }
    virtual void BindLuaFunctions(Core::LuaScript* pLua) {}
    virtual int ConfigureRenderer(RendererDesc* pRenderer, GraphicsDesc* pGraphics) { return 0; }
    virtual int ConfigurePhysics(PhysicsManagerDesc* pDesc);
    virtual void RegisterComponents(GameServices::ObjectFactory* pFactory) {}
    virtual int CreateSteamWrapper() { return 0; }
    virtual int CreateNetworkManager() { return 0; }
    virtual int CreateProfile() { return 0; }
    virtual int CreateLoadingScreen() { return 0; }
    virtual void AddMenuDebugEntries() {}
    virtual int CreateGameManagers() { return 0; }
    // Per frame, after the components and the engine-managed objects:
    // OnManage(GameContext*) of BaseObject.
    // Level hooks (besides OnLevelLoaded, OnLevelReady, OnLevelUnLoaded of BaseObject).
    virtual int UpdateLoadPac(float& fProgress);
    virtual int UpdateLoadDone();
    // During play.
    virtual int ReturnMain();
    // Back to the main menu from a network session (the session is left on the way).
    virtual int ReturnMainNetwork() { return ReturnMain(); }
    virtual int RestartLevel();
    virtual bool RegisterPlayer(GameServices::Actor* pActor, bool bLocal) { return true; }
    virtual void UnRegisterPlayer(GameServices::Actor* pActor, bool bLocal) {}
    // Player slots around RegisterPlayer: when it agrees, the actor takes the first free
    // slot (an actor that holds one keeps it). kNoPlayerSlot when refused or all are taken.
    static constexpr int kMaxPlayerSlots = 8;
    static constexpr uint8_t kNoPlayerSlot = 255;
    uint8_t RegisterPlayerSlot(GameServices::Actor* pActor, bool bLocal);
    // UnRegisterPlayer, then the actor's slot is free again.
    void UnRegisterPlayerSlot(GameServices::Actor* pActor, bool bLocal);
    uint8_t GetPlayerSlot(const GameServices::Actor* pActor) const;
    // Pad vibrations; headless, each request is only counted.
    virtual void AddVibration(int iPadMotor, int iVibrationSpeed, float fIntensity, unsigned uDurationMs)
    {
        ++m_uVibrationRequests;
    }
    // Motor 1 or 2 of the pad uPad at the level (0..1) for fDuration s: the input driver's pad.
    virtual void AddVibration(int iPadMotor, float fIntensity, float fDuration, unsigned uPad);
    virtual void AddVibration(int iPadMotor, QMUCamera* pCamera, float fIntensity, float fDuration)
    {
        ++m_uVibrationRequests;
    }
    unsigned GetVibrationRequestCount() const { return m_uVibrationRequests; }
    virtual void UnlockAchievement(int iUserIndex, int iAchievementId) {}
    virtual void OnSignInUserChanged() {}
    // Shut-down.
    virtual int DestroyGameManagers() { return 0; }

    // ---- Levels ----
    // Asks for a level to be loaded at the start of the next frame (virtual path).
    void SetNextLevel(const std::string& sPath);
    // Loads the main level (the configuration's Game.MainLevel).
    void LoadMainLevel();
    void SetMainLevelPath(const std::string& sPath) { m_sMainLevelPath = sPath; }
    const std::string& GetMainLevelPath() const { return m_sMainLevelPath; }
    // The first level of a run that names none; once it is ready the main level follows.
    const std::string& GetIntroLevelPath() const { return m_sIntroLevelPath; }
    const std::string& GetLevelPath() const { return m_sLevelPath; }
    const std::string& GetNextLevelPath() const { return m_sNextLevelPath; }
    // Short name of the current level: its file name without folder and extension.
    std::string GetLevelName() const;
    bool IsMainMenu() const;
    LoadingState GetLoadingState() const { return m_eLoadingState; }
    // Level loads that reached ready since the object was made (for the program's summary).
    uint32_t GetLevelsReadyCount() const { return m_uLevelsReady; }
    bool IsLevelRunning() const { return !m_sLevelPath.empty() && m_eLoadingState == LOADING_NONE; }
    // Moves the load from the archive step on (called from UpdateLoadPac).
    void NextLoadingState();
    int GetLevelPacHandle() const { return m_iLevelPac; }
    void SetLevelPacHandle(int iHandle) { m_iLevelPac = iHandle; }
    // The engine's second and third state flags: set while a level is loaded for a
    // tool (all stage subsets, no car) and while the player's car is preloaded.
    bool GetStateFlag2() const { return m_bStateFlag2; }
    bool GetStateFlag3() const { return m_bStateFlag3; }
    void SetStateFlag2(bool b) { m_bStateFlag2 = b; }
    void SetStateFlag3(bool b) { m_bStateFlag3 = b; }

    // One step of the level-loading state machine; called once per frame by the frame
    // loop. Returns the first non-zero hook code (the load then stops, logged).
    int UpdateLevelLoading();
    // Whether the last level load that ended stopped on a failure (missing or unreadable
    // level file, a collision mesh or material file that did not load, a hook's code);
    // cleared when the next load begins. The failed level's virtual path and the code it
    // stopped with stay readable until then.
    bool HasLastLevelLoadFailed() const { return m_bLastLoadFailed; }
    const std::string& GetLastFailedLevelPath() const { return m_sLastLoadFailedLevel; }
    int GetLastLevelLoadFailure() const { return m_iLastLoadFailure; }
    // Unloads the current level at once (shut-down, tests).
    int UnloadLevel();

    // ---- Slots the game fills ----
    // The player profile made by CreateProfile; the engine owns it and destroys it after
    // the game managers.
    ProfileBase* GetProfile() const { return m_pProfile.get(); }
    void SetProfile(std::unique_ptr<ProfileBase> pProfile);
    void DestroyProfile();
    // The platform-service wrapper made by CreateSteamWrapper and the network manager made
    // by CreateNetworkManager; the engine owns both until the game-engine object goes.
    SteamWrapper* GetSteamWrapper() const { return m_pSteamWrapper.get(); }
    void SetSteamWrapper(std::unique_ptr<SteamWrapper> pWrapper);
    NetworkManager* GetNetworkManager() const { return m_pNetworkManager.get(); }
    void SetNetworkManager(std::unique_ptr<NetworkManager> pManager);
    // The HTTP client (a task manager) made by CreateNetworkManager. The game destroys it
    // with its managers; one still here at shut-down is destroyed by the engine.
    Core::TaskManager* GetHttpClient() const { return m_pHttpClient.get(); }
    void SetHttpClient(std::unique_ptr<Core::TaskManager> pClient);
    void DestroyHttpClient();
    // The loading screen made by CreateLoadingScreen; while a level loads it gets Begin,
    // Update each loading frame, then End and StopFinished. Destroyed with the profile.
    LoadingScreen* GetLoadingScreen() const { return m_pLoadingScreen.get(); }
    void SetLoadingScreen(std::unique_ptr<LoadingScreen> pScreen);

    // ---- Misc engine state ----
    int GetMode() const { return m_iMode; }
    void SetMode(int iMode) { m_iMode = iMode; }
    const std::string& GetUserSettingsFolder() const { return m_sUserFolder; }
    std::u16string GetUserSettingsPath() const;
    void RequestQuit() { m_bQuitRequested = true; }
    bool IsQuitRequested() const { return m_bQuitRequested; }

protected:
    GameContext m_context;
    std::string m_sDataFolder;
    std::string m_sUserFolder;
    std::string m_sLevelPath;       // level loaded (or being loaded)
    std::string m_sNextLevelPath;   // level asked for
    std::string m_sMainLevelPath;
    std::string m_sIntroLevelPath;
    bool m_bLoadRequested = false;
    LoadingState m_eLoadingState = LOADING_NONE;
    float m_fLoadProgress = 0.0f;
    int m_iLevelPac = -1;
    uint32_t m_uLevelsReady = 0;
    bool m_bStateFlag2 = false;
    bool m_bStateFlag3 = false;
    int m_iMode = -1;
    bool m_bQuitRequested = false;
    bool m_bLastLoadFailed = false;      // the last level load stopped on a failure
    int m_iLastLoadFailure = 0;          // its code
    std::string m_sLastLoadFailedLevel;  // its level (virtual path)
    unsigned m_uVibrationRequests = 0;
    GameServices::Actor* m_apPlayerSlots[kMaxPlayerSlots] = {}; // not owned; freed by UnRegisterPlayerSlot
    std::unique_ptr<ProfileBase> m_pProfile;
    // Destroyed in reverse order: the HTTP client, the network manager, then the wrapper.
    std::unique_ptr<SteamWrapper> m_pSteamWrapper;
    std::unique_ptr<NetworkManager> m_pNetworkManager;
    std::unique_ptr<Core::TaskManager> m_pHttpClient;
    std::unique_ptr<LoadingScreen> m_pLoadingScreen;

private:
    int BeginLevelLoad();
    int LoadLevelFile();
    int StartComponents();
    int UpdateComponentsTillReady(bool& bReady);
    void EndLoadingScreen();
};

// The engine's global name for the game-engine object (same as GameEngine::s_pInstance).
inline GameEngine*& g_pGameEngine = GameEngine::s_pInstance;

} // namespace Brenmor::Game
