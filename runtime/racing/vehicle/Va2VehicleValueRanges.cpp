/*
 * Keeps one table of the lowest and highest value for the tunable properties of the car types, and
 * attaches those bounds to the reflected members of a type. A caller passes a type name with that
 * type's member map; the table is scanned from top to bottom and each row for that type is turned
 * into a range on one named member, or on all its number members for a "*" row. The same table can
 * be read directly. The chassis mass is handled apart from it, by a check that reads the rigid
 * body and, when needed, writes to it.
 */
#include "runtime/racing/vehicle/Va2VehicleValueRanges.h"

#include <cstring>

#include "platform/core/Log.h"
#include "platform/object/MemberMap.h"
#include "platform/object/MemberRange.h"
#include "platform/physics/RigidBody.h"

namespace {

// Units as the properties take them. Where a setter has a narrower clamp of its own
// (fractions 0..1), the row repeats it so that the two paths agree.
const std::vector<Va2VehicleValueRange> kRanges = {
    // drive train: gearbox
    {"VA2VehicleSDK", "Gearbox switch time", 0.0, 5.0},                    // s
    {"VA2VehicleSDK", "Gearbox final ratio", 1.0, 20.0},
    {"VA2VehicleSDK", "Gearbox reverse ratio", 0.2, 20.0},                 // read back positive
    {"VA2VehicleSDK", "Gearbox ratios", 0.2, 20.0},                        // every forward gear
    {"VA2VehicleSDK", "Auto Gearbox Up ratio", 0.0, 1.0},                  // of the engine's top speed
    {"VA2VehicleSDK", "Auto Gearbox Down ratio", 0.0, 1.0},
    {"VA2VehicleSDK", "Auto Gearbox Latency Time", 0.0, 10.0},             // s
    {"VA2VehicleSDK", "Auto Gearbox Max slip allowed up/down Pct", 0.0, 100.0},
    {"VA2VehicleSDK", "Minimal speed KMH to Allow back to first gear ", 0.0, 3600.0}, // 3600: never
    {"VA2VehicleSDK", "Clutch strength", 0.1, 1000.0},                     // N m s/rad
    // engine
    {"VA2VehicleSDK", "Engine Moment of inertia", 0.01, 10.0},             // kg m^2
    {"VA2VehicleSDK", "Engine Peak torque", 10.0, 5000.0},                 // N m
    {"VA2VehicleSDK", "Engine Max Omega (rad/s)", 100.0, 2500.0},          // rad/s
    {"VA2VehicleSDK", "EngineDampingRateFullThrottle", 0.01, 3.0},
    {"VA2VehicleSDK", "EngineDampingRateZeroThrottleClutchEngaged ", 0.01, 3.0},
    {"VA2VehicleSDK", "EngineDampingRateZeroThrottleClutchDisengaged ", 0.01, 3.0},
    {"VA2VehicleSDK", "Engine torque curve P1", 0.0, 1.0},                 // both coordinates
    {"VA2VehicleSDK", "Engine torque curve P2", 0.0, 1.0},
    {"VA2VehicleSDK", "Engine torque curve P3", 0.0, 1.0},
    {"VA2VehicleSDK", "Engine idling Omega(rad/s) ", 0.0, 500.0},          // rad/s
    // differential
    {"VA2VehicleSDK", "Differential FrontRearSplit", 0.0, 1.0},
    {"VA2VehicleSDK", "Differential FrontLeftRightSplit", 0.0, 1.0},
    {"VA2VehicleSDK", "Differential RearLeftRightSplit", 0.0, 1.0},
    {"VA2VehicleSDK", "Differential CentreBias", 1.0, 10.0},
    {"VA2VehicleSDK", "Differential FrontBias", 1.0, 10.0},
    {"VA2VehicleSDK", "Differential RearBias", 1.0, 10.0},
    // chassis
    {"VA2VehicleSDK", "Chassis inertia tensor", 0.05, 10.0},               // m^2, times the mass
    {"VA2VehicleSDK", "Chasssis Stabilisation Strength when flying", 0.0, 100.0},
    {"VA2VehicleSDK", "Chasssis Stabilisation Strength by axes", 0.0, 10.0},
    {"VA2VehicleSDK", "Front Anti-Roll bar strength ", 0.0, 1.0e6},        // N/m
    {"VA2VehicleSDK", "Rear Anti-Roll bar strength", 0.0, 1.0e6},
    {"VA2VehicleSDK", "Aero saturation speed KMH", 10.0, 600.0},           // km/h
    {"VA2VehicleSDK", "Front Aero Downforce(kg) at saturation speed", -1000.0, 5000.0}, // kg, below 0: lift
    {"VA2VehicleSDK", "Rear Aero Downforce(kg) at saturation speed", -1000.0, 5000.0},
    {"VA2VehicleSDK", "ChassisToRoadFrictionCoef", 0.0, 2.0},
    // turbo
    {"VA2VehicleSDK", "Turbo Max RPM", 0.0, 400000.0},
    {"VA2VehicleSDK", "Turbo Inertia", 0.0, 100.0},
    {"VA2VehicleSDK", "Turbo Damping unload", 0.0, 100.0},
    {"VA2VehicleSDK", "Turbo min RPM to add torque", 0.0, 400000.0},
    {"VA2VehicleSDK", "Turbo max engine torque added", 0.0, 5000.0},       // N m
    {"VA2VehicleSDK", "Turbo dumpvalve open min turbo RPM", 0.0, 400000.0},
    // handling
    {"VA2VehicleSDK", "Torque factor", 0.0, 100.0},
    {"VA2VehicleSDK", "ABS Front Bias", 0.0, 1.0},
    {"VA2VehicleSDK", "ABS Rear Bias", 0.0, 1.0},
    {"VA2VehicleSDK", "Aero rear longitudinal extra grip factor", 0.0, 5.0},
    {"VA2VehicleSDK", "Aero rear lateral extra grip factor", 0.0, 5.0},
    {"VA2VehicleSDK", "Aero front longitudinal extra grip factor", 0.0, 5.0},
    {"VA2VehicleSDK", "Aero front lateral extra grip factor", 0.0, 5.0},
    {"VA2VehicleSDK", "rear longitudinal  grip factor", 0.0, 5.0},
    {"VA2VehicleSDK", "rear lateral  grip factor", 0.0, 5.0},
    {"VA2VehicleSDK", "front longitudinal  grip factor", 0.0, 5.0},
    {"VA2VehicleSDK", "front lateral grip factor", 0.0, 5.0},
    {"VA2VehicleSDK", "Extra grip on brake", 0.0, 2.0},
    {"VA2VehicleSDK", "Tires torque ratios", 0.0, 10.0},
    {"VA2VehicleSDK", "Tire friction multiplier", 0.0, 5.0},
    {"VA2VehicleSDK", "Susp/Wheel tire contact threshold", 0.0, 1.0},      // m
    {"VA2VehicleSDK", "Extra gravity on air (m/s2)", 0.0, 50.0},
    {"VA2VehicleSDK", "Extra gravity on ground (m/s2)", 0.0, 50.0},
    {"VA2VehicleSDK", "PivotToChassis offset", -2.0, 2.0},                 // m
    {"VA2VehicleSDK", "Boost power", 0.0, 1.0e6},
    {"VA2VehicleSDK", "Boost max speed KMH", 0.0, 600.0},
    {"VA2VehicleSDK", "Full aquaplaning speed KMH", 10.0, 1000.0},
    // a wheel
    {"Va2PhysicWheel", "Wheel Radius", 0.1, 1.5},                           // m
    {"Va2PhysicWheel", "Wheel Visual Radius Offset", -0.5, 0.5},            // m
    {"Va2PhysicWheel", "Wheel Mass", 1.0, 500.0},                           // kg
    {"Va2PhysicWheel", "Wheel Max Steer angle", -1.57, 1.57},               // rad
    {"Va2PhysicWheel", "Wheel Max Handbrake Torque", 0.0, 50000.0},         // N m
    {"Va2PhysicWheel", "Wheel Max Brake Torque", 0.0, 50000.0},             // N m
    {"Va2PhysicWheel", "Wheel Grip Curve P1", 0.0, 2.5},                    // x also clamped to 1
    {"Va2PhysicWheel", "Wheel Grip Curve P2", 0.0, 2.5},
    {"Va2PhysicWheel", "Wheel Grip Curve P3", 0.0, 2.5},
    {"Va2PhysicWheel", "LatStiffX", 0.0, 100.0},
    {"Va2PhysicWheel", "LatStiffY", 0.0, 1000.0},
    {"Va2PhysicWheel", "LongitudinalStiffnessPerUnitGravity", 0.0, 1.0e5},  // kg
    {"Va2PhysicWheel", "CamberStiffnessPerUnitGravity", 0.0, 1.0e4},        // kg
    {"Va2PhysicWheel", "Suspension Spring Strength", 1000.0, 1.0e6},        // N/m
    {"Va2PhysicWheel", "Suspension compression Damping", 0.0, 1.0e5},       // N s/m
    {"Va2PhysicWheel", "Suspension huge compression Damping", 0.0, 1.0e5},
    {"Va2PhysicWheel", "Suspension extension Damping", 0.0, 1.0e5},
    {"Va2PhysicWheel", "Suspension MaxDroop", 0.0, 1.0},                    // m
    // a tyre's grip on each surface, a factor of the surface's own
    {"Va2TyreGrip", "*", 0.0, 5.0},
    // what the AI plans with
    {"Va2VehicleCarac", "Braking time from top speed", 0.5, 120.0},         // s
    {"Va2VehicleCarac", "Deceleration time from top speed", 0.5, 600.0},    // s
    {"Va2VehicleCarac", "TimeToMaxSteering", 0.0, 10.0},                    // s
    {"Va2VehicleCarac", "TimeToResetSteering", 0.0, 10.0},                  // s
    {"Va2VehicleCarac", "SpeedRef", 1.0, 600.0},                            // km/h
    {"Va2VehicleCarac", "TurningRadius", 1.0, 10000.0},                     // m
    // the car
    {"Va2Vehicle", "Usual handicap", -1.0, 1.0},
    {"Va2Vehicle", "Motor Life", 0.0, 100.0},
    {"Va2Vehicle", "PhysicBox Offset", -10.0, 10.0},                        // m
    {"Va2Vehicle", "PhysicBox Dimemsion", 0.0, 20.0},                       // m
    {"Va2Vehicle", "Radius Sphere Respawn", 0.0, 50.0},                     // m
    {"Va2Vehicle", "Pad steering ref", -1.0, 1.0},
    {"Va2Vehicle", "Steering ref", -1.0, 1.0},
};

// Decides which members a "*" row may touch: single floats and the float-based vector kinds. Other
// kinds get false, so a wildcard row leaves them without a range. Rows that name their property do
// not pass through this test.
bool IsNumberKind(Brenmor::Core::MemberValueKind kind)
{
    using K = Brenmor::Core::MemberValueKind;
    return kind == K::Float || kind == K::Vector2 || kind == K::Vector3 || kind == K::FloatVector;
}

} // namespace

// Hands out the table itself, not a copy, so the reference stays valid until static destruction.
// The vector is filled during this unit's static initialisation, so static initialisers in other
// units must not count on its rows being there yet.
const std::vector<Va2VehicleValueRange>& Va2GetVehicleValueRanges()
{
    return kRanges;
}

// Both the type and the property names act as keys. A type without rows leaves the map as it was,
// and a row whose property the map does not hold is passed over without a message, so renaming a
// property means changing its row too. The odd spellings and trailing spaces in the table are
// handed to the lookup as they stand. pType must be a valid string, since strcmp reads it.
void Va2ApplyVehicleValueRanges(const char* pType, Brenmor::Core::MemberMap& map)
{
    // The loop does not stop at the first match because a type usually has many rows. Order
    // matters if two rows reach the same member: the later one is applied last, so a named
    // exception to a "*" row belongs below it.
    for (const Va2VehicleValueRange& row : kRanges) {
        // The whole name is compared, with case: "Va2Vehicle" does not pick up the rows of
        // "Va2VehicleCarac", although one name begins with the other.
        if (std::strcmp(row.pType, pType) != 0)
            continue;
        // Only a property that is exactly "*" is a wildcard; a name that merely contains a star
        // would be looked up literally. For "Va2TyreGrip" the single row thus gives 0 to 5 to
        // every number member in the map.
        if (std::strcmp(row.pProperty, "*") == 0) {
            // The null test has to come first, as the two calls after it use the pointer, and the
            // kind is asked only of members that hold a value.
            for (size_t i = 0; i < map.GetCount(); ++i)
                if (Brenmor::Core::MemberTraitsInterface* pMember = map.Get(i);
                    pMember && pMember->IsValue() && IsNumberKind(pMember->GetValueKind()))
                    Brenmor::Core::SetMemberRange(*pMember, row.dMin, row.dMax);
        } else if (Brenmor::Core::MemberTraitsInterface* pMember = map.Find(Brenmor::StringId(row.pProperty))) {
            // Reached only when the lookup found the member. For example, "Wheel Radius" in the
            // map of "Va2PhysicWheel" gets 0.1 to 1.5.
            Brenmor::Core::SetMemberRange(*pMember, row.dMin, row.dMax);
        }
    }
}

// Returns the mass to go on with: the body's own when it is within the limits, otherwise the
// fallback, which is also written to the body. The name serves only the log message and must be a
// valid string for %s.
float Va2KeepCarMass(Brenmor::GameServices::RigidBody& body, const char* pCarName)
{
    const float fMass = body.GetMass();
    // Both limits are themselves accepted. The test asks for a good mass rather than a bad one so
    // that NaN, which fails every comparison, falls through to the fallback; testing for "below or
    // above" instead would let it pass.
    if (fMass >= kVa2MinCarMass && fMass <= kVa2MaxCarMass)
        return fMass;
    // A refused mass is not clamped to the nearer limit: too light and too heavy both end at the
    // same fallback. The message prints the mass read at the top, so it shows the refused value.
    QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "car '%s': chassis mass %g kg refused: must be from %g to %g; the car takes %g kg",
            pCarName, static_cast<double>(fMass), kVa2MinCarMass, kVa2MaxCarMass,
            static_cast<double>(kVa2FallbackCarMass));
    // From here the body differs from what the caller may have read earlier, so anything worked
    // out from the mass should use the returned value.
    body.SetMass(kVa2FallbackCarMass);
    return kVa2FallbackCarMass;
}
