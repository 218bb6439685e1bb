#include "game/profile/QorPlayerStats.h"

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
    ++m_auCounters[kStageWins + iChampionship];
    ++m_auCounters[kStagePodiums + iChampionship];
}

void QorPlayerStats::AddStagePodium(int iChampionship)
{
    if (!IsChampionship(iChampionship))
        return;
    ++m_auCounters[kStagePodiums + iChampionship];
}

uint32_t QorPlayerStats::GetStageWins(int iChampionship) const
{
    return IsChampionship(iChampionship) ? m_auCounters[kStageWins + iChampionship] : 0;
}

uint32_t QorPlayerStats::GetStagePodiums(int iChampionship) const
{
    return IsChampionship(iChampionship) ? m_auCounters[kStagePodiums + iChampionship] : 0;
}
