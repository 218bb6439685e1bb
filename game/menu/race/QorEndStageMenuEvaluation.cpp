// The results screen's evaluation of a stage: the ranking against the rivals (their times, the
// result table, the player's position) and what the result earns (achievements, statistics,
// the special marked completed).
#include <algorithm>
#include <array>

#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/OpponentStageTimes.h"
#include "platform/profile/ProfileBase.h"

namespace {

// Achievements the screen unlocks.
constexpr int kAchievementWinner = 2;
// Goes with a first place in the modes outside career, season and the weekly challenge.
constexpr int kAchievementWellDone = 3;
// Goes with positions 0 to 2 in career; a season result does not unlock it.
constexpr int kAchievementPodium = 8;
// Goes with a career stage win; the same win in a season does not unlock it.
constexpr int kAchievementGoodForYourResume = 9;
// Added to a counted stage win when the profile's driving style is Simulation.
constexpr int kAchievementRallyDriver = 10;
// Team slots past the result slots: the last four teams of the factory never get a row.
constexpr int kTeamsWithoutSlot = 4;

void Unlock(int iAchievement)
{
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
        pEngine->UnlockAchievement(0, iAchievement);
}

// Null when there is no engine or when the running engine is not a QorGameEngine, since the
// dynamic_cast yields null in both cases. Callers test the pointer and skip the statistic.
QorPlayerStats* GetPlayerStats()
{
    auto* pEngine = dynamic_cast<QorGameEngine*>(Brenmor::Game::GameEngine::s_pInstance);
    return pEngine ? &pEngine->GetPlayerStats() : nullptr;
}

void SetRichPresenceIdle()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    if (Brenmor::Game::ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr)
        pProfile->SetPlayerRichPresence(0, 0);
}

// A missing profile counts as not simulation, so the extra achievement stays locked.
bool IsSimulationStyle()
{
    const QorProfile* pProfile = QorProfile::Get();
    return pProfile && pProfile->GetRecord().m_uDrivingStyle == QorDrivingStyle::Simulation;
}

// The championship of the player's car (QorChampionships value, 3 when none).
int PlayerCarChampionship(QorRaceManager& manager)
{
    // The value 3 for no player or no car matches the one the ranking uses for a team without a
    // championship.
    const QorRacePlayer* pPlayer = manager.GetCurrentRacePlayer();
    return pPlayer && pPlayer->m_pCar ? pPlayer->m_pCar->m_eCategory : 3;
}

// A stage won: the car's win and the championship's podium; the simulation style earns more.
void CountStageWin(QorRaceManager& manager)
{
    if (QorPlayerStats* pStats = GetPlayerStats()) {
        pStats->AddCarWin(manager.GetCurrentPlayerCarIndex());
        pStats->AddCategoryPodium(PlayerCarChampionship(manager));
    }
    // Independent of the statistics above: the achievement is tried even when no player stats are
    // available.
    if (IsSimulationStyle())
        Unlock(kAchievementRallyDriver);
}

void MarkSpecialCompleted(int iRally, int iSpecial)
{
    if (QorPlayerStats* pStats = GetPlayerStats())
        pStats->MarkSpecialCompleted(iRally, iSpecial);
}

// A missing manager, race or stats record reads as not abandoned, so callers get true only from an
// actual flag on the local player.
bool IsAbandoned()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const QorRace* pRace = pManager ? pManager->GetCurrentRace() : nullptr;
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    return pStats && pStats->m_bAbandoned;
}

} // namespace

// ---- Ranking -------------------------------------------------------------------------------

int QorEndStageMenu::RankStage()
{
    // Cleared before the first early return so that no position or outcome from the previous stage
    // survives a ranking that fails. Position -1 also means that nothing is earned for a place
    // later on.
    m_bRanked = false;
    m_bRankFound = false;
    m_eOutcome = QorRaceEndChoice::Lose;
    m_iPlayerPosition = -1;
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager)
        return m_eOutcome;
    const bool bAbandoned = IsAbandoned();
    if (bAbandoned)
        m_eOutcome = QorRaceEndChoice::GiveUp;

    switch (pManager->GetGameMode()) {
    case QorGameMode::MODE_CAREER:
    case QorGameMode::MODE_SEASON:
        m_bRankFound = RankCareer(bAbandoned);
        break;
    case QorGameMode::MODE_WEEKLY_CHALLENGE:
        // the event's online board ranks the try: nothing of our own
        m_bRankFound = pManager->m_iRallyIndex >= 0 && pManager->m_iSpecialIndex >= 0 &&
                       pManager->GetCurrentRacePlayer() != nullptr;
        break;
    default:
        m_bRankFound = RankOtherModes();
        break;
    }
    // Runs after the mode's ranking because it needs the position. Position 0 sets Win; any other
    // value, -1 included, keeps the Lose or GiveUp chosen above. The weekly challenge works out no
    // position, so it never reaches Win here.
    if (m_iPlayerPosition == 0)
        m_eOutcome = QorRaceEndChoice::Win;
    // Set even when data was missing: m_bRankFound carries that failure, and ProcessStageResult
    // then stops instead of ranking a second time.
    m_bRanked = true;
    return m_eOutcome;
}

// Relies on RankStage having checked the manager singleton. The rally, special and position
// members are written after the checks, so a false return leaves the earlier rally and special in
// place.
bool QorEndStageMenu::RankCareer(bool bAbandoned)
{
    QorRaceManager& manager = *QorRaceManager::s_pSingletonInstance;
    QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    const RallyData* pRally = g_pQorCareerManager ? g_pQorCareerManager->GetCurrentRally() : nullptr;
    if (!pRecord || !pRally || pRally->m_sLevel.empty() ||
        pRecord->m_uCurrentSpecial >= static_cast<int>(pRally->m_aPlaylist.size()))
        return false;
    m_iSpecial = pRecord->m_uCurrentSpecial;
    m_iRally = pRecord->m_uCurrentRally;
    // The times must be in the record before the position is read from it below. After a give-up
    // no rival times are generated and the position comes from the record as it stands.
    if (!bAbandoned)
        QorCareerData::GenerateRivalTimes(*pRecord, manager.GetRallyFactory().IndexOfElement(pRally), m_iSpecial);
    m_iPlayerPosition = pRecord->GetPlayerSpecialPosition();
    return true;
}

bool QorEndStageMenu::RankOtherModes()
{
    QorRaceManager& manager = *QorRaceManager::s_pSingletonInstance;
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    const RallyData* pLevelRally = pEngine ? manager.GetRallyDataByName(pEngine->GetLevelPath()) : nullptr;
    const QorRacePlayer* pPlayer = manager.GetCurrentRacePlayer();
    if (!pLevelRally || manager.m_iRallyIndex < 0 || manager.m_iSpecialIndex < 0 || !pPlayer)
        return false;
    // Two rallies are in play: the one found by the loaded level's path gives the index for the
    // rivals' times, the one selected by index supplies the special.
    const RallyData* pSelectedRally = manager.GetRallyDataByIndex(manager.m_iRallyIndex);
    const SpecialData* pSpecial = pSelectedRally ? pSelectedRally->GetSpecialData(manager.m_iSpecialIndex) : nullptr;
    if (!pSpecial)
        return false;
    const int iPlayerTeam = pPlayer->m_iTeamIndex;
    const int iTeamCount = static_cast<int>(manager.GetTeamCount());
    // The range check comes before the cast because a negative index would become a huge unsigned
    // one. Out of range answers null, which the code below treats as a team without a
    // championship.
    auto teamAt = [&](int iTeam) {
        return iTeam >= 0 && iTeam < iTeamCount ? manager.GetTeamDataByIndex(static_cast<uint32_t>(iTeam)) : nullptr;
    };
    const TeamData* pPlayerTeam = teamAt(iPlayerTeam);
    // no result slots, not a wrapped-around count of them, with four teams or fewer
    const int iEntries = std::max(0, iTeamCount - kTeamsWithoutSlot);
    // Table rows point into this array, so the old rows have to go before it is replaced. A large
    // enough array is reused and its entries are overwritten.
    if (!m_pEntries || iEntries > m_iEntryCount) {
        // entry 1 is the ghost's even with fewer teams than that; never fewer entries than slots
        m_ResultTable.clear();
        m_Panel.SetStageResult(-1, m_ResultTable, m_Panel.m_iRally, m_Panel.m_iSpecial); // no row left on old entries
        m_iEntryCount = std::max(2, iEntries);
        m_pEntries = std::make_unique<QorCareerSpecialResult[]>(static_cast<size_t>(m_iEntryCount));
    }
    m_ResultTable.clear();
    // best time of each championship (QorChampionships value; 3 for teams without one), 0 = none yet
    std::array<int, 4> aiBest{};
    // Keeps the lowest non-zero time per championship. Fed 0, 190000, 185000 and 0 in turn, a
    // class ends at 185000: the first 0 leaves it unset, the last is ignored.
    auto keepBest = [&aiBest](const TeamData* pTeam, int iTime) {
        const int eChampionship = pTeam ? pTeam->m_eCategory : 3;
        if (eChampionship < 0 || eChampionship >= static_cast<int>(aiBest.size()))
            return;
        int& iBest = aiBest[static_cast<size_t>(eChampionship)];
        if (iBest == 0 || (iTime != 0 && iTime < iBest))
            iBest = iTime;
    };

    // One draw is made per ranking and handed to each rival's time below, so all of them are
    // worked out from the same draw.
    QorOpponentTimes draw;
    GenerateOpponentStageTimes(draw);

    QorRace* pRace = manager.GetCurrentRace();
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    // Zero stands for no finish. It sorts to the front of the table, where the loop after the
    // rivals picks it up and replaces it.
    const int iPlayerTime = pStats && pStats->IsFinished() ? pStats->GetTotalTime() : 0;
    QorCareerSpecialResult& playerEntry = m_pEntries[0];
    playerEntry.m_uSlot = static_cast<uint8_t>(iPlayerTeam);
    playerEntry.m_uTime = static_cast<uint32_t>(iPlayerTime);
    m_ResultTable.emplace(iPlayerTime, std::make_pair(pPlayerTeam, &playerEntry));
    keepBest(pPlayerTeam, iPlayerTime);

    if (manager.m_bPlayAgainstGhost) {
        // against a ghost there is no position to earn anything with
        const QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
        const int iGhostTime = pBoards ? pBoards->m_iGhostTime : 0;
        // a ghost refused on the start line ran no time: the player's row stands alone
        if (iGhostTime <= 0)
            return true;
        QorCareerSpecialResult& ghostEntry = m_pEntries[1];
        ghostEntry.m_uSlot = static_cast<uint8_t>(iPlayerTeam);
        ghostEntry.m_uTime = static_cast<uint32_t>(iGhostTime);
        // The null team marks the row as the ghost's, since its slot number is the same as the
        // player's. Returning here leaves the position at -1.
        m_ResultTable.emplace(iGhostTime, std::make_pair(nullptr, &ghostEntry));
        return true;
    }

    const int iRallyPosition = manager.GetRallyFactory().IndexOfElement(pLevelRally);
    // The player's time is passed on as the limit only if the player's team lies within the result
    // slots; otherwise the limit is 0.
    const int iLimitTime = iPlayerTeam < iEntries ? iPlayerTime : 0;
    const int eParLevel = GetProfileParLevel();
    // Entry 0 is the player's, so team n uses entry n + 1 and the bound keeps that inside the
    // slots. With 20 teams there are 16 slots: teams 0 to 14 go to entries 1 to 15. The player's
    // own team is skipped and its entry stays unused.
    for (int iTeam = 0; iTeam <= iEntries - 2; ++iTeam) {
        if (iTeam == iPlayerTeam)
            continue;
        const int iTime = GenerateOpponentStageTime(iRallyPosition, *pSpecial, iTeam, draw, iLimitTime, eParLevel);
        QorCareerSpecialResult& entry = m_pEntries[static_cast<size_t>(iTeam + 1)];
        entry.m_uSlot = static_cast<uint8_t>(iTeam);
        entry.m_uTime = static_cast<uint32_t>(iTime);
        const TeamData* pTeam = teamAt(iTeam);
        keepBest(pTeam, iTime);
        m_ResultTable.emplace(iTime, std::make_pair(pTeam, &entry));
    }
    // a car without a time goes one minute behind the best of its class
    while (!m_ResultTable.empty() && m_ResultTable.begin()->first == 0) {
        // Copied, not referenced, because the erase below destroys the table's element. The entry
        // it points to lives in m_pEntries and survives.
        const auto row = m_ResultTable.begin()->second;
        const TeamData* pClassTeam = teamAt(row.second->m_uSlot);
        const int eChampionship = pClassTeam ? pClassTeam->m_eCategory : 3;
        const int iBest =
            eChampionship >= 0 && eChampionship < static_cast<int>(aiBest.size()) ? aiBest[eChampionship] : 0;
        // With a class best of 185000 the car gets 245000; with no time in the class it gets
        // 60000. The new key is no longer 0, so the row leaves the front and the loop ends once
        // the zero rows are used up.
        const int iTime = iBest + kNonFinisherGap;
        m_ResultTable.erase(m_ResultTable.begin());
        row.second->m_uTime = static_cast<uint32_t>(iTime);
        m_ResultTable.emplace(iTime, row);
    }

    // the position counts only the player's championship
    const int ePlayerChampionship = pPlayerTeam ? pPlayerTeam->m_eCategory : 3;
    // Rows come in order of time and other championships are passed over. If the classes run 0, 1,
    // 2, 1 and the player is the last of them, the count is 1: fourth overall, second in class.
    int iCount = 0;
    for (const auto& [iTime, row] : m_ResultTable) {
        if (!row.first || row.first->m_eCategory != ePlayerChampionship)
            continue;
        if (row.second->m_uSlot == iPlayerTeam) {
            m_iPlayerPosition = iCount;
            break;
        }
        ++iCount;
    }
    return true;
}

// ---- What the result earns -----------------------------------------------------------------

void QorEndStageMenu::ProcessStageResult()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager)
        return;
    // the ranking the race's end already made is the one shown: the rivals are not drawn again
    if (!m_bRanked)
        RankStage();
    // The ranking is used up here, so the next stage gets a fresh one even if nobody calls
    // RankStage first.
    m_bRanked = false;
    if (!m_bRankFound)
        return; // missing data: the previous bindings stay
    const bool bAbandoned = IsAbandoned();
    switch (pManager->GetGameMode()) {
    case QorGameMode::MODE_CAREER:
    case QorGameMode::MODE_SEASON:
        RewardCareer();
        break;
    case QorGameMode::MODE_WEEKLY_CHALLENGE:
        // A weekly try has no position to reward; finishing without giving up is enough to mark
        // the special.
        if (!bAbandoned)
            MarkSpecialCompleted(pManager->m_iRallyIndex, pManager->m_iSpecialIndex);
        SetRichPresenceIdle();
        break;
    default:
        RewardOtherModes(bAbandoned);
        break;
    }
    InstallRebindCallback();
    BindButtons();
}

void QorEndStageMenu::RewardCareer()
{
    QorRaceManager& manager = *QorRaceManager::s_pSingletonInstance;
    const bool bSeason = manager.GetGameMode() == QorGameMode::MODE_SEASON;
    if (m_iPlayerPosition == 0) {
        Unlock(kAchievementWinner);
        if (!bSeason)
            Unlock(kAchievementGoodForYourResume);
        CountStageWin(manager);
    }
    // Follows the win block rather than excluding it, so a career win also unlocks the podium
    // achievement. The statistic inside is limited to positions 1 and 2 because CountStageWin has
    // already counted position 0.
    if (m_iPlayerPosition >= 0 && m_iPlayerPosition < 3) {
        if (!bSeason)
            Unlock(kAchievementPodium);
        if (m_iPlayerPosition == 1 || m_iPlayerPosition == 2)
            if (QorPlayerStats* pStats = GetPlayerStats())
                pStats->AddCategoryRace(PlayerCarChampionship(manager));
    }
    SetRichPresenceIdle();
}

// Position -1, as after a ghost race, or a place beyond third matches neither branch and earns no
// achievement or placing statistic.
void QorEndStageMenu::RewardOtherModes(bool bAbandoned)
{
    QorRaceManager& manager = *QorRaceManager::s_pSingletonInstance;
    if (m_iPlayerPosition == 0) {
        Unlock(kAchievementWinner);
        Unlock(kAchievementWellDone);
        CountStageWin(manager);
    } else if (m_iPlayerPosition == 1 || m_iPlayerPosition == 2) {
        if (QorPlayerStats* pPlayerStats = GetPlayerStats())
            pPlayerStats->AddCategoryRace(PlayerCarChampionship(manager));
    }
    SetRichPresenceIdle();
    // Completion does not depend on the position: a last place or a ghost race marks the special
    // too, a give-up does not.
    if (!bAbandoned)
        MarkSpecialCompleted(manager.m_iRallyIndex, manager.m_iSpecialIndex);
}
