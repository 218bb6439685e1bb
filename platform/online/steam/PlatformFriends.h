#pragma once
// Persona names and the headless overlay. The overlay has no window: it holds the page the
// game asked for and the lobby invitations that arrived, and the player's answers come from
// tests, scripts or the settings' stand-in player (accept every invitation; invite the
// named users when the lobby-invite page opens, then close it). Invitations are read from
// the service about once a second while signed in.
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

class PlatformSession;
struct InvitationRecord;

class PlatformFriends : public ISteamFriends {
public:
    static constexpr auto kInvitationPeriod = std::chrono::seconds(1);

    explicit PlatformFriends(PlatformSession& session) : m_session(session) {}

    const char* GetPersonaName() override;
    const char* GetFriendPersonaName(CSteamID user) override;
    void ActivateGameOverlay(const char* pchDialog) override;
    void ActivateGameOverlayToUser(const char* pchDialog, CSteamID user) override;
    void ActivateGameOverlayToWebPage(const char* pchUrl) override;
    void ActivateGameOverlayToStore(uint32_t uAppId, EOverlayToStoreFlag eFlag) override;
    void ActivateGameOverlayInviteDialog(CSteamID lobby) override;

    bool IsOverlayActive() override { return m_bActive; }
    std::string GetOverlayPage() override { return m_sPage; }
    uint64_t GetOverlayTarget() override { return m_uTarget; }
    void CloseOverlay() override;
    std::vector<OverlayInvitation> GetPendingInvitations() override { return m_pending; }
    bool AcceptInvitation(uint64_t uInvitationId) override;
    bool InviteUserByName(CSteamID lobby, const char* pchName) override;

    // Reads the invitations when their period has passed (the pumping thread).
    void Poll(std::chrono::steady_clock::time_point now);
    // A join answered: an accepted invitation to that lobby the join did not use up is
    // cleared on the service.
    void OnLobbyJoinFinished(uint64_t uLobbyId, bool bJoined);

private:
    void Open(const std::string& sPage, uint64_t uTarget);
    void ApplyInvitations(const std::vector<InvitationRecord>& list);
    void InviteSent();

    PlatformSession& m_session;
    std::string m_sEmpty;
    bool m_bActive = false;
    std::string m_sPage;
    uint64_t m_uTarget = 0;
    int m_iInvitesOutstanding = 0; // the stand-in player's invitations still on their way
    bool m_bCloseAfterInvites = false;

    std::vector<OverlayInvitation> m_pending;
    // Accepted invitations (id -> lobby) not offered again while the service still lists them.
    std::map<uint64_t, uint64_t> m_accepted;
    bool m_bPollInFlight = false;
    std::chrono::steady_clock::time_point m_nextPoll{};
};

} // namespace Brenmor::Platform
