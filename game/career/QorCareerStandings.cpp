// Where the player's team stands in a season: the rally classifications, the drivers' and
// the manufacturers' standings, and the player's team and last rally as the podiums read them.
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"

#include <algorithm>

namespace {

constexpr int kAllChampionships = 3;
// The last teams of the team list never drive a season.
constexpr int kTeamsLeftOut = 4;

bool IsSeason()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager && pManager->GetGameMode() == QorGameMode::MODE_SEASON;
}

// The contract team of a record, null when it is not in the team factory.
const TeamData* ContractTeam(const QorCareerData& record)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const uint32_t uIndex = record.m_Contract.m_uTeamIndex;
    return pManager && uIndex < pManager->GetTeamCount() ? pManager->GetTeamDataByIndex(uIndex) : nullptr;
}

int ContractChampionship(const QorCareerData& record)
{
    const TeamData* pTeam = ContractTeam(record);
    return pTeam ? pTeam->m_eCategory : kAllChampionships;
}

int PlayerSlot(const QorCareerData& record)
{
    return IsSeason() ? record.m_Contract.m_uTeamIndex : QorCareerData::kSlotCount - 1;
}

// Teams that take part in the season: every team but the last four, no more than the slots.
int SeasonTeamCount()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const int iCount = pManager ? static_cast<int>(pManager->GetTeamCount()) - kTeamsLeftOut : 0;
    return std::clamp(iCount, 0, QorCareerData::kSlotCount - 1);
}

bool InChampionship(int eTeam, int eChampionship)
{
    return eChampionship == kAllChampionships || eTeam == eChampionship;
}

// In a career the player drives his contract team's car: that team's slot gets no rival
// times and stays out of the classifications, the player's own slot stands for it.
bool IsCareerPlayersTeam(const QorCareerData& record, int iTeam)
{
    return !IsSeason() && iTeam == record.m_Contract.m_uTeamIndex;
}

int PositionOf(const std::vector<QorCareerData::ClassifiedEntry>& entries, int iSlot)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].iSlot == iSlot)
            return static_cast<int>(i);
    return static_cast<int>(entries.size());
}

} // namespace

std::vector<QorCareerData::ClassifiedEntry> QorCareerData::BuildRallyClassification(int iRally, int iSpecials,
                                                                                     int eChampionship) const
{
    std::vector<ClassifiedEntry> entries;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager || iRally < 0 || iRally >= QorCareerTeamResults::kRallyCount ||
        m_aTeamResults.size() < static_cast<size_t>(kSlotCount))
        return entries;
    iSpecials = std::clamp(iSpecials, 0, QorCareerRallyResult::kSpecialCount);
    auto total = [&](int iSlot) {
        uint32_t uTotal = 0;
        const QorCareerRallyResult& rally = m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[static_cast<size_t>(iRally)];
        for (int s = 0; s < iSpecials; ++s)
            uTotal += rally.m_aSpecials[static_cast<size_t>(s)].m_uTime + rally.m_aSpecials[static_cast<size_t>(s)].m_uPenalty;
        return uTotal;
    };
    const bool bSeason = IsSeason();
    for (int iTeam = 0; iTeam < SeasonTeamCount(); ++iTeam) {
        if (IsCareerPlayersTeam(*this, iTeam))
            continue;
        const TeamData* pTeam = pManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
        if (pTeam && InChampionship(pTeam->m_eCategory, eChampionship) && TeamData::TakesPartInRally(iRally, *pTeam))
            entries.push_back({total(iTeam), iTeam});
    }
    if (!bSeason) {
        // the career player drives for a team but has a slot of his own, classified last
        const TeamData* pTeam = ContractTeam(*this);
        if (pTeam && InChampionship(pTeam->m_eCategory, eChampionship) &&
            (TeamData::TakesPartInRally(iRally, *pTeam) || pTeam->m_eCategory == 0))
            entries.push_back({total(kSlotCount - 1), kSlotCount - 1});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ClassifiedEntry& a, const ClassifiedEntry& b) { return a.uKey < b.uKey; });
    return entries;
}

std::vector<QorCareerData::ClassifiedEntry> QorCareerData::BuildDriverStandings(int eChampionship) const
{
    std::vector<ClassifiedEntry> entries;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager || eChampionship < 0 || eChampionship >= kAllChampionships ||
        m_aTeamResults.size() < static_cast<size_t>(kSlotCount))
        return entries;
    auto points = [this](int iSlot) {
        uint32_t uPoints = 0;
        for (const QorCareerRallyResult& rally : m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies)
            uPoints += rally.m_uPoints + rally.m_uPowerStagePoints;
        return uPoints;
    };
    for (int iTeam = 0; iTeam < SeasonTeamCount(); ++iTeam) {
        if (IsCareerPlayersTeam(*this, iTeam))
            continue;
        const TeamData* pTeam = pManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
        if (pTeam && pTeam->m_eCategory == eChampionship)
            entries.push_back({points(iTeam), iTeam});
    }
    if (!IsSeason() && ContractChampionship(*this) == eChampionship)
        entries.push_back({points(kSlotCount - 1), kSlotCount - 1});

    auto before = [this](const ClassifiedEntry& a, const ClassifiedEntry& b) {
        if (a.uKey != b.uKey)
            return a.uKey > b.uKey;
        const auto& ra = m_aTeamResults[static_cast<size_t>(a.iSlot)].m_aRallies;
        const auto& rb = m_aTeamResults[static_cast<size_t>(b.iSlot)].m_aRallies;
        for (uint32_t v = 25; v >= 1; --v) {
            const auto na = std::count_if(ra.begin(), ra.end(), [v](const QorCareerRallyResult& r) { return r.m_uPoints == v; });
            const auto nb = std::count_if(rb.begin(), rb.end(), [v](const QorCareerRallyResult& r) { return r.m_uPoints == v; });
            if (na != nb)
                return na > nb;
        }
        const auto da = std::count_if(ra.begin(), ra.end(), [](const QorCareerRallyResult& r) { return r.m_uTotal > 0; });
        const auto db = std::count_if(rb.begin(), rb.end(), [](const QorCareerRallyResult& r) { return r.m_uTotal > 0; });
        if (da != db)
            return da > db;
        uint64_t uTimeA = 0, uTimeB = 0;
        for (const QorCareerRallyResult& r : ra)
            uTimeA += uint64_t(r.m_uTotal) + r.m_uExtraPenalty;
        for (const QorCareerRallyResult& r : rb)
            uTimeB += uint64_t(r.m_uTotal) + r.m_uExtraPenalty;
        return uTimeA < uTimeB;
    };
    std::stable_sort(entries.begin(), entries.end(), before);
    return entries;
}

std::vector<int> QorCareerData::BuildManufacturerStandings(int eChampionship) const
{
    std::vector<int> order;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager || (eChampionship != 0 && eChampionship != 1))
        return order;
    const size_t uCount = std::min(pManager->GetTeamGroups(eChampionship).size(), size_t(kManufacturerCount));
    for (size_t i = 0; i < uCount; ++i)
        order.push_back(static_cast<int>(i));
    const auto& tallies = m_aManufacturers[static_cast<size_t>(eChampionship)];
    auto before = [&tallies](int a, int b) {
        const QorCareerManufacturerResults& ta = tallies[static_cast<size_t>(a)];
        const QorCareerManufacturerResults& tb = tallies[static_cast<size_t>(b)];
        if (ta.m_uTotal != tb.m_uTotal)
            return ta.m_uTotal > tb.m_uTotal;
        for (uint32_t v = 25; v >= 1; --v) {
            const auto na = std::count(ta.m_auBestScore.begin(), ta.m_auBestScore.end(), v);
            const auto nb = std::count(tb.m_auBestScore.begin(), tb.m_auBestScore.end(), v);
            if (na != nb)
                return na > nb;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

int QorCareerData::GetPlayerRallyPosition(int iRally) const
{
    return PositionOf(BuildRallyClassification(iRally, QorCareerRallyResult::kSpecialCount, ContractChampionship(*this)),
                      PlayerSlot(*this));
}

int QorCareerData::GetPlayerChampionshipPosition() const
{
    return PositionOf(BuildDriverStandings(ContractChampionship(*this)), PlayerSlot(*this));
}

int QorCareerData::GetPlayerManufacturerPosition() const
{
    const int eChampionship = ContractChampionship(*this);
    const std::vector<int> order = BuildManufacturerStandings(eChampionship);
    const TeamData* pTeam = ContractTeam(*this);
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pTeam || !pManager)
        return static_cast<int>(order.size());
    const auto& groups = pManager->GetTeamGroups(eChampionship);
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& teams = groups[static_cast<size_t>(order[i])].aTeams;
        if (std::find(teams.begin(), teams.end(), pTeam) != teams.end())
            return static_cast<int>(i);
    }
    return static_cast<int>(order.size());
}

const TeamData* QorCareerManager::GetPlayerTeam() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    return pRecord && pRecord->IsValid() ? ContractTeam(*pRecord) : nullptr;
}

int QorCareerManager::GetPlayerResultSlot() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    return pRecord ? PlayerSlot(*pRecord) : QorCareerData::kSlotCount - 1;
}

const RallyData* QorCareerManager::GetLastPlayedRally() const
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const QorCareerData* pRecord = GetActiveRecord();
    const TeamData* pTeam = GetPlayerTeam();
    if (!pManager || !pRecord || !pTeam)
        return nullptr;
    int iRally = pRecord->m_uCurrentRally;
    if (pRecord->m_uState != QorCareerData::SeasonPodium)
        --iRally;
    iRally = std::min(iRally, static_cast<int>(pManager->GetRallyCount()) - 1);
    const bool bAnyRally = pManager->GetGameMode() == QorGameMode::MODE_CAREER && pTeam->m_eCategory == 0;
    for (; iRally >= 0; --iRally) {
        const RallyData* pRally = pManager->GetRallyDataByIndex(iRally);
        if (pRally && !pRally->m_bNoLevel && (bAnyRally || TeamData::TakesPartInRally(iRally, *pTeam)))
            return pRally;
    }
    return nullptr;
}
