// The end of a stage and what follows it: what the player achieved is kept (the result in the
// race player entry, the best score and the progress in the profile, the leaderboard score and
// the ghost), the race-end analytics event is posted, the results of the game mode open, and
// the actions after the race run (replay, restart, continue).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorContractTeam.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/hud/QorHUD.h"
#include "game/hud/QorHUDRanking.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/menu/race/QorReplayMenu.h"
#include "game/online/QorAnalytics.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"

#include "game/enums/QorVehicleEnums.h"
#include "game/common/QorMemberCallback.h"
#include "game/race/QorRaceEndMusic.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/MathHelpers.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/online/SteamWrapper.h"
#include "game/camera/QorScenaricCameraMgr.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

// The stage's driving wears the player's car; the career keeps the car as it ends the stage
// (broken parts, body, dirt and wear) for its next stage and the service park.
void ApplyStageWear(GameServices::Actor* pCar)
{
    if (QorWearAndTearManager* pWear = pCar ? GameServices::GetComponent<QorWearAndTearManager>(pCar) : nullptr)
        pWear->ApplyEndRaceWear();
    if (QorCareerCarState* pCareerCar = pCar ? QorGetCareerCarState() : nullptr) {
        pCareerCar->CaptureFromVehicle(pCar);
        pCareerCar->UpdatePartDamages();
    }
}

constexpr int kEndCameraMode = 1;
constexpr int kProgressSpecials = 5;     // specials 0..4 of a rally are marked in the progress
constexpr int kTyreAchievement = 30;     // a stage finished on tyres the special does not allow
constexpr int kOnlineWinAchievement = 36;
constexpr int kHotSeatAchievement = 37;  // every hot-seat player finished
constexpr int kJuniorCategory = 2;       // JQOR cars choose no tyres
constexpr const char* kBuildText = "QOR5 PC"; // the build a ghost was driven with

QorReplayManager* Replay() { return QorReplayManager::s_pSingletonInstance; }
QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }

int GameMode()
{
    const QorRaceManager* pRaces = Races();
    return pRaces ? pRaces->GetGameMode() : QorGameMode::MODE_NONE;
}

Game::NetworkManager* Network()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    return pEngine ? pEngine->GetNetworkManager() : nullptr;
}

bool IsNetworkGame()
{
    const Game::NetworkManager* pNetwork = Network();
    return pNetwork && pNetwork->IsSessionActive();
}

// Every result is in: the ranking board's validate takes the player on (the session then
// brings everyone back to the lobby).
void BindNetworkResultsContinue(QorRace& race)
{
    auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    if (!pHud || !pLocale)
        return;
    QorHUDRanking& board = pHud->GetRanking();
    board.BindValidate(QorMakeMemberCallback(&race, &QorRace::NetworkResultsContinue),
                       pLocale->GetString16("GUI_CONTINUE"));
    board.BuildInputStack();
}

bool IsLocalSpectator()
{
    const Game::NetworkManager* pNetwork = Network();
    return pNetwork && pNetwork->IsSessionActive() && pNetwork->IsSpectatorSlot(pNetwork->GetLocalSlotIndex());
}

// Players of the session who race (used slots without the spectator mark).
int CountRacingSlots()
{
    const Game::NetworkManager* pNetwork = Network();
    int iRacers = 0;
    for (int iSlot = 0; pNetwork && iSlot < 8; ++iSlot)
        iRacers += pNetwork->GetSlot(iSlot) && !pNetwork->IsSpectatorSlot(iSlot) ? 1 : 0;
    return iRacers;
}

bool IsEditing()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext && pContext->IsEditMode();
}

// The stage was loaded through the race selection: a subset of the rally level was asked for.
bool IsSelectedStage()
{
    const GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    const QorRaceManager* pRaces = Races();
    return pFactory && pFactory->GetSelectiveLoadMask() != 0 && pRaces && pRaces->m_iSpecialIndex >= 0 &&
           pRaces->GetCurrentSpecialData();
}

bool IsEndCameraRunning()
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    return pCameras && pCameras->GetCurrentModeIndex() == kEndCameraMode;
}

void UnlockAchievement(int iAchievement)
{
    if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
        pEngine->UnlockAchievement(0, iAchievement);
}

QorPlayerStats* PlayerStats() { return g_pQorGameEngine ? &g_pQorGameEngine->GetPlayerStats() : nullptr; }

Va2Vehicle* VehicleOf(const Va2VehicleRaceStats* pStats)
{
    return pStats ? GameServices::GetComponent<Va2Vehicle>(pStats->GetOwner()) : nullptr;
}

// The stage time of a finished car (penalties included); 0 for a car still running.
int FinishedTime(const Va2VehicleRaceStats* pStats) { return pStats && pStats->IsFinished() ? pStats->GetTotalTime() : 0; }

// The result of a car in its race player entry: the splits, the total and the result flag.
void StoreResult(QorRacePlayer& player, const Va2VehicleRaceStats& stats)
{
    constexpr int iSplits = std::min<int>(QorRacePlayer::kCheckpointCount, Va2VehicleRaceStats::kMaxCheckPoints);
    std::copy_n(stats.m_aiCheckPointSplits, iSplits, player.m_aiCheckpointTimes);
    player.m_iFinalTime = FinishedTime(&stats);
    player.m_bHasResult = true;
}

// The position of the first race player's car in the car factory, -1 without one.
int FirstPlayerCarIndex()
{
    QorRaceManager* pRaces = Races();
    const QorRacePlayer* pPlayer = pRaces ? pRaces->GetRacePlayerByIndex(0) : nullptr;
    return pPlayer && pPlayer->m_pCar ? pRaces->GetCarIndex(pPlayer->m_pCar) : -1;
}

// The player's rally total (ms) in the active record's current rally, with the penalties given
// outside the specials; 0 when unknown. Unsigned
// as the record keeps it: fifteen specials of a day each and their penalties pass 2^31 ms.
uint32_t PlayerRallyTotal(const QorCareerData& record)
{
    const int iSlot = g_pQorCareerManager ? g_pQorCareerManager->GetPlayerResultSlot() : QorCareerData::kPlayerSlot;
    const int iRally = record.GetCurrentRally();
    if (iSlot < 0 || iSlot >= static_cast<int>(record.m_aTeamResults.size()) || iRally < 0 ||
        iRally >= QorCareerTeamResults::kRallyCount)
        return 0;
    const QorCareerRallyResult& rally =
        record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[static_cast<size_t>(iRally)];
    return rally.m_uTotal + rally.m_uExtraPenalty; // at most 16 days: within 32 bits
}

void SaveProfile()
{
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    Game::ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr;
    if (pProfile && !pProfile->IsSavingOrLoading())
        pProfile->AutoSave(0, true);
}

void OpenMenu(QMUMenuBase* pMenu)
{
    if (pMenu)
        QMUGuiManager::GetInstance()->OpenMenu(pMenu);
}

void CloseCurrentMenu()
{
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->CloseCurrentMenu();
}

// The replay director lets go of the cameras; with no replay running any more the player's
// chase camera is back.
void RestoreScenaricCameras()
{
    if (QorScenaricCameraMgr* pDirector = QorScenaricCameraMgr::s_pSingletonInstance)
        pDirector->SetActive(false);
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    if (Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance; pCameras && !(pReplay && pReplay->IsReplaying()))
        pCameras->SetCurrentMode(Va2CameraModeMgr::MODE_CHASE);
}

// The director films the replay from the car the cameras follow.
void StartReplayWithDirector(QorReplayManager& replay)
{
    replay.StartReplay();
    if (QorScenaricCameraMgr* pDirector = QorScenaricCameraMgr::s_pSingletonInstance)
        pDirector->SetActive(true);
}

void StopReplayOrRecord(QorReplayManager& replay)
{
    if (replay.GetState() == QorReplayManager::STATE_RECORD) {
        replay.StopRecord();
    } else if (replay.IsReplaying()) {
        replay.StopReplay();
        RestoreScenaricCameras();
    }
}

// The header of a ghost of this run: stage time, car, setup and aids, name, date, the
// statistics' two values and the mode.
QorGhostHeader MakeGhostHeader(const QorReplayManager& replay, const QorVehicleRaceStats* pStats,
                               const QorRacePlayer* pPlayer, uint8_t uTyre, const uint8_t* pSetupLevels)
{
    QorGhostHeader header;
    header.fStageTimeMs = replay.GetRecordedLength();
    header.iCarIndex = Races() ? Races()->GetCurrentPlayerCarIndex() : 0;
    header.iRacePlayerValue = pPlayer ? pPlayer->m_iKey : 0;
    header.auCarSetup[0] = uTyre;
    if (pSetupLevels)
        std::copy_n(pSetupLevels, QorGhostHeader::kSetupBytes - 1, header.auCarSetup + 1);
    if (const QorProfile* pProfile = QorProfile::Get()) {
        const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
        std::copy(aids.begin(), aids.end(), header.auDrivingAids);
    }
    header.SetPlayerName(kBuildText);
    header.iCreationTime = static_cast<int64_t>(std::time(nullptr)); // the ghost's date, not read by the simulation
    if (pStats) {
        header.iLapNumber = pStats->m_iLapsCounted > 0 ? pStats->m_iCurrentLap : 0;
        header.uRaceStatA = static_cast<uint8_t>(pStats->m_aiGhostHeaderValues[0]);
        header.uRaceStatB = static_cast<uint8_t>(pStats->m_aiGhostHeaderValues[1]);
    } else {
        header.uRaceStatA = header.uRaceStatB = 0xFF;
    }
    header.eGameMode = GameMode();
    return header;
}

// What the player achieved. Where the results screen ranks the stage against the rivals, its
// ranking decides: a lone car is always first among the cars on the stage, which says nothing.
// Elsewhere (network, hot seat, weekly board) the car's rank among the cars that drove.
int RaceEndChoice(QorEndStageMenu* pResults, const QorVehicleRaceStats* pStats, bool bAbandoned)
{
    if (bAbandoned)
        return QorRaceEndChoice::GiveUp;
    const int eMode = GameMode();
    const bool bRankedByResults = pResults && !IsNetworkGame() && eMode != QorGameMode::MODE_HOTSEAT &&
                                  eMode != QorGameMode::MODE_ONLINE && eMode != QorGameMode::MODE_WEEKLY_CHALLENGE;
    if (bRankedByResults)
        return pResults->RankStage();
    return pStats && pStats->GetRank() == 0 ? QorRaceEndChoice::Win : QorRaceEndChoice::Lose;
}

} // namespace

// ---- The end of the stage ---------------------------------------------------------------------

void QorRace::EndRace()
{
    if (g_pQorGameEngine && g_pQorGameEngine->GetDebugSettings().m_bReverseRespawn)
        return;
    const bool bFirstEnd = m_iState != STATE_FINISHED; // the stage's wear is counted once
    QMUGuiManager::GetInstance()->SetBlockInGameMenu(true);
    // the slow-motion music over the end camera; the win or lose piece follows it
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver(); pAudio && m_uSlowMotionStream != 0)
        m_uSlowMotionChannel = pAudio->PlayStream(
            m_uSlowMotionStream, 1.f, 50.f, 500.f,
            m_pEndMusic ? QorMakeMemberCallback(m_pEndMusic.get(), &QorRaceEndMusic::OnSlowMotionEnded) : nullptr);
    m_fSlowMotionElapsed = 0.f;
    Va2Race::EndRace(); // finished state, the race manager's end listeners
    // a network race: the session moves on to its finished state. A race that ends without a
    // time of its own (a spectator's, a forced finish) is told as such: only a real finish
    // starts the others' end-of-race countdown.
    if (Game::NetworkManager* pNetwork = Network(); pNetwork && pNetwork->IsSessionActive()) {
        const QorVehicleRaceStats* pLocal = GetLocalPlayerRaceStats();
        pNetwork->Network_RacingFinished(!(pLocal && pLocal->m_iRunningTime > 0));
    }
    EnterEndCamera();

    QorRaceManager* pRaces = Races();
    QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    const bool bAbandoned = pStats && pStats->m_bAbandoned;
    if (bFirstEnd && pStats)
        ApplyStageWear(pStats->GetOwner());
    if (pStats && pStats->IsFinished()) {
        if (bAbandoned)
            QMU_LOG(Core::LOG_INFO, 1, "stage time: none, the stage was not completed");
        else
            QMU_LOG(Core::LOG_INFO, 1, "stage time: %s", QorVehicleRaceStats::FormatRaceTime(pStats->GetTotalTime()).c_str());
    }

    // The results into the race player entries.
    if (pRaces && IsNetworkGame()) {
        for (Va2VehicleRaceStats* pCarStats : m_apRegisteredStats) {
            const Va2Vehicle* pVehicle = VehicleOf(pCarStats);
            // by the car's session slot: its player index changes when its control does
            QorRacePlayer* pPlayer = pVehicle ? pRaces->FindRacePlayerBySlot(pVehicle->m_iNetworkIndex) : nullptr;
            if (pCarStats && pCarStats->IsFinished() && pPlayer && !pPlayer->m_bHasResult)
                StoreResult(*pPlayer, *pCarStats);
        }
        if (!IsEndCameraRunning())
            RefreshOnlineResults();
    } else if (pRaces && pStats) {
        if (QorRacePlayer* pPlayer = pRaces->GetCurrentRacePlayer())
            StoreResult(*pPlayer, *pStats);
    }

    if (pStats && !bAbandoned)
        if (auto* pCar = dynamic_cast<QorVehicle*>(VehicleOf(pStats)))
            pCar->SetCameraView(QorGameCameraViewId::eGameCameraUndef);

    if (IsSelectedStage() && !IsEditing())
        SaveStageAchievements(bAbandoned);

    if (!IsEndCameraRunning())
        ShowResults();
}

void QorRace::SaveStageAchievements(bool bAbandoned)
{
    QorRaceManager* pRaces = Races();
    const RallyData* pRally = pRaces->GetCurrentRallyData();
    const int iSpecial = pRaces->m_iSpecialIndex;
    const int eMode = pRaces->GetGameMode();
    QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    const int iTotal = FinishedTime(pStats);
    QorProfile* pProfile = QorProfile::Get();
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    const int eTable = pRally ? pRally->m_eLeaderboardTable : 75;
    const bool bSpectating = IsLocalSpectator();
    const int iCar = pRaces->GetCurrentPlayerCarIndex();
    const QorRacePlayer* pPlayer = pRaces->GetCurrentRacePlayer();

    // An earlier race's scores and ghost (not posted: offline) never go with this one's.
    if (pBoards) {
        pBoards->ClearScoreBatch();
        pBoards->ClearGhostToUpload();
    }

    if (!bAbandoned) {
        QMU_LOG(Core::LOG_INFO, 0, "QorRace::EndRace() : Player did not give up, saving best score");
        if (pProfile)
            pProfile->SetBestStageScore(eTable, iSpecial, iTotal);
    }

    // Career and season: the career stores the special's result (or the retirement), then the
    // rally total once its last special is driven.
    if ((eMode == QorGameMode::MODE_CAREER || eMode == QorGameMode::MODE_SEASON) && g_pQorCareerManager && pRally) {
        g_pQorCareerManager->OnStageEnded();
        const QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord();
        if (pRecord && pRecord->GetCurrentSpecial() == static_cast<int>(pRally->m_aPlaylist.size()) - 1) {
            const uint32_t uRallyTotal = PlayerRallyTotal(*pRecord);
            if (pProfile)
                pProfile->SetBestRallyTime(eTable, uRallyTotal);
            // a board's score is a signed 32-bit value: a total past it is not posted rather
            // than posted negative
            if (uRallyTotal > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
                QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Rally total of %u ms is past what a leaderboard holds; not posted",
                        uRallyTotal);
            else if (pBoards && !bSpectating && !bAbandoned)
                pBoards->AddScoreToBatch(static_cast<int>(uRallyTotal), eTable, QorLeaderBoardHandler::kRallyTotalBoard,
                                         iCar, true);
        }
    }

    // The ghost and the leaderboard score of the run.
    if (!bSpectating && !bAbandoned && pBoards) {
        QorReplayManager* pReplay = Replay();
        if (pReplay && pReplay->GetRecordedLength() > 0.f) {
            // a weekly try's ghost goes with its score on the challenge's board
            const bool bWeekly = eMode == QorGameMode::MODE_WEEKLY_CHALLENGE &&
                                 QorLeaderboardScoreBatch::IsWeeklyTable(pRaces->m_CurrentEvent.m_eLeaderboardTableID);
            const QorGhostHeader header =
                MakeGhostHeader(*pReplay, pStats, pPlayer, pPlayer ? pPlayer->m_uTyreType : QorRacePlayer::kTyreNone,
                                pPlayer ? pPlayer->m_auSetupLevels : nullptr);
            // a failure is logged; no ghost goes
            pBoards->PrepareGhostToUpload(bWeekly ? pRaces->m_CurrentEvent.m_eLeaderboardTableID : eTable,
                                          bWeekly ? 0 : iSpecial)
                .BuildFromReplay(*pReplay, header);
        }
        if (eMode != QorGameMode::MODE_WEEKLY_CHALLENGE)
            pBoards->AddScoreToBatch(iTotal, eTable, iSpecial, iCar, true);
    }

    const int eChoice = RaceEndChoice(m_pEndStageMenu.get(), pStats, bAbandoned);
    m_eLastEndChoice = eChoice;
    PostRaceEndAnalytics(eChoice);

    // A weekly try's score waits for the event server.
    bool bDeferred = false;
    const QorEvent& event = pRaces->m_CurrentEvent;
    if (eMode == QorGameMode::MODE_WEEKLY_CHALLENGE && !bAbandoned &&
        (!event.m_bLimitedTryPerDay || pRaces->m_bWeeklyTry)) {
        const int iScore = event.m_bTimeAttack ? iTotal : Math::ToIntegerClamped<int>(pStats ? pStats->m_fScore : 0.f);
        const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
        const Game::SteamWrapper* pSteam = pEngine ? pEngine->GetSteamWrapper() : nullptr;
        if (pSteam && pSteam->IsStarted()) {
            QMU_LOG(Core::LOG_INFO, 0,
                    "QorRace::EndRace() : Weekly mode, delaying leaderboard score post until HTTP request is done");
            pRaces->ClearDeferredLeaderboardPostData();
            pRaces->GatherDeferredLeaderboardPostData();
            pRaces->SetDeferredLeaderboardPostScore(iScore);
            pRaces->SendSetPlayerTryEnd();
            bDeferred = true;
        }
    }
    if (!bDeferred) {
        QMU_LOG(Core::LOG_INFO, 0, "QorRace::EndRace() : Leaderboard score post has not been delayed, doing it now");
        pRaces->TriggerLeaderboardPost();
    }

    if (QorReplayManager* pReplay = Replay(); pReplay && !IsNetworkGame())
        StopReplayOrRecord(*pReplay);

    if (!bAbandoned && iSpecial < kProgressSpecials) {
        int iRally = pRaces->m_iRallyIndex;
        if (QorPlayerStats* pPlayerStats = PlayerStats()) {
            pPlayerStats->SetStageCompleted(iRally, iSpecial);
            QorProfile::MarkRallyProgress(iRally, iSpecial, g_pQorGameEngine->GetProgressBytes());
            QorProfile::SetPlayerProgress(*pPlayerStats);
        }
    }
}

void QorRace::PostRaceEndAnalytics(int eChoice)
{
    QorAnalytics* pAnalytics = QorAnalytics::s_pInstance;
    QorRaceManager* pRaces = Races();
    if (!pAnalytics || !pRaces)
        return;
    const RallyData* pRally = pRaces->GetCurrentRallyData();
    const QorRacePlayer* pPlayer = pRaces->GetCurrentRacePlayer();
    const CarData* pCar = pPlayer ? pPlayer->m_pCar : nullptr;
    const TeamData* pTeam = pPlayer ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(pPlayer->m_iTeamIndex)) : nullptr;
    bool bCustom = false;
    if (pPlayer)
        bCustom = std::any_of(std::begin(pPlayer->m_auSetupLevels), std::end(pPlayer->m_auSetupLevels),
                              [](uint8_t u) { return u != 4; });
    char acSpecial[16];
    std::snprintf(acSpecial, sizeof(acSpecial), "SS%d", pRaces->m_iSpecialIndex + 1);
    const Va2VehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    // the player's time so far with its penalties, also when the race ends unfinished
    // (restart, give up, quit); 0 when he has no time
    char acTime[32];
    std::snprintf(acTime, sizeof(acTime), "%g", (pStats ? pStats->GetTotalTime() : 0) / 1000.0);
    const std::string sCar = pCar ? pCar->GetName().c_str() : "";
    pAnalytics->PostRaceEndEvent({
        QorGameMode(pRaces->GetGameMode()).GetName(),
        pRally ? pRally->GetName().c_str() : "",
        acSpecial,
        QorRallySchool::GetInputDeviceName(),
        QorWeather(pRaces->m_Weather).GetName(),
        QorTimeofDay(pRaces->m_TimeOfDay).GetName(),
        sCar,
        pTeam ? pTeam->GetName().c_str() : "",
        bCustom ? "CUSTOM" : "DEFAULT",
        QorRaceEndChoice(eChoice).GetName(),
        acTime,
        pCar ? QorChampionships(pCar->m_eCategory).GetName() : "",
        "NONE",
        "false",
    });
}

// ---- Results ------------------------------------------------------------------------------------

void QorRace::ShowResults()
{
    const int eMode = GameMode();
    if (IsEndCameraRunning() && eMode == QorGameMode::MODE_NONE)
        return;
    if (!IsEditing() && IsSelectedStage()) {
        switch (eMode) {
        case QorGameMode::MODE_HOTSEAT:
            ShowHotSeatResults();
            break;
        case QorGameMode::MODE_CAREER:
        case QorGameMode::MODE_SEASON:
            ShowCareerResults();
            break;
        case QorGameMode::MODE_ONLINE:
            ShowOnlineResults();
            break;
        default:
            ShowDefaultResults();
            break;
        }
        SaveProfile();
        return;
    }
    ShowDefaultResults();
}

void QorRace::ShowDefaultResults()
{
    // The editor's own results bindings belong to the level editor, which this build has not.
    if (IsEditing())
        return;
    if (QorPlayerStats* pStats = PlayerStats())
        pStats->AddCarRace(FirstPlayerCarIndex());
    if (GameMode() == QorGameMode::MODE_WEEKLY_CHALLENGE) {
        if (QorRaceManager* pRaces = Races())
            pRaces->m_bWeeklyResultsPending = true; // the weekly post opens the results
    } else if (m_pEndStageMenu) {
        m_pEndStageMenu->ProcessStageResult();
        OpenMenu(m_pEndStageMenu.get());
    }
    CheckTyreAchievement();
}

void QorRace::ShowCareerResults()
{
    if (m_pEndStageMenu) {
        m_pEndStageMenu->ProcessStageResult();
        OpenMenu(m_pEndStageMenu.get());
    }
    CheckTyreAchievement();
    if (QorPlayerStats* pStats = PlayerStats())
        pStats->AddCarRace(FirstPlayerCarIndex());
}

void QorRace::ShowHotSeatResults()
{
    OpenRankingBoard();
    // the count of finished turns is the race manager's: this race goes with the turn
    // (the results come again after the turn's replay: a turn counts once, and the
    // achievement comes with the count of the last turn only)
    QorRaceManager* pRaces = Races();
    const QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    bool bCountedNow = false;
    if (pRaces && pStats && !pStats->m_bAbandoned && !pRaces->m_bHotSeatTurnCounted) {
        ++pRaces->m_iHotSeatFinishedTurns;
        pRaces->m_bHotSeatTurnCounted = true;
        bCountedNow = true;
    }
    const int iPlayers = pRaces ? static_cast<int>(pRaces->m_aRacePlayers.size()) : 0;
    if (bCountedNow && static_cast<int>(pRaces->m_iCurrentPlayer) == iPlayers - 1 &&
        pRaces->m_iHotSeatFinishedTurns == iPlayers) {
        UnlockAchievement(kHotSeatAchievement);
        if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
            if (Game::ProfileBase* pProfile = pEngine->GetProfile())
                pProfile->SetPlayerRichPresence(0, 0);
    }
    CheckTyreAchievement();
}

void QorRace::ShowOnlineResults()
{
    m_bOnlineResultsShown = false;
    m_bOnlineResultsOpened = true;
    QorRaceManager* pRaces = Races();
    if (!IsLocalSpectator() && pRaces) {
        const QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
        const int iCar = pRaces->GetCurrentPlayerCarIndex();
        const int iRacers = CountRacingSlots();
        QorPlayerStats* pPlayerStats = PlayerStats();
        if (pPlayerStats && iRacers >= 2 && pStats && pStats->GetRank() == 0)
            pPlayerStats->AddCarWin(iCar);
        if (pStats && FinishedTime(pStats) > 0 && !pStats->m_bAbandoned && g_pQorGameEngine && pPlayerStats) {
            QorProfile::CountOnlineRace(g_pQorGameEngine->GetOnlineRaceCounter());
            pPlayerStats->AddCarRace(iCar);
        }
        CheckTyreAchievement();
        if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
            if (Game::ProfileBase* pProfile = pEngine->GetProfile())
                pProfile->SetPlayerRichPresence(0, 0);
    }
    OpenRankingBoard();
}

void QorRace::RefreshOnlineResults()
{
    QorRaceManager* pRaces = Races();
    if (!pRaces)
        return;
    // every car of the session has its result (a spectator's entry, with no car, waits for none)
    const bool bAllIn = pRaces->AreAllPlayersFinished();
    if (!IsLocalSpectator() || bAllIn) {
        CloseCurrentMenu();
        OpenRankingBoard();
        // the board came back with fresh bindings: once every result is in, the way on stays
        if (m_bNetworkResultsShown)
            BindNetworkResultsContinue(*this);
    }
    if (bAllIn && !m_bNetworkResultsShown)
        ShowNetworkResultsScreen();
}

void QorRace::ShowNetworkResultsScreen()
{
    m_bNetworkResultsShown = true;
    BindNetworkResultsContinue(*this);
    QorRaceManager* pRaces = Races();
    if (!pRaces || IsLocalSpectator())
        return;
    // The winner: the smallest positive time.
    const QorRacePlayer* pWinner = nullptr;
    for (const QorRacePlayer& player : pRaces->m_aRacePlayers)
        if (player.m_iFinalTime > 0 && (!pWinner || player.m_iFinalTime < pWinner->m_iFinalTime))
            pWinner = &player;
    const int iRacers = CountRacingSlots();
    if (pWinner && pWinner == pRaces->GetCurrentRacePlayer() && iRacers >= 2)
        UnlockAchievement(kOnlineWinAchievement);
}

void QorRace::NetworkResultsContinue()
{
    if (auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance)) {
        QorHUDRanking& board = pHud->GetRanking();
        board.ClearBindings();
        board.BuildInputStack();
    }
    if (Game::NetworkManager* pNetwork = Network(); pNetwork && pNetwork->IsSessionActive())
        pNetwork->CBNetwork_RacingResults();
}

void QorRace::CheckTyreAchievement()
{
    const QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    QorRaceManager* pRaces = Races();
    if (!pStats || !pRaces || FinishedTime(pStats) <= 0 || pStats->m_bAbandoned)
        return;
    const QorRacePlayer* pPlayer = pRaces->GetCurrentRacePlayer();
    const SpecialData* pSpecial = pRaces->GetCurrentSpecialData();
    if (!pPlayer || !pSpecial || (pPlayer->m_pCar && pPlayer->m_pCar->m_eCategory == kJuniorCategory))
        return;
    if (IsTyreRefused(*pSpecial, pPlayer->m_uTyreType))
        UnlockAchievement(kTyreAchievement);
}

bool QorRace::IsTyreRefused(const SpecialData& special, uint8_t uTyreType)
{
    // a player who chose no tyre (a network player's unset setup) drove none the special refuses
    if (uTyreType > QorTyreType::TYPE_SNOW)
        return false;
    const auto& allowed = special.m_aAllowedTyres;
    return std::find(allowed.begin(), allowed.end(), static_cast<int>(uTyreType)) == allowed.end();
}

// ---- Hot seat --------------------------------------------------------------------------------------

void QorRace::HotSeatContinue()
{
    CloseCurrentMenu();
    QorRaceManager* pRaces = Races();
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    if (!pRaces || !pEngine)
        return;
    if (static_cast<size_t>(pRaces->m_iCurrentPlayer) + 1 >= pRaces->m_aRacePlayers.size()) {
        pEngine->LoadMainLevel();
        return;
    }
    if (Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
        pCameras->SetCurrentMode(Va2CameraModeMgr::MODE_INTRO);
    if (CheckHotSeatBeatGhost())
        pRaces->m_iGhostPlayerIndex = static_cast<int>(pRaces->m_iCurrentPlayer);
    // the next player's turn: the stage loads again for his car; a hand-over that cannot
    // start (no level to load again) returns to the menus rather than leave the race stuck
    if (!pRaces->StartNextHotSeatTurn())
        pEngine->LoadMainLevel();
    // no pause menu over the hand-over
    QMUGuiManager::GetInstance()->SetBlockInGameMenu(true);
}

bool QorRace::CheckHotSeatBeatGhost()
{
    const QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    QorReplayManager* pReplay = Replay();
    QorRaceManager* pRaces = Races();
    if (!pStats || pStats->m_bAbandoned || !pBoards || !pReplay || !pRaces)
        return false;
    const int iTotal = FinishedTime(pStats);
    if (pBoards->HasGhostData()) {
        // the previous turn's total (penalties included) when this race built the ghost
        const int iGhostTime = pBoards->m_iGhostTime > 0 ? pBoards->m_iGhostTime
                                                         : static_cast<int>(pBoards->GetDownloadedGhost().GetGhostTime());
        if (!(iGhostTime > 0 && iGhostTime > iTotal))
            return false;
    }
    pBoards->ClearDownloadedGhost();
    const QorProfile* pProfile = QorProfile::Get();
    const QorCarSetup* pSetup = pProfile ? &pProfile->GetRecord().m_CurrentSetup : nullptr;
    const QorGhostHeader header =
        MakeGhostHeader(*pReplay, pStats, pRaces->GetCurrentRacePlayer(),
                        pSetup ? pSetup->m_uTyreType : QorCarSetup::kNoTyre, pSetup ? pSetup->m_auLevels.data() : nullptr);
    if (pBoards->GetDownloadedGhost().BuildFromReplay(*pReplay, header) != 0)
        return false;
    pBoards->m_iGhostTime = iTotal;
    pReplay->SetGhostLength(pReplay->GetRecordedLength());
    pReplay->ClearRecording();
    pReplay->AllocateRecordingMemory();
    return true;
}

// The finish is watched through the level's end camera (slow motion) when the local car ended
// the race; in a network game only with a time of its own.
void QorRace::EnterEndCamera()
{
    Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    if (!pCameras || IsEditing() || !IsEndOfRace())
        return;
    if (IsNetworkGame()) {
        const QorVehicleRaceStats* pStats = GetLocalPlayerRaceStats();
        if (!pStats || pStats->m_iRunningTime <= 0)
            return;
    }
    pCameras->SetCurrentMode(Va2CameraModeMgr::MODE_END);
}

// ---- Replay, restart, continue --------------------------------------------------------------

bool QorRace::CanShowReplay() const
{
    const QorReplayManager* pReplay = Replay();
    if (!pReplay)
        return false;
    // worth watching once longer than ten samples; the length is in ms, the interval in s
    const float fTenSamplesMs = 10.f * pReplay->GetSampleInterval() * 1000.f;
    return !IsNetworkGame() && pReplay->GetState() == QorReplayManager::STATE_IDLE &&
           pReplay->GetRecordedLength() > 0.f && pReplay->GetRecordedLength() > fTenSamplesMs;
}

int QorRace::Generic_Replay()
{
    StopRaceSounds();
    if (!CanShowReplay()) {
        QMU_LOG(Core::LOG_INFO, 2, "QorRace::Generic_Replay : No replay available");
        return 0x10000;
    }
    m_bReplayViewing = true;
    OpenMenu(m_pReplayMenu.get());
    m_iState = STATE_REPLAY;
    SetHumanControlsEnabled(false);
    StopMovingCars();
    // the replay starts from the start line: the cars as they stood there, whole and quiet
    RepairCars();
    HideExhaustFlames();
    TeleportHumanCar(m_mStartPose);
    for (Va2VehicleRaceStats* pStats : m_apRegisteredStats)
        if (auto* pCar = dynamic_cast<QorVehicle*>(VehicleOf(pStats));
            pCar && pCar->GetControl().GetIntValue() == Va2ControlKind::Human)
            pCar->RestoreCameraView();
    StartReplayWithDirector(*Replay());
    return 0;
}

void QorRace::Generic_ExitReplay()
{
    m_bReplayViewing = false;
    CloseCurrentMenu();
    if (QorReplayManager* pReplay = Replay(); pReplay && !IsNetworkGame() && pReplay->IsReplaying()) {
        pReplay->SeekReplayToEnd();
        pReplay->StopReplay();
        RestoreScenaricCameras();
    }
    m_iState = STATE_FINISHED;
    switch (GameMode()) {
    case QorGameMode::MODE_HOTSEAT:
        ShowHotSeatResults();
        break;
    case QorGameMode::MODE_ONLINE:
        ShowOnlineResults();
        break;
    default:
        OpenMenu(m_pEndStageMenu.get());
        break;
    }
}

void QorRace::RestartReplay()
{
    QorReplayManager* pReplay = Replay();
    if (!pReplay || IsNetworkGame())
        return;
    if (pReplay->IsReplaying()) {
        pReplay->StopReplay();
        RestoreScenaricCameras();
    }
    StartReplayWithDirector(*pReplay);
}

void QorRace::Generic_Restart()
{
    if (QorReplayManager* pReplay = Replay(); pReplay && !IsNetworkGame())
        StopReplayOrRecord(*pReplay);
    if (GameMode() == QorGameMode::MODE_HOTSEAT) {
        // the turn is driven again: its finish no longer counts
        QorRaceManager* pRaces = Races();
        if (pRaces && pRaces->m_bHotSeatTurnCounted) {
            pRaces->m_bHotSeatTurnCounted = false;
            if (pRaces->m_iHotSeatFinishedTurns > 0)
                --pRaces->m_iHotSeatFinishedTurns;
        }
    }
    if (GameMode() == QorGameMode::MODE_CAREER && g_pQorCareerManager) {
        // the career allows a number of restarts per special: this one is counted and kept
        if (QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord()) {
            if (pRecord->m_uRestartsUsed < UINT8_MAX)
                ++pRecord->m_uRestartsUsed;
            g_pQorCareerManager->AutoSave();
        }
    }
    RestoreStartLineCar();
    CloseCurrentMenu();
    m_bCountdownRunning = false;
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    if (pEngine && pEngine->RestartLevel() == 0)
        if (QorRaceManager* pRaces = Races())
            pRaces->ResetWeeklyEndRaceState();
}

void QorRace::RestoreStartLineCar()
{
    // The results took the stage's end into the career's car (its knocks and wear); the next
    // try starts with the car as it stood on the start line instead, and the damages the
    // stage began with stay the ones its end is judged against.
    QorCareerCarState* pCareerCar = QorGetCareerCarState();
    GameServices::Actor* pCar = GetLocalCarActor();
    if (!pCareerCar || !m_pStartCarState || !pCar)
        return;
    m_pStartCarState->ApplyToVehicle(pCar);
    pCareerCar->CaptureFromVehicle(pCar);
    pCareerCar->m_afPartDamages = pCareerCar->m_afStartPartDamages;
    pCareerCar->BackupPartDamages();
    pCareerCar->ApplyToVehicle(pCar);
    QMU_LOG(Core::LOG_INFO, 1, "QorRace: restart: the car goes back as it stood on the start line (body %.2f)",
            pCareerCar->m_fDamageRatio);
}

void QorRace::ConfirmRestart()
{
    PostRaceEndAnalytics(QorRaceEndChoice::Restart);
    Generic_Restart();
}

bool QorRace::CanRestart() const
{
    const int eMode = GameMode();
    const QorRaceManager* pRaces = Races();
    if (!GetLocalPlayerRaceStats() || eMode == QorGameMode::MODE_WEEKLY_CHALLENGE || eMode == QorGameMode::MODE_ONLINE ||
        (pRaces && pRaces->m_bWeeklyEventGhost))
        return false;
    // career and season: the career's limit (unlimited while the career keeps none)
    return GetRemainingStageRestarts() != 0;
}

int QorRace::GetRemainingStageRestarts() const
{
    const int eMode = GameMode();
    if (!GetLocalPlayerRaceStats() || eMode == QorGameMode::MODE_WEEKLY_CHALLENGE || eMode == QorGameMode::MODE_ONLINE)
        return 0;
    if ((eMode == QorGameMode::MODE_CAREER || eMode == QorGameMode::MODE_SEASON) && g_pQorCareerManager)
        return g_pQorCareerManager->GetRemainingRestarts();
    return -1;
}

void QorRace::ContinueCareer()
{
    CloseCurrentMenu();
    if (g_pQorCareerManager)
        g_pQorCareerManager->ResumeState();
}
