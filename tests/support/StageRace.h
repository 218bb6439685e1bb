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

// Takes the racing car along the race's path as the restart from a checkpoint puts it: the
// start line first (entry 0), then every checkpoint and the finish line in order, one entry
// every iStepsPerPortal calls of Step (once a physics step).
class PortalWalk {
public:
    explicit PortalWalk(int iStepsPerPortal) : m_iStepsPerPortal(iStepsPerPortal) {}

    // True when this step put the car on the next entry.
    bool Step(QorRace& race)
    {
        if (++m_iSteps % m_iStepsPerPortal != 0 || m_iNextEntry > race.GetNbCheckPoints())
            return false;
        race.JumpToCheckpoint(m_iNextEntry++);
        return true;
    }
    // Entries the car was put on so far.
    int Passed() const { return m_iNextEntry; }

private:
    int m_iStepsPerPortal;
    int m_iSteps = 0;
    int m_iNextEntry = 0; // race-path entry the car goes to next
};

} // namespace TestSupport
