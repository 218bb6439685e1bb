// Reading the leaderboard requests: board names, score uploads and the entry queries, checked
// against their bounds before anything reaches the database. Pure functions, for the fuzz target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QorPlatformd {

constexpr size_t kMaxBoards = 256;          // leaderboards the service keeps
constexpr size_t kMaxBoardName = 128;       // bytes of a board name
constexpr size_t kMaxScoreDetails = 64;     // 32-bit values kept beside one score
constexpr int64_t kMaxEntriesPerRead = 100; // entries of one read
constexpr size_t kMaxBoardFile = 1024 * 1024; // bytes of one entry's attached file

constexpr uint64_t kBoardIdBase = 2300000000000000ULL;
constexpr uint64_t kBoardFileIdBase = 6600000000000000ULL;

enum class BoardSort { Ascending, Descending }; // ascending: the lowest score ranks first
enum class BoardDisplay { Numeric, TimeSeconds, TimeMilliseconds };

const char* SortName(BoardSort sort);
const char* DisplayName(BoardDisplay display);

bool IsBoardName(std::string_view s); // 1..128 of A-Z a-z 0-9 _

struct BoardFindRequest {
    std::string sName;
    bool bCreate = false;
    BoardSort sort = BoardSort::Descending;       // only for a board made by this request
    BoardDisplay display = BoardDisplay::Numeric; // likewise
};

struct ScoreUploadRequest {
    int32_t iScore = 0;
    bool bForce = false; // "force_update": the score replaces the kept one even when worse
    std::vector<int32_t> details;
    std::optional<int64_t> iUserRow; // the user named in the body, when one is
};

enum class EntryRange { Global, AroundUser, Friends, Users };

struct EntryQuery {
    EntryRange range = EntryRange::Global;
    int64_t iStart = 1; // global: first rank; around the user: offset from the user's rank
    int64_t iEnd = 10;  // inclusive; end - start + 1 <= kMaxEntriesPerRead
    std::vector<int64_t> users; // rows of the given users, unique, at most kMaxEntriesPerRead
};

// Each fills `out` and returns true, or leaves a reason in sError for the 400 reply.
bool ReadBoardFind(std::string_view body, BoardFindRequest& out, std::string& sError);
bool ReadScoreUpload(std::string_view body, ScoreUploadRequest& out, std::string& sError);
// The query parameters of an entry read: "range", "start", "end" or "users" (a comma-separated
// list of user ids); an empty text stands for a parameter that is absent.
bool ReadEntryQuery(std::string_view sRange, std::string_view sStart, std::string_view sEnd, std::string_view sUsers,
                    bool bHasUsers, EntryQuery& out, std::string& sError);

} // namespace QorPlatformd
