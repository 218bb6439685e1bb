/*
 * Holds the one default hook that needs the manager's full type.
 */
#include "runtime/online/RaknetNetworkSpecific.h"

#include "runtime/online/RaknetNetworkManager.h"

namespace Brenmor::Network {

void RaknetNetworkSpecific::OnUserOffline(RaknetNetworkManager& manager) { manager.LosingConnection(1); }

} // namespace Brenmor::Network
