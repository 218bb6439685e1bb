#pragma once
// Readers of the platform service's leaderboard replies: a board found or made, a score
// upload's ranks, a page of entries, an attached file's id. Like the other readers, each
// checks the whole reply (counts, ranks, ids, name lengths) before it fills its record, and
// a reply that breaks a rule is refused with the reason in sError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Brenmor::Platform {

inline constexpr size_t kMaxBoardNameBytes = 128;
inline constexpr size_t kMaxBoardDetails = 64;     // details kept with one score
inline constexpr size_t kMaxBoardEntries = 100;    // entries in one reply

struct BoardReply {
    uint64_t uBoardId = 0;
    std::string sName;
    int32_t iEntryCount = 0;
    bool bAscending = false;   // lowest score ranks first
    int iDisplay = 1;          // 1 numeric, 2 time in seconds, 3 time in milliseconds
};

struct ScoreUploadReply {
    bool bChanged = false;
    int32_t iRankNew = 0;       // >= 1
    int32_t iRankPrevious = 0;  // 0 when the user had no entry
};

struct BoardEntryRecord {
    uint64_t uUserId = 0;
    std::string sName;
    int32_t iGlobalRank = 0;    // >= 1
    int32_t iScore = 0;
    std::vector<int32_t> details;
    uint64_t uFileId = 0;       // 0: nothing attached
};

struct BoardEntriesReply {
    int32_t iEntryCount = 0;    // the board's entries in all
    std::vector<BoardEntryRecord> entries;
};

// A board name the service takes: 1 to 128 of A-Z a-z 0-9 _.
bool IsValidBoardName(std::string_view name);

bool ParseBoardReply(std::string_view body, BoardReply& out, std::string& sError);
bool ParseScoreUploadReply(std::string_view body, ScoreUploadReply& out, std::string& sError);
bool ParseBoardEntriesReply(std::string_view body, BoardEntriesReply& out, std::string& sError);
// {"file_id": "..."} of an attached file.
bool ParseBoardFileReply(std::string_view body, uint64_t& uFileId, std::string& sError);

} // namespace Brenmor::Platform
