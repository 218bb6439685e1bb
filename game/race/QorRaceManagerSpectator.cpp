// A network spectator's followed car. Other players' cars run here as the light "Ghost" car;
// the car a spectator watches is swapped for the full model of its player's car (kept per
// race position once spawned), which takes the watched car's place in the race: its pose, its
// race statistics (the race's slots and the list of cars point at the substitute's), the
// camera and the network's control. Watching another car first puts the previous one back.
#include <algorithm>
#include <cstdio>

#include "game/camera/QorSpringCameraMode.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"

using namespace Brenmor;

namespace {

QorVehicleRaceStats* StatsOf(const QorVehicle* pCar)
{
    return pCar && pCar->GetOwner() ? GameServices::GetComponent<QorVehicleRaceStats>(pCar->GetOwner()) : nullptr;
}

void StartActor(QorVehicle* pCar)
{
    Game::GameContext* pContext = Game::GameContext::s_pInstance;
    if (pCar && pCar->GetOwner() && pContext)
        pCar->GetOwner()->Start(*pContext);
}

void StopActor(QorVehicle* pCar)
{
    Game::GameContext* pContext = Game::GameContext::s_pInstance;
    if (pCar && pCar->GetOwner() && pContext)
        pCar->GetOwner()->Stop(*pContext);
}

// The incoming car takes the outgoing one's pose and race statistics, and the race's slots
// that held the outgoing car's statistics hold the incoming car's.
void HandOver(QorVehicle& outgoing, QorVehicle& incoming, Va2Race* pRace)
{
    if (outgoing.GetOwner() && incoming.GetOwner())
        incoming.GetOwner()->SetWorldTransform(outgoing.GetOwner()->GetWorldTransform());
    QorVehicleRaceStats* pFrom = StatsOf(&outgoing);
    QorVehicleRaceStats* pTo = StatsOf(&incoming);
    if (pFrom && pTo) {
        pTo->CopyFrom(*pFrom);
        if (pRace)
            pRace->ReplaceVehicleRaceStats(&outgoing, pTo);
    }
}

// The race car of a session slot. A network car is known by its slot: the engine's player
// slot of a car not driven here is given back as its control turns to the network.
QorVehicle* CarOfSlot(const std::vector<Va2Vehicle*>& cars, int iSlot)
{
    for (Va2Vehicle* pCar : cars)
        if (pCar && pCar->m_iNetworkIndex == iSlot)
            return dynamic_cast<QorVehicle*>(pCar);
    return nullptr;
}

} // namespace

QorVehicle* QorRaceManager::GetSpectatorSubstitute(int iPosition) const
{
    return iPosition >= 0 && iPosition < kSpectatorSubstitutes ? m_apSpectatorSubstitutes[iPosition] : nullptr;
}

void QorRaceManager::ReplaceSpectatorFollowedCar(int iSlot)
{
    RestorePreviousSpectatorGhost();
    QorVehicle* pFollowed = CarOfSlot(m_aVehicles, iSlot);
    const auto it = std::find(m_aVehicles.begin(), m_aVehicles.end(), pFollowed);
    if (!pFollowed || it == m_aVehicles.end()) {
        QMU_LOG(Core::LOG_WARNING, 0,
                "*** /!\\ SHOULD NOT HAPPEN : Aborting ReplaceSpectatorFollowedCar because vehicle do not exist anymore");
        return;
    }
    const int iPosition = static_cast<int>(it - m_aVehicles.begin());
    if (iPosition >= kSpectatorSubstitutes)
        return; // a race of more cars than a session holds has no substitute for it

    QorVehicle*& pSubstitute = m_apSpectatorSubstitutes[iPosition];
    if (!pSubstitute) {
        char acName[32];
        std::snprintf(acName, sizeof(acName), "Foo%d", iSlot);
        pSubstitute = SpawnAndSetupCar(iPosition, iSlot, false, Core::Utf8ToWide(acName));
        if (!pSubstitute)
            return; // the spawn logged why
        m_aVehicles.pop_back(); // kept aside, not a car of the race of its own
    }
    pSubstitute->m_iNetworkIndex = pFollowed->m_iNetworkIndex;
    pSubstitute->m_sPlayerName = pFollowed->m_sPlayerName;
    StartActor(pSubstitute);
    HandOver(*pFollowed, *pSubstitute, GetCurrentRace());
    m_aVehicles[static_cast<size_t>(iPosition)] = pSubstitute;
    if (Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance) {
        pCameras->SetTarget(pSubstitute);
        if (auto* pChase = dynamic_cast<QorSpringCameraMode*>(pCameras->GetMode(Va2CameraModeMgr::MODE_CHASE)))
            pChase->SetHumanController(GameServices::GetComponent<QorHumanController>(pSubstitute->GetOwner()));
    }
    pSubstitute->SetControl(Va2ControlKind(Va2ControlKind::Network));
    StopActor(pFollowed);
    m_pReplacedSpectatorCar = pFollowed;
    QMU_LOG(Core::LOG_INFO, 0, "Spectator: %s's car is followed in its full model", Core::WideToUtf8(pFollowed->m_sPlayerName).c_str());
}

void QorRaceManager::RestorePreviousSpectatorGhost()
{
    QorVehicle* pReplaced = m_pReplacedSpectatorCar;
    if (!pReplaced)
        return;
    QorVehicle* pSubstitute = CarOfSlot(m_aVehicles, pReplaced->m_iNetworkIndex);
    StartActor(pReplaced);
    const auto it = std::find(m_aVehicles.begin(), m_aVehicles.end(), pSubstitute);
    if (!pSubstitute || it == m_aVehicles.end()) {
        QMU_LOG(Core::LOG_WARNING, 0,
                "*** /!\\ SHOULD NOT HAPPEN : Aborting RestorePreviousSpectatorGhost because vehicle do not exist anymore");
        return;
    }
    HandOver(*pSubstitute, *pReplaced, GetCurrentRace());
    *it = pReplaced;
    m_pReplacedSpectatorCar = nullptr;
    StopActor(pSubstitute);
}
