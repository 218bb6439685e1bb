// Reading the service's requests: names, ids and JSON bodies checked against their bounds before
// anything reaches the database. Pure functions over the caller's bytes, so the fuzz target and
// the tests drive them without a server.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace QorPlatformd {

constexpr size_t kMaxJsonBody = 64 * 1024;    // bytes of a JSON request body
constexpr size_t kMaxFileBody = 1024 * 1024;  // bytes of one remote file
constexpr int kMaxJsonDepth = 16;             // nesting of a JSON body; the routes need 3
constexpr size_t kMaxStatsPerStore = 64;      // statistics and achievements in one request
constexpr size_t kMaxDataKeys = 16;           // keys of one lobby or one member
constexpr size_t kMaxDataValue = 256;         // bytes of one lobby or member data value
constexpr size_t kMaxLobbyName = 64;          // bytes
constexpr int kMaxLobbyMembers = 8;

// Ids of each kind start at their own base, so an id of one kind is never one of another's.
constexpr uint64_t kUserIdBase = 76561190000000000ULL;
constexpr uint64_t kLobbyIdBase = 109775240000000000ULL;
constexpr uint64_t kInvitationIdBase = 4200000000000000ULL;

bool IsUserName(std::string_view s);  // 1..32 of A-Z a-z 0-9 _ - .
bool IsStatName(std::string_view s);  // 1..64 of A-Z 0-9 _
bool IsFileName(std::string_view s);  // 1..64 of A-Z a-z 0-9 _ - ., no leading dot
bool IsDataKey(std::string_view s);   // 1..32 bytes, no control character
bool IsDataValue(std::string_view s); // at most 256 bytes, no control character
bool IsLobbyName(std::string_view s); // at most 64 bytes, no control character
bool IsAddress(std::string_view s);   // at most 64 of 0-9 A-Z a-z . : - (IPv4, IPv6 or host)
bool IsCountry(std::string_view s);   // 1..8 of A-Z a-z
bool IsLanguage(std::string_view s);  // 1..32 of a-z A-Z _ -
bool IsTicketText(std::string_view s); // 64 hexadecimal digits
bool IsSecret(std::string_view s);     // 16..128 printable ASCII characters, no space

// A decimal id of the kind starting at uBase: the row id it carries (>= 1), or nothing for any
// other text (signs, spaces, leading zeros, overflow, below the base).
std::optional<int64_t> ParseId(std::string_view s, uint64_t uBase);
std::string FormatId(int64_t iRow, uint64_t uBase);

// The body as a JSON object whose nesting stays within kMaxJsonDepth; sError says what is wrong.
std::optional<nlohmann::json> ParseJsonObject(std::string_view body, std::string& sError);

struct SignInRequest {
    std::string sUser;
    std::string sSecret; // the player's own: set by the first sign-in of the name, needed by every other
    std::optional<std::string> sCountry;
    std::optional<std::string> sLanguage;
};
struct StatsStoreRequest {
    std::vector<std::pair<std::string, int64_t>> stats; // names unique, last value wins
    std::vector<std::string> achievements;              // unique, in the order given
};
// What the service keeps of a member's join proof: the SHA-256 of its text (the route makes
// the text and gives it to the member alone) and when it stops proving anything.
struct JoinProofGrant {
    std::string sHash;
    int64_t iExpiresMs = 0;
};
struct LobbyCreateRequest {
    bool bPublic = true;
    int iMaxMembers = 0;
    std::string sName;
    std::string sAddress;
    int iPort = 0;
    std::string sGuid = "0"; // the member's game peer GUID, decimal; "0": none given
    JoinProofGrant proof;
};
struct LobbyJoinRequest {
    std::string sAddress;
    int iPort = 0;
    std::string sGuid = "0";
    JoinProofGrant proof;
};
struct DataRequest {
    std::string sKey;
    std::string sValue; // empty: the key is removed
};

// Each fills `out` and returns true, or leaves a reason in sError for the 400 reply.
bool ReadSignIn(std::string_view body, SignInRequest& out, std::string& sError);
bool ReadStatsStore(std::string_view body, StatsStoreRequest& out, std::string& sError);
bool ReadStatsReset(std::string_view body, bool& bAchievements, std::string& sError);
bool ReadLobbyCreate(std::string_view body, LobbyCreateRequest& out, std::string& sError);
bool ReadLobbyJoin(std::string_view body, LobbyJoinRequest& out, std::string& sError);
bool ReadJoinable(std::string_view body, bool& bJoinable, std::string& sError);
bool ReadData(std::string_view body, DataRequest& out, std::string& sError);
bool ReadInvitation(std::string_view body, int64_t& iUserRow, std::string& sError);
bool ReadVerify(std::string_view body, std::string& sTicket, std::string& sError);
// {"proof": 64 hex digits}: a lobby member's join proof shown to another member.
bool ReadJoinProof(std::string_view body, std::string& sProof, std::string& sError);

// What the event server reports when a player's try ended: the player's service ticket (used
// up by the report), the board the try counts for (empty: none), and the try's result.
struct TryResultRequest {
    std::string sTicket;
    std::string sBoard;
    bool bTime = true; // a time in milliseconds; false: points
    int64_t iScore = 0; // 0..kMaxTryScore
};
constexpr int64_t kMaxTryScore = 67108863; // the largest score a board's packed value holds
bool ReadTryResult(std::string_view body, TryResultRequest& out, std::string& sError);

} // namespace QorPlatformd
