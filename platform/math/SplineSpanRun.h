#pragma once
// The nearest span of a run of sample spans of a curve: the innermost loop of a projection on a
// line, tried for every car on its lines several times a frame. Four spans are measured at once,
// each with the very operations, in the very order, of measuring it alone, so the distance, the
// place on the span and the span kept are the bits the one-at-a-time loop gives.
#include "platform/math/Vector.h"

namespace Brenmor::Math {

// Tries spans 0 to iCount - 1: span k runs from pSamples[k] by the step pSteps[4 k .. 4 k + 2],
// whose squared length is pSteps[4 k + 3] (0: a span of no length, measured at its start).
// Keeps the first span at the smallest squared distance in (fBest, iBestSpan, fBestU): span k
// counts as iFirstSpan + k, and a span at the distance kept wins only over a later one.
void SearchSpanRun(const Vector3& position, const Vector3* pSamples, const float* pSteps, int iCount,
                   int iFirstSpan, float& fBest, int& iBestSpan, float& fBestU);

} // namespace Brenmor::Math
