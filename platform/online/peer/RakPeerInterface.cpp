/*
 * Creates and destroys the concrete peer, so callers need only the interface header.
 */
#include "platform/online/peer/RakPeerInterface.h"

#include "platform/online/peer/RakPeer.h"

namespace RakNet {

RakPeerInterface* RakPeerInterface::GetInstance() { return new RakPeer(); }
// The interface's virtual destructor makes this run RakPeer's own; null does nothing.
void RakPeerInterface::DestroyInstance(RakPeerInterface* peer) { delete peer; }

} // namespace RakNet
