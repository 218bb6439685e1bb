#pragma once
// What a scripted driver sees of the racing line ahead: how much the line turns over a
// stretch, and the fastest speed at a place from which the car can still slow down in time
// for every bend and every slow stretch within its look-ahead. The sample stage's line drive
// asks for the speed ten times a second (QorDriveLine.SpeedAhead); it used to add it up in
// Lua, and the sums here are the script's, in doubles and in the order it wrote them, so the
// drive brakes and accelerates exactly as it did.
#include <array>

namespace Brenmor::GameServices {
class CatmullSpline;
}

namespace QorLineLookAhead {

// Grip of the road (share of g) from dFrom m along the route on, up to the next surface's start.
struct Surface {
    double dFrom = 0.0;
    double dGrip = 1.0;
};

// A stretch from dFrom to dTo m along the route (both included) driven at dSpeed m/s at most.
struct Limit {
    double dFrom = 0.0;
    double dTo = 0.0;
    double dSpeed = 0.0;
};

// The driver's constants. Looks at 0, dStep, 2 dStep ... up to dLook m ahead; at each the bend
// over the next dSpan m is taken at the speed dUseOfGrip of the grip allows, and the car
// brakes at dBraking g of the grip at its own place once it has driven dReaction m.
struct Plan {
    static constexpr int kMaxSurfaces = 16;
    static constexpr int kMaxLimits = 16;
    static constexpr double kMaxLooks = 1000; // looks at most: a plan is a bounded amount of work

    double dLook = 0.0;     // m, 0..1000
    double dStep = 1.0;     // m, > 0
    double dSpan = 1.0;     // m over which a look measures the bend, > 0
    double dTopSpeed = 0.0; // m/s on a straight
    double dMinBend = 0.0;  // rad: a turn at most this is a straight
    double dUseOfGrip = 0.0;
    double dBraking = 0.0;  // share of the grip the brakes use
    double dG = 9.81;       // m/s^2
    double dReaction = 0.0; // m
    std::array<Surface, kMaxSurfaces> surfaces{}; // in the order they are checked; at least one
    int iSurfaces = 0;
    std::array<Limit, kMaxLimits> limits{};
    int iLimits = 0;
};

// An angle brought into -pi..pi (rad).
float Wrap(float fAngle);

// rad the line turns from dFrom to dTo m along it (+ left). Both are clamped to the line and
// dTo to at most 200 m past dFrom; the headings are summed over 2 m steps, so a hairpin's
// half turn is not folded back by the wrap to -pi..pi. The inner sums are in float.
float Turn(const Brenmor::GameServices::CatmullSpline& line, double dFrom, double dTo);

// The grip at d m: the last surface whose start is at or before d, else the first.
double GripAt(const Plan& plan, double d);

// The fastest speed (m/s) at d m along the line for the bends and limits ahead (the plan's
// top speed at most). Without a line every look is a straight.
double SpeedAhead(const Plan& plan, const Brenmor::GameServices::CatmullSpline* pLine, double d);

} // namespace QorLineLookAhead
