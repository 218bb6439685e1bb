#pragma once
// Readers of the platform service's replies. Every reader checks the whole reply before it
// fills its record: sizes are capped, ids are decimal 64-bit numbers, names and data keep
// the service's limits. A reply that breaks any rule is refused (false) with the reason in
// sError, and the request it answers fails: nothing from a bad reply reaches the caches.
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Brenmor::Platform {

// The limits the client holds the service's replies to.
inline constexpr size_t kMaxReplyBytes = 2u * 1024u * 1024u;  // any reply body
inline constexpr size_t kMaxFileBytes = 1024u * 1024u;        // a remote file
inline constexpr size_t kMaxUserNameBytes = 32;
inline constexpr size_t kMaxLobbyNameBytes = 64;
inline constexpr size_t kMaxDataKeyBytes = 32;
inline constexpr size_t kMaxDataValueBytes = 256;
inline constexpr size_t kMaxDataEntries = 16;                // keys per lobby or member
inline constexpr size_t kMaxLobbyMembers = 8;
inline constexpr size_t kMaxLobbies = 50;
inline constexpr size_t kMaxAchievements = 64;               // also statistics per reply
inline constexpr size_t kMaxStatNameBytes = 64;
inline constexpr size_t kMaxInvitations = 64;
inline constexpr size_t kMaxAddressBytes = 64;
inline constexpr size_t kTicketHexDigits = 64;
inline constexpr size_t kTicketBytes = 32;

using DataMap = std::map<std::string, std::string>;

struct SignInReply {
    std::string sTicket; // 64 hex digits
    uint64_t uUserId = 0;
    std::string sName;
    std::string sCountry;  // "" or two letters
    std::string sLanguage;
    int64_t iServerTime = 0; // Unix seconds
};

struct UserReply {
    uint64_t uUserId = 0;
    std::string sName;
    std::string sCountry;
};

struct StatsReply {
    std::map<std::string, int32_t> stats;
    std::vector<std::string> achievements; // unlocked ones
};

struct StoreStatsReply {
    std::vector<std::string> newAchievements;
};

struct QuotaReply {
    uint64_t uTotal = 0;
    uint64_t uAvailable = 0;
};

struct LobbyMemberRecord {
    uint64_t uUserId = 0;
    std::string sName;
    std::string sAddress;
    uint16_t uPort = 0;
    DataMap data;
};

struct LobbyRecord {
    uint64_t uLobbyId = 0;
    std::string sName;
    bool bPublic = false;
    bool bJoinable = false;
    int iMaxMembers = 0;   // 1..8
    uint64_t uOwnerId = 0;
    DataMap data;
    std::vector<LobbyMemberRecord> members; // joining order
    int iMemberCount = 0;  // the list's count; members.size() for a full record
};

struct InvitationRecord {
    uint64_t uInvitationId = 0;
    uint64_t uLobbyId = 0;
    uint64_t uFromUserId = 0;
    std::string sFromName;
};

// The reply readers' common first step: a body within kMaxReplyBytes, nested at most iMaxNesting
// levels (checked before parsing), that parses as a JSON object. False with sError otherwise.
bool ParseReplyObject(std::string_view body, int iMaxNesting, nlohmann::json& out, std::string& sError);
// Writes 'field "NAME" why' into sError; false, for readers to return.
bool ReplyFieldError(std::string& sError, const char* pField, const char* pWhy);

bool ParseSignInReply(std::string_view body, SignInReply& out, std::string& sError);
// GET /v1/users?name= and GET /v1/users/{id} (country optional).
bool ParseUserReply(std::string_view body, UserReply& out, std::string& sError);
bool ParseStatsReply(std::string_view body, StatsReply& out, std::string& sError);
bool ParseStoreStatsReply(std::string_view body, StoreStatsReply& out, std::string& sError);
bool ParseQuotaReply(std::string_view body, QuotaReply& out, std::string& sError);
// The 64 hex digits of /v1/auth-tickets as their 32 bytes.
bool ParseAuthTicketReply(std::string_view body, std::vector<uint8_t>& bytes, std::string& sError);
// One lobby with its members (create, join, read).
bool ParseLobbyReply(std::string_view body, LobbyRecord& out, std::string& sError);
// The join proof a create or join reply gives this member: 64 hex digits, or "" when the
// reply has none (or a malformed one).
std::string ParseJoinProof(std::string_view body);
// Who the member given a join proof is, as the service vouches for it.
struct JoinProofReply {
    uint64_t uUserId = 0;
    std::string sName;
    uint64_t uGuid = 0; // the peer GUID the member gave when it entered; 0: none
    std::string sAddress;
    uint16_t uPort = 0;
};
bool ParseJoinProofReply(std::string_view body, JoinProofReply& out, std::string& sError);
// The lobby list: lobbies without members, each with its member count.
bool ParseLobbyListReply(std::string_view body, std::vector<LobbyRecord>& out, std::string& sError);
bool ParseInvitationsReply(std::string_view body, std::vector<InvitationRecord>& out, std::string& sError);
bool ParseInvitationIdReply(std::string_view body, uint64_t& uId, std::string& sError);
// A reply that only says it went through: {"ok": true} or {"stored": true}.
bool ParseOkReply(std::string_view body, std::string& sError);
// The error code of an error reply ("full", "gone", ...); "" when the body has none.
std::string ParseErrorCode(std::string_view body);

// The service's name rules, checked before a name goes into a request.
bool IsValidUserName(std::string_view name); // 1 to 32 of A-Z a-z 0-9 _ - .
bool IsValidStatName(std::string_view name); // 1 to 64 of A-Z 0-9 _
bool IsValidFileName(std::string_view name); // 1 to 64 of A-Z a-z 0-9 _ - ., no leading dot

// A decimal 64-bit id: 1 to 20 digits, no sign, no leading zero, at most 2^64 - 1.
bool ParseDecimalId(std::string_view text, uint64_t& uId);
// Hexadecimal digits (either case) to bytes, high nibble first; false on odd length or a
// non-digit.
bool HexToBytes(std::string_view hex, std::vector<uint8_t>& bytes);

} // namespace Brenmor::Platform
