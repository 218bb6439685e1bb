// A stage's centre line (the ".qline" text of a level, which users may edit): read as the
// racing lines read it; a file that reads must keep its points within the stated bound.
#include <string_view>

#include "FuzzSupport.h"
#include "runtime/racing/paths/Va2CentreLine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    Va2CentreLine line;
    if (line.Read(std::string_view(reinterpret_cast<const char*>(pData), uSize), "fuzz.qline") != 0)
        return 0;
    if (line.GetPoints().size() > static_cast<size_t>(Va2CentreLine::kMaxPoints))
        __builtin_trap();
    return 0;
}
