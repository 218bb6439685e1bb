// Property tables of the car's racing-library components, each walked from its compact
// table: names in order, kinds, defaults of a new component, clamps and setting pushes.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

using namespace Brenmor;
using namespace QorTest;
using K = Core::MemberValueKind;

namespace {
// Short name that lets a row fill the two clamp columns with "no limit" when it needs the setting
// column after them.
constexpr double N = kNoClamp;
}

// The shortest form of the check: rows give name, kind and default, and the clamp and setting
// columns are left out because these properties expect neither.
TEST(Va2VehiclePropertyTables, Va2Vehicle)
{
    // Defaults are written as text: a Vector3 as three numbers, an empty FloatVector as an empty
    // string and an enum by its entry's name. Names are literal too, so their odd spellings must
    // stay as the component has them.
    const PropertyRow kRows[] = {
        {"Usual handicap", K::Float, "0"},
        {"Control", K::GenericStringEnum, "AI"},
        {"Drift Style", K::GenericStringEnum, "Handbrake"},
        {"Motor Life", K::Float, "100"},
        {"PhysicBox Offset", K::Vector3, "0 0 0"},
        {"PhysicBox Dimemsion", K::Vector3, "0 0 0"},
        {"Radius Sphere Respawn", K::Float, "0"},
        {"Pad steering ref", K::FloatVector, ""},
        {"Steering ref", K::FloatVector, ""},
    };
    PropertyTableOptions<Va2Vehicle> options;
    // One letter per row in table order, "a" for a property reached through an accessor and "f"
    // for the others. Here the first three rows are accessors and the remaining six are not, so
    // moving a row means moving its letter.
    options.pForms = "aaaffffff";
    CheckPropertyTable<Va2Vehicle>(kRows, options);
}

TEST(Va2VehiclePropertyTables, Va2VehicleCarac)
{
    // The last column is the pattern of the setting that a property pushes, which need not
    // resemble its display name: "Braking time from top speed" goes out as BrakingTime. The two
    // vectors have %d as well, for the element's index.
    const PropertyRow kRows[] = {
        {"Braking time from top speed", K::Float, "0", N, N, "%s.BrakingTime"},
        {"Deceleration time from top speed", K::Float, "0", N, N, "%s.DecelerationTime"},
        {"TimeToMaxSteering", K::Float, "0", N, N, "%s.TimeToMaxSteering"},
        {"TimeToResetSteering", K::Float, "0", N, N, "%s.TimeToResetSteering"},
        {"SpeedRef", K::FloatVector, "", N, N, "%s.SpeedRef.%d"},
        {"TurningRadius", K::FloatVector, "", N, N, "%s.TurningRadius.%d"},
    };
    PropertyTableOptions<Va2VehicleCarac> options;
    // Takes the place of %s in the patterns above, giving for instance
    // "TableActor.Va2VehicleCarac.BrakingTime", or "TableActor.Va2VehicleCarac.SpeedRef.2" for the
    // element with index 2.
    options.sSettingPrefix = "TableActor.Va2VehicleCarac";
    options.pForms = "aaaaaa";
    CheckPropertyTable<Va2VehicleCarac>(kRows, options);
}

// Guards the absence of properties: giving one of these controllers a property means giving it
// rows here.
TEST(Va2VehiclePropertyTables, ControllersHaveEmptyTables)
{
    // The empty span is spelt out because C++ has no zero-length array to pass as the rows.
    CheckPropertyTable<Va2HumanController>(std::span<const PropertyRow>());
    CheckPropertyTable<Va2VirtualController>(std::span<const PropertyRow>());
    CheckPropertyTable<Va2NetworkController>(std::span<const PropertyRow>());
}

TEST(Va2VehiclePropertyTables, Va2VehicleBreakables)
{
    // The "(Mini = 1.0f)" is part of the property's name. The row itself expects a default of 1
    // and no clamp.
    const PropertyRow kRows[] = {
        {"Breakables File", K::String, ""},
        {"Breakables Setup File", K::String, ""},
        {"BreakablesFX File", K::String, ""},
        {"PlateHit Collision Factor (Mini = 1.0f)", K::Float, "1"},
    };
    PropertyTableOptions<Va2VehicleBreakables> options;
    options.pForms = "ffff";
    CheckPropertyTable<Va2VehicleBreakables>(kRows, options);
}

TEST(Va2VehiclePropertyTables, Va2VehicleSnd)
{
    // A named Category row opens a group and one with an empty name closes it, so both count as
    // rows. Shares are clamped to 0..1 and percentages to 0..100, while the modulation frequency
    // has no limits.
    const PropertyRow kRows[] = {
        {"Engine oscillations", K::Category},
        {"slip threshold", K::Float, "0.1", 0, 1},
        {"slip contribution", K::Float, "1", 0, 1},
        {"Engine Torque contribution", K::Float, "1", 0, 1},
        {"Engine-slip product contribution", K::Float, "1", 0, 1},
        {"RPM modulation amplitude pct", K::Float, "5", 0, 100},
        {"RPM modulation amplitude random pct", K::Float, "20", 0, 100},
        {"RPM modulation Frequency", K::Float, "10"},
        {"RPM modulation Frequency random pct", K::Float, "20", 0, 100},
        {"", K::Category},
    };
    PropertyTableOptions<Va2VehicleSnd> options;
    // Category rows hold no value and take a dash, so the eight letters between the two dashes
    // belong to the eight values of the group.
    options.pForms = "-aaaaaaaa-";
    CheckPropertyTable<Va2VehicleSnd>(kRows, options);
}

TEST(Va2VehiclePropertyTables, VA2VehicleSDK)
{
    // Rows with kOpen have a lower limit but no upper one, and rows without the last two columns
    // have neither. The peak torque's lower limit is a tiny positive number, which shuts out zero
    // itself. Several names end in a space or hold a double one. That is part of the expected
    // text, so tidying it here would make the test look for another name.
    const PropertyRow kRows[] = {
        {"Transmission", K::Category},
        {"Gearbox switch time", K::Float, "0.5", 0, kOpen},
        {"Gearbox final ratio", K::Float, "4"},
        {"Gearbox reverse ratio", K::Float, "4", 0, kOpen},
        {"Gearbox ratios", K::FloatVector, "4 2 1.5 1.1 1"},
        {"Auto Gearbox Up ratio", K::Float, "0.65", 0, 1},
        {"Auto Gearbox Down ratio", K::Float, "0.5", 0, 1},
        {"Auto Gearbox Latency Time", K::Float, "2", 0, kOpen},
        {"Auto Gearbox Max slip allowed up/down Pct", K::Float, "20", 0, 100},
        {"Auto Gearbox never down gear when Throttle IsPushed ", K::Bool, "false"},
        {"Minimal speed KMH to Allow back to first gear ", K::Float, "3600"},
        {"Clutch strength", K::Float, "10", 0, kOpen},
        {"", K::Category},
        {"Engine", K::Category},
        {"Engine Moment of inertia", K::Float, "1", 0, kOpen},
        {"Engine Peak torque", K::Float, "500", 1.1920929e-7, kOpen},
        {"Engine Max Omega (rad/s)", K::Float, "600", 0, kOpen},
        {"EngineDampingRateFullThrottle", K::Float, "0.15", 0.01, 3},
        {"EngineDampingRateZeroThrottleClutchEngaged ", K::Float, "2", 0.01, 3},
        {"EngineDampingRateZeroThrottleClutchDisengaged ", K::Float, "0.35", 0.01, 3},
        {"Engine torque curve P1", K::Vector2, "0 0.8", 0, 1},
        {"Engine torque curve P2", K::Vector2, "0.33 1", 0, 1},
        {"Engine torque curve P3", K::Vector2, "1 0.8", 0, 1},
        {"Engine idling Omega(rad/s) ", K::Float, "60", 0, kOpen},
        {"", K::Category},
        {"Differential", K::Category},
        {"Differential type", K::GenericStringEnum, "LS_4WD"},
        {"Differential FrontRearSplit", K::Float, "0.5", 0, 1},
        {"Differential FrontLeftRightSplit", K::Float, "0.5", 0, 1},
        {"Differential RearLeftRightSplit", K::Float, "0.5", 0, 1},
        {"Differential CentreBias", K::Float, "1.3", 0, kOpen},
        {"Differential FrontBias", K::Float, "1.3", 0, kOpen},
        {"Differential RearBias", K::Float, "1.3", 0, kOpen},
        {"", K::Category},
        {"Chassis", K::Category},
        {"Chassis inertia tensor", K::Vector3, "1.51 0.39 1.55", 0, kOpen},
        {"Chasssis Stabilisation Strength when flying", K::Float, "0", 0, kOpen},
        {"Chasssis Stabilisation Strength by axes", K::Vector3, "1 0 0"},
        {"Front Anti-Roll bar strength ", K::Float, "0", 0, kOpen},
        {"Rear Anti-Roll bar strength", K::Float, "0", 0, kOpen},
        {"Aero saturation speed KMH", K::Float, "200", 0, kOpen},
        {"Front Aero Downforce(kg) at saturation speed", K::Float, "0"},
        {"Rear Aero Downforce(kg) at saturation speed", K::Float, "0", 0, kOpen},
        {"ChassisToRoadFrictionCoef", K::Float, "0"},
        {"", K::Category},
        {"Turbo", K::Category},
        {"Turbo Max RPM", K::Float, "190000", 0, kOpen},
        {"Turbo Inertia", K::Float, "1", 0, kOpen},
        {"Turbo Damping unload", K::Float, "0.5", 0, kOpen},
        {"Turbo min RPM to add torque", K::Float, "60000", 0, kOpen},
        {"Turbo max engine torque added", K::Float, "0", 0, kOpen},
        {"Turbo dumpvalve open min turbo RPM", K::Float, "90000", 0, kOpen},
        {"Optimize suspensions application height", K::Bool, "false"},
        {"", K::Category},
        {"Custom", K::Category},
        {"Torque factor", K::Float, "0", 0, kOpen},
        {"ABS Front Bias", K::Float, "0.5", 0, 1},
        {"ABS Rear Bias", K::Float, "0.8", 0, 1},
        {"Aero rear longitudinal extra grip factor", K::Float, "1.55", 0, kOpen},
        {"Aero rear lateral extra grip factor", K::Float, "1.55", 0, kOpen},
        {"Aero front longitudinal extra grip factor", K::Float, "1.1", 0, kOpen},
        {"Aero front lateral extra grip factor", K::Float, "1.1", 0, kOpen},
        {"rear longitudinal  grip factor", K::Float, "1", 0, kOpen},
        {"rear lateral  grip factor", K::Float, "1.5", 0, kOpen},
        {"front longitudinal  grip factor", K::Float, "1", 0, kOpen},
        {"front lateral grip factor", K::Float, "1.5", 0, kOpen},
        {"Extra grip on brake", K::Float, "0", 0, kOpen},
        {"Tires torque ratios", K::Vector3, "1 1 1"},
        {"Tire friction multiplier", K::Float, "1", 0, kOpen},
        {"Allow Susp/Wheel mass simulation", K::Bool, "false"},
        {"Susp/Wheel tire contact threshold", K::Float, "0.04"},
        {"Extra gravity on air (m/s2)", K::Float, "0", 0, kOpen},
        {"Extra gravity on ground (m/s2)", K::Float, "0", 0, kOpen},
        {"PivotToChassis offset", K::Float, "0.1"},
        {"Boost power", K::Float, "10000"},
        {"Boost max speed KMH", K::Float, "250"},
        {"Full aquaplaning speed KMH", K::Float, "1000"},
        {"", K::Category},
    };
    PropertyTableOptions<VA2VehicleSDK> options;
    // Every row an accessor; the three biases carry the minimum 1.
    options.pForms = "-aaaaaaaaaaa--aaaaaaaaaa--aaaaaaa--aaaaaaaaa--aaaaaaa--aaaaaaaaaaaaaaaaaaaaaa-";
    // These entries are found by property name, so renaming a bias means changing it here as well
    // as in its row. The minimum of 1 is separate from the row's clamp, which still starts at 0;
    // the two are expected side by side and neither replaces the other.
    options.flags = {{"Differential CentreBias", 0x40, "1"},
                     {"Differential FrontBias", 0x40, "1"},
                     {"Differential RearBias", 0x40, "1"}};
    CheckPropertyTable<VA2VehicleSDK>(kRows, options);
}

TEST(Va2VehiclePropertyTables, Va2GarageSetupInfos)
{
    // Each RelativeRangedFloat default is written as four numbers, all zero in a new component.
    // The same group name may serve in several components: "Transmission" also opens a group of
    // VA2VehicleSDK, and the tables do not affect each other because each is checked against its
    // own type.
    const PropertyRow kRows[] = {
        {"Front Suspension", K::Category},
        {"Front Height", K::RelativeRangedFloat, "0 0 0 0"},
        {"Front Compression", K::RelativeRangedFloat, "0 0 0 0"},
        {"Front Extension", K::RelativeRangedFloat, "0 0 0 0"},
        {"Front Spring", K::RelativeRangedFloat, "0 0 0 0"},
        {"Front Antiroll", K::RelativeRangedFloat, "0 0 0 0"},
        {"", K::Category},
        {"Rear Suspension", K::Category},
        {"Rear Height", K::RelativeRangedFloat, "0 0 0 0"},
        {"Rear Compression", K::RelativeRangedFloat, "0 0 0 0"},
        {"Rear Extension", K::RelativeRangedFloat, "0 0 0 0"},
        {"Rear Spring", K::RelativeRangedFloat, "0 0 0 0"},
        {"Rear Antiroll", K::RelativeRangedFloat, "0 0 0 0"},
        {"", K::Category},
        {"Transmission", K::Category},
        {"Front differential", K::RelativeRangedFloat, "0 0 0 0"},
        {"Rear differential", K::RelativeRangedFloat, "0 0 0 0"},
        {"Max Speed KPH", K::RelativeRangedFloat, "0 0 0 0"},
        {"", K::Category},
        {"Brakes", K::Category},
        {"Handbrake torque", K::RelativeRangedFloat, "0 0 0 0"},
        {"Brake bias", K::RelativeRangedFloat, "0 0 0 0"},
        {"", K::Category},
    };
    PropertyTableOptions<Va2GarageSetupInfos> options;
    // Each double dash is the end of one group followed by the start of the next. The groups hold
    // 5, 5, 3 and 2 values, which with their eight Category rows makes 23 characters for 23 rows.
    options.pForms = "-aaaaa--aaaaa--aaa--aa-";
    CheckPropertyTable<Va2GarageSetupInfos>(kRows, options);
}
