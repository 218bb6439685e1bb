#pragma once
// What a real car can have, for every physical value a car file, Lua or the editor gives
// the car's components: one table, one row per property (or one row for every number of a
// component, property "*"). A value outside its row is refused where it arrives through the
// property table (a car file: logged with file and line; Lua's SetValue and the editor:
// logged) and the property keeps the value it had, so a hostile or mistyped file leaves a
// car that still drives. The bounds are wide (a kart to a truck, a road tyre to a studded
// one); they keep out what no car has: a negative mass, a spring of 1e30, a gear of 0.
#include <vector>

namespace Brenmor::Core {
class MemberMap;
}

struct Va2VehicleValueRange {
    const char* pType;     // the component type whose table holds the row
    const char* pProperty; // the property's exact name; "*" every number row of the type
    double dMin;           // in the property's own unit
    double dMax;
};

// Every row, in table order.
const std::vector<Va2VehicleValueRange>& Va2GetVehicleValueRanges();
// Gives the rows of a type to its member table (the type's RegisterMembers calls it last).
void Va2ApplyVehicleValueRanges(const char* pType, Brenmor::Core::MemberMap& map);

// kg: the chassis mass a car is built with. The mass belongs to the car's rigid body, a
// component of any body; the car checks it as it is set up (and the drive again when it
// builds the car) and gives a car whose mass is out of the range the typical mass below
// instead, logged.
constexpr double kVa2MinCarMass = 200.0;
constexpr double kVa2MaxCarMass = 40000.0;
constexpr float kVa2FallbackCarMass = 1200.f;

namespace Brenmor::GameServices {
class RigidBody;
}
// The body's mass once it is one a car can have: its own, or the fallback (the body set to it
// and the refusal logged with the car's name).
float Va2KeepCarMass(Brenmor::GameServices::RigidBody& body, const char* pCarName);
