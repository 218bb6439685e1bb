#pragma once
// The stage's race holds its cars on the start grid until a countdown. Tests that drive a car
// on the stage by hand (not the race itself) let the race go at once with StartStageRaceNow.
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

namespace TestSupport {

// The player's car once its drive and chassis exist; null before.
inline QorVehicle* StagePlayerCar()
{
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList())
        if (auto* pCar = dynamic_cast<QorVehicle*>(pVehicle);
            pCar && pCar->GetOwner() && pCar->m_pVehicleSDK && pCar->m_pVehicleSDK->m_pChassis)
            return pCar;
    return nullptr;
}

inline QorRace* StageRace()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->GetCurrentRace() : nullptr;
}

// From the start line straight to racing, as if the countdown had just ended: the cars are
// let go (a countdown already running ends now). The race puts back no car that asks for it (the test's own car placings and
// respawns stay the test's). True when the race was on its start line or counting down.
inline bool StartStageRaceNow()
{
    QorRace* pRace = StageRace();
    if (!pRace || (pRace->GetState() != Va2Race::STATE_PRESTART && pRace->GetState() != Va2Race::STATE_COUNTDOWN))
        return false;
    pRace->m_bReverseRespawnEnable = false;
    pRace->m_bDistanceRespawnEnable = false;
    if (pRace->GetState() == Va2Race::STATE_PRESTART)
        pRace->StartCountdown();
    pRace->StartRacing();
    return true;
}

} // namespace TestSupport
