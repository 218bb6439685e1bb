#pragma once
// The score of a points-based weekly challenge, one frame at a time: the score drains every
// second, and drifting, jumping, damaging the car and driving off the road each gather points
// (the event's rates, any sign) while the action lasts. An action idle for more than two
// seconds commits its points into the score. The HUD shows the running points and the score.
#include "game/hud/QorHUDBonusMalus.h"

class QorVehicleRaceStats;
class Va2Vehicle;
struct QorEvent;

// What the car did in the frame, sampled from its simulation.
struct QorWeeklyScoreSample {
    bool bDrifting = false;  // a wheel on the ground and the tyres sliding sideways (> 0.5 rad)
    bool bAirborne = false;  // no wheel on the ground
    bool bOffRoad = false;   // the ground's surface flags hold an off-road bit
    float fDistance = 0.f;   // m covered in the car's last simulation update
    float fFullHealth = 0.f; // sum of the full health of every breakable part
    float fDamage = 0.f;     // full health minus the health left
};

// Where the running points and the score go (the HUD; tests record them).
class QorWeeklyScoreDisplay {
public:
    virtual ~QorWeeklyScoreDisplay() = default;
    virtual void UpdatePoints(float fPoints, QorHudEvent eKind) = 0;
    virtual void CommitPoints(float fScore, bool bBonus, QorHudEvent eKind) = 0;
    virtual void SetScore(float fScore) = 0;
};

// The display that forwards to the stage's HUD (nothing when there is none).
QorWeeklyScoreDisplay& GetHudWeeklyScoreDisplay();

struct QorWeeklyScore {
    static constexpr float kIdleCommitTime = 2.f;       // s an action rests before it counts
    // rad, the four tyres' mean sideways slip from which the car drifts: a car that merely
    // rolls is no drift, one sliding at about 30 degrees to its wheels is.
    static constexpr float kDriftSlipAngle = 0.5f;
    static constexpr unsigned kOffRoadSurfaceBits = 0x1000u | 0x2000000u;
    // Slots of the statistics' accumulators and idle timers.
    enum Slot { SLOT_DRIFT = 0, SLOT_JUMP = 1, SLOT_OFF_ROAD = 2, SLOT_DAMAGE = 3 };

    // The car's frame: ground contact, sideways slip and surface of its drive, the distance
    // of its last frame update, and the health of its breakable parts (all false or 0 for
    // what the car lacks).
    static QorWeeklyScoreSample SampleVehicle(const Va2Vehicle& vehicle);
    // One frame of dt seconds for the statistics; the display may be null.
    static void Update(QorVehicleRaceStats& stats, const QorEvent& event, const QorWeeklyScoreSample& sample,
                       float fDeltaSeconds, QorWeeklyScoreDisplay* pDisplay);
    // Moves one action's points into the score (the display gets the score before them).
    static void Commit(QorVehicleRaceStats& stats, Slot eSlot, QorHudEvent eKind, QorWeeklyScoreDisplay* pDisplay);
};
