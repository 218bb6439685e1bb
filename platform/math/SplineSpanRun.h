#pragma once
// The innermost loops of a projection on a curve, tried for every car on its lines several times
// a frame: the nearest span of a run of sample spans, and the distances to the boxes that rule
// runs and segments out. Four spans or boxes are measured at once, each with the very operations,
// in the very order, of measuring it alone, so every distance, place on a span and span kept is
// the bits the one-at-a-time loops give.
#include "platform/math/Vector.h"

// The four-lane forms need SSE2 (every x86-64 processor); elsewhere the one-at-a-time loops run.
#if defined(__SSE2__) || defined(_M_X64)
#define QMU_SPLINE_LANES 1
#else
#define QMU_SPLINE_LANES 0
#endif

namespace Brenmor::Math {

// Squared distance from the position to the box from min to max; 0 inside it. Per axis the
// largest of (min - position, 0, position - max), the first of equals.
inline float BoxDistanceSquare(const Vector3& min, const Vector3& max, const Vector3& position)
{
    const auto largest = [](float a, float b, float c) {
        float r = a;
        if (r < b)
            r = b;
        if (r < c)
            r = c;
        return r;
    };
    const float dx = largest(min.x - position.x, 0.f, position.x - max.x);
    const float dy = largest(min.y - position.y, 0.f, position.y - max.y);
    const float dz = largest(min.z - position.z, 0.f, position.z - max.z);
    return dx * dx + dy * dy + dz * dz;
}

// Tries spans 0 to iCount - 1: span k runs from pSamples[k] by the step pSteps[4 k .. 4 k + 2],
// whose squared length is pSteps[4 k + 3] (0: a span of no length, measured at its start).
// Keeps the first span at the smallest squared distance in (fBest, iBestSpan, fBestU): span k
// counts as iFirstSpan + k, and a span at the distance kept wins only over a later one.
void SearchSpanRun(const Vector3& position, const Vector3* pSamples, const float* pSteps, int iCount,
                   int iFirstSpan, float& fBest, int& iBestSpan, float& fBestU);

// Squared distances from the position to four boxes (0 inside one), each six floats from
// apBoxes[i]: min x, y, z, then max x, y, z. afOut[i] is box i's.
void BoxDistancesSquare(const Vector3& position, const float* const apBoxes[4], float afOut[4]);

} // namespace Brenmor::Math
