#pragma once
// The game's race statistics of one car: the racing library's statistics with the score
// and the driving accumulators of the weekly challenge, and the game's checkpoint rules: a
// checkpoint skipped puts the car back at the last one it validated, and the end line
// finishes only a car that validated every checkpoint. No properties of its own.
#include <string>

#include "runtime/racing/race/Va2VehicleRaceStats.h"

class QorVehicleRaceStats : public Va2VehicleRaceStats {
    QMU_DECLARE_COMPONENT(QorVehicleRaceStats, Va2VehicleRaceStats)

public:
    // Beyond this angle to the course a car points the wrong way (3/4 pi): a car turned
    // across the road in a slide is not yet reversed.
    static constexpr float kReverseAngle = 2.35619449f; // rad
    // Below this forward speed a car that points backwards is parked the wrong way.
    static constexpr float kParkedSpeedKmh = 0.01f;

    QorVehicleRaceStats(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleRaceStats() override;

    // The racing library's set-up, then the game's wrong-way angle.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Wrong way only when the car points backwards and either stands still or also moves
    // against the course: a car spinning, or reversing, down the road is not wrong way.
    void UpdateWrongWay() override;

    // Fresh statistics; of the game's own fields only the ghost-header values are cleared.
    void Reset() override;
    // A checkpoint validated in order is logged with its split and lets the race remember
    // the moment; a checkpoint ahead of the next one respawns the car at its last one.
    void CrossCheckPoint(int iPortalId, int iRaceTime) override;
    // Finishes the car only when every checkpoint is validated (a ghost always finishes);
    // otherwise respawns it at its last checkpoint.
    void CrossEndLine(int iPortalId, int iRaceTime) override;

    // One frame (dt s) of a points-based weekly challenge for this car: the race manager's
    // event rates what the car did, and the stage's HUD shows the points and the score.
    // Nothing without a race manager or a car.
    void UpdateWeeklyScore(float fDeltaSeconds);
    // The start line of a points challenge: the event's start score, no points held from an
    // earlier run, and the car's damage as it is now as the damage points' baseline.
    void StartWeeklyScore(int iStartScore);

    // "m:ss.mmm" of a race time in ms (negative times read as 0).
    static std::string FormatRaceTime(int iTimeMs);

    // Takes over another car's race as it stands (a spectator's followed car swapped for
    // its full model): rank, wrong way, laps, times, distance, checkpoints, finished and
    // abandoned, the place on the racing line, the cars around it and the ghost-header
    // values. Speeds, penalty and the weekly score stay this car's own.
    void CopyFrom(const QorVehicleRaceStats& other);

    int32_t m_iRespawnCount = 0; // respawns of the car this race
    int32_t m_iRestartCount = 0; // restarts from a checkpoint this race
    float m_fScore = 0.f;
    float m_fDamageBaseline = 0.f;
    // Accumulators and their idle timers (s): drift, jump, off-road, damage.
    float m_afAccumulators[4] = {};
    float m_afIdleTimers[4] = {};
    int32_t m_aiGhostHeaderValues[2] = {}; // copied into the ghost header of the player's run

private:
    bool IsGhostVehicle() const;
    // Asks the race to put this car back on race-path entry k.
    void RespawnAt(int iListIndex);
};
