/*
 * Reports the PC as both platforms and turns platform numbers into sub-table names.
 */
#include "platform/core/VirtualPlatform.h"

namespace Brenmor::Core {

VirtualPlatform GetVirtualPlatform() { return PLATFORM_PC; }
VirtualPlatform GetHardwarePlatform() { return PLATFORM_PC; }

const char* GetVirtualPlatformName(int iPlatform)
{
    // Indexed by the enum's values, so both must keep the same order.
    static const char* const kNames[] = {"PC", "X360", "PS3", "PS4", "PSVITA", "XBoxOne"};
    if (iPlatform < 0 || iPlatform >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return "";
    return kNames[iPlatform];
}

} // namespace Brenmor::Core
