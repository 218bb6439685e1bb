// Tables of the calibration enumerations; built on first use and filled before the program
// entry by the object at the end of this file.
#include "game/enums/QorInputEnums.h"

#include <iterator>

using Brenmor::Core::StringEnumerator;

const StringEnumerator* QorInputAxis::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "E_AXIS_STEERING"}, {1, "E_AXIS_ACCELERATOR"}, {2, "E_AXIS_BRAKE"}, {3, "E_AXIS_CLUTCH"}, {4, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorAxisDetectionStep::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "E_AXIS_DETECTION_NONE"},          {1, "E_AXIS_DETECTION_START"},
        {2, "E_AXIS_DETECTION_STEERING_LEFT"}, {3, "E_AXIS_DETECTION_STEERING_RIGHT"},
        {4, "E_AXIS_DETECTION_ACCELERATION"},  {5, "E_AXIS_DETECTION_BRAKE"},
        {6, "E_AXIS_DETECTION_CLUTCH"},        {7, "E_AXIS_DETECTION_FINISHED"},
        {8, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

namespace {

[[maybe_unused]] const bool s_bInputTablesFilled = [] {
    QorInputAxis::GetTable();
    QorAxisDetectionStep::GetTable();
    return true;
}();

} // namespace
