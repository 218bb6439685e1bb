// Breakables set-up file ("Breakables Setup File" of a car, which users edit): the bytes are
// the file, read by Va2VehicleBreakables::ReadSetupFile (the file runs once, in the Lua
// sandbox, from the game's own Lua state). A read that succeeds keeps ten finite set-up
// values above 0 and at least one finite damage factor; one that fails keeps the defaults
// and no factor.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

namespace {

bool IsDefault(const Va2VehicleBreakables::SetupValues& v)
{
    const Va2VehicleBreakables::SetupValues d;
    return v.fMinForceDetection == d.fMinForceDetection && v.fMaxForce == d.fMaxForce &&
           v.fMaxSpeedHit == d.fMaxSpeedHit && v.fMinTimeBetweenCollision == d.fMinTimeBetweenCollision &&
           v.fMinDistBetweenCollision == d.fMinDistBetweenCollision && v.fDynamicFactor == d.fDynamicFactor &&
           v.fRearFactor == d.fRearFactor && v.fMassiveDynamicWeight == d.fMassiveDynamicWeight &&
           v.fRadiusMin == d.fRadiusMin && v.fRadiusMax == d.fRadiusMax;
}

bool IsSound(const Va2VehicleBreakables::SetupValues& v)
{
    for (float f : {v.fMinForceDetection, v.fMaxForce, v.fMaxSpeedHit, v.fMinTimeBetweenCollision,
                    v.fMinDistBetweenCollision, v.fDynamicFactor, v.fRearFactor, v.fMassiveDynamicWeight, v.fRadiusMin,
                    v.fRadiusMax})
        if (!(f > 0.f) || !std::isfinite(f))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartOnScratchData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("BREAKABLES_SETUP.LUA", pData, uSize);
    FuzzSupport::PrepareGameLua();
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    Brenmor::GameServices::Actor* pCar = pFactory->CreateActor(Brenmor::StringId("FuzzCar"));
    auto* pBreakables = FuzzSupport::AddComponent<Va2VehicleBreakables>(*pCar);
    pBreakables->m_sSetupFile = "DATA:/BREAKABLES_SETUP.LUA";
    if (pBreakables->ReadSetupFile() == 0) {
        if (!IsSound(pBreakables->m_setup))
            std::abort();
        for (float f : pBreakables->m_afDamagesFactors)
            if (!std::isfinite(f))
                std::abort();
    } else if (!IsDefault(pBreakables->m_setup) || !pBreakables->m_afDamagesFactors.empty()) {
        std::abort(); // a refused file changes nothing
    }
    pFactory->DestroyActor(pCar);
    return 0;
}
