#pragma once
// One recorded sample of the HUD's dashboard: the speed and engine speed it shows, as
// binary16 halves, and the gear. Six bytes in memory (the last one is padding, never
// stored); file form: speed (2), engine speed (2), gear (1).
#include "platform/files/VirtualFile.h"
#include "platform/math/Half.h"

#include <cstdint>

struct QorHUDReplayable {
    static constexpr int kFailure = 0x10000;
    // The largest finite half: faster values are recorded as this rather than as infinity,
    // which a replay file may not hold.
    static constexpr float kLargestHalf = 65504.f;

    Brenmor::Math::Half m_hSpeed = 0;       // m/s, binary16
    Brenmor::Math::Half m_hEngineSpeed = 0; // rpm, binary16
    uint8_t m_uGear = 0;                    // 0 reverse, 1 neutral, n + 1 the nth gear
    uint8_t m_uUnused = 0;                  // padding; neither written nor read

    // The dashboard values as a record: each value cut to the half at or towards zero from
    // it (within +-65504, a value that is not a number as 0), the gear's low byte.
    static QorHUDReplayable Make(float fSpeed, float fEngineSpeed, int iGear);

    float Speed() const { return Brenmor::Math::HalfToFloat(m_hSpeed); }             // m/s
    float EngineSpeed() const { return Brenmor::Math::HalfToFloat(m_hEngineSpeed); } // rpm

    // The default interpolation blends the speed and the engine speed; the gear is the left
    // operand's (the replay takes it from the recorded point instead).
    QorHUDReplayable operator+(const QorHUDReplayable& o) const;
    QorHUDReplayable operator-(const QorHUDReplayable& o) const;
    QorHUDReplayable operator*(float f) const;
    bool operator==(const QorHUDReplayable& o) const
    {
        return m_hSpeed == o.m_hSpeed && m_hEngineSpeed == o.m_hEngineSpeed && m_uGear == o.m_uGear;
    }

    // A record cut short, or holding a speed that is infinite or not a number, is refused and
    // leaves the record as it was.
    int Read(Brenmor::Core::VirtualFile& file);
    int Write(Brenmor::Core::VirtualFile& file) const;
};

static_assert(sizeof(QorHUDReplayable) == 6, "a HUD sample takes six bytes of recording memory");
