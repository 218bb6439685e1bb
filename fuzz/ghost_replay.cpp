// A downloaded ghost watched as a replay: its compressed recording uncompressed to the size
// it claims, then read as a bin replay by the small car of BinReplayCar.h. The bytes are the
// claimed size (32 bits, little end first), then the compressed recording.
// What is checked: a refused ghost leaves no point on any track and no recorded length; an
// accepted one holds a recorded length within the recording limit.
#include "BinReplayCar.h"
#include "FuzzSupport.h"
#include "game/leaderboard/QorGhostData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 4)
        return 0;
    const uint32_t uClaimed = static_cast<uint32_t>(pData[0]) | static_cast<uint32_t>(pData[1]) << 8 |
                              static_cast<uint32_t>(pData[2]) << 16 | static_cast<uint32_t>(pData[3]) << 24;
    QorGhostData ghost;
    ghost.HoldDownloaded(QorGhostHeader(), std::vector<uint8_t>(pData + 4, pData + uSize), uClaimed);
    BinReplayCar& car = BinReplayCar::FreshForInput();
    QorReplayManager& manager = car.Manager();
    if (ghost.LoadAsReplay(manager) != 0) {
        if (car.RecordedPoints() != 0 || manager.GetRecordedLength() != 0.f)
            __builtin_trap();
        return 0;
    }
    const float fLength = manager.GetRecordedLength();
    if (!(fLength >= 0.f && fLength <= QorReplayManager::MAX_RECORDING_TIME_MS))
        __builtin_trap();
    return 0;
}
