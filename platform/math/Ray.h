#pragma once
#include "platform/math/Vector.h"

namespace Brenmor::Math {

// A half line or a segment: origin and direction (unit only when built so).
struct Ray {
    Vector3 origin;
    Vector3 direction{0.f, 0.f, -1.f};
    float fLength = 0.f; // length of the segment it was built from, 0 when none

    // From a to b: direction b - a, normalised only when asked.
    static Ray BuildFromSegment(const Vector3& a, const Vector3& b, bool bNormalize = false)
    {
        Ray r;
        r.origin = a;
        r.direction = b - a;
        r.fLength = r.direction.Length();
        if (bNormalize)
            r.direction = r.direction.Normalized();
        return r;
    }
    Vector3 GetPoint(float t) const { return origin + direction * t; }
};

} // namespace Brenmor::Math
