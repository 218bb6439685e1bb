// The service's data: users and their tickets, statistics, achievements, remote files, lobbies,
// members, invitations and leaderboards, in one SQLite connection guarded by a mutex (the HTTP workers share
// it). Every value reaches SQL as a bound parameter; each request's changes are one transaction.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/platformd/PlatformBoardRequests.h"
#include "services/platformd/PlatformRequests.h"
#include "services/platformd/SqliteDb.h"

namespace QorPlatformd {

enum class TicketKind : int64_t {
    Session = 1, // a signed-in caller's bearer ticket, 24 hours
    Service = 2, // a ticket for another service to check, one hour
};

// What a request came to; the server turns each into its status and error code.
enum class Outcome {
    Ok,
    BadRequest,  // 400 bad_request: within the syntax but beyond a bound of the store
    Forbidden,   // 403 forbidden
    NotJoinable, // 403 not_joinable
    NotFound,    // 404 not_found
    Gone,        // 404 gone
    Full,        // 409 full
    Quota,       // 507 quota
    BadSecret,   // 401 bad_secret: a sign-in with another secret than the name's
    NameTaken,   // 409 name_taken: a new name that differs from a kept one only in letter case
    NoTry,       // 403 no_try: a try board's score without a try that ended with it today
    BadProof,    // 403 bad_proof: no live member of this lobby was given this join proof
    ProofExpired, // 403 proof_expired: the member's join proof is past its time
    Internal,    // 500: the database failed
};

struct BoardRow {
    int64_t iRow = 0;
    std::string sName;
    BoardSort sort = BoardSort::Descending;
    BoardDisplay display = BoardDisplay::Numeric;
    int64_t iEntryCount = 0;
};

struct ScoreUploadResult {
    bool bChanged = false;     // the entry was written (a better score, or a forced one)
    int64_t iRankNew = 0;      // 1 = first
    int64_t iRankPrevious = 0; // 0: the user had no entry
};

struct UserRow {
    int64_t iRow = 0;
    std::string sName;
    std::string sCountry;
    std::string sLanguage;
};

constexpr size_t kMaxStatsPerUser = 1024;     // distinct statistics, and achievements, of one user
constexpr size_t kMaxFilesPerUser = 256;      // remote files of one user
constexpr size_t kMaxTicketsPerUser = 16;     // live tickets of each kind; the oldest goes first
constexpr size_t kMaxTryGrantsPerUser = 64;   // try results waiting for their score; the oldest goes first
// A try that ended just before midnight (UTC) is posted just after it: its score is taken this
// long into the next day too.
constexpr int64_t kTryGraceMs = 10 * 60 * 1000;
// Boards of this name take a score only for a try the event server saw end with it.
constexpr const char* kTryBoardPrefix = "WEEKLY_CHALLENGE_";
bool IsTryBoard(const std::string& sBoardName);
// The SHA-256 of a file's bytes, in hex: how the store tells a shared copy from another file.
std::string FileDigest(std::string_view bytes);
// SQL of a leaderboard file's bytes, the row aliased "b" (PlatformStore.cpp).
extern const char* const kBoardFileBytes;
// SQL of the bytes user ?1's leaderboard files add to its remote files, each content once;
// pExtra and pFilesExtra narrow the board files and the remote files counted (SQL after AND).
std::string BoardBytesSql(const char* pExtra, const char* pFilesExtra);

// What the store keeps of a player's secret: a random salt and the key derived from both.
struct SecretRow {
    std::string sSalt; // hex
    std::string sHash; // hex
};
constexpr size_t kMaxInvitationsPerUser = 64; // pending for one invitee; the oldest goes first
constexpr size_t kMaxListedLobbies = 50;

class PlatformStore {
public:
    bool Open(const std::string& sPath, std::string& sError);

    // Users and tickets. Ticket hashes are the SHA-256 of the ticket as 64 hex digits.
    // The name's kept secret, when it has one.
    std::optional<SecretRow> FindSecret(const std::string& sName);
    // Signs in with the secret derived by the caller: a name without one keeps this one (the
    // first sign-in sets it); a name with another gives BadSecret and changes nothing.
    Outcome SignIn(const SignInRequest& request, const SecretRow& secret, const std::string& sTicketHash,
                   int64_t iNowMs, UserRow& out);
    // The operator's reset of a lost secret: the name's secret and every ticket of it go, the
    // next sign-in sets a new one. NotFound for an unknown name.
    Outcome ResetSecret(const std::string& sName);
    Outcome AddTicket(int64_t iUser, TicketKind kind, const std::string& sHash, int64_t iNowMs, int64_t iExpiresMs);
    // The user a live ticket of this kind belongs to; a session ticket marks its user seen now.
    std::optional<int64_t> Authenticate(const std::string& sHash, TicketKind kind, int64_t iNowMs);
    void DropTicket(const std::string& sHash);
    std::optional<UserRow> FindUser(int64_t iRow);
    std::optional<UserRow> FindUserByName(const std::string& sName);

    // Statistics and achievements (unlocked_at in Unix seconds).
    Outcome GetStats(int64_t iUser, nlohmann::json& out);
    Outcome StoreStats(int64_t iUser, const StatsStoreRequest& request, int64_t iNowSeconds,
                       std::vector<std::string>& newAchievements);
    Outcome ResetStats(int64_t iUser, bool bAchievements);

    // Remote files.
    Outcome UsedBytes(int64_t iUser, uint64_t& uUsed);
    Outcome PutFile(int64_t iUser, const std::string& sName, const std::string& bytes, uint64_t uQuota);
    Outcome GetFile(int64_t iUser, const std::string& sName, std::string& bytes);

    // Lobbies (PlatformStoreLobbies.cpp). Each first takes out members unseen since iSilentBeforeMs.
    struct LobbyContext {
        int64_t iNowMs = 0;
        int64_t iSilentBeforeMs = 0;
    };
    Outcome CreateLobby(int64_t iUser, const LobbyCreateRequest& request, const LobbyContext& ctx, nlohmann::json& out);
    Outcome ListLobbies(const LobbyContext& ctx, nlohmann::json& out);
    Outcome GetLobby(int64_t iUser, int64_t iLobby, const LobbyContext& ctx, nlohmann::json& out);
    Outcome JoinLobby(int64_t iUser, int64_t iLobby, const LobbyJoinRequest& request, const LobbyContext& ctx,
                      nlohmann::json& out);
    Outcome LeaveLobby(int64_t iUser, int64_t iLobby, const LobbyContext& ctx);
    Outcome SetJoinable(int64_t iUser, int64_t iLobby, bool bJoinable, const LobbyContext& ctx);
    Outcome SetLobbyData(int64_t iUser, int64_t iLobby, const DataRequest& request, const LobbyContext& ctx);
    Outcome SetMemberData(int64_t iUser, int64_t iLobby, int64_t iMember, const DataRequest& request,
                          const LobbyContext& ctx);
    Outcome Invite(int64_t iUser, int64_t iLobby, int64_t iInvitee, const LobbyContext& ctx, int64_t& iInvitation);
    Outcome ListInvitations(int64_t iUser, const LobbyContext& ctx, nlohmann::json& out);
    // A member of iLobby asks who the member given the join proof (its hash) is: that member's
    // user id, name, peer GUID, address and port, while it is still a member of iLobby and the
    // proof is within its time. The caller must be a member of iLobby itself.
    Outcome VerifyJoinProof(int64_t iUser, int64_t iLobby, const std::string& sProofHash, const LobbyContext& ctx,
                            nlohmann::json& out);
    Outcome DeleteInvitation(int64_t iUser, int64_t iInvitation);

    // Leaderboards (PlatformStoreBoards.cpp). A caller writes only its own entry and its file.
    Outcome FindBoard(const BoardFindRequest& request, BoardRow& out);
    Outcome UploadScore(int64_t iUser, int64_t iBoard, const ScoreUploadRequest& request, int64_t iNowMs,
                        ScoreUploadResult& out);
    Outcome AttachBoardFile(int64_t iUser, int64_t iBoard, const std::string& bytes, uint64_t uQuota, int64_t& iFile);
    Outcome ReadEntries(int64_t iUser, int64_t iBoard, const EntryQuery& query, nlohmann::json& out);
    Outcome GetBoardFile(int64_t iFile, std::string& bytes);
    // A try the event server saw end: uses the service ticket up (whoever it was) and, for a try
    // board, lets the ticket's user post that score to it on the same day. iUser is the
    // ticket's user; NotFound for an unknown ticket (a board the service does not keep grants
    // nothing).
    Outcome AddTryResult(const std::string& sTicketHash, const TryResultRequest& request, int64_t iNowMs,
                         int64_t& iUser);

    const std::string& LastError() const { return m_db.LastError(); }

private:
    // Callers hold m_mutex and, for changes, a transaction.
    bool PruneSilentMembers(int64_t iSilentBeforeMs);
    bool RemoveMember(int64_t iLobby, int64_t iUser);
    // Whether the user may know of the lobby: it exists and is public, or the user is in it or
    // invited to it. A private lobby is answered to anyone else as one that does not exist, so
    // a stranger cannot learn which ids are rooms.
    bool LobbyKnownTo(int64_t iUser, int64_t iLobby);
    std::optional<int64_t> LobbyOfUser(int64_t iUser);
    bool HasInvitation(int64_t iUser, int64_t iLobby);
    // The member's join proof, replacing the one it had.
    bool GrantJoinProof(int64_t iLobby, int64_t iUser, const std::string& sGuid, const JoinProofGrant& proof);
    bool WriteData(const char* pCountSql, const char* pDeleteSql, const char* pUpsertSql, int64_t iOwner,
                   const DataRequest& request, Outcome& outcome);
    bool LobbyJson(int64_t iLobby, bool bMembers, nlohmann::json& out);
    std::optional<BoardRow> LoadBoard(int64_t iBoard, bool& bFailed);
    int64_t RankOf(const BoardRow& board, int64_t iUser); // 0: no entry, -1: the database failed
    bool EntriesJson(const BoardRow& board, int64_t iFirstRank, int64_t iCount, nlohmann::json& entries);

    std::mutex m_mutex;
    SqliteDb m_db;
};

} // namespace QorPlatformd
