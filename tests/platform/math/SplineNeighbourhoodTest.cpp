#include "platform/math/CatmullSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Brenmor::GameServices;
using namespace Brenmor::Math;

namespace {

// A straight leg along x at y = 0, a hairpin, and a leg back along y = 30: a mover walking
// sideways from the first leg to the second ends nearer the leg it started far from. With
// bThirdLeg, the road turns at the end of the second leg and comes back along y = 27.
void AddHairpinOfTwoLegs(CatmullSpline& spline, bool bThirdLeg)
{
    for (int i = 0; i <= 40; ++i)
        spline.AddCp(Vector3(5.f * static_cast<float>(i), 0.f, 0.f));
    for (int i = 1; i < 6; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / 6.f;
        spline.AddCp(Vector3(200.f + 15.f * std::sin(a), 15.f - 15.f * std::cos(a), 0.f));
    }
    for (int i = 40; i >= 0; --i)
        spline.AddCp(Vector3(5.f * static_cast<float>(i), 30.f, 0.f));
    if (bThirdLeg)
        for (int i = 1; i <= 40; ++i)
            spline.AddCp(Vector3(5.f * static_cast<float>(i), 27.f, 0.f));
    spline.Rebuild();
}

CatmullSpline HairpinOfTwoLegs()
{
    CatmullSpline spline;
    AddHairpinOfTwoLegs(spline, false);
    return spline;
}

void ExpectSame(const SplinePosition& found, const SplinePosition& expected, const char* pWhat)
{
    EXPECT_EQ(found.iSegment, expected.iSegment) << pWhat;
    EXPECT_EQ(found.fT, expected.fT) << pWhat;
    EXPECT_EQ(found.fDistance, expected.fDistance) << pWhat;
}

} // namespace

// A mover keeps the list of segments around where it was searched and reuses it while it stays
// well inside its reach: every answer is the whole curve's, also once it has walked across to
// the other leg of the hairpin, which the list it started with did not hold.
TEST(SplineNeighbourhood, AnswersAsTheWholeSearchWhileTheMoverWalksAway)
{
    const CatmullSpline spline = HairpinOfTwoLegs();
    SplineNeighbourhood neighbourhood;
    int iHint = -1;
    int iReused = 0;
    Vector3 listedAt(1e9f, 0.f, 0.f);
    for (float y = 1.f; y <= 29.f; y += 0.5f) {
        const Vector3 position(100.f + 0.3f * y, y, 0.5f);
        const SplinePosition expected = spline.GetPositionOnSpline(position);
        const SplinePosition found = spline.GetPositionOnSpline(position, iHint, neighbourhood);
        ExpectSame(found, expected, "walking across");
        iHint = found.iSegment;
        ASSERT_EQ(neighbourhood.uBuildId, spline.GetBuildId()) << y;
        ASSERT_GT(neighbourhood.iCount, 0) << y;
        if (neighbourhood.centre.x == listedAt.x && neighbourhood.centre.y == listedAt.y)
            ++iReused;
        listedAt = neighbourhood.centre;
    }
    // most steps were answered from a list made earlier, yet the far leg was found
    EXPECT_GT(iReused, 30);
    EXPECT_GT(spline.GetPositionOnSpline(Vector3(108.f, 28.f, 0.5f), iHint, neighbourhood).fDistance, 200.f);
}

// The list is made anew when it cannot answer: the mover jumped, the curve was built again,
// the position is not a number; the answers stay the whole search's.
TEST(SplineNeighbourhood, IsMadeAnewWhenItCannotAnswer)
{
    CatmullSpline spline = HairpinOfTwoLegs();
    SplineNeighbourhood neighbourhood;
    const SplinePosition first = spline.GetPositionOnSpline(Vector3(50.f, 2.f, 0.f), -1, neighbourhood);
    ExpectSame(first, spline.GetPositionOnSpline(Vector3(50.f, 2.f, 0.f)), "first search");
    ASSERT_GT(neighbourhood.iCount, 0);

    // a jump far along the road
    const Vector3 jump(180.f, 28.f, 0.f);
    ExpectSame(spline.GetPositionOnSpline(jump, first.iSegment, neighbourhood), spline.GetPositionOnSpline(jump),
               "after a jump");
    EXPECT_EQ(neighbourhood.centre.x, jump.x);

    // the curve built again with a third leg right where the mover is: the old list (which
    // would still answer from the second leg, 3 m away) is about another build
    const SplineNeighbourhood kept = neighbourhood;
    spline.Clear();
    AddHairpinOfTwoLegs(spline, true);
    const Vector3 near(181.f, 27.f, 0.f);
    ExpectSame(spline.GetPositionOnSpline(near, 0, neighbourhood), spline.GetPositionOnSpline(near), "rebuilt");
    EXPECT_NE(neighbourhood.uBuildId, kept.uBuildId);

    // not a number: no list is kept, nothing is read out of range
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const SplinePosition lost = spline.GetPositionOnSpline(Vector3(fNaN, 0.f, 0.f), 3, neighbourhood);
    EXPECT_GE(lost.iSegment, 0);
    EXPECT_LT(lost.iSegment, spline.GetSegmentCount());
    EXPECT_EQ(neighbourhood.iCount, 0);
}

// A reader walking along the curve with a segment hint gets the place the plain lookup gives,
// whatever the hint: right, behind, ahead, far off or out of range; on segment starts too.
TEST(SplineNeighbourhood, DistanceLookupWithAHintAnswersAsWithout)
{
    for (const bool bClosed : {false, true}) {
        CatmullSpline spline;
        for (int i = 0; i < 24; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 24.f;
            // uneven spacing: segments of different lengths
            spline.AddCp(Vector3(40.f * std::cos(a + 0.2f * std::sin(3.f * a)), 25.f * std::sin(a), 0.f));
        }
        spline.SetClosed(bClosed);
        spline.Rebuild();
        std::vector<float> distances = {0.f, -3.f, spline.GetLength(), spline.GetLength() + 7.f, 1e-4f};
        for (int i = 0; i < spline.GetSegmentCount(); ++i)
            distances.push_back(spline.GetCPDistance(i)); // exactly on a segment's start
        for (float d = 0.3f; d < spline.GetLength(); d += 2.9f)
            distances.push_back(d);
        for (const float d : distances) {
            const SplinePosition expected = spline.DistanceToPosition(d);
            const Vector3 direction = spline.GetDirectionAtDistance(d);
            for (const int iStart : {expected.iSegment, expected.iSegment - 1, expected.iSegment - 3,
                                     expected.iSegment + 1, expected.iSegment + 9, -1, 0, 500}) {
                int iHint = iStart;
                ExpectSame(spline.DistanceToPosition(d, iHint), expected, "hinted lookup");
                EXPECT_EQ(iHint, expected.iSegment);
                iHint = iStart;
                const Vector3 hinted = spline.GetDirectionAtDistance(d, iHint);
                EXPECT_EQ(hinted.x, direction.x);
                EXPECT_EQ(hinted.y, direction.y);
                EXPECT_EQ(hinted.z, direction.z);
            }
        }
    }
}
