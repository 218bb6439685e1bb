/*
 * Turns the JSON bodies and query texts of leaderboard requests into checked structs. Each public
 * reader fills a local struct and moves it into out only after the last check, so a refused
 * request leaves out untouched and a reason in sError. Bodies first pass ParseJsonObject, which
 * bounds size and nesting, and user ids become row numbers through ParseId. Optional fields that
 * are absent keep the defaults of the struct.
 */
#include "services/platformd/PlatformBoardRequests.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "services/platformd/PlatformRequests.h"

namespace QorPlatformd {

namespace {

constexpr int64_t kMaxAroundOffset = kMaxEntriesPerRead; // ranks before or after the user
// Ranks stay within 32 bits but are held in 64, so the end - start + 1 in ReadEntryQuery can't
// overflow.
constexpr int64_t kMaxRank = std::numeric_limits<int32_t>::max();

// Accepts a JSON integer that fits 32 bits; fractions such as 5.0, strings and booleans are
// refused, and out is then untouched.
bool ReadInt32(const nlohmann::json& v, int32_t& out)
{
    // The JSON library reports true from is_number_integer for unsigned values too, and its parser
    // stores non-negative numbers as unsigned. This branch therefore takes the negative ones of a
    // parsed body, such as -5.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const int64_t i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(i);
        return true;
    }
    // Compared as uint64_t before the cast, so a huge value such as 4294967297 is refused instead
    // of being cut down to 1.
    if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        out = static_cast<int32_t>(v.get<uint64_t>());
        return true;
    }
    return false;
}

// A whole decimal number within [iMin, iMax]: no sign but '-', no spaces, nothing after it.
bool ParseInt(std::string_view s, int64_t iMin, int64_t iMax, int64_t& out)
{
    // 20 characters are enough for the longest int64_t, "-9223372036854775808".
    if (s.empty() || s.size() > 20)
        return false;
    int64_t v = 0;
    const auto [pEnd, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars reports overflow through ec and trailing text through pEnd; "12x" parses as 12
    // but leaves pEnd at the x.
    if (ec != std::errc() || pEnd != s.data() + s.size() || v < iMin || v > iMax)
        return false;
    out = v;
    return true;
}

// Sets the reason and returns false, so a reader can refuse in a single return statement.
bool Fail(std::string& sError, const char* pWhy)
{
    sError = pWhy;
    return false;
}

} // namespace

const char* SortName(BoardSort sort) { return sort == BoardSort::Ascending ? "ascending" : "descending"; }

const char* DisplayName(BoardDisplay display)
{
    switch (display) {
    case BoardDisplay::TimeSeconds: return "time_seconds";
    case BoardDisplay::TimeMilliseconds: return "time_milliseconds";
    default: return "numeric";
    }
}

bool IsBoardName(std::string_view s)
{
    if (s.empty() || s.size() > kMaxBoardName)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool ReadBoardFind(std::string_view body, BoardFindRequest& out, std::string& sError)
{
    const auto j = ParseJsonObject(body, sError);
    if (!j)
        return false;
    BoardFindRequest r;
    const auto name = j->find("name");
    if (name == j->end() || !name->is_string() || !IsBoardName(name->get_ref<const std::string&>()))
        return Fail(sError, "bad \"name\"");
    r.sName = name->get<std::string>();
    if (const auto create = j->find("create"); create != j->end()) {
        if (!create->is_boolean())
            return Fail(sError, "bad \"create\"");
        r.bCreate = create->get<bool>();
    }
    if (const auto sort = j->find("sort"); sort != j->end()) {
        // A JSON value of another type compares unequal to the text, so a number here ends in the
        // error branch without a type check of its own.
        if (*sort == "ascending")
            r.sort = BoardSort::Ascending;
        else if (*sort != "descending")
            return Fail(sError, "bad \"sort\"");
    }
    if (const auto display = j->find("display"); display != j->end()) {
        if (*display == "time_seconds")
            r.display = BoardDisplay::TimeSeconds;
        else if (*display == "time_milliseconds")
            r.display = BoardDisplay::TimeMilliseconds;
        else if (*display != "numeric")
            return Fail(sError, "bad \"display\"");
    }
    out = std::move(r);
    return true;
}

bool ReadScoreUpload(std::string_view body, ScoreUploadRequest& out, std::string& sError)
{
    const auto j = ParseJsonObject(body, sError);
    if (!j)
        return false;
    ScoreUploadRequest r;
    const auto score = j->find("score");
    if (score == j->end() || !ReadInt32(*score, r.iScore))
        return Fail(sError, "bad \"score\"");
    if (const auto method = j->find("method"); method != j->end()) {
        if (*method == "force_update")
            r.bForce = true;
        else if (*method != "keep_best")
            return Fail(sError, "bad \"method\"");
    }
    // The array size is checked before the loop, so at most kMaxScoreDetails values are copied;
    // one bad value refuses the whole upload.
    if (const auto details = j->find("details"); details != j->end()) {
        if (!details->is_array() || details->size() > kMaxScoreDetails)
            return Fail(sError, "bad \"details\"");
        for (const auto& v : *details) {
            int32_t i = 0;
            if (!ReadInt32(v, i))
                return Fail(sError, "bad \"details\"");
            r.details.push_back(i);
        }
    }
    if (const auto user = j->find("user_id"); user != j->end()) {
        // The id must be a JSON string; a bare number gives nullopt and is refused like a
        // malformed id.
        const auto row = user->is_string() ? ParseId(user->get_ref<const std::string&>(), kUserIdBase) : std::nullopt;
        if (!row)
            return Fail(sError, "bad \"user_id\"");
        r.iUserRow = *row;
    }
    out = std::move(r);
    return true;
}

bool ReadEntryQuery(std::string_view sRange, std::string_view sStart, std::string_view sEnd, std::string_view sUsers,
                    bool bHasUsers, EntryQuery& out, std::string& sError)
{
    EntryQuery q;
    if (bHasUsers) {
        // With "users" present, "start" and "end" are not read: the list alone decides which
        // entries are wanted.
        if (!sRange.empty() && sRange != "users")
            return Fail(sError, "\"users\" goes without another \"range\"");
        q.range = EntryRange::Users;
        size_t uAt = 0;
        while (true) {
            const size_t uComma = sUsers.find(',', uAt);
            // For "A,B" the first pass takes "A" and moves uAt to 2, the second finds no comma and
            // takes the rest. An empty list, a doubled comma or a trailing one yields an empty id,
            // which ParseId refuses.
            const std::string_view sId = sUsers.substr(uAt, uComma == std::string_view::npos ? sUsers.npos : uComma - uAt);
            const auto row = ParseId(sId, kUserIdBase);
            if (!row)
                return Fail(sError, "bad \"users\"");
            // Repeats are dropped before the limit is checked, so 100 different ids followed by a
            // repeat still pass.
            if (std::find(q.users.begin(), q.users.end(), *row) == q.users.end()) {
                if (q.users.size() >= static_cast<size_t>(kMaxEntriesPerRead))
                    return Fail(sError, "too many \"users\"");
                q.users.push_back(*row);
            }
            if (uComma == std::string_view::npos)
                break;
            uAt = uComma + 1;
        }
        out = std::move(q);
        return true;
    }
    if (sRange.empty() || sRange == "global")
        q.range = EntryRange::Global;
    else if (sRange == "around_user") {
        q.range = EntryRange::AroundUser;
        // The default window around a user is ten entries: four before, the user at offset 0, and
        // five after.
        q.iStart = -4;
        q.iEnd = 5;
    } else if (sRange == "friends")
        q.range = EntryRange::Friends;
    else
        return Fail(sError, "bad \"range\"");
    const bool bAround = q.range == EntryRange::AroundUser;
    // Offsets may be negative, ranks start at 1; the friends range shares the rank limits with the
    // global one.
    const int64_t iMin = bAround ? -kMaxAroundOffset : 1;
    const int64_t iMax = bAround ? kMaxAroundOffset : kMaxRank;
    // A bound left out keeps its default: around a user, "start" of -10 alone gives -10 to 5, 16
    // entries, while a global "start" of 50 alone meets the default end of 10 and is refused
    // below.
    if ((!sStart.empty() && !ParseInt(sStart, iMin, iMax, q.iStart)) || (!sEnd.empty() && !ParseInt(sEnd, iMin, iMax, q.iEnd)))
        return Fail(sError, "bad \"start\" or \"end\"");
    // Both ends count: 1 to 100 is 100 entries and passes, offsets 0 to 100 are 101 and don't.
    if (q.iEnd < q.iStart || q.iEnd - q.iStart + 1 > kMaxEntriesPerRead)
        return Fail(sError, "bad range: \"end\" before \"start\" or more than 100 entries");
    out = std::move(q);
    return true;
}

} // namespace QorPlatformd
