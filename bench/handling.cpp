// Handling of the sample car against real four-wheel-drive rally cars of its mass and power
// (1200 kg, about 220 kW): on flat ground of each road surface of the world physics (tarmac,
// gravel, snow), with the car's own tuning and tyres, it prints
// - the time from rest to 100 km/h at full throttle (lifted while the wheels spin);
// - the distance from 100 km/h to a stop, brakes full on;
// - the largest steady lateral acceleration at 80 km/h: the steering raised in 12 % steps,
//   each held 3 s at 80 km/h (the AI's steering up to full lock), the hold counting when over its last 1.5 s the speed stays
//   within 5 % and the turn neither tightens nor opens; lateral acceleration = speed x yaw rate;
// - the top speed flat out (until it gains less than 0.1 m/s in 5 s);
// - how far the car moves in 60 s left at rest with the pedals released, once as it is put
//   down and once after braking to a stop from 50 km/h, and the lowest engine speed meanwhile.
// Each figure is followed by its goal; the program exits 1 when one is missed.
//
//   bench_handling                      every surface
//   bench_handling gravel               one surface (tarmac, gravel or snow)
//   HANDLING_VERBOSE=1 bench_handling   also every steering hold, on the error stream
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/FlatGroundCar.h"

namespace {

using BenchCar::Car;
using BenchCar::RunUpTo;
using BenchCar::Surface;
using BenchCar::World;

constexpr float kG = 9.81f;
constexpr float k100 = 100.f / 3.6f;
constexpr float k80 = 80.f / 3.6f;
constexpr float kRadPerSecToRpm = 60.f / (2.f * 3.14159265f);

struct Figures {
    float fZeroTo100 = -1.f;   // s
    float fBraking = -1.f;     // m
    float fLateral = -1.f;     // g
    float fTopSpeed = -1.f;    // km/h
    float fRestDrift = -1.f;   // m, the larger of the two rests
    float fLowestEngine = -1.f; // rpm while at rest
};

float Horizontal(const Brenmor::Math::Vector3& a, const Brenmor::Math::Vector3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Lets the car come down on its wheels and settle, pedals released.
void Settle(Car& car)
{
    while (car.Time() < 2.f)
        car.Frame(0.f, 0.f);
}

void MeasureAcceleration(World& world, Figures& out)
{
    Car car(world);
    if (!car.IsBuilt())
        return;
    Settle(car);
    const float fStart = car.Time();
    if (std::getenv("HANDLING_VERBOSE")) {
        // the run up, as the gearbox and the engine take it
        for (int i = 0; i < 60 && car.Speed() < k100; ++i) {
            for (int k = 0; k < 6; ++k)
                car.Frame(car.FlatOutPedal(), car.HoldHeading());
            const auto& wheels = car.DriveTrain().m_pVehicle->mWheelsDynData;
            std::fprintf(stderr, "  %.1f s: %.1f km/h, gear %d, %.0f rpm, wheels %.1f %.1f km/h\n", car.Time() - fStart,
                         car.Speed() * 3.6f, car.DriveTrain().GetCurrentGear() - 1, car.EngineSpeed() * kRadPerSecToRpm,
                         wheels.mWheelSpeeds[0] * 0.33f * 3.6f, wheels.mWheelSpeeds[2] * 0.33f * 3.6f);
        }
    }
    if (RunUpTo(car, k100, 30.f))
        out.fZeroTo100 = car.Time() - fStart;
    float fLast = -1.f;
    while (car.Time() - fStart < 150.f && car.OnGround()) {
        const float fBefore = car.Speed();
        const float fStep = car.Time();
        while (car.Time() - fStep < 5.f && car.OnGround())
            car.Frame(car.FlatOutPedal(), car.HoldHeading());
        fLast = car.Speed();
        if (std::getenv("HANDLING_VERBOSE"))
            std::fprintf(stderr, "  flat out, %.0f s: %.1f km/h, gear %d, heading %.2f rad\n", car.Time() - fStart,
                         fLast * 3.6f, car.DriveTrain().GetCurrentGear() - 1, car.Heading());
        if (fLast - fBefore < 0.1f)
            break;
    }
    out.fTopSpeed = fLast * 3.6f;
}

void MeasureBraking(World& world, Figures& out)
{
    Car car(world);
    if (!car.IsBuilt())
        return;
    Settle(car);
    if (!RunUpTo(car, k100, 30.f))
        return;
    const float fFrom = car.Speed(); // a frame's acceleration above 100 km/h
    const Brenmor::Math::Vector3 start = car.Position();
    const float fStart = car.Time();
    while (car.Speed() > 0.2f && car.Time() - fStart < 30.f)
        car.Frame(-1.f, car.HoldHeading());
    // the distance from exactly 100 km/h: stopping distances grow with the speed squared
    out.fBraking = Horizontal(car.Position(), start) * (k100 / fFrom) * (k100 / fFrom);
}

void MeasureLateral(World& world, Figures& out)
{
    Car car(world);
    if (!car.IsBuilt())
        return;
    car.LiftSteeringLimit();
    Settle(car);
    if (!RunUpTo(car, k80, 30.f))
        return;
    constexpr float kSettle = 1.5f, kMeasure = 1.5f; // s
    float fBest = 0.f;
    int iLost = 0;
    for (float fSteer = 0.01f; fSteer <= 1.f && iLost < 3; fSteer *= 1.12f) {
        const float fStart = car.Time();
        double dSpeed = 0.0, adYaw[2] = {0.0, 0.0};
        int aiSamples[2] = {0, 0};
        while (car.Time() - fStart < kSettle + kMeasure) {
            // the pedal holds the speed: down below it, released a little above, brakes beyond
            const float v = car.Speed();
            const float fPedal = v < 1.01f * k80 ? 1.f : (v > 1.05f * k80 ? -1.f : 0.f);
            car.Frame(fPedal, fSteer);
            if (!car.OnGround())
                return;
            if (car.Time() - fStart < kSettle)
                continue;
            const int iHalf = car.Time() - fStart < kSettle + 0.5f * kMeasure ? 0 : 1;
            dSpeed += v;
            adYaw[iHalf] += car.YawRate();
            ++aiSamples[iHalf];
        }
        const int iSamples = aiSamples[0] + aiSamples[1];
        const float fSpeed = static_cast<float>(dSpeed / std::max(iSamples, 1));
        const float fYaw0 = static_cast<float>(adYaw[0] / std::max(aiSamples[0], 1));
        const float fYaw1 = static_cast<float>(adYaw[1] / std::max(aiSamples[1], 1));
        const float fYaw = 0.5f * (fYaw0 + fYaw1);
        const bool bSpeed = std::fabs(fSpeed - k80) < 0.05f * k80;
        const bool bSteady = fYaw > 1e-3f && std::fabs(fYaw1 - fYaw0) < 0.1f * fYaw;
        if (std::getenv("HANDLING_VERBOSE"))
            std::fprintf(stderr, "  steer %.3f: %.1f km/h, yaw %.4f then %.4f rad/s, %.2f g, rear slip %.1f deg%s\n",
                         fSteer, fSpeed * 3.6f, fYaw0, fYaw1, fSpeed * fYaw / kG, car.RearSlip() * 57.3f,
                         bSpeed && bSteady ? " held" : "");
        if (bSpeed && bSteady) {
            fBest = std::max(fBest, fSpeed * fYaw / kG);
            iLost = 0;
        } else if (fYaw > 1e-3f) {
            ++iLost;
        }
        if (car.RearSlip() > 0.6f)
            break; // spun
    }
    out.fLateral = fBest;
}

// How far the car moves in 60 s with the pedals released; the lowest engine speed (rad/s).
float RestDrift(Car& car, float& fLowestEngine)
{
    const Brenmor::Math::Vector3 start = car.Position();
    const float fStart = car.Time();
    while (car.Time() - fStart < 60.f) {
        car.Frame(0.f, 0.f);
        fLowestEngine = std::min(fLowestEngine, car.EngineSpeed());
    }
    return Horizontal(car.Position(), start);
}

void MeasureRest(World& world, Figures& out)
{
    float fLowest = 1e9f;
    float fDrift = 0.f;
    {
        Car car(world);
        if (!car.IsBuilt())
            return;
        Settle(car);
        fDrift = RestDrift(car, fLowest);
    }
    {
        Car car(world);
        if (!car.IsBuilt())
            return;
        Settle(car);
        if (!RunUpTo(car, 50.f / 3.6f, 20.f))
            return;
        const float fStart = car.Time();
        while (car.Speed() > 0.05f && car.Time() - fStart < 20.f)
            car.Frame(-1.f, car.HoldHeading());
        // the driver's foot leaves the brake pedal at once
        fDrift = std::max(fDrift, RestDrift(car, fLowest));
    }
    out.fRestDrift = fDrift;
    out.fLowestEngine = fLowest * kRadPerSecToRpm;
}

struct Goal {
    float fMin, fMax;
};
struct SurfaceGoals {
    Goal zeroTo100, braking, lateral, top;
};
// Real rally cars of the class: tarmac 0-100 in 3 to 5 s; braking from 100 km/h in 32-42 m
// on tarmac, 45-65 m on gravel, 55-80 m on snow; 0.9-1.3 g of cornering on tarmac, 0.6-0.9 g
// on gravel, less on snow; 170-210 km/h flat out on tarmac, less on snow. Where no figure is
// given the goal is open (0 to a large number); snow's lateral and top speed are checked
// against gravel's and tarmac's below.
const SurfaceGoals kGoals[] = {
    {{3.f, 5.f}, {32.f, 42.f}, {0.9f, 1.3f}, {170.f, 210.f}},
    {{0.f, 1e9f}, {45.f, 65.f}, {0.6f, 0.9f}, {0.f, 1e9f}},
    {{0.f, 1e9f}, {55.f, 80.f}, {0.f, 1e9f}, {0.f, 1e9f}},
};
constexpr float kRestDriftGoal = 0.1f; // m in 60 s

bool Check(const char* pWhat, float fValue, const Goal& goal, const char* pUnit, const char* pFormat)
{
    const bool bOk = fValue >= goal.fMin && fValue <= goal.fMax;
    char value[32];
    std::snprintf(value, sizeof value, pFormat, fValue);
    if (goal.fMin <= 0.f && goal.fMax >= 1e8f)
        std::printf("  %-28s %8s %-5s\n", pWhat, value, pUnit);
    else
        std::printf("  %-28s %8s %-5s goal %g-%g %s%s\n", pWhat, value, pUnit, goal.fMin, goal.fMax, pUnit,
                    bOk ? "" : "  MISSED");
    return bOk;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : ""; // one surface by name
    Brenmor::Core::SetLogEcho(false); // the car's parts that need a level (lights, sound) say so
    std::printf("sample car %s on flat ground of the world physics' surfaces\n", BenchCar::kCarPrefab);
    bool bAllMet = true;
    std::vector<Figures> all;
    for (size_t i = 0; i < std::size(BenchCar::kSurfaces); ++i) {
        const Surface& surface = BenchCar::kSurfaces[i];
        Figures f;
        if (!only.empty() && only != surface.pName) {
            all.push_back(f);
            continue;
        }
        {
            World world(surface);
            if (!world.HasGround()) {
                std::fprintf(stderr, "bench_handling: the %s ground did not build\n", surface.pName);
                return 1;
            }
            MeasureAcceleration(world, f);
            MeasureBraking(world, f);
            MeasureLateral(world, f);
            MeasureRest(world, f);
        }
        all.push_back(f);
        const SurfaceGoals& g = kGoals[i];
        std::printf("%s:\n", surface.pName);
        bAllMet &= Check("0-100 km/h", f.fZeroTo100, g.zeroTo100, "s", "%.2f");
        bAllMet &= Check("100-0 km/h braking", f.fBraking, g.braking, "m", "%.1f");
        Goal lateral = g.lateral;
        Goal top = g.top;
        if (i == 2 && only.empty()) { // snow: below gravel's grip and tarmac's top speed
            lateral = {0.05f, all[1].fLateral - 0.01f};
            top = {60.f, all[0].fTopSpeed - 1.f};
        }
        bAllMet &= Check("lateral at 80 km/h", f.fLateral, lateral, "g", "%.2f");
        bAllMet &= Check("top speed", f.fTopSpeed, top, "km/h", "%.1f");
        bAllMet &= Check("at rest, 60 s", f.fRestDrift, {0.f, kRestDriftGoal}, "m", "%.3f");
        std::printf("  %-28s %8.0f rpm\n", "lowest engine speed at rest", f.fLowestEngine);
    }
    std::printf(bAllMet ? "every goal met\n" : "goals missed\n");
    return bAllMet ? 0 : 1;
}
