/*
 * Supplies the value and name pairs of the two wear enumerations, each closed by a "The end" row
 * whose value is one past the last real one.
 */
#include "game/vehicle/wear/QorWearEnums.h"

#include <iterator>

using Brenmor::Core::StringEnumerator;

const StringEnumerator* QorDynaWatModifier::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "FrontAeroDownForce"}, {1, "RearAeroDownForce"}, {2, "Electronic"},        {3, "EnginePeakTorque"},
        {4, "GearboxSwitchTime"},  {5, "BrakingAttenuation"}, {6, "SteeringModulation"}, {7, "DYNA_ALL"},
        {8, "SuspensionDamping"},  {9, "SuspensionStrength"}, {10, "TireWearLevel"},     {11, "WHEEL_ALL"},
        {12, "The end"},
    };
    // The entry count is declared apart from the rows, so adding a modifier without raising it
    // stops the build.
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

// The table lists the two surface-match contexts in the order NonMatching, Matching; the
// values stay those of the enumeration.
const StringEnumerator* QorDrivingWATContext::GetTable()
{
    // Row position is not the value here: row 2 holds 3. The closing 11 must stay equal to
    // DrivingWAT::kNoContext.
    static StringEnumerator s_table[] = {
        {0, "OnRoad"},         {1, "OffRoad"},          {3, "NonMatchingSurface"}, {2, "MatchingSurface"},
        {4, "SlipAmount"},     {5, "SteerAmount"},      {6, "SuspJounceHit"},      {7, "SuspLimitHitCount"},
        {8, "RedRpmTime"},     {9, "HandbrakeDistance"}, {10, "EndRace"},          {11, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}
