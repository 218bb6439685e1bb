// A weekly challenge's event description (the event service's event object): any text.
#include <string>

#include "FuzzSupport.h"
#include "game/online/QorEvent.h"
#include "game/race/QorWeeklyEvent.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    QorEvent event;
    event.m_sUid = "kept";
    const int iResult =
        QorWeeklyEvent::ReadFromJson(std::string(reinterpret_cast<const char*>(pData), uSize), event, "fuzz");
    // a refused event is left as it was; an accepted one names an event and a known table
    if (iResult != 0 && (event.m_sUid != "kept" || event.m_iId != 0))
        __builtin_trap();
    if (iResult == 0 && (event.m_iId <= 0 || event.m_eLeaderboardTable < 0 || event.m_eLeaderboardTable > 75))
        __builtin_trap();
    return 0;
}
