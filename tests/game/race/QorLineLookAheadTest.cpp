// The scripted driver's look at the line ahead: the turn of a stretch of line, and the speed
// from which the car still slows down for the bends and slow stretches it sees coming (a
// bend of radius R at the speed its share of the grip allows, v^2 = share * grip * g * R; a
// slow stretch reached by braking, v0^2 = v^2 + 2 b s).
#include "game/race/QorLineLookAhead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/math/CatmullSpline.h"

using Brenmor::GameServices::CatmullSpline;
using Brenmor::Math::Vector3;

namespace {

constexpr double kPi = 3.14159265358979;

// A closed circle of radius fRadius, counter-clockwise (turning left) or clockwise.
CatmullSpline Circle(float fRadius, bool bLeft)
{
    CatmullSpline spline;
    constexpr int kPoints = 96;
    for (int i = 0; i < kPoints; ++i) {
        const double a = 2.0 * kPi * i / kPoints;
        spline.AddCp(Vector3(fRadius * static_cast<float>(std::cos(a)),
                             (bLeft ? 1.f : -1.f) * fRadius * static_cast<float>(std::sin(a)), 0.f));
    }
    spline.SetClosed(true);
    spline.Rebuild();
    return spline;
}

// A straight 1 km along +y.
CatmullSpline Straight()
{
    CatmullSpline spline;
    for (int i = 0; i <= 20; ++i)
        spline.AddCp(Vector3(0.f, 50.f * static_cast<float>(i), 0.f));
    spline.Rebuild();
    return spline;
}

// The sample drive's constants: 160 m ahead every 5 m, bends over 12 m at half the grip,
// braking at half the grip 4 m after deciding.
QorLineLookAhead::Plan SamplePlan()
{
    QorLineLookAhead::Plan plan;
    plan.dLook = 160;
    plan.dStep = 5;
    plan.dSpan = 12;
    plan.dTopSpeed = 60;
    plan.dMinBend = 1e-3;
    plan.dUseOfGrip = 0.5;
    plan.dBraking = 0.5;
    plan.dG = 9.81;
    plan.dReaction = 4;
    plan.surfaces[0] = {0, 1.0};
    plan.iSurfaces = 1;
    return plan;
}

} // namespace

TEST(QorLineLookAhead, TheTurnOfAStretchOfACircleIsItsLengthOverTheRadius)
{
    struct Case {
        float fRadius;
        bool bLeft;
        double dFrom, dTo;
        double dExpected; // rad, + left
    };
    const Case cases[] = {
        {50.f, true, 10, 22, 12.0 / 50},
        {50.f, false, 10, 22, -12.0 / 50},
        {80.f, true, 100, 140, 40.0 / 80},
        // more than a half turn: summed, not folded back by the wrap
        {30.f, true, 5, 5 + 30 * 4.0, 4.0},
        // a span is 200 m at most
        {60.f, false, 0, 320, -200.0 / 60},
        // both ends clamped to the line: before its start, and backwards
        {50.f, true, -40, 12, 12.0 / 50},
        {50.f, true, 30, 10, 0.0},
    };
    for (const Case& c : cases) {
        const CatmullSpline line = Circle(c.fRadius, c.bLeft);
        EXPECT_NEAR(QorLineLookAhead::Turn(line, c.dFrom, c.dTo), c.dExpected, 2e-3 * std::fabs(c.dExpected) + 1e-4)
            << c.fRadius << " m, " << c.dFrom << " to " << c.dTo;
    }
}

TEST(QorLineLookAhead, ABendIsTakenAtTheSpeedItsShareOfTheGripAllows)
{
    struct Case {
        float fRadius;
        bool bLeft;
        double dGrip;
    };
    const Case cases[] = {{50.f, true, 1.0}, {50.f, false, 1.0}, {120.f, true, 0.6}, {30.f, false, 0.45}};
    for (const Case& c : cases) {
        const CatmullSpline line = Circle(c.fRadius, c.bLeft);
        QorLineLookAhead::Plan plan = SamplePlan();
        plan.surfaces[0].dGrip = c.dGrip;
        // every look is on the same bend: the nearest decides
        const double dExpected = std::sqrt(0.5 * c.dGrip * 9.81 * c.fRadius);
        EXPECT_NEAR(QorLineLookAhead::SpeedAhead(plan, &line, 3.0), dExpected, 2e-3 * dExpected) << c.fRadius << " m";
    }
}

TEST(QorLineLookAhead, ASlowStretchAheadIsReachedByBrakingInTime)
{
    const CatmullSpline straight = Straight();
    struct Case {
        double d;          // m along the straight
        double dGripHere;  // grip the car brakes with there
        double dBrakingRun; // m from the first look on the stretch, less the 4 m of reaction; < 0: none seen
    };
    // a 10 m/s stretch from 100 to 120 m; the grip halves from 55 m on
    const Case cases[] = {
        {0, 1.0, 100 - 4},  // first seen 100 m ahead
        {50, 1.0, 50 - 4},  // 50 m ahead
        {97, 0.5, 5 - 4},   // first seen by the look 5 m ahead: 1 m past the reaction
        {99, 0.5, 5 - 4},   // the looks are 5 m apart: the same
        {100, 0.5, 0},      // on the stretch: its own speed; both ends belong to it
        {120, 0.5, 0},
        {121, 0.5, -1},     // past it: a straight
        {-100, 1.0, -1},    // 160 m of look-ahead end before it
    };
    QorLineLookAhead::Plan plan = SamplePlan();
    plan.surfaces[1] = {55, 0.5};
    plan.iSurfaces = 2;
    plan.limits[0] = {100, 120, 10};
    plan.iLimits = 1;
    for (const Case& c : cases) {
        const double dExpected =
            c.dBrakingRun < 0 ? 60.0 : std::sqrt(10.0 * 10.0 + 2 * 0.5 * c.dGripHere * 9.81 * c.dBrakingRun);
        EXPECT_NEAR(QorLineLookAhead::SpeedAhead(plan, &straight, c.d), dExpected, 1e-9) << c.d << " m";
        // without a line every look is a straight: the same answer
        EXPECT_NEAR(QorLineLookAhead::SpeedAhead(plan, nullptr, c.d), dExpected, 1e-9) << c.d << " m";
    }
}

TEST(QorLineLookAhead, TheGripIsTheLastSurfaceStartedElseTheFirst)
{
    QorLineLookAhead::Plan plan = SamplePlan();
    plan.surfaces[0] = {0, 1.0};
    plan.surfaces[1] = {1480, 0.6};
    plan.surfaces[2] = {2960, 0.45};
    plan.iSurfaces = 3;
    const struct {
        double d, dGrip;
    } cases[] = {{-5, 1.0}, {0, 1.0}, {1479.9, 1.0}, {1480, 0.6}, {2959, 0.6}, {2960, 0.45}, {1e6, 0.45}};
    for (const auto& c : cases)
        EXPECT_EQ(QorLineLookAhead::GripAt(plan, c.d), c.dGrip) << c.d;
    // out of order: a later surface wins wherever it has started
    plan.surfaces[0] = {100, 0.3};
    plan.surfaces[1] = {0, 0.8};
    plan.iSurfaces = 2;
    EXPECT_EQ(QorLineLookAhead::GripAt(plan, 50), 0.8);
    EXPECT_EQ(QorLineLookAhead::GripAt(plan, 150), 0.8);
    EXPECT_EQ(QorLineLookAhead::GripAt(plan, -1), 0.3);
}

namespace {

// A winding road of about 2 km: bends of 25 to 200 m radius both ways between straights.
CatmullSpline WindingRoad()
{
    CatmullSpline spline;
    double x = 0.0, y = 0.0, dHeading = 0.0;
    const struct {
        double dLength; // m
        double dRadius; // m, + left, 0 straight
    } pieces[] = {{150, 0}, {120, 60}, {80, 0}, {200, -120}, {60, 25}, {60, -25}, {300, 0},
                  {250, 200}, {90, -40}, {150, 0}, {140, 35}, {100, 0}, {160, -80}, {200, 0}};
    spline.AddCp(Vector3(0.f, 0.f, 0.f));
    for (const auto& piece : pieces) {
        for (double s = 0.0; s < piece.dLength; s += 2.0) {
            if (piece.dRadius != 0.0)
                dHeading += 2.0 / piece.dRadius;
            x += 2.0 * std::cos(dHeading);
            y += 2.0 * std::sin(dHeading);
            spline.AddCp(Vector3(static_cast<float>(x), static_cast<float>(y), 0.f));
        }
    }
    spline.Rebuild();
    return spline;
}

// Every look measured: the speed as the drive worked it out before looks that cannot lower it
// were passed over.
double EveryLook(const QorLineLookAhead::Plan& plan, const CatmullSpline& line, double d)
{
    const double dBrakingHere = 2 * QorLineLookAhead::GripAt(plan, d) * plan.dBraking * plan.dG;
    double dTarget = plan.dTopSpeed;
    double a = 0.0 - plan.dStep;
    for (;;) {
        a += plan.dStep;
        if (!(a <= plan.dLook))
            break;
        const double dAt = d + a;
        const double dTurn = static_cast<double>(QorLineLookAhead::Turn(line, dAt, dAt + plan.dSpan));
        double v = plan.dTopSpeed;
        const double dBend = std::fabs(dTurn);
        if (dBend > plan.dMinBend)
            v = std::sqrt(QorLineLookAhead::GripAt(plan, dAt) * plan.dUseOfGrip * plan.dG * plan.dSpan / dBend);
        for (int i = 0; i < plan.iLimits; ++i) {
            const QorLineLookAhead::Limit& limit = plan.limits[static_cast<size_t>(i)];
            if (dAt >= limit.dFrom && dAt <= limit.dTo && limit.dSpeed < v)
                v = limit.dSpeed;
        }
        const double dBrakingRun = a - plan.dReaction > 0 ? a - plan.dReaction : 0.0;
        const double dReach = std::sqrt(v * v + dBrakingHere * dBrakingRun);
        if (dReach < dTarget)
            dTarget = dReach;
    }
    return dTarget;
}

} // namespace

TEST(QorLineLookAhead, LooksPassedOverLeaveTheSpeedAsEveryLookGivesItToTheBit)
{
    const CatmullSpline road = WindingRoad();
    QorLineLookAhead::Plan sample = SamplePlan();
    sample.surfaces[1] = {700, 0.6};
    sample.surfaces[2] = {1400, 0.45};
    sample.iSurfaces = 3;
    sample.limits[0] = {500, 560, 65 / 3.6};
    sample.limits[1] = {1100, 1130, 40 / 3.6};
    sample.iLimits = 2;
    struct Case {
        const char* pName;
        double dTopSpeed, dBraking, dGrip, dStep;
    };
    const double kNaN = std::nan("");
    const Case cases[] = {
        {"the sample drive", 60, 0.5, 1.0, 5},
        {"snow", 60, 0.5, 0.45, 5},
        {"hard brakes", 60, 1.5, 1.0, 5},
        {"slow top speed", 15, 0.5, 1.0, 5},
        {"fine steps", 60, 0.5, 1.0, 1.5},
        {"no brakes", 60, 0.0, 1.0, 5},
        {"brakes that push", 60, -0.5, 1.0, 5},
        {"no top speed", kNaN, 0.5, 1.0, 5},
        {"grip not a number", 60, 0.5, kNaN, 5},
    };
    for (const Case& c : cases) {
        QorLineLookAhead::Plan plan = sample;
        plan.dTopSpeed = c.dTopSpeed;
        plan.dBraking = c.dBraking;
        plan.surfaces[0].dGrip = c.dGrip;
        plan.dStep = c.dStep;
        int iDiffer = 0;
        for (double d = -20.0; d < road.GetLength() + 20.0; d += 3.7) {
            const double dExpected = EveryLook(plan, road, d);
            const double dGot = QorLineLookAhead::SpeedAhead(plan, &road, d);
            // the same bits (NaN included)
            if (std::memcmp(&dExpected, &dGot, sizeof dGot) != 0 && ++iDiffer <= 3)
                ADD_FAILURE() << c.pName << " at " << d << " m: " << dGot << " instead of " << dExpected;
        }
        EXPECT_EQ(iDiffer, 0) << c.pName;
    }
}
