// Driving wear rules ("DrivingWAT File" of a car, which users edit): the bytes are the file,
// read by the wear monitor's start (its rules factory runs the file once, in the Lua
// sandbox) in the game's own Lua state, with the enumerations the game publishes. Every kept
// rule must name a context and repair types within their enumerations and hold finite
// numbers with a positive distance; the wear of every context and repair type is then read,
// out-of-range ones included, and must be finite.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartOnScratchData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("DRIVINGWAT.LUA", pData, uSize);
    FuzzSupport::PrepareGameLua();
    QorPublishLuaEnumerations();

    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    Brenmor::GameServices::Actor* pCar = pFactory->CreateActor(Brenmor::StringId("FuzzCar"));
    auto* pMonitor = FuzzSupport::AddComponent<QorWearAndTearMonitor>(*pCar);
    pMonitor->m_strDrivingWATFile = "DATA:/DRIVINGWAT.LUA";
    Brenmor::GameServices::CreationDesc desc;
    const int iInit = pMonitor->PostObjectInit(desc);
    const QMUFactory<DrivingWAT>& rules = pMonitor->GetRules();
    if ((iInit == 0) != (rules.GetCount() > 0))
        std::abort(); // the monitor starts exactly when some rule was kept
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
            if (!std::isfinite(pMonitor->GetDrivingWear(iContext, iType)))
                std::abort();
    pFactory->DestroyActor(pCar);
    return 0;
}
