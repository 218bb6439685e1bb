// What stands in for the career screens still to come, so that a career can be driven rally
// after rally meanwhile. Each says in the log what it waits for and goes on the way a player
// would: the rally school's first lesson is skipped, the team of the player's championship
// signs again (a new driver starts with the first junior team), and the headquarters and the
// service park lead straight to the next special. The screens replace these functions.
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"

namespace {

constexpr int kTeamsWithoutResults = 4; // the last teams of the list never race in a season

void LogWaiting(const char* pText) { QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCareerManager", "%s", pText); }

} // namespace


void QorCareerManager::StandInFirstLesson()
{
    LogWaiting("QorCareerManager: no rally school yet; the first lesson is skipped");
    // the first-lesson score stays at its starting 70
    SetState(QorCareerState::ChooseContract);
}

void QorCareerManager::StandInChooseContract()
{
    LogWaiting("QorCareerManager: no contract menu yet; the team of the player's championship signs");
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (!pRaceManager)
        return;
    const TeamData* pTeam = GetPlayerTeam();
    if (!pTeam) {
        // a new driver starts in the junior championship
        const int iTeams = static_cast<int>(pRaceManager->GetTeamCount()) - kTeamsWithoutResults;
        for (int i = 0; i < iTeams && !pTeam; ++i) {
            const TeamData* pCandidate = pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(i));
            if (pCandidate && pCandidate->m_eCategory == QorChampionships::JQOR)
                pTeam = pCandidate;
        }
    }
    if (!pTeam) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerManager", "No team to sign with; the career waits at %s",
                   QorCareerState::GetName(GetCareerState()));
        return;
    }
    QorContractTeam contract;
    contract.InitFromTeam(*pTeam);
    OnContractChosen(contract);
}

void QorCareerManager::StandInHeadQuarters()
{
    const QorCareerData* pRecord = GetActiveRecord();
    if (pRecord && pRecord->m_uState == QorCareerState::SeasonPodium) {
        LogWaiting("QorCareerManager: no headquarters yet; the season's end goes straight to the next contract");
        SetState(QorCareerState::ChooseContract);
        return;
    }
    LogWaiting("QorCareerManager: no headquarters yet; straight to the service park");
    GoToMotorHome();
}

void QorCareerManager::StandInMotorHome()
{
    LogWaiting("QorCareerManager: no service park yet; the mechanics repair the car and the next special starts");
    if (QorCareerData* pRecord = GetActiveRecord())
        pRecord->m_Contract.m_CarState.ResetDamages();
    LaunchSpecial();
}
