#pragma once
// The race of a stage: one per stage level, on an actor of its own. Holds the race
// definition the level stores (laps, checkpoints, race path, music), the statistics of the
// race cars, the race state machine (pre-start, countdown, racing, finished), the race
// clock, the live ranking and the countdown sounds, and hears the crossings the portals
// report. The game's race derives from it.
#include <cstdint>

#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2Vehicle;
class Va2VehicleRaceStats;
class Va2StartPos;
class Va2RacePath;
class Va2MultiPath;
class Va2CatchUp;

class Va2Race : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2Race, Brenmor::GameServices::Component)

public:
    // Race states; the game's race adds 5 (replay).
    enum RaceState : int {
        STATE_NONE = 0,
        STATE_PRESTART = 1,
        STATE_COUNTDOWN = 2,
        STATE_RACING = 3,
        STATE_FINISHED = 4,
    };
    static constexpr int kMaxVehicles = 16;
    static constexpr int kMaxStartPositions = 16;
    static constexpr float kPreStartDelay = 7.5f;         // s before the countdown may start
    static constexpr float kPreStartDelayConfigIA = 0.1f; // s with the editor's AI set-up option
    static constexpr float kCountdownTime = 3.f;          // s from the countdown to the start
    static constexpr float kAfterStartTime = 1.f;         // s of the timer once racing
    static constexpr int kStepMs = 10;                    // ms of race time per physics step

    Va2Race(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2Race() override;

    // The race of the stage being played: set when a race starts outside edit mode, cleared
    // when it stops or goes away; null outside races.
    static Va2Race* GetCurrent() { return s_pCurrent; }

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // 0x10000 (logged) without a race path or a starting grid; the race is current and
    // reset to its pre-start state either way.
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // One physics step of race time while racing.
    int AfterPhysicsStep(Brenmor::Game::GameContext& context) override;

    // Own operations, in this order; the game's race overrides several.
    virtual void PlayMusic();
    // 0 the count beep, 1 the start signal.
    virtual void PlayCountdownSound(int iIndex);
    // Pre-start to countdown (3 s, one beep now).
    virtual void StartCountdown();
    virtual void ShowResults() {}
    // Back to pre-start: every car on the grid, held, with fresh statistics.
    virtual bool Reset();
    // Countdown to racing: the cars are let go and the start signal plays.
    virtual void StartRacing();
    virtual void EndRace();
    virtual int OnNetworkVehiclesFinished() { return 0; }
    virtual bool IsRacing() { return m_iState == STATE_RACING; }
    virtual void OnLocalVehicleFinished(Va2Vehicle* pVehicle) { m_bEndOfRace = true; }
    virtual void OnStartLineCrossed(Va2VehicleRaceStats* pStats, bool bReverse, int iTimeMs);
    virtual void OnEndLineCrossed(Va2VehicleRaceStats* pStats, int iPortalId, int iTimeMs);
    virtual void OnCheckPointCrossed(Va2VehicleRaceStats* pStats, int iPortalId, int iTimeMs);

    // Sorts the cars by race order and gives each its rank and neighbours (racing only);
    // ends the race when a local car finished.
    void UpdateRanking();
    // Race order of two cars, negative when a comes first: a car whose engine lives before
    // one whose engine died, a car that is out last, finished before unfinished, finished
    // cars in their earlier order, then the shorter distance left.
    int CompareRaceStats(const Va2VehicleRaceStats* pA, const Va2VehicleRaceStats* pB) const;
    // Metres the car still has to drive to the finish: the laps not counted yet on the
    // multi-path plus what is left of the current one.
    float GetRemainingDistance(const Va2VehicleRaceStats& stats) const;

    // The start positions under the grid actor's children, in child order, at most 16,
    // ordered by "Id" (of equal Ids the one found later comes first).
    void CollectStartPositions(Brenmor::GameServices::Actor& grid);
    int GetStartPositionCount() const { return m_iStartPositionCount; }
    Va2StartPos* GetStartPosition(int i) const
    {
        return i >= 0 && i < m_iStartPositionCount ? m_apStartPositions[i] : nullptr;
    }

    // The HUD's countdown element runs the countdown and may replace its length.
    void SetCountdownRunning(bool bRunning) { m_bCountdownRunning = bRunning; }
    bool IsCountdownRunning() const { return m_bCountdownRunning; }
    void SetTimer(float fSeconds) { m_fTimer = fSeconds; }
    float GetTimer() const { return m_fTimer; }
    void SetPreStartDelay(float fSeconds) { m_fPreStartDelay = fSeconds; }
    float GetPreStartDelay() const { return m_fPreStartDelay; }

    int GetState() const { return m_iState; }
    int GetNbLaps() const { return m_iNbLaps; }
    int GetNbCheckPoints() const { return m_iNbCheckPoints; }
    bool IsEditorConfigIA() const { return m_bEditorConfigIA; }
    int GetRaceTime() const { return m_iRaceTime; }
    int GetVehicleCount() const { return m_iVehicleCount; }
    bool IsEndOfRace() const { return m_bEndOfRace; }
    // A car's statistics handed to another component (a spectator's followed car swapped
    // for its full model): the registered and the ranked slot whose statistics belong to
    // the vehicle take pStats. Nothing when the vehicle holds no slot.
    void ReplaceVehicleRaceStats(const Va2Vehicle* pVehicle, Va2VehicleRaceStats* pStats);
    Va2VehicleRaceStats* GetRankedStats(int i) const { return i >= 0 && i < kMaxVehicles ? m_apRankedStats[i] : nullptr; }
    Va2VehicleRaceStats* GetRegisteredStats(int i) const
    {
        return i >= 0 && i < kMaxVehicles ? m_apRegisteredStats[i] : nullptr;
    }
    Va2Vehicle* GetVehicleBySlot(int iSlot) const
    {
        return iSlot >= 0 && iSlot < kMaxVehicles ? m_apVehiclesBySlot[iSlot] : nullptr;
    }
    Va2RacePath* GetRacePath() const { return m_pRacePath; }
    Va2MultiPath* GetMultiPath() const { return m_pMultiPath; }
    uint32_t GetMusicChannel() const { return m_uMusicChannel; }
    // The bank-sound resources of the count beep (0) and the start signal (1); -1: none.
    int GetCountdownSound(int iIndex) const { return iIndex == 0 || iIndex == 1 ? m_aiCountdownSounds[iIndex] : -1; }

    // Reflected properties (the level's race definition).
    int m_iNbLaps = 0;                                   // 0 for a point-to-point stage
    int m_iNbCheckPoints = 0;                            // per lap; the race path's count replaces it at reset
    Brenmor::GameServices::EntityProperty m_path;       // the race's Va2RacePath
    Brenmor::Core::ResourceIdWrapper m_music;            // music streamed from the start of the race
    float m_fMusicGain = 1.f;                            // volume of the music, 0..1
    bool m_bEditorPlayAlone = false;                     // editor test options; false outside the editor
    bool m_bEditorConfigIA = false;
    bool m_bEditorNoReverse = false;

protected:
    // The race path the "Path" property names, or null.
    Va2RacePath* ResolveRacePath() const;

    // Run-time state.
    int m_iState = STATE_NONE;
    float m_fTimer = 0.f;                                // s, of the current state
    float m_fPreStartDelay = kPreStartDelay;             // s
    bool m_bCountdownRunning = false;                    // set by the HUD's countdown
    int m_iRaceTime = 0;                                 // ms of race time
    int m_iStepCounter = 0;                              // physics steps of 10 ms while racing
    Va2VehicleRaceStats* m_apRegisteredStats[kMaxVehicles] = {};
    Va2VehicleRaceStats* m_apRankedStats[kMaxVehicles] = {};
    int m_iVehicleCount = 0;
    Va2Vehicle* m_apVehiclesBySlot[kMaxVehicles] = {};
    bool m_bEndOfRace = false;
    Va2StartPos* m_apStartPositions[kMaxStartPositions] = {};
    int m_iStartPositionCount = 0;
    Va2RacePath* m_pRacePath = nullptr;                  // links the level owns
    Va2MultiPath* m_pMultiPath = nullptr;
    Va2CatchUp* m_pCatchUp = nullptr;
    int m_aiCountdownSounds[2] = {-1, -1};               // bank sounds: count beep, start signal
    uint32_t m_uCountdownSoundHandle = 0;                // the countdown sound playing, 0: none
    uint32_t m_uMusicStream = 0;                         // the prepared music stream, 0: none
    uint32_t m_uMusicChannel = 0;                        // its playing channel, 0: none
    bool m_bMusicPending = false;                        // started paused, resumed by Manage

private:
    // What the race order of one car is decided on, read once per ranking rather than once per
    // comparison (a car's vehicle is a component lookup).
    struct RankKey {
        Va2VehicleRaceStats* pStats = nullptr;
        Va2Vehicle* pVehicle = nullptr;
        bool bAlive = true;
        bool bOut = false;
        bool bFinished = false;
        int iRank = 0;
        float fRemaining = 0.f;
        int iRegistered = 0; // place in the registered list: the order of cars the race cannot tell apart
    };
    RankKey MakeRankKey(Va2VehicleRaceStats* pStats, bool bNetwork) const;
    // As CompareRaceStats, on the keys.
    static int CompareRankKeys(const RankKey& a, const RankKey& b);

    static Va2Race* s_pCurrent;
};
