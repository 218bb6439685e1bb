#pragma once
// The race of a stage: one per stage level, on an actor of its own. Holds the race
// definition the level stores (laps, checkpoints, race path, music), the statistics of the
// race cars, the race state machine and the race clock. The game's race derives from it.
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
    static constexpr float kPreStartDelay = 7.5f;       // s before the countdown may start
    static constexpr float kPreStartDelayConfigIA = 0.1f; // s with the editor's AI set-up option

    Va2Race(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2Race() override;

    // The race of the stage being played: set when a race starts outside edit mode, cleared
    // when it stops or goes away; null outside races.
    static Va2Race* GetCurrent() { return s_pCurrent; }

    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // Own operations, in this order; the game's race overrides several.
    virtual void PlayMusic() {}
    virtual void PlayCountdownSound(int iIndex) {}
    virtual void StartCountdown() {}
    virtual void ShowResults() {}
    virtual bool Reset() { return true; }
    virtual void StartRacing() {}
    virtual void EndRace() {}
    virtual int OnNetworkVehiclesFinished() { return 0; }
    virtual bool IsRacing() { return m_iState == STATE_RACING; }
    virtual void OnLocalVehicleFinished(Va2Vehicle* pVehicle) { m_bEndOfRace = true; }
    virtual void OnStartLineCrossed(Va2VehicleRaceStats* pStats, bool bReverse, int iTimeMs) {}
    virtual void OnEndLineCrossed(Va2VehicleRaceStats* pStats, int iPortalId, int iTimeMs) {}
    virtual void OnCheckPointCrossed(Va2VehicleRaceStats* pStats, int iPortalId, int iTimeMs) {}

    int GetState() const { return m_iState; }
    int GetNbLaps() const { return m_iNbLaps; }
    int GetNbCheckPoints() const { return m_iNbCheckPoints; }
    bool IsEditorConfigIA() const { return m_bEditorConfigIA; }
    int GetRaceTime() const { return m_iRaceTime; }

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
    int m_iCountdownSoundHandle = -1;
    int m_iMusicHandle = -1;
    bool m_bMusicPending = false;

private:
    static Va2Race* s_pCurrent;
};
