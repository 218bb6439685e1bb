#pragma once
// Where a position lies on a racing line: the nearest point of the curve, the curve's
// direction there and how far along the curve it is. A projection that failed (a path
// without a curve) holds 1e38 in every vector and distance, segment -1 and t 0.
#include "platform/math/Vector.h"

class Va2MultiPathSection;

struct Va2PathProjection {
    static constexpr float kInvalid = 1e38f;

    Brenmor::Math::Vector3 m_vNearestPoint{kInvalid, kInvalid, kInvalid}; // m, world
    Brenmor::Math::Vector3 m_vDirection{kInvalid, kInvalid, kInvalid};    // curve direction, unit
    float m_fDistanceAlong = kInvalid;  // m from the start of the curve
    float m_fSquaredDistance = kInvalid; // m^2 between the position and the nearest point
    int m_iSegment = -1;                 // control-point segment holding the nearest point
    float m_fT = 0.f;                    // 0..1 within that segment
    bool m_bValid = false;
    Va2MultiPathSection* m_pSection = nullptr; // set by a multi-path's projection only

    void SetInvalid() { *this = Va2PathProjection(); }
    bool IsValid() const { return m_bValid; }
};
