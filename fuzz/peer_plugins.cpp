// What another peer sends the peer layer's plug-ins and the LAN lobby: any bytes as a packet
// from a connected peer, read by the ready events, the mesh and the LAN lobby's pong reader.
// The first byte picks the sender (the host or not) and whether the bytes go out as they are
// or behind each plug-in's own id. Whatever comes in, the ready events never grow past the
// four the session made.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/RakNetTypes.h"
#include "platform/online/peer/ReadyEvent.h"
#include "runtime/online/RaknetLobbyLan.h"
#include "runtime/online/RaknetNetworkManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    const uint8_t uMode = pData[0];
    std::vector<unsigned char> bytes(pData + 1, pData + uSize);
    RakNet::Packet packet;
    packet.guid = RakNet::RakNetGUID((uMode & 1) != 0 ? 1000 : 1002);
    packet.systemAddress = RakNet::SystemAddress("127.0.0.1", 60001);

    RakNet::ReadyEvent ready;
    ready.SetForcingPeer(RakNet::RakNetGUID(1000));
    for (int iEvent = 0; iEvent < 4; ++iEvent)
        ready.SetEvent(iEvent, false);
    RakNet::FullyConnectedMesh2 mesh;
    Brenmor::Network::RaknetNetworkManager manager;
    Brenmor::Network::RaknetLobbyLan lobby(&manager);

    // as they are, then behind each reader's own ids
    const unsigned char aIds[] = {RakNet::ID_READY_EVENT_SET, RakNet::ID_READY_EVENT_FORCE_ALL_SET,
                                  RakNet::ID_FCM2_REQUEST_FCMGUID, RakNet::ID_FCM2_VERIFIED_JOIN,
                                  RakNet::ID_UNCONNECTED_PONG};
    const int iVariant = (uMode >> 1) % 6;
    std::vector<unsigned char> message;
    if (iVariant > 0)
        message.push_back(aIds[iVariant - 1]);
    message.insert(message.end(), bytes.begin(), bytes.end());
    packet.data = message.empty() ? nullptr : message.data();
    packet.length = static_cast<unsigned>(message.size());
    packet.bitSize = packet.length * 8;
    ready.OnReceive(&packet);
    mesh.OnReceive(&packet);
    if (packet.data != nullptr)
        lobby.OnUnconnectedPong(packet);
    if (ready.GetEventListSize() != 4)
        std::abort(); // a message made an event
    return 0;
}
