#pragma once
// Race manager: the game mode, the race players, the race selection, the current race
// and the game-data factories (rallies, constructors, cars, teams, car parameters, pace
// notes). Engine-managed object created by the game-engine object under the name
// "QorRaceManager".
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/common/QorGameHelpers.h"
#include "game/copilot/QorCopilotData.h"
#include "game/online/QorEvent.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "runtime/online/HttpRequest.h"
#include "platform/core/WString.h"
#include "platform/gui/GuiResources.h"
#include "platform/object/BaseObject.h"
#include "runtime/factory/QMUFactory.h"
#include "runtime/racing/race/Va2RaceManager.h"

class QorRace;
class QorVehicle;
class Va2GarageSetupInfos;
namespace Brenmor::Game {
class NetworkManager;
}

class QorRaceManager : public Va2RaceManager {
    QMU_DECLARE_TYPE(QorRaceManager)

public:
    // The instance, from its creation to its destruction; null otherwise.
    static QorRaceManager* s_pSingletonInstance;

    // Game-data files.
    static constexpr const char* kRalliesPath = "TUNING:/FACTORIES/RALLIES.CFG";
    static constexpr const char* kConstructorsPath = "TUNING:/FACTORIES/CONSTRUCTORS.CFG";
    static constexpr const char* kCarsPath = "TUNING:/FACTORIES/CARS.CFG";
    static constexpr const char* kTeamsPath = "TUNING:/FACTORIES/TEAMS.CFG";
    static constexpr const char* kCarParametersPath = "TUNING:/FACTORIES/CARPARAMETERS.CFG";
    static constexpr const char* kPaceNotesPath = "TUNING:/FACTORIES/PACENOTES.CFG";
    static constexpr const char* kDevPlayerProfilePath = "DATA:/TUNING/Dev_PlayerRaceProfile.cfg";
    // The car parameters are the setup parts of a race player, one each.
    static constexpr uint32_t kCarParameterCount = 15;

    // One team group: the teams of a championship that share a "TeamName".
    struct TeamGroup {
        int iTeamNameId = 0;
        std::vector<const TeamData*> aTeams;
    };

    // Publishes QorTyreType to Lua.
    QorRaceManager();
    ~QorRaceManager() override;

    // Loads the factories and the developer player profile and appends the default
    // player to the race players; 0x10000 when a factory file is missing, does not run or
    // defines no element (car parameters: not exactly 15), or no car is named "Ghost";
    // the developer profile's own status when it does not run.
    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;
    // Clears the instance pointer.
    int Destroy() override;

    // ---- Game mode ----
    // Stores the mode and records it in the profile.
    void SetGameMode(int eMode);
    int GetGameMode() const { return m_GameMode; }

    // ---- Race players ----
    // Updates the car, team, remote flag (and network id when given) of the player with
    // that key, keeping its name, tyre, setup and aids; otherwise appends a new player
    // on gravel tyres.
    void SetRacePlayer(int iKey, const CarData* pCar, int iTeamIndex, const Brenmor::WString& sName, bool bRemote,
                       const int* pNetworkId = nullptr);
    QorRacePlayer* FindRacePlayer(int iKey);
    // Removes the first player with the key; the others keep their order.
    void RemoveRacePlayer(int iKey);
    QorRacePlayer* GetRacePlayerByIndex(int iIndex);
    // The race player of a session slot in a network race; null when no player has that slot.
    QorRacePlayer* FindRacePlayerBySlot(int iSlot);
    QorRacePlayer* GetCurrentRacePlayer();
    // Empties the list of race players and appends one copy of the default player.
    void ResetRacePlayersToDefault();
    // A name, a car and a real tyre type.
    static bool IsTyreTypeSet(const QorRacePlayer& player);
    // The QorTyreType value of the player's tyre byte (the end value for none).
    static int GetTyreType(const QorRacePlayer& player);
    // Final time in ms when the player has a result, else 0.
    static int GetRacePlayerTime(const QorRacePlayer& player);
    // The online order of the race players (a strict order): players with a time (a result
    // and a final time) by QorHUDRanking::CompareEntries and before those without; of two
    // without, one still running (statistics not finished, network slot in use) first, then
    // the one with less distance left.
    bool CompareRacePlayers(const QorRacePlayer& a, const QorRacePlayer& b);
    // The entry with the smallest positive time at the checkpoint among the entries other
    // than the excluded position that have a result with a final time (or, online, no result
    // yet); equal times go to the later entry. Null for a checkpoint of 16 or more or no one.
    QorRacePlayer* GetLeadingPlayerAtCheckpoint(int iCheckpoint, int iExcludedPosition);
    // Position of the current player's car in the car factory, -1 when none.
    int GetCurrentPlayerCarIndex();
    // Whether the race is over for everyone who drives: never before the current race is in
    // its finished state; in a network session every car of a used slot then has a race
    // player with a result (a car's race player is the one at its race position); otherwise
    // the current race player has a result.
    bool AreAllPlayersFinished();
    // False only while a network session runs and the local player's slot spectates.
    bool IsLocalPlayerNotSpectator() const;

    // ---- Selection ----
    // Rally, special, time of day and weather; a night rally run at Evening (or unset)
    // gets clear weather.
    void SetRaceSelection(int iRally, int iSpecial, int eTimeOfDay, int eWeather);
    // Selects the special's subset of the rally level and asks the engine to load it.
    void LoadSelectedRace();
    const RallyData* GetCurrentRallyData() const;
    const SpecialData* GetCurrentSpecialData() const;

    // ---- Game data ----
    const QMUFactory<RallyData>& GetRallyFactory() const { return m_RallyFactory; }
    const QMUFactory<ConstructorData>& GetConstructorFactory() const { return m_ConstructorFactory; }
    const QMUFactory<CarData>& GetCarFactory() const { return m_CarFactory; }
    const QMUFactory<TeamData>& GetTeamFactory() const { return m_TeamFactory; }
    const QMUFactory<CarParameter>& GetCarParameterFactory() const { return m_CarParameterFactory; }
    const QMUFactory<QorCopilotData>& GetCopilotFactory() const { return m_CopilotFactory; }

    uint32_t GetRallyCount() const { return m_RallyFactory.GetCount(); }
    const RallyData* GetRallyDataByIndex(int iPosition) const;
    const RallyData* GetRallyDataById(const Brenmor::StringId& name) const { return m_RallyFactory.Find(name); }
    // The rally whose level equals the path, ignoring case; null when none.
    const RallyData* GetRallyDataByName(const std::string& sLevelPath) const;
    const RallyData* GetRallyDataByLeaderboardTable(int eTable) const;
    const RallyData* GetRallyDataByCountry(int eCountry) const;
    int GetRallyIndexByCountry(int eCountry) const;
    // Rallies of one championship (QorChampionships value), in rally-factory order.
    const std::vector<const RallyData*>& GetRalliesByChampionship(int eChampionship) const;

    uint32_t GetTeamCount() const { return m_TeamFactory.GetCount(); }
    const TeamData* GetTeamDataByIndex(uint32_t uPosition) const;
    const TeamData* GetTeamDataById(int eTeamId) const;
    int GetTeamIndex(const TeamData* pTeam) const { return m_TeamFactory.IndexOfElement(pTeam); }
    // The team at the position unless it is locked; otherwise the first team that is not
    // (the position follows); the first team when every team is locked.
    const TeamData* GetAvailableTeamData(int& iPosition) const;
    // Teams of one championship (QorChampionships value), in team-factory order.
    const std::vector<const TeamData*>& GetTeamsByChampionship(int eChampionship) const;
    // Team groups of QOR and QOR2 (JQOR has none).
    const std::vector<TeamGroup>& GetTeamGroups(int eChampionship) const;
    // Position of the team's group in the championship, -1 for JQOR, no group or a team
    // that is not in the factory.
    int GetTeamGroupIndex(int eChampionship, const TeamData* pTeam) const;
    // Constructors of the unlocked teams' cars, for QOR2 and JQOR.
    const std::vector<const ConstructorData*>& GetConstructorsByChampionship(int eChampionship) const;

    uint32_t GetCarCount() const { return m_CarFactory.GetCount(); }
    const CarData* GetCarDataByIndex(uint32_t uPosition) const;
    int GetCarIndex(const CarData* pCar) const { return m_CarFactory.IndexOfElement(pCar); }
    // The car named "Volkswagen_Polo_R", or null.
    const CarData* GetDefaultCarData() const;
    // The car's wheel model for a tyre type; "" when the car or that wheel is missing.
    std::string GetCarWheelName(int iCar, int eTyreType) const;
    // The car's four wiper limits, or four zeros unless the car lists exactly four.
    std::array<float, 4> GetCarWipersLimit(int iCar) const;

    // What the normalised car-setup value needs: the game mode, the career team's mentality
    // and, per setup part, the car parameter at that position.
    QorSetupContext GetSetupContext() const;

    // ---- Country stickers ----
    // Loads the five country stickers of the level being loaded and hands them to the
    // livery manager.
    int OnBeginLevelLoad(Brenmor::Game::GameContext* pContext) override;
    // The sticker of the loading level's rally country with the suffix ("_front", ...);
    // null, with a warning, when the level is no rally's or the texture does not load.
    Brenmor::Graphics::TexturePtr LoadCountrySticker(const char* pSuffix) const;
    // Front, left, right, top and back, each null when missing.
    static constexpr const char* kCountryStickerSuffixes[5] = {"_front", "_left", "_right", "_top", "_back"};
    const std::array<Brenmor::Graphics::TexturePtr, 5>& GetCountryStickers() const { return m_apCountryStickers; }

    const QorCopilotData* GetCopilotDataByIndex(uint32_t uPosition) const
    {
        return m_CopilotFactory.GetElementAt(uPosition);
    }

    // ---- Race ----
    // The race component of the loaded stage, or null.
    // The race being played is the one the racing library tracks; a race set here (tools,
    // tests) stands in for it.
    QorRace* GetCurrentRace() const;
    void SetCurrentRace(QorRace* pRace) { m_pCurrentRace = pRace; }
    // Restarts the current race (resets the current player's results first).
    int Restart() override;
    // Spawns the race players' cars for the loaded level (each on its own start position of
    // the race's grid): a car the level places itself is kept as the player's; in a network
    // session one car per player; otherwise the current player's car (and the leaderboard
    // ghost), or the default car for a player without tyres. 0x10000 when a car fails.
    int SpawnRaceCars();
    // The player changed the input bindings: the rally school's lesson car and every race
    // car a local player drives (active, taking local human input) bind their inputs again.
    void RefreshVehiclesAfterInputChange();
    // The rally school's part of it alone (also without a race manager).
    static void RefreshLessonCarAfterInputChange();

    // ---- Car spawning ----
    static constexpr const char* kDefaultDriverName = "QorRacePlayerZero";
    static constexpr float kSpawnRespawnMargin = -5.f; // m added to the race's respawn distance
    static constexpr int kGhostCollisionGroup = 8;     // touches no other car
    static constexpr int kNetworkSlotCount = 8;
    static constexpr int kNetworkCarBytes = 16;        // tyre type, then the 15 setup levels
    static constexpr uint8_t kMaxSetupLevel = 8;
    // A network player as its machine describes it.
    struct NetworkPlayerEntry {
        int iTeamIndex = 0; // position in the team factory
        uint8_t auCarBytes[kNetworkCarBytes] = {15, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        Brenmor::WString sName;
        bool bRemote = false;
        int aiNetworkId[2] = {0, 0};
        int iSlot = -1; // the player's session slot
    };
    // Sets the race player of the key from a network player; 0x10000 (logged, nothing
    // changed) for a team, tyre type or setup level out of range.
    int AddNetworkRacePlayer(int iKey, const NetworkPlayerEntry& entry);
    // The car archetype of the player index as actor "PlayerCarActor_<index>" (or the name
    // given) under "Main",
    // appended to the race vehicles; null when the car or its archetype is missing.
    QorVehicle* SpawnCar(int iPlayerIndex, const CarData* pCar, const Brenmor::WString& sName, int eTyreType,
                         const char* pActorName = nullptr);
    // The race player's car set up from the player (remote players drive the "Ghost" car).
    QorVehicle* SpawnAndSetupCar(int iPosition, int iPlayerIndex, bool bRemote, const Brenmor::WString& sName);
    // The base name with its "_MENU" replaced by the tyre's suffix (tyre none: the special's
    // first allowed tyre, else tarmac).
    std::string BuildCarArchetypeName(const std::string& sBase, int eTyreType) const;
    // The special of the rally level being played: the selected one, or without a selection
    // the rally whose level is loaded, at the lowest bit of the selective-load mask. None
    // outside a rally level.
    const SpecialData* GetLoadedSpecialData() const;
    // Damage multiplier of a race player's car: by the damage aid, 0.5 online and weekly.
    float GetSpawnDamageScale(const QorRacePlayer& player) const;
    // The race player's 15 setup levels on the car's setup sliders (a middle level gives the
    // slider's reference value; the ride heights are inverted).
    void ApplySetupLevels(Va2GarageSetupInfos& setup, const QorRacePlayer& player) const;
    void SpawnGhostCar();
    // A ghost refused on the start line: its car is hidden and plays no track, the race runs
    // without one; the return to the leaderboards after it is kept.
    void DropGhostCar();
    // The AI cars of the developer option after the player's car; the race then counts them
    // among its cars and the AI drives them.
    void SpawnAiCars();
    void SetLeaderboardSelectionFromRace();
    // What a leaderboard reset forgets besides the table and board: the race against the
    // ghost (against-ghost, ghost-spawned and ghost-ready flags), or the launch from the leaderboard.
    enum class LeaderboardReset { GhostRace, LeaderboardLaunch };
    // The leaderboard table back to 75 and the board to 7 (none), and the flags of eWhat.
    void ResetLeaderboardSelection(LeaderboardReset eWhat = LeaderboardReset::GhostRace);
    // Gives every race car the stage route's racing line.
    void AssignRacingLines();
    // Lets the debug vehicle loader spawn its car through this manager.
    static void InstallDebugSpawner();

    // ---- A network spectator's followed car ----
    // Remote players' cars are the light "Ghost" car; the car a spectator follows is swapped
    // for its full model (a substitute kept per race position, spawned on first use), which
    // takes the followed car's place, pose, race statistics and the camera. The previously
    // swapped car comes back first. Logged and nothing more when the car no longer exists.
    // Cars are known by their session slot.
    void ReplaceSpectatorFollowedCar(int iSlot);
    // Puts the car the spectator followed back in the place of its substitute.
    void RestorePreviousSpectatorGhost();
    // The substitute kept for a race position, null when none was spawned yet.
    QorVehicle* GetSpectatorSubstitute(int iPosition) const;
    static constexpr int kSpectatorSubstitutes = 8;
    QorVehicle* m_pReplacedSpectatorCar = nullptr;        // the followed car while swapped out
    QorVehicle* m_apSpectatorSubstitutes[kSpectatorSubstitutes] = {};
    int OnLevelLoaded(Brenmor::Game::GameContext* pContext) override;
    int OnLevelReady(Brenmor::Game::GameContext* pContext) override;
    // Forgets the race and the cars before the level's actors go.
    int OnBeginLevelUnload(Brenmor::Game::GameContext* pContext) override;
    int OnLevelUnLoaded(Brenmor::Game::GameContext* pContext) override;

    // ---- Hot seat ----
    // The hand-over after a hot-seat player's results: the next player in the list becomes
    // the current one, his results are cleared and the stage loads again for his car. False,
    // with nothing changed, outside MODE_HOTSEAT, after the last player or without a loaded
    // level to load again.
    bool StartNextHotSeatTurn();
    // Set by StartNextHotSeatTurn until the stage has loaded again: that load keeps the
    // current player instead of starting from the first.
    bool m_bHotSeatTurnPending = false;
    // Turns of this hot-seat race that ended without the player giving up. Each turn loads
    // the stage again and with it a new race component, so the count lives here; a load that
    // is no hand-over (a new race from its first player) starts it again at 0.
    int m_iHotSeatFinishedTurns = 0;
    // The current turn is in that count: the results shown again after its replay do not
    // count it twice, and a restart takes it out again. Cleared at each new turn.
    bool m_bHotSeatTurnCounted = false;

    // ---- Weekly end-of-race post (QorRaceManagerWeekly.cpp) ----
    // A weekly try's score waits for the event server to acknowledge the try's end.
    enum WeeklyEndRaceState : int {
        E_WEEKLY_END_RACE_STATE_NONE = 0,
        E_WAIT_HTTP_REQUEST = 1,
        E_LEADERBOARD_POST_TRIGGERED = 2,
    };
    // Score 0, table 75, car 0, time attack off.
    void ClearDeferredLeaderboardPostData();
    // The current event's table and time-attack flag and the player's car.
    void GatherDeferredLeaderboardPostData();
    // Parks the score and waits for the request.
    void SetDeferredLeaderboardPostScore(int iScore);
    // Posts the leaderboard handler's batch (with a profile and a handler): state 2.
    void TriggerLeaderboardPost();
    // The weekly try flag cleared, state 0.
    void ResetWeeklyEndRaceState();
    // Sends "/events/SetPlayerTryEnd" with the parked score and keeps it as the weekly
    // end-of-race request; "LoadingWeekly" shows unless a message box is shown.
    void SendSetPlayerTryEnd();
    // The player gave up the failed request: nothing is posted, the results may open.
    void GiveUpSetPlayerTryEnd();
    // Every frame: the base's deferred restart, then the weekly post's request and, once
    // the post has gone, the weekly results.
    int OnPostManage(Brenmor::Game::GameContext* pContext) override;
    int m_eWeeklyEndRaceState = E_WEEKLY_END_RACE_STATE_NONE;
    std::unique_ptr<HttpRequest> m_pWeeklyEndRaceRequest; // SetPlayerTryEnd in flight
    int m_iDeferredScore = 0;
    int m_eDeferredTable = 75;              // QorLeaderboardTable value
    int m_iDeferredCarIndex = 0;
    bool m_bDeferredTimeAttack = false;
    bool m_bWeeklyResultsPending = false;   // the end-of-stage menu waits for the weekly post
    static constexpr const char* kWeeklyRetryBox = "LeaderboardESLRetry";

    QorVehicle* m_pGhostCar = nullptr;      // the leaderboard ghost car of the stage
    bool m_bGhostSpawned = false;
    bool m_bLeaderboardGhostReady = false;  // a downloaded ghost waits to run beside the player
    bool m_bWeeklyEventGhost = false;       // watch the downloaded ghost as a replay
    bool m_bWatchReplayStarted = false;     // the race started watching that ghost
    bool m_bUnloadingRaceLevel = false;     // the level being unloaded held a race
    bool m_bFromLeaderboard = false;        // the stage was launched from the leaderboard
    bool m_bPlayAgainstGhost = false;       // the stage is raced against the downloaded ghost alone
    bool m_bWeeklyTry = false;              // the weekly event server granted the try being driven
    QorEvent m_CurrentEvent;                // the weekly challenge's event
    // Developer path without the online boards: a bin replay file (virtual path) whose car
    // runs as the ghost of every run on the stage while set (QorRace.UseGhostFile).
    std::string m_sDebugGhostFile;
    // Developer option (QorRace.AiCars): AI cars started with the player's on every stage
    // loaded while set, each on the next start position; 0 to kMaxAiCars.
    static constexpr int kMaxAiCars = 7;
    int m_iAiCarCount = 0;
    // Player colour the ghost takes; a hot-seat player who beats the ghost hands it his own
    // for the turns after his, so only a load that is no hand-over sets it back to 1.
    int m_iGhostPlayerIndex = 1;
    bool m_bCarInteraction = true;
    int m_iLeaderboardTable = 75;           // QorLeaderboardTable value
    int m_iLeaderboardBoard = 7;            // the special index, 7 for none
    float m_fDamageScale = 1.f;             // multiplier of every impact's damage

    // ---- The racing library's view ----
    void SetSelection(int iRally, int iSpecial, int iTimeOfDay, int iWeather) override
    {
        SetRaceSelection(iRally, iSpecial, iTimeOfDay, iWeather);
    }
    bool GetSelection(int& iRally, int& iSpecial, int& iTimeOfDay, int& iWeather) override;
    void ClearRace() override;
    int GetVehicleCount() override { return m_iNbVehicles; }
    // The first race vehicle of that player index, or null.
    Va2Vehicle* GetVehicleByPlayerIndex(int iPlayerIndex) override;
    int OnVehicleReady(Va2Vehicle* pVehicle, int iPlayerIndex, const Brenmor::Core::TextureResource* pCubeMap) override
    {
        return 0;
    }

    // Fields the front-end, the profile and the level loading read and write.
    unsigned m_iCurrentPlayer = 0;
    std::vector<QorRacePlayer> m_aRacePlayers;
    QorRacePlayer m_DefaultPlayer;
    int m_iRallyIndex = -1;
    int m_iSpecialIndex = -1;
    int m_TimeOfDay = 3;        // QorTimeofDay value, 3 (end) when unset
    int m_Weather = 3;          // QorWeather value, 3 (end) when unset
    int m_ePaceNoteLevel = 0;   // QorPaceNoteLevel value
    int m_GameMode = 0;         // QorGameMode value
    int m_iGhostCarIndex = -1;  // position of the car "Ghost"

protected:
    Va2Race* GetLoadedRace() const override;

private:
    // Loads one factory; false when it fails to load or holds no element.
    template <class T>
    bool LoadFactory(QMUFactory<T>& factory, const char* pPath, const char* pName);
    // Files the teams by championship, into groups and their constructors.
    void SortTeams();
    // Fills the default player from the developer profile and the profile's player name.
    int LoadDefaultPlayer();
    // The level's first active car, kept as player 0's; null when the level places none.
    QorVehicle* AdoptPlacedCar();
    int SpawnNetworkCars(const Brenmor::Game::NetworkManager& network);

    QMUFactory<RallyData> m_RallyFactory;
    std::vector<const RallyData*> m_aRalliesByChampionship[3];
    QMUFactory<ConstructorData> m_ConstructorFactory;
    QMUFactory<CarData> m_CarFactory;
    QMUFactory<TeamData> m_TeamFactory;
    std::vector<TeamGroup> m_aTeamGroups[3];
    std::vector<const TeamData*> m_aTeamsByChampionship[3];
    std::vector<const ConstructorData*> m_aConstructorsByChampionship[3];
    QMUFactory<CarParameter> m_CarParameterFactory;
    QMUFactory<QorCopilotData> m_CopilotFactory;
    QorRace* m_pCurrentRace = nullptr;
    std::array<Brenmor::Graphics::TexturePtr, 5> m_apCountryStickers; // kCountryStickerSuffixes order
};
