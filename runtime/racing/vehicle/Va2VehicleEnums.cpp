/*
 * Gives each vehicle enumeration its table of number and name pairs, one static table per class,
 * handed out as a bare pointer. Each table closes with a "The end" row numbered one past the last
 * value, so a reader without a size can tell where to stop. The rows repeat the header's enum
 * values by hand: a new value needs a row here and a higher count there. The static_assert catches
 * a missing row, but not a wrong name or number.
 */
#include "runtime/racing/vehicle/Va2VehicleEnums.h"

#include <iterator>

using Brenmor::Core::StringEnumerator;

const StringEnumerator* Va2ControlKind::GetTable()
{
    static const StringEnumerator s_table[] = {{0, "Human"}, {1, "AI"}, {2, "Network"}, {3, "The end"}};
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* Va2DriftStyle::GetTable()
{
    static const StringEnumerator s_table[] = {{0, "None"},  {1, "Handbrake"},   {2, "Brake"},
                                               {3, "Brake_Handbrake"}, {4, "Ridge_Racer"}, {5, "The end"}};
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* Va2DifferentialType::GetTable()
{
    static const StringEnumerator s_table[] = {{0, "LS_4WD"},   {1, "LS_FRONTWD"},   {2, "LS_REARWD"}, {3, "OPEN_4WD"},
                                               {4, "OPEN_FRONTWD"}, {5, "OPEN_REARWD"}, {6, "The end"}};
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* BreakableType::GetTable()
{
    // eTypeCount has a row of its own, so the closing row takes 6 and the count is 7.
    static const StringEnumerator s_table[] = {{0, "Clean"},      {1, "Damage"},     {2, "Break"},  {3, "Physic"},
                                               {4, "eTypeUndef"}, {5, "eTypeCount"}, {6, "The end"}};
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* CollisionLocation::GetTable()
{
    static const StringEnumerator s_table[] = {{0, "Right"},     {1, "Left"},       {2, "Front"},
                                               {3, "Rear"},      {4, "FrontLeft"},  {5, "FrontRight"},
                                               {6, "RearLeft"},  {7, "RearRight"},  {8, "The end"}};
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}
