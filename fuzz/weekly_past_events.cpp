// The event server's list of past events as the weekly menu reads it for its bumpers: any body,
// any kind.
#include <string>
#include <vector>

#include "FuzzSampleRaces.h"
#include "game/online/QorWeeklyMenu.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartWithSampleRaces();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize == 0)
        return 0;
    const int eKind = static_cast<int>(pData[0] % 6) - 1; // -1 to 4: outside kinds too
    const std::string sBody(reinterpret_cast<const char*>(pData + 1), uSize - 1);
    std::vector<QorEvent> aEvents;
    const size_t uAdded = QorWeeklyMenu::ReadPastEvents(sBody, eKind, aEvents);
    if (uAdded != aEvents.size() || aEvents.size() > QorWeeklyMenu::kMaxPastEvents)
        __builtin_trap();
    for (const QorEvent& event : aEvents)
        if (event.m_eKind.GetIntValue() != eKind)
            __builtin_trap(); // an event keeps the kind it was listed under
    // a second read appends up to the bound, never past it
    QorWeeklyMenu::ReadPastEvents(sBody, eKind, aEvents);
    if (aEvents.size() > QorWeeklyMenu::kMaxPastEvents)
        __builtin_trap();
    return 0;
}
