// The race on its start line: the pre-start of each run (fade in, cars held and repaired,
// flames out, the car's state remembered) and the watch-replay mode that plays a downloaded
// ghost instead of a race.
#include "game/race/QorRace.h"

#include <cmath>

#include "game/app/QorGameEngine.h"
#include "game/career/QorContractTeam.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/race/QorStageInfoMenu.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleMuzzle.h"
#include "game/world/QorTunnel.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/math/CatmullSpline.h"
#include "platform/gui/QMUFadeToColor.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/object/Actor.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

using namespace Brenmor;

namespace {

Va2Vehicle* VehicleOf(const Va2VehicleRaceStats* pStats)
{
    return pStats ? GameServices::GetComponent<Va2Vehicle>(pStats->GetOwner()) : nullptr;
}

} // namespace

void QorRace::CollectVehicleMuzzles(GameServices::Actor& actor, std::vector<QorVehicleMuzzle*>& muzzles)
{
    for (GameServices::Actor* pChild : actor.GetChildren()) {
        if (!pChild)
            continue;
        if (QorVehicleMuzzle* pMuzzle = GameServices::GetComponent<QorVehicleMuzzle>(pChild))
            muzzles.push_back(pMuzzle);
        CollectVehicleMuzzles(*pChild, muzzles);
    }
}

void QorRace::HideExhaustFlames()
{
    std::vector<QorVehicleMuzzle*> muzzles;
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats)
        if (GameServices::Actor* pCar = pStats ? pStats->GetOwner() : nullptr)
            CollectVehicleMuzzles(*pCar, muzzles);
    for (QorVehicleMuzzle* pMuzzle : muzzles) {
        if (!pMuzzle->m_pFlameMesh && !pMuzzle->GetFlameNode())
            continue; // a muzzle that never started has no flame to show
        pMuzzle->m_fFlashTimer = 0.f;
        pMuzzle->m_iPendingFlashes = 0; // a burst cut short must not light up on the line
        pMuzzle->SwitchOff();
    }
}

void QorRace::SetHandbrake(float fPull)
{
    // held on the line (1) until the green light lets every car go (0): a car whose driver
    // never touches the handbrake (an AI driver, a car placed by hand) must not roll off pulled
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats)
        if (const Va2Vehicle* pVehicle = VehicleOf(pStats); pVehicle && pVehicle->m_pVehicleSDK)
            if (Vehicle::PxVehicleDrive4W* pDrive = pVehicle->m_pVehicleSDK->m_pVehicle)
                pDrive->mDriveDynData.setAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE, fPull);
}

void QorRace::RepairCars()
{
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats) {
        GameServices::Actor* pCar = pStats ? pStats->GetOwner() : nullptr;
        if (!pCar)
            continue;
        if (auto* pVehicle = GameServices::GetComponent<QorVehicle>(pCar))
            pVehicle->m_fDamageRatio = 0.f;
        // an intact car is left alone: rebuilding parts that never broke re-places their
        // bodies on the car, which jolts it and its next moves
        auto* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(pCar);
        if (pBreakables && !pBreakables->IsIntact()) {
            pBreakables->RepairAllParts();
            pBreakables->UpdateSideLifeRatios();
        }
    }
}

GameServices::Actor* QorRace::GetLocalCarActor() const
{
    const QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    return pStats ? pStats->GetOwner() : nullptr;
}

QorStageArea QorRace::GetGhostStageArea() const
{
    QorStageArea area;
    if (const Va2MultiPath* pRoute = FindFirstVa2MultiPath())
        for (int i = 0; i < pRoute->GetSectionCount(); ++i) {
            const Va2MultiPathSection* pSection = pRoute->GetSection(i);
            const Va2FastPath* pPath = pSection ? pSection->GetPath() : nullptr;
            const GameServices::CatmullSpline* pSpline = pPath ? pPath->GetSpline() : nullptr;
            for (int k = 0; pSpline && k < pSpline->GetCpCount(); ++k)
                area.Add(pSpline->GetCP(k));
        }
    if (const GameServices::Actor* pCar = GetLocalCarActor())
        area.SetStart(pCar->GetPos());
    return area;
}

void QorRace::LoadDownloadedGhost()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    if (!pRaces || !pRaces->m_pGhostCar || !pRaces->m_bLeaderboardGhostReady || pRaces->m_bWeeklyEventGhost ||
        !pBoards || !pReplay)
        return;
    const QorGhostData& ghost = pBoards->GetDownloadedGhost();
    QorGhostHeader header;
    int iStatus = 0x10000; // a race against a ghost that is no longer held runs without it too
    if (pBoards->HasGhostData()) {
        // the ghost's whole run is checked against this stage once, here: a run of another stage
        // or with positions no car could reach does not drive the ghost car
        pReplay->SetStageArea(GetGhostStageArea());
        // an older ghost holds only the car's path: it becomes the ghost car's track point by point
        iStatus = ghost.IsLegacyFormat() ? ghost.LoadLegacyAsGhost(*pReplay) : ghost.LoadAsGhost(*pReplay, header);
        pReplay->SetStageArea(QorStageArea());
    }
    if (iStatus != 0) {
        // refused before the start: the race runs without the ghost car, and no time of the
        // ghost (it would read 0 and rank first) enters the results
        QMU_LOG(Core::LOG_INFO, 0, "QorRace: the downloaded ghost cannot be raced (%d); the race runs without it",
                iStatus);
        pRaces->DropGhostCar();
        pBoards->ClearDownloadedGhost();
        // told over the stage card, which takes its inputs back once the prompt is answered
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(QorLeaderBoardHandler::kGhostRefusedBox));
        return;
    }
    // the results set the run against the ghost's time on its board (its own clock, checked
    // when loaded, when the row's time is unknown)
    const float fOwnClock = ghost.GetGhostTime(); // ms
    pBoards->m_iGhostTime = pBoards->m_iDownloadedGhostScore > 0 ? pBoards->m_iDownloadedGhostScore
                                                                 : static_cast<int>(fOwnClock + 0.5f);
    QMU_LOG(Core::LOG_INFO, 1, "QorRace: the downloaded ghost drives the ghost car (%d ms)", pBoards->m_iGhostTime);
}

void QorRace::EnterPreStart()
{
    if (m_pStageInfoMenu)
        QMUGuiManager::GetInstance()->OpenMenu(m_pStageInfoMenu.get());
    const float fFade = g_pQorGameEngine ? g_pQorGameEngine->m_fFadeStartRace : 0.f;
    const float fBlack = g_pQorGameEngine ? g_pQorGameEngine->m_fBlackFadeStartRace : 0.f;
    QMUFadeToColor::Activate(QMUFadeToColor::FADE_FROM_COLOR, fFade, fBlack, Math::Color(0.f, 0.f, 0.f), 0, true);
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
        pStats && pRaces && pRaces->GetGameMode() == QorGameMode::MODE_WEEKLY_CHALLENGE &&
        !pRaces->m_CurrentEvent.m_bTimeAttack)
        pStats->StartWeeklyScore(pRaces->m_CurrentEvent.m_iInitialScore);
    SetHumanControlsEnabled(false);
    HideExhaustFlames();
    StopMovingCars();
    RepairCars();
    SetHandbrake(1.f);
    // the wear the car starts with (a career's, or new parts) before it is remembered
    GiveStartLineWear();
    GameServices::Actor* pLocalCar = GetLocalCarActor();
    if (!m_pStartCarState)
        m_pStartCarState = std::make_unique<QorCareerCarState>();
    m_pStartCarState->CaptureFromVehicle(pLocalCar);
    OnCheckPointValidated(); // a restart before the first checkpoint goes back to the start
    LoadDebugGhost();
    LoadDownloadedGhost();
    int iCars = 0;
    for (const Va2VehicleRaceStats* pStats : m_apRegisteredStats)
        iCars += VehicleOf(pStats) ? 1 : 0;
    QMU_LOG(Core::LOG_INFO, 1,
            "QorRace: start line: fade from black over %.2f s after %.2f s of black, %d car(s) held with the "
            "handbrake on, repaired, exhaust flames hidden",
            fFade, fBlack, iCars);
}

int QorRace::ManageWatchReplay()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    // (a ghost no longer held is refused below like a damaged one)
    if (!pRaces || !pRaces->m_bWeeklyEventGhost || pRaces->m_bWatchReplayStarted || !pBoards || !pReplay)
        return 0;
    // tried once: a ghost that cannot be played is reported, not tried again every frame
    pRaces->m_bWatchReplayStarted = true;
    QorGhostHeader header;
    pReplay->SetStageArea(GetGhostStageArea());
    int iStatus = pBoards->GetDownloadedGhost().LoadAsReplay(*pReplay, header);
    pReplay->SetStageArea(QorStageArea());
    if (iStatus == 0) {
        QMU_LOG(Core::LOG_INFO, 1, "QorRace: watching the downloaded ghost's run as a replay");
        if ((iStatus = Generic_Replay()) == 0)
            return 0;
    }
    // the reader logged why; the player is not left on the stage card with nothing to watch:
    // back to the screen the watch was started from (the handler's note names it), which
    // tells him the ghost was refused
    QMU_LOG(Core::LOG_INFO, 0, "QorRace: the downloaded ghost cannot be watched (%d); back to the menus", iStatus);
    pBoards->ClearDownloadedGhost();
    pBoards->NoteRefusedGhost();
    if (pBoards->GetRefusedGhostOrigin() == QorLeaderBoardHandler::WatchOrigin::Leaderboards)
        pRaces->m_bFromLeaderboard = true; // the front end opens the board of this stage again
    if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
        pEngine->LoadMainLevel();
    return 0;
}
