#include "platform/online/steam/PlatformBoardReplies.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/online/steam/PlatformReplies.h"

namespace Brenmor::Platform {

namespace {

using Json = nlohmann::json;

// An entries reply nests four levels (reply, list, entry, details); anything deeper is refused
// before parsing.
constexpr int kMaxNesting = 6;
constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMinInt32 = std::numeric_limits<int32_t>::min();

bool ParseObject(std::string_view body, Json& out, std::string& sError)
{
    return ParseReplyObject(body, kMaxNesting, out, sError);
}

bool Fail(std::string& sError, const char* pField, const char* pWhy) { return ReplyFieldError(sError, pField, pWhy); }

bool GetInt32(const Json& object, const char* pField, int64_t iMin, int64_t iMax, int32_t& out, std::string& sError)
{
    const auto it = object.find(pField);
    if (it == object.end() || !it->is_number_integer())
        return Fail(sError, pField, "is missing or not an integer");
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(iMax))
        return Fail(sError, pField, "is out of range");
    const int64_t i = it->get<int64_t>();
    if (i < iMin || i > iMax)
        return Fail(sError, pField, "is out of range");
    out = static_cast<int32_t>(i);
    return true;
}

bool GetId(const Json& object, const char* pField, uint64_t& out, std::string& sError)
{
    const auto it = object.find(pField);
    if (it == object.end() || !it->is_string() || !ParseDecimalId(it->get_ref<const std::string&>(), out))
        return Fail(sError, pField, "is not a decimal id");
    return true;
}

bool GetBool(const Json& object, const char* pField, bool& out, std::string& sError)
{
    const auto it = object.find(pField);
    if (it == object.end() || !it->is_boolean())
        return Fail(sError, pField, "is missing or not a boolean");
    out = it->get<bool>();
    return true;
}

bool ReadEntry(const Json& j, int32_t iEntryCount, BoardEntryRecord& out, std::string& sError)
{
    if (!j.is_object())
        return Fail(sError, "entries", "holds something that is not an object");
    if (!GetId(j, "user_id", out.uUserId, sError) ||
        !GetInt32(j, "global_rank", 1, iEntryCount, out.iGlobalRank, sError) ||
        !GetInt32(j, "score", kMinInt32, kMaxInt32, out.iScore, sError))
        return false;
    const auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get_ref<const std::string&>().size() > kMaxUserNameBytes)
        return Fail(sError, "name", "is missing, not a string or too long");
    out.sName = name->get<std::string>();
    const auto details = j.find("details");
    if (details != j.end()) {
        if (!details->is_array() || details->size() > kMaxBoardDetails)
            return Fail(sError, "details", "is not a list of at most 64 values");
        for (const Json& value : *details) {
            if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<uint64_t>() > kMaxInt32) ||
                value.get<int64_t>() < kMinInt32 || value.get<int64_t>() > kMaxInt32)
                return Fail(sError, "details", "holds a value that is not a 32-bit integer");
            out.details.push_back(static_cast<int32_t>(value.get<int64_t>()));
        }
    }
    const auto file = j.find("file_id");
    if (file == j.end() || file->is_null())
        out.uFileId = 0;
    else if (!GetId(j, "file_id", out.uFileId, sError))
        return false;
    return true;
}

} // namespace

bool IsValidBoardName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxBoardNameBytes)
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

bool ParseBoardReply(std::string_view body, BoardReply& out, std::string& sError)
{
    Json j;
    BoardReply r;
    if (!ParseObject(body, j, sError) || !GetId(j, "leaderboard_id", r.uBoardId, sError) ||
        !GetInt32(j, "entry_count", 0, kMaxInt32, r.iEntryCount, sError))
        return false;
    const auto name = j.find("name");
    if (name == j.end() || !name->is_string() || !IsValidBoardName(name->get_ref<const std::string&>()))
        return Fail(sError, "name", "is not a board name");
    r.sName = name->get<std::string>();
    const auto sort = j.find("sort");
    if (sort == j.end() || !sort->is_string() || (*sort != "ascending" && *sort != "descending"))
        return Fail(sError, "sort", "is neither ascending nor descending");
    r.bAscending = *sort == "ascending";
    const auto display = j.find("display");
    if (display == j.end() || !display->is_string())
        return Fail(sError, "display", "is missing or not a string");
    if (*display == "numeric")
        r.iDisplay = 1;
    else if (*display == "time_seconds")
        r.iDisplay = 2;
    else if (*display == "time_milliseconds")
        r.iDisplay = 3;
    else
        return Fail(sError, "display", "is not a known display");
    out = std::move(r);
    return true;
}

bool ParseScoreUploadReply(std::string_view body, ScoreUploadReply& out, std::string& sError)
{
    Json j;
    ScoreUploadReply r;
    if (!ParseObject(body, j, sError) || !GetBool(j, "changed", r.bChanged, sError) ||
        !GetInt32(j, "global_rank_new", 1, kMaxInt32, r.iRankNew, sError) ||
        !GetInt32(j, "global_rank_previous", 0, kMaxInt32, r.iRankPrevious, sError))
        return false;
    out = r;
    return true;
}

bool ParseBoardEntriesReply(std::string_view body, BoardEntriesReply& out, std::string& sError)
{
    Json j;
    BoardEntriesReply r;
    if (!ParseObject(body, j, sError) || !GetInt32(j, "entry_count", 0, kMaxInt32, r.iEntryCount, sError))
        return false;
    const auto entries = j.find("entries");
    if (entries == j.end() || !entries->is_array())
        return Fail(sError, "entries", "is missing or not a list");
    // no more entries than the board holds, and never more than one page
    if (entries->size() > kMaxBoardEntries || entries->size() > static_cast<size_t>(r.iEntryCount))
        return Fail(sError, "entries", "holds more entries than allowed");
    int32_t iLastRank = 0;
    for (const Json& entry : *entries) {
        BoardEntryRecord record;
        if (!ReadEntry(entry, r.iEntryCount, record, sError))
            return false;
        // rank order: each entry after the one before
        if (record.iGlobalRank <= iLastRank)
            return Fail(sError, "global_rank", "is not in rank order");
        iLastRank = record.iGlobalRank;
        r.entries.push_back(std::move(record));
    }
    out = std::move(r);
    return true;
}

bool ParseBoardFileReply(std::string_view body, uint64_t& uFileId, std::string& sError)
{
    Json j;
    uint64_t uId = 0;
    if (!ParseObject(body, j, sError) || !GetId(j, "file_id", uId, sError))
        return false;
    uFileId = uId;
    return true;
}

} // namespace Brenmor::Platform
