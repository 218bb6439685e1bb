// Whole bin replays, read as a replay by a small car of recorded elements (BinReplayCar.h).
// What is checked: a refused file leaves no point on any track, no recorded length and the
// version written; an accepted one holds every track within its storage with times in
// order, a length within the recording limit and the interval recordings are made at, a car
// track that passes the load check (QorReplayCheck), and written back it reads again to the
// same bytes.
#include "BinReplayCar.h"
#include "FuzzSupport.h"
#include "platform/files/MemoryFile.h"

#include <cstring>

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

bool WrittenBack(BinReplayCar& car, std::vector<uint8_t>& out)
{
    StrongPtr<VirtualFile> file(new MemoryFile());
    if (car.Manager().Serialize(file, false) != 0)
        return false;
    const auto* pMemory = static_cast<const MemoryFile*>(file.Get());
    out.assign(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
    return true;
}

} // namespace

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
    if (manager.Serialize(file, true) != 0) {
        if (car.RecordedPoints() != 0 || manager.GetRecordedLength() != 0.f ||
            manager.GetVersion() != QorReplayManager::kReplayVersion)
            __builtin_trap();
        return 0;
    }
    const float fLength = manager.GetRecordedLength();
    if (!car.RecordedSound() || !(fLength >= 0.f && fLength <= QorReplayManager::MAX_RECORDING_TIME_MS) ||
        manager.GetSampleInterval() != 0.2f || !car.m_chassis.Placeable())
        __builtin_trap();

    std::vector<uint8_t> written, again;
    if (!WrittenBack(car, written))
        __builtin_trap();
    car.FreshLevel();
    StrongPtr<VirtualFile> reread(new MemoryFile(written.data(), static_cast<uint32_t>(written.size())));
    if (manager.Serialize(reread, true) != 0 || !reread->IsAtEnd() || !WrittenBack(car, again) || again != written)
        __builtin_trap();
    return 0;
}
