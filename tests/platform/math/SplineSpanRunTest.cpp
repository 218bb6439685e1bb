// The nearest span of a run is found four spans at a time. Each lane must do what the
// one-span-at-a-time loop did, operation for operation, and the run must keep the same span
// (the first at the smallest distance): the projections of the cars on their lines feed the
// driving, so the answers are compared bit for bit, never within a tolerance.
#include "platform/math/SplineSpanRun.h"

#include "platform/math/CatmullSpline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Brenmor::GameServices;
using Brenmor::Math::Vector3;

namespace {

// A small seeded generator of our own: the cases are the same on every standard library.
class Dice {
public:
    explicit Dice(uint64_t uSeed) : m_uState(uSeed * 2862933555777941757ull + 3037000493ull) {}
    uint32_t Next()
    {
        m_uState = m_uState * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(m_uState >> 33);
    }
    float Range(float fLow, float fHigh) { return fLow + (fHigh - fLow) * static_cast<float>(Next() % 1000001u) / 1e6f; }
    int Below(int iCount) { return static_cast<int>(Next() % static_cast<uint32_t>(iCount)); }

private:
    uint64_t m_uState;
};

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The search as it was, one span after the other: the reference.
void SearchSpansOneByOne(const Vector3& position, const std::vector<Vector3>& samples, const std::vector<float>& steps,
                         int iFirstSpan, float& fBest, int& iBestSpan, float& fBestU)
{
    for (int k = 0; k < static_cast<int>(samples.size()); ++k) {
        const Vector3& a = samples[static_cast<size_t>(k)];
        const float* pStep = &steps[4 * static_cast<size_t>(k)];
        const Vector3 ab(pStep[0], pStep[1], pStep[2]);
        const float fLen2 = pStep[3];
        const float u = fLen2 > 0.f ? std::clamp((position - a).Dot(ab) / fLen2, 0.f, 1.f) : 0.f;
        const float fDist2 = Brenmor::Math::VectorDistanceSquare(position, a + ab * u);
        const int iSpan = iFirstSpan + k;
        if (fDist2 < fBest || (iBestSpan >= 0 && fDist2 == fBest && iSpan < iBestSpan)) {
            fBest = fDist2;
            iBestSpan = iSpan;
            fBestU = u;
        }
    }
}

struct Kept {
    float fBest;
    int iBestSpan;
    float fBestU;
};

} // namespace

// Runs of every length up to two groups of four and a few over, of spans as a curve makes
// them, short and long, far from the origin, of no length, repeated (two spans at the very same
// distance), through and beside the position, and a NaN; each run tried from nothing kept, from
// a nearer span kept, and from a span kept at the very distance of one of the run's, before or
// after it on the curve.
TEST(SplineSpanRun, KeepsTheSpanTheOneByOneSearchKeepsBitForBit)
{
    Dice dice(7);
    int iCases = 0;
    int iWonByRun = 0;
    int iTies = 0;
    for (int iCase = 0; iCase < 60000; ++iCase) {
        const int iCount = dice.Below(12);
        const float fScale = std::array<float, 4>{0.01f, 1.f, 30.f, 400.f}[static_cast<size_t>(dice.Below(4))];
        const float fFar = dice.Below(4) == 0 ? 20000.f : 0.f;
        std::vector<Vector3> points;
        Vector3 point(fFar + dice.Range(-fScale, fScale), dice.Range(-fScale, fScale), dice.Range(-fScale, fScale));
        for (int k = 0; k <= iCount; ++k) {
            points.push_back(point);
            switch (dice.Below(6)) {
            case 0: break; // a span of no length
            case 1: point = point + Vector3(1e-6f, 0.f, 0.f) * fScale; break;
            default:
                point = point + Vector3(dice.Range(-1.f, 1.f), dice.Range(-1.f, 1.f), dice.Range(-0.2f, 0.2f)) * fScale;
            }
        }
        // a span repeated further on: the same distance twice, the first must be kept
        if (iCount >= 3 && dice.Below(3) == 0) {
            const int iFrom = dice.Below(iCount - 1);
            const int iTo = iFrom + 1 + dice.Below(iCount - 1 - iFrom);
            if (iTo + 1 <= iCount) {
                points[static_cast<size_t>(iTo)] = points[static_cast<size_t>(iFrom)];
                points[static_cast<size_t>(iTo) + 1] = points[static_cast<size_t>(iFrom) + 1];
            }
        }
        std::vector<Vector3> samples(points.begin(), points.end() - 1);
        std::vector<float> steps;
        for (int k = 0; k < iCount; ++k) {
            const Vector3 step = points[static_cast<size_t>(k) + 1] - points[static_cast<size_t>(k)];
            steps.insert(steps.end(), {step.x, step.y, step.z, step.LengthSquared()});
        }
        Vector3 position;
        switch (dice.Below(5)) {
        case 0: // on a sample: two spans touch it
            position = points[static_cast<size_t>(dice.Below(iCount + 1))];
            break;
        case 1: // a NaN
            position = Vector3(NAN, 0.f, 0.f);
            break;
        default:
            position = points[static_cast<size_t>(dice.Below(iCount + 1))] +
                       Vector3(dice.Range(-2.f, 2.f), dice.Range(-2.f, 2.f), dice.Range(-1.f, 1.f)) * fScale;
        }
        if (dice.Below(40) == 0 && !samples.empty()) // a sample of NaN
            samples[static_cast<size_t>(dice.Below(iCount))].y = NAN;
        const int iFirstSpan = 32 * dice.Below(50) + dice.Below(4) * 8;

        Kept start{3.4e38f, -1, 0.f};
        switch (dice.Below(4)) {
        case 0: break;
        case 1: start = {dice.Range(0.f, 2.f) * fScale * fScale, iFirstSpan - 5, 0.25f}; break;
        default: {
            // the distance of one of the run's spans, kept for a span before or after the run
            Kept one{3.4e38f, -1, 0.f};
            if (iCount > 0) {
                const int k = dice.Below(iCount);
                SearchSpansOneByOne(position, {samples[static_cast<size_t>(k)]},
                                    {steps.begin() + 4 * k, steps.begin() + 4 * k + 4}, 0, one.fBest, one.iBestSpan,
                                    one.fBestU);
            }
            start = {one.fBest, dice.Below(2) == 0 ? iFirstSpan - 1 : iFirstSpan + iCount + 3, 0.5f};
        }
        }
        Kept expected = start;
        SearchSpansOneByOne(position, samples, steps, iFirstSpan, expected.fBest, expected.iBestSpan, expected.fBestU);
        Kept found = start;
        Brenmor::Math::SearchSpanRun(position, samples.data(), steps.data(), iCount, iFirstSpan, found.fBest,
                                     found.iBestSpan, found.fBestU);
        ASSERT_EQ(found.iBestSpan, expected.iBestSpan) << "case " << iCase;
        ASSERT_EQ(Bits(found.fBest), Bits(expected.fBest)) << "case " << iCase;
        ASSERT_EQ(Bits(found.fBestU), Bits(expected.fBestU)) << "case " << iCase;
        ++iCases;
        if (expected.iBestSpan != start.iBestSpan)
            ++iWonByRun;
        if (expected.fBest == start.fBest && start.iBestSpan >= 0)
            ++iTies;
    }
    EXPECT_EQ(iCases, 60000);
    EXPECT_GT(iWonByRun, 20000);
    EXPECT_GT(iTies, 5000);
}

namespace {

// A box's squared distance as it was measured, one box at a time: the reference.
float BoxDistanceOneByOne(const float* pBox, const Vector3& position)
{
    const auto largest = [](float a, float b, float c) {
        float r = a;
        if (r < b)
            r = b;
        if (r < c)
            r = c;
        return r;
    };
    const float dx = largest(pBox[0] - position.x, 0.f, position.x - pBox[3]);
    const float dy = largest(pBox[1] - position.y, 0.f, position.y - pBox[4]);
    const float dz = largest(pBox[2] - position.z, 0.f, position.z - pBox[5]);
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// Boxes small and large, far from the origin, flat, turned inside out (a bad box), with a NaN
// or an infinity in them, and positions inside, on a face, beside and far: four at a time
// they measure to the bits one box at a time gives.
TEST(SplineSpanRun, BoxDistancesAreTheOneByOneMeasuresBitForBit)
{
    Dice dice(5);
    int iInside = 0;
    int iOutside = 0;
    for (int iCase = 0; iCase < 40000; ++iCase) {
        const float fScale = std::array<float, 4>{0.01f, 1.f, 50.f, 3000.f}[static_cast<size_t>(dice.Below(4))];
        const Vector3 position(dice.Range(-fScale, fScale), dice.Range(-fScale, fScale), dice.Range(-fScale, fScale));
        std::array<std::array<float, 6>, 4> boxes;
        for (std::array<float, 6>& box : boxes) {
            for (int i = 0; i < 3; ++i) {
                const float fCentre = std::array<float, 3>{position.x, position.y, position.z}[static_cast<size_t>(i)] +
                                      dice.Range(-1.5f, 1.5f) * fScale;
                const float fHalf = dice.Below(8) == 0 ? 0.f : dice.Range(0.f, 1.f) * fScale;
                box[static_cast<size_t>(i)] = fCentre - fHalf;
                box[static_cast<size_t>(i) + 3] = fCentre + fHalf;
            }
            switch (dice.Below(12)) {
            case 0: box[static_cast<size_t>(dice.Below(6))] = NAN; break;
            case 1: box[static_cast<size_t>(dice.Below(6))] = dice.Below(2) == 0 ? INFINITY : -INFINITY; break;
            case 2: std::swap(box[0], box[3]); break; // inside out
            case 3: box[static_cast<size_t>(dice.Below(3))] = std::array<float, 3>{position.x, position.y, position.z}
                        [static_cast<size_t>(dice.Below(3))]; break; // on a face, often
            default: break;
            }
        }
        Vector3 at = position;
        if (dice.Below(30) == 0)
            at.z = NAN;
        const float* const apBoxes[4] = {boxes[0].data(), boxes[1].data(), boxes[2].data(), boxes[3].data()};
        float afFound[4];
        Brenmor::Math::BoxDistancesSquare(at, apBoxes, afFound);
        for (int i = 0; i < 4; ++i) {
            const float fExpected = BoxDistanceOneByOne(apBoxes[i], at);
            ASSERT_EQ(Bits(afFound[i]), Bits(fExpected)) << "case " << iCase << " box " << i;
            (fExpected == 0.f ? iInside : iOutside) += 1;
        }
    }
    EXPECT_GT(iInside, 3000);
    EXPECT_GT(iOutside, 50000);
}

namespace {

// Curves of every kind a line can be: winding roads, a road far from the origin, switchbacks
// turning within a segment, loops, and lines with repeated points (spans of no length).
// Draws x, then y, then z: a constructor's arguments are evaluated in an order each compiler
// chooses, and the digest below must not depend on it.
Vector3 DiceVector(Dice& dice, float fLow, float fHigh, float fLowZ, float fHighZ)
{
    const float x = dice.Range(fLow, fHigh);
    const float y = dice.Range(fLow, fHigh);
    const float z = dice.Range(fLowZ, fHighZ);
    return Vector3(x, y, z);
}

CatmullSpline MakeCurve(int iKind, Dice& dice, int iSamples)
{
    CatmullSpline spline;
    Vector3 point(iKind == 1 ? 30000.f : 0.f, iKind == 1 ? -12000.f : 0.f, 0.f);
    float fHeading = dice.Range(0.f, 6.f);
    const int iPoints = 6 + dice.Below(40);
    for (int i = 0; i < iPoints; ++i) {
        switch (iKind) {
        case 2: // switchbacks: legs 15 m long, turns 3 m across
            point = Vector3((i / 2) % 2 == 0 ? (i % 2 == 0 ? -15.f : 0.f) : (i % 2 == 0 ? 0.f : -15.f),
                            3.f * static_cast<float>(i / 2), 0.4f * static_cast<float>(i));
            break;
        case 3: { // a loop round a centre
            const float fAngle = 6.2831853f * static_cast<float>(i) / static_cast<float>(iPoints);
            const float fRadius = 60.f + dice.Range(-10.f, 10.f);
            point = Vector3(fRadius * std::cos(fAngle), fRadius * std::sin(fAngle), dice.Range(-2.f, 2.f));
            break;
        }
        default:
            fHeading += dice.Range(-1.2f, 1.2f);
            if (iKind != 4 || dice.Below(3) != 0) { // a kind-4 line repeats about a third of its points
                const float fRise = dice.Range(-0.1f, 0.1f);
                point = point + Vector3(std::cos(fHeading), std::sin(fHeading), fRise) * dice.Range(2.f, 40.f);
            }
        }
        spline.AddCp(point);
    }
    spline.SetClosed(iKind == 3);
    spline.Rebuild(iSamples);
    return spline;
}

void Mix(uint64_t& uDigest, uint32_t uValue)
{
    for (int i = 0; i < 4; ++i) {
        uDigest ^= (uValue >> (8 * i)) & 0xffu;
        uDigest *= 1099511628211ull;
    }
}

void MixFound(uint64_t& uDigest, const SplinePosition& found)
{
    Mix(uDigest, static_cast<uint32_t>(found.iSegment));
    Mix(uDigest, Bits(found.fT));
    Mix(uDigest, Bits(found.fDistance));
}

} // namespace

// Projections on many curves, from far and near, on the samples themselves (where two spans
// touch) and beside them, from a cold start, from a segment hint, for a mover keeping its
// neighbourhood, and along the line as a car drives it: every answer's bits go into a digest,
// which is the one the one-span-at-a-time search gave on the very same cases.
TEST(SplineSpanRun, ProjectionsOnCurvesGiveTheOneByOneSearchsAnswers)
{
    Dice dice(11);
    uint64_t uDigest = 1469598103934665603ull;
    int iQueries = 0;
    for (int iCurve = 0; iCurve < 60; ++iCurve) {
        const int iKind = iCurve % 5;
        const int iSamples = std::array<int, 4>{32, 8, 12, 30}[static_cast<size_t>(dice.Below(4))];
        const CatmullSpline spline = MakeCurve(iKind, dice, iSamples);
        const int iSegments = spline.GetSegmentCount();
        SplineNeighbourhood neighbourhood;
        int iHint = -1;
        for (int i = 0; i < 300; ++i) {
            const int s = dice.Below(iSegments);
            const float t = static_cast<float>(dice.Below(iSamples + 1)) / static_cast<float>(iSamples);
            Vector3 position = spline.GetPointOnSegment(s, t);
            switch (dice.Below(4)) {
            case 0: break; // on a sample
            case 1: position = position + DiceVector(dice, -300.f, 300.f, 0.f, 0.f); break;
            default: position = position + DiceVector(dice, -6.f, 6.f, -1.f, 1.f);
            }
            MixFound(uDigest, spline.GetPositionOnSpline(position));
            MixFound(uDigest, spline.GetPositionOnSpline(position, dice.Below(iSegments + 2) - 1));
            const SplinePosition kept = spline.GetPositionOnSpline(position, iHint, neighbourhood);
            MixFound(uDigest, kept);
            iHint = kept.iSegment;
            iQueries += 3;
        }
        // a car driving along the line, a little beside it, keeping its neighbourhood
        SplineNeighbourhood driven;
        int iDrivenHint = -1;
        const Vector3 side = DiceVector(dice, -4.f, 4.f, 0.5f, 0.5f);
        for (int i = 0; i < 600; ++i) {
            const float fAlong = static_cast<float>(i) / 600.f * static_cast<float>(iSegments);
            const int s = std::min(static_cast<int>(fAlong), iSegments - 1);
            const Vector3 position = spline.GetPointOnSegment(s, fAlong - static_cast<float>(s)) + side;
            const SplinePosition kept = spline.GetPositionOnSpline(position, iDrivenHint, driven);
            MixFound(uDigest, kept);
            iDrivenHint = kept.iSegment;
            ++iQueries;
        }
    }
    EXPECT_EQ(iQueries, 90000);
    EXPECT_EQ(uDigest, 0x2a4a157f1a38f87full) << std::hex << uDigest;
}
