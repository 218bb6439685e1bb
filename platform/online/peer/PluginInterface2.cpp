#include "platform/online/peer/PluginInterface2.h"

#include "platform/online/peer/RakPeerInterface.h"

namespace RakNet {

PluginInterface2::~PluginInterface2()
{
    // a plug-in destroyed while attached leaves its peer, which would otherwise call it
    if (rakPeerInterface != nullptr)
        rakPeerInterface->DetachPlugin(this);
}

uint32_t PluginInterface2::SendUnified(const BitStream* bitStream, PacketPriority priority,
                                       PacketReliability reliability, char orderingChannel,
                                       const AddressOrGUID systemIdentifier, bool broadcast)
{
    if (rakPeerInterface == nullptr)
        return 0;
    return rakPeerInterface->Send(bitStream, priority, reliability, orderingChannel, systemIdentifier, broadcast);
}

} // namespace RakNet
