#include "platform/math/CatmullSpline.h"
#include "platform/math/MathHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Brenmor::GameServices;
using namespace Brenmor::Math;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float fTolerance)
{
    EXPECT_TRUE(a.Equals(b, fTolerance)) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

CatmullSpline StraightLine()
{
    CatmullSpline spline;
    for (int i = 0; i < 4; ++i)
        spline.AddCp(Vector3(0.f, 10.f * static_cast<float>(i), 0.f));
    spline.SetClosed(false);
    spline.Rebuild(-1, nullptr, true);
    return spline;
}

CatmullSpline Circle(float fRadius, int iPoints)
{
    CatmullSpline spline;
    for (int i = 0; i < iPoints; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(iPoints);
        spline.AddCp(Vector3(fRadius * std::cos(a), fRadius * std::sin(a), 5.f));
    }
    spline.SetClosed(true);
    spline.Rebuild();
    return spline;
}

} // namespace

TEST(CatmullSpline, StraightLineIsMeasuredAndProjectedExactly)
{
    const CatmullSpline spline = StraightLine();
    EXPECT_EQ(spline.GetSegmentCount(), 3);
    EXPECT_FALSE(spline.m_bClosed);
    EXPECT_NEAR(spline.m_fLength, 30.f, 1e-3f);

    Vector3 position, direction, up;
    spline.GetPosDirAtDistance(15.f, position, direction, &up);
    ExpectNear(position, Vector3(0.f, 15.f, 0.f), 1e-3f);
    ExpectNear(direction, Vector3(0.f, 1.f, 0.f), 1e-4f);
    ExpectNear(up, Vector3(0.f, 0.f, 1.f), 1e-4f);

    const SplinePosition projected = spline.GetPositionOnSpline(Vector3(3.f, 12.f, 1.f));
    EXPECT_EQ(projected.iSegment, 1);
    EXPECT_NEAR(projected.fT, 0.2f, 1e-3f);
    EXPECT_NEAR(projected.fDistance, 12.f, 1e-2f);
    spline.GetPosDirAtProjectedDistance(projected.iSegment, projected.fT, position, direction);
    ExpectNear(position, Vector3(0.f, 12.f, 0.f), 1e-2f);

    // Open ends clamp.
    spline.GetPosDirAtDistance(-5.f, position, direction);
    ExpectNear(position, Vector3(0.f, 0.f, 0.f), 1e-4f);
    spline.GetPosDirAtDistance(99.f, position, direction);
    ExpectNear(position, Vector3(0.f, 30.f, 0.f), 1e-3f);
    EXPECT_NEAR(spline.GetPositionOnSpline(Vector3(0.f, 50.f, 0.f)).fDistance, 30.f, 1e-2f);

    struct Case {
        float fDistance;
        int iExpected;
    };
    for (const Case& c : {Case{-1.f, 0}, Case{0.f, 0}, Case{9.9f, 0}, Case{10.f, 1}, Case{25.f, 2}, Case{30.f, 3}})
        EXPECT_EQ(spline.GetLowerBoundCPIndex(c.fDistance), c.iExpected) << c.fDistance;
}

TEST(CatmullSpline, PassesThroughItsControlPoints)
{
    CatmullSpline spline;
    const Vector3 points[] = {{0, 0, 0}, {10, 5, 1}, {18, -3, 2}, {30, 0, 0}, {35, 12, -1}};
    for (const Vector3& p : points)
        spline.AddCp(p);
    spline.Rebuild();
    for (int i = 0; i < spline.GetSegmentCount(); ++i) {
        ExpectNear(spline.GetPointOnSegment(i, 0.f), points[i], 1e-4f);
        ExpectNear(spline.GetPointOnSegment(i, 1.f), points[i + 1], 1e-4f);
    }
    for (int i = 0; i < spline.GetCpCount(); ++i) {
        Vector3 position, direction;
        spline.GetPosDirAtDistance(spline.GetCPDistance(i), position, direction);
        ExpectNear(position, points[i], 1e-3f);
    }
}

TEST(CatmullSpline, ClosedCircleHasItsLengthAndWraps)
{
    const CatmullSpline spline = Circle(100.f, 36);
    EXPECT_EQ(spline.GetSegmentCount(), 36);
    EXPECT_NEAR(spline.m_fLength, kTwoPi * 100.f, kTwoPi * 100.f * 0.005f);

    Vector3 a, da, b, db;
    spline.GetPosDirAtDistance(10.f, a, da);
    spline.GetPosDirAtDistance(10.f + spline.m_fLength, b, db);
    ExpectNear(a, b, 1e-2f);
    spline.GetPosDirAtDistance(-10.f, b, db);
    spline.GetPosDirAtDistance(spline.m_fLength - 10.f, a, da);
    ExpectNear(a, b, 1e-2f);

    // A point near the closing segment projects onto it.
    const float fAngle = -kTwoPi / 72.f; // halfway between the last point and the first
    const SplinePosition p = spline.GetPositionOnSpline(Vector3(110.f * std::cos(fAngle), 110.f * std::sin(fAngle), 5.f));
    EXPECT_EQ(p.iSegment, 35);
    EXPECT_NEAR(p.fT, 0.5f, 0.02f);
}

TEST(CatmullSpline, ProjectionFindsTheDistanceItCameFrom)
{
    const CatmullSpline spline = Circle(50.f, 12);
    for (float d = 0.f; d < spline.m_fLength; d += 7.3f) {
        Vector3 position, direction, up;
        spline.GetPosDirAtDistance(d, position, direction, &up);
        const Vector3 side = direction.Cross(up) * 2.f; // two metres beside the line
        const SplinePosition p = spline.GetPositionOnSpline(position + side + up * 0.5f);
        // On a loop the start and the end are the same place.
        float fError = std::fabs(p.fDistance - d);
        fError = std::min(fError, spline.m_fLength - fError);
        EXPECT_LT(fError, 0.05f) << d;
    }
}

TEST(CatmullSpline, MatrixAtDistanceIsARightHandedFrameAlongTheCurve)
{
    const CatmullSpline spline = Circle(30.f, 8);
    for (float fStep : {0.f, 0.5f}) {
        Matrix34 m;
        SplineControlPointData data;
        spline.GetMatrixAtDistance(20.f, m, fStep, &data);
        EXPECT_TRUE(m.IsValid());
        EXPECT_NEAR(m.xAxis.Dot(m.yAxis.Cross(m.zAxis)), 1.f, 1e-4f);
        Vector3 position, direction;
        spline.GetPosDirAtDistance(20.f, position, direction);
        ExpectNear(m.translation, position, 1e-4f);
        EXPECT_GT(m.yAxis.Dot(direction), 0.999f);
        EXPECT_NEAR(m.zAxis.z, 1.f, 1e-3f); // flat circle: up is world up
        EXPECT_EQ(data.fScale, 1.f);
    }
}

TEST(CatmullSpline, RollTurnsTheUpVectorAndDataIsInterpolated)
{
    CatmullSpline spline;
    SplineControlPointData flat, rolled;
    rolled.fRoll = kHalfPi;
    rolled.fScale = 3.f;
    spline.AddCp(Vector3(0, 0, 0), flat);
    spline.AddCp(Vector3(0, 10, 0), rolled);
    spline.Rebuild();
    Vector3 position, direction, up;
    SplineControlPointData data;
    spline.GetPosDirAtDistance(10.f, position, direction, &up, &data);
    EXPECT_NEAR(data.fScale, 3.f, 1e-3f);
    EXPECT_NEAR(std::fabs(up.x), 1.f, 1e-3f); // a quarter turn about +Y moves up onto the X axis
    spline.GetPosDirAtDistance(5.f, position, direction, nullptr, &data);
    EXPECT_NEAR(data.fScale, 2.f, 1e-2f);
}

TEST(CatmullSpline, IteratorWalksFromAControlPoint)
{
    const CatmullSpline spline = StraightLine();
    CatmullSpline::Iterator it(&spline, 1, 0.5f);
    EXPECT_NEAR(it.GetDistance(), 10.f, 1e-3f);
    it.MoveForward(5.f);
    ExpectNear(it.GetPosition(), Vector3(0.f, 15.f, 0.f), 1e-3f);
    ExpectNear(it.GetDirection(), Vector3(0.f, 1.f, 0.f), 1e-4f);
}

TEST(CatmullSpline, DegenerateSplinesAnswerSafely)
{
    CatmullSpline empty;
    empty.Rebuild();
    EXPECT_EQ(empty.m_fLength, 0.f);
    EXPECT_EQ(empty.GetPositionOnSpline(Vector3(1, 2, 3)).iSegment, -1);
    Vector3 position(9, 9, 9), direction;
    empty.GetPosDirAtDistance(5.f, position, direction);
    EXPECT_EQ(position, Vector3());
    EXPECT_EQ(empty.GetLowerBoundCPIndex(3.f), 0);

    CatmullSpline single;
    single.AddCp(Vector3(1, 2, 3));
    single.Rebuild();
    single.GetPosDirAtDistance(5.f, position, direction);
    EXPECT_EQ(position, Vector3(1, 2, 3));

    CatmullSpline repeated; // the same point twice: zero length, no NaN
    repeated.AddCp(Vector3(4, 4, 0));
    repeated.AddCp(Vector3(4, 4, 0));
    repeated.Rebuild();
    EXPECT_EQ(repeated.m_fLength, 0.f);
    repeated.GetPosDirAtDistance(1.f, position, direction);
    EXPECT_TRUE(position.IsValid() && direction.IsValid());
    const SplinePosition p = repeated.GetPositionOnSpline(Vector3(0, 0, 0));
    EXPECT_EQ(p.fDistance, 0.f);
}

namespace {

// A winding road: six legs 8 m apart joined by hairpins, then a bridge 6 m up that crosses
// back over all of them on a long diagonal. Boxes of the legs are thin, the bridge's covers
// the whole road in plan, so the nearest box is often not the nearest span.
CatmullSpline WindingRoadWithBridge()
{
    CatmullSpline spline;
    for (int leg = 0; leg < 6; ++leg) {
        const float x = 8.f * static_cast<float>(leg);
        for (int i = 0; i <= 5; ++i) {
            const float y = 20.f * static_cast<float>(leg % 2 == 0 ? i : 5 - i);
            spline.AddCp(Vector3(x, y, 0.f));
        }
    }
    spline.AddCp(Vector3(52.f, -10.f, 3.f));
    spline.AddCp(Vector3(-20.f, 110.f, 6.f));
    spline.AddCp(Vector3(-30.f, 125.f, 6.f));
    spline.SetClosed(false);
    spline.Rebuild();
    return spline;
}

// The nearest place of the curve found by trying every segment at a fine step.
struct Nearest {
    int iSegment = -1;
    float fT = 0.f;
    float fDistance = 3.4e38f; // m from the position
};

Nearest NearestByDenseSampling(const CatmullSpline& spline, const Vector3& position)
{
    constexpr int kSteps = 512;
    Nearest best;
    for (int s = 0; s < spline.GetSegmentCount(); ++s) {
        for (int k = 0; k <= kSteps; ++k) {
            const float t = static_cast<float>(k) / kSteps;
            const float fDistance = VectorDistance(position, spline.GetPointOnSegment(s, t));
            if (fDistance < best.fDistance)
                best = Nearest{s, t, fDistance};
        }
    }
    return best;
}

} // namespace

// Every place asked for, in this order (a car driving, then jumping far along and back as a
// respawn would), gets the nearest place of the whole curve, not of the nearest box.
TEST(CatmullSpline, ProjectionFindsTheNearestPlaceOfTheWholeCurve)
{
    const CatmullSpline spline = WindingRoadWithBridge();
    struct Case {
        const char* pName;
        Vector3 position;
    };
    const Case cases[] = {
        {"on the first leg", {0.5f, 30.f, 0.f}},
        {"a little further", {0.5f, 31.f, 0.2f}},
        {"beside the second leg", {7.f, 55.f, 0.5f}},
        {"under the bridge, near the third leg", {16.5f, 50.f, 1.f}},
        {"jump: on the bridge, above the fourth leg", {23.f, 45.f, 5.f}},
        {"jump back to the start", {-1.f, -2.f, 0.f}},
        {"the last leg, far end", {40.f, 99.f, 0.f}},
        {"inside the bridge's box, far from it", {35.f, 10.f, 0.f}},
        {"past the end of the bridge", {-40.f, 140.f, 6.f}},
        {"high above the middle", {20.f, 50.f, 40.f}},
        {"a kilometre away", {1000.f, -800.f, 50.f}},
        {"the first leg again", {-0.5f, 70.f, 0.f}},
    };
    for (const Case& c : cases) {
        const Nearest expected = NearestByDenseSampling(spline, c.position);
        const SplinePosition found = spline.GetPositionOnSpline(c.position);
        ASSERT_GE(found.iSegment, 0) << c.pName;
        const float fFound = VectorDistance(c.position, spline.GetPointOnSegment(found.iSegment, found.fT));
        EXPECT_NEAR(fFound, expected.fDistance, 0.01f) << c.pName;
        EXPECT_NEAR(found.fDistance, spline.PositionToDistance(expected.iSegment, expected.fT), 0.1f) << c.pName;
    }
}

// A long road (hundreds of segments, so its boxes nest several levels deep): forty legs
// 6 m apart joined by hairpins, then a bridge 5 m up crossing back over all of them. Places
// near any leg, over the bridge and far away get the nearest place of the whole curve.
TEST(CatmullSpline, ProjectionOnALongRoadFindsTheNearestPlaceOfTheWholeCurve)
{
    CatmullSpline spline;
    constexpr int kLegs = 40;
    for (int leg = 0; leg < kLegs; ++leg) {
        const float x = 6.f * static_cast<float>(leg);
        for (int i = 0; i <= 7; ++i) {
            const float y = 15.f * static_cast<float>(leg % 2 == 0 ? i : 7 - i);
            spline.AddCp(Vector3(x, y, 0.f));
        }
    }
    spline.AddCp(Vector3(250.f, 120.f, 3.f));
    for (int i = 0; i <= 26; ++i) // the bridge, in 10 m steps
        spline.AddCp(Vector3(240.f - 10.f * static_cast<float>(i), 115.f - 5.f * static_cast<float>(i), 5.f));
    spline.SetClosed(false);
    spline.Rebuild();
    ASSERT_GT(spline.GetSegmentCount(), 16 * 16);
    const Vector3 cases[] = {
        {0.5f, 10.f, 0.f},    {2.5f, 50.f, 0.f},   {117.f, 33.f, 0.5f}, {121.f, 90.f, 0.f},  {232.f, 104.f, 0.f},
        {234.5f, 2.f, 0.2f},  {120.f, 60.f, 4.5f}, {60.f, 30.f, 5.f},   {200.f, 97.f, 4.f},  {-15.f, -20.f, 5.f},
        {100.f, 200.f, 0.f}, {3000.f, -50.f, 20.f}, {178.9f, 75.1f, 0.f}, {8.5f, 105.f, 1.f},
    };
    for (const Vector3& position : cases) {
        const Nearest expected = NearestByDenseSampling(spline, position);
        const SplinePosition found = spline.GetPositionOnSpline(position);
        ASSERT_GE(found.iSegment, 0);
        const float fFound = VectorDistance(position, spline.GetPointOnSegment(found.iSegment, found.fT));
        EXPECT_NEAR(fFound, expected.fDistance, 0.01f) << position.x << ", " << position.y << ", " << position.z;
        // far from the road the distance changes slowly along it: the sampled place drifts more
        const float fAlongTolerance = expected.fDistance < 50.f ? 0.1f : 1.f;
        EXPECT_NEAR(found.fDistance, spline.PositionToDistance(expected.iSegment, expected.fT), fAlongTolerance)
            << position.x << ", " << position.y << ", " << position.z;
    }
}

// The direction alone at a distance: along a straight line its own direction (before and
// past the ends too), along a loop the circle's tangent where the curve is (wrapping both
// ways), and the fallback +Y on a spline without segments.
TEST(CatmullSpline, DirectionAtDistanceFollowsTheCurve)
{
    const CatmullSpline line = StraightLine();
    for (const float d : {-5.f, 0.f, 15.f, 30.f, 99.f})
        ExpectNear(line.GetDirectionAtDistance(d), Vector3(0.f, 1.f, 0.f), 1e-5f);

    const CatmullSpline circle = Circle(50.f, 12);
    for (const float d : {-40.f, 0.f, 13.f, 77.7f, 150.f, 290.f, 400.f}) {
        Vector3 position, unused;
        circle.GetPosDirAtDistance(d, position, unused);
        const float fAngle = std::atan2(position.y, position.x);
        // counter-clockwise round the circle: the tangent is the radius turned a quarter left
        ExpectNear(circle.GetDirectionAtDistance(d), Vector3(-std::sin(fAngle), std::cos(fAngle), 0.f), 0.03f);
    }

    CatmullSpline empty;
    empty.Rebuild();
    ExpectNear(empty.GetDirectionAtDistance(3.f), Vector3(0.f, 1.f, 0.f), 0.f);
}
