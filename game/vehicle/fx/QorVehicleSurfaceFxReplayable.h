#pragma once
// One recorded sample of a car's surface-effect inputs: seventeen binary16 halves (speed, yaw
// rate, slips, rim speeds, average slip, the body tilt's longitudinal term), a flags byte and
// the velocity and forward directions. 60 bytes in memory (one byte of padding, never
// stored); file form (docs/replay.md): the halves (34), the flags (1), the two directions as
// six 32-bit floats (24).
#include <cstdint>

#include "platform/files/VirtualFile.h"
#include "platform/math/Half.h"
#include "platform/math/Vector.h"

class QorVehicleSurfaceFx;

struct QorVehicleSurfaceFxReplayable {
    static constexpr int kFailure = 0x10000;
    static constexpr int kHalfCount = 17;
    // Files of this replay version hold 16 halves: no longitudinal term.
    static constexpr int kSixteenHalfVersion = 3;
    // The halves in record and file order.
    enum Value : int {
        SPEED = 0,         // km/h
        SIMULATION,        // rad/s, yaw rate
        LATERAL_FL,        // lateral slips FL, RL, FR, RR
        LATERAL_RL,
        LATERAL_FR,
        LATERAL_RR,
        MEAN_LATERAL,
        LONGITUDINAL_FL,   // longitudinal slips FL, RL, FR, RR
        LONGITUDINAL_RL,
        LONGITUDINAL_FR,
        LONGITUDINAL_RR,
        GROUND_SPEED_FL,   // m/s, rim speeds FL, FR, RL, RR
        GROUND_SPEED_FR,
        GROUND_SPEED_RL,
        GROUND_SPEED_RR,
        AVERAGE_LATERAL,
        RESERVED,          // forward acceleration / 10, [-1, 1]
    };
    // Flag bits.
    static constexpr uint8_t kMaterialDiffers = 0x01;
    static constexpr uint8_t kAnyWheelOnGround = 0x02;
    static constexpr uint8_t kBraking = 0x04;
    static constexpr uint8_t kWearBit0 = 0x08; // engine wear levels 1 and 3
    static constexpr uint8_t kWearBit1 = 0x10; // engine wear levels 2 and 3
    static constexpr uint8_t kKnownFlags = 0x1F;

    Brenmor::Math::Half m_ahValues[kHalfCount] = {};
    uint8_t m_uFlags = 0;
    uint8_t m_uUnused = 0; // padding; neither written nor read
    Brenmor::Math::Vector3 m_vVelocityDir; // (0, 0, 0) for a direction that was not valid
    Brenmor::Math::Vector3 m_vForwardDir;

    // The component's inputs as a record: each value cut to the half at or towards zero from it
    // (within +-65504; not a number as 0).
    static QorVehicleSurfaceFxReplayable Make(const QorVehicleSurfaceFx& fx);
    // Writes the values (not the flags) back into the component's inputs.
    void ApplyValuesTo(QorVehicleSurfaceFx& fx) const;
    // Writes the flags back: the three booleans and the engine wear level.
    void ApplyFlagsTo(QorVehicleSurfaceFx& fx) const;

    float Get(Value e) const { return Brenmor::Math::HalfToFloat(m_ahValues[e]); }
    void Set(Value e, float f);
    static uint8_t WearBits(int iLevel);
    static int WearLevel(uint8_t uFlags);

    // The default interpolation blends the halves and both directions; the flags are the left
    // operand's (the replay takes them from the recorded point instead).
    QorVehicleSurfaceFxReplayable operator+(const QorVehicleSurfaceFxReplayable& o) const;
    QorVehicleSurfaceFxReplayable operator-(const QorVehicleSurfaceFxReplayable& o) const;
    QorVehicleSurfaceFxReplayable operator*(float f) const;

    // A record cut short, or holding a half or a direction that is not a finite number, or
    // flag bits above bit 4, is refused and leaves the record as it was. A file of replay
    // version 3 holds 16 halves: the longitudinal term reads 0. The first form follows the
    // version of the replay file the replay manager reads.
    int Read(Brenmor::Core::VirtualFile& file);
    int Read(Brenmor::Core::VirtualFile& file, int iReplayVersion);
    int Write(Brenmor::Core::VirtualFile& file) const;
};

static_assert(sizeof(QorVehicleSurfaceFxReplayable) == 60, "a surface-effect sample takes 60 bytes, 64 with its time");
