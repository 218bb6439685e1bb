/*
 * Gives a session its Steam side: overlay pages, the lobby plugin and invitations. An invitation
 * arrives through Steam's join request callback or through SetInvitation; both store the room id
 * and then call the manager's InitJoinInvite. The callback handler captures this object, so it is
 * registered by the constructor and removed by the destructor. The overlay calls return false when
 * Steam is not running.
 */
#include "runtime/online/RaknetNetworkSpecific_Steam.h"

#include "platform/core/Log.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/steam/SteamApi.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/online/RaknetNetworkManager.h"

namespace Brenmor::Network {

// The prefix is joined to the message by literal concatenation, so the first argument after the
// operation must be a string literal.
#define HOOKS_LOG(operation, ...)                                                                                \
    QMU_LOG_FN(::Brenmor::Core::LOG_INFO, 0, "Brenmor::Network::RaknetNetworkSpecific_Steam::" operation, \
               "[*** Network ***] " __VA_ARGS__)

RaknetNetworkSpecific_Steam::RaknetNetworkSpecific_Steam(RaknetNetworkManager* pManager) : m_pManager(pManager)
{
    EnsureRegistered();
}

// Can be called again without registering a second handler.
void RaknetNetworkSpecific_Steam::EnsureRegistered()
{
    if (!m_invitationCallback.IsRegistered())
        m_invitationCallback.Register(
            [this](const GameLobbyJoinRequested_t& request) { OnInvitationReceived(request); });
}

RaknetNetworkSpecific_Steam::~RaknetNetworkSpecific_Steam()
{
    if (m_invitationCallback.IsRegistered())
        m_invitationCallback.Unregister();
}

void RaknetNetworkSpecific_Steam::AttachLobbyPlugin(RakNet::RakPeerInterface* pPeer, RakNet::PluginInterface2* pPlugin)
{
    if (pPeer && pPlugin)
        pPeer->AttachPlugin(pPlugin);
}

void RaknetNetworkSpecific_Steam::DetachLobbyPlugin(RakNet::RakPeerInterface* pPeer, RakNet::PluginInterface2* pPlugin)
{
    if (pPeer && pPlugin)
        pPeer->DetachPlugin(pPlugin);
}

bool RaknetNetworkSpecific_Steam::IsReadyForInvitation()
{
    // No user signed in yet: the invitation waits for one; a user still loading waits too.
    Brenmor::Game::ProfileBase* pProfile = m_pManager ? m_pManager->GetProfile() : nullptr;
    // A missing manager or profile also counts as not ready.
    return pProfile && pProfile->GetUserState(0) == kReadyUserState;
}

bool RaknetNetworkSpecific_Steam::ShowPlayerProfile(uint64_t uOnlineId)
{
    // The interface is asked for only while Steam runs, and its pointer is still tested for null.
    ISteamFriends* pFriends = SteamAPI_IsRunning() ? SteamFriends() : nullptr;
    if (!pFriends)
        return false; // nothing opened
    pFriends->ActivateGameOverlayToUser("steamid", CSteamID(uOnlineId));
    return true;
}

bool RaknetNetworkSpecific_Steam::ShowInvitations()
{
    Brenmor::Game::ProfileBase* pProfile = m_pManager ? m_pManager->GetProfile() : nullptr;
    ISteamFriends* pFriends = SteamAPI_IsRunning() ? SteamFriends() : nullptr;
    // The friends page needs a signed-in user who is online, unlike ShowPlayerProfile, which needs
    // Steam alone.
    if (!pProfile || !pProfile->IsUserOnline(0) || !pFriends)
        return false;
    pFriends->ActivateGameOverlay("Friends");
    return true;
}

void RaknetNetworkSpecific_Steam::SetInvitation(uint64_t uRoomId)
{
    HOOKS_LOG("SetInvitation", "RaknetNetworkSpecific_Steam::SetInvitation");
    // Stored first, so the id is in place when InitJoinInvite runs; a newer invitation overwrites
    // an older one.
    m_uInvitationRoomId = uRoomId;
    if (m_pManager)
        m_pManager->InitJoinInvite(false);
}

void RaknetNetworkSpecific_Steam::OnInvitationReceived(const GameLobbyJoinRequested_t& request)
{
    HOOKS_LOG("OnInvitationReceived", "RaknetNetworkSpecific_Steam::OnInvitationReceived");
    if (!request.m_steamIDLobby.IsValid()) {
        // an invitation to no lobby must not end the session being played
        QMU_LOG_FN(::Brenmor::Core::LOG_WARNING, 0, "Brenmor::Network::RaknetNetworkSpecific_Steam::OnInvitationReceived",
                   "[*** Network ***] RaknetNetworkSpecific_Steam::OnInvitationReceived => no lobby named, ignored");
        return;
    }
    m_uInvitationRoomId = request.m_steamIDLobby.ConvertToUint64();
    if (m_pManager)
        m_pManager->InitJoinInvite(false);
}

} // namespace Brenmor::Network
