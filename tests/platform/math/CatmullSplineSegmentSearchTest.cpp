// A distance along a curve falls in the last segment that starts at or before it, whatever
// was asked before: small steps along one curve, jumps back and forth, two curves asked in
// turn, a segment of no length, distances past either end and round a closed curve; a reader
// walking along with its own kept segment, forwards, back or both ways, likewise.
#include "platform/math/CatmullSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Brenmor::GameServices;
using Brenmor::Math::Vector3;

namespace {

// The segment by going over every segment start.
int SegmentByHand(const CatmullSpline& spline, float d)
{
    int iFound = 0;
    for (int i = 0; i < spline.GetSegmentCount(); ++i)
        if (spline.GetCPDistance(i) <= d)
            iFound = i;
    return iFound;
}

float WrapByHand(const CatmullSpline& spline, bool bClosed, float d)
{
    const float fLength = spline.GetLength();
    if (bClosed) {
        d = std::fmod(d, fLength);
        return d < 0.f ? d + fLength : d;
    }
    return d < 0.f ? 0.f : (d > fLength ? fLength : d);
}

} // namespace

TEST(CatmullSplineSegmentSearch, EveryDistanceFallsInItsSegmentWhateverWasAskedBefore)
{
    // An open road with uneven spacing and a point repeated (a segment of no length), and a
    // closed loop.
    CatmullSpline road;
    const float afY[] = {0.f, 3.f, 20.f, 20.f, 21.f, 60.f, 61.5f, 90.f};
    for (const float y : afY)
        road.AddCp(Vector3(0.3f * y, y, 0.f));
    road.SetClosed(false);
    road.Rebuild();
    CatmullSpline loop;
    for (int i = 0; i < 12; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 12.f;
        loop.AddCp(Vector3(40.f * std::cos(a), 40.f * std::sin(a), 0.f));
    }
    loop.SetClosed(true);
    loop.Rebuild();
    ASSERT_GT(road.GetLength(), 90.f);
    ASSERT_GT(loop.GetLength(), 240.f);

    struct Walk {
        const char* pWhat;
        float fFrom, fStep;
        int iSteps;
    };
    const Walk walks[] = {
        {"forward in small steps", -2.f, 0.7f, 150},
        {"backward in small steps", 95.f, -0.9f, 110},
        {"in long jumps", 5.f, 37.f, 12},
        {"round the loop and past its start", 230.f, 3.1f, 30},
    };
    int iAsked = 0;
    // a walking reader's kept segment per curve, as the looks along the line keep theirs
    int aiWalker[2] = {-1, -1};
    for (const Walk& walk : walks) {
        for (int i = 0; i < walk.iSteps; ++i) {
            const float d = walk.fFrom + walk.fStep * static_cast<float>(i);
            // the two curves asked in turn, and each control point's own distance now and then
            for (const bool bLoop : {false, true}) {
                const CatmullSpline& spline = bLoop ? loop : road;
                for (const float fAsked : {d, spline.GetCPDistance(i % spline.GetCpCount())}) {
                    const SplinePosition position = spline.DistanceToPosition(fAsked);
                    const float fWrapped = WrapByHand(spline, bLoop, fAsked);
                    ASSERT_EQ(position.fDistance, fWrapped) << walk.pWhat << " at " << fAsked;
                    ASSERT_EQ(position.iSegment, SegmentByHand(spline, fWrapped))
                        << walk.pWhat << (bLoop ? " on the loop" : " on the road") << " at " << fAsked;
                    const SplinePosition walked = spline.DistanceToPosition(fAsked, aiWalker[bLoop ? 1 : 0]);
                    ASSERT_EQ(walked.iSegment, position.iSegment)
                        << walk.pWhat << (bLoop ? " on the loop" : " on the road") << ", walking, at " << fAsked;
                    ASSERT_EQ(walked.fT, position.fT) << walk.pWhat << ", walking, at " << fAsked;
                    ++iAsked;
                }
            }
        }
    }
    EXPECT_GT(iAsked, 1000);
}

TEST(CatmullSplineSegmentSearch, APlaceInItsSegmentIsOnTheLastSampleAtOrBeforeIt)
{
    // Uneven spacing, a repeated point (a segment of no length) and a long straight piece; the
    // samples' distances are read back at whole sample steps.
    CatmullSpline road;
    const float afY[] = {0.f, 3.f, 20.f, 20.f, 21.f, 60.f, 61.5f, 190.f, 191.f};
    for (const float y : afY)
        road.AddCp(Vector3(0.3f * y + 0.002f * y * y, y, 0.f));
    road.Rebuild();
    constexpr int kSamples = 32; // a rebuild's default
    const auto byHand = [&](float d) {
        // the last sample at or before d, as a search over the segment's samples finds it
        const int s = SegmentByHand(road, d);
        float afArc[kSamples + 1];
        for (int k = 0; k <= kSamples; ++k)
            afArc[k] = road.PositionToDistance(s, static_cast<float>(k) / kSamples);
        int k = 0;
        for (int i = 0; i <= kSamples; ++i)
            if (afArc[i] <= d)
                k = i;
        k = k > kSamples - 1 ? kSamples - 1 : k;
        const float fSpan = afArc[k + 1] - afArc[k];
        float fLocal = fSpan > 0.f ? (d - afArc[k]) / fSpan : 0.f;
        fLocal = fLocal < 0.f ? 0.f : (fLocal > 1.f ? 1.f : fLocal);
        return (static_cast<float>(k) + fLocal) / kSamples;
    };
    int iAsked = 0;
    for (float d = 0.f; d <= road.GetLength(); d += 0.173f) {
        EXPECT_EQ(road.DistanceToPosition(d).fT, byHand(d)) << d;
        ++iAsked;
    }
    // each sample's own distance, and the ends
    for (int s = 0; s < road.GetSegmentCount(); ++s)
        for (int k = 0; k <= kSamples; ++k) {
            const float d = road.PositionToDistance(s, static_cast<float>(k) / kSamples);
            EXPECT_EQ(road.DistanceToPosition(d).fT, byHand(d)) << "segment " << s << ", sample " << k;
        }
    EXPECT_EQ(road.DistanceToPosition(road.GetLength()).fT, 1.f);
    EXPECT_GT(iAsked, 1000);
}
