// Driving wear rules ("DrivingWAT File" of a car, which users edit): the bytes are the file,
// read by the rules factory as the wear monitor reads it (the Lua sandbox first). Every kept
// rule must name a context and repair types within their enumerations and hold finite
// numbers with a positive distance; the wear of every context and repair type is then read,
// out-of-range ones included, and must be finite.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "platform/files/FileSystemController.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::ScratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("DRIVINGWAT.LUA", pData, uSize);
    FuzzSupport::PrepareBudgetedLua();
    Va2UserFactory<DrivingWAT> rules;
    if (!rules.MorphLoadFromFile("DATA:/DRIVINGWAT.LUA", QorWearAndTearMonitor::kFactoryName, false))
        return 0;
    for (uint32_t i = 0; i < rules.GetCount(); ++i) {
        const DrivingWAT& rule = *rules.GetElementAt(i);
        if (rule.iContext < 0 || rule.iContext > DrivingWAT::kNoContext || !(rule.fDistance > 0.f) ||
            !std::isfinite(rule.fDistance) || !std::isfinite(rule.fSpeedMin))
            std::abort();
        for (int iType : rule.repairTypes)
            if (iType < 0 || iType > 7)
                std::abort();
        for (float fDamage : rule.damages)
            if (!std::isfinite(fDamage))
                std::abort();
    }
    for (int iContext = -1; iContext <= 12; ++iContext)
        for (int iType = -1; iType <= 9; ++iType)
            if (!std::isfinite(QorWearAndTearMonitor::FindDrivingWear(rules, iContext, iType)))
                std::abort();
    return 0;
}
