#pragma once
// A plug-in of the peer: it sees every received packet (in attach order) before the
// peer's caller does, is ticked on every Receive, and hears of connections made and lost.
#include <cstdint>

#include "platform/online/peer/RakNetTypes.h"

namespace RakNet {

class BitStream;
class RakPeerInterface;

enum PluginReceiveResult {
    RR_STOP_PROCESSING_AND_DEALLOCATE = 0, // consumed; the peer frees the packet
    RR_CONTINUE_PROCESSING,                // goes on to the next plug-in and the caller
    RR_STOP_PROCESSING                     // the plug-in kept the packet and frees it itself
};

// Why a connection ended (OnClosedConnection).
enum PI2_LostConnectionReason { LCR_CLOSED_BY_USER, LCR_DISCONNECTION_NOTIFICATION, LCR_CONNECTION_LOST };
// Why an attempt failed (OnFailedConnectionAttempt).
enum PI2_FailedConnectionAttemptReason { FCAR_CONNECTION_ATTEMPT_FAILED, FCAR_NO_FREE_INCOMING_CONNECTIONS };

class PluginInterface2 {
public:
    PluginInterface2() = default;
    virtual ~PluginInterface2();
    PluginInterface2(const PluginInterface2&) = delete;
    PluginInterface2& operator=(const PluginInterface2&) = delete;

    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet* packet) { return RR_CONTINUE_PROCESSING; }
    virtual void OnRakPeerStartup() {}
    virtual void OnRakPeerShutdown() {}
    virtual void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                                    int lostConnectionReason)
    {
    }
    virtual void OnNewConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID, bool isIncoming) {}
    virtual void OnFailedConnectionAttempt(Packet* packet, int failedConnectionAttemptReason) {}
    // A connection the peer withheld (RakPeerInterface::SetWithholdNewcomers) is let in.
    virtual void OnWithheldReleased(RakNetGUID rakNetGUID) {}

    RakPeerInterface* GetRakPeerInterface() const { return rakPeerInterface; }
    // The peer's Send; 0 when the plug-in is not attached or nothing was sent.
    uint32_t SendUnified(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                         char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast);
    // Set by the peer's AttachPlugin / DetachPlugin.
    void SetRakPeerInterface(RakPeerInterface* peer) { rakPeerInterface = peer; }

protected:
    RakPeerInterface* rakPeerInterface = nullptr; // the peer this is attached to; not owned
};

} // namespace RakNet
