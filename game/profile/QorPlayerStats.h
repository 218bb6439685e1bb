#pragma once
// Career-wide statistics of the player: a block of 207 unsigned 32-bit counters and flags
// (828 bytes), zero at construction. Championship-indexed counters follow the
// QorChampionships order (QOR 0, QOR2 1, JQOR 2); rally-indexed ones the race manager's
// rally order (13 rallies); car-indexed ones the car factory's order (52 cars).
#include <cstdint>

class QorPlayerStats {
public:
    static constexpr uint32_t kCounterCount = 207;
    static constexpr uint32_t kChampionshipCount = 3;
    static constexpr uint32_t kRallyCount = 13;
    static constexpr uint32_t kStagesPerRally = 5;
    static constexpr uint32_t kCarCount = 52;

    // Positions of the counters within the block (byte offset / 4).
    static constexpr uint32_t kStarts = 0;          // starts
    static constexpr uint32_t kSpecialStages = 1;   // special stages driven
    static constexpr uint32_t kTopTitle = 2;        // 1 once the player's team won the QOR season
    static constexpr uint32_t kRallyWon = 3;        // 13 flags, per rally
    static constexpr uint32_t kRallyCompleted = 16; // 13 flags, per rally
    static constexpr uint32_t kStageWins = 29;      // stage wins, 3 counters
    static constexpr uint32_t kStagePodiums = 32;   // stage podiums (wins included), 3 counters
    static constexpr uint32_t kSeasonsCompleted = 35; // 3 counters
    static constexpr uint32_t kCarWins = 38;        // 52 counters
    static constexpr uint32_t kCarStarts = 90;      // 52 counters
    static constexpr uint32_t kStageCompleted = 142; // 65 flags, rally r stage s at r x 5 + s

    // A stage won: one more win and one more podium in that championship.
    void AddStageWin(int iChampionship);
    // A stage finished second or third: one more podium in that championship.
    void AddStagePodium(int iChampionship);
    // The end-of-stage names of the two above: a stage won (a win and a podium) and a stage
    // finished second or third (a podium).
    void AddCategoryPodium(int iChampionship) { AddStageWin(iChampionship); }
    void AddCategoryRace(int iChampionship) { AddStagePodium(iChampionship); }
    // One more win with the car at that position of the car factory; others are ignored.
    void AddCarWin(int iCar);
    // Marks special s (0..4) of rally r (0..12) driven, or the whole rally for s = 5, in the
    // completion flags, and raises the exploration achievements once earned; a flag already
    // set changes nothing, other indices are ignored.
    void MarkSpecialCompleted(int iRally, int iSpecial);
    // A race that reached its racing state / its finish: counters 0 and 1.
    void AddRaceStarted() { ++m_auCounters[kStarts]; }
    void AddRaceFinished() { ++m_auCounters[kSpecialStages]; }
    // One more race with the car at that position of the car factory; others are ignored.
    void AddCarRace(int iCar);
    // Sets the completed flag of stage s (0..4) of rally r (0..12); others are ignored.
    void SetStageCompleted(int iRally, int iStage);
    // Number of stage completed flags that are set (0..65).
    uint32_t GetStageCompletedCount() const;
    // One more season completed in that championship.
    void AddSeasonCompleted(int iChampionship);
    uint32_t GetSeasonsCompleted(int iChampionship) const;
    void SetTopTitle() { m_auCounters[kTopTitle] = 1; }
    bool HasTopTitle() const { return m_auCounters[kTopTitle] != 0; }

    uint32_t GetCounter(uint32_t uIndex) const { return uIndex < kCounterCount ? m_auCounters[uIndex] : 0; }
    // Writes one counter; an index past the block is ignored.
    void SetCounter(uint32_t uIndex, uint32_t uValue)
    {
        if (uIndex < kCounterCount)
            m_auCounters[uIndex] = uValue;
    }
    uint32_t GetStageWins(int iChampionship) const;
    uint32_t GetStagePodiums(int iChampionship) const;
    // Every counter and flag back to 0.
    void Reset() { *this = QorPlayerStats(); }

    template <class Stream, class Stats>
    static void Transfer(Stream& s, Stats& stats)
    {
        for (auto& u : stats.m_auCounters)
            s.U32(u);
    }

private:
    uint32_t m_auCounters[kCounterCount] = {};
};

static_assert(sizeof(QorPlayerStats) == 828);
