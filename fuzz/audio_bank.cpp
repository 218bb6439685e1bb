// A sound bank's description (the text a headless bank file holds, which users may edit):
// read as the audio driver reads it; a text that reads keeps its events within the bounds.
#include <string_view>

#include "FuzzSupport.h"
#include "platform/audio/AudioBankDescription.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    using Brenmor::Audio::AudioBankDescription;
    std::vector<Brenmor::Audio::AudioBankEvent> events;
    std::string sError;
    if (AudioBankDescription::Parse(std::string_view(reinterpret_cast<const char*>(pData), uSize), "fuzz.bank", events,
                                    sError) != 0) {
        if (!events.empty())
            __builtin_trap(); // a refused text declares nothing
        return 0;
    }
    if (events.size() > AudioBankDescription::kMaxEvents)
        __builtin_trap();
    for (const auto& event : events)
        if (event.sPath.empty() || event.sPath.size() > AudioBankDescription::kMaxPathLength || event.iLengthMs < 0 ||
            event.iLengthMs > AudioBankDescription::kMaxLengthMs)
            __builtin_trap();
    return 0;
}
