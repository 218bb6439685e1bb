#include "runtime/racing/race/Va2Race.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/BankSound.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2CatchUp.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2ActorRun.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Race, "Va2Race", GameServices::Component)

namespace {

// ---- The race manager's side of the race ----

Va2RaceManager* Manager() { return Va2RaceManager::s_pSingletonInstance; }

// The race vehicles in race order; none without a race manager.
std::vector<Va2Vehicle*> RaceVehicles() { return Manager() ? Manager()->m_aVehicles : std::vector<Va2Vehicle*>{}; }

// ---- Engine services ----


Game::NetworkManager* Network()
{
    return Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
}

bool IsNetworkGame()
{
    const Game::NetworkManager* pNetwork = Network();
    return pNetwork && pNetwork->IsSessionActive();
}

// The local player only watches the network game.
bool IsSpectatorGame()
{
    const Game::NetworkManager* pNetwork = Network();
    if (!pNetwork || !pNetwork->IsSessionActive())
        return false;
    const Game::NetworkManager::Slot* pSlot = pNetwork->GetSlot(pNetwork->GetLocalSlotIndex());
    return pSlot && pSlot->bSpectator;
}

bool IsSlotOccupied(const Va2Vehicle* pVehicle)
{
    const Game::NetworkManager* pNetwork = Network();
    return pNetwork && pVehicle && pNetwork->GetSlot(pVehicle->m_iNetworkIndex) != nullptr;
}

bool IsLocalSlot(const Va2Vehicle* pVehicle)
{
    const Game::NetworkManager* pNetwork = Network();
    return !pNetwork || !pNetwork->IsSessionActive() ||
           (pVehicle && pVehicle->m_iNetworkIndex == pNetwork->GetLocalSlotIndex());
}

Va2Vehicle* VehicleOf(const Va2VehicleRaceStats* pStats)
{
    if (!pStats)
        return nullptr;
    // The statistics keep the car of their actor from their start (asked for every car several
    // times a frame); statistics that never started look it up.
    if (Va2Vehicle* pKept = pStats->GetVehicle())
        return pKept;
    return GameServices::GetComponent<Va2Vehicle>(pStats->GetOwner());
}

bool IsAI(const Va2Vehicle* pVehicle)
{
    return pVehicle && pVehicle->GetControl().GetIntValue() == Va2ControlKind::AI;
}

// One of the cars people drive (even while their AI driver has them).
bool IsPlayersCar(const Va2Vehicle* pVehicle)
{
    const Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance;
    return !pManager || pManager->IsPlayersCar(pVehicle);
}

bool IsHuman(const Va2Vehicle* pVehicle)
{
    return pVehicle && pVehicle->GetControl().GetIntValue() == Va2ControlKind::Human;
}

void NotifyVehicle(Va2Vehicle& vehicle, int iKind)
{
    Va2VehicleEvent event;
    event.iKind = iKind;
    vehicle.NotifyListeners(event, &vehicle);
}

// Collision group a respawned car drives through the others with.
constexpr int kGhostCollisionGroup = 0;

} // namespace

Va2Race::Va2Race(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2Race* Va2Race::s_pCurrent = nullptr;

// A race that goes without being stopped must not stay reachable.
Va2Race::~Va2Race()
{
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver(); pAudio && m_uMusicStream != 0)
        pAudio->ReleaseStream(&m_uMusicStream);
}

void Va2Race::RegisterMembers()
{
    Core::MemberTable<Va2Race> t;
    if (!t.IsNew())
        return;
    t.Field("NbLaps", &Va2Race::m_iNbLaps);
    t.Field("NbCheckPoints", &Va2Race::m_iNbCheckPoints);
    t.Field("Path", &Va2Race::m_path);
    t.Field("Music", &Va2Race::m_music);
    t.Field("Music gain", &Va2Race::m_fMusicGain);
    t.Field("(Editor) Play Alone", &Va2Race::m_bEditorPlayAlone);
    t.Field("(Editor) Config IA", &Va2Race::m_bEditorConfigIA);
    t.Field("(Editor) No Reverse", &Va2Race::m_bEditorNoReverse);
}

Va2RacePath* Va2Race::ResolveRacePath() const { return GameServices::GetComponent<Va2RacePath>(m_path.GetEntity()); }

int Va2Race::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    RegisterCallback(GameServices::CALLBACK_AFTER_PHYSICS_STEP);
    // The countdown's two sounds are the first two of the actor's bank sounds, when it has them.
    if (const auto* pSounds = GameServices::GetComponent<GameServices::BankSound>(GetOwner())) {
        m_aiCountdownSounds[0] = pSounds->GetResource(0);
        m_aiCountdownSounds[1] = pSounds->GetResource(1);
    }
    // The editor's test options never reach a played game.
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    if (!pContext || !pContext->IsEditorPresent()) {
        m_bEditorPlayAlone = false;
        m_bEditorConfigIA = false;
        m_bEditorNoReverse = false;
    }
    return 0;
}

int Va2Race::Start(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    s_pCurrent = this;
    const char* pName = GetOwner() ? GetOwner()->GetName().c_str() : "";

    m_pRacePath = ResolveRacePath();
    if (m_pRacePath && Manager())
        Manager()->SetupRacePath(this);
    if ((m_bEditorPlayAlone || m_bEditorConfigIA) && Manager())
        Manager()->SetPlayAlone();
    m_pCatchUp = GameServices::GetComponent<Va2CatchUp>(GetOwner());
    Reset();

    // A level started without the front end has no input device for the player yet.
    if (Input::InputManager* pInput = Input::InputManager::GetInstance(); pInput && !pInput->HasDevice(0)) {
        pInput->ClearDeviceBindings(5);
        pInput->BindDevice(0, 0);
    }

    PlayMusic();
    std::fill(std::begin(m_apStartPositions), std::end(m_apStartPositions), nullptr);
    m_iStartPositionCount = 0;

    if (!m_pRacePath) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2Race '%s': no race path", pName);
        return 0x10000;
    }
    Va2StartRace* pGrid = m_pRacePath->GetStartRace();
    if (!pGrid) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2Race '%s': the race path has no starting grid", pName);
        return 0x10000;
    }

    m_pMultiPath = GameServices::GetComponent<Va2MultiPath>(m_pRacePath->m_paths.GetEntity());
    if (!m_pMultiPath)
        if (const GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance())
            for (size_t i = 0; i < pFactory->GetActorCount() && !m_pMultiPath; ++i)
                if (const GameServices::Actor* pActor = pFactory->GetActorAt(i);
                    pActor && pActor->GetName() == StringId("Multipath"))
                    m_pMultiPath = GameServices::GetComponent<Va2MultiPath>(pActor);

    // Only this race's grid stands: the level's other grids are switched off.
    int iFirst = 0;
    const std::vector<GameServices::Actor*> actors = GameServices::Actor::GetActorList();
    for (GameServices::Actor* pActor : actors)
        if (pActor != pGrid->GetOwner() && GameServices::GetComponent<Va2StartRace>(pActor))
            if (const int iStatus = Va2ActorRun::Stop(*pActor); iStatus != 0 && iFirst == 0)
                iFirst = iStatus;
    if (iFirst != 0)
        return iFirst;
    if (const int iStatus = Va2ActorRun::Start(*pGrid->GetOwner()))
        return iStatus;
    CollectStartPositions(*pGrid->GetOwner());
    return 0;
}

void Va2Race::CollectStartPositions(GameServices::Actor& grid)
{
    m_iStartPositionCount = 0;
    for (const GameServices::Actor* pChild : grid.GetChildren()) {
        if (m_iStartPositionCount >= kMaxStartPositions)
            break;
        if (Va2StartPos* pPos = GameServices::GetComponent<Va2StartPos>(pChild))
            m_apStartPositions[m_iStartPositionCount++] = pPos;
    }
    // Selection sort; of equal Ids the one found later is picked first.
    for (int i = 0; i < m_iStartPositionCount; ++i) {
        int iBest = i;
        for (int j = i + 1; j < m_iStartPositionCount; ++j)
            if (m_apStartPositions[j]->GetId() <= m_apStartPositions[iBest]->GetId())
                iBest = j;
        std::swap(m_apStartPositions[i], m_apStartPositions[iBest]);
    }
}

bool Va2Race::Reset()
{
    Game::GameContext* pContext = Game::GameContext::s_pInstance;
    if (pContext && pContext->IsInLevelTransition())
        return true;
    const bool bEditing = pContext && pContext->IsComponentSkip();
    if (!bEditing && m_pRacePath) {
        // -1: the race path is broken and the level's own count stays.
        const int iCount = m_pRacePath->ActivateCheckpoints();
        if (iCount != -1)
            m_iNbCheckPoints = iCount;
        if (m_pMultiPath)
            if (const Va2StartRace* pGrid = m_pRacePath->GetStartRace())
                m_pMultiPath->SetStartDistance(pGrid->GetOwner()->GetPos());
        m_pRacePath->ActivateFences();
    }
    m_fPreStartDelay = m_bEditorConfigIA ? kPreStartDelayConfigIA : kPreStartDelay;

    std::fill(std::begin(m_apRegisteredStats), std::end(m_apRegisteredStats), nullptr);
    std::fill(std::begin(m_apRankedStats), std::end(m_apRankedStats), nullptr);
    const std::vector<Va2Vehicle*> vehicles = RaceVehicles();
    const int iCount = std::min(static_cast<int>(vehicles.size()), kMaxVehicles);
    for (int i = iCount - 1; i >= 0; --i) {
        Va2Vehicle* pVehicle = vehicles[i];
        if (!pVehicle || !pVehicle->GetOwner())
            continue;
        GameServices::Actor& actor = *pVehicle->GetOwner();
        // Each car on its own start position (the last one takes the cars beyond the grid):
        // cars put on one position would start inside each other.
        const Va2StartPos* pFirstPos =
            m_iStartPositionCount > 0 ? m_apStartPositions[std::min(i, m_iStartPositionCount - 1)] : nullptr;
        if (pContext && pContext->IsActorRestartAllowed()) {
            Va2ActorRun::Stop(actor);
            if (pFirstPos)
                actor.SetWorldTransform(pFirstPos->GetOwner()->GetWorldTransform());
            Va2ActorRun::Start(actor);
        }
        if (Va2VehicleRaceStats* pStats = GameServices::GetComponent<Va2VehicleRaceStats>(&actor)) {
            m_apRegisteredStats[i] = pStats;
            m_apRankedStats[i] = pStats;
            pStats->m_iRank = i;
            pStats->Reset();
            pStats->m_iCheckPointCount = m_iNbCheckPoints;
            pStats->m_iNbCheckPointValidated = m_iNbCheckPoints;
            pStats->m_iLapCount = m_iNbLaps;
        }
        if (pVehicle->m_pVehicleSDK)
            pVehicle->m_pVehicleSDK->ResetDynamics();
        pVehicle->SetState(0, true); // held until the start
        pVehicle->SetDisableGravity(true);
        if (pFirstPos) {
            const Math::Matrix34 pose = pFirstPos->GetOwner()->GetWorldTransform();
            pVehicle->m_vRespawnPosition = pose.translation;
            pVehicle->m_qRespawnOrientation = pose.ToQuaternion();
            pVehicle->PlaceForRespawn();
        }
        if (IsHuman(pVehicle)) {
            pVehicle->m_abState[1] = false;
            NotifyVehicle(*pVehicle, VA2_VEHICLE_EVENT_CONTROL_CHANGED);
            if (Va2HumanController* pController = GameServices::GetComponent<Va2HumanController>(&actor)) {
                // The player's controller takes the car again from clean inputs; the AI-driving
                // state stays off so that no virtual controller drives a player's car.
                pController->ResetInputs();
                pController->SetControlEnabled(true);
                NotifyVehicle(*pVehicle, VA2_VEHICLE_EVENT_CONTROL_CHANGED);
            }
        }
        if (pVehicle->m_pRigidBody && pVehicle->m_pRigidBody->GetCollisionGroup() == kGhostCollisionGroup)
            pVehicle->m_pRigidBody->SetCollisionGroup(pVehicle->m_iSavedCollisionGroup);
        if (pVehicle->m_uPlayerIndex < kMaxVehicles)
            m_apVehiclesBySlot[pVehicle->m_uPlayerIndex] = pVehicle;
    }

    m_fTimer = m_fPreStartDelay;
    m_iState = STATE_PRESTART;
    m_iVehicleCount = iCount;
    m_iRaceTime = 0;
    m_iStepCounter = 0;
    m_bEndOfRace = false;

    // The AI drivers start again from their start sequence with the cars put back.
    Va2AiMgr::ResetAll();
    if (Va2BaseHUD::s_pInstance)
        Va2BaseHUD::s_pInstance->OnRaceReset();
    // The stage opens on its intro cameras until the countdown.
    if (Va2CameraModeMgr::s_pInstance && !(pContext && pContext->IsEditMode()))
        Va2CameraModeMgr::s_pInstance->SetCurrentMode(Va2CameraModeMgr::MODE_INTRO);
    if (Manager())
        Va2RaceManager::InvokeAll(Manager()->m_resetCallbacks);
    return true;
}

void Va2Race::StartCountdown()
{
    m_fTimer = kCountdownTime;
    m_iState = STATE_COUNTDOWN;
    // The countdown is seen from the chase camera.
    if (Va2CameraModeMgr::s_pInstance)
        Va2CameraModeMgr::s_pInstance->SetCurrentMode(Va2CameraModeMgr::MODE_CHASE);
    PlayCountdownSound(0);
    if (Manager())
        Va2RaceManager::InvokeAll(Manager()->m_countdownCallbacks);
}

void Va2Race::StartRacing()
{
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
        if (!pStats)
            continue;
        Va2Vehicle* pVehicle = VehicleOf(pStats);
        if (pVehicle)
            pVehicle->SetState(0, false);
        if (pStats->m_iRunningTime < 0) {
            pStats->m_iRunningTime = 0;
            pStats->m_iLapStart = 0;
        }
        pStats->m_iElapsed = 0;
        if (pVehicle) {
            NotifyVehicle(*pVehicle, VA2_VEHICLE_EVENT_RACE_RESET);
            pVehicle->SetDisableGravity(false);
        }
    }
    m_fTimer = kAfterStartTime;
    m_iState = STATE_RACING;
    PlayCountdownSound(1);
    if (Manager())
        Va2RaceManager::InvokeAll(Manager()->m_racingCallbacks);
}

void Va2Race::EndRace()
{
    m_iState = STATE_FINISHED;
    if (Manager())
        Va2RaceManager::InvokeAll(Manager()->m_raceEndCallbacks);
}

float Va2Race::GetRemainingDistance(const Va2VehicleRaceStats& stats) const
{
    const float fLapLength = m_pMultiPath ? m_pMultiPath->GetLapLength() : 0.f;
    return static_cast<float>(m_iNbLaps - stats.m_iLapsCounted) * fLapLength + stats.m_fDistanceLeftInLap;
}

int Va2Race::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    const float fFrame = context.GetTime();
    if (m_iState == STATE_RACING) {
        if (m_fTimer > 0.f)
            m_fTimer -= fFrame;
        m_iRaceTime = m_iStepCounter * kStepMs;
        // Between two steps the clock's part of the current 10 ms keeps the time moving.
        if (context.GetUnmodifiedTime() != 0.f)
            if (const Core::Clock* pClock = Core::GetClock())
                m_iRaceTime += static_cast<int>(std::fmod(pClock->GetCurrentClockPrecise() * 1000.0, 10.0));
        if (m_pMultiPath) {
            // The catch-up measures the AI cars against a person leading or closing the field.
            float fLeader = -1.f;
            float fLast = -1.f;
            const int iLastRank = Manager() ? Manager()->m_iNbVehicles - 1 : -1;
            // each car's vehicle looked up once for both passes
            Va2Vehicle* apVehicles[kMaxVehicles] = {};
            for (int i = 0; i < kMaxVehicles; ++i) {
                const Va2VehicleRaceStats* pStats = m_apRegisteredStats[i];
                if (!pStats)
                    continue;
                apVehicles[i] = VehicleOf(pStats);
                if (!IsHuman(apVehicles[i]))
                    continue;
                if (pStats->m_iRank == 0)
                    fLeader = GetRemainingDistance(*pStats);
                else if (pStats->m_iRank == iLastRank)
                    fLast = GetRemainingDistance(*pStats);
            }
            for (int i = 0; i < kMaxVehicles; ++i) {
                Va2VehicleRaceStats* pStats = m_apRegisteredStats[i];
                if (!pStats)
                    continue;
                m_pMultiPath->UpdateRespawnPoint(*pStats);
                if (!pStats->IsFinished() && pStats->m_iRunningTime >= 0)
                    pStats->m_iRunningTime = m_iRaceTime;
                pStats->m_iElapsed = pStats->m_iRunningTime - pStats->m_iLapStart;
                if (m_pCatchUp)
                    m_pCatchUp->Apply(apVehicles[i], GetRemainingDistance(*pStats), fLeader, fLast);
            }
        }
        UpdateRanking();
    } else if (m_iState == STATE_COUNTDOWN && Va2BaseHUD::s_pInstance && m_bCountdownRunning) {
        const float fBefore = m_fTimer;
        m_fTimer -= fFrame;
        if (m_fTimer <= 0.f) {
            StartRacing();
            if (IsNetworkGame())
                Network()->Network_RacingStart();
        } else if ((fBefore > 2.f && m_fTimer <= 2.f) || (fBefore > 1.f && m_fTimer <= 1.f)) {
            PlayCountdownSound(0);
        }
    }
    if (m_bMusicPending && !context.IsPaused()) {
        if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver(); pAudio && m_uMusicChannel != 0)
            pAudio->ControlStream(m_uMusicChannel, Audio::AUDIO_STREAM_RESUME);
        m_bMusicPending = false;
    }
    return 0;
}

int Va2Race::AfterPhysicsStep(Game::GameContext&)
{
    if (m_iState == STATE_RACING)
        ++m_iStepCounter;
    return 0;
}

Va2Race::RankKey Va2Race::MakeRankKey(Va2VehicleRaceStats* pStats, bool bNetwork) const
{
    RankKey key;
    key.pStats = pStats;
    key.pVehicle = VehicleOf(pStats);
    key.bAlive = !key.pVehicle || key.pVehicle->IsMotorAlive();
    key.bFinished = pStats->IsFinished();
    key.bOut = key.bFinished ? pStats->m_iRunningTime <= 0 : bNetwork && !IsSlotOccupied(key.pVehicle);
    key.iRank = pStats->m_iRank;
    key.fRemaining = GetRemainingDistance(*pStats);
    return key;
}

int Va2Race::CompareRankKeys(const RankKey& a, const RankKey& b)
{
    if (a.bAlive != b.bAlive)
        return a.bAlive ? -1 : 1;
    if (a.bOut != b.bOut)
        return a.bOut ? 1 : -1;
    if (a.bFinished != b.bFinished)
        return a.bFinished ? -1 : 1;
    if (a.bFinished)
        return a.iRank - b.iRank; // a finished car keeps its place
    if (a.fRemaining < b.fRemaining)
        return -1;
    return a.fRemaining > b.fRemaining ? 1 : 0;
}

int Va2Race::CompareRaceStats(const Va2VehicleRaceStats* pA, const Va2VehicleRaceStats* pB) const
{
    const bool bNetwork = IsNetworkGame();
    return CompareRankKeys(MakeRankKey(const_cast<Va2VehicleRaceStats*>(pA), bNetwork),
                           MakeRankKey(const_cast<Va2VehicleRaceStats*>(pB), bNetwork));
}

void Va2Race::UpdateRanking()
{
    if (m_iState != STATE_RACING)
        return;
    const bool bNetwork = IsNetworkGame();
    RankKey keys[kMaxVehicles];
    int n = 0;
    bool bComparable = true; // no distance that compares with nothing
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
        if (!pStats)
            continue;
        keys[n] = MakeRankKey(pStats, bNetwork);
        keys[n].iRegistered = n;
        bComparable = bComparable && !std::isnan(keys[n].fRemaining);
        ++n;
    }
    // The ranking is the registered cars sorted stably by race order. Between two frames it
    // seldom changes: when the last one still lists every car, each in race order after the
    // one before it (cars the race cannot tell apart in registered order), it is that sort's
    // answer already. A distance that is not a number breaks the order, and the sort decides.
    const RankKey* order[kMaxVehicles] = {};
    bool bKept = bComparable;
    bool abTaken[kMaxVehicles] = {};
    for (int i = 0; i < n && bKept; ++i) {
        const RankKey* pFound = nullptr;
        for (int j = 0; j < n && !pFound; ++j)
            if (!abTaken[j] && keys[j].pStats == m_apRankedStats[i]) {
                abTaken[j] = true;
                pFound = &keys[j];
            }
        bKept = pFound != nullptr;
        if (bKept && i > 0) {
            const int iOrder = CompareRankKeys(*pFound, *order[i - 1]);
            bKept = iOrder > 0 || (iOrder == 0 && order[i - 1]->iRegistered < pFound->iRegistered);
        }
        order[i] = pFound;
    }
    if (!bKept) {
        for (int i = 0; i < n; ++i)
            order[i] = &keys[i];
        std::stable_sort(order, order + n,
                         [](const RankKey* a, const RankKey* b) { return CompareRankKeys(*a, *b) < 0; });
    }
    for (int i = 0; i < n; ++i)
        m_apRankedStats[i] = order[i]->pStats;
    std::fill(m_apRankedStats + n, m_apRankedStats + kMaxVehicles, nullptr);
    m_bEndOfRace = false;

    const bool bSpectator = IsSpectatorGame();
    const bool bSession = Network() && Network()->IsSessionActive();
    int iFinishedNetwork = 0;
    int iStillRacing = 0;
    for (int i = 0; i < n; ++i) {
        Va2VehicleRaceStats* pStats = order[i]->pStats;
        Va2Vehicle* pVehicle = order[i]->pVehicle;
        if (pStats->IsFinished()) {
            if (bSpectator)
                ++iFinishedNetwork;
            else if (IsLocalSlot(pVehicle) && (bSession || !IsAI(pVehicle) || IsPlayersCar(pVehicle)))
                // an AI opponent's finish does not end the player's race; in a session the
                // local slot's car is the player's, whoever drives it (the race manager's
                // first cars are the player's only on the slot-0 game)
                OnLocalVehicleFinished(pVehicle);
        } else if (bSpectator && IsSlotOccupied(pVehicle)) {
            ++iStillRacing;
        }
        pStats->m_iRank = i;
        pStats->m_pCarAhead = order[i == 0 ? n - 1 : i - 1]->pVehicle;
        pStats->m_pCarBehind = order[i == n - 1 ? 0 : i + 1]->pVehicle;
    }
    if (iFinishedNetwork > 0)
        OnNetworkVehiclesFinished();
    constexpr int kNetworkRaceFinished = 14;
    constexpr int kNetworkRaceResults = 15;
    if (bSpectator) {
        const int iNetworkState = Network()->GetNetworkState();
        if (iNetworkState == kNetworkRaceFinished || iNetworkState == kNetworkRaceResults) {
            // The session has its results: every car's finish is told here, none is sent.
            for (Va2Vehicle* pVehicle : RaceVehicles())
                if (Va2VehicleRaceStats* pStats = pVehicle ? pVehicle->m_pRaceStats : nullptr)
                    pStats->NotifyFinished(false);
            m_bEndOfRace = true;
        }
    }
    if (m_bEndOfRace || (bSpectator && iStillRacing == 0))
        EndRace();
}

void Va2Race::OnStartLineCrossed(Va2VehicleRaceStats* pStats, bool bReverse, int iTimeMs)
{
    if (!pStats)
        return;
    pStats->CrossStartLine(bReverse, iTimeMs);
    if (!bReverse)
        UpdateRanking();
}

void Va2Race::OnEndLineCrossed(Va2VehicleRaceStats* pStats, int iPortalId, int iTimeMs)
{
    if (!pStats)
        return;
    pStats->CrossEndLine(iPortalId, iTimeMs);
    UpdateRanking();
}

void Va2Race::OnCheckPointCrossed(Va2VehicleRaceStats* pStats, int iPortalId, int iTimeMs)
{
    if (pStats)
        pStats->CrossCheckPoint(iPortalId, iTimeMs);
}

namespace {

// Stops the race's music when it plays.
void StopMusic(uint32_t& uChannel)
{
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    if (pAudio && uChannel != 0 && pAudio->IsStreamPlaying(uChannel))
        pAudio->ControlStream(uChannel, Audio::AUDIO_STREAM_STOP);
    uChannel = 0;
}

// Stops the countdown sound when it still plays and lets its instance go.
void StopCountdownSound(uint32_t& uInstance)
{
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    if (pAudio && uInstance != 0)
        pAudio->ControlInstance(&uInstance, Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    uInstance = 0;
}

} // namespace

void Va2Race::PlayMusic()
{
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    if (!pAudio || m_music.m_sPath.empty())
        return;
    StopMusic(m_uMusicChannel);
    if (m_uMusicStream != 0)
        pAudio->ReleaseStream(&m_uMusicStream);
    m_uMusicStream = pAudio->CreateStream(m_music.m_sPath.c_str());
    constexpr float kMusicMinDistance = 50.f;  // m
    constexpr float kMusicMaxDistance = 500.f; // m
    m_uMusicChannel =
        m_uMusicStream != 0 ? pAudio->PlayStream(m_uMusicStream, m_fMusicGain, kMusicMinDistance, kMusicMaxDistance) : 0;
    // Held until the first frame that is not paused: the level may still be behind a menu.
    if (m_uMusicChannel != 0) {
        pAudio->ControlStream(m_uMusicChannel, Audio::AUDIO_STREAM_PAUSE);
        m_bMusicPending = true;
    }
}

void Va2Race::PlayCountdownSound(int iIndex)
{
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    if (iIndex < 0 || iIndex > 1 || m_aiCountdownSounds[iIndex] == -1 || !pAudio)
        return;
    auto* pSounds = GameServices::GetComponent<GameServices::BankSound>(GetOwner());
    if (!pSounds)
        return;
    // One countdown sound at a time: a beep cuts the one before it.
    StopCountdownSound(m_uCountdownSoundHandle);
    const Audio::EventStartParams params;
    m_uCountdownSoundHandle = pSounds->Play(m_aiCountdownSounds[iIndex], nullptr, &params);
    if (m_uCountdownSoundHandle != 0)
        QMU_LOG(Core::LOG_INFO, 1, "Va2Race: countdown %s (%s)", iIndex == 0 ? "beep" : "start signal",
                pSounds->GetSoundPath(m_aiCountdownSounds[iIndex]).c_str());
}

int Va2Race::Stop(Game::GameContext& context)
{
    // Only the race that is current clears the link; another race's stop leaves it alone.
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
    if (context.IsComponentSkip())
        return 0;
    std::fill(std::begin(m_apRegisteredStats), std::end(m_apRegisteredStats), nullptr);
    StopMusic(m_uMusicChannel);
    StopCountdownSound(m_uCountdownSoundHandle);
    m_bMusicPending = false;
    return 0;
}

void Va2Race::ReplaceVehicleRaceStats(const Va2Vehicle* pVehicle, Va2VehicleRaceStats* pStats)
{
    if (!pVehicle || !pStats)
        return;
    for (int i = 0; i < kMaxVehicles; ++i) {
        if (m_apRegisteredStats[i] && m_apRegisteredStats[i]->GetVehicle() == pVehicle)
            m_apRegisteredStats[i] = pStats;
        if (m_apRankedStats[i] && m_apRankedStats[i]->GetVehicle() == pVehicle)
            m_apRankedStats[i] = pStats;
    }
}
