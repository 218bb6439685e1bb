#pragma once
// The HUD's recorded element: one track of the dashboard values the HUD shows (speed,
// engine speed, gear), a sample per recorded frame, given back to the HUD during a replay
// so the speedometer and tachometer show the run again. Its block sits between the
// wheels' and the car body's in a replay file.
#include "game/hud/QorHUDReplayable.h"
#include "game/replay/QorReplayableElement.h"

#include <cstdint>

class QorHUD;

class QorHUDReplayableElement : public QorReplayableElement<QorHUDReplayable> {
public:
    static constexpr int kPriority = 11;
    // An actor carrying this flag is neither recorded nor replayed.
    static constexpr uint32_t kActorFlagNotReplayed = 0x10;
    // The rally school keeps no replay of the HUD.
    static constexpr const char* kUnrecordedLevel = "ALL_RALLYSCHOOL";

    explicit QorHUDReplayableElement(QorHUD& hud) : m_hud(hud) {}

    // Registers under the HUD's type name with one track (not in the rally school); a
    // registration failure is returned.
    int Start() override;
    // Adds the HUD's current dashboard values at fTimeMs.
    void RecordFrame(float fTimeMs) override;
    // Gives the HUD the values at fTimeMs: the gear of the point at or before it, the speed
    // and engine speed blended between the points around it (the engine speed never below 0).
    void ReplayFrame(float fTimeMs, float fLengthMs) override;
    int GetPriority() override { return kPriority; }

    // The sample the HUD would record now.
    QorHUDReplayable MakeSample() const;

private:
    bool IsSkipped() const;

    QorHUD& m_hud; // owns this element
};
