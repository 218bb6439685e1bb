// The event server's enumeration tables: built on first use and, through the object below,
// before the program entry; read-only afterwards.
#include "game/enums/QorOnlineEnums.h"

#include <iterator>

using Brenmor::Core::StringEnumerator;

// The array is a function-local static: later calls return the same one, so the pointer stays good
// for the rest of the run.
const StringEnumerator* QorOnlineEventType::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "Weekly"}, {1, "Special"}, {2, "DLC"}, {3, "Twitch"}, {4, "The end"},
    };
    // Stops the build when a row is added without raising the header's count: four kinds plus the
    // closing row are 5.
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const StringEnumerator* QorServerError::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "E_NO_ERROR"},
        {1, "E_DATASTORE_ERROR"},
        {2, "E_REQUEST_PARSING_ERROR"},
        {3, "E_TOCKEN_ERROR"},
        {4, "E_EVENT_NOT_EXIST"},
        {5, "E_EVENT_NOT_ACTIVE"},
        {6, "E_EVENT_ALLREADY_DONE"},
        {7, "E_RACE_NOT_STARTED"},
        {8, "E_RACE_TOO_LONG"},
        {9, "E_SERVERTIME_NOT_VALIDE"},
        {10, "The end"},
    };
    // Ten codes, 0 to 9, plus the closing row are 11, one more than QorServerError::Count.
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

namespace {
const bool s_bTablesFilled = [] {
    QorOnlineEventType::GetTable();
    QorServerError::GetTable();
    return true;
}();
} // namespace
