// A career or season special: its launch, the end of its stage, the morale it leaves and the
// way the calendar moves on to the next special, leg, rally and season.
#include <algorithm>

#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"

#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/object/ObjectFactory.h"
#include "platform/math/Random.h"

namespace {

constexpr int kNoWeather = 3;          // QorWeather end value: the race manager's "none"
constexpr int kAchievementRallyWon = 11; // + rally index
constexpr int kAchievementTitle[3] = {26, 25, 24}; // by championship: QOR, QOR2, JQOR
constexpr uint8_t kMaxSkill = 2;       // QorSkillLevel Expert
constexpr const char* kUnavailablePrompt = "UNAVAILABLE_CONTENT"; // the refused launch's message

QorPlayerStats* PlayerStats()
{
    auto* pEngine = dynamic_cast<QorGameEngine*>(Brenmor::Game::GameEngine::s_pInstance);
    return pEngine ? &pEngine->GetPlayerStats() : nullptr;
}

void UnlockAchievement(int iAchievement)
{
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
        pEngine->UnlockAchievement(0, iAchievement);
}

// The tyre type a special allows (its first), tarmac when it names none.
int AllowedTyreType(const SpecialData* pSpecial)
{
    if (!pSpecial || pSpecial->m_aAllowedTyres.empty())
        return 0;
    return std::clamp(pSpecial->m_aAllowedTyres.front(), 0, 2);
}

} // namespace

// ---- Launch -------------------------------------------------------------------------------

int QorCareerManager::LaunchSpecial()
{
    QorVoiceOver::Stop(QorVoiceOver::s_pInstance);
    QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    QorCareerData* pRecord = GetActiveRecord();
    const RallyData* pRally = GetCurrentRally();
    const SpecialPlaylistEntry* pEntry = GetCurrentPlaylistEntry();
    const TeamData* pTeam = GetPlayerTeam();
    // a special whose level is missing (or not installed) is refused before anything moves:
    // the career stays where it was, and the player is told
    if (!pRaceManager || !pRecord || !IsDrivable(pRally) || !pEntry || !GetCurrentSpecialData() || !pTeam) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::LaunchSpecial",
                   "No special to launch (rally %u, special %u, level %s, team %s); the career stays in %s",
                   static_cast<unsigned>(pRecord ? pRecord->m_uCurrentRally : 255),
                   static_cast<unsigned>(pRecord ? pRecord->m_uCurrentSpecial : 255),
                   pRally && !pRally->m_bNoLevel ? pRally->m_sLevel.c_str() : "none", pTeam ? "set" : "none",
                   QorCareerState::GetName(pRecord ? pRecord->m_uState : 255));
        if (Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(Brenmor::StringId(kUnavailablePrompt));
        return kFailure;
    }
    const int eWeather = pRecord->m_uWeather <= QorWeather::StrongPrecipitations ? pRecord->m_uWeather : kNoWeather;
    pRaceManager->SetRaceSelection(pRecord->m_uCurrentRally, pEntry->m_iSpecialId, pEntry->m_eHour, eWeather);
    pRaceManager->ResetRacePlayersToDefault();

    if (QorRacePlayer* pPlayer = pRaceManager->GetRacePlayerByIndex(0)) {
        pPlayer->m_iTeamIndex = pRecord->m_Contract.m_uTeamIndex;
        pPlayer->m_pCar = pTeam->m_pCar;
        QorProfile* pProfile = QorProfile::Get();
        QorCarSetup setup = pRecord->m_CarSetup;
        // a season, or a career setup that names no tyres yet (a new record's, until the
        // service park's presets choose): the profile's setup for the special's tyres, so the
        // team's car starts on tyres rather than the game's default car
        if ((!IsCareerRaceActive() || setup.m_uTyreType > QorTyreType::TYPE_SNOW) && pProfile)
            setup = pProfile->GetRecord().m_aTyreSetups[static_cast<size_t>(AllowedTyreType(GetCurrentSpecialData()))];
        pPlayer->m_uTyreType = setup.m_uTyreType;
        for (int i = 0; i < QorCarSetup::kPartCount; ++i) // a level past the garage's is its last one
            pPlayer->m_auSetupLevels[i] =
                std::min(setup.m_auLevels[static_cast<size_t>(i)], QorRaceManager::kMaxSetupLevel);
        if (pProfile) {
            const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
            std::copy(aids.begin(), aids.end(), pPlayer->m_auDrivingAids);
        }
    }
    pRaceManager->LoadSelectedRace();
    // the load is under way: from here the career is in its special
    pRecord->m_uState = QorCareerState::Special;
    return 0;
}

void QorCareerManager::GoToMotorHome()
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    QorProfile* pProfile = QorProfile::Get();
    if (pProfile)
        pProfile->SetGameMode(QorGameMode::MODE_CAREER);
    if (pRecord->m_uState != QorCareerState::MotorHome && pRecord->m_uState != QorCareerState::AfterRepairs) {
        pRecord->m_uState = QorCareerState::MotorHome;
        SaveCareer();
    }
    const TeamData* pTeam = GetPlayerTeam();
    QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (QorRacePlayer* pPlayer = pRaceManager && pTeam ? pRaceManager->GetRacePlayerByIndex(0) : nullptr)
        pPlayer->m_pCar = pTeam->m_pCar;
    if (pProfile)
        pProfile->SetCurrentSetup(
            pProfile->GetRecord().m_aTyreSetups[static_cast<size_t>(AllowedTyreType(GetCurrentSpecialData()))]);

    // the team's service park: the whole level, so the last rally's selective load is lifted
    if (!pTeam || pTeam->m_sMotorHome.empty()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::GoToMotorHome",
                   "The player's team names no service-park level; the career waits at the service park");
        return;
    }
    if (Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance())
        pFactory->SetSelectiveLoadMask(0);
    // The GUI waits for the service park; without an engine no level comes to end the wait.
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance) {
        QMUGuiTransitions::StartLevelChange();
        pEngine->SetNextLevel(pTeam->m_sMotorHome);
    }
}

// ---- End of a stage -----------------------------------------------------------------------

void QorCareerManager::OnStageEnded()
{
    QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const QorRace* pRace = pRaceManager ? pRaceManager->GetCurrentRace() : nullptr;
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    if (!pStats) {
        // no statistics to read: the stage counts as given up rather than as a free time
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::OnStageEnded",
                   "No race statistics of the local player; the special counts as given up");
        OnStageEnded(true, 0, 0);
        return;
    }
    OnStageEnded(pStats->m_bAbandoned, pStats->m_iRunningTime, pStats->m_iPenalty);
}

void QorCareerManager::OnStageEnded(bool bRetired, int iFinalTime, int iPenalty)
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    if (bRetired) {
        RetirePlayerFromSpecial();
        pRecord->m_uState = QorCareerState::GiveUp;
    } else {
        StorePlayerStageTime(iFinalTime, iPenalty);
        pRecord->m_uState = QorCareerState::EndStage;
    }
}

void QorCareerManager::StorePlayerStageTime(int iFinalTime, int iPenalty)
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    pRecord->SetPlayerSpecialResult(pRecord->m_uCurrentSpecial, static_cast<uint32_t>(std::max(iFinalTime, 0)),
                                    static_cast<uint32_t>(std::max(iPenalty, 0)), pRecord->m_uCurrentRally, false);
}

void QorCareerManager::RetirePlayerFromSpecial()
{
    if (QorCareerData* pRecord = GetActiveRecord())
        pRecord->RetirePlayerFromSpecial();
}

void QorCareerManager::ApplyStageMoraleChange()
{
    QorCareerData* pRecord = GetActiveRecord();
    if (IsSeasonMode() || !pRecord)
        return;
    QorContractTeam& contract = pRecord->m_Contract;
    int iGain = 0;
    if (pRecord->m_uState == QorCareerState::GiveUp) {
        iGain = m_MoralAndDamages.GetRetirementGain();
    } else {
        const int iPlace = pRecord->GetPlayerSpecialPosition();
        contract.m_CarState.UpdatePartDamages();
        iGain = m_MoralAndDamages.ComputeMoraleGain(iPlace, contract.m_CarState);
    }
    contract.GainTeamMorale(iGain);
}

// ---- The calendar -------------------------------------------------------------------------

void QorCareerManager::AdvanceCalendar()
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    // a retirement keeps the player out until the next service park: each special of the
    // leg passes the same way, without a loop that a damaged playlist could make endless
    for (int iPass = 0; iPass <= QorCareerRallyResult::kSpecialCount; ++iPass) {
        ApplyStageMoraleChange();
        const RallyData* pRally = GetCurrentRally();
        if (!pRally || pRecord->m_uCurrentRally >= QorCareerTeamResults::kRallyCount ||
            pRecord->m_uCurrentSpecial >= pRally->m_aPlaylist.size())
            return; // nothing to move on from, or a rally the record keeps no results for
        const int iRally = pRecord->m_uCurrentRally;
        const size_t uFinished = pRecord->m_uCurrentSpecial;
        const size_t uNext = uFinished + 1;
        if (uNext >= pRally->m_aPlaylist.size() || uNext >= QorCareerRallyResult::kSpecialCount) {
            FinishRally(iRally);
            return;
        }
        pRecord->m_uCurrentSpecial = static_cast<uint8_t>(uNext);
        pRecord->m_uRestartsUsed = 0;
        QorCareerCarState& car = pRecord->m_Contract.m_CarState;
        if (!IsCareerRaceActive()) {
            RollWeather();
            car.ResetDamages();
            pRecord->m_uState = QorCareerState::Special;
            return;
        }
        if (pRally->m_aPlaylist[uFinished].m_iDay != pRally->m_aPlaylist[uNext].m_iDay) {
            // a new leg: the service park lies between the two
            RollWeather();
            car.UpdatePartDamages();
            pRecord->m_uState = QorCareerState::MotorHome;
            return;
        }
        if (pRecord->m_uState != QorCareerState::GiveUp) {
            car.RecoverBetweenSpecials();
            car.UpdatePartDamages();
            pRecord->m_uState = QorCareerState::Special;
            return;
        }
        RetirePlayerFromSpecial();
    }
}

void QorCareerManager::FinishRally(int iRally)
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    pRecord->ScoreRally(iRally);
    pRecord->m_Contract.m_CarState.ResetDamages();
    const std::vector<QorCareerData::ClassifiedEntry> classification =
        pRecord->BuildRallyClassification(iRally, QorCareerRallyResult::kSpecialCount, GetPlayerChampionship());
    QorPlayerStats* pStats = PlayerStats();
    if (!classification.empty()) {
        if (classification.front().iSlot == PlayerSlotOf(*pRecord)) {
            if (!IsSeasonMode())
                UnlockAchievement(kAchievementRallyWon + iRally);
            if (pStats)
                pStats->SetCounter(QorPlayerStats::kRallyWon + static_cast<uint32_t>(iRally), 1);
        }
        if (pStats)
            pStats->SetCounter(QorPlayerStats::kRallyCompleted + static_cast<uint32_t>(iRally), 1);
    }
    MoveToNextRally(iRally + 1);
}

bool QorCareerManager::IsDrivable(const RallyData* pRally)
{
    if (!pRally || pRally->m_bNoLevel)
        return false;
    const QorInstallationManager* pInstaller = QorInstallationManager::s_pInstance;
    return !pInstaller || pInstaller->IsAccessible(pRally->GetLevelFolder().c_str());
}

void QorCareerManager::MoveToNextRally(int iFirstRally)
{
    QorCareerData* pRecord = GetActiveRecord();
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (!pRecord || !pRaceManager)
        return;
    pRecord->m_uCurrentSpecial = 0;
    pRecord->m_uRestartsUsed = 0;
    RollWeather();
    // the record keeps results for its 13 rally blocks only
    const int iRallyCount = std::min(static_cast<int>(pRaceManager->GetRallyCount()), QorCareerTeamResults::kRallyCount);
    const TeamData* pTeam = GetPlayerTeam();

    if (IsSeasonMode()) {
        for (int iRally = std::max(iFirstRally, 0); iRally < iRallyCount && pTeam; ++iRally) {
            if (!TeamData::TakesPartInRally(iRally, *pTeam))
                continue;
            const RallyData* pRally = pRaceManager->GetRallyDataByIndex(iRally);
            if (!pRally)
                continue;
            pRecord->m_uCurrentRally = static_cast<uint8_t>(iRally);
            if (IsDrivable(pRally)) {
                pRecord->m_uState = QorCareerState::Podium;
                return;
            }
            // a chosen rally this game cannot load is still run, by the rivals alone
            RunRallyWithoutPlayer(iRally, true);
        }
        EndSeason();
        return;
    }

    if (!pTeam) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::MoveToNextRally",
                   "No contract team; the season ends");
        EndSeason();
        return;
    }
    const bool bEveryRally = pTeam->m_eCategory == QorChampionships::QOR;
    for (int iRally = std::max(iFirstRally, 0); iRally < iRallyCount; ++iRally) {
        const RallyData* pRally = pRaceManager->GetRallyDataByIndex(iRally);
        if (!pRally)
            continue;
        pRecord->m_uCurrentRally = static_cast<uint8_t>(iRally);
        const bool bPlayerDrives = bEveryRally || TeamData::TakesPartInRally(iRally, *pTeam);
        if (bPlayerDrives && IsDrivable(pRally)) {
            pRecord->m_uState = QorCareerState::Podium;
            return;
        }
        // a rally without the player still has its results and points, so the championship
        // counts every rally of the calendar
        RunRallyWithoutPlayer(iRally, bPlayerDrives);
    }
    EndSeason();
}

void QorCareerManager::RunRallyWithoutPlayer(int iRally, bool bNotInstalled)
{
    QorCareerData* pRecord = GetActiveRecord();
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pRaceManager ? pRaceManager->GetRallyDataByIndex(iRally) : nullptr;
    if (!pRecord || !pRally)
        return;
    // one the player would drive but whose level this game cannot load is run by the rivals
    // alone: the player's entry stays not started (no time, no points)
    if (bNotInstalled)
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCareerManager::MoveToNextRally",
                   "Rally %d (%s) is not installed: the rivals drive it, the player does not start", iRally,
                   pRally->GetName().c_str());
    const int iSpecials = std::min(static_cast<int>(pRally->m_aPlaylist.size()), QorCareerRallyResult::kSpecialCount);
    for (int iSpecial = 0; iSpecial < iSpecials; ++iSpecial)
        QorCareerData::GenerateRivalTimes(*pRecord, iRally, iSpecial);
    pRecord->ScoreRally(iRally);
}

void QorCareerManager::RollWeather()
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    using Brenmor::Math::RandomIntInRange;
    int eWeather = QorWeather::Clear;
    if (RandomIntInRange(0, 1) == 0)
        eWeather = RandomIntInRange(1, 2) == 1 ? QorWeather::Cloudy : QorWeather::StrongPrecipitations;
    pRecord->m_uWeather = static_cast<uint8_t>(eWeather);
}

void QorCareerManager::EndSeason()
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    pRecord->m_uState = QorCareerState::SeasonPodium;
    if (IsSeasonMode())
        return;
    ++pRecord->m_uSeasons;
    QorCareerPerson& mechanic = pRecord->m_Contract.m_ChiefMechanic;
    mechanic.m_uSkill = static_cast<uint8_t>(std::min<int>(mechanic.m_uSkill + 1, kMaxSkill));
    const int eChampionship = GetPlayerChampionship();
    if (eChampionship < 0 || eChampionship >= QorCareerData::kChampionshipCount)
        return; // no team: no championship to count or win
    QorPlayerStats* pStats = PlayerStats();
    if (pStats)
        pStats->AddSeasonCompleted(eChampionship);
    const std::vector<QorCareerData::ClassifiedEntry> standings = pRecord->BuildDriverStandings(eChampionship);
    if (standings.empty() || standings.front().iSlot != PlayerSlotOf(*pRecord))
        return;
    UnlockAchievement(kAchievementTitle[eChampionship]);
    if (eChampionship == QorChampionships::QOR && pStats)
        pStats->SetTopTitle();
}
