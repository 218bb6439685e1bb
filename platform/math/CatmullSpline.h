#pragma once
// Catmull-Rom spline through control points, measured by arc length. Racing lines, stage
// splines, reference paths and replay roads are built on it: add the points, set closed
// or open, Rebuild, then query by distance along the curve or project a position on it.
//
// Curve: uniform Catmull-Rom; segment i runs from point i to point i + 1 (a closed
// spline has one more segment, from the last point back to the first). The ends of an
// open spline use mirrored phantom points, so the curve starts and ends on the end
// points with a straight-ish tangent. Distances are in world units (metres).
#include <array>
#include <cstdint>
#include <vector>

#include "platform/math/Matrix34.h"

namespace Brenmor::GameServices {

class Actor;

// Per-point data carried along the curve and interpolated between points.
struct SplineControlPointData {
    float fScale = 1.f; // lateral scale
    float fRoll = 0.f;  // radians about the curve direction
    bool bFlag = false;
};

// A place on the curve: segment, parameter within it (0 to 1) and distance from the start.
struct SplinePosition {
    int iSegment = -1;
    float fT = 0.f;
    float fDistance = 0.f;
};

// A projection with the curve's point and unit direction at the place found, bit for bit what
// GetPosDirAtProjectedDistance gives there, and the squared distance from the projected position
// to that point.
struct SplineProjection {
    SplinePosition where;
    Math::Vector3 point;
    Math::Vector3 direction;
    float fDistanceSquare = 0.f;
};

// The segments around the place where one mover was last searched from the top of the box
// tree, kept for its next searches: every segment left out of the list is farther than fReach
// from that place, so while the mover stays well inside that reach, the segments listed are
// the only ones that could hold its nearest place.
struct SplineNeighbourhood {
    static constexpr int kMaxSegments = 48;
    uint32_t uBuildId = 0; // the curve's build the list is about; 0: no list
    Math::Vector3 centre;  // where the list was made
    float fReach = 0.f;    // m: the segments left out are farther than this from the centre
    int iCount = 0;        // segments listed, in curve order
    std::array<int, kMaxSegments> aiSegments{};
};

class CatmullSpline {
public:
    CatmullSpline() = default;
    virtual ~CatmullSpline() = default;

    void Clear();
    void Reserve(size_t iCount);
    void AddCp(const Math::Vector3& position, const SplineControlPointData& data = SplineControlPointData());
    void SetClosed(bool bClosed) { m_bClosed = bClosed; }
    // Recomputes the arc-length table; call after changing points or the closed flag.
    // iSamplesPerSegment < 1 takes the default (32). The owner actor is not needed here.
    void Rebuild(int iSamplesPerSegment = -1, const Actor* pOwner = nullptr, bool bComputeLength = true);

    int GetCpCount() const { return static_cast<int>(m_points.size()); }
    const Math::Vector3& GetCP(int iIndex) const { return m_points[static_cast<size_t>(iIndex)]; }
    const SplineControlPointData& GetCPData(int iIndex) const { return m_data[static_cast<size_t>(iIndex)]; }
    int GetSegmentCount() const;
    bool IsClosed() const { return m_bClosed; }
    float GetLength() const { return m_fLength; }
    // Distance along the curve of control point i.
    float GetCPDistance(int iIndex) const;

    // Point on segment iSegment at parameter t (0..1), and its unit tangent.
    Math::Vector3 GetPointOnSegment(int iSegment, float t) const;
    Math::Vector3 GetTangentOnSegment(int iSegment, float t) const;

    // The point of the curve nearest to the position. Segment -1 when the spline has no
    // segment. The nearest sample span is found through the segments' bounding boxes, with
    // the same answer (ties included) as trying every span of the curve.
    SplinePosition GetPositionOnSpline(const Math::Vector3& position) const;
    // The same answer, searched from segment iHintSegment (where the same mover was found last
    // time): the segments around it first, walking on while their boxes can still hold a nearer
    // span, then only the boxes of the rest of the curve that could; a hint outside the curve or
    // a position far from the hint's segment (a reset, a teleport) takes the whole search.
    SplinePosition GetPositionOnSpline(const Math::Vector3& position, int iHintSegment) const;
    // The same answer again, for a mover whose neighbourhood is kept: while the position is well
    // inside the neighbourhood's reach, only the listed segments are searched; otherwise the
    // search from the hint runs and the neighbourhood is made anew around the position.
    SplinePosition GetPositionOnSpline(const Math::Vector3& position, int iHintSegment,
                                       SplineNeighbourhood& neighbourhood) const;
    // GetPositionOnSpline(position) and GetPositionOnSpline(position, iHintSegment, neighbourhood)
    // with the point and direction there: the search's last Newton step has just worked out the
    // point (and often the slope) at the place it returns, which are taken as they are rather
    // than worked out again.
    SplineProjection ProjectOnSpline(const Math::Vector3& position) const;
    SplineProjection ProjectOnSpline(const Math::Vector3& position, int iHintSegment,
                                     SplineNeighbourhood& neighbourhood) const;
    // Changes whenever the curve may have changed (points added, cleared, rebuilt), so a
    // remembered projection can tell it is still about this curve.
    uint32_t GetBuildId() const { return m_uBuildId; }
    // Position and unit direction at (segment, t); optionally the unit up vector (world Z
    // made perpendicular to the direction, then turned by the interpolated roll) and the
    // interpolated point data.
    void GetPosDirAtProjectedDistance(int iSegment, float t, Math::Vector3& outPosition, Math::Vector3& outDirection,
                                      Math::Vector3* pOutUp = nullptr, SplineControlPointData* pOutData = nullptr) const;
    // The same at a distance along the curve. A closed spline wraps the distance; an open
    // one clamps it to [0, length].
    void GetPosDirAtDistance(float fDistance, Math::Vector3& outPosition, Math::Vector3& outDirection,
                             Math::Vector3* pOutUp = nullptr, SplineControlPointData* pOutData = nullptr) const;
    // Unit direction at a distance alone: the direction GetPosDirAtDistance gives, without
    // the position.
    Math::Vector3 GetDirectionAtDistance(float fDistance) const;
    // The same for a reader walking along the curve: iSegmentHint is the segment its last
    // distance was found in (-1 at first), tried with the few after it before any search, and
    // is set to the segment of this distance. The answer does not depend on the hint.
    Math::Vector3 GetDirectionAtDistance(float fDistance, int& iSegmentHint) const;
    // The position GetPosDirAtDistance gives, alone, for a walking reader (hint as above).
    Math::Vector3 GetPointAtDistance(float fDistance, int& iSegmentHint) const;
    // Frame at a distance: origin on the curve, y axis along the curve, z axis up, x axis
    // completing the right-handed frame. With fStep > 0 the direction is the chord over
    // fStep metres ahead (behind at the end) rather than the tangent.
    void GetMatrixAtDistance(float fDistance, Math::Matrix34& outMatrix, float fStep = 0.f,
                             SplineControlPointData* pOutData = nullptr) const;
    // Index of the last control point at or before the distance (0 when before the first).
    int GetLowerBoundCPIndex(float fDistance) const;
    SplinePosition DistanceToPosition(float fDistance) const;
    // The same, with a walking reader's segment hint (see GetDirectionAtDistance).
    SplinePosition DistanceToPosition(float fDistance, int& iSegmentHint) const;
    float PositionToDistance(int iSegment, float t) const;

    // Walks the curve by distance. Lookups are exact on the arc table, so the sub-step
    // only records the caller's wish and changes no result.
    class Iterator {
    public:
        Iterator(const CatmullSpline* pSpline, int iStartCp = 0, float fSubStep = 0.5f);
        void MoveForward(float fStep) { MoveTo(m_fDistance + fStep); }
        void MoveTo(float fDistance);
        float GetDistance() const { return m_fDistance; }
        float GetSubStep() const { return m_fSubStep; }
        const Math::Vector3& GetPosition() const { return m_position; }
        const Math::Vector3& GetDirection() const { return m_direction; }

    private:
        const CatmullSpline* m_pSpline;
        float m_fSubStep;
        float m_fDistance = 0.f;
        Math::Vector3 m_position;
        Math::Vector3 m_direction{0.f, 1.f, 0.f};
    };

    // Public, as callers read them directly.
    bool m_bClosed = false;
    float m_fLength = 0.f; // total arc length after Rebuild

private:
    const Math::Vector3& PointWrapped(int i, Math::Vector3& scratch) const;
    // One segment's four points (the phantoms at an open spline's ends included) and its
    // point, slope and bend at a parameter: every reader of a point, a slope or a bend goes
    // through these, so an answer does not depend on which reader asked.
    struct SegmentCurve {
        Math::Vector3 p0, p1, p2, p3;
        Math::Vector3 Point(float t) const
        {
            const float t2 = t * t, t3 = t2 * t;
            return (p1 * 2.f + (p2 - p0) * t + (p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * t2 +
                    (p1 * 3.f - p0 - p2 * 3.f + p3) * t3) *
                   0.5f;
        }
        Math::Vector3 Derivative(float t) const
        {
            return ((p2 - p0) + (p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * (2.f * t) +
                    (p1 * 3.f - p0 - p2 * 3.f + p3) * (3.f * t * t)) *
                   0.5f;
        }
        Math::Vector3 SecondDerivative(float t) const
        {
            return ((p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * 2.f + (p1 * 3.f - p0 - p2 * 3.f + p3) * (6.f * t)) * 0.5f;
        }
    };
    SegmentCurve Curve(int iSegment) const;
    // A segment's slope terms, as SegmentCurve::Derivative forms them from its four points:
    // the slope at t is (chord + bend * (2 t) + turn * (3 t t)) / 2, the same operations on the
    // same values. Kept per segment by Rebuild for the readers of directions along the curve.
    struct SlopeTerms {
        Math::Vector3 chord, bend, turn;
        Math::Vector3 Derivative(float t) const { return (chord + bend * (2.f * t) + turn * (3.f * t * t)) * 0.5f; }
    };

    Math::Vector3 Derivative(int iSegment, float t) const;
    void SegmentPoints(int iSegment, Math::Vector3& p0, Math::Vector3& p1, Math::Vector3& p2, Math::Vector3& p3) const;
    SplineControlPointData DataAt(int iSegment, float t) const;
    // (segment, t) kept on the curve: the segment among the segments, t within [0, 1].
    void ClampToCurve(int& iSegment, float& t) const;
    // The segment and parameter of a distance, kept on the curve (a line without segments
    // gives segment 0).
    void DistanceOnCurve(float fDistance, int& iSegmentHint, int& iSegment, float& t) const;
    float WrapDistance(float fDistance) const;
    // The last segment starting at or before the wrapped distance d; the iWalk segments from
    // iHint on are tried first.
    int SegmentAt(float d, int iHint, int iWalk) const;
    // The position in segment s of the wrapped distance d.
    SplinePosition PositionInSegment(float d, int s) const;
    // Squared distance from the position to the nearest sample span of segment s; keeps the
    // first span with the smallest distance in (fBest, iBestSpan, fBestU), spans counted
    // over the whole curve in order. Runs of spans whose boxes are farther than the best so
    // far are left out: none of their spans could be kept.
    void SearchSegment(int s, const Math::Vector3& position, float& fBest, int& iBestSpan, float& fBestU) const;
    // The same over spans kFirst to kEnd - 1 of segment s, each one tried.
    void SearchSpans(int s, int kFirst, int kEnd, const Math::Vector3& position, float& fBest, int& iBestSpan,
                     float& fBestU) const;
    // The nearest span of the curve (the first one at the smallest distance): its squared
    // distance, index over the whole curve and place in it (0 to 1).
    struct SpanHit {
        float fBest = 3.4e38f;
        int iBestSpan = -1;
        float fBestU = 0.f;
    };
    SpanHit NearestSpanFromTop(const Math::Vector3& position) const;
    SpanHit NearestSpanFromHint(const Math::Vector3& position, int iHintSegment) const;
    // The nearest spans of every segment not yet searched (iSkipCount segments from iSkipFirst
    // on, wrapping on a loop), through the box tree.
    void SearchRest(const Math::Vector3& position, int iSkipFirst, int iSkipCount, SpanHit& hit) const;
    // What the refinement last worked out at the place it returns: its point (with the squared
    // distance to it) and its slope, each flagged when it was taken at that very place.
    struct RefinedPlace {
        Math::Vector3 point;
        Math::Vector3 slope;
        float fDistanceSquare = 0.f;
        bool bPoint = false;
        bool bSlope = false;
    };
    // The point of the curve refined from the best span (a few Newton steps on its segment);
    // pPlace, when given, gets what the steps worked out at the place returned.
    SplinePosition Refine(const Math::Vector3& position, const SpanHit& hit, RefinedPlace* pPlace = nullptr) const;
    // GetPositionOnSpline(position, iHintSegment, neighbourhood), pPlace handed to the refinement.
    SplinePosition FindNear(const Math::Vector3& position, int iHintSegment, SplineNeighbourhood& neighbourhood,
                            RefinedPlace* pPlace) const;
    // The projection's point and direction at where, from the refinement's own where it has them.
    SplineProjection Complete(const Math::Vector3& position, const SplinePosition& where,
                              const RefinedPlace& place) const;
    // Lists the segments whose boxes are within fReach of the centre; false when they are more
    // than the list holds.
    bool ListNeighbours(const Math::Vector3& centre, float fReach, SplineNeighbourhood& neighbourhood) const;
    void CollectBoxes(int iLevel, int iBox, const Math::Vector3& centre, float fReach2,
                      SplineNeighbourhood& neighbourhood, bool& bOverflow) const;
    void NewBuild();

    uint32_t m_uBuildId = 0;
    std::vector<Math::Vector3> m_points;
    std::vector<SplineControlPointData> m_data;
    int m_iSamples = 32;
    std::vector<float> m_arc;              // per segment, m_iSamples + 1 cumulative distances
    std::vector<Math::Vector3> m_samplePos; // the matching positions
    // Each span's step from its sample to the next and the step's squared length, made by
    // Rebuild as a search forms them (indexed as the span's first sample; a segment's last
    // slot unused): a search reads them instead of forming them again for every span it tries.
    struct SpanStep {
        Math::Vector3 step;
        float fLength2 = 0.f;
    };
    std::vector<SpanStep> m_spanSteps;
    std::vector<float> m_segmentStart;     // distance at the start of each segment
    std::vector<SlopeTerms> m_slopeTerms;  // per segment, made by Rebuild
    // The build and the closed flag the slope terms were made for: points added, cleared or the
    // flag changed since (SetClosed makes no new build) and the terms are not used.
    uint32_t m_uSlopeTermsBuildId = 0;
    bool m_bSlopeTermsClosed = false;
    // Bounding boxes of the sampled curve in levels: level 0 one per segment, each level above
    // one per kBoxesPerGroup boxes of the level below, up to a top level of at most
    // kBoxesPerGroup boxes; a projection only walks the spans near the position, and a long
    // line costs a few boxes per level rather than one per group of the whole line.
    static constexpr int kBoxesPerGroup = 16;
    struct Box {
        Math::Vector3 min;
        Math::Vector3 max;
    };
    // Below the segments' boxes, one box per run of kSpansPerRun spans of a segment (the last
    // run of a segment may be shorter): a segment is searched run by run.
    static constexpr int kSpansPerRun = 8;
    int m_iRunsPerSegment = 0;
    std::vector<Box> m_runBoxes; // m_iRunsPerSegment per segment, in order
    std::vector<std::vector<Box>> m_boxLevels;
    // Searches every segment under box iBox of level iLevel that can hold a span at the best
    // distance so far, except the iSkipCount segments from iSkipFirst on (already searched).
    void SearchBox(int iLevel, int iBox, int iSkipFirst, int iSkipCount, const Math::Vector3& position, float& fBest,
                   int& iBestSpan, float& fBestU) const;
};

} // namespace Brenmor::GameServices
