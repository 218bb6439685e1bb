// The event server's replies (the weekly challenge's try requests): any response text.
#include <string>

#include "FuzzSupport.h"
#include "game/online/QorWeeklyMenu.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    QorServerReply::s_iLocalClockOverride = 1700000000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    QorServerReply reply;
    if (reply.ParseFromJson(std::string(reinterpret_cast<const char*>(pData), uSize)) == 0) {
        (void)reply.IsSuccess();
        (void)reply.GetErrorCode();
    }
    return 0;
}
