#pragma once
// One recorded sample of a car's sound: the eleven audio values of the sound feed as binary16
// halves, the suspension end-stop hits of that frame and the gear. 26 bytes in memory (the
// last one is padding, never stored); file form: the eleven halves (22), the hits as two
// little-endian bytes (2), the gear (1).
#include "platform/files/VirtualFile.h"
#include "platform/math/Half.h"

#include <cstdint>

struct Va2VehicleSoundValues;

struct QorVehicleSndReplayable {
    static constexpr int kFailure = 0x10000;
    static constexpr int kValueCount = 11;
    // The largest finite half: louder values are recorded as this rather than as infinity,
    // which a replay file may not hold.
    static constexpr float kLargestHalf = 65504.f;
    // The values in record and file order.
    enum Value : int {
        LONG_SLIP = 0,
        LATERAL_SLIP,
        ROLLING_SPEED,
        WHEEL_LOAD,
        ENGINE_SPEED,
        ENGINE_LOAD,
        TRANSMISSION_SPEED,
        TRANSMISSION_TORQUE,
        BRAKE_INTENSITY,
        TURBO_SPEED,
        DUMP_VALVE_FLOW,
    };

    Brenmor::Math::Half m_ahValues[kValueCount] = {}; // binary16, in Value order
    int16_t m_iSuspensionHits = 0;                    // end-stop hits counted in the frame
    uint8_t m_uGear = 0;                              // 0 reverse, 1 neutral, n + 1 the nth gear
    uint8_t m_uUnused = 0;                            // padding; neither written nor read

    // The feed's values as a record: each cut to the half at or towards zero from it (within
    // +-65504, not a number as 0); the hits held within int16, the gear's low byte.
    static QorVehicleSndReplayable Make(const Va2VehicleSoundValues& values, int iGear);
    // Writes the eleven values back into the feed's values as floats.
    void ApplyTo(Va2VehicleSoundValues& values) const;

    float Get(Value e) const { return Brenmor::Math::HalfToFloat(m_ahValues[e]); }
    void Set(Value e, float f);

    // The default interpolation blends the eleven values; the hits and the gear are the left
    // operand's (the replay takes them from the recorded point instead).
    QorVehicleSndReplayable operator+(const QorVehicleSndReplayable& o) const;
    QorVehicleSndReplayable operator-(const QorVehicleSndReplayable& o) const;
    QorVehicleSndReplayable operator*(float f) const;
    bool operator==(const QorVehicleSndReplayable& o) const;

    // A record cut short, or holding a value that is infinite or not a number, is refused
    // and leaves the record as it was.
    int Read(Brenmor::Core::VirtualFile& file);
    int Write(Brenmor::Core::VirtualFile& file) const;
};

static_assert(sizeof(QorVehicleSndReplayable) == 26, "a car sound sample takes 26 bytes, 30 with its time");
