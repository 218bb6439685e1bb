/*
 * Counts results in one flat block of counters, each group found at its start position plus a
 * championship, car or stage index. Indices are checked before use, because a wrong one would
 * reach a neighbouring group: adders then do nothing and getters return 0. The marking of specials
 * is handed to the profile's rules on a byte copy of the flags.
 */
#include "game/profile/QorPlayerStats.h"

#include "game/profile/QorProfile.h"

namespace {
// Only QOR, QOR2 and JQOR have counters; the "none" value 3 (and anything else) would
// land on a neighbouring counter, so it counts nothing.
bool IsChampionship(int iChampionship)
{
    return iChampionship >= 0 && iChampionship < static_cast<int>(QorPlayerStats::kChampionshipCount);
}
} // namespace

void QorPlayerStats::AddStageWin(int iChampionship)
{
    if (!IsChampionship(iChampionship))
        return;
    // A win raises both counters, as podiums include wins. Calling AddStagePodium for the same
    // stage too would count its podium twice.
    ++m_auCounters[kStageWins + iChampionship];
    ++m_auCounters[kStagePodiums + iChampionship];
}

void QorPlayerStats::AddStagePodium(int iChampionship)
{
    if (!IsChampionship(iChampionship))
        return;
    ++m_auCounters[kStagePodiums + iChampionship];
}

void QorPlayerStats::SetStageCompleted(int iRally, int iStage)
{
    if (iRally < 0 || iRally >= static_cast<int>(kRallyCount) || iStage < 0 ||
        iStage >= static_cast<int>(kStagesPerRally))
        return;
    // Rally 2, stage 3 lands at 142 + 2 x 5 + 3 = 155.
    m_auCounters[kStageCompleted + iRally * kStagesPerRally + iStage] = 1;
}

uint32_t QorPlayerStats::GetStageCompletedCount() const
{
    uint32_t uCount = 0;
    for (uint32_t i = 0; i < kRallyCount * kStagesPerRally; ++i)
        uCount += (m_auCounters[kStageCompleted + i] & 1u) != 0 ? 1 : 0; // 0x10 marks the whole rally
    return uCount;
}

void QorPlayerStats::AddSeasonCompleted(int iChampionship)
{
    if (IsChampionship(iChampionship))
        ++m_auCounters[kSeasonsCompleted + iChampionship];
}

uint32_t QorPlayerStats::GetSeasonsCompleted(int iChampionship) const
{
    return IsChampionship(iChampionship) ? m_auCounters[kSeasonsCompleted + iChampionship] : 0;
}

uint32_t QorPlayerStats::GetStageWins(int iChampionship) const
{
    return IsChampionship(iChampionship) ? m_auCounters[kStageWins + iChampionship] : 0;
}

uint32_t QorPlayerStats::GetStagePodiums(int iChampionship) const
{
    return IsChampionship(iChampionship) ? m_auCounters[kStagePodiums + iChampionship] : 0;
}

void QorPlayerStats::AddCarWin(int iCar)
{
    if (iCar >= 0 && iCar < static_cast<int>(kCarCount))
        ++m_auCounters[kCarWins + iCar];
}

void QorPlayerStats::MarkSpecialCompleted(int iRally, int iSpecial)
{
    // Unlike SetStageCompleted, this accepts an iSpecial equal to kStagesPerRally, the value 5
    // that stands for the whole rally.
    if (iRally < 0 || iRally >= static_cast<int>(kRallyCount) || iSpecial < 0 ||
        iSpecial > static_cast<int>(kStagesPerRally))
        return;
    // The flags are the profile's progress bytes, one counter each.
    uint8_t auProgress[kRallyCount * kStagesPerRally];
    for (uint32_t i = 0; i < kRallyCount * kStagesPerRally; ++i)
        auProgress[i] = static_cast<uint8_t>(m_auCounters[kStageCompleted + i]);
    // Works on the copy, which is then written back whole, so that flags changed beyond the given
    // stage reach the counters too.
    QorProfile::MarkRallyProgress(iRally, iSpecial, auProgress);
    for (uint32_t i = 0; i < kRallyCount * kStagesPerRally; ++i)
        m_auCounters[kStageCompleted + i] = auProgress[i];
}

void QorPlayerStats::AddCarRace(int iCar)
{
    if (iCar >= 0 && iCar < static_cast<int>(kCarCount))
        ++m_auCounters[kCarStarts + iCar];
}
