/*
 * Turns the JSON bodies of the platform service's replies into plain records and refuses a body at
 * the first thing that breaks a limit. A reader first puts the body through the size, nesting and
 * parse checks, then chains typed getters so that the first failure ends the chain with its reason
 * in sError. Records are built in a local and moved to the caller's output once the whole reply
 * has passed, so a refused reply leaves that output untouched. Fields no reader asks for are
 * ignored. The name, id and hex checks used here are also open to other code, and nothing is
 * remembered between calls.
 */
#include "platform/online/steam/PlatformReplies.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace Brenmor::Platform {

namespace {

using Json = nlohmann::json;

// Nesting deeper than any reply of the service needs is refused before parsing.
constexpr int kMaxNesting = 8;

bool ParseObject(std::string_view body, Json& out, std::string& sError)
{
    return ParseReplyObject(body, kMaxNesting, out, sError);
}

bool Fail(std::string& sError, const char* pField, const char* pWhy) { return ReplyFieldError(sError, pField, pWhy); }

// Writes out only after the type, length and emptiness checks have passed. The limit counts bytes,
// not characters, so a name in UTF-8 reaches it sooner than its letter count suggests.
bool GetString(const Json& object, const char* pField, size_t uMaxBytes, bool bAllowEmpty, std::string& out,
               std::string& sError)
{
    const auto it = object.find(pField);
    if (it == object.end() || !it->is_string())
        return Fail(sError, pField, "is missing or not a string");
    // get_ref throws on a value of another type, so the is_string test above has to come first.
    const std::string& s = it->get_ref<const std::string&>();
    if (s.size() > uMaxBytes)
        return Fail(sError, pField, "is too long");
    if (!bAllowEmpty && s.empty())
        return Fail(sError, pField, "is empty");
    out = s;
    return true;
}

// A missing field and a JSON null both give "". Anything else present is held to GetString's
// rules, so a number here is an error and not treated as absent.
bool GetOptionalString(const Json& object, const char* pField, size_t uMaxBytes, std::string& out,
                       std::string& sError)
{
    const auto it = object.find(pField);
    if (it == object.end() || it->is_null()) {
        out.clear();
        return true;
    }
    return GetString(object, pField, uMaxBytes, true, out, sError);
}

// Ids travel as JSON strings: "123" is read, the bare number 123 is refused. The order of the
// tests matters, because get_ref may only run once the value is known to be a string.
bool GetId(const Json& object, const char* pField, uint64_t& out, std::string& sError)
{
    const auto it = object.find(pField);
    if (it == object.end() || !it->is_string() || !ParseDecimalId(it->get_ref<const std::string&>(), out))
        return Fail(sError, pField, "is not a decimal id");
    return true;
}

// Both bounds are inclusive. A number written with a fraction, such as 5.0, is a float to the JSON
// library and is refused even though its value is whole.
bool GetInteger(const Json& object, const char* pField, int64_t iMin, int64_t iMax, int64_t& out, std::string& sError)
{
    const auto it = object.find(pField);
    if (it == object.end() || !it->is_number_integer())
        return Fail(sError, pField, "is missing or not an integer");
    // an unsigned value past the signed range is out of every range we accept
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return Fail(sError, pField, "is out of range");
    // The check above keeps this conversion exact: 9223372036854775808 (2^63) has no int64_t value
    // and would otherwise reach the range test as a different number.
    const int64_t i = it->get<int64_t>();
    if (i < iMin || i > iMax)
        return Fail(sError, pField, "is out of range");
    out = i;
    return true;
}

// Only JSON true and false count; 0, 1 and "true" are refused.
bool GetBool(const Json& object, const char* pField, bool& out, std::string& sError)
{
    const auto it = object.find(pField);
    if (it == object.end() || !it->is_boolean())
        return Fail(sError, pField, "is missing or not a boolean");
    out = it->get<bool>();
    return true;
}

bool IsStatName(const std::string& s) { return IsValidStatName(s); }

// Capitals, digits and the underscore are always allowed, the two flags add the rest. Plain ranges
// keep the answer independent of the locale, and the bytes of a non-ASCII UTF-8 letter match none
// of them.
bool IsNameChar(char c, bool bLower, bool bDotDash)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || (bLower && c >= 'a' && c <= 'z') ||
           (bDotDash && (c == '.' || c == '-'));
}

bool NameOf(std::string_view s, size_t uMax, bool bLower, bool bDotDash)
{
    if (s.empty() || s.size() > uMax)
        return false;
    for (char c : s)
        if (!IsNameChar(c, bLower, bDotDash))
            return false;
    return true;
}

// A missing field succeeds with an empty map, but an explicit null fails the is_object test. A
// failure part way leaves the entries read so far in out, which is why callers pass the map of a
// record they drop on failure.
bool GetData(const Json& object, const char* pField, DataMap& out, std::string& sError)
{
    out.clear();
    const auto it = object.find(pField);
    if (it == object.end())
        return true; // no data yet
    if (!it->is_object() || it->size() > kMaxDataEntries)
        return Fail(sError, pField, "is not an object of at most 16 entries");
    for (const auto& [sKey, value] : it->items()) {
        // An empty value is allowed, an empty key is not. is_string stands before get_ref so that
        // a number or null is refused here and does not throw.
        if (sKey.empty() || sKey.size() > kMaxDataKeyBytes || !value.is_string() ||
            value.get_ref<const std::string&>().size() > kMaxDataValueBytes)
            return Fail(sError, pField, "holds a key or value out of its limits");
        out[sKey] = value.get<std::string>();
    }
    return true;
}

// Unlike GetData, a missing field is an error: a reply with nothing to report has to send an empty
// list. Order and duplicates are kept as received.
bool GetNameList(const Json& object, const char* pField, std::vector<std::string>& out, std::string& sError)
{
    out.clear();
    const auto it = object.find(pField);
    if (it == object.end() || !it->is_array() || it->size() > kMaxAchievements)
        return Fail(sError, pField, "is not a list of at most 64 names");
    for (const Json& name : *it) {
        if (!name.is_string() || !IsStatName(name.get_ref<const std::string&>()))
            return Fail(sError, pField, "holds an invalid name");
        out.push_back(name.get<std::string>());
    }
    return true;
}

// The fields a lobby has in the list and in a full record.
bool ReadLobbyHead(const Json& j, LobbyRecord& out, std::string& sError)
{
    int64_t iMax = 0;
    // The chain runs left to right and stops at the first failure. The comma expression stores the
    // checked maximum and yields true to keep the chain going; at 1 to 8 the value fits an int.
    // The caller must have made sure that j is an object.
    return GetId(j, "lobby_id", out.uLobbyId, sError) &&
           GetOptionalString(j, "name", kMaxLobbyNameBytes, out.sName, sError) &&
           GetBool(j, "public", out.bPublic, sError) && GetBool(j, "joinable", out.bJoinable, sError) &&
           GetInteger(j, "max_members", 1, static_cast<int64_t>(kMaxLobbyMembers), iMax, sError) &&
           (out.iMaxMembers = static_cast<int>(iMax), true) && GetId(j, "owner_id", out.uOwnerId, sError) &&
           GetData(j, "data", out.data, sError);
}

bool ReadMember(const Json& j, LobbyMemberRecord& out, std::string& sError)
{
    if (!j.is_object())
        return Fail(sError, "members", "holds a member that is not an object");
    int64_t iPort = 0;
    if (!GetId(j, "user_id", out.uUserId, sError) ||
        !GetString(j, "name", kMaxUserNameBytes, false, out.sName, sError) ||
        !GetOptionalString(j, "address", kMaxAddressBytes, out.sAddress, sError) ||
        !GetData(j, "data", out.data, sError))
        return false;
    // The port is optional and stays 0 when absent, but one that is present must be an integer
    // from 0 to 65535, so the cast to 16 bits loses nothing. A null port is refused.
    if (j.contains("port")) {
        if (!GetInteger(j, "port", 0, 65535, iPort, sError))
            return false;
        out.uPort = static_cast<uint16_t>(iPort);
    }
    return true;
}

} // namespace

namespace {

// Counts open brackets in one pass without building anything, so the parser is not handed a body
// nested past the limit. {"a":[1]} reaches depth 2; with a limit of 8 the ninth open bracket ends
// the scan. Malformed text may pass here and is left for the parser to refuse.
bool NestingWithin(std::string_view body, int iMax)
{
    int iDepth = 0;
    bool bInString = false;
    bool bEscape = false;
    for (char c : body) {
        if (bInString) {
            // Brackets inside a string are text and must not count, so the end of the string has
            // to be found exactly. The character after a backslash is skipped whatever it is: in
            // \" the quote stays inside, while in \\" the second backslash is the skipped one and
            // the quote closes the string.
            if (bEscape)
                bEscape = false;
            else if (c == '\\')
                bEscape = true;
            else if (c == '"')
                bInString = false;
        } else if (c == '"') {
            bInString = true;
        } else if (c == '{' || c == '[') {
            if (++iDepth > iMax)
                return false;
        } else if (c == '}' || c == ']') {
            --iDepth;
        }
    }
    return true;
}

} // namespace

bool ParseReplyObject(std::string_view body, int iMaxNesting, Json& out, std::string& sError)
{
    // Size comes first, so the scan and the parse below work on a bounded amount of text.
    if (body.size() > kMaxReplyBytes) {
        sError = "reply of " + std::to_string(body.size()) + " bytes is over the limit";
        return false;
    }
    if (!NestingWithin(body, iMaxNesting)) {
        sError = "reply nested too deeply";
        return false;
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next test catches together with valid JSON that is an array or a bare value.
    out = Json::parse(body.begin(), body.end(), nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        sError = "reply is not a JSON object";
        return false;
    }
    return true;
}

// Replaces whatever reason was there, so when a caller fails again after a getter has, the
// caller's wording is the one that remains.
bool ReplyFieldError(std::string& sError, const char* pField, const char* pWhy)
{
    sError = std::string("field \"") + pField + "\" " + pWhy;
    return false;
}

bool IsValidUserName(std::string_view name) { return NameOf(name, kMaxUserNameBytes, true, true); }

bool IsValidStatName(std::string_view name) { return NameOf(name, kMaxStatNameBytes, false, false); }

// NameOf refuses an empty name first, which makes reading name[0] valid. Since a slash is not an
// allowed character and a leading dot is refused, neither a path nor ".." can pass.
bool IsValidFileName(std::string_view name) { return NameOf(name, 64, true, true) && name[0] != '.'; }

bool ParseDecimalId(std::string_view text, uint64_t& uId)
{
    // 20 is the length of 18446744073709551615, the largest value. "0" is accepted but "007" is
    // not, so each id has just one spelling.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0'))
        return false;
    uint64_t u = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t uDigit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently. With u at
        // 1844674407370955161, a next digit of 5 gives a bound equal to u and passes; a 6 lowers
        // the bound to 1844674407370955160 and is refused.
        if (u > (std::numeric_limits<uint64_t>::max() - uDigit) / 10)
            return false; // past 2^64 - 1
        u = u * 10 + uDigit;
    }
    uId = u;
    return true;
}

// The result is built aside, so bytes keeps its old content on failure. Empty input succeeds with
// no bytes; callers that need a fixed length check it themselves.
bool HexToBytes(std::string_view hex, std::vector<uint8_t>& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int iHigh = nibble(hex[i]);
        const int iLow = nibble(hex[i + 1]);
        if (iHigh < 0 || iLow < 0)
            return false;
        // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
        out.push_back(static_cast<uint8_t>(iHigh << 4 | iLow));
    }
    bytes = std::move(out);
    return true;
}

bool ParseSignInReply(std::string_view body, SignInReply& out, std::string& sError)
{
    Json j;
    SignInReply r;
    // Needed only to prove that the ticket is hexadecimal; the decoded bytes are dropped and the
    // text is what the reply keeps.
    std::vector<uint8_t> ticket;
    if (!ParseObject(body, j, sError) || !GetString(j, "ticket", kTicketHexDigits, false, r.sTicket, sError) ||
        !GetId(j, "user_id", r.uUserId, sError) || !GetString(j, "name", kMaxUserNameBytes, false, r.sName, sError) ||
        !GetOptionalString(j, "country", 2, r.sCountry, sError) ||
        !GetOptionalString(j, "language", kMaxUserNameBytes, r.sLanguage, sError) ||
        !GetInteger(j, "server_time", 0, std::numeric_limits<uint32_t>::max(), r.iServerTime, sError))
        return false;
    // the ticket goes back in a header: only the service's 64 hex digits may travel there
    if (r.sTicket.size() != kTicketHexDigits || !HexToBytes(r.sTicket, ticket))
        return Fail(sError, "ticket", "is not 64 hexadecimal digits");
    out = std::move(r);
    return true;
}

bool ParseUserReply(std::string_view body, UserReply& out, std::string& sError)
{
    Json j;
    UserReply r;
    if (!ParseObject(body, j, sError) || !GetId(j, "user_id", r.uUserId, sError) ||
        !GetString(j, "name", kMaxUserNameBytes, false, r.sName, sError) ||
        !GetOptionalString(j, "country", 2, r.sCountry, sError))
        return false;
    out = std::move(r);
    return true;
}

// The two lists differ in form: "stats" is an object of name and number, "achievements" an array
// of objects that each carry a "name". Both must be present, even when empty.
bool ParseStatsReply(std::string_view body, StatsReply& out, std::string& sError)
{
    Json j;
    StatsReply r;
    if (!ParseObject(body, j, sError))
        return false;
    const auto itStats = j.find("stats");
    if (itStats == j.end() || !itStats->is_object() || itStats->size() > kMaxAchievements)
        return Fail(sError, "stats", "is not an object of at most 64 entries");
    for (const auto& [sName, value] : itStats->items()) {
        if (!IsStatName(sName) || !value.is_number_integer())
            return Fail(sError, "stats", "holds an invalid name or value");
        // The library stores a parsed non-negative integer as unsigned and a negative one as
        // signed, so each is compared in its own type before narrowing. 2147483647 and -2147483648
        // pass, 2147483648 is refused; 4294967297 cut to 32 bits unchecked would become 1.
        if (value.is_number_unsigned() ? value.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)
                                       : (value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX))
            return Fail(sError, "stats", "holds a value past 32 bits");
        r.stats[sName] = static_cast<int32_t>(value.get<int64_t>());
    }
    const auto itAch = j.find("achievements");
    if (itAch == j.end() || !itAch->is_array() || itAch->size() > kMaxAchievements)
        return Fail(sError, "achievements", "is not a list of at most 64 entries");
    for (const Json& a : *itAch) {
        std::string sName;
        // The general reason given here replaces the more exact one GetString may have written.
        if (!a.is_object() || !GetString(a, "name", kMaxStatNameBytes, false, sName, sError) || !IsStatName(sName))
            return Fail(sError, "achievements", "holds an invalid entry");
        r.achievements.push_back(std::move(sName));
    }
    out = std::move(r);
    return true;
}

bool ParseStoreStatsReply(std::string_view body, StoreStatsReply& out, std::string& sError)
{
    Json j;
    StoreStatsReply r;
    bool bStored = false;
    if (!ParseObject(body, j, sError) || !GetBool(j, "stored", bStored, sError) ||
        !GetNameList(j, "new_achievements", r.newAchievements, sError))
        return false;
    // A well-formed reply that says "stored": false is still a failure, so its achievements are
    // not handed on. The list is checked before this, and a malformed one is the reason reported.
    if (!bStored)
        return Fail(sError, "stored", "is false");
    out = std::move(r);
    return true;
}

bool ParseQuotaReply(std::string_view body, QuotaReply& out, std::string& sError)
{
    Json j;
    int64_t iTotal = 0;
    int64_t iAvailable = 0;
    // The fields are read as signed numbers, so a size above 2^63 - 1 is refused. With 0 as the
    // lower bound, the casts to unsigned below keep the value.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    if (!ParseObject(body, j, sError) || !GetInteger(j, "total", 0, kMax, iTotal, sError) ||
        !GetInteger(j, "available", 0, kMax, iAvailable, sError))
        return false;
    // 100 available of 100 passes, 120 of 100 is refused. The caller's record is written only
    // after this test.
    if (iAvailable > iTotal)
        return Fail(sError, "available", "is more than the total");
    out.uTotal = static_cast<uint64_t>(iTotal);
    out.uAvailable = static_cast<uint64_t>(iAvailable);
    return true;
}

bool ParseAuthTicketReply(std::string_view body, std::vector<uint8_t>& bytes, std::string& sError)
{
    Json j;
    std::string sTicket;
    if (!ParseObject(body, j, sError) || !GetString(j, "ticket", kTicketHexDigits, false, sTicket, sError))
        return false;
    // GetString has already refused more than 64 digits, so the length test catches shorter
    // tickets. HexToBytes fills bytes only on success, here with 32 of them.
    if (sTicket.size() != kTicketHexDigits || !HexToBytes(sTicket, bytes))
        return Fail(sError, "ticket", "is not 64 hexadecimal digits");
    return true;
}

bool ParseLobbyReply(std::string_view body, LobbyRecord& out, std::string& sError)
{
    Json j;
    LobbyRecord r;
    if (!ParseObject(body, j, sError) || !ReadLobbyHead(j, r, sError))
        return false;
    const auto it = j.find("members");
    if (it == j.end() || !it->is_array() || it->size() > kMaxLobbyMembers)
        return Fail(sError, "members", "is not a list of at most 8 members");
    for (const Json& m : *it) {
        LobbyMemberRecord member;
        if (!ReadMember(m, member, sError))
            return false;
        // Comparing with every earlier member is cheap at this size: 8 members take at most 28
        // comparisons. One user listed twice refuses the whole lobby.
        for (const LobbyMemberRecord& other : r.members)
            if (other.uUserId == member.uUserId)
                return Fail(sError, "members", "lists a member twice");
        r.members.push_back(std::move(member));
    }
    // The list was first held to the client's cap of 8; this holds it to the lobby's own maximum,
    // so 5 members in a lobby with max_members 4 are refused.
    if (r.members.size() > static_cast<size_t>(r.iMaxMembers))
        return Fail(sError, "members", "has more members than the lobby's limit");
    r.iMemberCount = static_cast<int>(r.members.size());
    out = std::move(r);
    return true;
}

std::string ParseJoinProof(std::string_view body)
{
    Json j;
    std::string sError;
    std::string sProof;
    // The reason in sError is dropped: a body that does not parse, a missing proof and one of the
    // wrong length all end in "". ParseLobbyReply does not look at this field, so a bad proof does
    // not make that reader refuse the lobby.
    if (!ParseObject(body, j, sError) || !GetOptionalString(j, "join_proof", kTicketHexDigits, sProof, sError) ||
        sProof.size() != kTicketHexDigits)
        return {};
    std::vector<uint8_t> bytes;
    return HexToBytes(sProof, bytes) ? sProof : std::string();
}

bool ParseJoinProofReply(std::string_view body, JoinProofReply& out, std::string& sError)
{
    Json j;
    JoinProofReply r;
    int64_t iPort = 0;
    std::string sGuid;
    if (!ParseObject(body, j, sError) || !GetId(j, "user_id", r.uUserId, sError) ||
        !GetString(j, "name", kMaxUserNameBytes, false, r.sName, sError) ||
        !GetString(j, "guid", 20, false, sGuid, sError) ||
        !GetOptionalString(j, "address", kMaxAddressBytes, r.sAddress, sError) ||
        !GetInteger(j, "port", 0, 65535, iPort, sError))
        return false;
    // The GUID comes as a string and "0" stands for none, leaving uGuid at 0. The port, optional
    // for a lobby's member, is required in this reply.
    if (sGuid != "0" && !ParseDecimalId(sGuid, r.uGuid))
        return Fail(sError, "guid", "is not a decimal GUID");
    r.uPort = static_cast<uint16_t>(iPort);
    out = std::move(r);
    return true;
}

bool ParseLobbyListReply(std::string_view body, std::vector<LobbyRecord>& out, std::string& sError)
{
    Json j;
    if (!ParseObject(body, j, sError))
        return false;
    const auto it = j.find("lobbies");
    if (it == j.end() || !it->is_array() || it->size() > kMaxLobbies)
        return Fail(sError, "lobbies", "is not a list of at most 50 lobbies");
    std::vector<LobbyRecord> list;
    for (const Json& l : *it) {
        LobbyRecord r;
        int64_t iCount = 0;
        if (!l.is_object())
            return Fail(sError, "lobbies", "holds an entry that is not an object");
        // ReadLobbyHead has to run first because it sets iMaxMembers, the upper bound for the
        // count; a new record still has 0 there and would refuse every count above zero.
        if (!ReadLobbyHead(l, r, sError) || !GetInteger(l, "member_count", 0, r.iMaxMembers, iCount, sError))
            return false;
        r.iMemberCount = static_cast<int>(iCount);
        list.push_back(std::move(r));
    }
    // Reached only when every entry has passed: one bad lobby refuses the whole list and leaves
    // the caller's previous one in place.
    out = std::move(list);
    return true;
}

bool ParseInvitationsReply(std::string_view body, std::vector<InvitationRecord>& out, std::string& sError)
{
    Json j;
    if (!ParseObject(body, j, sError))
        return false;
    const auto it = j.find("invitations");
    if (it == j.end() || !it->is_array() || it->size() > kMaxInvitations)
        return Fail(sError, "invitations", "is not a list of at most 64 invitations");
    std::vector<InvitationRecord> list;
    for (const Json& i : *it) {
        InvitationRecord r;
        if (!i.is_object() || !GetId(i, "invitation_id", r.uInvitationId, sError) ||
            !GetId(i, "lobby_id", r.uLobbyId, sError) || !GetId(i, "from_user_id", r.uFromUserId, sError) ||
            !GetString(i, "from_name", kMaxUserNameBytes, false, r.sFromName, sError))
            return sError.empty() ? Fail(sError, "invitations", "holds an entry that is not an object") : false;
        list.push_back(std::move(r));
    }
    // The caller's list is replaced as a whole, never extended, and only after the last invitation
    // has passed.
    out = std::move(list);
    return true;
}

bool ParseInvitationIdReply(std::string_view body, uint64_t& uId, std::string& sError)
{
    Json j;
    // GetId writes uId only for a valid id, so it keeps its old value on failure.
    return ParseObject(body, j, sError) && GetId(j, "invitation_id", uId, sError);
}

bool ParseOkReply(std::string_view body, std::string& sError)
{
    Json j;
    if (!ParseObject(body, j, sError))
        return false;
    // One of the two fields being true is enough, whatever the other holds. A value that is not a
    // boolean is passed over like a missing one, and a refusal names "ok" in either case.
    for (const char* pField : {"ok", "stored"}) {
        const auto it = j.find(pField);
        if (it != j.end() && it->is_boolean() && it->get<bool>())
            return true;
    }
    return Fail(sError, "ok", "is missing or false");
}

std::string ParseErrorCode(std::string_view body)
{
    Json j;
    std::string sError;
    std::string sCode;
    // A code longer than 32 bytes counts as none, which also bounds what a caller writes to the
    // log.
    if (!ParseObject(body, j, sError) || !GetString(j, "error", 32, false, sCode, sError))
        return {};
    return sCode;
}

} // namespace Brenmor::Platform
