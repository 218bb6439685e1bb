// The event server's replies: the try requests' answer and the current events of every kind,
// any response text.
#include <string>

#include "FuzzSampleRaces.h"
#include "game/online/QorEvent.h"
#include "game/online/QorServerReply.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartWithSampleRaces();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    QorServerReply reply;
    if (reply.ParseFromJson(sText) == 0) {
        // a success needs the clocks close, and then the error is the server's own
        if (reply.IsSuccess() && reply.GetError() != reply.GetErrorCode())
            __builtin_trap();
    }
    for (int eKind = 0; eKind <= QorOnlineEventType::Count; ++eKind) {
        QorEvent event;
        if (event.ParseFromReply(eKind, sText) == 0 && event.m_iId != QorEvent::kNoEvent) {
            if (event.m_aTitles.size() > QorEvent::kMaxListEntries || event.m_sUid.size() > QorEvent::kMaxStringBytes)
                __builtin_trap();
            (void)event.GetTimeRemaining();
        }
    }
    return 0;
}
