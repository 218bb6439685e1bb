// A curve's unit tangent is the normalised slope of its segment's Catmull-Rom polynomial through
// the four points around it (a mirrored phantom point past an open curve's ends, the points
// round again on a loop): after a rebuild, and equally when points were added or the loop
// closed since, before any rebuild.
#include "platform/math/CatmullSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Brenmor::GameServices;
using Brenmor::Math::Vector3;

namespace {

// The tangent worked out from the points by hand, in the order the slope's terms are written.
Vector3 TangentByHand(const std::vector<Vector3>& points, bool bClosed, int iSegment, float t)
{
    const int n = static_cast<int>(points.size());
    const auto at = [&](int i) {
        if (bClosed)
            return points[static_cast<size_t>(((i % n) + n) % n)];
        if (i < 0)
            return points[0] * 2.f - points[1];
        if (i >= n)
            return points[static_cast<size_t>(n - 1)] * 2.f - points[static_cast<size_t>(n - 2)];
        return points[static_cast<size_t>(i)];
    };
    const Vector3 p0 = at(iSegment - 1), p1 = at(iSegment), p2 = at(iSegment + 1), p3 = at(iSegment + 2);
    const Vector3 slope = ((p2 - p0) + (p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * (2.f * t) +
                           (p1 * 3.f - p0 - p2 * 3.f + p3) * (3.f * t * t)) *
                          0.5f;
    return slope.Normalized();
}

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every segment's tangent at a handful of places, against the hand-made one.
void ExpectTangentsByHand(const CatmullSpline& spline, const std::vector<Vector3>& points, bool bClosed,
                          const char* pWhat)
{
    ASSERT_EQ(spline.GetSegmentCount(), bClosed ? static_cast<int>(points.size()) : static_cast<int>(points.size()) - 1);
    for (int s = 0; s < spline.GetSegmentCount(); ++s) {
        for (const float t : {0.f, 0.13f, 0.5f, 0.77f, 1.f}) {
            const Vector3 expected = TangentByHand(points, bClosed, s, t);
            const Vector3 got = spline.GetTangentOnSegment(s, t);
            EXPECT_TRUE(SameBits(got, expected)) << pWhat << ": segment " << s << " at " << t << ": (" << got.x
                                                 << ", " << got.y << ", " << got.z << ") instead of (" << expected.x
                                                 << ", " << expected.y << ", " << expected.z << ")";
        }
    }
}

} // namespace

TEST(CatmullSplineSlopeTerms, TangentsFollowThePointsAfterARebuildAndBeforeTheNext)
{
    std::vector<Vector3> points;
    CatmullSpline spline;
    for (int i = 0; i < 9; ++i) {
        const float a = 0.7f * static_cast<float>(i);
        points.emplace_back(30.f * std::cos(a) + 3.f * static_cast<float>(i), 25.f * std::sin(a), 0.5f * static_cast<float>(i));
        spline.AddCp(points.back());
    }
    spline.Rebuild();
    ExpectTangentsByHand(spline, points, false, "rebuilt");

    // a point added: the last segment's far phantom is now a real point
    points.emplace_back(5.f, -40.f, 2.f);
    spline.AddCp(points.back());
    ExpectTangentsByHand(spline, points, false, "a point added since");
    spline.Rebuild();
    ExpectTangentsByHand(spline, points, false, "rebuilt again");

    // the loop closed: the ends read the points round the loop instead of phantoms
    spline.SetClosed(true);
    ExpectTangentsByHand(spline, points, true, "closed since");
    spline.Rebuild();
    ExpectTangentsByHand(spline, points, true, "closed and rebuilt");
    spline.SetClosed(false);
    ExpectTangentsByHand(spline, points, false, "opened again since");

    // cleared and made anew with other points: nothing of the old curve is kept
    spline.Clear();
    points.assign({Vector3(0.f, 0.f, 0.f), Vector3(10.f, 1.f, 0.f), Vector3(20.f, -3.f, 1.f)});
    for (const Vector3& p : points)
        spline.AddCp(p);
    ExpectTangentsByHand(spline, points, false, "cleared and made anew");
}

TEST(CatmullSplineSlopeTerms, ARepeatedPointTakesTheChordAndTheDirectionAlongTheCurveIsTheTangent)
{
    // four equal points: the segment between the middle two has no slope and no chord
    CatmullSpline spline;
    const std::vector<Vector3> points = {Vector3(1.f, 1.f, 0.f), Vector3(1.f, 1.f, 0.f), Vector3(1.f, 1.f, 0.f),
                                         Vector3(1.f, 1.f, 0.f), Vector3(4.f, 5.f, 0.f)};
    for (const Vector3& p : points)
        spline.AddCp(p);
    spline.Rebuild();
    const Vector3 fallback = spline.GetTangentOnSegment(1, 0.5f);
    EXPECT_EQ(fallback.x, 0.f);
    EXPECT_EQ(fallback.y, 1.f);
    EXPECT_EQ(fallback.z, 0.f);
    // the direction at a distance is the tangent at its place
    for (float d = 0.f; d <= spline.GetLength(); d += 0.37f) {
        const SplinePosition place = spline.DistanceToPosition(d);
        EXPECT_TRUE(SameBits(spline.GetDirectionAtDistance(d), spline.GetTangentOnSegment(place.iSegment, place.fT)))
            << d;
    }
}
