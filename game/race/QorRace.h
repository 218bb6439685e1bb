#pragma once
// The game's race of a stage: the racing library's race with the game's side of every
// race state (recording and replay, the ghost, the respawn of cars that ask for it), the
// game's checkpoint rules (a skipped checkpoint puts the car back at its last one, the
// restart from the last checkpoint limited by the difficulty) and the editor's checkpoint
// generation.
#include "game/replay/QorReplayCheck.h"
#include "platform/math/Matrix34.h"
#include "runtime/racing/race/Va2Race.h"

#include <array>
#include <memory>
#include <vector>

struct SpecialData;
struct QorCareerCarState;
class QorVehicleMuzzle;
class QorVehicleRaceStats;
class QorEndStageMenu;
class QorRaceEndMusic;
class QorPauseMenu;
class QorPauseOptionsMenu;
class QorReplayMenu;
class QorSpectatorMenu;
class QorStageInfoMenu;

class QorRace : public Va2Race {
    QMU_DECLARE_COMPONENT(QorRace, Va2Race)

public:
    // The game's state after the finish while the recorded run plays back.
    static constexpr int STATE_REPLAY = 5;
    // Checkpoint restarts a race allows on MEDIUM and on HARD (EASY: unlimited, EXPERT: none).
    static constexpr int kMediumCheckpointRestarts = 5;
    static constexpr int kHardCheckpointRestarts = 1;
    static constexpr float kReverseTimeBeforeRespawn = 5.f; // s

    QorRace(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRace() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Sets the level's clock to the selected time of day and weather (what the cars' lamps
    // follow), then the base race's start.
    int Start(Brenmor::Game::GameContext& context) override;
    // The base race's frame, then the entry actions of a state just entered and the work of
    // the current state.
    int Manage(Brenmor::Game::GameContext& context) override;
    // Stops the race sounds and gives the buses their volumes back (also at level unload).
    int Stop(Brenmor::Game::GameContext& context) override;
    void StartCountdown() override;
    // Moving cars stopped, the base reset, the replay manager restarted and the checkpoint
    // restarts given back.
    bool Reset() override;
    // The end of the stage (a finish or a give-up): finished state, the result in the race
    // player entry, the best score, progress, leaderboard score and ghost kept, the race-end
    // analytics event, the recording stopped; then the results unless the end camera runs.
    void EndRace() override;
    // The results screen of the game mode, then the profile is saved.
    void ShowResults() override;

    // Set by the replay manager while its replay of this race plays.
    void SetInReplay(bool bInReplay) { m_bReplayViewing = bInReplay; }
    bool IsInReplay() const { return m_bReplayViewing; }

    // The exhaust flames under a car actor: its children depth first (a child, then that
    // child's own children, before the next child); the actor's own components are not
    // looked at.
    static void CollectVehicleMuzzles(Brenmor::GameServices::Actor& actor, std::vector<QorVehicleMuzzle*>& muzzles);
    // No race car shows an exhaust flame (nor flashes one still pending).
    void HideExhaustFlames();
    // Every race car with a vehicle simulation holds its handbrake fully on.
    void SetHandbrake(float fPull); // 0 released .. 1 fully pulled, on every race car
    // Every race car as new: no body damage, every breakable part back in place.
    void RepairCars();
    // The player's car as it was on the start line of this run and at the last validated
    // checkpoint (or the start line before the first); null before the start line.
    const QorCareerCarState* GetStartCarState() const { return m_pStartCarState.get(); }
    const QorCareerCarState* GetCheckpointCarState() const { return m_pCheckpointCarState.get(); }

    // Editor action ("Generate Checkpoints"): on a race that holds only its start and end
    // lines (as its race path's list and as its two children), numbers them and creates
    // "NbCheckPoints" checkpoints as children, evenly spaced between them on the racing line.
    void RebuildCheckPoints();
    static constexpr const char* kCheckPointArchetype = "ARCHETYPES:/GAMEPLAY/CHECKPOINT.PPF";

    // The local player's statistics: registered slot 0 (online: the current player's slot);
    // null when the slot is empty or not the game's statistics.
    QorVehicleRaceStats* GetLocalPlayerRaceStats() const;

    // Respawns each registered car that raised its respawn request (racing, either respawn
    // property on, not a network car), once a reference to respawn at exists.
    void HandleRespawnRequests();
    // Remembers where the race stands at the last validated checkpoint (and at the start).
    void OnCheckPointValidated();
    // Puts registered car i back on the portal of race-path entry k (entry v is the last
    // checkpoint a car with v validated checkpoints passed, the start line for v = 0).
    void RespawnToCheckPoint(int iVehicleIndex, int iListIndex);
    // Whether the player may go back to the last validated checkpoint now.
    virtual bool CanRestartFromCheckpoint() const;
    // Checkpoint restarts left: -1 unlimited.
    int GetRemainingRestarts() const;
    // Goes back to the last validated checkpoint: the clock, the penalty and the recording
    // return to that moment and the player's car is put on the checkpoint.
    virtual void RestartFromCheckpoint();
    // Puts the player's car on race-path entry k (0: the start pose) and delivers that
    // portal's crossing again.
    void JumpToCheckpoint(int iListIndex);
    // The first registered car with a human controller goes to the pose, at rest.
    void TeleportHumanCar(const Brenmor::Math::Matrix34& pose);
    // Every registered car that moves is brought to rest.
    void StopMovingCars();
    void SetHumanControlsEnabled(bool bEnabled);
    // On the start line: the race manager's ghost car takes the track of its developer ghost
    // file (QorRaceManager::m_sDebugGhostFile) when it has one.
    void LoadDebugGhost();
    // Holds every race car (stopped, in neutral, no automatic box) or lets them go again (the
    // automatic box as the car is set up, from neutral). bHold also locks the simulation's held
    // controls, which our drive does not have.
    void SetCarsStopped(bool bStopped, bool bHold);

    // Replay after the finish: state 5, the replay menu open and the replay manager plays the
    // recording back; 0, or 0x10000 (logged) when no replay is available.
    int Generic_Replay();
    // Outside network games, the replay manager idle with a recording long enough to watch.
    bool CanShowReplay() const;
    // Back to the finished state and the mode's results; a replay still playing is put on its
    // end and stopped.
    void Generic_ExitReplay();
    // The replay from its start again (replay menu).
    void RestartReplay();
    // The stage from its start line again: recording or replay stopped, the menus closed and
    // the engine's level restart asked for.
    void Generic_Restart();
    // In a career or season: the start line's car (taken when the stage started) goes back on
    // the local car and into the record's car state, so the next try starts with it rather
    // than with the car the results took. Nothing elsewhere or without that car.
    void RestoreStartLineCar();
    // The pause menu's restart: the analytics event of a restart, then Generic_Restart.
    void ConfirmRestart();
    // Whether the stage may be restarted in this mode.
    bool CanRestart() const;
    // Stage restarts left: -1 unlimited, 0 none.
    int GetRemainingStageRestarts() const;
    // The end-of-stage menu's continue in career and season.
    void ContinueCareer();
    // Posts the race-end analytics event of the choice (a QorRaceEndChoice value).
    void PostRaceEndAnalytics(int eChoice);
    // The hot-seat results' continue: the next player, or the main level after the last.
    void HotSeatContinue();
    // Hot seat: whether the player just finished beat the ghost; the ghost is then rebuilt
    // from this run.
    bool CheckHotSeatBeatGhost();
    // Achievement of a stage finished on other tyres than the special allows.
    void CheckTyreAchievement();
    // The HUD's ranking board as the results of a hot-seat turn (continue, restart, replay)
    // or of an online race (leave the session), bound and opened; nothing without a HUD.
    void OpenRankingBoard();
    // The online results' way out: the main-menu prompt, then the main level.
    void AskLeaveOnline();
    // The network results' continue: the board's bindings go and the session is told the
    // player has seen the results (it then takes everyone back to the lobby).
    void NetworkResultsContinue();
    static constexpr uint32_t kInputReplayMode = 9;   // menu input of the replay after the results
    static constexpr uint32_t kInputLeaveOnline = 39; // menu input leaving an online session

    // The race's menus (built with the race; the pause menu is also the GUI manager's).
    QorEndStageMenu* GetEndStageMenu() const { return m_pEndStageMenu.get(); }
    QorPauseMenu* GetPauseMenu() const { return m_pPauseMenu.get(); }
    QorPauseOptionsMenu* GetPauseOptionsMenu() const { return m_pPauseOptionsMenu.get(); }
    QorReplayMenu* GetReplayMenu() const { return m_pReplayMenu.get(); }
    QorStageInfoMenu* GetStageInfoMenu() const { return m_pStageInfoMenu.get(); }
    QorSpectatorMenu* GetSpectatorMenu() const { return m_pSpectatorMenu.get(); }

    int GetCheckpointRestartsUsed() const { return m_iCheckpointRestarts; }
    int GetTries() const { return m_iTries; }
    // The choice of the last EndRace (a QorRaceEndChoice value), -1 before one.
    int GetLastEndChoice() const { return m_eLastEndChoice; }
    const Brenmor::Math::Matrix34& GetStartPose() const { return m_mStartPose; }

    // Reflected properties.
    bool m_bReverseRespawnEnable = true;            // respawn a car driving the wrong way
    bool m_bDistanceRespawnEnable = true;           // respawn a car too far from its racing line
    float m_fReverseAngle = 1.5707964f;             // rad, stored with the level; the cars keep their own angle
    float m_fReverseTimeBeforeDisplay = 0.f;        // s driving reversed before the warning shows
    float m_fReverseTimeBeforeRespawn = 0.f;        // s driving reversed before the respawn
    float m_fSplineSquareDistanceRespawn = 15.f;    // m, added to a car's allowance before squaring

protected:
    // The profile's difficulty (a QorParLevel value).
    virtual int GetParLevel() const;
    void OnEnterState(int iState);
    void ManageState(int iState);
    // On the start line, each registered car's mechanical wear: the career's saved wear for
    // the local player's career car, new parts for every other car.
    void GiveStartLineWear();

    // Builds the race's menus; the first failing status.
    int CreateMenus();
    // The start line of a run: the screen fades in from black, the cars wait at rest with
    // their handbrakes on, repaired, without flames, and the car's state is remembered.
    void EnterPreStart();
    // Watch-replay mode: the downloaded ghost played as the race's replay, once. A ghost that
    // cannot be played is refused: the player goes back to the menus he came from (the
    // leaderboards tell him why) instead of waiting on the stage card. 0.
    int ManageWatchReplay();
    // On the start line of a race against a downloaded ghost: its run goes into the ghost car.
    // One that cannot be raced is refused before the start: the player is told, the ghost car
    // leaves the stage and no time of it reaches the results.
    void LoadDownloadedGhost();
    // Where a downloaded ghost or a replay file may put the car on this stage: the extent of
    // the stage's route and the local car's place on the start line.
    QorStageArea GetGhostStageArea() const;
    // The local car's actor, or null.
    Brenmor::GameServices::Actor* GetLocalCarActor() const;
    // The results of each kind (QorRaceEnd.cpp).
    void ShowDefaultResults();
    void ShowCareerResults();
    void ShowHotSeatResults();
    void ShowOnlineResults();
public:
    // The results of an online race are on screen (the race's counts are made then).
    bool AreOnlineResultsOpened() const { return m_bOnlineResultsOpened; }
    // Every result of a network race is in and its results screen came up.
    bool AreNetworkResultsShown() const { return m_bNetworkResultsShown; }
    // Whether a stage finished on this tyre earns the achievement of tyres the special does
    // not allow; no tyre chosen never does.
    static bool IsTyreRefused(const SpecialData& special, uint8_t uTyreType);
protected:
    void RefreshOnlineResults();
    void ShowNetworkResultsScreen();
    // Saves what the player achieved on a stage loaded through the race selection.
    void SaveStageAchievements(bool bAbandoned);
    // Switches to the slow-motion end camera when the local car ended the race.
    void EnterEndCamera();
    // The end of the race's music and bus fade: the slow-motion music faded out and stopped,
    // the win or lose piece stopped, and (leaving the finished state) the buses' volumes back.
    void StopRaceSounds();
    // The finished state keeps the buses' volumes, then fades them out over 2 s.
    void SaveBusVolumes();
    void FadeBusVolumes(float fSeconds);

    std::unique_ptr<QorEndStageMenu> m_pEndStageMenu;
    std::unique_ptr<QorPauseMenu> m_pPauseMenu;
    std::unique_ptr<QorPauseOptionsMenu> m_pPauseOptionsMenu;
    std::unique_ptr<QorReplayMenu> m_pReplayMenu;
    std::unique_ptr<QorStageInfoMenu> m_pStageInfoMenu;
    std::unique_ptr<QorSpectatorMenu> m_pSpectatorMenu;
    int m_iPreviousState = STATE_NONE; // race state of the previous frame
    bool m_bReplayViewing = false;     // set while the replay plays
    static constexpr const char* kSlowMotionMusic = "DATA:/Sounds/Music/SlowMotion.PAF";
    static constexpr const char* kFadedBuses[3] = {"AMBIENCES", "VEHICLE", "VOICE"};
    std::array<float, 3> m_afSavedBusVolumes{1.f, 1.f, 1.f}; // 0..1, as the finished state found them
    float m_fSlowMotionElapsed = 0.f;  // s of the finished state's bus fade
    uint32_t m_uSlowMotionStream = 0;  // prepared at init
    uint32_t m_uSlowMotionChannel = 0; // playing, 0 for none
    std::unique_ptr<QorRaceEndMusic> m_pEndMusic;
    int m_iCheckpointRestarts = 0;
    int m_iSavedPenalty = 0;           // ms, at the last validated checkpoint
    int m_iSavedStepCounter = 0;       // race steps at the last validated checkpoint
    int m_iTries = 0;                  // countdowns started since the level loaded
    bool m_bOnlineResultsShown = false;
    bool m_bNetworkResultsShown = false;
    bool m_bOnlineResultsOpened = false; // the online results (and their counts) came up
    int m_eLastEndChoice = -1;         // QorRaceEndChoice value of the last EndRace
    Brenmor::Math::Matrix34 m_mStartPose;          // the player's car when racing began
    std::unique_ptr<QorCareerCarState> m_pStartCarState;      // the player's car on the start line
    std::unique_ptr<QorCareerCarState> m_pCheckpointCarState; // the player's car at the last checkpoint
    Brenmor::Math::Matrix34 m_mCheckpointJumpPose; // the last checkpoint jumped to
};
