#include "game/race/QorRace.h"
#include "game/common/QorTypeCast.h"

#include "game/copilot/QorCopilotDrivingReaction.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/menu/race/QorPauseMenu.h"
#include "game/menu/race/QorPauseOptionsMenu.h"
#include "game/menu/race/QorReplayMenu.h"
#include "game/menu/race/QorSpectatorMenu.h"
#include "game/menu/race/QorStageInfoMenu.h"

#include <algorithm>
#include <cstdio>

#include "game/app/QorGameEngine.h"
#include "game/career/QorContractTeam.h"
#include "game/camera/QorScenaricCameraMgr.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceEndMusic.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/OpponentStageTimes.h"
#include "game/common/QorGameHelpers.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/world/QorStageClock.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorRace, "QorRace", Va2Race)

namespace {

QorReplayManager* Replay() { return QorReplayManager::s_pSingletonInstance; }
QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }

int GameMode()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces ? pRaces->GetGameMode() : QorGameMode::MODE_NONE;
}

// A weekly challenge scored in points rather than by its time.
bool IsPointsChallenge()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces && pRaces->GetGameMode() == QorGameMode::MODE_WEEKLY_CHALLENGE && !pRaces->m_CurrentEvent.m_bTimeAttack;
}

bool IsNetworkGame()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive();
}

// Hot-seat turns and spectated network races count neither as started nor as finished.
bool CountsInStatistics()
{
    const int eMode = GameMode();
    if (eMode == QorGameMode::MODE_HOTSEAT)
        return false;
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return eMode != QorGameMode::MODE_ONLINE || !pRaces || pRaces->IsLocalPlayerNotSpectator();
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

// A portal's pose: the actor's position and orientation, without its scale.
Math::Matrix34 PortalPose(const Va2PortalAction& portal)
{
    const Math::Matrix34 world = portal.GetOwner()->GetWorldTransform();
    return Math::Matrix34::FromQuaternion(world.ToQuaternion().Normalized(), world.translation);
}

// Puts the car at rest on the pose, which becomes the pose it respawns at.
void PutCarAt(Va2Vehicle& vehicle, const Math::Matrix34& pose)
{
    if (vehicle.m_pVehicleSDK)
        vehicle.m_pVehicleSDK->ResetDynamics();
    if (GameServices::Actor* pActor = vehicle.GetOwner())
        pActor->SetWorldTransform(pose);
    vehicle.m_vRespawnPosition = pose.translation;
    vehicle.m_qRespawnOrientation = pose.ToQuaternion().Normalized();
    vehicle.RespawnNow();
}

} // namespace

QorRace::QorRace(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2Race(owner, desc) {}

QorRace::~QorRace()
{
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver(); pAudio && m_uSlowMotionStream != 0)
        pAudio->ReleaseStream(&m_uSlowMotionStream); // its channel and end callback go with it
}

void QorRace::RebuildCheckPoints()
{
    // Only a race that holds just its start and end lines gets checkpoints laid out: one that
    // has some already keeps them, whoever placed them.
    Va2RacePath* pPath = ResolveRacePath();
    GameServices::Actor* pOwner = GetOwner();
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    if (!pPath || !pOwner || !pFactory || pPath->m_checkPoints.size() != 2 || pOwner->GetChildren().size() != 2)
        return;
    const Va2MultiPath* pRoute = GameServices::GetComponent<Va2MultiPath>(pPath->m_paths.GetEntity());
    const Va2MultiPathSection* pSection = pRoute ? pRoute->GetSection(0) : nullptr;
    const GameServices::CatmullSpline* pSpline =
        pSection && pSection->GetPath() ? pSection->GetPath()->GetSpline() : nullptr;
    GameServices::Actor* pStartActor = pPath->m_checkPoints[0].GetEntity();
    GameServices::Actor* pEndActor = pPath->m_checkPoints[1].GetEntity();
    Va2PortalAction* pStart = GameServices::GetComponent<Va2PortalAction>(pStartActor);
    Va2PortalAction* pEnd = GameServices::GetComponent<Va2PortalAction>(pEndActor);
    if (!pSpline || !pStart || !pEnd)
        return;
    const int iCount = std::max(0, m_iNbCheckPoints);
    pStart->m_iID = -1;
    pEnd->m_iID = iCount;
    const float fStart = pSpline->GetPositionOnSpline(pStartActor->GetPos()).fDistance;
    const float fEnd = pSpline->GetPositionOnSpline(pEndActor->GetPos()).fDistance;
    const StringId endName = pPath->m_checkPoints[1].GetEntityName();
    pPath->m_checkPoints.Resize(static_cast<size_t>(iCount) + 2);
    for (int j = 0; j < iCount; ++j) {
        char acName[32];
        std::snprintf(acName, sizeof(acName), "CP_%d", j);
        GameServices::Actor* pActor =
            pFactory->CreateActorFromArchetype(StringId(kCheckPointArchetype), StringId(acName), pOwner);
        Va2PortalAction* pPortal = GameServices::GetComponent<Va2PortalAction>(pActor);
        if (!pPortal) {
            QMU_LOG(Core::LOG_ERROR, 0, "QorRace::RebuildCheckPoints : %s: no checkpoint archetype",
                    kCheckPointArchetype);
            if (pActor)
                pFactory->DestroyActor(pActor);
            pPath->m_checkPoints[static_cast<size_t>(j) + 1].SetEntityName(StringId());
            continue;
        }
        pPath->m_checkPoints[static_cast<size_t>(j) + 1].SetEntityName(pActor->GetName());
        pPortal->m_iID = j;
        pPortal->m_race.SetEntityName(pOwner->GetName());
        // evenly between the two lines, facing back down the road like the lines themselves
        const float d = fStart + (fEnd - fStart) * static_cast<float>(j + 1) / static_cast<float>(iCount + 1);
        Math::Vector3 position, direction, up;
        pSpline->GetPosDirAtDistance(d, position, direction, &up);
        const Math::Vector3 back =
            direction.LengthSquared() > 0.f ? -direction.Normalized() : Math::Vector3{0.f, -1.f, 0.f};
        const Math::Vector3 zAxis{0.f, 0.f, 1.f};
        const Math::Vector3 xAxis = back.Cross(up.LengthSquared() > 0.f ? up.Normalized() : zAxis);
        const Math::Vector3 yAxis = zAxis.Cross(xAxis);
        const Math::Matrix34 old = pActor->GetWorldTransform();
        auto scaled = [](const Math::Vector3& axis, const Math::Vector3& kept) {
            const float fLength = axis.Length();
            return fLength > 0.f ? axis * (kept.Length() / fLength) : axis;
        };
        Math::Matrix34 world;
        world.xAxis = scaled(xAxis, old.xAxis);
        world.yAxis = scaled(yAxis, old.yAxis);
        world.zAxis = zAxis * old.zAxis.Length();
        world.translation = position;
        pActor->SetWorldTransform(world);
    }
    pPath->m_checkPoints[static_cast<size_t>(iCount) + 1].SetEntityName(endName);
}

void QorRace::RegisterMembers()
{
    Core::MemberTable<QorRace> t;
    if (!t.IsNew())
        return;
    t.Field("Reverse Respawn Enable ", &QorRace::m_bReverseRespawnEnable);
    t.Field("Distance Respawn Enable ", &QorRace::m_bDistanceRespawnEnable);
    t.Field("Reverse Angle (radians)", &QorRace::m_fReverseAngle);
    t.Field("Reverse Time Before Display", &QorRace::m_fReverseTimeBeforeDisplay);
    t.Field("Reverse Time Before Respawn", &QorRace::m_fReverseTimeBeforeRespawn);
    t.Field("Spline Square Distance Respawn", &QorRace::m_fSplineSquareDistanceRespawn);
    t.Callback("Generate Checkpoints", &QorRace::RebuildCheckPoints, 0x10);
}

int QorRace::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iStatus = Va2Race::PostObjectInit(desc))
        return iStatus;
    m_fReverseTimeBeforeRespawn = kReverseTimeBeforeRespawn;
    // The cars' statistics keep the game's own wrong-way angle (3/4 pi): the level's angle
    // property is stored only, so a car sliding across the road is never flagged reversed.
    if (const int iStatus = CreateMenus())
        return iStatus;
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver(); pAudio && m_uSlowMotionStream == 0)
        m_uSlowMotionStream = pAudio->CreateStream(kSlowMotionMusic);
    m_pEndMusic = std::make_unique<QorRaceEndMusic>();
    return 0;
}

int QorRace::Start(Game::GameContext& context)
{
    // before the cars start: they take their headlight beam level from this clock
    if (const QorRaceManager* pRaces = Races(); pRaces && !context.IsComponentSkip())
        QorStageClock::SetLevelClock(pRaces->m_TimeOfDay, pRaces->m_Weather);
    return Va2Race::Start(context);
}

int QorRace::Stop(Game::GameContext& context)
{
    StopRaceSounds();
    return Va2Race::Stop(context);
}

void QorRace::StopRaceSounds()
{
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver()) {
        if (m_uSlowMotionChannel != 0 && pAudio->IsStreamPlaying(m_uSlowMotionChannel)) {
            pAudio->ControlStream(m_uSlowMotionChannel, Audio::AUDIO_STREAM_FADE_OUT);
            pAudio->ControlStream(m_uSlowMotionChannel, Audio::AUDIO_STREAM_STOP);
        }
        if (m_iPreviousState == STATE_FINISHED)
            for (size_t i = 0; i < m_afSavedBusVolumes.size(); ++i)
                pAudio->SetBusVolume(kFadedBuses[i], m_afSavedBusVolumes[i]);
    }
    m_uSlowMotionChannel = 0;
    if (m_pEndMusic)
        m_pEndMusic->Stop();
}

void QorRace::SaveBusVolumes()
{
    m_fSlowMotionElapsed = 0.f;
    if (const Audio::IAudioDriver* pAudio = Audio::GetAudioDriver())
        for (size_t i = 0; i < m_afSavedBusVolumes.size(); ++i)
            m_afSavedBusVolumes[i] = pAudio->GetBusVolume(kFadedBuses[i]);
}

void QorRace::FadeBusVolumes(float fSeconds)
{
    m_fSlowMotionElapsed += fSeconds;
    const float fFactor = std::max(2.f - m_fSlowMotionElapsed, 0.f) * 0.5f;
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver())
        for (size_t i = 0; i < m_afSavedBusVolumes.size(); ++i)
            pAudio->SetBusVolume(kFadedBuses[i], m_afSavedBusVolumes[i] * fFactor);
}

int QorRace::CreateMenus()
{
    m_pEndStageMenu = std::make_unique<QorEndStageMenu>();
    if (const int iStatus = m_pEndStageMenu->PreloadResources())
        return iStatus;
    m_pPauseOptionsMenu = std::make_unique<QorPauseOptionsMenu>();
    if (const int iStatus = m_pPauseOptionsMenu->Create())
        return iStatus;
    m_pPauseMenu = std::make_unique<QorPauseMenu>();
    m_pPauseMenu->m_pOptionsMenu = m_pPauseOptionsMenu.get();
    if (const int iStatus = m_pPauseMenu->Create())
        return iStatus;
    m_pStageInfoMenu = std::make_unique<QorStageInfoMenu>();
    m_pStageInfoMenu->m_pOptionsMenu = m_pPauseOptionsMenu.get();
    if (const int iStatus = m_pStageInfoMenu->Create())
        return iStatus;
    m_pReplayMenu = std::make_unique<QorReplayMenu>();
    // the names scripts and the run log know the screens by
    m_pEndStageMenu->SetName("EndStage");
    m_pPauseOptionsMenu->SetName("PauseOptions");
    m_pPauseMenu->SetName("Pause");
    m_pStageInfoMenu->SetName("StageInfo");
    m_pReplayMenu->SetName("Replay");
    // the pause input opens the race's pause menu
    QMUGuiManager::GetInstance()->SetPauseMenu(m_pPauseMenu.get());
    m_pSpectatorMenu = std::make_unique<QorSpectatorMenu>();
    m_pSpectatorMenu->SetName("Spectator");
    if (const int iStatus = m_pSpectatorMenu->Init())
        return iStatus;
    return m_pReplayMenu->Init();
}

QorVehicleRaceStats* QorRace::GetLocalPlayerRaceStats() const
{
    int iSlot = 0;
    if (GameMode() == QorGameMode::MODE_ONLINE)
        iSlot = static_cast<int>(QorRaceManager::s_pSingletonInstance->m_iCurrentPlayer);
    return QorTypeCast<QorVehicleRaceStats>(GetRegisteredStats(iSlot));
}

int QorRace::Manage(Game::GameContext& context)
{
    if (!context.IsComponentSkip())
        if (const int iStatus = ManageWatchReplay())
            return iStatus;
    if (const int iStatus = Va2Race::Manage(context))
        return iStatus;
    if (context.IsComponentSkip())
        return 0;
    if (m_iState != m_iPreviousState)
        OnEnterState(m_iState);
    ManageState(m_iState);
    m_iPreviousState = m_iState;
    return 0;
}

void QorRace::GiveStartLineWear()
{
    // A career car starts each try of a stage as it ended the last stage, with what the
    // service park mended (breakable parts, body, dirt, wear); every other car starts each
    // try as it started the first, new (a quick stage has no garage, and a restart gives
    // back the car the stage began with).
    QorCareerCarState* pCareerCar = QorGetCareerCarState();
    const QorVehicleRaceStats* pLocal = GetLocalPlayerRaceStats();
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
        GameServices::Actor* pCar = pStats ? pStats->GetOwner() : nullptr;
        if (!pCar)
            continue;
        if (pCareerCar && pStats == pLocal) {
            pCareerCar->ApplyToVehicle(pCar);
            pCareerCar->BackupPartDamages();
        }
        else if (QorWearAndTearManager* pWear = GameServices::GetComponent<QorWearAndTearManager>(pCar))
            pWear->RenewParts();
    }
}

void QorRace::OnEnterState(int iState)
{
    QorReplayManager* pReplay = Replay();
    switch (iState) {
    case STATE_PRESTART:
        EnterPreStart();
        break;
    case STATE_COUNTDOWN:
        if (m_pStageInfoMenu)
            m_pStageInfoMenu->Dismiss();
        SetHumanControlsEnabled(true);
        HideExhaustFlames();
        SetHandbrake(1.f); // the car waits for the green light held
        // the player's chosen view of the followed car comes back with the chase camera
        if (const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
            if (auto* pCar = dynamic_cast<QorVehicle*>(pCameras->GetTargetVehicle()))
                pCar->RestoreCameraView();
        break;
    case STATE_RACING:
        // friends see the player racing from the green light on (the results set it back)
        if (QorProfile* pProfile = QorProfile::Get())
            pProfile->RefreshRacePresence(GameMode());
        if (CountsInStatistics() && g_pQorGameEngine)
            g_pQorGameEngine->GetPlayerStats().AddRaceStarted();
        // the countdown kept the pause menu shut; the race may be paused from now on
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance()) {
            pGui->SetBlockInGameMenu(false);
            pGui->CloseCurrentMenu();
            // a spectator watches the race through its own screen
            if (m_pSpectatorMenu && Races() && !Races()->IsLocalPlayerNotSpectator())
                pGui->OpenMenu(m_pSpectatorMenu.get());
        }
        SetHumanControlsEnabled(true);
        SetHandbrake(0.f);
        for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
            const Va2Vehicle* pVehicle = VehicleOf(pStats);
            if (pVehicle && pVehicle->GetControl().GetIntValue() == Va2ControlKind::Human &&
                GameServices::GetComponent<Va2HumanController>(pVehicle->GetOwner())) {
                m_mStartPose = pVehicle->GetOwner()->GetWorldTransform();
                break;
            }
        }
        if (pReplay && !IsNetworkGame()) {
            if (pReplay->GetState() == QorReplayManager::STATE_IDLE)
                pReplay->StartRecord();
            if (pReplay->GetGhostLength() > 0.f)
                pReplay->StartGhostPlayback();
        }
        break;
    case STATE_FINISHED:
        if (pReplay && !IsNetworkGame() && pReplay->GetState() == QorReplayManager::STATE_RECORD)
            pReplay->StopRecord();
        // back from a watched replay the finish was counted and filmed already
        if (!(pReplay && pReplay->IsReplayEnded()))
            EnterEndCamera();
        if (!(pReplay && pReplay->IsReplayEnded()) && CountsInStatistics())
            if (const QorRacePlayer* pPlayer = Races() ? Races()->GetCurrentRacePlayer() : nullptr;
                pPlayer && pPlayer->m_bHasResult && g_pQorGameEngine)
                g_pQorGameEngine->GetPlayerStats().AddRaceFinished();
        SaveBusVolumes();
        break;
    case STATE_REPLAY:
        // the replay director films the replay when the level has one
        if (Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
            if (!(QorScenaricCameraMgr::s_pSingletonInstance && pReplay && pReplay->IsReplaying()))
                pCameras->SetCurrentMode(Va2CameraModeMgr::MODE_CHASE);
        break;
    default:
        break;
    }
}

void QorRace::ManageState(int iState)
{
    switch (iState) {
    case STATE_NONE:
    case STATE_PRESTART:
    case STATE_REPLAY:
        SetHumanControlsEnabled(false);
        break;
    case STATE_RACING:
        SetHumanControlsEnabled(true);
        HandleRespawnRequests();
        if (QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats(); pStats && IsPointsChallenge())
            pStats->UpdateWeeklyScore(QMUGameContext::GetTime());
        break;
    case STATE_FINISHED:
        SetHumanControlsEnabled(false);
        FadeBusVolumes(QMUGameContext::GetTime()); // the race's sounds fade out over 2 s
        break;
    default:
        break;
    }
}

void QorRace::StartCountdown()
{
    // A start asked for before the race's first frame on the start line: that line's entry
    // (cars at rest, checkpoint memory, ghost) happens first, as it would have that frame.
    if (m_iState == STATE_PRESTART && m_iPreviousState != STATE_PRESTART) {
        OnEnterState(STATE_PRESTART);
        m_iPreviousState = STATE_PRESTART;
    }
    ++m_iTries;
    Va2Race::StartCountdown();
}

bool QorRace::Reset()
{
    StopRaceSounds();
    StopMovingCars();
    m_bCountdownRunning = false; // a restart counts down again from the HUD's start
    const bool bResult = Va2Race::Reset();
    HideExhaustFlames();
    if (QorReplayManager* pReplay = Replay())
        if (pReplay->OnLevelReady(Game::GameContext::s_pInstance) != 0)
            QMU_LOG(Core::LOG_ERROR, 0, "Could not restart the replay manager");
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats)
        if (Va2Vehicle* pVehicle = VehicleOf(pStats)) {
            pVehicle->m_fWrongWayTime = -1.f;
            // the co-driver starts the new run calm, and calls the notes again from the start:
            // the look-ahead box, which never moves back by itself, follows the car back
            if (auto* pReaction = GameServices::GetComponent<QorCopilotDrivingReaction>(pVehicle->GetOwner()))
                pReaction->Reset();
            if (auto* pCar = dynamic_cast<QorVehicle*>(pVehicle))
                pCar->m_paceNotesBox.Restart();
        }
    m_iCheckpointRestarts = 0;
    if (QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance) {
        // the run about to start is the weekly try the event server registered, if it was one:
        // its end is reported with its score (a restart makes it a warm-up afterwards)
        const bool bWeeklyTry = pRaces->m_bWeeklyTry;
        pRaces->ResetWeeklyEndRaceState();
        pRaces->m_bWeeklyTry = bWeeklyTry;
        // the ghost wears the colour of the player it stands for (it changes when beaten)
        if (pRaces->m_pGhostCar && pRaces->m_pGhostCar->m_pShaders) {
            const Math::Color color = GetPlayerColor(pRaces->m_iGhostPlayerIndex);
            pRaces->m_pGhostCar->m_pShaders->SetColor(Math::Vector3(color.r, color.g, color.b));
        }
    }
    return bResult;
}

void QorRace::SetCarsStopped(bool bStopped, bool)
{
    constexpr int kNeutralGear = 1;
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
        Va2Vehicle* pVehicle = VehicleOf(pStats);
        if (!pVehicle)
            continue;
        // the player's finish ends the race for the player alone: AI opponents drive on to the line
        if (bStopped && m_iState == STATE_FINISHED && pVehicle->GetControl().GetIntValue() == Va2ControlKind::AI &&
            Races() && !Races()->IsPlayersCar(pVehicle))
            continue;
        auto* pCar = dynamic_cast<QorVehicle*>(pVehicle);
        if (pCar)
            pCar->m_bStopped = bStopped;
        VA2VehicleSDK* pSDK = pVehicle->m_pVehicleSDK;
        if (!pSDK || !pSDK->m_pVehicle)
            continue;
        Vehicle::PxVehicleDriveDynData& drive = pSDK->m_pVehicle->mDriveDynData;
        // held in neutral: a held car's engine may rev without pulling it over the line
        const bool bAutomatic = !bStopped && !(pCar && pCar->m_bSequentialShift);
        drive.setUseAutoGears(bAutomatic);
        if (bStopped || bAutomatic)
            drive.forceGearChange(kNeutralGear);
    }
}

void QorRace::SetHumanControlsEnabled(bool bEnabled)
{
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
        const Va2Vehicle* pVehicle = VehicleOf(pStats);
        Va2HumanController* pController =
            pVehicle ? GameServices::GetComponent<Va2HumanController>(pVehicle->GetOwner()) : nullptr;
        if (pController && pController->IsControlEnabled() != bEnabled) {
            pController->ResetInputs();
            pController->SetControlEnabled(bEnabled);
        }
    }
}

void QorRace::StopMovingCars()
{
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats)
        if (Va2Vehicle* pVehicle = VehicleOf(pStats); pVehicle && pVehicle->m_pVehicleSDK)
            if (pVehicle->m_pVehicleSDK->GetForwardSpeed() != 0.f)
                pVehicle->m_pVehicleSDK->ResetDynamics();
}

void QorRace::HandleRespawnRequests()
{
    if (!m_bReverseRespawnEnable && !m_bDistanceRespawnEnable)
        return;
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
        auto* pVehicle = QorTypeCast<QorVehicle>(VehicleOf(pStats));
        if (!pVehicle || !pVehicle->m_bRespawnRequest ||
            pVehicle->GetControl().GetIntValue() == Va2ControlKind::Network)
            continue;
        // Before the start line there is no checkpoint yet: the grid is the reference.
        const bool bHasReference = pStats->m_iLapsCounted > 0
                                       ? (m_pRacePath && m_pRacePath->GetCheckPoint(pStats->m_iNbCheckPointValidated))
                                       : GetStartPosition(0) != nullptr;
        if (!bHasReference)
            continue;
        if (pVehicle->m_pVehicleSDK)
            pVehicle->m_pVehicleSDK->ResetDynamics();
        pVehicle->Respawn();
    }
}

void QorRace::OnCheckPointValidated()
{
    const QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    if (!m_pCheckpointCarState)
        m_pCheckpointCarState = std::make_unique<QorCareerCarState>();
    m_pCheckpointCarState->CaptureFromVehicle(GetLocalCarActor());
    m_iSavedStepCounter = m_iStepCounter;
    m_iSavedPenalty = pStats ? pStats->m_iPenalty : 0;
    if (QorReplayManager* pReplay = Replay())
        pReplay->SaveCheckpointState();
}

void QorRace::RespawnToCheckPoint(int iVehicleIndex, int iListIndex)
{
    Va2Vehicle* pVehicle = VehicleOf(GetRegisteredStats(iVehicleIndex));
    const Va2PortalAction* pPortal =
        m_pRacePath && iListIndex >= 0 ? m_pRacePath->GetCheckPoint(static_cast<size_t>(iListIndex)) : nullptr;
    if (!pVehicle || !pPortal)
        return;
    PutCarAt(*pVehicle, PortalPose(*pPortal));
}

int QorRace::GetParLevel() const { return GetProfileParLevel(); }

bool QorRace::CanRestartFromCheckpoint() const
{
    const QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    const int eMode = GameMode();
    if (!pStats || eMode == QorGameMode::MODE_WEEKLY_CHALLENGE || eMode == QorGameMode::MODE_ONLINE ||
        pStats->IsFinished())
        return false;
    switch (GetParLevel()) {
    case QorParLevel::EASY:
        return true;
    case QorParLevel::MEDIUM:
        return m_iCheckpointRestarts < kMediumCheckpointRestarts;
    case QorParLevel::HARD:
        return m_iCheckpointRestarts < kHardCheckpointRestarts;
    default:
        return false;
    }
}

int QorRace::GetRemainingRestarts() const
{
    const int eMode = GameMode();
    if (!GetLocalPlayerRaceStats() || eMode == QorGameMode::MODE_WEEKLY_CHALLENGE || eMode == QorGameMode::MODE_ONLINE)
        return 0;
    switch (GetParLevel()) {
    case QorParLevel::EASY:
        return -1;
    case QorParLevel::MEDIUM:
        return kMediumCheckpointRestarts - m_iCheckpointRestarts;
    case QorParLevel::HARD:
        return kHardCheckpointRestarts - m_iCheckpointRestarts;
    default:
        return 0;
    }
}

void QorRace::RestartFromCheckpoint()
{
    QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    if (!pStats)
        return;
    // the car comes back as it was at the checkpoint, without the damage taken since
    if (m_pCheckpointCarState)
        m_pCheckpointCarState->ApplyToVehicle(pStats->GetOwner());
    if (!pStats->IsFinished())
        pStats->SetPenaltyTime(m_iSavedPenalty, IsNetworkGame());
    QorHUD::UpdatePenaltyDisplay();
    const int v = pStats->m_iNbCheckPointValidated;
    int k = 0;
    if (v < pStats->m_iCheckPointCount) {
        k = v;
        m_iRaceTime = v > 0 && v - 1 < Va2VehicleRaceStats::kMaxCheckPoints ? pStats->m_aiCheckPointSplits[v - 1] : 0;
    }
    ++m_iCheckpointRestarts;
    ++pStats->m_iRestartCount;
    m_iStepCounter = m_iSavedStepCounter;
    JumpToCheckpoint(k);
    QorHUD::CheckCriticalDamage(nullptr); // the car came back as it was at the checkpoint
    if (QorReplayManager* pReplay = Replay())
        pReplay->RewindToCheckpoint();
}

void QorRace::JumpToCheckpoint(int iListIndex)
{
    Va2VehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    if (iListIndex <= 0) {
        QMU_LOG(Core::LOG_INFO, 1, "QorRace::Manage : StartLine");
        TeleportHumanCar(m_mStartPose);
        OnStartLineCrossed(pStats, false, m_iRaceTime);
        return;
    }
    const Va2PortalAction* pPortal = m_pRacePath ? m_pRacePath->GetCheckPoint(static_cast<size_t>(iListIndex)) : nullptr;
    if (!pPortal)
        return;
    QMU_LOG(Core::LOG_INFO, 1, "QorRace::Manage : %s %d", pPortal->m_type.GetName(), pPortal->GetPortalId());
    m_mCheckpointJumpPose = PortalPose(*pPortal);
    TeleportHumanCar(m_mCheckpointJumpPose);
    switch (pPortal->GetPortalType()) {
    case Va2PortalType::StartLine:
        OnStartLineCrossed(pStats, false, m_iRaceTime);
        break;
    case Va2PortalType::EndLine:
        OnEndLineCrossed(pStats, pPortal->GetPortalId(), m_iRaceTime);
        break;
    default:
        OnCheckPointCrossed(pStats, pPortal->GetPortalId(), m_iRaceTime);
        break;
    }
}

void QorRace::TeleportHumanCar(const Math::Matrix34& pose)
{
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
        Va2Vehicle* pVehicle = VehicleOf(pStats);
        if (pVehicle && GameServices::GetComponent<Va2HumanController>(pVehicle->GetOwner())) {
            PutCarAt(*pVehicle, pose);
            return;
        }
    }
}

void QorRace::LoadDebugGhost()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    QorReplayManager* pReplay = Replay();
    if (!pRaces || !pRaces->m_pGhostCar || pRaces->m_sDebugGhostFile.empty() || !pReplay)
        return;
    // a ghost file that cannot be read, or whose run does not fit this stage, leaves the run
    // without a ghost, logged by the loader
    pReplay->SetStageArea(GetGhostStageArea());
    pReplay->LoadGhostFile(pRaces->m_sDebugGhostFile);
    pReplay->SetStageArea(QorStageArea());
}

void QorRace::OpenRankingBoard()
{
    auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    if (!pHud || !pGui)
        return;
    QorHUDRanking& board = pHud->GetRanking();
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    board.ClearBindings();
    if (GameMode() == QorGameMode::MODE_ONLINE) {
        board.BindInput(kInputLeaveOnline, QorMakeMemberCallback(this, &QorRace::AskLeaveOnline),
                        pLocale->GetString16("MENU_LOBBY_LEAVE_ONLINE"));
    } else {
        board.BindValidate(QorMakeMemberCallback(this, &QorRace::HotSeatContinue), pLocale->GetString16("GUI_CONTINUE"));
        if (CanRestart())
            board.BindSecondary(QorMakeMemberCallback(this, &QorRace::Generic_Restart), pLocale->GetString16("GUI_RESTART"));
        if (CanShowReplay())
            board.BindInput(kInputReplayMode, QorMakeMemberCallback(this, &QorRace::Generic_Replay),
                            pLocale->GetString16("MENU_AFTERRACE_REPLAYMODE"));
    }
    pGui->OpenMenu(&board);
}

void QorRace::AskLeaveOnline()
{
    struct Leave : CallbackBase {
        int Invoke() override
        {
            // the session is left on the way: the others do not wait for this player
            if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
                pEngine->ReturnMainNetwork();
            return 0;
        }
    };
    Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("PromptReturnMain"), CallbackPtr(new Leave()));
}
