#pragma once
// Career-wide statistics of the player: a block of 207 unsigned 32-bit counters and flags
// (828 bytes), zero at construction. Championship-indexed counters follow the
// QorChampionships order (QOR 0, QOR2 1, JQOR 2).
#include <cstdint>

class QorPlayerStats {
public:
    static constexpr uint32_t kCounterCount = 207;
    static constexpr uint32_t kChampionshipCount = 3;
    // Positions of the per-championship counters within the block.
    static constexpr uint32_t kStageWins = 29;    // stage wins, 3 counters
    static constexpr uint32_t kStagePodiums = 32; // stage podiums (wins included), 3 counters

    // A stage won: one more win and one more podium in that championship.
    void AddStageWin(int iChampionship);
    // A stage finished second or third: one more podium in that championship.
    void AddStagePodium(int iChampionship);

    uint32_t GetCounter(uint32_t uIndex) const { return uIndex < kCounterCount ? m_auCounters[uIndex] : 0; }
    uint32_t GetStageWins(int iChampionship) const;
    uint32_t GetStagePodiums(int iChampionship) const;

private:
    uint32_t m_auCounters[kCounterCount] = {};
};

static_assert(sizeof(QorPlayerStats) == 828);
