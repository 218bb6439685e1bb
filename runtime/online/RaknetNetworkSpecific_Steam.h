#pragma once
// The session's platform hooks on the store platform: the lobby client is attached to the
// session's peer, the platform's overlay shows player profiles and the friends list, and a
// lobby invitation the player accepts in the overlay becomes a join of that lobby.
#include <cstdint>

#include "platform/online/steam/SteamCallbacks.h"
#include "runtime/online/RaknetNetworkSpecific.h"

namespace Brenmor::Network {

class RaknetNetworkSpecific_Steam : public RaknetNetworkSpecific {
public:
    // The profile's user state in which a user is signed in and ready (the save is loaded):
    // only then may an invitation start a session.
    static constexpr int kReadyUserState = 2;

    // Registers for the platform's accepted invitations.
    explicit RaknetNetworkSpecific_Steam(RaknetNetworkManager* pManager);
    ~RaknetNetworkSpecific_Steam() override;

    void AttachLobbyPlugin(RakNet::RakPeerInterface* pPeer, RakNet::PluginInterface2* pPlugin) override;
    void DetachLobbyPlugin(RakNet::RakPeerInterface* pPeer, RakNet::PluginInterface2* pPlugin) override;
    bool IsReadyForInvitation() override;
    bool ShowPlayerProfile(uint64_t uOnlineId) override;
    bool ShowInvitations() override;
    void SetInvitation(uint64_t uRoomId) override;
    // The player accepted a lobby invitation in the overlay.
    void OnInvitationReceived(const GameLobbyJoinRequested_t& request);

    uint64_t GetInvitationRoomId() const { return m_uInvitationRoomId; }
    // Registers again for invitations when the platform client dropped the registration
    // (it drops them all when it shuts down; it may start again later).
    void EnsureRegistered();

private:
    RaknetNetworkManager* m_pManager = nullptr;
    uint64_t m_uInvitationRoomId = 0;
    CCallback<GameLobbyJoinRequested_t> m_invitationCallback;
};

} // namespace Brenmor::Network
