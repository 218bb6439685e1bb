#pragma once
// A car's nearest point on a multi-path: where it is, which way the line runs there and
// how far along it lies. "None" is distances of 1.0e38 and section -1.
#include <cstdint>

#include "platform/math/Vector.h"

class Va2MultiPathSection;

struct Va2MultiPathProjection {
    static constexpr float kNoDistance = 1.0e38f;

    Brenmor::Math::Vector3 m_position{0.f, 0.f, 0.f};  // m, world
    Brenmor::Math::Vector3 m_direction{0.f, 0.f, 0.f}; // unit, along the line
    float m_fDistance = kNoDistance;                    // m along the section's path
    float m_fRouteDistance = kNoDistance;               // m along the whole route
    int m_iSection = -1;
    uint32_t m_uFlags = 0;
    const Va2MultiPathSection* m_pSection = nullptr;

    void SetNone() { *this = Va2MultiPathProjection(); }
    bool IsValid() const { return m_iSection >= 0; }
};
