#pragma once
// One AI driver: the manager's record of a car driven through its virtual controller. It
// holds where the car stands on its racing line, the aim point ahead, its driving mode and
// the recovery timers that get a jammed, stuck or reversed car going again.
#include <cstdint>
#include <memory>

#include "platform/math/Vector.h"
#include "runtime/racing/paths/Va2PathProjection.h"
#include "runtime/racing/vehicle/Va2CollisionListener.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

namespace Brenmor::GameServices {
class CatmullSpline;
}
class Va2AISettings;
class Va2AiPid;
class Va2FastPath;
class Va2Vehicle;
class Va2VirtualController;

class Va2AiDriver : public Va2VehicleListener, public Va2CollisionListener {
public:
    enum Mode : int {
        MODE_STOPPED = 0,      // brakes to a stand
        MODE_START = 1,        // flat out for StartModeDelay s, steering untouched
        MODE_RAIL = 2,         // teleported along its line (forced only)
        MODE_RACE = 3,         // follows its racing line
        MODE_ANTI_JAM = 4,     // reverses out of a jam
        MODE_ANTI_REVERSE = 5, // reverses to turn the nose back along the line
    };
    static constexpr int kCollisionRing = 5;

    Va2AiDriver(Va2AISettings* pSettings, bool bDefaultSettings);
    ~Va2AiDriver() override;
    Va2AiDriver(const Va2AiDriver&) = delete;
    Va2AiDriver& operator=(const Va2AiDriver&) = delete;

    // A state change of its own car sends the driver back to mode 0 (start sequence again).
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override;
    // Creates the steering PID and listens to the car's state, control and teleport events.
    virtual void Init();
    virtual void Reset();
    // Recovery timers and rail mode, once a frame after the car was driven. A car held at a
    // stand (mode 0, or run out of its line) counts no recovery: it is not jammed, stuck or
    // turned round, and is never sent back to the road for standing still.
    virtual void UpdateTimers();
    // Deletes the PID and stops listening to the car.
    virtual void Release();
    virtual float GetSteering() const;
    virtual float GetAcceleration() const;
    // A chassis contact: its time goes into the ring; it also ends a reverse manoeuvre.
    void OnCollision() override;

    // Moves the collision listener from the old car's drive to the new one's.
    void SetController(Va2VirtualController* pController);
    Va2VirtualController* GetController() const { return m_pController; }
    Va2Vehicle* GetVehicle() const;

    // The car has reached the end of its open line (within kLineEndMargin of it, or past it):
    // nothing is left to drive, so the manager brings it to a stand and holds it there. A
    // loop has no end; without a line or a valid place on it, false.
    bool HasRunOutOfLine() const;
    static constexpr float kLineEndMargin = 1.f; // m

    // s of look-ahead for the aim point, fixed or growing with speed.
    float GetForecastTime() const;
    // m along the path of the aim point: the projection plus the look-ahead (at least MinForecastDist).
    float GetForecastDistance() const;
    // Puts the aim point and direction at a distance along the line: what
    // spline.GetPosDirAtDistance gives there, the segment found from where the aim lay last.
    void PlaceAim(const Brenmor::GameServices::CatmullSpline& spline, float fDistance);

    Va2AISettings* GetSettings() const { return m_pSettings; }
    bool HasDefaultSettings() const { return m_bDefaultSettings; }
    Va2AiPid* GetPid() const { return m_pPid.get(); }

    // Engine clock in whole milliseconds, as the collision ring stores it.
    static uint32_t NowMs();

    const Va2FastPath* m_pPath = nullptr; // given by the AI path set; null: no line
    Va2PathProjection m_projection;       // the car on its path
    Brenmor::Math::Vector3 m_vAimPoint;
    Brenmor::Math::Vector3 m_vAimDirection{1.f, 0.f, 0.f};
    // Where the manager last placed the aim point on a line: the segment it lay on starts the
    // next frame's search (the aim only moves on a little), and the braking look-ahead, whose
    // first point is usually that very distance, takes the direction found there.
    struct AimOnLine {
        const Brenmor::GameServices::CatmullSpline* pSpline = nullptr; // null: none placed yet
        uint32_t uBuildId = 0;                                        // of that curve
        float fDistance = 0.f;                                        // m along it, as asked
        int iSegment = -1;
        Brenmor::Math::Vector3 direction; // unit, the curve's direction there
    };
    AimOnLine m_aim;
    // Segments of the line where the braking look-ahead found its two points at each of its
    // first steps last frame (-1: none yet). This frame's points lie a little further on, a
    // segment or so from there, while the running walk is several segments behind them. Only
    // where the search starts: the answers are the curve's whatever the start.
    static constexpr int kLookAheadHints = 16;
    int m_aiLookAheadSegments[2][kLookAheadHints] = {
        {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
        {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
    float m_fRailSpeed = 0.f; // m/s
    bool m_bRailRestart = false;
    int m_iMode = MODE_STOPPED;
    int m_iPreviousMode = MODE_STOPPED;
    // Recovery, s; negative jam, big-jam and wrong-way times are reload periods counting up to 0.
    float m_fJamTime = 0.f;
    float m_fAntiJamTimer = 0.f;
    float m_fBigJamTime = 0.f;
    float m_fWrongWayTime = 0.f;
    float m_fAntiReverseTimer = 0.f;
    float m_fBigJamClock = 0.f;
    Brenmor::Math::Vector3 m_vBigJamPosition; // m, sampled at the last big-jam check
    uint32_t m_auCollisionTimes[kCollisionRing] = {}; // ms of the engine clock
    int m_iCollisionIndex = 0;
    float m_fStartTimer = 0.f;      // s left in start mode
    float m_fForcedPedal = 0.f;     // replaces the pedal output while the time is positive
    float m_fForcedPedalTime = 0.f; // s
    int m_iForecastIndex = -1;      // the car's entry in the forecaster; -1: none

private:
    // The cosine of an angle setting (degrees), worked out again only when the setting changes.
    struct SettingCos {
        float fDegrees = 0.f;
        float fCos = 1.f;
        bool bKnown = false;
    };
    static float CosOf(SettingCos& cache, float fDegrees);

    void ClearRecovery();
    void UpdateRail(float fDt);

    Va2VirtualController* m_pController = nullptr;
    Va2AISettings* m_pSettings = nullptr;
    bool m_bDefaultSettings = false;
    std::unique_ptr<Va2AiPid> m_pPid;
    SettingCos m_reverseCos;     // of ReverseDot
    SettingCos m_stopReverseCos; // of StopAntiReverseDot
    Va2Vehicle* m_pListenedVehicle = nullptr; // the car whose events the driver hears
};
