#pragma once
// The car sound's recorded element: one track of the sound feed's audio values, a sample
// per recorded frame, given back to the feed during a replay so the replayed car sounds as
// it did; it also bends the vehicle sounds to the replay speed (slower and quieter in slow
// motion, faster and quieter when fast-forwarding, silent while paused).
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorVehicleSndReplayable.h"

#include <cstdint>

class QorVehicleSnd;

class QorVehicleSndReplayElement : public QorReplayableElement<QorVehicleSndReplayable> {
public:
    static constexpr int kPriority = 13;
    // An actor carrying this flag is neither recorded nor replayed.
    static constexpr uint32_t kActorFlagNotReplayed = 0x10;
    static constexpr const char* kBusName = "VEHICLE";
    static constexpr int kVehiclePlaybackGroup = 1;

    explicit QorVehicleSndReplayElement(QorVehicleSnd& sound) : m_sound(sound) {}

    // Registers under the sound's type name with one empty track; not on the ghost car.
    int Start() override;
    // Adds the feed's current values and the car's gear at fTimeMs.
    void RecordFrame(float fTimeMs) override;
    // Gives the feed the values at fTimeMs, then follows the replay speed.
    void ReplayFrame(float fTimeMs, float fLengthMs) override;
    int GetPriority() override { return kPriority; }

    // The sample the sound would record now.
    QorVehicleSndReplayable MakeSample() const;
    // Writes the recorded state at fTimeMs into the feed: the eleven values blended, the hits
    // and the gear of the point at or before the time, a gear change raising its flag.
    void RestoreState(float fTimeMs, float fLengthMs);
    // The bus and playback rate for replay speed s after speed e (the one before the last
    // change): a pause silences the bus, leaving it gives the profile's volume back.
    static void ApplyReplaySpeed(float s, float e);
    // Vehicle sounds at a playback rate d > 0: rate d, volume halved below 1, divided by d
    // above. Nothing without an audio driver or a race being played.
    static void SetReplaySpeedAudio(float d);
    // The playback rate a replay speed gives: 1 at 1, slowed towards 0.5, sped up by a quarter
    // of the excess.
    static float PlaybackRateForSpeed(float s);

    // The gear of the last replayed frame; negative before the first.
    int32_t m_iLastReplayedGear = -1;

private:
    bool IsSkipped() const;

    QorVehicleSnd& m_sound; // owns this element
};
