#pragma once
// The store platform's client, as the game calls it: start and stop, and one interface per
// area (user, statistics, utilities, apps, friends and overlay, remote storage, matchmaking).
// Underneath, a worker thread speaks HTTP to the platform service (docs/platform-service.md);
// asynchronous answers reach the game through SteamAPI_RunCallbacks on the main thread.
// Without a service address in the settings, SteamAPI_Init fails and every accessor returns
// null: the game runs offline.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/steam/SteamCallbacks.h"
#include "platform/online/steam/SteamTypes.h"

namespace Brenmor::Platform {

// Where the platform service is and who signs in; set from the command line before the
// game engine starts.
struct PlatformSettings {
    std::string sServiceUrl;            // "http://127.0.0.1:27080"; empty: no platform
    std::string sUserName;              // the user this game signs in as
    // The file keeping the player's secret for the service (made at the first sign-in);
    // empty: a secret of this run only, so the name signs in again only in this run.
    std::string sSecretFile;
    std::string sCountry;               // sent at sign-in when not empty ("FR")
    std::string sLanguage = "english";  // sent at sign-in
    uint32_t uAppId = 1700010;          // the game's id on the platform
    // The headless overlay's stand-in for the player: accept every lobby invitation that
    // arrives, and invite these users when the lobby-invite page opens.
    bool bAutoAcceptInvitations = false;
    std::vector<std::string> asInviteNames;
    float fRequestTimeout = 5.f;        // s before a request fails as unanswered
};

void SetPlatformSettings(const PlatformSettings& settings);
const PlatformSettings& GetPlatformSettings();

} // namespace Brenmor::Platform

// Signs in (synchronously, within the request time-out) and starts the worker thread; false
// when no service is set or the sign-in fails.
bool SteamAPI_Init();
// Signs out, stops the worker thread and drops every queued record and registration.
void SteamAPI_Shutdown();
bool SteamAPI_IsRunning();

class ISteamUser {
public:
    virtual ~ISteamUser() = default;
    virtual bool BLoggedOn() = 0;
    virtual CSteamID GetSteamID() = 0;
    // Writes a ticket another service can check with the platform service; 0 on failure.
    virtual HAuthTicket GetAuthSessionTicket(void* pTicket, int cbMaxTicket, uint32_t* pcbTicket) = 0;
};

class ISteamUserStats {
public:
    virtual ~ISteamUserStats() = default;
    // Asks for the user's statistics and achievements: UserStatsReceived_t follows.
    virtual bool RequestCurrentStats() = 0;
    virtual bool SetAchievement(const char* pchName) = 0;
    virtual bool GetAchievement(const char* pchName, bool* pbAchieved) = 0;
    virtual bool SetStat(const char* pchName, int32_t nData) = 0;
    virtual bool GetStat(const char* pchName, int32_t* pData) = 0;
    // Sends what changed: UserStatsStored_t follows, and UserAchievementStored_t for each
    // achievement the service had not recorded before.
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool bAchievementsToo) = 0;

    // Leaderboards. Each asynchronous call returns its handle (k_uAPICallInvalid when it could
    // not be sent) and its record follows as a call result. LeaderboardFindResult_t follows:
    virtual SteamAPICall_t FindLeaderboard(const char* pchLeaderboardName) = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* pchLeaderboardName, ELeaderboardSortMethod eSort,
                                                   ELeaderboardDisplayType eDisplay) = 0;
    // The board's entries in all, as its last find or download said; 0 for a board not seen.
    virtual int GetLeaderboardEntryCount(SteamLeaderboard_t hLeaderboard) = 0;
    // The user's own entry, with up to 64 details: LeaderboardScoreUploaded_t follows.
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t hLeaderboard,
                                                  ELeaderboardUploadScoreMethod eMethod, int32_t nScore,
                                                  const int32_t* pScoreDetails, int cScoreDetailsCount) = 0;
    // Attaches a file shared by ISteamRemoteStorage::FileShare to the user's entry (which must
    // exist): LeaderboardUGCSet_t follows.
    virtual SteamAPICall_t AttachLeaderboardUGC(SteamLeaderboard_t hLeaderboard, UGCHandle_t hUGC) = 0;
    // Global: ranks nStart to nEnd (from 1, at most 100 entries); around the user: nStart to nEnd
    // relative to the user's rank (-100 to 100); friends: the user's own entry.
    // LeaderboardScoresDownloaded_t follows; its entries are read by GetDownloadedLeaderboardEntry.
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t hLeaderboard,
                                                      ELeaderboardDataRequest eRequest, int nRangeStart,
                                                      int nRangeEnd) = 0;
    // The entries of 1 to 100 given users (those without an entry are left out).
    virtual SteamAPICall_t DownloadLeaderboardEntriesForUsers(SteamLeaderboard_t hLeaderboard,
                                                              const CSteamID* prgUsers, int cUsers) = 0;
    // Entry iEntry (from 0) of a downloaded set, with up to cDetailsMax of its details; false for
    // an unknown set or an index outside it.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t hEntries, int iEntry,
                                               LeaderboardEntry_t* pLeaderboardEntry, int32_t* pDetails,
                                               int cDetailsMax) = 0;
};

class ISteamUtils {
public:
    virtual ~ISteamUtils() = default;
    virtual uint32_t GetAppID() = 0;
    virtual const char* GetIPCountry() = 0;       // two letters, or empty
    virtual uint32_t GetServerRealTime() = 0;     // Unix seconds on the service's clock
};

class ISteamApps {
public:
    virtual ~ISteamApps() = default;
    virtual const char* GetCurrentGameLanguage() = 0;
};

// One lobby invitation held by the headless overlay until the player answers it.
struct OverlayInvitation {
    uint64_t uInvitationId = 0;
    CSteamID lobby;
    CSteamID from;
    std::string sFromName;
};

class ISteamFriends {
public:
    virtual ~ISteamFriends() = default;
    virtual const char* GetPersonaName() = 0;
    // The local user's name, a lobby member's, or one asked of the service before; "" else.
    virtual const char* GetFriendPersonaName(CSteamID user) = 0;
    virtual void ActivateGameOverlay(const char* pchDialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* pchDialog, CSteamID user) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* pchUrl) = 0;
    virtual void ActivateGameOverlayToStore(uint32_t uAppId, EOverlayToStoreFlag eFlag) = 0;
    virtual void ActivateGameOverlayInviteDialog(CSteamID lobby) = 0;

    // The headless overlay: what it shows, and the player's answers (tests, scripts and the
    // settings' stand-in player drive these). Opening a page posts GameOverlayActivated_t
    // (active); closing posts it again (not active).
    virtual bool IsOverlayActive() = 0;
    virtual std::string GetOverlayPage() = 0;        // "Friends", "steamid", "LobbyInvite", a web address...
    virtual uint64_t GetOverlayTarget() = 0;         // user, lobby or app id of the page
    virtual void CloseOverlay() = 0;
    virtual std::vector<OverlayInvitation> GetPendingInvitations() = 0;
    // Accepting posts GameLobbyJoinRequested_t; false for an unknown invitation.
    virtual bool AcceptInvitation(uint64_t uInvitationId) = 0;
    // Invites a user (by name) to a lobby the local user is in; false when it could not go.
    virtual bool InviteUserByName(CSteamID lobby, const char* pchName) = 0;
};

class ISteamRemoteStorage {
public:
    virtual ~ISteamRemoteStorage() = default;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool GetQuota(uint64_t* pnTotalBytes, uint64_t* puAvailableBytes) = 0;
    virtual bool FileExists(const char* pchFile) = 0;
    // Bytes read (at most cubDataToRead); 0 when the file is missing or the read failed.
    virtual int32_t FileRead(const char* pchFile, void* pvData, int32_t cubDataToRead) = 0;
    virtual bool FileWrite(const char* pchFile, const void* pvData, int32_t cubData) = 0;

    // Shares one of the user's files so that it can be attached to a leaderboard entry:
    // RemoteStorageFileShareResult_t follows with its handle.
    virtual SteamAPICall_t FileShare(const char* pchFile) = 0;
    // Downloads a file attached to a leaderboard entry: RemoteStorageDownloadUGCResult_t follows.
    virtual SteamAPICall_t UGCDownload(UGCHandle_t hContent, uint32_t unPriority) = 0;
    // A downloaded file's app, name, size in bytes and owner; false until it is downloaded.
    virtual bool GetUGCDetails(UGCHandle_t hContent, uint32_t* pnAppID, char** ppchName, int32_t* pnFileSizeInBytes,
                               CSteamID* pSteamIDOwner) = 0;
    // Copies up to cubDataToRead bytes of a downloaded file from uOffset; bytes copied, 0 past
    // its end or for a file not downloaded. k_EUGCRead_Close drops the downloaded copy.
    virtual int32_t UGCRead(UGCHandle_t hContent, void* pvData, int32_t cubDataToRead, uint32_t uOffset,
                            EUGCReadAction eAction) = 0;
};

class ISteamMatchmaking {
public:
    virtual ~ISteamMatchmaking() = default;
    // Where this game's peer listens; sent with every create and join so that the other
    // members can connect to it.
    virtual void SetLocalPeerAddress(const char* pchAddress, uint16_t uPort) = 0;
    // The GUID of this game's peer, sent with every create and join: the join proof the service
    // gives this member names it.
    virtual void SetLocalPeerGuid(uint64_t uGuid) {}
    // The join proof the service gave this game when it entered the lobby ("" when none): the
    // room's host asks the service who it belongs to before it gives this game a slot.
    virtual const char* GetLobbyJoinProof(CSteamID lobby) { return ""; }
    // Asks the service who the member given this join proof is (the caller must be a member
    // of the lobby): LobbyJoinProofChecked_t follows.
    virtual SteamAPICall_t VerifyLobbyJoinProof(CSteamID lobby, const char* pchProof) { return k_uAPICallInvalid; }

    // LobbyMatchList_t follows; then GetLobbyByIndex reads the list (public, joinable,
    // not full, oldest first).
    virtual SteamAPICall_t RequestLobbyList() = 0;
    virtual CSteamID GetLobbyByIndex(int iLobby) = 0;
    // LobbyCreated_t follows (and LobbyEnter_t for the creator).
    virtual SteamAPICall_t CreateLobby(ELobbyType eType, int cMaxMembers) = 0;
    // LobbyEnter_t follows: success, doesn't exist, not allowed, full or error.
    virtual SteamAPICall_t JoinLobby(CSteamID lobby) = 0;
    virtual void LeaveLobby(CSteamID lobby) = 0;
    virtual bool InviteUserToLobby(CSteamID lobby, CSteamID invitee) = 0;

    // The lobby as last read from the service (refreshed twice a second while this game is
    // a member; LobbyChatUpdate_t reports each member that entered or left since the last
    // read, LobbyDataUpdate_t each change of the lobby's or a member's data).
    virtual int GetNumLobbyMembers(CSteamID lobby) = 0;
    virtual CSteamID GetLobbyMemberByIndex(CSteamID lobby, int iMember) = 0;
    virtual CSteamID GetLobbyOwner(CSteamID lobby) = 0;
    virtual int GetLobbyMemberLimit(CSteamID lobby) = 0;
    virtual const char* GetLobbyData(CSteamID lobby, const char* pchKey) = 0;   // "" when unset
    virtual bool SetLobbyData(CSteamID lobby, const char* pchKey, const char* pchValue) = 0;
    virtual const char* GetLobbyMemberData(CSteamID lobby, CSteamID user, const char* pchKey) = 0;
    virtual void SetLobbyMemberData(CSteamID lobby, const char* pchKey, const char* pchValue) = 0;
    virtual bool SetLobbyJoinable(CSteamID lobby, bool bJoinable) = 0;
    // Where a member's peer listens, as it registered when it joined; false when unknown.
    virtual bool GetLobbyMemberPeerAddress(CSteamID lobby, CSteamID user, std::string& sAddress,
                                           uint16_t& uPort) = 0;
};

// Null until SteamAPI_Init succeeded, and again after SteamAPI_Shutdown.
ISteamUser* SteamUser();
ISteamUserStats* SteamUserStats();
ISteamUtils* SteamUtils();
ISteamApps* SteamApps();
ISteamFriends* SteamFriends();
ISteamRemoteStorage* SteamRemoteStorage();
ISteamMatchmaking* SteamMatchmaking();
