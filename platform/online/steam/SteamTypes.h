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
