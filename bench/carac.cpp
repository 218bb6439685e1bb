// Planning characteristics of the sample car, measured on the car itself: the sample car's
// prefab built through its components (as the race manager spawns it) on a large flat
// ground, driven through its AI controller with the player's speed-dependent steering limit,
// once per road surface of the world physics (tarmac, gravel, snow). Prints, per surface:
// - the straight-line top speed it reaches (flat out, lifted while the wheels spin), the time
//   to stop from it braking hard, and the time to roll to a stop from it with the pedals
//   released (timed down to 3 m/s and the rest extrapolated at the deceleration of the last
//   second; a coast is capped at 120 s and extrapolated the same way);
// - for each reference speed and just below the top speed, the tightest circle it holds:
//   at constant speed, the steering raised in 12 % steps, each held 3.5 s; a hold counts when
//   over its last 2 s the speed stays within 5 %, the rear axle slips less than 8 degrees and
//   the turn neither tightens nor opens; the radius of the tightest hold that counted, the
//   median of three sweeps on steering grids a third of a step apart;
// - the steering times of the pad filter's default rate limits;
// then the property lines of the prefab's Va2VehicleCarac, from the gravel run with margins.
// No arguments; a maintainer runs it again after changing the car (docs/car.md).
// CARAC_VERBOSE=1 prints every hold on the error stream.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/FlatGroundCar.h"

using namespace Brenmor;

namespace {

using BenchCar::Car;
using BenchCar::RunUpTo;
using BenchCar::Surface;
using BenchCar::World;

const float kReferenceKmh[] = {20.f, 40.f, 60.f, 80.f, 100.f, 120.f, 140.f, 160.f};
constexpr size_t kPlanningSurface = 1; // gravel: most of the stage, and the AI has one table
constexpr float kRadiusMargin = 1.1f;  // planned radii 10 % wider than the held ones
constexpr float kBrakingMargin = 1.15f; // planned stops 15 % longer than measured

// Pedal that holds a speed (m/s) with the AI's three pedal values. Released, the engine
// brakes hard in gear, so the pedal stays down up to a little above the speed.
float HoldSpeedPedal(float fSpeed, float fTarget)
{
    if (fSpeed < 1.01f * fTarget)
        return 1.f;
    return fSpeed > 1.05f * fTarget ? -1.f : 0.f;
}

struct Straight {
    float fTopSpeed = 0.f;    // m/s reached flat out
    float fBrakeTime = 0.f;   // s from it to a stop, brakes full on
    float fCoastTime = 0.f;   // s from it to a stop, pedals released (partly extrapolated)
    bool bCoastCapped = false;
};

// Flat out until the speed gains less than 0.1 m/s in 5 s (or 150 s); the speed reached (m/s).
float RunToTop(Car& car)
{
    float fLast = -1.f;
    while (car.Time() < 150.f && car.OnGround()) {
        const float fBefore = car.Speed();
        const float fStart = car.Time();
        while (car.Time() - fStart < 5.f && car.OnGround())
            car.Frame(car.FlatOutPedal(), car.HoldHeading());
        fLast = car.Speed();
        if (fLast - fBefore < 0.1f)
            break;
    }
    return fLast;
}

Straight MeasureStraight(World& world)
{
    Straight out;
    {
        Car car(world);
        if (!car.IsBuilt())
            return out;
        out.fTopSpeed = RunToTop(car);
        const float fStart = car.Time();
        while (car.Speed() > 0.3f && car.Time() - fStart < 60.f)
            car.Frame(-1.f, car.HoldHeading());
        out.fBrakeTime = car.Time() - fStart;
    }
    {
        Car car(world);
        if (!car.IsBuilt())
            return out;
        RunToTop(car);
        // Released, the pedal leaves the car in gear: the engine and the ground slow it, the
        // last metres slowly. The coast is timed down to kCreep and the rest added at the
        // deceleration of its last second; a coast that is still above kCreep at the cap is
        // extrapolated the same way.
        constexpr float kCoastCap = 120.f; // s
        constexpr float kCreep = 3.f;      // m/s
        const float fStart = car.Time();
        std::vector<float> speeds; // one per frame
        while (car.Speed() > kCreep && car.Time() - fStart < kCoastCap && car.OnGround()) {
            car.Frame(0.f, car.HoldHeading());
            speeds.push_back(car.Speed());
        }
        out.fCoastTime = car.Time() - fStart;
        out.bCoastCapped = car.Speed() > kCreep;
        if (speeds.size() > 60) {
            const float fDecel = (speeds[speeds.size() - 61] - speeds.back()) / 1.f;
            out.fCoastTime += fDecel > 0.f ? speeds.back() / fDecel : 0.f;
        }
    }
    return out;
}

constexpr float kSteerStep = 1.12f; // steering raised 12 % from one hold to the next
constexpr int kSweeps = 3;

struct Hold {
    bool bHeld = false;
    float fRadius = 0.f; // m
    float fSlip = 0.f;   // rad, largest
    float fSteer = 0.f;  // command
};

// The tightest circle held at the speed (m/s) by one sweep whose steering starts at
// fFirstSteer; not held when none was.
Hold SweepCircle(World& world, float fSpeed, float fFirstSteer, float& fLimitAtSpeed)
{
    Hold best;
    Car car(world);
    // the player's steering limit caps the turn, not the planning table being measured
    car.LiftSteeringLimit();
    if (!car.IsBuilt() || !RunUpTo(car, fSpeed, 120.f))
        return best;
    fLimitAtSpeed = car.SteeringLimit();
    constexpr float kSettle = 1.5f, kMeasure = 2.f; // s
    constexpr float kMaxSlip = 8.f * 3.14159265f / 180.f;
    const bool bVerbose = std::getenv("CARAC_VERBOSE") != nullptr;
    int iLost = 0;
    bool bLast = false;
    for (float fSteer = fFirstSteer; !bLast && iLost < 3; fSteer *= kSteerStep) {
        // the player's limit at the speed held caps the last step
        const float fLimit = car.SteeringLimit();
        if (fSteer >= fLimit) {
            fSteer = fLimit;
            bLast = true;
        }
        const float fStart = car.Time();
        double dSpeed = 0.0, dYaw = 0.0, adHalfYaw[2] = {0.0, 0.0};
        float fMaxSlip = 0.f;
        int iSamples = 0, aiHalf[2] = {0, 0};
        while (car.Time() - fStart < kSettle + kMeasure) {
            car.Frame(HoldSpeedPedal(car.Speed(), fSpeed), std::min(fSteer, car.SteeringLimit()));
            if (!car.OnGround())
                return best;
            if (car.Time() - fStart < kSettle)
                continue;
            const float w = car.YawRate();
            dSpeed += car.Speed();
            dYaw += w;
            ++iSamples;
            const int iHalf = car.Time() - fStart < kSettle + 0.5f * kMeasure ? 0 : 1;
            adHalfYaw[iHalf] += w;
            ++aiHalf[iHalf];
            fMaxSlip = std::max(fMaxSlip, car.RearSlip());
        }
        const float fMeanSpeed = static_cast<float>(dSpeed / iSamples);
        const float fMeanYaw = static_cast<float>(dYaw / iSamples);
        if (fMeanYaw <= 1e-4f)
            continue; // not turning yet (or the wrong way): more steering
        const float fRadius = fMeanSpeed / fMeanYaw;
        const bool bSpeed = fMeanSpeed > 0.95f * fSpeed;
        // steady: the turn neither tightens (a spin starting) nor opens (the front washing out)
        // from the first half of the measure to the second; a gear change's wobble averages out
        const float fFirstYaw = static_cast<float>(adHalfYaw[0] / std::max(aiHalf[0], 1));
        const float fSecondYaw = static_cast<float>(adHalfYaw[1] / std::max(aiHalf[1], 1));
        const bool bSteady = std::fabs(fSecondYaw - fFirstYaw) < 0.1f * fMeanYaw + 0.002f;
        const bool bGrip = fMaxSlip < kMaxSlip;
        const bool bHeld = bSpeed && bSteady && bGrip;
        if (bVerbose)
            std::fprintf(stderr, "  %.0f km/h steer %.4f: %.1f km/h R %.1f yaw %.4f then %.4f rear slip %.1f deg %s\n",
                         fSpeed * 3.6f, fSteer, fMeanSpeed * 3.6f, fRadius, fFirstYaw, fSecondYaw, fMaxSlip * 57.3f,
                         bHeld ? "held" : (!bGrip ? "slides" : (!bSpeed ? "slows" : "unsteady")));
        if (!bGrip)
            break; // sliding out: more steering only slides more
        iLost = bHeld ? 0 : iLost + 1;
        if (bHeld && (!best.bHeld || fRadius < best.fRadius))
            best = {true, fRadius, fMaxSlip, fSteer};
    }
    return best;
}

// Whether a hold counts sits on thresholds, so one sweep may stop a step early or late (or,
// near the top speed, at its first holds); three sweeps on steering grids a third of a step
// apart, and the median of their tightest circles.
Hold MeasureCircle(World& world, float fSpeed, float& fLimitAtSpeed)
{
    std::vector<Hold> holds;
    for (int i = 0; i < kSweeps; ++i) {
        const float fFirst = 0.004f * std::pow(kSteerStep, static_cast<float>(i) / kSweeps);
        const Hold hold = SweepCircle(world, fSpeed, fFirst, fLimitAtSpeed);
        if (hold.bHeld)
            holds.push_back(hold);
    }
    if (holds.size() < 2)
        return {}; // most sweeps held nothing
    std::sort(holds.begin(), holds.end(), [](const Hold& a, const Hold& b) { return a.fRadius < b.fRadius; });
    return holds[holds.size() / 2];
}

// Pad filter's steering time (s) from centre to full lock (limit per step in hundredths)
// at a speed ratio: the steps the rate limit needs, 10 ms each.
float SteeringTime(float fLimitPerStep, float fSpeedRatio)
{
    Va2PadInputFilter pad;
    const float fStep = fLimitPerStep / 100.f * Va2InputFilter::EvaluateCurve(pad.m_rateCurve, fSpeedRatio);
    return fStep > 0.f ? std::ceil(1.f / fStep) * 0.01f : 0.f;
}

} // namespace

int main()
{
    using BenchCar::kCarPrefab;
    using BenchCar::kSurfaces;
    float fTopFromGearing = 0.f;
    {
        World world(kSurfaces[0]);
        if (!world.HasGround()) {
            std::fprintf(stderr, "carac: the ground did not build\n");
            return 1;
        }
        Car probe(world);
        if (!probe.IsBuilt()) {
            std::fprintf(stderr, "carac: the car %s did not build\n", kCarPrefab);
            return 1;
        }
        fTopFromGearing = probe.TopSpeed();
    }
    std::printf("sample car %s; top speed from the gearing %.1f km/h\n", kCarPrefab, fTopFromGearing * 3.6f);

    struct SurfaceResult {
        Straight straight;
        std::vector<Hold> holds; // per reference speed, then the top speed
        std::vector<float> limits;
    };
    std::vector<SurfaceResult> results;
    for (const Surface& surface : kSurfaces) {
        World world(surface);
        if (!world.HasGround()) {
            std::fprintf(stderr, "carac: the %s ground did not build\n", surface.pName);
            return 1;
        }
        SurfaceResult r;
        r.straight = MeasureStraight(world);
        std::printf("\n%s: top %.1f km/h, braking to a stop %.2f s, coasting %.1f s%s\n", surface.pName,
                    r.straight.fTopSpeed * 3.6f, r.straight.fBrakeTime, r.straight.fCoastTime,
                    r.straight.bCoastCapped ? " (capped at 120 s, rest extrapolated)" : " (last 3 m/s extrapolated)");
        std::printf("%10s %10s %10s %10s %12s\n", "km/h", "radius m", "slip deg", "steer", "steer limit");
        std::vector<float> speeds(std::begin(kReferenceKmh), std::end(kReferenceKmh));
        speeds.push_back(r.straight.fTopSpeed * 3.6f * 0.98f); // the top speed is held only just below it
        for (float fKmh : speeds) {
            float fLimit = 0.f;
            const Hold hold = MeasureCircle(world, fKmh / 3.6f, fLimit);
            r.holds.push_back(hold);
            r.limits.push_back(fLimit);
            if (hold.bHeld)
                std::printf("%10.1f %10.1f %10.1f %10.3f %12.3f\n", fKmh, hold.fRadius, hold.fSlip * 57.29578f,
                            hold.fSteer, fLimit);
            else
                std::printf("%10.1f %10s\n", fKmh, "not held");
        }
        results.push_back(r);
    }

    // The planning table: the gravel radii widened by the margin, never narrower than a
    // slower reference's; the last reference is the top speed from the gearing (the AI's
    // braking deceleration is that speed over the braking time), its radius scaled from the
    // circle held just below the top speed reached, at constant lateral grip (radius ~ speed
    // squared), or from the fastest reference when that circle was not held.
    const SurfaceResult& plan = results[kPlanningSurface];
    std::vector<float> speedRef, radius;
    for (size_t i = 0; i < std::size(kReferenceKmh); ++i) {
        if (!plan.holds[i].bHeld) {
            std::fprintf(stderr, "carac: no circle held at %.0f km/h on %s\n", kReferenceKmh[i],
                         kSurfaces[kPlanningSurface].pName);
            return 1;
        }
        speedRef.push_back(kReferenceKmh[i]);
        radius.push_back(std::max(kRadiusMargin * plan.holds[i].fRadius, radius.empty() ? 0.f : radius.back()));
    }
    const float fTopKmh = std::round(fTopFromGearing * 3.6f);
    const Hold& top = plan.holds.back();
    const float fHeldKmh = top.bHeld ? plan.straight.fTopSpeed * 3.6f * 0.98f : speedRef.back();
    const float fHeldRadius = top.bHeld ? kRadiusMargin * top.fRadius : radius.back();
    speedRef.push_back(fTopKmh);
    radius.push_back(std::max(fHeldRadius * (fTopKmh / fHeldKmh) * (fTopKmh / fHeldKmh), radius.back()));
    if (plan.straight.fTopSpeed <= 0.f || plan.straight.fBrakeTime <= 0.f || plan.straight.fCoastTime <= 0.f) {
        std::fprintf(stderr, "carac: no top speed, stop or coast measured on %s\n", kSurfaces[kPlanningSurface].pName);
        return 1;
    }
    // Braking: the measured deceleration, over the top speed the table names.
    const float fBrakeDecel = plan.straight.fTopSpeed / plan.straight.fBrakeTime;
    const float fBrakingTime = kBrakingMargin * (fTopKmh / 3.6f) / fBrakeDecel;
    const float fCoastDecel = plan.straight.fTopSpeed / plan.straight.fCoastTime;
    const float fDecelerationTime = (fTopKmh / 3.6f) / fCoastDecel;
    // Steering: the pad filter's rate limits at 100 km/h.
    Va2PadInputFilter pad;
    const float fRatio100 = fTopFromGearing > 0.f ? (100.f / 3.6f) / fTopFromGearing : 0.f;
    const float fToMax = SteeringTime(pad.m_fSteerSpeedLimitIncrease, fRatio100);
    const float fToReset = SteeringTime(pad.m_fSteerSpeedLimitDecrease, fRatio100);
    std::printf("\nsteering from centre to full lock / back, pad filter rate limits:\n");
    for (float fKmh : {0.f, 50.f, 100.f, 150.f, 200.f}) {
        const float fRatio = fTopFromGearing > 0.f ? (fKmh / 3.6f) / fTopFromGearing : 0.f;
        std::printf("  %5.0f km/h  %.2f s / %.2f s\n", fKmh, SteeringTime(pad.m_fSteerSpeedLimitIncrease, fRatio),
                    SteeringTime(pad.m_fSteerSpeedLimitDecrease, fRatio));
    }

    std::printf("\nVa2VehicleCarac from the %s run (radii x %.2f, stops x %.2f):\n", kSurfaces[kPlanningSurface].pName,
                kRadiusMargin, kBrakingMargin);
    std::printf("      <property name=\"Braking time from top speed\" value=\"%.1f\"/>\n", fBrakingTime);
    std::printf("      <property name=\"Deceleration time from top speed\" value=\"%.0f\"/>\n", fDecelerationTime);
    std::printf("      <property name=\"TimeToMaxSteering\" value=\"%.2f\"/>\n", fToMax);
    std::printf("      <property name=\"TimeToResetSteering\" value=\"%.2f\"/>\n", fToReset);
    std::printf("      <property name=\"SpeedRef\" value=\"");
    for (size_t i = 0; i < speedRef.size(); ++i)
        std::printf(i ? " %.0f" : "%.0f", speedRef[i]);
    std::printf("\"/>\n      <property name=\"TurningRadius\" value=\"");
    for (size_t i = 0; i < radius.size(); ++i)
        std::printf(i ? " %.0f" : "%.0f", std::ceil(radius[i]));
    std::printf("\"/>\n");
    return 0;
}
