// Where the player's team stands in a season: the rally classifications, the drivers' and
// the manufacturers' standings, and the player's team and last rally as the podiums read them.
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"

#include <algorithm>

namespace {

constexpr int kAllChampionships = QorCareerData::kAllChampionships;

// Without a race manager this is false, so the callers below then take the path of a player with a
// slot of his own.
bool IsSeason()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager && pManager->GetGameMode() == QorGameMode::MODE_SEASON;
}

// kAllChampionships acts as a wildcard and lets a team of any category through.
bool InChampionship(int eTeam, int eChampionship)
{
    return eChampionship == kAllChampionships || eTeam == eChampionship;
}

// The contract team of a record, null when it is not in the team factory.
const TeamData* ContractTeam(const QorCareerData& record)
{
    return record.GetSlotTeam(QorCareerData::kPlayerSlot);
}

// The teams of a championship that drive the rally, each with its key, in team-list order;
// the player's entry comes last (a season's player by the team loop when bSeasonPlayerInList),
// so that a stable sort puts the player behind every rival of the same key.
template <class Key>
std::vector<QorCareerData::ClassifiedEntry> SelectEntries(const QorCareerData& record, int iRally, int eChampionship,
                                                          bool bSeasonPlayerInList, Key key)
{
    std::vector<QorCareerData::ClassifiedEntry> entries;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // The key functions index the results by slot and rally without checks of their own, so a bad
    // rally or a record of the wrong size has to be refused here, before the first key is taken.
    // The caller gets an empty list.
    if (!pManager || iRally < 0 || iRally >= QorCareerTeamResults::kRallyCount ||
        record.m_aTeamResults.size() != static_cast<size_t>(QorCareerData::kSlotCount))
        return entries;
    const bool bSeason = IsSeason();
    const int iPlayerSlot = record.GetPlayerSlot();
    for (int iTeam = 0; iTeam < QorCareerData::GetSeasonTeamCount(); ++iTeam) {
        // Outside a season the player's slot is skipped whatever the flag says; his entry can only
        // come from the block after the loop. In a season the flag decides between the loop and
        // that block, so he is never listed twice.
        if (iTeam == iPlayerSlot && !(bSeason && bSeasonPlayerInList))
            continue;
        const TeamData* pTeam = pManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
        if (pTeam && InChampionship(pTeam->m_eCategory, eChampionship) && TeamData::TakesPartInRally(iRally, *pTeam))
            entries.push_back({key(iTeam), iTeam});
    }
    const TeamData* pPlayerTeam = ContractTeam(record);
    if (pPlayerTeam && InChampionship(pPlayerTeam->m_eCategory, eChampionship)) {
        const bool bTakesPart = TeamData::TakesPartInRally(iRally, *pPlayerTeam);
        if (bSeason) {
            // a season's player drives in the contract team's own slot
            if (!bSeasonPlayerInList && bTakesPart && iPlayerSlot != QorCareerData::kPlayerSlot)
                entries.push_back({key(iPlayerSlot), iPlayerSlot});
        } else if (bTakesPart || pPlayerTeam->m_eCategory == QorChampionships::QOR) {
            // Outside a season a player of the QOR championship is listed even in a rally his team
            // does not drive; in the other championships the team must take part.
            entries.push_back({key(QorCareerData::kPlayerSlot), QorCareerData::kPlayerSlot});
        }
    }
    // The lowest key comes first, so crews with key 0, which have no time yet, stand at the front
    // of the list. Read places through GetTimedPlace, not from the index in the list.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QorCareerData::ClassifiedEntry& a, const QorCareerData::ClassifiedEntry& b) {
                         return a.uKey < b.uKey;
                     });
    return entries;
}

} // namespace

// Turns a list sorted by time into a place counted from 0, passing over crews without a time. With
// keys 0, 0, 300, 310 the crew at 310 gets place 1, a crew at 0 gets place 2, and a slot that is
// not in the list gets 4, the full size.
int QorCareerData::GetTimedPlace(const std::vector<ClassifiedEntry>& entries, int iSlot)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [iSlot](const ClassifiedEntry& entry) { return entry.iSlot == iSlot; });
    if (found == entries.end())
        return static_cast<int>(entries.size());
    // a crew that has not driven yet is placed behind every crew with a time, not first
    auto timed = [](const ClassifiedEntry& entry) { return entry.uKey > 0; };
    if (found->uKey == 0)
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), timed));
    // Only timed crews ahead in the list count, so of two crews with equal times the one listed
    // later gets the worse place. The order chosen in SelectEntries therefore decides ties.
    return static_cast<int>(std::count_if(entries.begin(), found, timed));
}

// The stage index is checked here because SelectEntries knows only the rally. The player is kept
// out of the team loop, so in a season too he ranks behind a rival with the same time.
std::vector<QorCareerData::ClassifiedEntry> QorCareerData::BuildSpecialClassification(int iRally, int iSpecial,
                                                                                      int eChampionship) const
{
    if (iSpecial < 0 || iSpecial >= QorCareerRallyResult::kSpecialCount)
        return {};
    return SelectEntries(*this, iRally, eChampionship, false, [&](int iSlot) {
        const QorCareerSpecialResult& special = m_aTeamResults[static_cast<size_t>(iSlot)]
                                                    .m_aRallies[static_cast<size_t>(iRally)]
                                                    .m_aSpecials[static_cast<size_t>(iSpecial)];
        return special.m_uTime + special.m_uPenalty;
    });
}

std::vector<QorCareerData::ClassifiedEntry> QorCareerData::BuildRallyClassification(int iRally, int iSpecials,
                                                                                     int eChampionship) const
{
    // A count above kSpecialCount would read past the stages, so it is cut to the range; 0 leaves
    // only the extra penalty in the key.
    iSpecials = std::clamp(iSpecials, 0, QorCareerRallyResult::kSpecialCount);
    // Here a season's player keeps his place in the team list. If slots 3 (the player) and 5 tie,
    // slot 3 comes first, while the stage classification puts slot 5 first. Outside a season he
    // still comes last among equals.
    return SelectEntries(*this, iRally, eChampionship, true, [&](int iSlot) {
        const QorCareerRallyResult& rally =
            m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[static_cast<size_t>(iRally)];
        // the repair overtime is part of the crew's rally time, as the player's shown total has it
        uint32_t uTotal = rally.m_uExtraPenalty;
        for (int s = 0; s < iSpecials; ++s)
            uTotal += rally.m_aSpecials[static_cast<size_t>(s)].m_uTime + rally.m_aSpecials[static_cast<size_t>(s)].m_uPenalty;
        return uTotal;
    });
}

// Ranks one championship by points, highest first, and settles ties in turn by the count of best
// scores, the number of rallies with a time and the lowest total time. The key of each entry holds
// points here, not a time, so GetTimedPlace does not fit this list.
std::vector<QorCareerData::ClassifiedEntry> QorCareerData::BuildDriverStandings(int eChampionship) const
{
    std::vector<ClassifiedEntry> entries;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // kAllChampionships is refused as well: the standings exist for a single championship only.
    if (!pManager || eChampionship < 0 || eChampionship >= kAllChampionships ||
        m_aTeamResults.size() < static_cast<size_t>(kSlotCount))
        return entries;
    auto points = [this](int iSlot) {
        uint32_t uPoints = 0;
        for (const QorCareerRallyResult& rally : m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies)
            uPoints += rally.m_uPoints + rally.m_uPowerStagePoints;
        return uPoints;
    };
    for (int iTeam = 0; iTeam < GetSeasonTeamCount(); ++iTeam) {
        const TeamData* pTeam = pManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
        if (pTeam && pTeam->m_eCategory == eChampionship)
            entries.push_back({points(iTeam), iTeam});
    }
    // In a season the player's team has already been added by the loop. Otherwise he has the last
    // slot to himself and is added after all teams, so a complete tie leaves him behind them.
    if (!IsSeason() && GetPlayerChampionship() == eChampionship)
        entries.push_back({points(kSlotCount - 1), kSlotCount - 1});

    auto before = [this](const ClassifiedEntry& a, const ClassifiedEntry& b) {
        if (a.uKey != b.uKey)
            return a.uKey > b.uKey;
        const auto& ra = m_aTeamResults[static_cast<size_t>(a.iSlot)].m_aRallies;
        const auto& rb = m_aTeamResults[static_cast<size_t>(b.iSlot)].m_aRallies;
        // Counts how often each crew scored 25, then 24, and so on down to 1; the first difference
        // decides. Rallies of 25 and 0 points beat 15 and 10, since both make 25 but only the
        // first crew has a 25. Power stage points are in the total but not in this count. The loop
        // must stop at 1, as an unsigned v is never below 0.
        for (uint32_t v = 25; v >= 1; --v) {
            const auto na = std::count_if(ra.begin(), ra.end(), [v](const QorCareerRallyResult& r) { return r.m_uPoints == v; });
            const auto nb = std::count_if(rb.begin(), rb.end(), [v](const QorCareerRallyResult& r) { return r.m_uPoints == v; });
            if (na != nb)
                return na > nb;
        }
        // This must come before the comparison of times: a crew that missed a rally has a smaller
        // sum and would otherwise gain from it.
        const auto da = std::count_if(ra.begin(), ra.end(), [](const QorCareerRallyResult& r) { return r.m_uTotal > 0; });
        const auto db = std::count_if(rb.begin(), rb.end(), [](const QorCareerRallyResult& r) { return r.m_uTotal > 0; });
        if (da != db)
            return da > db;
        // The sums are 64 bits wide so that a whole season of times cannot wrap around.
        uint64_t uTimeA = 0, uTimeB = 0;
        for (const QorCareerRallyResult& r : ra)
            uTimeA += uint64_t(r.m_uTotal) + r.m_uExtraPenalty;
        for (const QorCareerRallyResult& r : rb)
            uTimeB += uint64_t(r.m_uTotal) + r.m_uExtraPenalty;
        // Crews equal in everything compare false both ways, which the sort requires, and keep the
        // order in which they were added.
        return uTimeA < uTimeB;
    };
    std::stable_sort(entries.begin(), entries.end(), before);
    return entries;
}

// Returns indices into GetTeamGroups of the same championship, best manufacturer first, and not
// team slots. Championships other than 0 and 1 give an empty list.
std::vector<int> QorCareerData::BuildManufacturerStandings(int eChampionship) const
{
    std::vector<int> order;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager || (eChampionship != 0 && eChampionship != 1))
        return order;
    // The indices also address the tallies, so groups from kManufacturerCount on are left out.
    const size_t uCount = std::min(pManager->GetTeamGroups(eChampionship).size(), size_t(kManufacturerCount));
    for (size_t i = 0; i < uCount; ++i)
        order.push_back(static_cast<int>(i));
    const auto& tallies = m_aManufacturers[static_cast<size_t>(eChampionship)];
    auto before = [&tallies](int a, int b) {
        const QorCareerManufacturerResults& ta = tallies[static_cast<size_t>(a)];
        const QorCareerManufacturerResults& tb = tallies[static_cast<size_t>(b)];
        if (ta.m_uTotal != tb.m_uTotal)
            return ta.m_uTotal > tb.m_uTotal;
        // The same countback as for the drivers, but over the stored best scores of the
        // manufacturer. If these match too, the group order stands.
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

// The place counts from 0, over all stages of the rally and within the player's own championship.
int QorCareerData::GetPlayerRallyPosition(int iRally) const
{
    return GetTimedPlace(BuildRallyClassification(iRally, QorCareerRallyResult::kSpecialCount, GetPlayerChampionship()),
                         GetPlayerSlot());
}

// The index in the standings is the place, counted from 0. With five entries the last is 4, and a
// player who is not listed gets 5.
int QorCareerData::GetPlayerChampionshipPosition() const
{
    const std::vector<ClassifiedEntry> standings = BuildDriverStandings(GetPlayerChampionship());
    const int iSlot = GetPlayerSlot();
    for (size_t i = 0; i < standings.size(); ++i)
        if (standings[i].iSlot == iSlot)
            return static_cast<int>(i);
    return static_cast<int>(standings.size());
}

int QorCareerData::GetPlayerManufacturerPosition() const
{
    const int eChampionship = GetPlayerChampionship();
    const std::vector<int> order = BuildManufacturerStandings(eChampionship);
    const TeamData* pTeam = ContractTeam(*this);
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pTeam || !pManager)
        return static_cast<int>(order.size());
    // The order holds indices into these groups, so both must be asked for the same championship.
    // The team is matched by pointer, not by name or id.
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

// Unlike GetPlayerTeam this does not ask whether the record is valid; only a missing record falls
// back to kPlayerSlot.
int QorCareerManager::GetPlayerResultSlot() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    return pRecord ? pRecord->GetPlayerSlot() : QorCareerData::kPlayerSlot;
}

// Walks back from the newest rally that can have been driven to the first one that has a level and
// that the player could enter; null when there is none.
const RallyData* QorCareerManager::GetLastPlayedRally() const
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const QorCareerData* pRecord = GetActiveRecord();
    const TeamData* pTeam = GetPlayerTeam();
    if (!pManager || !pRecord || !pTeam)
        return nullptr;
    int iRally = pRecord->m_uCurrentRally;
    // While a season runs, the current rally is still to be driven, so the search starts one
    // before it: current rally 5 starts at 4. At the season podium it starts at the current one.
    // With current rally 0 the index becomes -1 and the result is null.
    if (pRecord->m_uState != QorCareerData::SeasonPodium)
        --iRally;
    // Keeps the index inside the rally list; an empty list gives -1, which also ends in null.
    iRally = std::min(iRally, static_cast<int>(pManager->GetRallyCount()) - 1);
    // In career mode a player whose team has category 0 may have driven any rally, even one
    // outside his team's calendar, which matches the extra entry in SelectEntries.
    const bool bAnyRally = pManager->GetGameMode() == QorGameMode::MODE_CAREER && pTeam->m_eCategory == 0;
    for (; iRally >= 0; --iRally) {
        const RallyData* pRally = pManager->GetRallyDataByIndex(iRally);
        if (pRally && !pRally->m_bNoLevel && (bAnyRally || TeamData::TakesPartInRally(iRally, *pTeam)))
            return pRally;
    }
    return nullptr;
}
