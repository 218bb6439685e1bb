#include "platform/online/peer/RakPeerInterface.h"

namespace RakNet {

// The peer over ENet comes with the next change; until then no peer can be made.
RakPeerInterface* RakPeerInterface::GetInstance() { return nullptr; }
void RakPeerInterface::DestroyInstance(RakPeerInterface* peer) { delete peer; }

} // namespace RakNet
