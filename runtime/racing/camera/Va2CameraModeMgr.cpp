/*
 * Runs the cameras of a race: Start picks the car to follow, builds the modes into the slot table
 * and enters the chase mode. InstallMode gives each mode to the engine camera, while the table
 * owns it until it is replaced or DestroyModes runs. m_iCurrentMode names the one mode that is
 * entered, and the physics hooks and the listener offset go through that mode alone. Manage then
 * moves the followed car's sound listener to the camera. The car and its listener are held as
 * plain pointers, so later code should read them through GetTargetVehicle and GetListener, which
 * check that they still exist.
 */
#include "runtime/racing/camera/Va2CameraModeMgr.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/SoundListener3D.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2EndCameraMode.h"
#include "runtime/racing/camera/Va2IntroCameraMode.h"
#include "runtime/racing/camera/Va2ScenaricFollowCameraMode.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/camera/Va2SpringCameraMode.h"
#include "runtime/racing/camera/Va2ViewCamera.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2CameraModeMgr, "Va2CameraModeMgr", GameServices::Component)

Va2CameraModeMgr* Va2CameraModeMgr::s_pInstance = nullptr;

Va2CameraModeMgr::Va2CameraModeMgr(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    s_pInstance = this;
}

Va2CameraModeMgr::~Va2CameraModeMgr()
{
    DestroyModes();
    // Only the current manager clears the pointer (an older one destroyed late must not
    // hide the newer one).
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void Va2CameraModeMgr::RegisterMembers()
{
    Core::MemberTable<Va2CameraModeMgr> t;
    if (!t.IsNew())
        return;
    t.Field("Target", &Va2CameraModeMgr::m_target);
}

namespace {

QMUCamera* EngineCamera() { return QMUCamera::GetInstance(0); }

bool IsEditing(const Game::GameContext& context) { return context.IsEditMode(); }

// The view slots, by the name of the set-up's actor.
struct ViewSlot {
    const char* pName;
    int iSlot;
};
constexpr ViewSlot kViewSlots[] = {
    {"Rear", Va2CameraModeMgr::MODE_REAR},   {"Left", Va2CameraModeMgr::MODE_LEFT},
    {"Right", Va2CameraModeMgr::MODE_RIGHT}, {"Front", Va2CameraModeMgr::MODE_FRONT},
    {"Up", Va2CameraModeMgr::MODE_UP},
};

// Names must match whole and in case: "Rear" gives slot 3, while "rear" or "Rear2" gives -1.
int ViewSlotOf(const GameServices::Actor& actor)
{
    for (const ViewSlot& slot : kViewSlots) {
        if (std::strcmp(actor.GetName().c_str(), slot.pName) == 0)
            return slot.iSlot;
    }
    return -1;
}

// Null covers no engine, no network manager and an inactive session alike, so a caller needs only
// one test.
Game::NetworkManager* ActiveSession()
{
    Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive() ? pNetwork : nullptr;
}

} // namespace

int Va2CameraModeMgr::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    RegisterCallback(GameServices::CALLBACK_BEFORE_PHYSICS_STEP);
    RegisterCallback(GameServices::CALLBACK_AFTER_PHYSICS_STEP);
    return 0;
}

int Va2CameraModeMgr::Start(Game::GameContext& context)
{
    if (IsEditing(context))
        return 0;
    // a level restarted in place starts again from no mode
    DestroyModes();

    // The named target, unless it is out of play: then the first car that is not a ghost,
    // else the first car in play at all.
    GameServices::Actor* pTargetActor = m_target.GetEntity();
    Va2Vehicle* pVehicle = GameServices::GetComponent<Va2Vehicle>(pTargetActor);
    if (!pVehicle || pTargetActor->HasFlags(Va2RaceManager::kActorFlagInactive)) {
        QMU_LOG(Core::LOG_WARNING, 0, "No vehicle target for camera manager. Selecting first available vehicle...");
        GameServices::Actor* pFirstInPlay = nullptr;
        GameServices::Actor* pChosen = nullptr;
        // A ghost is remembered but does not end the search. With a ghost first and a normal car
        // second, the normal car is chosen; with the ghost alone, pFirstInPlay makes it the
        // target.
        for (GameServices::Actor* pActor : GameServices::Actor::GetActorList()) {
            const Va2Vehicle* pCandidate = GameServices::GetComponent<Va2Vehicle>(pActor);
            if (!pCandidate || pActor->HasFlags(Va2RaceManager::kActorFlagInactive))
                continue;
            if (!pFirstInPlay)
                pFirstInPlay = pActor;
            if (!pCandidate->IsGhost()) {
                pChosen = pActor;
                break;
            }
        }
        if (!pChosen)
            pChosen = pFirstInPlay;
        pVehicle = GameServices::GetComponent<Va2Vehicle>(pChosen);
        // "Target" then names the car really followed. With no car in play it keeps its old name.
        if (pChosen)
            m_target.SetEntityName(pChosen->GetName());
    }

    // The chase set-ups among the direct children, by "CameraId" (equal ids keep child order).
    m_vSpringCameras.clear();
    for (const GameServices::Actor* pChild : GetOwner()->GetChildren()) {
        if (Va2SpringCamera* pSpring = GameServices::GetComponent<Va2SpringCamera>(pChild))
            m_vSpringCameras.push_back(pSpring);
    }
    std::stable_sort(m_vSpringCameras.begin(), m_vSpringCameras.end(),
                     [](const Va2SpringCamera* a, const Va2SpringCamera* b) { return a->m_uCameraId < b->m_uCameraId; });
    // Index 0 is the set-up with the lowest id, the same one the chase mode is built with below,
    // so the first NextViewCamera goes on to the second set-up.
    m_iViewCameraIndex = 0;

    // Assigned directly and not through SetTarget, so starting a level sends no spectator message
    // and tells no earlier car that it lost the camera.
    m_pTargetVehicle = pVehicle;

    InstallMode(MODE_FALL, new Va2FallCameraMode(this, true));
    // Without a chase set-up the slot stays empty, and the start then ends with no mode entered.
    if (!m_vSpringCameras.empty() && m_vSpringCameras.front())
        AddChaseMode("Chase", m_vSpringCameras.front());
    CreateViewModes(*GetOwner());
    AddIntroMode();
    AddEndMode();
    InstallMode(MODE_SCENARIC_FOLLOW, CreateScenaricFollowMode("ScenaricFollow"));

    // The modes stay built without a car. As no mode is current, a later SetTarget with a car
    // enters the chase mode.
    if (!m_pTargetVehicle)
        return 0;
    // DestroyModes left the index at -1, so this is skipped only if one of the overridable steps
    // above has already entered the chase mode.
    if (m_iCurrentMode != MODE_CHASE) {
        if (Va2CameraMode* pCurrent = GetCurrentMode())
            EngineCamera()->ExitMode(pCurrent);
        m_iCurrentMode = -1;
        if (Va2CameraMode* pChase = m_apModes[MODE_CHASE]) {
            m_iCurrentMode = MODE_CHASE;
            pChase->Reset();
            EngineCamera()->EnterMode(pChase);
        }
    }
    m_pListener = GameServices::GetComponent<GameServices::SoundListener3D>(m_pTargetVehicle->GetOwner());
    m_uListenerHandle = m_pListener ? m_pListener->GetHandleId() : 0u;
    if (m_pListener) {
        m_pListener->m_bEnabled = true;
        m_pListener->m_bActive = true;
    }
    return 0;
}

int Va2CameraModeMgr::Stop(Game::GameContext& context)
{
    if (IsEditing(context))
        return 0;
    DestroyModes();
    // The set-ups belong to the child actors, so the pointers are dropped and not deleted.
    m_vSpringCameras.clear();
    return 0;
}

int Va2CameraModeMgr::Manage(Game::GameContext& context)
{
    if (IsEditing(context))
        return 0;
    const Va2CameraMode* pMode = GetCurrentMode();
    GameServices::SoundListener3D* pListener = GetListener();
    const QMUCamera* pCamera = EngineCamera();
    if (!pMode || !pListener || !pCamera)
        return 0;
    // The car is heard from where it is seen (moved by the mode's ear offset).
    Math::Matrix34 ear = pCamera->GetGfxMatrix();
    // The offset is in the camera's own frame, where -Z is forward. For an unrotated camera at
    // (10, 0, 2), an offset of (0, 0, -1) puts the ear at (10, 0, 1); a zero offset leaves it at
    // the eye.
    ear.translation = ear.TransformPoint(pMode->GetListenerOffset());
    pListener->SetTransform(ear, true);
    return 0;
}

int Va2CameraModeMgr::BeforePhysicsStep(Game::GameContext&)
{
    if (Va2CameraMode* pMode = GetCurrentMode())
        pMode->OnBeforePhysicsStep();
    return 0;
}

int Va2CameraModeMgr::AfterPhysicsStep(Game::GameContext&)
{
    // Unless the mode overrides it, this hook marks the look-at as valid, which
    // Va2CameraMode::Update waits for before it rebuilds the matrix.
    if (Va2CameraMode* pMode = GetCurrentMode())
        pMode->OnAfterPhysicsStep();
    return 0;
}

void Va2CameraModeMgr::AddChaseMode(const char* pName, Va2SpringCamera* pSpringCamera)
{
    if (!pSpringCamera || !EngineCamera())
        return;
    InstallMode(MODE_CHASE, new Va2SpringCameraMode(pName, this, pSpringCamera));
}

// The new mode belongs to the caller until InstallMode takes it. CreateViewModes calls this for
// the "Up" view only; the other four views are made there directly.
Va2CameraMode* Va2CameraModeMgr::CreateViewMode(const char* pName) { return new Va2ViewCameraMode(pName, this); }

Va2CameraMode* Va2CameraModeMgr::CreateScenaricFollowMode(const char* pName)
{
    return new Va2ScenaricFollowCameraMode(pName, this);
}

void Va2CameraModeMgr::AddIntroMode() { InstallMode(MODE_INTRO, new Va2IntroCameraMode(this)); }

void Va2CameraModeMgr::AddEndMode() { InstallMode(MODE_END, new Va2EndCameraMode(this)); }

// An empty slot is treated like -1: the current mode is left and none is entered. An index outside
// the table is refused before anything changes.
void Va2CameraModeMgr::SetCurrentMode(int iSlot)
{
    if (iSlot == m_iCurrentMode)
        return;
    if (iSlot < -1 || iSlot >= MODE_COUNT) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2CameraModeMgr::SetCurrentMode: no camera mode slot %d", iSlot);
        return;
    }
    if (iSlot == MODE_END) {
        // Without an end camera in the level the race end keeps the current view.
        const auto* pEnd = dynamic_cast<const Va2EndCameraMode*>(m_apModes[MODE_END]);
        // This test comes before the exit below, so a refused end mode leaves the current one
        // untouched.
        if (pEnd && !pEnd->HasEndCamera())
            return;
    }
    QMUCamera* pCamera = EngineCamera();
    if (Va2CameraMode* pCurrent = GetCurrentMode())
        pCamera->ExitMode(pCurrent);
    m_iCurrentMode = -1;
    Va2CameraMode* pMode = GetMode(iSlot);
    if (!pMode)
        return;
    // The index is set before the mode is entered, so code that asks for the current mode during
    // Reset or EnterMode already gets the new one.
    m_iCurrentMode = iSlot;
    pMode->Reset();
    pCamera->EnterMode(pMode);
}

Va2Vehicle* Va2CameraModeMgr::GetTargetVehicle() const
{
    if (!m_pTargetVehicle)
        return nullptr;
    // The stored pointer is only compared with the live cars and never followed, so the test holds
    // even after the car has been destroyed.
    const std::vector<Va2Vehicle*>& cars = Va2Vehicle::GetVehicleList();
    return std::find(cars.begin(), cars.end(), m_pTargetVehicle) != cars.end() ? m_pTargetVehicle : nullptr;
}

GameServices::SoundListener3D* Va2CameraModeMgr::GetListener() const
{
    // The handle decides whether the listener still lives; the stored pointer is not followed to
    // find out.
    if (!m_pListener || GameServices::Component::FindByHandleId(m_uListenerHandle) != m_pListener)
        return nullptr;
    return m_pListener;
}

// The old target must be read first and the new one stored only after the session call, because
// that call can come back here and change the target itself.
void Va2CameraModeMgr::SetTarget(Va2Vehicle* pVehicle)
{
    Va2Vehicle* pPrevious = GetTargetVehicle();

    const Va2RaceManager* pRaces = Va2RaceManager::s_pSingletonInstance;
    if (pPrevious && pRaces && pRaces->m_pRace && pRaces->m_pRace->GetState() > Va2Race::STATE_PRESTART)
        pPrevious->OnCameraTargetLost();

    if (pVehicle) {
        if (Game::NetworkManager* pSession = ActiveSession()) {
            // -1 is sent as the previous index when no car was followed.
            pSession->Network_RaceRPC_SpectatorTarget_Send(pVehicle->m_iNetworkIndex,
                                                           pPrevious ? pPrevious->m_iNetworkIndex : -1);
            // A spectator's game may have swapped the car for its full model at once (its
            // archives were in memory) and followed that one: the car asked for is out of the
            // race now, and stays out of the camera.
            if (GetTargetVehicle() != pPrevious)
                return;
        }
    }

    // The previous car is no longer heard from the camera.
    if (GameServices::SoundListener3D* pListener = GetListener()) {
        pListener->m_bEnabled = false;
        pListener->m_bActive = false;
    } else if (pPrevious) {
        // The stored listener is gone but the car is not, so the listener the car has now is
        // looked up and disabled.
        if (auto* pOld = GameServices::GetComponent<GameServices::SoundListener3D>(pPrevious->GetOwner()))
            pOld->m_bEnabled = false;
    }

    m_pTargetVehicle = pVehicle;
    m_pListener = pVehicle ? GameServices::GetComponent<GameServices::SoundListener3D>(pVehicle->GetOwner()) : nullptr;
    m_uListenerHandle = m_pListener ? m_pListener->GetHandleId() : 0u;
    if (m_pListener) {
        m_pListener->m_pAttachment = nullptr; // placed by Manage from the camera
        m_pListener->m_bEnabled = true;
        m_pListener->m_bActive = true;
    }

    // The new target is already stored here, so the chase mode finds it when it is entered.
    // Another mode that is current stays current.
    if (pVehicle && m_iCurrentMode == -1)
        SetCurrentMode(MODE_CHASE);
    // Only the chase mode is left when the target goes; a view, intro or end mode stays entered.
    if (!pVehicle && m_iCurrentMode == MODE_CHASE && m_apModes[MODE_CHASE]) {
        EngineCamera()->ExitMode(m_apModes[MODE_CHASE]);
        m_iCurrentMode = -1;
    }
}

void Va2CameraModeMgr::SetTargetVehicle(Va2Vehicle* pVehicle)
{
    // Null is ignored here; to follow no car, call SetTarget with null.
    if (!pVehicle || !pVehicle->GetOwner())
        return;
    m_target.SetEntityName(pVehicle->GetOwner()->GetName());
    SetTarget(pVehicle);
}

void Va2CameraModeMgr::NextViewCamera()
{
    auto* pChase = dynamic_cast<Va2SpringCameraMode*>(m_apModes[MODE_CHASE]);
    if (!pChase || m_vSpringCameras.empty())
        return;
    ++m_iViewCameraIndex;
    // With three set-ups the index runs 0, 1, 2 and back to 0.
    if (m_iViewCameraIndex >= static_cast<int>(m_vSpringCameras.size()))
        m_iViewCameraIndex = 0;
    pChase->SetSpringCamera(m_vSpringCameras[static_cast<size_t>(m_iViewCameraIndex)]);
    pChase->ResetSprings(true);
}

void Va2CameraModeMgr::CreateViewModes(GameServices::Actor& actor)
{
    for (GameServices::Actor* pChild : actor.GetChildren()) {
        Va2ViewCamera* pView = GameServices::GetComponent<Va2ViewCamera>(pChild);
        if (!pView) {
            // The search goes down only through children that have no view set-up, so a set-up
            // placed below another one is not found.
            if (!pChild->GetChildren().empty())
                CreateViewModes(*pChild);
            continue;
        }
        const int iSlot = ViewSlotOf(*pChild);
        if (iSlot < 0)
            continue;
        // Without this test InstallMode would destroy the first mode and put the second in its
        // place.
        if (m_apModes[iSlot]) {
            // two set-ups of one name: the first one found keeps the view
            QMU_LOG(Core::LOG_WARNING, 0, "Va2CameraModeMgr: a second view camera named %s is ignored",
                    pChild->GetName().c_str());
            continue;
        }
        const char* pName = pChild->GetName().c_str();
        Va2CameraMode* pMode = iSlot == MODE_UP ? CreateViewMode(pName) : new Va2ViewCameraMode(pName, this);
        if (!pMode)
            continue;
        if (auto* pViewMode = dynamic_cast<Va2ViewCameraMode*>(pMode)) {
            pViewMode->SetView(pView->GetOffset(), pView->GetDistance(), pView->GetYaw(), pView->GetPitch());
            // A zero radius puts the target at the centre of its sphere, in place of the 8 m
            // default, so the camera looks at the offset point itself.
            pViewMode->m_targetPolar = {};
            // The set-up now holds a plain pointer to the mode, which ForgetViewModes must clear
            // before the mode is deleted.
            pView->SetMode(pViewMode);
        }
        InstallMode(iSlot, pMode);
    }
}

// Takes ownership in every case: a mode that cannot be stored is deleted here, so the caller must
// not use it after a bad slot.
void Va2CameraModeMgr::InstallMode(int iSlot, Va2CameraMode* pMode)
{
    if (iSlot < 0 || iSlot >= MODE_COUNT || !pMode) {
        delete pMode;
        return;
    }
    if (Va2CameraMode* pOld = m_apModes[iSlot]) {
        if (GetOwner())
            ForgetViewModes(*GetOwner(), pOld);
        if (QMUCamera* pOldCamera = pOld->GetCamera())
            pOldCamera->RemoveMode(pOld);
        // The replacement has not been entered, so the slot can no longer count as current.
        if (m_iCurrentMode == iSlot)
            m_iCurrentMode = -1;
        delete pOld;
    }
    m_apModes[iSlot] = pMode;
    if (QMUCamera* pCamera = EngineCamera())
        pCamera->AddMode(pMode);
}

void Va2CameraModeMgr::DestroyModes()
{
    // Must run before the slots are emptied: ForgetViewModes knows our modes by finding them in
    // the table, and afterwards the set-ups would keep pointers to deleted modes.
    if (GetOwner())
        ForgetViewModes(*GetOwner(), nullptr);
    for (Va2CameraMode*& pMode : m_apModes) {
        if (!pMode)
            continue;
        if (QMUCamera* pCamera = pMode->GetCamera())
            pCamera->RemoveMode(pMode);
        delete pMode;
        // pMode is a reference to the slot, so this empties the table and a second call, such as
        // the destructor after Stop, finds nothing to delete.
        pMode = nullptr;
    }
    m_iCurrentMode = -1;
}

void Va2CameraModeMgr::ForgetViewModes(GameServices::Actor& actor, const Va2CameraMode* pOnly)
{
    for (GameServices::Actor* pChild : actor.GetChildren()) {
        if (Va2ViewCamera* pView = GameServices::GetComponent<Va2ViewCamera>(pChild)) {
            const Va2CameraMode* pMode = pView->GetMode();
            // The mode is looked up by address alone, so a set-up that points at a mode of another
            // manager is left as it is.
            const bool bOurs = pMode && std::find(std::begin(m_apModes), std::end(m_apModes), pMode) != std::end(m_apModes);
            if (bOurs && (!pOnly || pMode == pOnly))
                pView->SetMode(nullptr);
        }
        // Goes below every child, even one with a set-up of its own, so it reaches at least all
        // that CreateViewModes filled in.
        ForgetViewModes(*pChild, pOnly);
    }
}
