// A segment is searched run of spans by run of spans, the run whose box is nearest first and
// then only the runs whose boxes could still hold a nearer span. Inside hairpins that turn
// within one segment the nearest box is often not where the nearest span is: every place
// around them still gets the nearest place of the whole curve, from a cold search and from
// a search started at any segment.
#include "platform/math/CatmullSpline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Brenmor::GameServices;
using Brenmor::Math::Vector3;

namespace {

// A road that turns back on itself three times, each turn within a single segment: the
// control points of a turn are 3 m apart across it, so a turn's segment bulges out and
// comes back beside where it started, its first and last spans 3 m apart.
CatmullSpline SwitchbackRoad()
{
    CatmullSpline spline;
    const Vector3 points[] = {
        {-30.f, 0.f, 0.f}, {-15.f, 0.f, 0.f}, {0.f, 0.f, 0.f},   {0.f, 3.f, 0.5f},  {-15.f, 3.f, 1.f},
        {-30.f, 3.f, 1.f}, {-30.f, 6.f, 1.5f}, {-15.f, 6.f, 2.f}, {0.f, 6.f, 2.f},   {0.f, 9.f, 2.5f},
        {-15.f, 9.f, 3.f}, {-30.f, 9.f, 3.f},
    };
    for (const Vector3& point : points)
        spline.AddCp(point);
    spline.SetClosed(false);
    spline.Rebuild();
    return spline;
}

// Metres from the position to the nearest place of the curve, trying every segment at a
// fine step.
float NearestByDenseSampling(const CatmullSpline& spline, const Vector3& position)
{
    constexpr int kSteps = 4096;
    float fBest = 3.4e38f;
    for (int s = 0; s < spline.GetSegmentCount(); ++s)
        for (int k = 0; k <= kSteps; ++k)
            fBest = std::min(fBest, VectorDistance(position, spline.GetPointOnSegment(s, static_cast<float>(k) / kSteps)));
    return fBest;
}

float DistanceToFound(const CatmullSpline& spline, const Vector3& position, const SplinePosition& found)
{
    return VectorDistance(position, spline.GetPointOnSegment(found.iSegment, found.fT));
}

} // namespace

TEST(CatmullSplineSpanRuns, PlacesAroundTurnsWithinOneSegmentFindTheNearestPlace)
{
    const CatmullSpline spline = SwitchbackRoad();
    ASSERT_EQ(spline.GetSegmentCount(), 11);
    // a grid over the turns and the legs between them, at the road's height and above it
    int iPlaces = 0;
    for (float x = -6.f; x <= 4.f; x += 0.5f) {
        for (float y = -2.f; y <= 11.f; y += 0.5f) {
            for (const float z : {0.f, 1.5f, 4.f}) {
                const Vector3 position(x, y, z);
                const float fExpected = NearestByDenseSampling(spline, position);
                const SplinePosition found = spline.GetPositionOnSpline(position);
                ASSERT_GE(found.iSegment, 0);
                EXPECT_NEAR(DistanceToFound(spline, position, found), fExpected, 2e-3f)
                    << x << ", " << y << ", " << z;
                ++iPlaces;
            }
        }
    }
    EXPECT_GT(iPlaces, 1000);
}

// A search started at any segment (where a car was last found) gives the cold search's answer
// to the bit, wherever the place is around the turns.
TEST(CatmullSplineSpanRuns, ASearchFromAnySegmentGivesTheColdAnswer)
{
    const CatmullSpline spline = SwitchbackRoad();
    const Vector3 positions[] = {
        {1.2f, 1.5f, 0.2f}, {0.4f, 1.4f, 0.3f}, {-1.f, 1.5f, 0.f},  {1.5f, 7.5f, 2.2f}, {-0.5f, 7.6f, 2.f},
        {-14.f, 1.5f, 0.6f}, {-29.f, 4.5f, 1.2f}, {-31.f, 4.4f, 1.f}, {0.9f, 4.6f, 1.f},  {0.2f, 9.2f, 2.6f},
    };
    for (const Vector3& position : positions) {
        const SplinePosition cold = spline.GetPositionOnSpline(position);
        EXPECT_NEAR(DistanceToFound(spline, position, cold), NearestByDenseSampling(spline, position), 2e-3f)
            << position.x << ", " << position.y << ", " << position.z;
        for (int iHint = 0; iHint < spline.GetSegmentCount(); ++iHint) {
            const SplinePosition warm = spline.GetPositionOnSpline(position, iHint);
            EXPECT_EQ(warm.iSegment, cold.iSegment) << iHint;
            EXPECT_EQ(warm.fT, cold.fT) << iHint;
            EXPECT_EQ(warm.fDistance, cold.fDistance) << iHint;
        }
    }
}

// However many samples a segment is cut into (one run of spans, a few, or more runs than a
// search keeps the box distances of), every place around the turns finds the nearest place.
TEST(CatmullSplineSpanRuns, EverySampleCountFindsTheNearestPlace)
{
    for (const int iSamples : {8, 32, 64, 72, 100, 200}) {
        CatmullSpline spline = SwitchbackRoad();
        spline.Rebuild(iSamples);
        int iPlaces = 0;
        for (float x = -4.f; x <= 3.f; x += 0.5f) {
            for (float y = -1.f; y <= 10.f; y += 0.5f) {
                const Vector3 position(x, y, 1.f);
                const SplinePosition found = spline.GetPositionOnSpline(position);
                ASSERT_GE(found.iSegment, 0);
                EXPECT_NEAR(DistanceToFound(spline, position, found), NearestByDenseSampling(spline, position), 2e-3f)
                    << iSamples << " samples at " << x << ", " << y;
                ++iPlaces;
            }
        }
        EXPECT_GT(iPlaces, 300);
    }
}
