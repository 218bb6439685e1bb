// A peer's messages to the game's RPC plug-in: any bytes as a received packet from a player
// of the session, read by every handler; the first byte says whether the sender is the
// elected host and whether this peer is. The histories the car states fill are replayed.
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "game/network/QorRPC.h"
#include "platform/online/peer/BitStream.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/VehicleStateHistory.h"

namespace {

class FuzzRpc : public QorRPC {
public:
    using QorRPC::QorRPC;
    bool bSenderHost = false;
    bool bLocalHost = false;
    uint32_t uNow = 100000;

protected:
    uint32_t SendFrame(const RakNet::BitStream&, RakNet::PacketPriority, RakNet::PacketReliability, char,
                       const RakNet::AddressOrGUID&, bool) override
    {
        return 0; // no peer: the host's replies go nowhere
    }
    uint32_t Now() const override { return uNow; }
    bool IsSenderHost(const RakNet::Packet&) const override { return bSenderHost; }
    bool IsLocalHost() const override { return bLocalHost; }
    int LocalSlot() const override { return 1; }
    RakNet::RakNetGUID LocalGuid() const override { return RakNet::RakNetGUID(1001); }
};

struct Session {
    Brenmor::Network::RaknetNetworkManager manager;
    uint8_t aaSetups[Brenmor::Network::kNetworkSlotCount][16] = {};
    std::unique_ptr<FuzzRpc> pRpc;
    Session()
    {
        for (int i = 0; i < Brenmor::Network::kNetworkSlotCount; ++i) {
            manager.GetLobbySlot(i).pSetup = aaSetups[i];
            manager.GetLobbySlot(i).uSetupSize = 16;
        }
        pRpc = std::make_unique<FuzzRpc>(&manager);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    Session session;
    for (int i = 0; i < 3; ++i)
        session.manager.GetLobbySlot(i).guid = RakNet::RakNetGUID(1000 + static_cast<uint64_t>(i));
    session.pRpc->bSenderHost = (pData[0] & 1) != 0;
    session.pRpc->bLocalHost = (pData[0] & 2) != 0;
    session.manager.SetState((pData[0] >> 2) % Brenmor::Network::NS_Count);

    // the packet as the peer hands it over: its own copy of the bytes, the sender in slot 2
    std::vector<unsigned char> bytes(pData + 1, pData + uSize);
    RakNet::Packet packet;
    packet.guid = RakNet::RakNetGUID(1002);
    packet.data = bytes.empty() ? nullptr : bytes.data();
    packet.length = static_cast<unsigned>(bytes.size());
    packet.bitSize = packet.length * 8;
    session.pRpc->OnReceive(&packet);
    // and once more, so a state joins a history that already holds one
    session.pRpc->uNow += 50;
    session.pRpc->OnReceive(&packet);

    for (int i = 0; i < Brenmor::Network::kNetworkSlotCount; ++i) {
        Brenmor::Network::ReplayBody body;
        Brenmor::Network::VehicleSnapshot sample;
        Brenmor::Network::StepReplay(session.pRpc->GetHistory(i), 0.016f, session.pRpc->uNow, body, sample);
    }
    return 0;
}
