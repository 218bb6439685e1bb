// A curve's point at a distance alone: the very position the curve's own position and
// direction query gives, bit for bit, whatever the reader's segment hint, along a car's walk
// down the line, after jumps, beyond both ends and on lines with no or one point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/math/CatmullSpline.h"

namespace {

using Brenmor::GameServices::CatmullSpline;
using Brenmor::Math::Vector3;

bool SameBits(const Vector3& a, const Vector3& b)
{
    const float afA[3] = {a.x, a.y, a.z}, afB[3] = {b.x, b.y, b.z};
    return std::memcmp(afA, afB, sizeof(afA)) == 0;
}

// A stage-like line: uneven point spacing, climbs and dips, a hairpin and two repeated points.
void BuildStageLine(CatmullSpline& line, bool bClosed, int iPoints)
{
    line.Clear();
    for (int i = 0; i < iPoints; ++i) {
        const float f = static_cast<float>(i);
        Vector3 p(40.f * std::sin(f * 0.37f) + 7.f * f, 25.f * std::cos(f * 0.21f) + (i % 3) * 4.5f,
                  3.f * std::sin(f * 1.3f));
        if (i == 11 || i == 12) // a hairpin folding back
            p.x -= 30.f;
        line.AddCp(p);
        if (i == 5 || i == 17) // the same point twice: a segment of no length
            line.AddCp(p);
    }
    line.SetClosed(bClosed);
    line.Rebuild();
}

// The distances a reader asks for: a car's walk forward in small steps, a little back, a jump
// ahead (a look-ahead), a jump back (a respawn), beyond both ends and values of no size.
std::vector<float> Walk(float fLength)
{
    std::vector<float> afDistances;
    for (float d = 0.f; d < fLength; d += 0.37f)
        afDistances.push_back(d);
    for (float d = fLength * 0.6f; d > fLength * 0.55f; d -= 0.9f)
        afDistances.push_back(d);
    const float afJumps[] = {fLength * 0.9f, fLength * 0.1f, fLength * 0.5f + 180.f, 2.f, fLength, fLength + 0.001f,
                             fLength + 55.f, 3.f * fLength + 12.5f, -0.001f, -40.f, -2.5f * fLength, 0.f, -0.f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f};
    afDistances.insert(afDistances.end(), std::begin(afJumps), std::end(afJumps));
    return afDistances;
}

TEST(CatmullSplinePointAtDistance, GivesThePositionOfTheCurvesOwnQueryBitForBit)
{
    struct Case {
        const char* pWhat;
        bool bClosed;
        int iPoints;
    };
    const Case cases[] = {
        {"open stage line", false, 40},
        {"closed circuit", true, 40},
        {"two points", false, 2},
        {"closed with two points", true, 2},
        {"one point", false, 1},
        {"no point", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        CatmullSpline line;
        BuildStageLine(line, c.bClosed, c.iPoints);
        // the hint a reader carries along, and hints that know nothing of this line
        const int aiStartHints[] = {-1, 0, 7, 9999, -77};
        for (const int iStartHint : aiStartHints) {
            int iHint = iStartHint;
            int iMismatches = 0;
            for (const float fDistance : Walk(line.GetLength())) {
                Vector3 expected, direction;
                line.GetPosDirAtDistance(fDistance, expected, direction);
                const Vector3 point = line.GetPointAtDistance(fDistance, iHint);
                if (!SameBits(expected, point) && ++iMismatches <= 3)
                    ADD_FAILURE() << "distance " << fDistance << " (start hint " << iStartHint << "): expected ("
                                  << expected.x << ", " << expected.y << ", " << expected.z << "), got (" << point.x
                                  << ", " << point.y << ", " << point.z << ")";
                // a fresh reader with no hint gets the same point as one walking along
                int iFresh = -1;
                if (!SameBits(point, line.GetPointAtDistance(fDistance, iFresh)) && ++iMismatches <= 3)
                    ADD_FAILURE() << "distance " << fDistance << ": the answer followed the hint";
            }
            EXPECT_EQ(0, iMismatches);
        }
    }
}

} // namespace
