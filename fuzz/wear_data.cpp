// Wear-and-tear data files (a car's four wear files, which users edit): the first byte picks
// which of the sample car's files the rest replaces (0 parts, 1 bodywork pairs, 2 modifiers,
// 3 tyre wear); the manager loads all four as a car does (each run once, in the Lua sandbox,
// from the game's own Lua state with its enumerations), then starts, takes a hit of every
// side and level, wears every repair type, asks every tyre wear factor, and captures and
// restores its wear. Every part kept must have life above 0, enumerations in range and
// modifier lists of one length, and its used life must stay finite and not below 0.
#include <cmath>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "game/vehicle/wear/QorWearAndTearState.h"
#include "platform/engine/GameContext.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

namespace {

const char* const kFiles[] = {"SAMPLE_RALLY_CAR_PARTS.LUA", "SAMPLE_RALLY_CAR_BODYWORK.LUA",
                              "SAMPLE_RALLY_CAR_MODIFIERS.LUA", "SAMPLE_RALLY_CAR_TYRES.LUA"};

void CheckParts(const QorWearAndTearManager& wear)
{
    for (uint32_t i = 0; i < wear.m_MechaPartLifeFactory.GetCount(); ++i) {
        const MechaPartLife& part = *wear.m_MechaPartLifeFactory.GetElementAt(i);
        if (!(part.m_fLife > 0.f) || !std::isfinite(part.m_fLife) || part.m_WheelPosition < 0 ||
            part.m_WheelPosition > 4 || part.m_RepairType < 0 || part.m_RepairType > 8 ||
            part.m_DynaModifiers.size() != part.m_Percentages.size() ||
            part.m_DynaModifiers.size() > static_cast<size_t>(MechaPartLife::kMaxModifiers))
            std::abort();
        // a part keeps wearing past its life once broken by a hit; the ratio read is capped at 1
        if (!(part.m_fUsedLife >= 0.f) || !std::isfinite(part.m_fUsedLife) || part.GetLifeRatio() > 1.f)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::CopyIntoScratch("data/tuning/wearandtear", "wearandtear");
    FuzzSupport::StartOnScratchData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    FuzzSupport::CopyIntoScratch("data/tuning/wearandtear", "wearandtear");
    const char* pFile = kFiles[pData[0] % 4];
    FuzzSupport::WriteScratchFile(std::string("wearandtear/") + pFile, pData + 1, uSize - 1);
    FuzzSupport::PrepareGameLua();
    QorPublishLuaEnumerations();

    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    Brenmor::GameServices::Actor* pCar = pFactory->CreateActor(Brenmor::StringId("FuzzCar"));
    FuzzSupport::AddComponent<VA2VehicleSDK>(*pCar);
    FuzzSupport::AddComponent<QorWearAndTearMonitor>(*pCar);
    Va2VehicleBreakables* pBreakables = FuzzSupport::AddComponent<Va2VehicleBreakables>(*pCar);
    QorWearAndTearManager* pWear = FuzzSupport::AddComponent<QorWearAndTearManager>(*pCar);
    pWear->m_strMechaPartsLifeFile = "DATA:/wearandtear/SAMPLE_RALLY_CAR_PARTS.LUA";
    pWear->m_strBodyworkMechaPairFile = "DATA:/wearandtear/SAMPLE_RALLY_CAR_BODYWORK.LUA";
    pWear->m_strDynaWatModifierFile = "DATA:/wearandtear/SAMPLE_RALLY_CAR_MODIFIERS.LUA";
    pWear->m_strEndRaceTyresWearsFile = "DATA:/wearandtear/SAMPLE_RALLY_CAR_TYRES.LUA";
    Brenmor::GameServices::CreationDesc desc;
    Brenmor::Game::GameContext& context = *Brenmor::Game::GameContext::s_pInstance;
    pWear->PostObjectInit(desc);
    CheckParts(*pWear);
    if (pWear->Start(context) == 0) {
        for (int iSide = 0; iSide < 8; ++iSide)
            for (int iLevel = 0; iLevel <= 5; ++iLevel)
                pBreakables->m_frameHits.push_back({static_cast<CollisionLocation::Value>(iSide), iLevel, iLevel % 2 == 1});
        pWear->Manage(context);
        pBreakables->m_frameHits.clear();
        CheckParts(*pWear);
        for (int iType = -1; iType <= 9; ++iType)
            pWear->AddWearToRepairType(iType, 0.3f);
        CheckParts(*pWear);
        for (int iTyre = -1; iTyre <= 3; ++iTyre)
            for (int iSurface = -1; iSurface <= 10; ++iSurface)
                if (!std::isfinite(pWear->GetEndRaceTyreWearFactor(iTyre, iSurface, 1.f)))
                    std::abort();
        QorWearAndTearState state;
        pWear->CaptureWearState(&state);
        pWear->RestoreWearState(&state);
        CheckParts(*pWear);
        pWear->Stop(context);
    }
    pFactory->DestroyActor(pCar);
    return 0;
}
