#pragma once
// The innermost loops of a projection on a curve, tried for every car on its lines several times
// a frame: the nearest span of a run of sample spans, and the distances to the boxes that rule
// runs and segments out. Four spans or boxes are measured at once, each with the very operations,
// in the very order, of measuring it alone, so every distance, place on a span and span kept is
// the bits the one-at-a-time loops give.
#include "platform/math/Vector.h"

namespace Brenmor::Math {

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
