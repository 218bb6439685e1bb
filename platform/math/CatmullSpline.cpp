#include "platform/math/CatmullSpline.h"

#include "platform/math/MathHelpers.h"
#include "platform/math/SplineSpanRun.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if QMU_SPLINE_LANES
#include <emmintrin.h>
#endif

namespace Brenmor::GameServices {

using Math::Vector3;

namespace {

using Math::BoxDistanceSquare;

// A box whose squared distance is above this bound cannot hold a span at fBest or nearer;
// the slack covers the rounding of the span distances against the box's.
float PruneBound(float fBest) { return fBest * 1.0001f + 1e-9f; }

// A mover this far (squared, m^2) from the boxes of the segment it was last found on has
// jumped (a reset, a teleport): the search from the top of the box tree finds it sooner.
constexpr float kHintReach2 = 50.f * 50.f;

// m beyond the nearest place a mover's neighbourhood reaches: it serves the mover until it has
// moved about that far (half a second of driving), and a road bending back within that distance
// is listed with it. A mover farther than kNeighbourhoodMaxFound from the curve gets none.
constexpr float kNeighbourhoodMargin = 12.f;
constexpr float kNeighbourhoodMaxFound = 200.f;

uint32_t NextBuildId()
{
    static uint32_t s_uLast = 0;
    return ++s_uLast;
}

} // namespace

void CatmullSpline::NewBuild() { m_uBuildId = NextBuildId(); }

void CatmullSpline::Clear()
{
    NewBuild();
    m_points.clear();
    m_data.clear();
    m_arc.clear();
    m_samplePos.clear();
    m_spanSteps.clear();
    m_segmentStart.clear();
    m_slopeTerms.clear();
    m_runBoxes.clear();
    m_boxLevels.clear();
    m_fLength = 0.f;
}

void CatmullSpline::Reserve(size_t iCount)
{
    m_points.reserve(iCount);
    m_data.reserve(iCount);
}

void CatmullSpline::AddCp(const Vector3& position, const SplineControlPointData& data)
{
    NewBuild();
    m_points.push_back(position);
    m_data.push_back(data);
}

int CatmullSpline::GetSegmentCount() const
{
    const int n = GetCpCount();
    if (n < 2)
        return 0;
    return m_bClosed ? n : n - 1;
}

const Vector3& CatmullSpline::PointWrapped(int i, Vector3& scratch) const
{
    const int n = GetCpCount();
    if (m_bClosed) {
        i %= n;
        if (i < 0)
            i += n;
        return m_points[static_cast<size_t>(i)];
    }
    if (i < 0) { // phantom before the first point: mirror of the second
        scratch = m_points[0] * 2.f - m_points[1];
        return scratch;
    }
    if (i >= n) { // phantom after the last point
        scratch = m_points[static_cast<size_t>(n - 1)] * 2.f - m_points[static_cast<size_t>(n - 2)];
        return scratch;
    }
    return m_points[static_cast<size_t>(i)];
}

void CatmullSpline::SegmentPoints(int iSegment, Vector3& p0, Vector3& p1, Vector3& p2, Vector3& p3) const
{
    // a segment away from the ends (and from a loop's closing point) reads its four points as
    // they are: no wrap, no phantom
    if (iSegment >= 1 && static_cast<size_t>(iSegment) + 2 < m_points.size()) {
        const Vector3* pPoints = &m_points[static_cast<size_t>(iSegment) - 1];
        p0 = pPoints[0];
        p1 = pPoints[1];
        p2 = pPoints[2];
        p3 = pPoints[3];
        return;
    }
    Vector3 s0, s1, s2, s3;
    p0 = PointWrapped(iSegment - 1, s0);
    p1 = PointWrapped(iSegment, s1);
    p2 = PointWrapped(iSegment + 1, s2);
    p3 = PointWrapped(iSegment + 2, s3);
}

CatmullSpline::SegmentCurve CatmullSpline::Curve(int iSegment) const
{
    SegmentCurve curve;
    SegmentPoints(iSegment, curve.p0, curve.p1, curve.p2, curve.p3);
    return curve;
}

Vector3 CatmullSpline::GetPointOnSegment(int iSegment, float t) const
{
    const int n = GetCpCount();
    if (n == 0)
        return Vector3();
    if (n == 1)
        return m_points[0];
    return Curve(iSegment).Point(t);
}

Vector3 CatmullSpline::Derivative(int iSegment, float t) const { return Curve(iSegment).Derivative(t); }

Vector3 CatmullSpline::GetTangentOnSegment(int iSegment, float t) const
{
    // the slope terms kept for this build of the curve, when there are (the same slope)
    if (m_uSlopeTermsBuildId == m_uBuildId && m_bSlopeTermsClosed == m_bClosed &&
        static_cast<size_t>(iSegment) < m_slopeTerms.size()) {
        const Vector3 d = m_slopeTerms[static_cast<size_t>(iSegment)].Derivative(t).Normalized();
        if (d.LengthSquared() != 0.f)
            return d;
    }
    if (GetSegmentCount() == 0)
        return Vector3(0.f, 1.f, 0.f);
    Vector3 d = Derivative(iSegment, t).Normalized();
    if (d.LengthSquared() == 0.f) {
        // Repeated points: fall back to the chord of the segment.
        Vector3 s1, s2;
        d = (PointWrapped(iSegment + 1, s2) - PointWrapped(iSegment, s1)).Normalized();
        if (d.LengthSquared() == 0.f)
            d = Vector3(0.f, 1.f, 0.f);
    }
    return d;
}

void CatmullSpline::Rebuild(int iSamplesPerSegment, const Actor* /*pOwner*/, bool /*bComputeLength*/)
{
    NewBuild();
    // The arc table is always built: every distance query needs it.
    m_iSamples = iSamplesPerSegment >= 1 ? iSamplesPerSegment : 32;
    const int iSegments = GetSegmentCount();
    const size_t iPerSegment = static_cast<size_t>(m_iSamples) + 1;
    m_arc.assign(static_cast<size_t>(iSegments) * iPerSegment, 0.f);
    m_samplePos.assign(static_cast<size_t>(iSegments) * iPerSegment, Vector3());
    m_segmentStart.assign(static_cast<size_t>(iSegments), 0.f);
    float fTotal = 0.f;
    for (int s = 0; s < iSegments; ++s) {
        m_segmentStart[static_cast<size_t>(s)] = fTotal;
        Vector3 previous = GetPointOnSegment(s, 0.f);
        const size_t base = static_cast<size_t>(s) * iPerSegment;
        m_samplePos[base] = previous;
        m_arc[base] = fTotal;
        for (int k = 1; k <= m_iSamples; ++k) {
            const Vector3 p = GetPointOnSegment(s, static_cast<float>(k) / static_cast<float>(m_iSamples));
            fTotal += (p - previous).Length();
            m_samplePos[base + static_cast<size_t>(k)] = p;
            m_arc[base + static_cast<size_t>(k)] = fTotal;
            previous = p;
        }
    }
    m_fLength = fTotal;
    m_spanSteps.assign(m_samplePos.size(), SpanStep());
    for (int s = 0; s < iSegments; ++s) {
        const size_t base = static_cast<size_t>(s) * iPerSegment;
        for (size_t k = 0; k < static_cast<size_t>(m_iSamples); ++k) {
            SpanStep& span = m_spanSteps[base + k];
            span.step = m_samplePos[base + k + 1] - m_samplePos[base + k];
            span.fLength2 = span.step.LengthSquared();
        }
    }

    m_slopeTerms.resize(static_cast<size_t>(iSegments));
    for (int s = 0; s < iSegments; ++s) {
        const SegmentCurve curve = Curve(s);
        const Vector3 &p0 = curve.p0, &p1 = curve.p1, &p2 = curve.p2, &p3 = curve.p3;
        SlopeTerms& terms = m_slopeTerms[static_cast<size_t>(s)];
        terms.chord = p2 - p0;
        terms.bend = p0 * 2.f - p1 * 5.f + p2 * 4.f - p3;
        terms.turn = p1 * 3.f - p0 - p2 * 3.f + p3;
    }
    m_uSlopeTermsBuildId = m_uBuildId;
    m_bSlopeTermsClosed = m_bClosed;

    // The spans between samples lie inside the box of their samples.
    m_iRunsPerSegment = (m_iSamples + kSpansPerRun - 1) / kSpansPerRun;
    m_runBoxes.assign(static_cast<size_t>(iSegments) * static_cast<size_t>(m_iRunsPerSegment), Box());
    for (int s = 0; s < iSegments; ++s) {
        const size_t base = static_cast<size_t>(s) * iPerSegment;
        for (int r = 0; r < m_iRunsPerSegment; ++r) {
            Box& box = m_runBoxes[static_cast<size_t>(s) * static_cast<size_t>(m_iRunsPerSegment) + static_cast<size_t>(r)];
            const int kFirst = r * kSpansPerRun;
            const int kLast = std::min(m_iSamples, kFirst + kSpansPerRun); // the run's last sample
            box.min = box.max = m_samplePos[base + static_cast<size_t>(kFirst)];
            for (int k = kFirst + 1; k <= kLast; ++k) {
                const Vector3& p = m_samplePos[base + static_cast<size_t>(k)];
                box.min = Vector3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
                box.max = Vector3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
            }
        }
    }
    m_boxLevels.assign(1, std::vector<Box>(static_cast<size_t>(iSegments), Box()));
    for (int s = 0; s < iSegments; ++s) {
        const size_t base = static_cast<size_t>(s) * iPerSegment;
        Box& box = m_boxLevels[0][static_cast<size_t>(s)];
        box.min = box.max = m_samplePos[base];
        for (size_t k = 1; k < iPerSegment; ++k) {
            const Vector3& p = m_samplePos[base + k];
            box.min = Vector3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
            box.max = Vector3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
        }
    }
    while (m_boxLevels.back().size() > static_cast<size_t>(kBoxesPerGroup)) {
        const std::vector<Box>& below = m_boxLevels.back();
        std::vector<Box> level((below.size() + kBoxesPerGroup - 1) / kBoxesPerGroup);
        for (size_t b = 0; b < below.size(); ++b) {
            Box& group = level[b / kBoxesPerGroup];
            if (b % kBoxesPerGroup == 0) {
                group = below[b];
            } else {
                group.min = Vector3(std::min(group.min.x, below[b].min.x), std::min(group.min.y, below[b].min.y),
                                    std::min(group.min.z, below[b].min.z));
                group.max = Vector3(std::max(group.max.x, below[b].max.x), std::max(group.max.y, below[b].max.y),
                                    std::max(group.max.z, below[b].max.z));
            }
        }
        m_boxLevels.push_back(std::move(level));
    }
}

float CatmullSpline::GetCPDistance(int iIndex) const
{
    if (iIndex <= 0 || m_segmentStart.empty())
        return 0.f;
    if (iIndex >= static_cast<int>(m_segmentStart.size()))
        return m_fLength;
    return m_segmentStart[static_cast<size_t>(iIndex)];
}

float CatmullSpline::WrapDistance(float fDistance) const
{
    if (m_fLength <= 0.f)
        return 0.f;
    if (m_bClosed) {
        fDistance = std::fmod(fDistance, m_fLength);
        if (fDistance < 0.f)
            fDistance += m_fLength;
        return fDistance;
    }
    return std::clamp(fDistance, 0.f, m_fLength);
}

int CatmullSpline::SegmentAt(float d, int iHint, int iWalk) const
{
    const int iSegments = static_cast<int>(m_segmentStart.size());
    // A segment is taken only when d lies in it, where the search would end too.
    const auto holds = [&](int i) {
        return m_segmentStart[static_cast<size_t>(i)] <= d &&
               (i + 1 == iSegments || d < m_segmentStart[static_cast<size_t>(i) + 1]);
    };
    if (iHint >= 0 && iHint < iSegments) {
        // on from the hint, or back from it for a walker that turned back a little
        // (overlapping looks ahead)
        if (m_segmentStart[static_cast<size_t>(iHint)] <= d) {
            for (int i = iHint; i < iSegments && i < iHint + iWalk; ++i)
                if (holds(i))
                    return i;
        } else {
            for (int i = iHint - 1; i >= 0 && i >= iHint - iWalk; --i)
                if (holds(i))
                    return i;
        }
    }
    // Segments of about the same length (a route's): the share of the length d has come is
    // about the share of the segments, and the few around that place are tried.
    if (d >= 0.f && d <= m_fLength && m_fLength > 0.f) {
        const int iGuess = std::min(static_cast<int>(d / m_fLength * static_cast<float>(iSegments)), iSegments - 1);
        for (int iOff = 0; iOff <= 2; ++iOff) {
            if (iGuess + iOff < iSegments && holds(iGuess + iOff))
                return iGuess + iOff;
            if (iOff > 0 && iGuess - iOff >= 0 && holds(iGuess - iOff))
                return iGuess - iOff;
        }
    }
    const auto it = std::upper_bound(m_segmentStart.begin(), m_segmentStart.end(), d);
    const int s = static_cast<int>(it - m_segmentStart.begin()) - 1;
    return std::clamp(s, 0, iSegments - 1);
}

SplinePosition CatmullSpline::PositionInSegment(float d, int s) const
{
    SplinePosition result;
    const size_t base = static_cast<size_t>(s) * (static_cast<size_t>(m_iSamples) + 1);
    const float* pArc = &m_arc[base];
    // The last sample at or before d (the first or last span outside the segment). The samples
    // are about evenly spaced: the span at d's share of the segment is tried first and the walk
    // to the right one is short. A NaN, or a segment of no (or no finite) length, takes the
    // search.
    int k;
    const float fSegment = pArc[m_iSamples] - pArc[0];
    if (d == d && fSegment > 0.f) {
        k = d > pArc[0] ? std::min(static_cast<int>(std::min((d - pArc[0]) / fSegment, 1.f) *
                                                    static_cast<float>(m_iSamples)),
                                   m_iSamples - 1)
                        : 0;
        while (k < m_iSamples - 1 && pArc[k + 1] <= d)
            ++k;
        while (k > 0 && pArc[k] > d)
            --k;
    } else {
        const float* pFound = std::upper_bound(pArc, pArc + m_iSamples + 1, d);
        k = std::clamp(static_cast<int>(pFound - pArc) - 1, 0, m_iSamples - 1);
    }
    const float fSpan = pArc[k + 1] - pArc[k];
    const float fLocal = fSpan > 0.f ? std::clamp((d - pArc[k]) / fSpan, 0.f, 1.f) : 0.f;
    result.iSegment = s;
    result.fT = (static_cast<float>(k) + fLocal) / static_cast<float>(m_iSamples);
    result.fDistance = d;
    return result;
}

SplinePosition CatmullSpline::DistanceToPosition(float fDistance) const
{
    if (m_segmentStart.empty())
        return SplinePosition();
    const float d = WrapDistance(fDistance);
    // Readers ask along one car's way, a little further each time: the segment found last (or
    // the next one) is tried first.
    static int s_iLastFound = 0; // a guess only: checked against this curve before it is used
    const int s = SegmentAt(d, s_iLastFound, 2);
    s_iLastFound = s;
    return PositionInSegment(d, s);
}

SplinePosition CatmullSpline::DistanceToPosition(float fDistance, int& iSegmentHint) const
{
    if (m_segmentStart.empty())
        return SplinePosition();
    const float d = WrapDistance(fDistance);
    // a walking reader's next distance is usually in its last segment or a few further on
    iSegmentHint = SegmentAt(d, iSegmentHint, 4);
    return PositionInSegment(d, iSegmentHint);
}

float CatmullSpline::PositionToDistance(int iSegment, float t) const
{
    const int iSegments = static_cast<int>(m_segmentStart.size());
    if (iSegments == 0)
        return 0.f;
    iSegment = std::clamp(iSegment, 0, iSegments - 1);
    t = std::clamp(t, 0.f, 1.f);
    const float fScaled = t * static_cast<float>(m_iSamples);
    const int k = std::min(static_cast<int>(fScaled), m_iSamples - 1);
    const size_t base = static_cast<size_t>(iSegment) * (static_cast<size_t>(m_iSamples) + 1);
    return Math::Lerp(m_arc[base + static_cast<size_t>(k)], m_arc[base + static_cast<size_t>(k) + 1],
                      fScaled - static_cast<float>(k));
}

void CatmullSpline::SearchSpans(int s, int kFirst, int kEnd, const Vector3& position, float& fBest, int& iBestSpan,
                                float& fBestU) const
{
    // The spans' steps are read as four floats each: the step, then its squared length.
    static_assert(sizeof(SpanStep) == 4 * sizeof(float) && offsetof(SpanStep, fLength2) == 3 * sizeof(float),
                  "a span's step and squared length are packed floats");
    if (kEnd <= kFirst)
        return;
    const size_t first = static_cast<size_t>(s) * (static_cast<size_t>(m_iSamples) + 1) + static_cast<size_t>(kFirst);
    // The first span at the smallest distance wins, whatever order the spans are tried in.
    Math::SearchSpanRun(position, &m_samplePos[first], reinterpret_cast<const float*>(&m_spanSteps[first]), kEnd - kFirst,
                        s * m_iSamples + kFirst, fBest, iBestSpan, fBestU);
}

void CatmullSpline::SearchSegment(int s, const Vector3& position, float& fBest, int& iBestSpan, float& fBestU) const
{
    // The segment's runs of spans: the run whose box is nearest first (it usually holds the
    // nearest span), then the others whose boxes can still hold a span at the best distance.
    const size_t first = static_cast<size_t>(s) * static_cast<size_t>(m_iRunsPerSegment);
    // (boxes are measured four at a time from their floats)
    static_assert(sizeof(Box) == 6 * sizeof(float) && offsetof(Box, max) == 3 * sizeof(float),
                  "a box is read as six packed floats");
    // The runs' box distances are kept from the first pass for the second (the same values);
    // a segment of more runs than the list holds measures its later boxes again.
    constexpr int kKeptBounds = 8;
    float afBound[kKeptBounds];
    const int iKept = std::min(m_iRunsPerSegment, kKeptBounds);
    int iMeasured = 0;
    for (; iMeasured + 4 <= iKept; iMeasured += 4) { // four boxes at once
        const Box* pBoxes = &m_runBoxes[first + static_cast<size_t>(iMeasured)];
        const float* const apBoxes[4] = {&pBoxes[0].min.x, &pBoxes[1].min.x, &pBoxes[2].min.x, &pBoxes[3].min.x};
        Math::BoxDistancesSquare(position, apBoxes, &afBound[iMeasured]);
    }
    for (; iMeasured < iKept; ++iMeasured) {
        const Box& box = m_runBoxes[first + static_cast<size_t>(iMeasured)];
        afBound[iMeasured] = BoxDistanceSquare(box.min, box.max, position);
    }
    int iNearest = 0;
    float fNearest = 3.4e38f;
    for (int r = 0; r < m_iRunsPerSegment; ++r) {
        const Box& box = m_runBoxes[first + static_cast<size_t>(r)];
        const float fBound = r < kKeptBounds ? afBound[r] : BoxDistanceSquare(box.min, box.max, position);
        if (fBound < fNearest) {
            fNearest = fBound;
            iNearest = r;
        }
    }
    const auto searchRun = [&](int r) {
        SearchSpans(s, r * kSpansPerRun, std::min(m_iSamples, (r + 1) * kSpansPerRun), position, fBest, iBestSpan, fBestU);
    };
    if (fNearest <= PruneBound(fBest))
        searchRun(iNearest);
    for (int r = 0; r < m_iRunsPerSegment; ++r) {
        if (r == iNearest)
            continue;
        const Box& box = m_runBoxes[first + static_cast<size_t>(r)];
        const float fBound = r < kKeptBounds ? afBound[r] : BoxDistanceSquare(box.min, box.max, position);
        if (fBound <= PruneBound(fBest))
            searchRun(r);
    }
}

void CatmullSpline::SearchBox(int iLevel, int iBox, int iSkipFirst, int iSkipCount, const Vector3& position,
                              float& fBest, int& iBestSpan, float& fBestU) const
{
    const Box& box = m_boxLevels[static_cast<size_t>(iLevel)][static_cast<size_t>(iBox)];
    if (BoxDistanceSquare(box.min, box.max, position) > PruneBound(fBest))
        return;
    if (iLevel == 0) {
        const int iSegments = static_cast<int>(m_boxLevels[0].size());
        const int iFromSkip = iBox >= iSkipFirst ? iBox - iSkipFirst : iBox - iSkipFirst + iSegments;
        if (iFromSkip >= iSkipCount)
            SearchSegment(iBox, position, fBest, iBestSpan, fBestU);
        return;
    }
    const int iBelow = static_cast<int>(m_boxLevels[static_cast<size_t>(iLevel) - 1].size());
    const int iEnd = std::min(iBelow, (iBox + 1) * kBoxesPerGroup);
    for (int b = iBox * kBoxesPerGroup; b < iEnd; ++b)
        SearchBox(iLevel - 1, b, iSkipFirst, iSkipCount, position, fBest, iBestSpan, fBestU);
}

CatmullSpline::SpanHit CatmullSpline::NearestSpanFromTop(const Vector3& position) const
{
    // Nearest span of the sampled polyline: first the segment reached by always going down
    // into the nearest box, which usually holds it, then every other segment whose boxes are
    // not farther than the best so far. The first span at the smallest distance wins, so the
    // order the segments are tried in changes nothing.
    const int iTop = static_cast<int>(m_boxLevels.size()) - 1;
    int iFirst = 0;
    int iEnd = static_cast<int>(m_boxLevels[static_cast<size_t>(iTop)].size());
    int iSeed = 0;
    for (int iLevel = iTop; iLevel >= 0; --iLevel) {
        const std::vector<Box>& level = m_boxLevels[static_cast<size_t>(iLevel)];
        float fSeedBound = 3.4e38f;
        iSeed = iFirst;
        for (int b = iFirst; b < iEnd; ++b) {
            const float fBound = BoxDistanceSquare(level[static_cast<size_t>(b)].min, level[static_cast<size_t>(b)].max,
                                                   position);
            if (fBound < fSeedBound) {
                fSeedBound = fBound;
                iSeed = b;
            }
        }
        if (iLevel > 0) {
            iFirst = iSeed * kBoxesPerGroup;
            iEnd = std::min(static_cast<int>(m_boxLevels[static_cast<size_t>(iLevel) - 1].size()),
                            iFirst + kBoxesPerGroup);
        }
    }
    SpanHit hit;
    SearchSegment(iSeed, position, hit.fBest, hit.iBestSpan, hit.fBestU);
    SearchRest(position, iSeed, 1, hit);
    return hit;
}

SplinePosition CatmullSpline::GetPositionOnSpline(const Vector3& position) const
{
    const int iSegments = static_cast<int>(m_segmentStart.size());
    if (iSegments == 0 || m_boxLevels.empty())
        return SplinePosition();
    return Refine(position, NearestSpanFromTop(position));
}

CatmullSpline::SpanHit CatmullSpline::NearestSpanFromHint(const Vector3& position, int iHintSegment) const
{
    const int iSegments = static_cast<int>(m_segmentStart.size());
    if (iHintSegment < 0 || iHintSegment >= iSegments)
        return NearestSpanFromTop(position);
    const std::vector<Box>& segments = m_boxLevels[0];
    const auto boxDistance = [&](int s) {
        const Box& box = segments[static_cast<size_t>(s)];
        return BoxDistanceSquare(box.min, box.max, position);
    };
    if (boxDistance(iHintSegment) > kHintReach2)
        return NearestSpanFromTop(position);
    SpanHit hit;
    SearchSegment(iHintSegment, position, hit.fBest, hit.iBestSpan, hit.fBestU);
    // Walk along the curve both ways while the next segment's box may hold a nearer span; the
    // searched segments are iCount from iFirst on (wrapping on a loop).
    int iFirst = iHintSegment;
    int iCount = 1;
    while (iCount < iSegments) {
        const int iNext = iFirst + iCount;
        if (iNext >= iSegments && !m_bClosed)
            break;
        const int s = iNext % iSegments;
        if (boxDistance(s) > PruneBound(hit.fBest))
            break;
        SearchSegment(s, position, hit.fBest, hit.iBestSpan, hit.fBestU);
        ++iCount;
    }
    while (iCount < iSegments) {
        const int iPrevious = iFirst - 1;
        if (iPrevious < 0 && !m_bClosed)
            break;
        const int s = (iPrevious + iSegments) % iSegments;
        if (boxDistance(s) > PruneBound(hit.fBest))
            break;
        SearchSegment(s, position, hit.fBest, hit.iBestSpan, hit.fBestU);
        iFirst = s;
        ++iCount;
    }
    // A part of the curve elsewhere may pass nearer (a hairpin, a road crossing itself): the
    // box tree rules it out or finds it, as the whole search does.
    SearchRest(position, iFirst, iCount, hit);
    return hit;
}

SplinePosition CatmullSpline::GetPositionOnSpline(const Vector3& position, int iHintSegment) const
{
    const int iSegments = static_cast<int>(m_segmentStart.size());
    if (iSegments == 0 || m_boxLevels.empty())
        return SplinePosition();
    return Refine(position, NearestSpanFromHint(position, iHintSegment));
}

SplinePosition CatmullSpline::GetPositionOnSpline(const Vector3& position, int iHintSegment,
                                                  SplineNeighbourhood& neighbourhood) const
{
    return FindNear(position, iHintSegment, neighbourhood, nullptr);
}

SplineProjection CatmullSpline::ProjectOnSpline(const Vector3& position) const
{
    RefinedPlace place;
    const int iSegments = static_cast<int>(m_segmentStart.size());
    const SplinePosition where = iSegments == 0 || m_boxLevels.empty()
                                     ? SplinePosition()
                                     : Refine(position, NearestSpanFromTop(position), &place);
    return Complete(position, where, place);
}

SplineProjection CatmullSpline::ProjectOnSpline(const Vector3& position, int iHintSegment,
                                                SplineNeighbourhood& neighbourhood) const
{
    RefinedPlace place;
    const SplinePosition where = FindNear(position, iHintSegment, neighbourhood, &place);
    return Complete(position, where, place);
}

SplineProjection CatmullSpline::Complete(const Vector3& position, const SplinePosition& where,
                                         const RefinedPlace& place) const
{
    // As GetPosDirAtProjectedDistance(where.iSegment, where.fT): the refinement's point and
    // slope stand in for the curve's own only when they were taken at that same place.
    SplineProjection out;
    out.where = where;
    int iSegment = where.iSegment;
    float t = where.fT;
    ClampToCurve(iSegment, t);
    const bool bSamePlace = iSegment == where.iSegment && t == where.fT;
    if (bSamePlace && place.bPoint) {
        out.point = place.point;
        out.fDistanceSquare = place.fDistanceSquare;
    } else {
        out.point = GetPointOnSegment(iSegment, t);
        out.fDistanceSquare = Math::VectorDistanceSquare(position, out.point);
    }
    out.direction = Vector3();
    if (bSamePlace && place.bSlope) {
        // (GetTangentOnSegment normalises the same slope; repeated points leave it to its fallback)
        out.direction = place.slope.Normalized();
        if (out.direction.LengthSquared() != 0.f)
            return out;
    }
    out.direction = GetTangentOnSegment(iSegment, t);
    return out;
}

SplinePosition CatmullSpline::FindNear(const Vector3& position, int iHintSegment, SplineNeighbourhood& neighbourhood,
                                       RefinedPlace* pPlace) const
{
    const int iSegments = static_cast<int>(m_segmentStart.size());
    if (iSegments == 0 || m_boxLevels.empty())
        return SplinePosition();
    // Room left for the float roundings of the distances compared below (positions far from
    // the origin are coarser).
    const float fSlack =
        0.01f + 1e-5f * (std::fabs(position.x) + std::fabs(position.y) + std::fabs(position.z));
    if (neighbourhood.uBuildId == m_uBuildId && neighbourhood.iCount > 0) {
        const float fMoved = std::sqrt(Math::VectorDistanceSquare(position, neighbourhood.centre));
        // (false for a NaN position)
        if (fMoved + fSlack < neighbourhood.fReach) {
            SpanHit hit;
            const std::vector<Box>& segments = m_boxLevels[0];
            // the segment it was found on last first: it usually holds the nearest span
            if (iHintSegment >= 0 && iHintSegment < iSegments)
                SearchSegment(iHintSegment, position, hit.fBest, hit.iBestSpan, hit.fBestU);
            // the listed segments' box distances four at a time (they do not depend on the best
            // so far), each then checked against the best as it is when its turn comes
            for (int i = 0; i < neighbourhood.iCount; i += 4) {
                const int iLanes = std::min(4, neighbourhood.iCount - i);
                const float* apBoxes[4];
                for (int j = 0; j < 4; ++j) // (lanes past the list measure its last box again)
                    apBoxes[j] = &segments[static_cast<size_t>(
                                               neighbourhood.aiSegments[static_cast<size_t>(i + std::min(j, iLanes - 1))])]
                                      .min.x;
                float afBound[4];
                Math::BoxDistancesSquare(position, apBoxes, afBound);
                for (int j = 0; j < iLanes; ++j) {
                    const int s = neighbourhood.aiSegments[static_cast<size_t>(i + j)];
                    if (s != iHintSegment && afBound[j] <= PruneBound(hit.fBest))
                        SearchSegment(s, position, hit.fBest, hit.iBestSpan, hit.fBestU);
                }
            }
            // A segment left out of the list is at least fReach - fMoved from the position; the
            // listed ones answer when that is clearly farther than the best span found. The hint
            // is searched too (listed or not), which changes nothing: the first span at the
            // smallest distance wins whatever was tried.
            const float fFound = std::sqrt(hit.fBest);
            if (hit.iBestSpan >= 0 &&
                fFound * 1.0001f + fSlack < (neighbourhood.fReach - fMoved - fSlack) * 0.9999f)
                return Refine(position, hit, pPlace);
        }
    }
    const SpanHit hit = NearestSpanFromHint(position, iHintSegment);
    // The neighbourhood anew: wide enough to serve the mover for a while, small enough to list.
    neighbourhood.uBuildId = 0;
    neighbourhood.iCount = 0;
    const float fFound = std::sqrt(hit.fBest);
    if (hit.iBestSpan >= 0 && fFound < kNeighbourhoodMaxFound) {
        for (const float fMargin : {kNeighbourhoodMargin, kNeighbourhoodMargin * 0.25f}) {
            if (ListNeighbours(position, fFound + fMargin, neighbourhood))
                break;
        }
    }
    return Refine(position, hit, pPlace);
}

void CatmullSpline::CollectBoxes(int iLevel, int iBox, const Vector3& centre, float fReach2,
                                 SplineNeighbourhood& neighbourhood, bool& bOverflow) const
{
    if (bOverflow)
        return;
    const Box& box = m_boxLevels[static_cast<size_t>(iLevel)][static_cast<size_t>(iBox)];
    // (a NaN distance lists the box: the list only ever holds too many)
    if (BoxDistanceSquare(box.min, box.max, centre) > fReach2)
        return;
    if (iLevel == 0) {
        if (neighbourhood.iCount >= SplineNeighbourhood::kMaxSegments) {
            bOverflow = true;
            return;
        }
        neighbourhood.aiSegments[static_cast<size_t>(neighbourhood.iCount++)] = iBox;
        return;
    }
    const int iBelow = static_cast<int>(m_boxLevels[static_cast<size_t>(iLevel) - 1].size());
    const int iEnd = std::min(iBelow, (iBox + 1) * kBoxesPerGroup);
    for (int b = iBox * kBoxesPerGroup; b < iEnd; ++b)
        CollectBoxes(iLevel - 1, b, centre, fReach2, neighbourhood, bOverflow);
}

bool CatmullSpline::ListNeighbours(const Vector3& centre, float fReach, SplineNeighbourhood& neighbourhood) const
{
    neighbourhood.uBuildId = 0;
    neighbourhood.iCount = 0;
    if (!(fReach > 0.f))
        return false;
    bool bOverflow = false;
    const int iTop = static_cast<int>(m_boxLevels.size()) - 1;
    const int iTopCount = static_cast<int>(m_boxLevels[static_cast<size_t>(iTop)].size());
    for (int b = 0; b < iTopCount; ++b)
        CollectBoxes(iTop, b, centre, fReach * fReach, neighbourhood, bOverflow);
    if (bOverflow || neighbourhood.iCount == 0) {
        neighbourhood.iCount = 0;
        return false;
    }
    neighbourhood.uBuildId = m_uBuildId;
    neighbourhood.centre = centre;
    neighbourhood.fReach = fReach;
    return true;
}

void CatmullSpline::SearchRest(const Vector3& position, int iSkipFirst, int iSkipCount, SpanHit& hit) const
{
    const int iTop = static_cast<int>(m_boxLevels.size()) - 1;
    const int iTopCount = static_cast<int>(m_boxLevels[static_cast<size_t>(iTop)].size());
    for (int b = 0; b < iTopCount; ++b)
        SearchBox(iTop, b, iSkipFirst, iSkipCount, position, hit.fBest, hit.iBestSpan, hit.fBestU);
}

SplinePosition CatmullSpline::Refine(const Vector3& position, const SpanHit& hit, RefinedPlace* pPlace) const
{
    SplinePosition result;
    const int iSegments = static_cast<int>(m_segmentStart.size());
    int iBestSegment = 0;
    float fBestT = 0.f;
    if (hit.iBestSpan >= 0) {
        iBestSegment = hit.iBestSpan / m_iSamples;
        fBestT = (static_cast<float>(hit.iBestSpan % m_iSamples) + hit.fBestU) / static_cast<float>(m_iSamples);
    }
    // ... then a few Newton steps on the curve itself.
    // (the segment's points are looked up once for every step: the same values as a lookup each)
    const SegmentCurve curve = Curve(iBestSegment);
#if QMU_SPLINE_LANES
    // The curve's x, y and z are worked in the lanes of one register, each lane doing
    // SegmentCurve's operations in its order; the dot products add x, y, z in order.
    const auto lanes = [](const Vector3& v) { return _mm_set_ps(0.f, v.z, v.y, v.x); };
    const auto times = [](__m128 v, float f) { return _mm_mul_ps(v, _mm_set1_ps(f)); };
    const auto dot = [](__m128 a, __m128 b) {
        const __m128 m = _mm_mul_ps(a, b);
        return _mm_cvtss_f32(m) + _mm_cvtss_f32(_mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1))) +
               _mm_cvtss_f32(_mm_movehl_ps(m, m));
    };
    const __m128 p0 = lanes(curve.p0), p1 = lanes(curve.p1), p2 = lanes(curve.p2), p3 = lanes(curve.p3);
    const __m128 at = lanes(position);
    const __m128 start = times(p1, 2.f);
    const __m128 chord = _mm_sub_ps(p2, p0);
    const __m128 bend = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(times(p0, 2.f), times(p1, 5.f)), times(p2, 4.f)), p3);
    const __m128 turn = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(times(p1, 3.f), p0), times(p2, 3.f)), p3);
    const auto pointAt = [&](float u) {
        const float u2 = u * u, u3 = u2 * u;
        return times(_mm_add_ps(_mm_add_ps(_mm_add_ps(start, times(chord, u)), times(bend, u2)), times(turn, u3)), 0.5f);
    };
    float t = fBestT;
    __m128 point = pointAt(t);
    float fBestCurve = dot(_mm_sub_ps(at, point), _mm_sub_ps(at, point));
    __m128 slope = _mm_setzero_ps(); // the slope at t, once a step has worked it out
    bool bSlope = false;
    for (int i = 0; i < 4; ++i) {
        const __m128 diff = _mm_sub_ps(point, at);
        const __m128 d1 = times(_mm_add_ps(_mm_add_ps(chord, times(bend, 2.f * t)), times(turn, 3.f * t * t)), 0.5f);
        slope = d1;
        bSlope = true;
        const __m128 d2 = times(_mm_add_ps(times(bend, 2.f), times(turn, 6.f * t)), 0.5f);
        const float fGrad = dot(d1, diff);
        const float fHess = dot(d2, diff) + dot(d1, d1);
        if (fHess <= 1e-12f)
            break;
        const float tNext = std::clamp(t - fGrad / fHess, 0.f, 1.f);
        const __m128 next = pointAt(tNext);
        const float fDist2 = dot(_mm_sub_ps(at, next), _mm_sub_ps(at, next));
        if (!(fDist2 < fBestCurve))
            break;
        fBestCurve = fDist2;
        t = tNext;
        point = next;
        bSlope = false;
    }
    const auto vector = [](__m128 v) {
        alignas(16) float af[4];
        _mm_store_ps(af, v);
        return Vector3(af[0], af[1], af[2]);
    };
    const int iPointSegment = iBestSegment;
    const float fPointT = t;
#else
    float t = fBestT;
    Vector3 point = curve.Point(t);
    float fBestCurve = Math::VectorDistanceSquare(position, point);
    Vector3 slope; // the slope at t, once a step has worked it out
    bool bSlope = false;
    for (int i = 0; i < 4; ++i) {
        const Vector3 diff = point - position;
        const Vector3 d1 = curve.Derivative(t);
        slope = d1;
        bSlope = true;
        const float fGrad = d1.Dot(diff);
        const float fHess = curve.SecondDerivative(t).Dot(diff) + d1.Dot(d1);
        if (fHess <= 1e-12f)
            break;
        const float tNext = std::clamp(t - fGrad / fHess, 0.f, 1.f);
        const Vector3 next = curve.Point(tNext);
        const float fDist2 = Math::VectorDistanceSquare(position, next);
        if (!(fDist2 < fBestCurve))
            break;
        fBestCurve = fDist2;
        t = tNext;
        point = next;
        bSlope = false;
    }
    const auto vector = [](const Vector3& v) { return v; };
    const int iPointSegment = iBestSegment;
    const float fPointT = t;
#endif
    // The end of a segment is the start of the next; on a loop the end of the last one is
    // the start of the curve, reported as distance 0 rather than the full length.
    if (t >= 1.f && (iBestSegment + 1 < iSegments || m_bClosed)) {
        iBestSegment = (iBestSegment + 1) % iSegments;
        t = 0.f;
    }
    result.iSegment = iBestSegment;
    result.fT = t;
    result.fDistance = PositionToDistance(iBestSegment, t);
    // (the end of a segment handed over as the start of the next is another evaluation: not kept)
    if (pPlace && iBestSegment == iPointSegment && t == fPointT) {
        pPlace->point = vector(point);
        pPlace->fDistanceSquare = fBestCurve;
        pPlace->bPoint = true;
        if (bSlope) {
            pPlace->slope = vector(slope);
            pPlace->bSlope = true;
        }
    }
    return result;
}

SplineControlPointData CatmullSpline::DataAt(int iSegment, float t) const
{
    const int n = GetCpCount();
    if (n == 0)
        return SplineControlPointData();
    const int i0 = std::clamp(iSegment, 0, n - 1);
    const int i1 = m_bClosed ? (i0 + 1) % n : std::min(i0 + 1, n - 1);
    const SplineControlPointData& a = m_data[static_cast<size_t>(i0)];
    const SplineControlPointData& b = m_data[static_cast<size_t>(i1)];
    SplineControlPointData out;
    out.fScale = Math::Lerp(a.fScale, b.fScale, t);
    out.fRoll = Math::Lerp(a.fRoll, b.fRoll, t);
    out.bFlag = a.bFlag;
    return out;
}

void CatmullSpline::ClampToCurve(int& iSegment, float& t) const
{
    const int iSegments = GetSegmentCount();
    if (iSegments > 0) {
        iSegment = std::clamp(iSegment, 0, iSegments - 1);
        t = std::clamp(t, 0.f, 1.f);
    }
}

void CatmullSpline::DistanceOnCurve(float fDistance, int& iSegmentHint, int& iSegment, float& t) const
{
    const SplinePosition position = DistanceToPosition(fDistance, iSegmentHint);
    iSegment = position.iSegment < 0 ? 0 : position.iSegment;
    t = position.fT;
    ClampToCurve(iSegment, t);
}

void CatmullSpline::GetPosDirAtProjectedDistance(int iSegment, float t, Vector3& outPosition, Vector3& outDirection,
                                                 Vector3* pOutUp, SplineControlPointData* pOutData) const
{
    ClampToCurve(iSegment, t);
    outPosition = GetPointOnSegment(iSegment, t);
    outDirection = GetTangentOnSegment(iSegment, t);
    // the point data only for those who read it (or the roll in it): every car's line and
    // border searches ask for the position and direction alone, every frame
    if (!pOutData && !pOutUp)
        return;
    const SplineControlPointData data = DataAt(iSegment, t);
    if (pOutData)
        *pOutData = data;
    if (pOutUp) {
        const Vector3 worldUp(0.f, 0.f, 1.f);
        Vector3 up = (worldUp - outDirection * worldUp.Dot(outDirection)).Normalized();
        if (up.LengthSquared() == 0.f) // vertical curve: any perpendicular will do
            up = outDirection.Cross(Vector3(1.f, 0.f, 0.f)).Normalized();
        if (data.fRoll != 0.f)
            up = Math::Quaternion::FromAngleAxis(data.fRoll, outDirection).Rotate(up);
        *pOutUp = up;
    }
}

void CatmullSpline::GetPosDirAtDistance(float fDistance, Vector3& outPosition, Vector3& outDirection, Vector3* pOutUp,
                                        SplineControlPointData* pOutData) const
{
    const SplinePosition position = DistanceToPosition(fDistance);
    GetPosDirAtProjectedDistance(position.iSegment < 0 ? 0 : position.iSegment, position.fT, outPosition, outDirection,
                                 pOutUp, pOutData);
}

Vector3 CatmullSpline::GetDirectionAtDistance(float fDistance) const
{
    int iHint = -1;
    return GetDirectionAtDistance(fDistance, iHint);
}

Vector3 CatmullSpline::GetDirectionAtDistance(float fDistance, int& iSegmentHint) const
{
    int iSegment = 0;
    float t = 0.f;
    DistanceOnCurve(fDistance, iSegmentHint, iSegment, t);
    return GetTangentOnSegment(iSegment, t);
}

Vector3 CatmullSpline::GetPointAtDistance(float fDistance, int& iSegmentHint) const
{
    int iSegment = 0;
    float t = 0.f;
    DistanceOnCurve(fDistance, iSegmentHint, iSegment, t);
    return GetPointOnSegment(iSegment, t);
}

void CatmullSpline::GetMatrixAtDistance(float fDistance, Math::Matrix34& outMatrix, float fStep,
                                        SplineControlPointData* pOutData) const
{
    Vector3 position, direction, up;
    GetPosDirAtDistance(fDistance, position, direction, &up, pOutData);
    if (fStep > 0.f && m_fLength > 0.f) {
        const float d = WrapDistance(fDistance);
        Vector3 other, otherDirection;
        Vector3 chord;
        if (m_bClosed || d + fStep <= m_fLength) {
            GetPosDirAtDistance(d + fStep, other, otherDirection);
            chord = other - position;
        } else {
            GetPosDirAtDistance(d - fStep, other, otherDirection);
            chord = position - other;
        }
        chord.Normalize();
        if (chord.LengthSquared() > 0.f) {
            direction = chord;
            Vector3 corrected = (up - direction * up.Dot(direction)).Normalized();
            if (corrected.LengthSquared() > 0.f)
                up = corrected;
        }
    }
    outMatrix.yAxis = direction;
    outMatrix.zAxis = up;
    outMatrix.xAxis = direction.Cross(up).Normalized();
    outMatrix.translation = position;
}

int CatmullSpline::GetLowerBoundCPIndex(float fDistance) const
{
    const int n = GetCpCount();
    if (n == 0 || m_segmentStart.empty())
        return 0;
    const float d = WrapDistance(fDistance);
    const auto it = std::upper_bound(m_segmentStart.begin(), m_segmentStart.end(), d);
    int i = static_cast<int>(it - m_segmentStart.begin()) - 1;
    // At or past the very end of an open spline the last point is the one before.
    if (!m_bClosed && d >= m_fLength)
        i = n - 1;
    return std::clamp(i, 0, n - 1);
}

CatmullSpline::Iterator::Iterator(const CatmullSpline* pSpline, int iStartCp, float fSubStep)
    : m_pSpline(pSpline), m_fSubStep(fSubStep > 0.f ? fSubStep : 0.5f)
{
    MoveTo(pSpline ? pSpline->GetCPDistance(iStartCp) : 0.f);
}

void CatmullSpline::Iterator::MoveTo(float fDistance)
{
    m_fDistance = fDistance;
    if (!m_pSpline)
        return;
    m_pSpline->GetPosDirAtDistance(fDistance, m_position, m_direction);
}

} // namespace Brenmor::GameServices
