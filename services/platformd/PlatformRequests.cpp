/*
 * Checks and reads the JSON requests of the platform service, from sign-in and statistics to
 * lobbies, tickets and try results. A body goes through ParseJsonObject, then field by field
 * through ReadString, ReadBool and ReadInt, each of which sets sError when it refuses a field. The
 * Is... functions are the rules for single texts and are passed in as predicates. Several readers
 * write straight into the caller's struct, so after a false return it may be partly filled.
 * ParseId and FormatId convert between public ids and database rows.
 */
#include "services/platformd/PlatformRequests.h"

#include "services/platformd/PlatformBoardRequests.h"

#include <charconv>
#include <limits>
#include <set>

namespace QorPlatformd {

namespace {

bool IsAsciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Refuses control bytes and DEL. Reading the bytes as unsigned char matters: UTF-8 bytes are 0x80
// and up, and as signed char they would be negative and fall under 0x20.
bool NoControl(std::string_view s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Both length limits are inclusive, and with uMin of 0 an empty text passes because the loop finds
// nothing to refuse.
template <class Pred>
bool AllOf(std::string_view s, size_t uMin, size_t uMax, Pred pred)
{
    if (s.size() < uMin || s.size() > uMax)
        return false;
    for (char c : s)
        if (!pred(c))
            return false;
    return true;
}

// The JSON nesting of a text, counted outside strings; stops counting once past the limit.
bool DepthWithin(std::string_view s, int iMax)
{
    int iDepth = 0;
    bool bInString = false;
    bool bEscape = false;
    for (char c : s) {
        if (bInString) {
            // The character after a backslash is skipped, so an escaped quote doesn't end the
            // string and brackets after it still count as text.
            if (bEscape)
                bEscape = false;
            else if (c == '\\')
                bEscape = true;
            else if (c == '"')
                bInString = false;
            continue;
        }
        if (c == '"')
            bInString = true;
        else if (c == '[' || c == '{') {
            // With a limit of 2, "[[1]]" passes and "[[[" stops at the third bracket. Brackets are
            // not matched by kind and closers may take the count below zero; such text is left to
            // the parser, which refuses it.
            if (++iDepth > iMax)
                return false;
        } else if (c == ']' || c == '}')
            --iDepth;
    }
    return true;
}

std::optional<nlohmann::json> ParseBody(std::string_view body, bool bEmptyIsObject, std::string& sError)
{
    // For requests whose fields are all optional, a body that is empty or only whitespace reads as
    // {}, where the JSON parser would call it malformed.
    if (bEmptyIsObject && body.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return nlohmann::json::object();
    return ParseJsonObject(body, sError);
}

// A field that must be a string satisfying `valid`; absent is allowed when bRequired is false.
template <class Valid>
bool ReadString(const nlohmann::json& j, const char* pName, bool bRequired, Valid valid, std::string& out,
                std::string& sError)
{
    auto it = j.find(pName);
    if (it == j.end()) {
        if (bRequired)
            sError = std::string("missing \"") + pName + "\"";
        // An absent optional field succeeds without touching out, so the caller's earlier value
        // stands; an explicit null is present and gets refused as "bad".
        return !bRequired;
    }
    if (!it->is_string() || !valid(it->get_ref<const std::string&>())) {
        sError = std::string("bad \"") + pName + "\"";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ReadBool(const nlohmann::json& j, const char* pName, bool bRequired, bool& out, std::string& sError)
{
    auto it = j.find(pName);
    if (it == j.end()) {
        if (bRequired)
            sError = std::string("missing \"") + pName + "\"";
        return !bRequired;
    }
    if (!it->is_boolean()) {
        sError = std::string("bad \"") + pName + "\"";
        return false;
    }
    out = it->get<bool>();
    return true;
}

// Reads a whole number within [iMin, iMax] with the same rule for absent fields as ReadString.
// iMax must not be negative, since it is cast to unsigned for the comparison.
bool ReadInt(const nlohmann::json& j, const char* pName, bool bRequired, int64_t iMin, int64_t iMax, int64_t& out,
             std::string& sError)
{
    auto it = j.find(pName);
    if (it == j.end()) {
        if (bRequired)
            sError = std::string("missing \"") + pName + "\"";
        return !bRequired;
    }
    int64_t v = 0;
    if (it->is_number_integer() && !it->is_number_unsigned())
        v = it->get<int64_t>();
    else if (it->is_number_unsigned() && it->get<uint64_t>() <= static_cast<uint64_t>(iMax))
        v = static_cast<int64_t>(it->get<uint64_t>());
    else {
        sError = std::string("bad \"") + pName + "\"";
        return false;
    }
    if (v < iMin || v > iMax) {
        sError = std::string("\"") + pName + "\" out of range";
        return false;
    }
    out = v;
    return true;
}

// A peer GUID: the decimal text of an unsigned 64-bit number, no sign, no leading zero.
bool IsGuidText(const std::string& s)
{
    // "0" itself is allowed, "07" is not, so each number has a single accepted spelling.
    if (s.empty() || s.size() > 20 || (s.size() > 1 && s[0] == '0'))
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    // Up to 19 digits fit in any case. At 20 digits both texts have the same length, so comparing
    // them as text gives the numeric order: "18446744073709551616" is refused.
    return s.size() < 20 || s <= "18446744073709551615";
}

// All three fields are optional: a missing address or guid leaves the caller's string alone, a
// missing port sets iPort to 0.
bool ReadPeer(const nlohmann::json& j, std::string& sAddress, int& iPort, std::string& sGuid, std::string& sError)
{
    int64_t iPort64 = 0;
    if (!ReadString(j, "address", false, IsAddress, sAddress, sError) || !ReadInt(j, "port", false, 0, 65535, iPort64, sError) ||
        !ReadString(j, "guid", false, IsGuidText, sGuid, sError))
        return false;
    iPort = static_cast<int>(iPort64);
    return true;
}

} // namespace

bool IsUserName(std::string_view s)
{
    return AllOf(s, 1, 32, [](char c) { return IsAsciiAlnum(c) || c == '_' || c == '-' || c == '.'; });
}

bool IsStatName(std::string_view s)
{
    return AllOf(s, 1, 64, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The leading dot is refused apart from the character set, which rules out "." and ".." as well as
// hidden names; a slash isn't in the set.
bool IsFileName(std::string_view s)
{
    return !s.empty() && s[0] != '.' &&
           AllOf(s, 1, 64, [](char c) { return IsAsciiAlnum(c) || c == '_' || c == '-' || c == '.'; });
}

// A key needs at least one byte, while a value or a lobby name may be empty. The limits count
// bytes, not characters.
bool IsDataKey(std::string_view s) { return !s.empty() && s.size() <= 32 && NoControl(s); }
bool IsDataValue(std::string_view s) { return s.size() <= kMaxDataValue && NoControl(s); }
bool IsLobbyName(std::string_view s) { return s.size() <= kMaxLobbyName && NoControl(s); }

bool IsAddress(std::string_view s)
{
    return AllOf(s, 0, 64, [](char c) { return IsAsciiAlnum(c) || c == '.' || c == ':' || c == '-'; });
}

bool IsCountry(std::string_view s)
{
    return AllOf(s, 1, 8, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

bool IsLanguage(std::string_view s)
{
    return AllOf(s, 1, 32,
                 [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-'; });
}

bool IsTicketText(std::string_view s)
{
    return AllOf(s, 64, 64, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

bool IsSecret(std::string_view s)
{
    return AllOf(s, 16, 128, [](char c) { return c > 0x20 && c < 0x7f; });
}

// Turns the decimal text of a public id into its row by taking off uBase. With kBoardIdBase,
// "2300000000000007" gives row 7. The base itself and anything below it are refused, so a returned
// row is at least 1.
std::optional<int64_t> ParseId(std::string_view s, uint64_t uBase)
{
    // Refusing a leading zero leaves one spelling per id; 20 digits are the most a uint64_t needs.
    if (s.empty() || s.size() > 20 || s[0] == '0')
        return std::nullopt;
    uint64_t v = 0;
    const auto [pEnd, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A sign or trailing text fails here, as does a 20-digit number too large for uint64_t.
    if (ec != std::errc() || pEnd != s.data() + s.size() || v <= uBase)
        return std::nullopt;
    const uint64_t uRow = v - uBase;
    // The row is handed out as int64_t, so a difference above its maximum must stop before the
    // cast.
    if (uRow > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(uRow);
}

// The reverse of ParseId for rows from 1 up: row 7 with kBoardIdBase gives "2300000000000007".
std::string FormatId(int64_t iRow, uint64_t uBase) { return std::to_string(uBase + static_cast<uint64_t>(iRow)); }

// The common entry for request bodies. The cheap checks come first: size, then a scan of the
// nesting, so an oversized or very deep text is refused before any JSON value is built from it.
std::optional<nlohmann::json> ParseJsonObject(std::string_view body, std::string& sError)
{
    if (body.size() > kMaxJsonBody) {
        sError = "body too large";
        return std::nullopt;
    }
    if (!DepthWithin(body, kMaxJsonDepth)) {
        sError = "JSON nested too deeply";
        return std::nullopt;
    }
    // The last argument turns exceptions off; a syntax error comes back as a discarded value,
    // which has to be tested before use.
    nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded()) {
        sError = "malformed JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        sError = "the body must be a JSON object";
        return std::nullopt;
    }
    return j;
}

bool ReadSignIn(std::string_view body, SignInRequest& out, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    if (!j || !ReadString(*j, "user", true, IsUserName, out.sUser, sError) ||
        !ReadString(*j, "secret", true, IsSecret, out.sSecret, sError))
        return false;
    std::string s;
    // Required is passed as true because the field is known to be present; sCountry and sLanguage
    // are assigned only then and otherwise keep what the caller had.
    if (j->contains("country")) {
        if (!ReadString(*j, "country", true, IsCountry, s, sError))
            return false;
        out.sCountry = s;
    }
    if (j->contains("language")) {
        if (!ReadString(*j, "language", true, IsLanguage, s, sError))
            return false;
        out.sLanguage = s;
    }
    return true;
}

bool ReadStatsStore(std::string_view body, StatsStoreRequest& out, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    if (!j)
        return false;
    // Both "stats" and "achievements" may be absent, so {} is a valid request that stores nothing.
    if (auto it = j->find("stats"); it != j->end()) {
        if (!it->is_object() || it->size() > kMaxStatsPerStore) {
            sError = "\"stats\" must be an object of at most 64 statistics";
            return false;
        }
        for (const auto& [name, value] : it->items()) {
            int64_t v = 0;
            // The value is wrapped in a small object so that ReadInt can apply its type and range
            // checks to it.
            nlohmann::json one = nlohmann::json::object({{"value", value}});
            if (!IsStatName(name) || !ReadInt(one, "value", true, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max(), v, sError)) {
                // Replaces ReadInt's message, which would speak of "value". A name is repeated
                // only if it passed IsStatName; otherwise "?" stands in, so unchecked text stays
                // out of the message.
                sError = "bad statistic \"" + (IsStatName(name) ? name : std::string("?")) + "\"";
                return false;
            }
            out.stats.emplace_back(name, v); // object keys are unique already
        }
    }
    if (auto it = j->find("achievements"); it != j->end()) {
        if (!it->is_array() || it->size() > kMaxStatsPerStore) {
            sError = "\"achievements\" must be an array of at most 64 names";
            return false;
        }
        std::set<std::string> seen;
        for (const auto& name : *it) {
            if (!name.is_string() || !IsStatName(name.get_ref<const std::string&>())) {
                sError = "bad achievement name";
                return false;
            }
            // insert reports whether the name is new, so repeats are dropped and the first order
            // is kept. The size limit above counts repeats too.
            if (seen.insert(name.get<std::string>()).second)
                out.achievements.push_back(name.get<std::string>());
        }
    }
    return true;
}

bool ReadStatsReset(std::string_view body, bool& bAchievements, std::string& sError)
{
    auto j = ParseBody(body, true, sError);
    // An empty body is accepted and leaves achievements out of the reset; the flag is set to false
    // before reading, so it has a defined value on failure as well.
    bAchievements = false;
    return j && ReadBool(*j, "achievements", false, bAchievements, sError);
}

bool ReadLobbyCreate(std::string_view body, LobbyCreateRequest& out, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    int64_t iMax = 0;
    if (!j || !ReadBool(*j, "public", true, out.bPublic, sError) ||
        !ReadInt(*j, "max_members", true, 1, kMaxLobbyMembers, iMax, sError) ||
        !ReadString(*j, "name", false, IsLobbyName, out.sName, sError) ||
        !ReadPeer(*j, out.sAddress, out.iPort, out.sGuid, sError))
        return false;
    // Already held within 1 to kMaxLobbyMembers by ReadInt, and copied only once the other fields
    // have passed.
    out.iMaxMembers = static_cast<int>(iMax);
    return true;
}

bool ReadLobbyJoin(std::string_view body, LobbyJoinRequest& out, std::string& sError)
{
    // An empty body is a valid join without peer details.
    auto j = ParseBody(body, true, sError);
    return j && ReadPeer(*j, out.sAddress, out.iPort, out.sGuid, sError);
}

bool ReadJoinable(std::string_view body, bool& bJoinable, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    return j && ReadBool(*j, "joinable", true, bJoinable, sError);
}

bool ReadData(std::string_view body, DataRequest& out, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    // Both fields must be present, but the value may be "", which IsDataValue accepts.
    return j && ReadString(*j, "key", true, IsDataKey, out.sKey, sError) &&
           ReadString(*j, "value", true, IsDataValue, out.sValue, sError);
}

bool ReadInvitation(std::string_view body, int64_t& iUserRow, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    std::string sId;
    // The predicate accepts any string because ParseId below decides; a missing field still gets
    // its own message.
    if (!j || !ReadString(*j, "user_id", true, [](const std::string&) { return true; }, sId, sError))
        return false;
    auto row = ParseId(sId, kUserIdBase);
    if (!row) {
        sError = "bad \"user_id\"";
        return false;
    }
    iUserRow = *row;
    return true;
}

bool ReadVerify(std::string_view body, std::string& sTicket, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    // Only the length is limited here, not the form: a ticket that isn't 64 hex digits still
    // passes, unlike in ReadTryResult.
    return j && ReadString(*j, "ticket", true, [](const std::string& s) { return s.size() <= 128; }, sTicket, sError);
}

bool ReadJoinProof(std::string_view body, std::string& sProof, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    return j && ReadString(*j, "proof", true, IsTicketText, sProof, sError);
}

// Reads the four fields that EventTickets::ReportTryEnd sends: ticket, board, kind and score.
bool ReadTryResult(std::string_view body, TryResultRequest& out, std::string& sError)
{
    auto j = ParseJsonObject(body, sError);
    if (!j || !ReadString(*j, "ticket", true, IsTicketText, out.sTicket, sError) ||
        !ReadString(*j, "board", true, [](const std::string& s) { return s.empty() || IsBoardName(s); }, out.sBoard,
                    sError) ||
        !ReadInt(*j, "score", true, 0, kMaxTryScore, out.iScore, sError))
        return false;
    std::string sKind;
    if (!ReadString(*j, "kind", true, [](const std::string& s) { return s == "time" || s == "points"; }, sKind, sError))
        return false;
    // The predicate let only "time" and "points" through, so false can only mean points.
    out.bTime = sKind == "time";
    return true;
}

} // namespace QorPlatformd
