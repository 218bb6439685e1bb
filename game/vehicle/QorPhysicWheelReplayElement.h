#pragma once
// The recorded element of a game wheel: one track of its visual placement, sampled each
// physics step and shown in its place during a replay. Sorted after the car body, the
// four wheels in wheel order (front left first).
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorPhysicWheelReplayable.h"

class QorPhysicWheel;

class QorPhysicWheelReplayElement
    : public QorReplayableElement<QorPhysicWheelReplayable, QorPhysicWheelReplayable::QorPhysicWheelReplayableInterp> {
public:
    // An actor carrying this flag is neither recorded nor replayed.
    static constexpr uint32_t kActorFlagNotReplayed = 0x10;

    explicit QorPhysicWheelReplayElement(QorPhysicWheel& wheel) : m_wheel(wheel) {}

    // Registers under the wheel's type name with one track.
    int Start() override;
    void RecordFrame(float fTimeMs) override {}
    void RecordPhysicsStep(float fTimeMs) override;
    void ReplayPhysicsStep(float fTimeMs, float fLengthMs) override;
    void OnStartReplay() override { m_bReplaying = true; }
    void OnStopReplay() override { m_bReplaying = false; }
    int GetPriority() override;

    // The sample the wheel would record now.
    QorPhysicWheelReplayable MakeSample() const;
    bool IsReplaying() const { return m_bReplaying; }

private:
    bool IsSkipped() const;

    QorPhysicWheel& m_wheel; // owns this element
    bool m_bReplaying = false; // between OnStartReplay and OnStopReplay
};
