#pragma once
// Lobbies on the platform service: the list, create, join, leave, invite, data, and the
// cache of the lobby this game is in, read again twice a second. Each read is compared with
// the one before: members that entered or left become LobbyChatUpdate_t, changed lobby or
// member data LobbyDataUpdate_t. A lobby that is gone, or that no longer lists the local
// user (the service takes out a member it has not heard from), is left: LobbyChatUpdate_t
// with the local user disconnected.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/online/steam/PlatformClient.h"
#include "platform/online/steam/PlatformReplies.h"
#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

class PlatformSession;

// The records that tell how a lobby changed from one read to the next.
void DiffLobby(const LobbyRecord& before, const LobbyRecord& after, std::vector<LobbyChatUpdate_t>& chat,
               std::vector<LobbyDataUpdate_t>& data);

// How a join's refusal reads for the game: 404 gone, 409 full, 403 not allowed, else error.
EChatRoomEnterResponse JoinResponseForStatus(int iStatus);

// The service's answer to a join proof check (POST .../join-proofs/verify) as the record the
// room's host gets: the member the proof was given to, or the refusal's code ("bad_proof",
// "proof_expired", "bad reply" for a reply that does not read, "no answer").
LobbyJoinProofChecked_t ReadJoinProofCheck(uint64_t uLobbyId, const HttpAnswer& answer);

class PlatformMatchmaking : public ISteamMatchmaking {
public:
    static constexpr auto kRefreshPeriod = std::chrono::milliseconds(500);

    explicit PlatformMatchmaking(PlatformSession& session) : m_session(session) {}

    void SetLocalPeerAddress(const char* pchAddress, uint16_t uPort) override;
    void SetLocalPeerGuid(uint64_t uGuid) override { m_uPeerGuid = uGuid; }
    const char* GetLobbyJoinProof(CSteamID lobby) override;
    SteamAPICall_t VerifyLobbyJoinProof(CSteamID lobby, const char* pchProof) override;
    SteamAPICall_t RequestLobbyList() override;
    CSteamID GetLobbyByIndex(int iLobby) override;
    SteamAPICall_t CreateLobby(ELobbyType eType, int cMaxMembers) override;
    SteamAPICall_t JoinLobby(CSteamID lobby) override;
    void LeaveLobby(CSteamID lobby) override;
    bool InviteUserToLobby(CSteamID lobby, CSteamID invitee) override;
    int GetNumLobbyMembers(CSteamID lobby) override;
    CSteamID GetLobbyMemberByIndex(CSteamID lobby, int iMember) override;
    CSteamID GetLobbyOwner(CSteamID lobby) override;
    int GetLobbyMemberLimit(CSteamID lobby) override;
    const char* GetLobbyData(CSteamID lobby, const char* pchKey) override;
    bool SetLobbyData(CSteamID lobby, const char* pchKey, const char* pchValue) override;
    const char* GetLobbyMemberData(CSteamID lobby, CSteamID user, const char* pchKey) override;
    void SetLobbyMemberData(CSteamID lobby, const char* pchKey, const char* pchValue) override;
    bool SetLobbyJoinable(CSteamID lobby, bool bJoinable) override;
    bool GetLobbyMemberPeerAddress(CSteamID lobby, CSteamID user, std::string& sAddress, uint16_t& uPort) override;

    // The lobby this game is a member of, or 0.
    uint64_t GetCurrentLobby() const { return m_uCurrentLobby; }
    // Reads the current lobby again when its period has passed (the pumping thread).
    void Poll(std::chrono::steady_clock::time_point now);

private:
    const LobbyRecord* Find(CSteamID lobby) const;
    LobbyMemberRecord* FindLocalMember();
    bool IsOwnerOfCurrent(CSteamID lobby) const;
    // Takes a full lobby record as the one this game is in.
    void Enter(const LobbyRecord& lobby);
    void Lost(uint64_t uLobbyId, const char* pWhy);
    void ApplyRefresh(uint64_t uLobbyId, uint64_t uWritesAtPost, const HttpAnswer& answer);
    std::string PeerFields() const;

    PlatformSession& m_session;
    std::string m_sPeerAddress;
    uint16_t m_uPeerPort = 0;
    uint64_t m_uPeerGuid = 0;
    std::string m_sJoinProof; // the current lobby's, from its create or join reply
    std::map<uint64_t, LobbyRecord> m_lobbies; // the current lobby and the listed ones
    std::vector<uint64_t> m_listed;
    uint64_t m_uCurrentLobby = 0;
    bool m_bRefreshInFlight = false;
    std::chrono::steady_clock::time_point m_nextRefresh{};
    // Writes sent since the game entered; a read posted before a write may predate it
    // and is not applied.
    uint64_t m_uLocalWrites = 0;
};

} // namespace Brenmor::Platform
