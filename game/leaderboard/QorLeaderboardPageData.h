#pragma once
// One page of a leaderboard as the ranking panel and the leaderboard menu show it: up to ten
// rows of rank, score and name, prepared by the leaderboard handler.
#include <array>
#include <cstdint>
#include <string>

#include "game/leaderboard/QorLeaderboardTable.h"

struct QorLeaderboardPageData {
    static constexpr int32_t kRowCount = 10;
    // Best scores are kept per (table, type) of the tables 0-73: table x 7 + type.
    static constexpr int32_t kBestScoreCount = 518;
    // Localisation ids of the text shown instead of rows.
    static constexpr int32_t kTextEmpty = 1;          // "EMPTY", also while loading
    static constexpr int32_t kTextNoFriends = 2457;   // "LEADERBOARD_INFO_NO_FRIENDS_PC", friends mode
    static constexpr int32_t kTextNoSave = 2458;      // "LEADERBOARD_INFO_NO_SAVE_PC", around the player
    static constexpr int32_t kTextNoScore = 2459;     // "LEADERBOARD_INFO_NO_SCORE_PC", global

    QorLeaderboardPageData();

    // Empties the ten rows: no texts, score -1, model 0, not local, rank 0; no local rank,
    // scores not times.
    void ClearRows();
    // The empty-page text of a retrieve mode when there is nothing to show.
    static int32_t EmptyTextForMode(int32_t iRetrieveMode);
    // The best-score slot of a (table, type), or -1 outside tables 0-73 and types 0-6.
    static int32_t BestScoreIndex(int32_t eTable, int32_t iTableType);

    int32_t eTable = QorLeaderboardTable::eTableMonteCarlo;
    int32_t iTableType = 0;
    int32_t iRetrieveMode = 2;      // 0 friends, 1 around the player, 2 global, 3 global page
    int32_t iTotalEntries = 0;      // entries in the whole board
    int32_t iRowCount = 0;          // rows filled, 0-10
    int32_t iSelectedRow = -1;      // row of the selected rank within the page, -1 none
    int32_t iLocalRank = -1;        // rank of the local player when a row is theirs, -1 otherwise
    std::array<int32_t, kBestScoreCount> aiBestScore; // rank 1's unpacked score, -1 unknown
    bool bScoresAreTimes = false;   // kind of the last row filled
    int32_t iEmptyTextId = kTextEmpty;
    std::array<std::u16string, kRowCount> asRank;   // "%i"
    std::array<std::u16string, kRowCount> asScore;  // a millisecond time, or "%i" for points
    std::array<std::u16string, kRowCount> asName;
    std::array<int32_t, kRowCount> aiScore;         // unpacked, -1 when cleared
    std::array<int64_t, kRowCount> aiCarModel;
    std::array<bool, kRowCount> abLocal;            // the row is the local player's
    std::array<int32_t, kRowCount> aiRank;          // global ranks
};
