#pragma once
// The platform client's plain types: user and lobby ids, call handles, results, and the
// records its callbacks and call results carry. Each record names its callback number.
#include <cstdint>

using SteamAPICall_t = uint64_t;
constexpr SteamAPICall_t k_uAPICallInvalid = 0;
using HAuthTicket = uint32_t;
constexpr HAuthTicket k_HAuthTicketInvalid = 0;

// A user or a lobby, as the platform service numbers them; 0 is nobody.
class CSteamID {
public:
    constexpr CSteamID() = default;
    constexpr explicit CSteamID(uint64_t uId) : m_uId(uId) {}
    constexpr uint64_t ConvertToUint64() const { return m_uId; }
    constexpr bool IsValid() const { return m_uId != 0; }
    constexpr bool operator==(const CSteamID& other) const { return m_uId == other.m_uId; }
    constexpr bool operator!=(const CSteamID& other) const { return m_uId != other.m_uId; }

private:
    uint64_t m_uId = 0;
};

enum EResult : int {
    k_EResultOK = 1,
    k_EResultFail = 2,
    k_EResultNoConnection = 3,
    k_EResultInvalidParam = 8,
    k_EResultAccessDenied = 15,
    k_EResultTimeout = 16,
    k_EResultLimitExceeded = 25,
};

// Leaderboards: a board and one downloaded set of its entries, as this client numbers them
// (a board handle is the service's board id; an entry set lives until the session ends).
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
// A shared file: a file attached to a leaderboard entry, or one shared from remote storage.
using UGCHandle_t = uint64_t;
constexpr UGCHandle_t k_UGCHandleInvalid = 0xffffffffffffffffull;

enum ELeaderboardSortMethod : int {
    k_ELeaderboardSortMethodNone = 0,
    k_ELeaderboardSortMethodAscending = 1,   // lowest score first (times)
    k_ELeaderboardSortMethodDescending = 2,  // highest score first
};

enum ELeaderboardDisplayType : int {
    k_ELeaderboardDisplayTypeNone = 0,
    k_ELeaderboardDisplayTypeNumeric = 1,
    k_ELeaderboardDisplayTypeTimeSeconds = 2,
    k_ELeaderboardDisplayTypeTimeMilliSeconds = 3,
};

enum ELeaderboardUploadScoreMethod : int {
    k_ELeaderboardUploadScoreMethodNone = 0,
    k_ELeaderboardUploadScoreMethodKeepBest = 1,     // written only when better than the kept one
    k_ELeaderboardUploadScoreMethodForceUpdate = 2,  // always written
};

enum ELeaderboardDataRequest : int {
    k_ELeaderboardDataRequestGlobal = 0,
    k_ELeaderboardDataRequestGlobalAroundUser = 1,
    k_ELeaderboardDataRequestFriends = 2,
    k_ELeaderboardDataRequestUsers = 3,
};

enum EUGCReadAction : int {
    k_EUGCRead_ContinueReadingUntilFinished = 0,
    k_EUGCRead_ContinueReading = 1,
    k_EUGCRead_Close = 2,  // the downloaded copy is dropped after this read
};

// One entry of a downloaded set.
struct LeaderboardEntry_t {
    CSteamID m_steamIDUser;
    int32_t m_nGlobalRank = 0;            // 1 = first
    int32_t m_nScore = 0;
    int32_t m_cDetails = 0;               // details uploaded with the score, 0 to 64
    UGCHandle_t m_hUGC = k_UGCHandleInvalid; // the attached file, if any
};

enum ELobbyType : int {
    k_ELobbyTypePrivate = 0,
    k_ELobbyTypeFriendsOnly = 1,
    k_ELobbyTypePublic = 2,
};

enum EChatRoomEnterResponse : uint32_t {
    k_EChatRoomEnterResponseSuccess = 1,
    k_EChatRoomEnterResponseDoesntExist = 2,
    k_EChatRoomEnterResponseNotAllowed = 3,
    k_EChatRoomEnterResponseFull = 4,
    k_EChatRoomEnterResponseError = 5,
};

// Bits of LobbyChatUpdate_t::m_rgfChatMemberStateChange.
enum EChatMemberStateChange : uint32_t {
    k_EChatMemberStateChangeEntered = 0x1,
    k_EChatMemberStateChangeLeft = 0x2,
    k_EChatMemberStateChangeDisconnected = 0x4,
};

enum EOverlayToStoreFlag : int { k_EOverlayToStoreFlag_None = 0 };

struct GameOverlayActivated_t {
    static constexpr int k_iCallback = 331;
    uint8_t m_bActive = 0;
};

struct GameLobbyJoinRequested_t {
    static constexpr int k_iCallback = 333;
    CSteamID m_steamIDLobby;
    CSteamID m_steamIDFriend;
};

struct LobbyEnter_t {
    static constexpr int k_iCallback = 504;
    uint64_t m_ulSteamIDLobby = 0;
    uint32_t m_EChatRoomEnterResponse = k_EChatRoomEnterResponseError;
};

struct LobbyDataUpdate_t {
    static constexpr int k_iCallback = 505;
    uint64_t m_ulSteamIDLobby = 0;
    uint64_t m_ulSteamIDMember = 0; // the lobby itself when its own data changed
    uint8_t m_bSuccess = 0;
};

struct LobbyChatUpdate_t {
    static constexpr int k_iCallback = 506;
    uint64_t m_ulSteamIDLobby = 0;
    uint64_t m_ulSteamIDUserChanged = 0;
    uint64_t m_ulSteamIDMakingChange = 0;
    uint32_t m_rgfChatMemberStateChange = 0;
};

struct LobbyMatchList_t {
    static constexpr int k_iCallback = 510;
    uint32_t m_nLobbiesMatching = 0;
};

// The service's word on a join proof another member showed this game (VerifyLobbyJoinProof).
struct LobbyJoinProofChecked_t {
    static constexpr int k_iCallback = 590;
    EResult m_eResult = k_EResultFail; // OK: vouched for; AccessDenied: refused (m_rgchError says why)
    uint64_t m_ulSteamIDLobby = 0;
    uint64_t m_ulSteamIDUser = 0;      // the member the proof was given to
    uint64_t m_ulPeerGuid = 0;         // the peer GUID that member gave when it entered; 0: none
    uint16_t m_usPort = 0;             // where that member's peer listens, as it registered
    char m_rgchAddress[65] = {};
    char m_rgchName[33] = {};
    char m_rgchError[33] = {};         // the service's error code ("bad_proof", "proof_expired", ...)
};

struct LobbyCreated_t {
    static constexpr int k_iCallback = 513;
    EResult m_eResult = k_EResultFail;
    uint64_t m_ulSteamIDLobby = 0;
};

struct UserStatsReceived_t {
    static constexpr int k_iCallback = 1101;
    uint64_t m_nGameID = 0;
    EResult m_eResult = k_EResultFail;
    CSteamID m_steamIDUser;
};

struct UserStatsStored_t {
    static constexpr int k_iCallback = 1102;
    uint64_t m_nGameID = 0;
    EResult m_eResult = k_EResultFail;
};

struct UserAchievementStored_t {
    static constexpr int k_iCallback = 1103;
    uint64_t m_nGameID = 0;
    char m_rgchAchievementName[128] = {};
};

struct LeaderboardFindResult_t {
    static constexpr int k_iCallback = 1104;
    SteamLeaderboard_t m_hSteamLeaderboard = 0;
    uint8_t m_bLeaderboardFound = 0;
};

struct LeaderboardScoresDownloaded_t {
    static constexpr int k_iCallback = 1105;
    SteamLeaderboard_t m_hSteamLeaderboard = 0;
    SteamLeaderboardEntries_t m_hSteamLeaderboardEntries = 0; // 0 when the download failed
    int m_cEntryCount = 0;
};

struct LeaderboardScoreUploaded_t {
    static constexpr int k_iCallback = 1106;
    uint8_t m_bSuccess = 0;
    SteamLeaderboard_t m_hSteamLeaderboard = 0;
    int32_t m_nScore = 0;
    uint8_t m_bScoreChanged = 0;
    int m_nGlobalRankNew = 0;
    int m_nGlobalRankPrevious = 0; // 0 when the user had no entry
};

struct LeaderboardUGCSet_t {
    static constexpr int k_iCallback = 1111;
    EResult m_eResult = k_EResultFail;
    SteamLeaderboard_t m_hSteamLeaderboard = 0;
};

struct RemoteStorageFileShareResult_t {
    static constexpr int k_iCallback = 1307;
    EResult m_eResult = k_EResultFail;
    UGCHandle_t m_hFile = k_UGCHandleInvalid;
    char m_rgchFilename[260] = {};
};

struct RemoteStorageDownloadUGCResult_t {
    static constexpr int k_iCallback = 1317;
    EResult m_eResult = k_EResultFail;
    UGCHandle_t m_hFile = k_UGCHandleInvalid;
    uint32_t m_nAppID = 0;
    int32_t m_nSizeInBytes = 0;
    char m_pchFileName[260] = {};
    uint64_t m_ulSteamIDOwner = 0;
};
