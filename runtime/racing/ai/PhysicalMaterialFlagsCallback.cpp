#include "runtime/racing/ai/PhysicalMaterialFlagsCallback.h"

#include <cstring>

uint32_t PhysicalMaterialFlagsCallback(const char* pMaterialName)
{
    // The engine's own flags for the name are the ones the material was made with; the
    // racing library only adds its line bit.
    uint32_t uFlags = 0;
    if (pMaterialName && std::strstr(pMaterialName, "$LINE"))
        uFlags |= kPhysicalMaterialFlagLine;
    return uFlags;
}
