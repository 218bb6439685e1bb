// An effect snapshot file (docs/fx-snapshot.md), which a developer may carry from another
// machine: read into a snapshot already set; a refused file leaves it as it was, a read one
// holds finite values only, is written back to 100 bytes and reads again to the same values.
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "platform/files/MemoryFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

namespace {

bool AllFinite(const QorFxSnapshot& s)
{
    const float af[] = {s.fSpeedKmh, s.fMeanLateralSlip, s.fAverageLateralSlip, s.vVelocityDir.x, s.vVelocityDir.y,
                        s.vVelocityDir.z, s.vForwardDir.x, s.vForwardDir.y, s.vForwardDir.z};
    for (float f : af)
        if (!std::isfinite(f))
            return false;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(s.afLateralSlip[i]) || !std::isfinite(s.afLongitudinalSlip[i]) ||
            !std::isfinite(s.afWheelGroundSpeed[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    using Brenmor::Core::MemoryFile;
    QorFxSnapshot snapshot;
    snapshot.fSpeedKmh = 42.f;
    snapshot.uMaterialWord = 7u;
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> file(new MemoryFile(pData, static_cast<uint32_t>(uSize)));
    if (snapshot.Read(*file) != 0) {
        if (snapshot.fSpeedKmh != 42.f || snapshot.uMaterialWord != 7u)
            __builtin_trap(); // a refused file applies nothing
        return 0;
    }
    if (!AllFinite(snapshot))
        __builtin_trap();
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> out(new MemoryFile());
    if (snapshot.Write(*out) != 0 || out->GetSize() != QorFxSnapshot::kFileSize)
        __builtin_trap();
    out->Seek(0);
    QorFxSnapshot again;
    if (again.Read(*out) != 0 || std::memcmp(&again.afWheelGroundSpeed, &snapshot.afWheelGroundSpeed,
                                             sizeof(snapshot.afWheelGroundSpeed)) != 0 ||
        again.uMaterialWord != snapshot.uMaterialWord || again.bBraking != snapshot.bBraking)
        __builtin_trap();
    return 0;
}
