// Points, segments and planes of the racing library, each function against a table of
// worked cases: ends, beyond the ends, degenerate segments, parallel and collinear cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "components/ComponentTestFixture.h"
#include "platform/render/HeightmapComponent.h"
#include "runtime/racing/paths/Va2Geometry.h"

using Brenmor::Math::Vector3;

namespace {

// An absolute tolerance, so it only suits small numbers: near 100 neighbouring floats already lie
// about 7.6e-6 apart. The tables therefore keep their expected values small, and FastNormalize,
// whose lengths run from 0.001 to 102, is checked with a relative tolerance instead.
constexpr float kEps = 1e-5f;

// Compares component by component with non-fatal checks, so one failure still shows the other two
// components. A failure is reported at the lines in here, not at the table row, so pWhat has to
// name the row.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, kEps) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, kEps) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, kEps) << pWhat;
}

} // namespace

TEST(Va2Geometry, FastNormalizeEstimatesTheLengthAndNearlyNormalises)
{
    struct Case {
        Vector3 v;
        float fLength; // true length
    };
    const Case kCases[] = {{{3.f, 4.f, 0.f}, 5.f}, {{0.f, 0.f, -0.5f}, 0.5f}, {{100.f, -20.f, 7.f}, 102.2203f},
                           {{1e-3f, 0.f, 0.f}, 1e-3f}};
    for (const Case& c : kCases) {
        // Work on a copy: FastNormalize writes the normalised vector back into its argument, and
        // the direction check below still needs the original.
        Vector3 v = c.v;
        const float l = FastNormalize(v);
        // The 7% margin is relative because the function only estimates the length. For the 0.001
        // vector it allows 0.00007, where a fixed margin of 0.07 would accept almost anything.
        EXPECT_NEAR(l, c.fLength, 0.07f * c.fLength) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(v.Length(), 1.f, 0.07f) << c.v.x << " " << c.v.y << " " << c.v.z;
        // still pointing the same way
        EXPECT_NEAR(v.Dot(c.v) / c.fLength, v.Length(), 1e-4f);
    }
    Vector3 zero;
    EXPECT_LE(FastNormalize(zero), 1e-8f);
    // Exact equality also catches a division by the zero length: a NaN component compares unequal
    // to everything.
    EXPECT_EQ(zero, Vector3());
    Vector3 tiny(1e-10f, 0.f, 0.f); // too short to have a direction worth keeping
    EXPECT_LE(FastNormalize(tiny), 1e-8f);
    // The vector must come back untouched, not merely short. Its squared length, 1e-20, is still
    // an ordinary float, so this case does not rely on the square underflowing to zero.
    EXPECT_EQ(tiny, Vector3(1e-10f, 0.f, 0.f));
}

// The returned point stays on the segment while t keeps its unclamped value, so a caller can tell
// how far past an end the point lies. "beyond B" gives t = 12 / 10 = 1.2 with the closest point
// held at B. When A equals B there is no direction to divide by, and the result is A with t = 0.
TEST(Va2Geometry, ClosestPointOnSegmentClampsThePointNotTheParameter)
{
    struct Case {
        const char* pName;
        Vector3 a, b, p;
        Vector3 closest;
        float t;
    };
    const Case kCases[] = {
        {"inside", {0, 0, 0}, {10, 0, 0}, {5, 3, 0}, {5, 0, 0}, 0.5f},
        {"before A", {0, 0, 0}, {10, 0, 0}, {-2, 1, 0}, {0, 0, 0}, -0.2f},
        {"beyond B", {0, 0, 0}, {10, 0, 0}, {12, 0, 4}, {10, 0, 0}, 1.2f},
        {"at B", {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}, 1.f},
        {"along z", {0, 0, 0}, {0, 0, 4}, {1, 1, 1}, {0, 0, 1}, 0.25f},
        {"A equals B", {1, 2, 3}, {1, 2, 3}, {5, 5, 5}, {1, 2, 3}, 0.f},
    };
    for (const Case& c : kCases) {
        // A value no row expects, so a path that returns without writing t is noticed, above all
        // the degenerate one, where a zero-initialised t would pass by accident.
        float t = 99.f;
        ExpectNear(ClosestPointOnSegment(c.a, c.b, c.p, &t), c.closest, c.pName);
        EXPECT_NEAR(t, c.t, kEps) << c.pName;
        // SegmentParameter has to agree with the t reported above, including the values outside 0
        // to 1 and the 0 for a segment without length.
        EXPECT_NEAR(SegmentParameter(c.a, c.b, c.p), c.t, kEps) << c.pName;
    }
}

// The parameter comes from x and y alone, then z is interpolated with it. In "z follows the
// segment" t = 5 * 10 / 100 = 0.5 and z = 5; measured in three dimensions it would be 50 / 200 =
// 0.25. The vertical segment has zero length in the plane, so it yields A with A's own height, not
// the height of P.
TEST(Va2Geometry, TwoDimensionalSegmentFunctionsIgnoreHeight)
{
    struct Case {
        const char* pName;
        Vector3 p, a, b;
        Vector3 closest;
        float t;
    };
    const Case kCases[] = {
        {"height of P ignored", {5, 3, 100}, {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 0.5f},
        {"z follows the segment", {5, 3, 0}, {0, 0, 0}, {10, 0, 10}, {5, 0, 5}, 0.5f},
        {"beyond B", {13, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, 1.3f},
        {"before A", {-1, -1, 0}, {0, 0, 0}, {0, 10, 0}, {0, 0, 0}, -0.1f},
        // a vertical segment is a single point of the ground plane
        {"vertical segment", {3, 3, 3}, {1, 1, 0}, {1, 1, 5}, {1, 1, 0}, 0.f},
    };
    for (const Case& c : kCases) {
        float t = 99.f;
        // The point comes first here but last in SegmentParameter2D below. All three arguments are
        // Vector3, so a mixed-up order still compiles.
        ExpectNear(ClosestPointOnSegment2D(c.p, c.a, c.b, &t), c.closest, c.pName);
        EXPECT_NEAR(t, c.t, kEps) << c.pName;
        EXPECT_NEAR(SegmentParameter2D(c.a, c.b, c.p), c.t, kEps) << c.pName;
    }
}

// The unit normal points against the usual cross product (b - a) x (c - a). In the first row the
// edges are (1, 0, 0) and (0, 1, 0), whose cross product is +z, yet the normal is -z. Swapping two
// points flips both the normal and the offset, as the second row shows.
TEST(Va2Geometry, PlaneFromPointsFollowsTheirOrder)
{
    struct Case {
        const char* pName;
        Vector3 a, b, c;
        Vector3 normal;
        float d;
    };
    const Case kCases[] = {
        {"z = 1, clockwise seen from above", {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, -1}, 1.f},
        {"z = 1, the other way", {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {0, 0, 1}, -1.f},
        {"x = 2", {2, 0, 0}, {2, 0, 3}, {2, 4, 0}, {1, 0, 0}, -2.f},
    };
    for (const Case& c : kCases) {
        const Va2Plane plane = PlaneFromPoints(c.a, c.b, c.c);
        ExpectNear(plane.m_vNormal, c.normal, c.pName);
        EXPECT_NEAR(plane.m_fOffset, c.d, kEps) << c.pName;
        // Fixes the sign convention of the offset: a point on the plane satisfies normal . point +
        // offset = 0, so z = 1 with normal +z has offset -1. It also checks the row's hand-worked
        // numbers against its own points.
        for (const Vector3& point : {c.a, c.b, c.c})
            EXPECT_NEAR(plane.m_vNormal.Dot(point) + plane.m_fOffset, 0.f, kEps) << c.pName;
    }
}

// O and P define an endless line, not a segment, so crossings outside them count. "beyond P" steps
// (1, 0, -1) from z = 5 and meets z = 1 after four steps at (4, 0, 1); "behind O" needs minus one
// step. The result is 1 for a crossing, 0 for parallel and 2 for lying in the plane.
TEST(Va2Geometry, IntersectLinePlaneReportsCrossingParallelAndLyingIn)
{
    Va2Plane ground; // z = 1
    ground.m_vNormal = {0, 0, 1};
    ground.m_fOffset = -1.f;
    struct Case {
        const char* pName;
        Vector3 o, p;
        int iResult;
        Vector3 point;
    };
    const Case kCases[] = {
        {"P on the plane", {0, 0, 3}, {2, 0, 1}, 1, {2, 0, 1}},
        {"beyond P", {0, 0, 5}, {1, 0, 4}, 1, {4, 0, 1}},
        {"behind O", {0, 0, 2}, {0, 3, 3}, 1, {0, -3, 1}},
        {"parallel, off the plane", {0, 0, 3}, {5, 0, 3}, 0, {7, 7, 7}},
        {"lying in the plane", {0, 0, 1}, {3, 2, 1}, 2, {7, 7, 7}},
    };
    for (const Case& c : kCases) {
        // Results 0 and 2 must leave the output alone. (7, 7, 7) is off the plane z = 1, so no
        // real crossing can be mistaken for it.
        Vector3 point(7, 7, 7);
        // P is the first argument and O the third, the reverse of the order in the table.
        EXPECT_EQ(IntersectLinePlane(c.p, ground, c.o, point), c.iResult) << c.pName;
        ExpectNear(point, c.point, c.pName);
    }
}

// The points tested all lie on the segment's line, so the table settles only the range along it
// and says nothing about points beside it. The vertical rows need y: at (2, 5) x equals both ends'
// x, and a test on x alone would accept it.
TEST(Va2Geometry, IsWithinSegmentRange2DIncludesTheEndsInEitherOrder)
{
    struct Case {
        const char* pName;
        Vector3 p, a, b;
        bool bWithin;
    };
    const Case kCases[] = {
        {"vertical, at an end", {2, 4, 0}, {2, 0, 0}, {2, 4, 0}, true},
        {"vertical, past the end", {2, 5, 0}, {2, 0, 0}, {2, 4, 0}, false},
        {"vertical, reversed", {2, 1, 0}, {2, 4, 0}, {2, 0, 0}, true},
        {"slanted, inside", {2, 2, 0}, {0, 1, 0}, {4, 3, 0}, true},
        {"slanted, before", {-1, 0.5f, 0}, {0, 1, 0}, {4, 3, 0}, false},
        {"slanted, reversed, at an end", {0, 1, 0}, {4, 3, 0}, {0, 1, 0}, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsWithinSegmentRange2D(c.p, c.a, c.b), c.bWithin) << c.pName;
}

// The result is the number of points written: 0, 1, or 2 for the ends of a shared stretch.
// Collinear segments sharing a single point, such as 0..1 and 1..2, count as 1. A segment of zero
// length makes every cross product zero and so looks parallel to anything, which is why the point
// rows check separately that it lies on the other segment. A crossing takes its z from Q: halfway
// from 4 to 0 gives 2.
TEST(Va2Geometry, IntersectSegments2DFindsCrossingsTouchesAndOverlaps)
{
    struct Case {
        const char* pName;
        Vector3 p1, p2, q1, q2;
        int iResult;
        Vector3 first, second;
    };
    const Vector3 kUnset(7, 7, 7);
    const Case kCases[] = {
        {"crossing", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, 1, {1, 1, 0}, kUnset},
        {"crossing, z along Q", {0, 0, 0}, {2, 2, 0}, {0, 2, 4}, {2, 0, 0}, 1, {1, 1, 2}, kUnset},
        {"lines cross beyond both", {0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {2, 1, 0}, 0, kUnset, kUnset},
        {"crossing beyond Q only", {0, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 3, 0}, 0, kUnset, kUnset},
        {"parallel", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, 0, kUnset, kUnset},
        {"overlapping", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, 2, {1, 0, 0}, {2, 0, 0}},
        {"touching end to end", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1, {1, 0, 0}, kUnset},
        {"collinear apart", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0, kUnset, kUnset},
        {"collinear, Q before P", {2, 0, 0}, {3, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0, kUnset, kUnset},
        {"Q reversed and covering P", {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {-1, 0, 0}, 2, {0, 0, 0}, {2, 0, 0}},
        {"collinear along y", {0, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 5, 0}, 2, {0, 1, 0}, {0, 2, 0}},
        {"P a point on Q", {1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {2, 2, 0}, 1, {1, 1, 0}, kUnset},
        {"P a point on Q's line, past it", {3, 3, 0}, {3, 3, 0}, {0, 0, 0}, {2, 2, 0}, 0, kUnset, kUnset},
        {"Q a point on P", {0, 0, 0}, {4, 0, 0}, {3, 0, 0}, {3, 0, 0}, 1, {3, 0, 0}, kUnset},
        {"Q a point off P", {0, 0, 0}, {4, 0, 0}, {3, 1, 0}, {3, 1, 0}, 0, kUnset, kUnset},
        {"two equal points", {1, 2, 0}, {1, 2, 0}, {1, 2, 0}, {1, 2, 0}, 1, {1, 2, 0}, kUnset},
        {"two points on one row", {1, 2, 0}, {1, 2, 0}, {5, 2, 0}, {5, 2, 0}, 0, kUnset, kUnset},
    };
    for (const Case& c : kCases) {
        // Room for two points is needed, since an overlap fills both. Slots beyond the returned
        // count must keep kUnset, and refilling them for each row stops one row's output from
        // hiding another's omission.
        Vector3 points[2] = {kUnset, kUnset};
        EXPECT_EQ(IntersectSegments2D(c.p1, c.p2, c.q1, c.q2, points), c.iResult) << c.pName;
        ExpectNear(points[0], c.first, c.pName);
        ExpectNear(points[1], c.second, c.pName);
    }
}

// Segments that do not cross are nearest at an endpoint of one of them, and the four T rows make
// each of the four endpoints the nearest in turn. Crossing needs its own answer: in that row each
// endpoint is at squared distance 2 from the other segment, yet the result must be 0. Height plays
// no part, or the second row would give 101.
TEST(Va2Geometry, SegmentDistanceSquared2D)
{
    struct Case {
        const char* pName;
        Vector3 a1, a2, b1, b2;
        float fDistance2;
    };
    const Case kCases[] = {
        {"parallel one apart", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, 1.f},
        {"parallel one apart, heights apart", {0, 0, 0}, {2, 0, 0}, {0, 1, 10}, {2, 1, 10}, 1.f},
        {"crossing", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, 0.f},
        {"collinear, end to end", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, 4.f},
        {"T, B's end to A's middle", {0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {2, 5, 0}, 1.f},
        {"T, A's end to B's middle", {2, 1, 0}, {2, 5, 0}, {0, 0, 0}, {4, 0, 0}, 1.f},
        {"T, B's second end to A's middle", {0, 0, 0}, {4, 0, 0}, {2, 5, 0}, {2, 1, 0}, 1.f},
        {"T, A's second end to B's middle", {2, 5, 0}, {2, 1, 0}, {0, 0, 0}, {4, 0, 0}, 1.f},
        {"end to end, skew", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 5, 0}, 2.f},
    };
    for (const Case& c : kCases)
        EXPECT_NEAR(SegmentDistanceSquared2D(c.a1, c.a2, c.b1, c.b2), c.fDistance2, kEps) << c.pName;
}

TEST(Va2Geometry, RemapRange)
{
    struct Case {
        const char* pName;
        // The bounds come in pairs: a0 maps to b0 and a1 to b1, so a is the input side and b the
        // output side. The first row sends 0 to 10 and 1 to 20, hence 0.5 to 15.
        float a0, b0, a1, b1, x;
        bool bClamp;
        float fExpected;
    };
    const Case kCases[] = {
        {"inside", 0, 10, 1, 20, 0.5f, false, 15.f},
        {"past the end, free", 0, 10, 1, 20, 2.f, false, 30.f},
        {"past the end, clamped", 0, 10, 1, 20, 2.f, true, 20.f},
        {"before the start, clamped", 0, 10, 1, 20, -1.f, true, 10.f},
        {"falling output, clamped", 0, 20, 1, 10, 2.f, true, 10.f},
        {"falling output, before, clamped", 0, 20, 1, 10, -3.f, true, 20.f},
        {"falling input", 10, 0, 0, 1, 2.5f, false, 0.75f},
        {"empty input range", 3, 7, 3, 9, 5.f, false, 7.f},
    };
    // Clamping must cope with a falling output: 20 down to 10 at x = 2 would run to 0 and is held
    // at 10. Falling input works by the same ratio, (2.5 - 10) / (0 - 10) = 0.75. An empty input
    // range returns b0 instead of dividing by zero.
    for (const Case& c : kCases)
        EXPECT_NEAR(RemapRange(c.a0, c.b0, c.a1, c.b1, c.x, c.bClamp), c.fExpected, kEps) << c.pName;
}

// The dot product of two nearly unit vectors can round past 1, here to about 1.0000002, where acos
// gives NaN, so it has to be clamped. Near 0 and pi the angle is very sensitive: a dot product off
// by 6e-8 moves it by about 3e-4, more than kEps. The rows at those ends therefore use vectors
// along an axis.
TEST(Va2Geometry, AngleBetweenUnitVectorsAndTheReversedCross)
{
    struct Case {
        const char* pName;
        Vector3 u, v;
        float fAngle;
    };
    const Case kCases[] = {
        {"square", {1, 0, 0}, {0, 1, 0}, 1.5707964f},
        {"same", {0, 0, 1}, {0, 0, 1}, 0.f},
        {"opposite", {0, 1, 0}, {0, -1, 0}, 3.1415927f},
        {"dot rounded past 1", {1.0000001f, 0, 0}, {1.0000001f, 0, 0}, 0.f},
        {"dot rounded past -1", {1.0000001f, 0, 0}, {-1.0000001f, 0, 0}, 3.1415927f},
        {"60 degrees", {1, 0, 0}, {0.5f, 0.8660254f, 0}, 1.0471976f},
    };
    for (const Case& c : kCases) {
        const float fAngle = AngleBetweenUnitVectors(c.u, c.v);
        EXPECT_FALSE(std::isnan(fAngle)) << c.pName;
        EXPECT_NEAR(fAngle, c.fAngle, kEps) << c.pName;
    }
    ExpectNear(Vector3CrossReversed({1, 0, 0}, {0, 1, 0}), {0, 0, -1}, "x, y");
    // The length is kept as well as the reversed direction: 2z x 3x is normally +6y, so -6y is
    // expected, not a unit vector.
    ExpectNear(Vector3CrossReversed({0, 0, 2}, {3, 0, 0}), {0, -6, 0}, "2z, 3x");
}

TEST(Va2Geometry, QuaternionFromEulerTurnsAboutYThenXThenZ)
{
    using Brenmor::Math::Quaternion;
    const Vector3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
    struct Case {
        float a, b, c;
    };
    // The single-angle rows show which argument belongs to which axis; only the rows mixing all
    // three can reveal a wrong order of the turns.
    const Case kCases[] = {{0.f, 0.f, 0.f}, {1.5707964f, 0.f, 0.f}, {0.f, 1.5707964f, 0.f}, {0.f, 0.f, 1.5707964f},
                           {0.3f, 0.5f, 0.7f}, {-2.f, 1.f, 3.f}};
    for (const Case& k : kCases) {
        // The components are compared directly, so the sign counts too: the negated quaternion is
        // the same rotation but would fail here.
        const Quaternion q = QuaternionFromEuler(k.a, k.b, k.c);
        const Quaternion expected =
            Quaternion::FromAngleAxis(k.a, kZ) * Quaternion::FromAngleAxis(k.b, kX) * Quaternion::FromAngleAxis(k.c, kY);
        const std::string sWhat = std::to_string(k.a) + " " + std::to_string(k.b) + " " + std::to_string(k.c);
        EXPECT_NEAR(q.x, expected.x, kEps) << sWhat;
        EXPECT_NEAR(q.y, expected.y, kEps) << sWhat;
        EXPECT_NEAR(q.z, expected.z, kEps) << sWhat;
        EXPECT_NEAR(q.w, expected.w, kEps) << sWhat;
    }
    // a quarter turn by a alone takes x to y
    ExpectNear(QuaternionFromEuler(1.5707964f, 0.f, 0.f).Rotate(kX), kY, "a about z");
}

TEST(Va2Geometry, QuaternionSlerpRunsFromBToAOnTheShortArc)
{
    using Brenmor::Math::Quaternion;
    const Vector3 kZ(0, 0, 1), kX(1, 0, 0);
    const Quaternion identity;
    const Quaternion quarter = Quaternion::FromAngleAxis(1.5707964f, kZ);
    // Its dot product with the identity is about -0.707, so the interpolation has to negate one
    // side first. Without that, halfway would be a turn of -135 degrees instead of 45.
    const Quaternion quarterNegated(-quarter.x, -quarter.y, -quarter.z, -quarter.w); // same turn
    // The dot product with the identity is about 1 - 1.25e-7, roughly one float step below 1,
    // where dividing by the sine of the angle between them loses its precision.
    const Quaternion tiny = Quaternion::FromAngleAxis(0.001f, kZ);
    struct Case {
        const char* pName;
        Quaternion a, b;
        float t;
        float fAngleAboutZ; // of the result, radians
    };
    const Case kCases[] = {
        {"t = 0 is b", quarter, identity, 0.f, 0.f},
        {"t = 1 is a", quarter, identity, 1.f, 1.5707964f},
        {"halfway", quarter, identity, 0.5f, 0.7853982f},
        {"a quarter of the way", quarter, identity, 0.25f, 0.3926991f},
        {"from the turn back", identity, quarter, 0.25f, 1.1780972f},
        {"a given the long way round", quarterNegated, identity, 0.5f, 0.7853982f},
        {"nearly equal: blended", tiny, identity, 0.5f, 0.0005f},
    };
    for (const Case& c : kCases) {
        Quaternion out(9, 9, 9, 9);
        // The order is a, b, t, yet t = 0 yields b and t = 1 yields a. With a the identity and b
        // the quarter turn, t = 0.25 leaves three quarters of the turn: 1.5707964 * 0.75 =
        // 1.1780972.
        QuaternionSlerp(out, c.a, c.b, c.t);
        EXPECT_NEAR(std::sqrt(out.Dot(out)), 1.f, kEps) << c.pName;
        // Checks the turn by what it does to the x axis, because a quaternion and its negation are
        // equally right answers here.
        const Vector3 turned = out.Rotate(kX);
        ExpectNear(turned, {std::cos(c.fAngleAboutZ), std::sin(c.fAngleAboutZ), 0.f}, c.pName);
        const Quaternion byValue = QuaternionSlerpByValue(c.a, c.b, c.t);
        EXPECT_EQ(byValue, out) << c.pName;
    }
    // the blend of two nearly equal rotations comes out unit length even from unnormalised
    // inputs
    const Quaternion doubled(0.f, 0.f, 0.f, 2.f);
    // A plain blend would give w = 0.5 * 2 + 0.5 * 1 = 1.5; only normalising afterwards brings it
    // to 1.
    const Quaternion blended = QuaternionSlerpByValue(doubled, identity, 0.5f);
    EXPECT_NEAR(blended.w, 1.f, kEps);
    // the short way keeps the sign of b's side: no flip to the far hemisphere halfway
    const Quaternion half = QuaternionSlerpByValue(quarterNegated, identity, 0.5f);
    // About 0.92 is expected. Negating b instead of a would give -0.92, the same rotation, which
    // the x axis check above cannot tell apart.
    EXPECT_GT(half.w, 0.f);
}

TEST(Va2Geometry, FindFirstHeightmapComponentTakesTheEarliestActor)
{
    using Brenmor::GameServices::HeightmapComponent;
    ASSERT_EQ(FindFirstHeightmapComponent(), nullptr) << "no terrain yet";
    QorTest::ActorScope plain("NoTerrain");
    QorTest::ActorScope first("FirstTerrain");
    QorTest::ActorScope second("SecondTerrain");
    // The component goes on the later actor first, so order of adding and order of actors
    // disagree, and only the latter gives the expected answer. The actor without a heightmap, made
    // before both, has to be passed over.
    QorTest::AddComponent<HeightmapComponent>(*second);
    HeightmapComponent* pFirst = QorTest::AddComponent<HeightmapComponent>(*first);
    EXPECT_EQ(FindFirstHeightmapComponent(), pFirst);
}
