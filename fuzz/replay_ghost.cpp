// Whole bin replays loaded as a ghost by a small car of recorded elements (BinReplayCar.h):
// only the chassis block reaches the ghost, the other blocks are skipped. What is checked:
// the player's own tracks never take a point; a refused file leaves the ghost without a
// point and the version written; an accepted one leaves the ghost's track within its
// storage with times in order, at least one point and every point one a car may be put on
// (QorReplayCheck).
#include "BinReplayCar.h"
#include "FuzzSupport.h"
#include "platform/files/MemoryFile.h"

using namespace Brenmor;
using namespace Brenmor::Core;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    BinReplayCar& car = BinReplayCar::FreshForInput();
    QorReplayManager& manager = car.Manager();
    StrongPtr<VirtualFile> file(new MemoryFile(pData, static_cast<uint32_t>(uSize)));
    const int iStatus = manager.LoadGhost(file);
    if (car.RecordedPoints() != 0)
        __builtin_trap();
    if (iStatus != 0) {
        if (car.m_ghost.Points() != 0 || manager.GetVersion() != QorReplayManager::kReplayVersion)
            __builtin_trap();
        return 0;
    }
    const float fLength = manager.GetRecordedLength();
    if (!car.m_ghost.Sound() || !(fLength >= 0.f && fLength <= QorReplayManager::MAX_RECORDING_TIME_MS) ||
        car.m_ghost.Points() == 0 || !car.m_ghost.Placeable())
        __builtin_trap();
    return 0;
}
