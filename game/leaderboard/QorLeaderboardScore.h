#pragma once
// How a score reaches a leaderboard: one signed 32-bit value per player and board. The
// score (ms, or points) is shifted left by 5 and the car model (0-31) fills the low bits;
// a time is stored as it is, points negated, so that the boards' ascending order ranks
// short times and high points first.
#include <array>
#include <cstdint>

#include "game/leaderboard/QorLeaderboardTable.h"

class QorLeaderboardScore {
public:
    static constexpr uint32_t kModelBits = 5;
    static constexpr uint32_t kModelCount = 1u << kModelBits; // car models 0-31
    // The largest score whose packed value still fits the signed 32-bit column.
    static constexpr int32_t kMaxScore = INT32_MAX >> kModelBits;

    // The stored value of a score (>= 0, ms or points) and a car model (0-31); 0 and false
    // for a model or score that cannot be packed (the caller refuses those).
    static bool Pack(int32_t iScore, uint32_t uCarModel, bool bTimeAttack, int32_t& iStored);
    // Reads a stored value (the 32-bit column, sign-extended). True for a time, false for
    // points; the score is the magnitude shifted right by 5.
    static bool Unpack(int64_t iStored, int64_t& iScore);
    static bool UnpackWithModel(int64_t iStored, int64_t& iScore, int64_t& iCarModel);
};

// The scores of one finished race, posted together: at most five, in the order they came.
class QorLeaderboardScoreBatch {
public:
    static constexpr int32_t kMaxEntries = 5;

    struct Entry {
        int32_t eTable = QorLeaderboardTable::eTableUndef; // QorLeaderboardTable value; eTableUndef when free
        int32_t iTableType = 0;   // special 0-5, 6 the rally overall; 0 for a weekly table
        int32_t iValue = 0;       // stored value, packed as above
        bool bTimeAttack = false; // the score is a time
    };

    QorLeaderboardScoreBatch() { Clear(); }

    // Packs the score into the first free slot. 0; 0x10000 when all five slots are taken or
    // the score cannot be packed (a car model above 31, a score outside 0..kMaxScore) or the
    // table has no board; the batch unchanged, the refusal logged. A weekly table's type is
    // always 0.
    int AddScore(int32_t eTable, int32_t iTableType, int32_t iScore, uint32_t uCarModel, bool bTimeAttack);
    // At least one score and every counted one postable (a non-zero value on a table that
    // has a board); the first fault is logged.
    bool IsValid() const;
    // Every slot free, the count 0.
    void Clear();

    int32_t GetCount() const { return m_iCount; }
    bool IsEmpty() const { return m_iCount <= 0; }
    const Entry& GetEntry(int32_t i) const { return m_aEntries[static_cast<size_t>(i)]; }
    const std::array<Entry, kMaxEntries>& GetEntries() const { return m_aEntries; }

    // A table with a board that takes scores: a rally (0-12) or a weekly challenge (14-72).
    static bool IsScoreTable(int32_t eTable);
    static bool IsWeeklyTable(int32_t eTable)
    {
        return eTable >= QorLeaderboardTable::eWeeklyChallenge01 && eTable <= QorLeaderboardTable::eWeeklyChallenge59;
    }

private:
    std::array<Entry, kMaxEntries> m_aEntries;
    int32_t m_iCount = 0; // filled slots, 0-5
};
