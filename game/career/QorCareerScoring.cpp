// The points of a rally: drivers' points by place in the rally, power-stage points by place
// in its last special, and the two best scores of each manufacturer's cars.
#include "game/career/QorCareerData.h"

#include <algorithm>

#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"

namespace {

// The position of the team's manufacturer in the championship's list; -1 when it has none.
int ManufacturerOf(const QorRaceManager& manager, const TeamData& team, int eChampionship)
{
    const auto& groups = manager.GetTeamGroups(eChampionship);
    const size_t uCount = std::min(groups.size(), static_cast<size_t>(QorCareerData::kManufacturerCount));
    for (size_t i = 0; i < uCount; ++i)
        if (groups[i].iTeamNameId == team.m_iTeamNameId)
            return static_cast<int>(i);
    return -1;
}

} // namespace

void QorCareerData::ScoreRally(int iRally)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pManager && iRally >= 0 ? pManager->GetRallyDataByIndex(iRally) : nullptr;
    if (!pRally || iRally >= QorCareerTeamResults::kRallyCount || pRally->m_aPlaylist.empty() ||
        m_aTeamResults.size() != static_cast<size_t>(kSlotCount)) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCareerData::ScoreRally", "No rally %d to score", iRally);
        return;
    }
    const size_t uRally = static_cast<size_t>(iRally);
    // scoring a rally again gives the same points, not twice as many
    for (QorCareerTeamResults& team : m_aTeamResults)
        team.m_aRallies[uRally].m_uPoints = team.m_aRallies[uRally].m_uPowerStagePoints = 0;
    for (auto& championship : m_aManufacturers)
        for (QorCareerManufacturerResults& manufacturer : championship)
            manufacturer.m_auBestScore[uRally] = manufacturer.m_auSecondScore[uRally] = 0;

    const int iPowerStage = std::min(static_cast<int>(pRally->m_aPlaylist.size()), QorCareerRallyResult::kSpecialCount) - 1;
    auto rallyOf = [this, uRally](int iSlot) -> QorCareerRallyResult& {
        return m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[uRally];
    };
    for (int eChampionship = 0; eChampionship < kChampionshipCount; ++eChampionship) {
        const std::vector<ClassifiedEntry> powerStage = BuildSpecialClassification(iRally, iPowerStage, eChampionship);
        if (powerStage.empty())
            continue; // nobody of the championship drives this rally
        // only crews with a time are placed: an unplayed special gives nobody anything
        size_t uPlace = 0;
        for (const ClassifiedEntry& entry : powerStage) {
            if (uPlace == kPowerStagePoints.size())
                break;
            if (entry.uKey > 0)
                rallyOf(entry.iSlot).m_uPowerStagePoints = kPowerStagePoints[uPlace++];
        }

        uPlace = 0;
        for (const ClassifiedEntry& entry :
             BuildRallyClassification(iRally, QorCareerRallyResult::kSpecialCount, eChampionship)) {
            if (uPlace == kRallyPoints.size())
                break;
            if (entry.uKey == 0)
                continue;
            const uint32_t uPoints = kRallyPoints[uPlace++];
            rallyOf(entry.iSlot).m_uPoints = uPoints;
            if (eChampionship == kChampionshipCount - 1)
                continue; // the junior championship has no manufacturers' title
            const TeamData* pTeam = GetSlotTeam(entry.iSlot);
            const int iManufacturer = pTeam ? ManufacturerOf(*pManager, *pTeam, eChampionship) : -1;
            if (iManufacturer < 0) {
                // a crew without a manufacturer keeps its points; only the manufacturer's credit is missing
                QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCareerData::ScoreRally",
                           "Slot %d has no manufacturer in championship %d", entry.iSlot, eChampionship);
                continue;
            }
            QorCareerManufacturerResults& tally =
                m_aManufacturers[static_cast<size_t>(eChampionship)][static_cast<size_t>(iManufacturer)];
            uint32_t& uBest = tally.m_auBestScore[uRally];
            uint32_t& uSecond = tally.m_auSecondScore[uRally];
            if (uBest == 0) {
                uBest = uPoints;
            } else if (uBest < uPoints) {
                uSecond = uBest;
                uBest = uPoints;
            } else if (uSecond < uPoints) {
                uSecond = uPoints;
            }
        }
    }
    RecomputeTotals();
}
