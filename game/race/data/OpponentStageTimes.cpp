/*
 * Makes up stage times for rival crews in two steps. GenerateOpponentStageTimes fills a map sorted
 * by a rough time per team; GenerateOpponentStageTime then uses only the order of that map, not
 * its times, to rank a team and turn the rank into a time based on the special's par. Both draw
 * random numbers, so equal arguments give different results from call to call.
 */
#include "game/race/data/OpponentStageTimes.h"

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorEnumerations.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/math/Random.h"

namespace {

// u uniform in [0, 1): 32 random bits of the engine's source times 2^-32.
double NextUnit() { return Brenmor::Math::gen_rand32() * (1.0 / 4294967296.0); }

// Position of the player's contract team in the team factory, -1 without one.
int GetPlayerTeamPosition()
{
    // The -1 matches no position in the team loop, so nobody is left out.
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    if (!pRecord || pRecord->m_Contract.m_uTeamIndex == QorContractTeam::kNoTeam)
        return -1;
    return pRecord->m_Contract.m_uTeamIndex;
}

} // namespace

int GetProfileParLevel()
{
    const QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return QorParLevel::MEDIUM;
    const int eLevel = pProfile->GetRecord().m_uParLevel;
    // a damaged save may hold any byte: the hardest level rather than a read past the par table
    return eLevel <= QorParLevel::EXPERT ? eLevel : static_cast<int>(QorParLevel::EXPERT);
}

void GenerateOpponentStageTimes(QorOpponentTimes& times)
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (!pRaceManager)
        return;
    // The count is made signed so that with fewer than four teams iCount - 4 goes negative and the
    // loop does not run, where an unsigned count would wrap.
    const int iCount = static_cast<int>(pRaceManager->GetTeamCount());
    const int iSkipped = pRaceManager->GetGameMode() == QorGameMode::MODE_SEASON ? GetPlayerTeamPosition() : -1;
    for (int iPosition = 0; iPosition < iCount - 4; ++iPosition) {
        if (iPosition == iSkipped)
            continue;
        const TeamData* pTeam = pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iPosition));
        // A higher level is faster: level 100 gives 1.0, level 80 gives 1.2.
        const double dFactor = (100 - pTeam->m_iLevel) / 100.0 + 1.0;
        // The random part is 0.9 to 1.1, so level 100 lands in 90000 to 110000 and level 80 in
        // 108000 to 132000. The overlap lets a weaker team sometimes rank ahead.
        const double dTime = (0.9 + 0.2 * NextUnit()) * dFactor * 100000.0;
        times.emplace(static_cast<int>(dTime), pTeam);
    }
}

int GenerateOpponentStageTime(int iRallyPosition, const SpecialData& special, int iTeamPosition,
                              const QorOpponentTimes& times, int iLimitTime, int eParLevel)
{
    // Keeps the index into m_auPar in range whatever level the caller passes.
    const int eLevel = eParLevel >= QorParLevel::EASY && eParLevel <= QorParLevel::EXPERT
                           ? eParLevel
                           : static_cast<int>(QorParLevel::EXPERT);
    const double dPar = special.m_auPar[eLevel];
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const TeamData* pTeam =
        pRaceManager && iTeamPosition >= 0 ? pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeamPosition)) : nullptr;
    if (!pTeam)
        return static_cast<int>(dPar); // no such team: nothing to spread it by

    const double dWorstBase = static_cast<double>(static_cast<int64_t>(dPar * 1.075));
    const int eChampionship = pTeam->m_eCategory;
    // Only these categories have a modifier in the array; others must not index it and take 1.0.
    const double dModifier = eChampionship >= QorChampionships::QOR && eChampionship <= QorChampionships::JQOR
                                 ? special.m_afChampionshipModifiers[eChampionship]
                                 : 1.0;
    int64_t iPar = static_cast<int64_t>(dModifier * dPar);
    int64_t iWorst = static_cast<int64_t>(dModifier * dWorstBase);

    // The team's rank among the crews of its championship that drive this rally.
    int iBefore = 0, iDrivers = 0;
    bool bReached = false;
    for (const auto& entry : times) {
        const TeamData* pOther = entry.second;
        // Set before the counting below, so the team itself adds to iDrivers but not to iBefore:
        // second of three crews gives iBefore 1 and iDrivers 3.
        if (pOther == pTeam)
            bReached = true;
        if (!pOther || pOther->m_eCategory != eChampionship || !TeamData::TakesPartInRally(iRallyPosition, *pOther))
            continue;
        ++iDrivers;
        if (!bReached)
            ++iBefore;
    }

    if (iLimitTime != 0 && iLimitTime < iPar) {
        // Uses the old iPar, so it must come before the assignment. With par 200000, worst 215000
        // and limit 195000, worst becomes 210000 and the gap of 15000 stays.
        iWorst -= iPar - iLimitTime;
        iPar = iLimitTime;
    }
    // The leader gets the par plus 0 to 1999.
    if (iBefore == 0)
        return static_cast<int>(iPar + static_cast<int64_t>(2000.0 * NextUnit()));
    if (iBefore == static_cast<int>(times.size()) - 1)
        return static_cast<int>(iWorst + static_cast<int64_t>(4000.0 * NextUnit()) - 2000);

    // one crew alone in its championship has nothing to spread over
    const double dStep = iPar > 0 && iDrivers > 1 ? (iWorst - iPar) / static_cast<double>(iPar) / (iDrivers - 1) : 0.0;
    double dFactor = 1.0;
    // Each crew ahead adds between 0 and 2 steps, one on average. With par 200000, worst 215000
    // and four crews a step is 0.025, so two crews ahead give about 210000.
    for (int i = 0; i < iBefore; ++i)
        dFactor += 2.0 * NextUnit() * dStep;
    double dTime = iPar * dFactor;
    // The random steps can add up past the worst time. It is then redrawn within 1.5% of it, so
    // 215000 gives 211775 to 218225, which may still lie slightly above.
    if (dTime > iWorst)
        dTime = iWorst * (0.985 + 0.03 * NextUnit());
    return static_cast<int>(dTime);
}
