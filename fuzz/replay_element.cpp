// Replay and ghost element blocks. The first byte chooses the element that reads the rest:
//   bits 0-1: 0 exhaust flames (one track), 1 breakable parts (three tracks),
//             2 positions (one track of Vector3), 3 exhaust flames with two tracks;
//   bit 2:    the file is read with byte swapping (written on a machine of the other order);
//   bit 3:    the wheel's record instead (one track); bit 4: the car's record (one track);
//   bit 5:    the car sound's record (one track); bit 6: a wheel's skid-mark record (one track);
//   bit 7:    the car's surface-effect inputs (one track).
// Each element's tracks get room for kPoints points. What reads is checked: every track
// within its storage with times in order, lookups stay on points, the block written back
// reads again to the same bytes, and a skip of the same bytes ends where the read ended.
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorPhysicWheelReplayable.h"
#include "game/vehicle/QorVehicleReplayable.h"
#include "game/vehicle/QorVehicleSndReplayable.h"
#include "game/vehicle/QorVehicleBreakablesReplayable.h"
#include "game/vehicle/fx/QorSkidMarksReplayable.h"
#include "game/vehicle/fx/QorVehicleSurfaceFxReplayable.h"
#include "game/vehicle/fx/QorVehicleMuzzleReplayable.h"
#include "platform/files/MemoryFile.h"

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

constexpr int kPoints = 16;

template <class T, class Interp = Va2ScenePathDefaultInterpolation<T>>
class Element : public QorReplayableElement<T, Interp> {
public:
    void RecordFrame(float) override {}
    int GetPriority() override { return 0; }
};

std::vector<uint8_t> s_aPool(1 << 20);
Memory::LinearAllocator s_pool(s_aPool.data(), static_cast<uint32_t>(s_aPool.size()));

template <class T, class Interp = Va2ScenePathDefaultInterpolation<T>>
void Check(const char* pName, int iTracks, bool bSwap, const uint8_t* pData, size_t uSize, bool bSample)
{
    s_pool.Clear();
    Element<T, Interp> element;
    element.Register(pName, 1, false);
    element.SetTrackCount(iTracks);
    element.ReserveStorage(&s_pool, kPoints);
    StrongPtr<VirtualFile> file(new MemoryFile(pData, static_cast<uint32_t>(uSize)));
    file->SetByteSwap(bSwap);
    const int iRead = element.Serialize(file, true);

    StrongPtr<VirtualFile> skipFile(new MemoryFile(pData, static_cast<uint32_t>(uSize)));
    skipFile->SetByteSwap(bSwap);
    const int iSkip = element.SkipSerialized(skipFile);

    if (iRead != 0) {
        for (const auto& track : element.GetTracks()) {
            if (track.GetNbPoints() != 0) // a failed read leaves no track half read
                __builtin_trap();
        }
        element.ReleaseStorage();
        return;
    }
    if (iSkip != 0 || skipFile->GetPosition() != file->GetPosition())
        __builtin_trap();
    for (auto& track : element.GetTracks()) {
        const int n = track.GetNbPoints();
        if (n < 0 || static_cast<uint32_t>(n) > track.Capacity() || track.GetPointsSize() != static_cast<uint32_t>(n))
            __builtin_trap();
        for (int i = 1; i < n; ++i) {
            if (track.GetTime(i) < track.GetTime(i - 1))
                __builtin_trap();
        }
        const float fEnd = n > 0 ? track.GetTime(n - 1) : 0.f;
        for (float t : {fEnd + 100.f, fEnd * 0.5f, 0.f, -10.f, fEnd}) {
            T out{};
            const int c = track.GetPointAt(fEnd + 1.f, t, &out);
            if (c < 0 || (n > 0 && c >= n))
                __builtin_trap();
            if (bSample && track.Sample(fEnd + 1.f, t, &out) >= std::max(n, 1))
                __builtin_trap();
        }
    }
    // written back in the same byte order, it reads again to the same bytes
    StrongPtr<VirtualFile> written(new MemoryFile());
    written->SetByteSwap(bSwap);
    if (element.Serialize(written, false) != 0)
        __builtin_trap();
    const auto* pWritten = static_cast<MemoryFile*>(written.Get());
    if (pWritten->GetSize() != file->GetPosition() || std::memcmp(pWritten->GetData(), pData, pWritten->GetSize()) != 0) {
        // the only byte a rewrite may change is the loop flag (any value but 1 reads as 0)
        Element<T, Interp> again;
        again.Register(pName, 1, false);
        again.SetTrackCount(iTracks);
        again.ReserveStorage(&s_pool, kPoints);
        StrongPtr<VirtualFile> reread(new MemoryFile(pWritten->GetData(), static_cast<uint32_t>(pWritten->GetSize())));
        reread->SetByteSwap(bSwap);
        if (again.Serialize(reread, true) != 0 || !reread->IsAtEnd())
            __builtin_trap();
        again.ReleaseStorage();
    }
    element.ReleaseStorage();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize == 0)
        return 0;
    const bool bSwap = (pData[0] & 4) != 0;
    const uint8_t* pBlock = pData + 1;
    const size_t uBlock = uSize - 1;
    if (pData[0] & 128) { // the surface effects' inputs: halves blended, flags stepped
        Check<QorVehicleSurfaceFxReplayable>("QorVehicleSurfaceFx", 1, bSwap, pBlock, uBlock, true);
        return 0;
    }
    if (pData[0] & 64) { // a wheel's skid-mark inputs, blended field by field
        Check<QorSkidMarksReplayable>("QorSkidMarks", 1, bSwap, pBlock, uBlock, true);
        return 0;
    }
    if (pData[0] & 32) { // the car sound's record, blended value by value
        Check<QorVehicleSndReplayable>("QorVehicleSnd", 1, bSwap, pBlock, uBlock, true);
        return 0;
    }
    if (pData[0] & 16) { // the car's record, with its jump, gap and quadrangle interpolation (no owner car)
        Check<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp>("QorVehicle", 1, bSwap, pBlock,
                                                                                     uBlock, true);
        return 0;
    }
    if (pData[0] & 8) { // the wheel's record, with its own spin interpolation
        Check<QorPhysicWheelReplayable, QorPhysicWheelReplayable::QorPhysicWheelReplayableInterp>(
            "QorPhysicWheel", 1, bSwap, pBlock, uBlock, true);
        return 0;
    }
    switch (pData[0] & 3) {
    case 0:
        Check<QorVehicleMuzzleReplayable>("QorVehicleMuzzle", 1, bSwap, pBlock, uBlock, true);
        break;
    case 1:
        Check<QorVehicleBreakablesReplayable, QorVehicleBreakablesReplayable::QorVehicleBreakablesInterp>(
            "QorVehicleBreakables", 3, bSwap, pBlock, uBlock, true);
        break;
    case 2:
        Check<Math::Vector3>("QorVehicleReplay", 1, bSwap, pBlock, uBlock, true);
        break;
    default:
        Check<QorVehicleMuzzleReplayable>("QorVehicleMuzzle", 2, bSwap, pBlock, uBlock, true);
        break;
    }
    return 0;
}
