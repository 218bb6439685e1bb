// Entering career and season, the career state machine's entry actions and the auto-saves.
#include <algorithm>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/frontend/QorMain.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/TeamData.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"

namespace {

constexpr int kEngineModeInGame = 0;
constexpr int kEngineModeLeft = -1;

Brenmor::Game::GameEngine* Engine() { return Brenmor::Game::GameEngine::s_pInstance; }

// The game mode of the race manager and of the profile, kept in step.
void SetGameModes(int eMode)
{
    if (QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance)
        pRaceManager->SetGameMode(eMode);
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetGameMode(eMode);
}

void SetEngineMode(int iMode)
{
    if (Brenmor::Game::GameEngine* pEngine = Engine())
        pEngine->SetMode(iMode);
}

bool IsInMainMenu()
{
    const Brenmor::Game::GameEngine* pEngine = Engine();
    return pEngine && pEngine->IsMainMenu();
}

void PopPrompt(const char* pKey, Brenmor::CallbackPtr pYes = nullptr)
{
    if (Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(Brenmor::StringId(pKey), std::move(pYes));
}

void UnlockAchievement(int iAchievement)
{
    if (Brenmor::Game::GameEngine* pEngine = Engine())
        pEngine->UnlockAchievement(0, iAchievement);
}

// Teams whose signature, in the top championship, earns the big-team achievement.
constexpr int kBigTeamNameIds[] = {1358, 1372, 1373, 1381, 1397, 1398};
constexpr int kAchievementBigTeam = 7;
constexpr int kAchievementContract = 6;

// The season set-up of the front end, or the main level where it lives.
void OpenSeasonSetup()
{
    if (IsInMainMenu() && QorMain::s_pInstance) {
        QorMain::s_pInstance->OpenQuickRallyMenu();
        return;
    }
    if (Brenmor::Game::GameEngine* pEngine = Engine())
        pEngine->LoadMainLevel();
}

} // namespace

void QorCareerManager::SaveCareer()
{
    ++m_uAutoSaveCount;
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->AutoSave(0, true);
}

void QorCareerManager::EnterCareer()
{
    SetEngineMode(kEngineModeInGame);
    SetGameModes(QorGameMode::MODE_CAREER);
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    if (!IsActiveRecordValid()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::EnterCareer",
                   "Invalid Career data, resetting all career info");
        pRecord->Reset();
        SaveCareer();
    }
    SetState(pRecord->m_uState);
}

void QorCareerManager::EnterSeason()
{
    SetEngineMode(kEngineModeInGame);
    SetGameModes(QorGameMode::MODE_SEASON);
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    if (IsActiveRecordValid()) {
        SetState(pRecord->m_uState);
        return;
    }
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::EnterSeason",
               "Invalid Season data, resetting all career info");
    pRecord->Reset();
    QorProfile::Get()->GetRecord().m_auSeasonRallies[0] = QorCareerData::kNone;
    SaveCareer();
    SetEngineMode(kEngineModeLeft);
    SetGameModes(QorGameMode::MODE_NONE);
    OpenSeasonSetup();
}

void QorCareerManager::StartNewCareer()
{
    if (QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance)
        pRaceManager->ResetRacePlayersToDefault();
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::StartNewCareer", "No profile; no career");
        return;
    }
    // the profile keeps its career (or none) until the new driver is confirmed: backing out
    // of driver creation must neither leave a half-made career nor lose the old one
    QorCareerData& career = pProfile->GetRecord().m_Career;
    m_pCareerBeforeNew = std::make_unique<QorCareerData>(career);
    career.Reset();
    EnterCareer();
}

void QorCareerManager::LeaveToMainMenu()
{
    QorVoiceOver::Stop(QorVoiceOver::s_pInstance);
    if (m_pCareerBeforeNew) {
        QorProfile* pProfile = QorProfile::Get();
        if (pProfile && pProfile->GetRecord().m_Career.m_uState == QorCareerState::SetupPlayer)
            pProfile->GetRecord().m_Career = *m_pCareerBeforeNew; // no driver was made
        m_pCareerBeforeNew.reset();
    }
    SetEngineMode(kEngineModeLeft);
    SetGameModes(QorGameMode::MODE_NONE);
    if (IsInMainMenu()) {
        if (QorMain::s_pInstance)
            QorMain::s_pInstance->Open3dMenu();
        return;
    }
    if (Brenmor::Game::GameEngine* pEngine = Engine())
        pEngine->ReturnMain();
}

void QorCareerManager::OnPlayerCreated(const QorCareerPlayerInfo& info)
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    const Brenmor::Game::GameEngine* pEngine = Engine();
    const bool bNewPlayer = pEngine && pEngine->GetMode() == kEngineModeInGame &&
                            pRecord->m_uState == QorCareerState::SetupPlayer;
    if (bNewPlayer) {
        m_pCareerBeforeNew.reset(); // the new career is made: the old record goes
        pRecord->ResetWithIdentity(info);
        pRecord->m_uState = QorCareerState::FirstLesson;
        SaveCareer();
        PopPrompt("WelcomeNewPlayer", QorMakeGuardedCallback(m_pLife, &QorCareerManager::OnWelcomeConfirmed, this));
        return;
    }
    // the player edits the identity later: the career stays where it is
    if (info.m_uNationality < 80 && info.m_uReservedSelector < 3) {
        // the identity changes; what the driver achieved (the first lesson's score) stays
        const uint8_t uFirstLessonScore = pRecord->m_PlayerInfo.m_uFirstLessonScore;
        pRecord->m_PlayerInfo = info;
        pRecord->m_PlayerInfo.m_uFirstLessonScore = uFirstLessonScore;
    }
    else
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::OnPlayerCreated",
                   "Driver identity refused (nationality %u, selector %u); the record keeps its own",
                   static_cast<unsigned>(info.m_uNationality), static_cast<unsigned>(info.m_uReservedSelector));
    SaveCareer();
}

void QorCareerManager::OnWelcomeConfirmed()
{
    // the first lesson is the rally school's: the school's level runs it
    const QorCareerData* pRecord = GetActiveRecord();
    if (pRecord && pRecord->m_uState == QorCareerState::FirstLesson)
        SetState(QorCareerState::FirstLesson);
}

void QorCareerManager::OnContractChosen(const QorContractTeam& contract)
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    const uint8_t uPreviousTeam = pRecord->m_Contract.m_uTeamIndex;
    pRecord->SignContract(contract);
    pRecord->m_uCurrentRally = QorCareerData::kNone;
    pRecord->m_uCurrentSpecial = QorCareerData::kNone;
    pRecord->m_uWeather = QorCareerData::kNone;
    pRecord->ResetSeasonResults();
    pRecord->m_uCurrentRally = 0;
    pRecord->m_uCurrentSpecial = 0;
    pRecord->m_uRestartsUsed = 0;
    MoveToNextRally(0);
    SaveCareer();
    const bool bNothingToDrive = pRecord->m_uState == QorCareerState::SeasonPodium;

    if (const TeamData* pTeam = GetPlayerTeam()) {
        const bool bBigTeam = std::find(std::begin(kBigTeamNameIds), std::end(kBigTeamNameIds), pTeam->m_iTeamNameId) !=
                              std::end(kBigTeamNameIds);
        if (bBigTeam && GetPlayerChampionship() == QorChampionships::QOR)
            UnlockAchievement(kAchievementBigTeam);
    }
    UnlockAchievement(kAchievementContract);
    PopPrompt(pRecord->m_Contract.m_uTeamIndex == uPreviousTeam ? "ContractChosenSameTeam" : "ContractChosen");
    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    if (bNothingToDrive) {
        // the season ended before it began: the headquarters would only offer the next
        // contract again, and again
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::OnContractChosen",
                   "The team drives no rally with a level; the season cannot start");
        return;
    }
    EnterHeadQuarters();
}

void QorCareerManager::ResumeStoredState()
{
    if (const QorCareerData* pRecord = GetActiveRecord())
        SetState(pRecord->m_uState);
}

void QorCareerManager::SetState(int eState)
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    if (eState < 0 || eState >= QorCareerState::kCount) {
        // the record would turn invalid and the career be lost on the next entry
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager::SetState", "No career state %d; the record stays in %s",
                   eState, QorCareerState::GetName(pRecord->m_uState));
        return;
    }
    const uint8_t uPrevious = pRecord->m_uState;
    pRecord->m_uState = static_cast<uint8_t>(eState);
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCareerManager::SetState", "%s", QorCareerState::GetName(eState));
    const bool bSeason = IsSeasonMode();

    switch (eState) {
    case QorCareerState::Uninitialized:
    case QorCareerState::SetupPlayer:
        if (!bSeason) {
            EnterSetupPlayer();
            break;
        }
        MoveToNextRally(0);
        // no rally to drive: the season ends rather than waiting at a service park
        SetState(pRecord->m_uState == QorCareerState::SeasonPodium ? QorCareerState::SeasonPodium
                                                                   : QorCareerState::MotorHome);
        break;
    case QorCareerState::FirstLesson:
    case QorCareerState::InitDifficulty:
        if (bSeason)
            SetState(QorCareerState::MotorHome);
        else
            EnterFirstLesson();
        break;
    case QorCareerState::ChooseContract:
        if (bSeason)
            SetState(QorCareerState::MotorHome);
        else
            EnterChooseContract();
        break;
    case QorCareerState::HeadQuarters:
    case QorCareerState::Podium:
        if (bSeason)
            SetState(QorCareerState::MotorHome);
        else
            EnterHeadQuarters();
        break;
    case QorCareerState::MotorHome:
        if (IsCareerRaceActive()) {
            GoToMotorHome();
        } else {
            pRecord->m_Contract.m_CarState.ResetDamages();
            LaunchSpecial();
        }
        break;
    case QorCareerState::AfterRepairs:
        GoToMotorHome();
        break;
    case QorCareerState::Special:
        if (GetRemainingRestarts() != 0) {
            // a refused launch loads nothing: the career stays where it was
            if (LaunchSpecial() != 0)
                pRecord->m_uState = uPrevious;
        } else {
            RetirePlayerFromSpecial();
            SetState(QorCareerState::GiveUp);
        }
        break;
    case QorCareerState::EndStage:
    case QorCareerState::GiveUp:
        AdvanceCalendar();
        ResumeStoredState();
        break;
    case QorCareerState::SeasonPodium:
        if (!bSeason)
            EnterHeadQuarters();
        else
            OpenSeasonSetup();
        break;
    default:
        break;
    }
}

void QorCareerManager::EnterSetupPlayer()
{
    if (QorCareerData* pRecord = GetActiveRecord())
        pRecord->m_uState = QorCareerState::SetupPlayer;
    if (!IsInMainMenu()) {
        // driver creation is a front-end screen: the front end opens it once its level runs
        if (Brenmor::Game::GameEngine* pEngine = Engine())
            pEngine->LoadMainLevel();
        return;
    }
    OpenDriverCreation();
}

void QorCareerManager::OpenDriverCreation()
{
    // the front end's entry opens the menu with its "CareerFirstWelcome" prompt and its way back
    if (QorMain::s_pInstance)
        QorMain::s_pInstance->OpenCareerPlayerCreation();
    else
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCareerManager::OpenDriverCreation",
                   "No front end to create the driver in; the career waits at SetupPlayer");
}


