#pragma once
// The text a headless bank file holds in place of sound data: the events the bank brings
// and their lengths. Format in docs/sound-banks.md. A damaged description is refused whole,
// so a bank either brings all its events or none.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Brenmor::Audio {

struct AudioBankEvent {
    std::string sPath; // slash-separated event path, e.g. "FX/Cars/SampleRallyCar/EngineFront"
    int iLengthMs = 0; // 0: loops until stopped
};

class AudioBankDescription {
public:
    static constexpr size_t kMaxBytes = 256 * 1024;   // a bigger file is refused before reading lines
    static constexpr size_t kMaxEvents = 512;
    static constexpr size_t kMaxPathLength = 200;
    static constexpr int kMaxLengthMs = 10 * 60 * 1000; // ten minutes

    // Reads the text into out (cleared first). 0, or 0x10000 with the reason (file name and
    // line) in sError and out left empty.
    static int Parse(std::string_view text, const std::string& sName, std::vector<AudioBankEvent>& out,
                     std::string& sError);
};

} // namespace Brenmor::Audio
