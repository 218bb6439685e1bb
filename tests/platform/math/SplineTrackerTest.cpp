#include "platform/math/SplineTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Brenmor::GameServices;
using namespace Brenmor::Math;

namespace {

// Forty legs 6 m apart joined by hairpins, then a bridge 5 m up crossing back over all of
// them: the curve passes close to itself everywhere, so the segments next to where a car was
// are often not where it is nearest.
CatmullSpline HairpinRoadWithBridge()
{
    CatmullSpline spline;
    for (int leg = 0; leg < 40; ++leg) {
        const float x = 6.f * static_cast<float>(leg);
        for (int i = 0; i <= 7; ++i)
            spline.AddCp(Vector3(x, 15.f * static_cast<float>(leg % 2 == 0 ? i : 7 - i), 0.f));
    }
    spline.AddCp(Vector3(250.f, 120.f, 3.f));
    for (int i = 0; i <= 26; ++i)
        spline.AddCp(Vector3(240.f - 10.f * static_cast<float>(i), 115.f - 5.f * static_cast<float>(i), 5.f));
    spline.Rebuild();
    return spline;
}

// A loop whose far side comes back within 4 m of its start (a figure of a stadium pinched in
// the middle), so the warm search must wrap past the closing segment.
CatmullSpline PinchedLoop()
{
    CatmullSpline spline;
    for (int i = 0; i < 48; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 48.f;
        const float fRadius = 60.f - 28.f * std::fabs(std::sin(a)); // pinched to 4 m apart at the middle
        spline.AddCp(Vector3(fRadius * std::cos(a) * 1.5f, fRadius * std::sin(a) * 0.1f + 2.f * std::sin(3.f * a),
                             std::sin(2.f * a)));
    }
    spline.SetClosed(true);
    spline.Rebuild();
    return spline;
}

// A car's positions: along the curve with a sideways wander, then jumps (a respawn far back,
// a teleport to the far end, a place off the road, a reset to the start) and driving on.
std::vector<Vector3> Drive(const CatmullSpline& spline)
{
    std::vector<Vector3> positions;
    const auto along = [&](float fDistance, float fSide, float fUp) {
        Vector3 position, direction, up;
        spline.GetPosDirAtDistance(fDistance, position, direction, &up);
        return position + direction.Cross(up) * fSide + up * fUp;
    };
    const float fLength = spline.GetLength();
    for (float d = 0.f; d < fLength; d += 0.55f)
        positions.push_back(along(d, 3.5f * std::sin(d * 0.07f), 0.6f));
    for (const float fJump : {0.1f, 0.93f, 0.5f, 0.02f, 0.75f}) {
        positions.push_back(along(fLength * fJump, -2.f, 0.4f));
        for (float d = 0.f; d < 40.f; d += 0.5f)
            positions.push_back(along(fLength * fJump + d, 1.f, 0.4f));
    }
    positions.push_back(Vector3(5000.f, -3000.f, 40.f)); // thrown far off
    positions.push_back(along(fLength * 0.3f, 0.f, 0.f));
    positions.push_back(Vector3(120.f, 60.f, 2.5f)); // between the road and the bridge above it
    positions.push_back(Vector3(3.f, 7.5f, 0.f));    // halfway between two legs
    return positions;
}

void ExpectSame(const SplinePosition& found, const SplinePosition& expected, const Vector3& position)
{
    EXPECT_EQ(found.iSegment, expected.iSegment) << position.x << ", " << position.y << ", " << position.z;
    EXPECT_EQ(found.fT, expected.fT) << position.x << ", " << position.y << ", " << position.z;
    EXPECT_EQ(found.fDistance, expected.fDistance) << position.x << ", " << position.y << ", " << position.z;
}

} // namespace

// Driving along, jumping and driving on: the tracker's answer, searched from the segment of
// the last one, is the whole curve's projection, same segment and parameter.
TEST(SplineTracker, FollowsACarWithTheAnswersOfTheWholeSearch)
{
    for (const CatmullSpline& spline : {HairpinRoadWithBridge(), PinchedLoop()}) {
        SplineTracker tracker;
        for (const Vector3& position : Drive(spline)) {
            const SplinePosition expected = spline.GetPositionOnSpline(position);
            ExpectSame(tracker.Project(spline, position), expected, position);
            // a second reader of the same place gets the same answer
            ExpectSame(tracker.Project(spline, position), expected, position);
        }
    }
}

// Whatever segment the search starts from (the right one, a neighbour, the other side of a
// hairpin, the far end, none), the answer is the whole search's.
TEST(SplineTracker, SearchFromAnySegmentFindsTheNearestPlace)
{
    const CatmullSpline spline = HairpinRoadWithBridge();
    const int iSegments = spline.GetSegmentCount();
    const std::vector<Vector3> positions = Drive(spline);
    for (size_t i = 0; i < positions.size(); i += 7) {
        const SplinePosition expected = spline.GetPositionOnSpline(positions[i]);
        for (const int iHint : {expected.iSegment, expected.iSegment + 1, expected.iSegment - 2, expected.iSegment + 7,
                                iSegments - 1, 0, -1, iSegments + 3})
            ExpectSame(spline.GetPositionOnSpline(positions[i], iHint), expected, positions[i]);
    }
}

// A curve built again (its points moved) is searched again, even for a place asked before.
TEST(SplineTracker, ACurveBuiltAgainIsSearchedAgain)
{
    CatmullSpline spline;
    for (int i = 0; i < 5; ++i)
        spline.AddCp(Vector3(0.f, 10.f * static_cast<float>(i), 0.f));
    spline.Rebuild();
    SplineTracker tracker;
    const Vector3 position(1.f, 25.f, 0.f);
    EXPECT_NEAR(tracker.Project(spline, position).fDistance, 25.f, 0.01f);
    spline.Clear();
    for (int i = 0; i < 5; ++i)
        spline.AddCp(Vector3(0.f, 20.f * static_cast<float>(i), 0.f));
    spline.Rebuild();
    const SplinePosition moved = tracker.Project(spline, position);
    EXPECT_EQ(moved.iSegment, 1);
    EXPECT_NEAR(moved.fDistance, 25.f, 0.01f);
    EXPECT_NEAR(moved.fT, 0.25f, 0.01f);
}
