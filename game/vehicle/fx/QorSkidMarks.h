#pragma once
// Skid marks of one wheel of the game's car, recorded and replayed. Same properties as
// Va2SkidMarks. While a run is recorded each frame's inputs (the car's speed and drive input,
// the slips, the wheel's contact point and normal) go on one track; while a replay plays they
// are fed back, so the same marks are laid again by the same rules. The ghost car's wheels
// lay marks from their own wheel data and record nothing. All four wheels register under
// one name; their priorities (2 + the wheel's index) keep them apart in the replay file.
#include <cstdint>

#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/fx/QorSkidMarksReplayable.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"

class QorVehicle;

class QorSkidMarks : public Va2SkidMarks, public QorReplayableElement<QorSkidMarksReplayable> {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorSkidMarks)

public:
    using Element = QorReplayableElement<QorSkidMarksReplayable>;
    static constexpr const char* kElementName = "QorSkidMarks";
    static constexpr uint32_t kActorFlagNotReplayed = 0x10; // actors taken out of play

    QorSkidMarks(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // The base start (pool, settings), then the car (0x10000 without a parent or a game car
    // on it), the recorded element unless the car is a ghost, and the wheel's index.
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Skipped while a replay plays: the replayed inputs stay in place.
    void UpdateWheelData() override;
    // A teleport breaks the strip, except while a replay plays (the replay carries the strip).
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override;

    // Recorded element: one track of QorSkidMarksReplayable, one point per frame sample.
    int Start() override;
    using Element::Stop;
    void RecordFrame(float fTimeMs) override;
    void ReplayFrame(float fTimeMs, float fLengthMs) override;
    int GetPriority() override { return 2 + m_iWheelIndex; }

    // The record of the current inputs.
    QorSkidMarksReplayable MakeSample() const;
    // Writes a sampled record back into the inputs (the normal normalised).
    void ApplySample(const QorSkidMarksReplayable& r);

    QorVehicle* m_pCar = nullptr; // found on the parent actor at start
    int32_t m_iWheelIndex = -1;   // 0 FL, 1 FR, 2 RL, 3 RR; -1 not set

private:
    bool IsReplaying() const;
    bool IsSkipped() const;
};
