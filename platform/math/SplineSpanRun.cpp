#include "platform/math/SplineSpanRun.h"

#include <algorithm>
#include <cmath>

#if QMU_SPLINE_LANES
#include <emmintrin.h>
#endif

namespace Brenmor::Math {

static_assert(sizeof(Vector3) == 3 * sizeof(float), "samples are read as packed floats");

namespace {

// One span measured alone: the one-at-a-time loop the four-lane one must match.
inline void TrySpan(const Vector3& position, const Vector3& a, const float* pStep, int iSpan, float& fBest,
                    int& iBestSpan, float& fBestU)
{
    const Vector3 ab(pStep[0], pStep[1], pStep[2]);
    const float fLen2 = pStep[3];
    const float u = fLen2 > 0.f ? std::clamp((position - a).Dot(ab) / fLen2, 0.f, 1.f) : 0.f;
    const float fDist2 = VectorDistanceSquare(position, a + ab * u);
    if (fDist2 < fBest || (iBestSpan >= 0 && fDist2 == fBest && iSpan < iBestSpan)) {
        fBest = fDist2;
        iBestSpan = iSpan;
        fBestU = u;
    }
}

} // namespace

void SearchSpanRun(const Vector3& position, const Vector3* pSamples, const float* pSteps, int iCount,
                   int iFirstSpan, float& fBest, int& iBestSpan, float& fBestU)
{
    int k = 0;
#if QMU_SPLINE_LANES
    const __m128 px = _mm_set1_ps(position.x);
    const __m128 py = _mm_set1_ps(position.y);
    const __m128 pz = _mm_set1_ps(position.z);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.f);
    const __m128 infinity = _mm_set1_ps(INFINITY);
    for (; k + 4 <= iCount; k += 4) {
        // four samples (x y z x | y z x y | z x y z) to a lane each
        const float* pA = reinterpret_cast<const float*>(pSamples + k);
        const __m128 r0 = _mm_loadu_ps(pA);
        const __m128 r1 = _mm_loadu_ps(pA + 4);
        const __m128 r2 = _mm_loadu_ps(pA + 8);
        const __m128 t = _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3
        const __m128 w = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1
        const __m128 ax = _mm_shuffle_ps(r0, t, _MM_SHUFFLE(2, 0, 3, 0));  // x0 x1 x2 x3
        const __m128 ay = _mm_shuffle_ps(w, t, _MM_SHUFFLE(3, 1, 2, 0));   // y0 y1 y2 y3
        const __m128 az = _mm_shuffle_ps(w, r2, _MM_SHUFFLE(3, 0, 3, 1));  // z0 z1 z2 z3
        __m128 sx = _mm_loadu_ps(pSteps + 4 * k);
        __m128 sy = _mm_loadu_ps(pSteps + 4 * k + 4);
        __m128 sz = _mm_loadu_ps(pSteps + 4 * k + 8);
        __m128 sl = _mm_loadu_ps(pSteps + 4 * k + 12);
        _MM_TRANSPOSE4_PS(sx, sy, sz, sl);
        // u = clamp((position - a).Dot(step) / length2, 0, 1), 0 for a span of no length
        const __m128 dx = _mm_sub_ps(px, ax);
        const __m128 dy = _mm_sub_ps(py, ay);
        const __m128 dz = _mm_sub_ps(pz, az);
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, sx), _mm_mul_ps(dy, sy)), _mm_mul_ps(dz, sz));
        __m128 u = _mm_div_ps(dot, sl);
        u = _mm_max_ps(zero, u); // 0 > u ? 0 : u, as the clamp's low end (a NaN stays)
        u = _mm_min_ps(one, u);  // 1 < u ? 1 : u, its high end
        u = _mm_and_ps(u, _mm_cmpgt_ps(sl, zero));
        // squared distance to a + step * u
        const __m128 ex = _mm_sub_ps(px, _mm_add_ps(ax, _mm_mul_ps(sx, u)));
        const __m128 ey = _mm_sub_ps(py, _mm_add_ps(ay, _mm_mul_ps(sy, u)));
        const __m128 ez = _mm_sub_ps(pz, _mm_add_ps(az, _mm_mul_ps(sz, u)));
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez));
        // the smallest of the four (a NaN lane never wins: it counts as infinite here and is
        // never equal below), then the first lane holding it
        __m128 m = _mm_min_ps(d2, infinity);
        m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
        m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
        const float fRunBest = _mm_cvtss_f32(m);
        if (!(fRunBest <= fBest)) // neither nearer nor as near: none of the four is kept
            continue;
        const int iMask = _mm_movemask_ps(_mm_cmpeq_ps(d2, m));
        if (iMask == 0)
            continue;
        const int iLane = __builtin_ctz(static_cast<unsigned>(iMask));
        const int iSpan = iFirstSpan + k + iLane;
        if (fRunBest < fBest || (iBestSpan >= 0 && fRunBest == fBest && iSpan < iBestSpan)) {
            alignas(16) float afU[4];
            _mm_store_ps(afU, u);
            fBest = fRunBest;
            iBestSpan = iSpan;
            fBestU = afU[iLane];
        }
    }
#endif
    for (; k < iCount; ++k)
        TrySpan(position, pSamples[k], pSteps + 4 * k, iFirstSpan + k, fBest, iBestSpan, fBestU);
}

void BoxDistancesSquare(const Vector3& position, const float* const apBoxes[4], float afOut[4])
{
#if !QMU_SPLINE_LANES
    for (int i = 0; i < 4; ++i) {
        const float* pBox = apBoxes[i];
        afOut[i] = BoxDistanceSquare(Vector3(pBox[0], pBox[1], pBox[2]), Vector3(pBox[3], pBox[4], pBox[5]), position);
    }
#else
    // each box as (min x, min y, min z, max x) and (min z, max x, max y, max z), to a lane each
    __m128 mnx = _mm_loadu_ps(apBoxes[0]);
    __m128 mny = _mm_loadu_ps(apBoxes[1]);
    __m128 mnz = _mm_loadu_ps(apBoxes[2]);
    __m128 mxx = _mm_loadu_ps(apBoxes[3]);
    _MM_TRANSPOSE4_PS(mnx, mny, mnz, mxx);
    const __m128 b01 = _mm_unpackhi_ps(_mm_loadu_ps(apBoxes[0] + 2), _mm_loadu_ps(apBoxes[1] + 2)); // y0 y1 z0 z1
    const __m128 b23 = _mm_unpackhi_ps(_mm_loadu_ps(apBoxes[2] + 2), _mm_loadu_ps(apBoxes[3] + 2)); // y2 y3 z2 z3
    const __m128 mxy = _mm_movelh_ps(b01, b23);
    const __m128 mxz = _mm_movehl_ps(b23, b01);
    const __m128 zero = _mm_setzero_ps();
    // per axis the largest of (min - position, 0, position - max), the first of equals
    const auto axis = [&](__m128 p, __m128 min, __m128 max) {
        const __m128 r = _mm_max_ps(zero, _mm_sub_ps(min, p)); // 0 > r ? 0 : r
        return _mm_max_ps(_mm_sub_ps(p, max), r);               // r < b ? b : r
    };
    const __m128 dx = axis(_mm_set1_ps(position.x), mnx, mxx);
    const __m128 dy = axis(_mm_set1_ps(position.y), mny, mxy);
    const __m128 dz = axis(_mm_set1_ps(position.z), mnz, mxz);
    _mm_storeu_ps(afOut, _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
#endif
}

} // namespace Brenmor::Math
