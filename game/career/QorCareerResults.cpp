// What the career does with the result of a stage: the rivals' times of the special, the
// player's position in it, and the way on to the next special or out of the career.
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/OpponentStageTimes.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/profile/ProfileBase.h"

namespace {

// The slot of the player's results: the contract team's own in a season, the career player's otherwise.
int PlayerSlot(const QorCareerData& record)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const bool bSeason = pManager && pManager->GetGameMode() == QorGameMode::MODE_SEASON;
    return bSeason && record.m_Contract.m_uTeamIndex < QorCareerData::kPlayerSlot ? record.m_Contract.m_uTeamIndex
                                                                                    : QorCareerData::kPlayerSlot;
}

// The championship of a result slot: the team factory's team, the contract team's for the player.
int SlotChampionship(const QorCareerData& record, int iSlot)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager)
        return 3;
    if (iSlot == QorCareerData::kPlayerSlot)
        iSlot = record.m_Contract.m_uTeamIndex;
    const TeamData* pTeam =
        iSlot >= 0 && iSlot < static_cast<int>(pManager->GetTeamCount()) ? pManager->GetTeamDataByIndex(iSlot) : nullptr;
    return pTeam ? pTeam->m_eCategory : 3;
}

} // namespace

void QorCareerData::GenerateRivalTimes(QorCareerData& record, int iRally, int iSpecial)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pManager ? pManager->GetRallyDataByIndex(iRally) : nullptr;
    if (!pRally || iRally >= QorCareerTeamResults::kRallyCount || iSpecial < 0 ||
        iSpecial >= static_cast<int>(pRally->m_aPlaylist.size()) || iSpecial >= QorCareerRallyResult::kSpecialCount) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCareerData::GenerateRivalTimes", "No special %d in rally %d",
                   iSpecial, iRally);
        return;
    }
    const SpecialData* pSpecial = pRally->GetSpecialData(pRally->m_aPlaylist[static_cast<size_t>(iSpecial)].m_iSpecialId);
    if (!pSpecial)
        return;
    QorOpponentTimes draw;
    GenerateOpponentStageTimes(draw);
    const int iTeams = static_cast<int>(pManager->GetTeamCount()) - 4;
    const int iPlayerTeam = record.m_Contract.m_uTeamIndex;
    const int eParLevel = GetProfileParLevel();
    for (int iTeam = 0; iTeam < iTeams && iTeam < kPlayerSlot; ++iTeam) {
        if (iTeam == iPlayerTeam)
            continue;
        QorCareerSpecialResult& result = record.m_aTeamResults[iTeam].m_aRallies[iRally].m_aSpecials[iSpecial];
        const int iTime = GenerateOpponentStageTime(iRally, *pSpecial, iTeam, draw, 0, eParLevel);
        result.m_uTime = iTime > 0 ? static_cast<uint32_t>(iTime) : 0;
        result.m_uPenalty = 0;
        result.m_uRetired = 0;
    }
}

void QorCareerData::ClearCurrentSpecialResults()
{
    if (m_uCurrentRally >= QorCareerTeamResults::kRallyCount || m_uCurrentSpecial >= QorCareerRallyResult::kSpecialCount)
        return;
    for (QorCareerTeamResults& team : m_aTeamResults) {
        QorCareerSpecialResult& result = team.m_aRallies[m_uCurrentRally].m_aSpecials[m_uCurrentSpecial];
        result.m_uTime = result.m_uPenalty = 0;
        result.m_uRetired = 0;
    }
}

int QorCareerData::GetPlayerSpecialPosition() const
{
    if (m_uCurrentRally >= QorCareerTeamResults::kRallyCount || m_uCurrentSpecial >= QorCareerRallyResult::kSpecialCount)
        return 0;
    auto total = [this](int iSlot) {
        const QorCareerSpecialResult& r = m_aTeamResults[iSlot].m_aRallies[m_uCurrentRally].m_aSpecials[m_uCurrentSpecial];
        return r.m_uRetired || r.m_uTime == 0 ? 0u : r.m_uTime + r.m_uPenalty;
    };
    const int iPlayerSlot = PlayerSlot(*this);
    const uint32_t uPlayer = total(iPlayerSlot);
    const int eChampionship = SlotChampionship(*this, kPlayerSlot);
    int iPosition = 0;
    for (int iSlot = 0; iSlot < kPlayerSlot; ++iSlot) {
        if (iSlot == m_Contract.m_uTeamIndex || SlotChampionship(*this, iSlot) != eChampionship)
            continue;
        const uint32_t uTime = total(iSlot);
        // a player without a time is behind everyone who has one
        if (uTime != 0 && (uPlayer == 0 || uTime < uPlayer))
            ++iPosition;
    }
    return iPosition;
}

int QorCareerManager::GetPlayerChampionship() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    return pRecord ? SlotChampionship(*pRecord, QorCareerData::kPlayerSlot) : 3;
}

int QorCareerManager::GetCareerState() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    return pRecord ? pRecord->m_uState : 0;
}

void QorCareerManager::AdvanceToNextSpecial()
{
    QorCareerData* pRecord = GetActiveRecord();
    const RallyData* pRally = GetCurrentRally();
    if (!pRecord || !pRally || pRecord->m_uCurrentSpecial == QorCareerData::kNone)
        return;
    const int iCount = static_cast<int>(pRally->m_aPlaylist.size());
    if (pRecord->m_uCurrentSpecial < iCount)
        ++pRecord->m_uCurrentSpecial;
    pRecord->m_uRestartsUsed = 0;
}

void QorCareerManager::AutoSave()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    if (Brenmor::Game::ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr)
        pProfile->AutoSave(0, false);
}

void QorCareerManager::ResumeState()
{
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
        pEngine->LoadMainLevel();
}

void QorCareerManager::QuitToMainMenu()
{
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
        pEngine->ReturnMain();
}
