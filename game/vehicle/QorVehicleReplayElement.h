#pragma once
// The recorded element of the game car: one track of its chassis pose and body ratios,
// sampled each physics step and replayed by teleporting the drive train there. A ghost is
// this element read from a ghost file into the ghost car, which registers in the replay
// manager's extra list.
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorVehicleReplayable.h"

class QorVehicle;
class Va2CameraMode;

namespace Brenmor::Physics {
class PhysicActor;
}

class QorVehicleReplayElement
    : public QorReplayableElement<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp> {
public:
    // An actor carrying this flag (menu preview cars, debug-loaded cars) is neither
    // recorded nor replayed.
    static constexpr uint32_t kActorFlagNotReplayed = 0x10;
    static constexpr int kPriority = 12; // after the wheels and the HUD, before the car's sound

    explicit QorVehicleReplayElement(QorVehicle& car) : m_car(car) {}

    // Registers under "QorVehicle" (the ghost car in the extra list) with one fresh track
    // whose interpolation knows the car.
    int Start() override;
    void RecordFrame(float fTimeMs) override {}
    void RecordPhysicsStep(float fTimeMs) override;
    void ReplayPhysicsStep(float fTimeMs, float fLengthMs) override;
    // The player's controller falls silent and the car comes to rest while a replay plays;
    // both come back as they were afterwards.
    void OnStartReplay() override;
    void OnStopReplay() override;
    int GetPriority() override { return kPriority; }

    // The sample the car would record now (its chassis pose and body ratios).
    QorVehicleReplayable MakeSample() const;
    // Set by OnStartReplay until the first replayed step that finds the followed car's camera mode.
    bool IsFirstReplayStep() const { return m_bFirstReplayStep; }

private:
    bool IsSkipped() const;
    Brenmor::Physics::PhysicActor* Chassis() const;
    // Follows the camera of this car onto the pose just replayed; the first step after the
    // replay starts also resets that camera's mode, so it does not swing in from the live car.
    void UpdateFollowingCamera();
    // Recomputes the game chase mode's car-mounted view from the chassis pose just replayed
    // (other modes place themselves).
    void RecomputeCarView(Va2CameraMode& mode);
    // The breakable parts are repaired and their damage switched off for the replay (the
    // recording shows them), and switched back on after it.
    void RepairAndSetBreakableDamage(bool bEnabled);

    QorVehicle& m_car;                // owns this element
    bool m_bFirstReplayStep = false;
    bool m_bControlWasEnabled = true; // the human controller's state before the replay
};
