#pragma once
// The session's platform hooks: what a platform adds to a session (availability and
// service checks, overlay pages, invitations, voice). This class gives the default
// answers, used on LAN and wherever a platform has nothing to add; a platform driver
// derives from it and overrides what it does for real.
#include <cstdint>

namespace RakNet {
class RakPeerInterface;
class PluginInterface2;
struct SocketDescriptor;
} // namespace RakNet

namespace Brenmor::Network {

class RaknetNetworkManager;

class RaknetNetworkSpecific {
public:
    RaknetNetworkSpecific() = default;
    virtual ~RaknetNetworkSpecific() = default;
    RaknetNetworkSpecific(const RaknetNetworkSpecific&) = delete;
    RaknetNetworkSpecific& operator=(const RaknetNetworkSpecific&) = delete;

    virtual void AttachLobbyPlugin(RakNet::RakPeerInterface* pPeer, RakNet::PluginInterface2* pPlugin) {}
    virtual void DetachLobbyPlugin(RakNet::RakPeerInterface* pPeer, RakNet::PluginInterface2* pPlugin) {}
    // Adjusts the socket before the peer binds it (once per port tried).
    virtual void PrepareSocket(RakNet::SocketDescriptor& descriptor) {}
    virtual bool IsReadyForInvitation() { return true; }
    virtual void ForwardToPlatform() {}
    // Check answers: 0 wait, 1 success, other values a platform refusal.
    virtual int StartAvailabilityCheck() { return 1; }
    virtual int PollAvailabilityCheck() { return 1; }
    virtual int StartServiceAccessCheck() { return 1; }
    virtual int PollServiceAccessCheck() { return 1; }
    virtual void SetRacing(bool bRacing) {}
    virtual bool FrameTick1() { return true; }
    virtual bool IsVoiceChatAllowed() { return false; }
    virtual bool FrameTick2() { return true; }
    virtual bool OnAvailabilityCheckFailed() { return true; }
    virtual bool FrameTick3() { return true; }
    virtual bool ShowPlayerProfile(uint64_t uOnlineId) { return true; }
    virtual bool FrameTick4() { return true; }
    virtual bool ShowInvitations() { return true; }
    virtual bool FrameTick5() { return true; }
    virtual void SetInvitation(uint64_t uRoomId) {}
    virtual bool IsInParty() { return false; }
    virtual int CheckAgeRestriction() { return 1; }
    virtual int CheckServer() { return 1; }
    virtual int CheckVoiceChatAccess() { return 1; }
    virtual int PollVoiceChatAccess() { return 1; }
    virtual void UpdatePlatform(RaknetNetworkManager& manager) {}
    // The signed-in user went offline: the session's connection is lost.
    virtual void OnUserOffline(RaknetNetworkManager& manager);
    virtual void Init(RaknetNetworkManager& manager) {}
    virtual void ShutdownPlatform(RaknetNetworkManager& manager) {}
    virtual void ShutdownPlatformPeer(RaknetNetworkManager& manager) {}
    virtual bool IsUserTalking(uint64_t uOnlineId) { return false; }
};

} // namespace Brenmor::Network
