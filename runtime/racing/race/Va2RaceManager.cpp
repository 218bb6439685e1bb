/*
 * Keeps the cars, the current race and the loose physics objects in step from level load to
 * restart. Loading caches the current race and a snapshot of the resettable actors; OnLevelReady
 * then gives each car its driver, prepares it and resets the race. Restart resets the race at once
 * and stops the snapshot's actors, while OnPostManage counts frames and later puts them back and
 * starts them. The three share m_savedActors and m_iRestartFrame, so the snapshot must be taken
 * before a restart can restore anything. A nonzero status ends the pass under way and goes up to
 * the caller.
 */
#include "runtime/racing/race/Va2RaceManager.h"

#include <algorithm>

#include "platform/camera/QMUCamera.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/ClothTemplate.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/race/Va2LevelCubeMap.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2RaceManager, "Va2RaceManager", Brenmor::Game::BaseObject)

Va2RaceManager* Va2RaceManager::s_pSingletonInstance = nullptr;

namespace {

// False also while the engine or its network manager does not exist, so callers then take the
// local, offline path.
bool IsSessionActive()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive();
}

bool IsControl(const Va2Vehicle& vehicle, int iKind) { return vehicle.GetControl().GetIntValue() == iKind; }

// Does nothing for a car whose actor carries no virtual controller.
void EnableVirtualController(const Va2Vehicle& vehicle, bool bEnable)
{
    if (auto* pController = GameServices::GetComponent<Va2VirtualController>(vehicle.GetOwner()))
        pController->SetControlEnabled(bEnable);
}

// A car that reads "Human" is handed to its AI driver.
void HandToAI(Va2Vehicle& vehicle)
{
    // Only "Human" is converted. A car under any other control keeps it, and a second call sends
    // no second event.
    if (!IsControl(vehicle, Va2ControlKind::Human))
        return;
    // The control changes before the event goes out, so a listener that reads it back already
    // finds AI.
    vehicle.SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
    Va2VehicleEvent event;
    event.iKind = VA2_VEHICLE_EVENT_CONTROL_CHANGED;
    vehicle.NotifyListeners(event, &vehicle);
    EnableVirtualController(vehicle, true);
}

// A car of a human player: its AI driver lets go. Changing the control tells the listeners.
void HandToHuman(Va2Vehicle& vehicle)
{
    if (IsControl(vehicle, Va2ControlKind::Human))
        return;
    // The AI driver is switched off first, so the car never reads "Human" while its virtual
    // controller is still enabled.
    EnableVirtualController(vehicle, false);
    vehicle.SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
}

// Every component of the actor, in order; the first failure ends the pass and is returned.
int StartActor(GameServices::Actor& actor, Game::GameContext& context)
{
    for (const StrongPtr<GameServices::Component>& pComponent : actor.GetComponents())
        if (const int iStatus = pComponent->Start(context))
            return iStatus;
    return 0;
}

GameServices::Actor* FindActor(unsigned long uUID)
{
    return GameServices::ObjectFactory::GetInstance()->GetActorByUID(uUID);
}

// Counterpart of StartActor with the same rule: components stop in list order, and the first
// nonzero status leaves the ones after it untouched.
int StopActor(GameServices::Actor& actor, Game::GameContext& context)
{
    for (const StrongPtr<GameServices::Component>& pComponent : actor.GetComponents())
        if (const int iStatus = pComponent->Stop(context))
            return iStatus;
    return 0;
}

} // namespace

Va2RaceManager::Va2RaceManager() { s_pSingletonInstance = this; }

Va2RaceManager::~Va2RaceManager()
{
    m_resetCallbacks.clear();
    m_countdownCallbacks.clear();
    m_racingCallbacks.clear();
    m_raceEndCallbacks.clear();
    // A manager constructed later takes over the pointer, so an older one being destroyed must not
    // clear it.
    if (s_pSingletonInstance == this)
        s_pSingletonInstance = nullptr;
}

void Va2RaceManager::InvokeAll(const CallbackList& callbacks)
{
    // Empty entries in the list are skipped.
    for (const std::unique_ptr<Callback>& pCallback : callbacks)
        if (pCallback)
            pCallback->Invoke();
}

Va2Race* Va2RaceManager::GetLoadedRace() const { return Va2Race::GetCurrent(); }

int Va2RaceManager::OnBeginLevelLoad(Game::GameContext*)
{
    // Each level load begins from the full count, replacing a 1 left by SetPlayAlone; the number
    // of human players is not touched here.
    m_iNbVehicles = kLevelVehicleCount;
    return 0;
}

int Va2RaceManager::OnLevelLoaded(Game::GameContext*)
{
    // The race is cached here, and the restart, the countdown query and the path set-up all work
    // on this pointer. Null when no race is current, in which case they do nothing to a race.
    m_pRace = GetLoadedRace();
    CollectResettableActors();
    return 0;
}

int Va2RaceManager::OnBeginLevelUnload(Game::GameContext*)
{
    // The cars, the race and the saved actors belong to the level going away, so nothing of them
    // may be kept for the next one.
    m_aVehicles.clear();
    m_pRace = nullptr;
    m_savedActors.clear();
    return 0;
}

// Picks the first cube map, in instance order, whose actor is active and whose texture resource is
// present. The result points into that component and is valid only as long as it lives; null when
// none qualifies.
const Core::TextureResource* Va2RaceManager::FindLevelCubeMap()
{
    for (const Va2LevelCubeMap* pCubeMap : Va2LevelCubeMap::GetInstances()) {
        const GameServices::Actor* pActor = pCubeMap->GetOwner();
        if (pActor && (pActor->GetFlags() & kActorFlagInactive) == 0 && pCubeMap->m_cubeMap.m_resource &&
            pCubeMap->m_cubeMap.m_resource->Get())
            return &pCubeMap->m_cubeMap;
    }
    return nullptr;
}

int Va2RaceManager::OnLevelReady(Game::GameContext* pContext)
{
    if (pContext && pContext->IsEditMode())
        return 0;
    if (m_pRace) {
        const Core::TextureResource* pCubeMap = FindLevelCubeMap();
        Va2Vehicle* pFollowed = nullptr;
        if (m_pRace->IsEditorConfigIA() && !m_aVehicles.empty()) {
            // the editor's AI set-up: the first car alone, driven by its AI, followed by no camera
            if (Va2Vehicle* pVehicle = m_aVehicles.front()) {
                HandToAI(*pVehicle);
                if (const int iStatus = OnVehicleReady(pVehicle, 0, pCubeMap))
                    return iStatus;
            }
        } else {
            // Read once, so all cars in the loop are treated alike.
            const bool bSession = IsSessionActive();
            for (size_t i = 0; i < m_aVehicles.size(); ++i) {
                Va2Vehicle* pVehicle = m_aVehicles[i];
                if (!pVehicle)
                    continue;
                // in a session the network decides who drives each car
                if (!bSession) {
                    // The place in m_aVehicles decides the driver: with 2 human players and 4
                    // cars, cars 0 and 1 go to humans, 2 and 3 to the AI, and the camera follows
                    // car 0. An empty entry still uses up its place.
                    if (static_cast<int>(i) < m_iNbHumanPlayers) {
                        HandToHuman(*pVehicle);
                        if (!pFollowed)
                            pFollowed = pVehicle;
                    } else {
                        HandToAI(*pVehicle);
                    }
                }
                if (const int iStatus = OnVehicleReady(pVehicle, pVehicle->m_uPlayerIndex, pCubeMap))
                    return iStatus;
            }
        }
        // Offline the target is set even when it is null, as in the AI set-up; in a session the
        // camera's target is left alone.
        if (Va2CameraModeMgr::s_pInstance && !IsSessionActive())
            Va2CameraModeMgr::s_pInstance->SetTarget(pFollowed);
        // Reset comes after the loop, once every car has its driver and has been prepared.
        m_pRace->Reset();
    }
    if (Va2AiMgr* pAi = Va2AiMgr::s_pInstance)
        pAi->RefreshBorders();
    return 0;
}

void Va2RaceManager::SetupRacePath(Va2Race* pRace)
{
    // Only the cached race may set up paths, so a call for another race, or before OnLevelLoaded,
    // changes nothing.
    if (!pRace || pRace != m_pRace)
        return;
    auto* pRacePath = GameServices::GetComponent<Va2RacePath>(pRace->m_path.GetEntity());
    if (!pRacePath)
        return;
    Va2AiMgr* pAi = Va2AiMgr::s_pInstance;
    // The AI's paths are replaced only when this race path lists some; otherwise the earlier ones
    // stay. Entries without a Va2FastPathComp are skipped, and the fences are activated either
    // way.
    if (pAi && pRacePath->m_aiPaths.size() > 0) {
        pAi->ClearAiPaths();
        for (size_t i = 0; i < pRacePath->m_aiPaths.size(); ++i)
            if (auto* pPath = GameServices::GetComponent<Va2FastPathComp>(pRacePath->m_aiPaths[i].GetEntity()))
                pAi->AppendAiPath(pPath);
    }
    pRacePath->ActivateFences();
}

void Va2RaceManager::HandVehicleToAI(Va2Vehicle& vehicle) { HandToAI(vehicle); }

void Va2RaceManager::HandVehicleToHuman(Va2Vehicle& vehicle) { HandToHuman(vehicle); }

// Judged by place in the list, not by current control, so a player's car handed to the AI still
// counts. With 2 human players, index 1 is true and index 2 false; a car not in the list is false.
bool Va2RaceManager::IsPlayersCar(const Va2Vehicle* pVehicle) const
{
    const auto it = std::find(m_aVehicles.begin(), m_aVehicles.end(), pVehicle);
    return it != m_aVehicles.end() && it - m_aVehicles.begin() < m_iNbHumanPlayers;
}

bool Va2RaceManager::SetPlayAlone()
{
    m_iNbHumanPlayers = 1;
    m_iNbVehicles = 1;
    return true;
}

bool Va2RaceManager::IsRaceInCountdown() const
{
    return m_pRace && m_pRace->GetState() == Va2Race::STATE_COUNTDOWN;
}

void Va2RaceManager::CollectResettableActors()
{
    m_savedActors.clear();
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList()) {
        if (!pActor)
            continue;
        const bool bKeptOut = (pActor->GetFlags() & (kActorFlagInactive | kActorFlagNoReset)) != 0;
        const bool bLoosePhysics = GameServices::GetComponent<GameServices::RigidBody>(pActor) ||
                                   GameServices::GetComponent<GameServices::ClothTemplate>(pActor);
        // the race places the cars itself
        if (!bKeptOut && bLoosePhysics && !GameServices::GetComponent<Va2Vehicle>(pActor))
            m_savedActors.push_back({pActor->GetUID(), pActor->GetLocalTransform()});
    }
}

int Va2RaceManager::Restart()
{
    // Arms the delayed restore in OnPostManage. Restarting again during the wait begins the count
    // anew, so the objects still come back only once.
    m_iRestartFrame = 0;
    if (!m_pRace)
        return 0;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->CloseCurrentMenu();
    m_pRace->Reset();
    QMUCamera::ClearAllShakes();
    Game::GameContext* pContext = Game::GameContext::s_pInstance;
    if (!pContext)
        return 0;
    for (const SavedActorState& saved : m_savedActors)
        if (GameServices::Actor* pActor = FindActor(saved.uActorUID))
            if (const int iStatus = StopActor(*pActor, *pContext))
                return iStatus;
    return 0;
}

int Va2RaceManager::OnPostManage(Game::GameContext* pContext)
{
    // At kRestartIdle no restore is pending. The counter stops there after the restore, so this
    // test ends every later call until Restart sets it to 0.
    if (m_iRestartFrame >= kRestartIdle)
        return 0;
    ++m_iRestartFrame;
    if (m_iRestartFrame < kRestartIdle)
        return 0;
    // the third frame after a restart: the physics has settled the cars, the objects come back
    for (const SavedActorState& saved : m_savedActors) {
        GameServices::Actor* pActor = FindActor(saved.uActorUID);
        if (!pActor)
            continue;
        // The transform is put back before the components start, so they start from the saved
        // placement and not from where the race left the actor.
        pActor->SetLocalTransform(saved.local);
        if (pContext)
            if (const int iStatus = StartActor(*pActor, *pContext))
                return iStatus;
    }
    return 0;
}
