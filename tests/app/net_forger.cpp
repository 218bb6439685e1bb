// qor_net_forger: a hostile player for the two-process network test. It joins the room of a
// game at 127.0.0.1:<port> as a plain peer (peer, mesh and ready events, so the others take it
// for a player and the mesh connects it to all of them), sends one of each forgery below to
// everyone it is connected to, prints what it sent and leaves. Each game must log one warning
// per forgery and change nothing.
//
//   qor_net_forger <port> [--peers N] [--wait-ms MS]
//
// --peers: how many games to be connected to before sending (default 1: the host; the mesh
// brings the others); --wait-ms: how long to wait for them (default 5000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "game/network/QorRPC.h"
#include "game/network/QorRPCMessages.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/RakNetTypes.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"

namespace {

struct Options {
    unsigned short uPort = 0;
    int iPeers = 1;
    int iWaitMs = 5000;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    if (argc < 2)
        return false;
    const long lPort = std::strtol(argv[1], nullptr, 10);
    if (lPort <= 0 || lPort > 65535)
        return false;
    options.uPort = static_cast<unsigned short>(lPort);
    for (int i = 2; i + 1 < argc; i += 2) {
        const long lValue = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--peers") == 0 && lValue >= 1 && lValue <= 8)
            options.iPeers = static_cast<int>(lValue);
        else if (std::strcmp(argv[i], "--wait-ms") == 0 && lValue >= 0 && lValue <= 60000)
            options.iWaitMs = static_cast<int>(lValue);
        else
            return false;
    }
    return true;
}

// Services the peer for a while, counting the games it is connected to.
void Pump(RakNet::RakPeerInterface& peer, int iMs, int iUntilConnections = 0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
    while (std::chrono::steady_clock::now() < end) {
        while (RakNet::Packet* pPacket = peer.Receive())
            peer.DeallocatePacket(pPacket);
        if (iUntilConnections > 0 && peer.NumberOfConnections() >= iUntilConnections)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<uint8_t> Frame(int iId, const RakNet::BitStream& payload)
{
    RakNet::BitStream frame;
    QorRPC::BuildFrame(iId, payload, RakNet::GetTime(), frame);
    return std::vector<uint8_t>(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
}

std::vector<uint8_t> CarState(uint8_t uSlot)
{
    QorRPCMessages::VehicleState state;
    state.uSlot = uSlot;
    state.afPosition[0] = 5000.f; // far off any start line: a move anyone would notice
    state.bTeleported = true;
    RakNet::BitStream payload;
    QorRPCMessages::WriteVehicleState(payload, state);
    return Frame(QorRPC::MSG_VehicleState, payload);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: qor_net_forger <port> [--peers N] [--wait-ms MS]\n");
        return 2;
    }
    RakNet::RakPeerInterface* pPeer = RakNet::RakPeerInterface::GetInstance();
    RakNet::FullyConnectedMesh2 mesh;
    RakNet::ReadyEvent readyEvent;
    pPeer->AttachPlugin(&mesh);
    pPeer->AttachPlugin(&readyEvent);
    RakNet::SocketDescriptor descriptor(0, "");
    if (pPeer->Startup(8, &descriptor, 1) != RakNet::RAKNET_STARTED) {
        std::fprintf(stderr, "qor_net_forger: the peer did not start\n");
        RakNet::RakPeerInterface::DestroyInstance(pPeer);
        return 1;
    }
    pPeer->SetMaximumIncomingConnections(8);
    pPeer->Connect("127.0.0.1", options.uPort, nullptr, 0);
    Pump(*pPeer, options.iWaitMs, options.iPeers);
    if (pPeer->NumberOfConnections() == 0) {
        std::fprintf(stderr, "qor_net_forger: no game answered at 127.0.0.1:%u\n", options.uPort);
        pPeer->Shutdown(100);
        RakNet::RakPeerInterface::DestroyInstance(pPeer);
        return 1;
    }
    Pump(*pPeer, 500); // the slot list and the mesh's introductions settle

    // A slot list in the host's words, from a peer that is not the host: this forger in slot 0.
    RakNet::BitStream slots;
    for (int i = 0; i < 8; ++i) {
        QorRPCMessages::SlotRecord record;
        if (i == 0) {
            record.uGuid = pPeer->GetMyGUID().g;
            record.sName = u"Forger";
        }
        QorRPCMessages::WriteSlotRecord(slots, record);
    }
    // A slot record whose name claims 65,535 code units and holds three.
    RakNet::BitStream hugeName;
    hugeName.Write(pPeer->GetMyGUID().g);
    hugeName.Write(uint64_t{0});
    hugeName.Write(uint16_t{65535});
    for (int i = 0; i < 3; ++i)
        hugeName.Write(static_cast<uint16_t>(u'x'));
    // A check point cut after its action and flag.
    RakNet::BitStream cutCheckPoint;
    cutCheckPoint.Write(uint8_t{2});
    cutCheckPoint.Write(uint8_t{0});

    struct Forgery {
        const char* pWhat;
        std::vector<uint8_t> bytes;
    } forgeries[] = {
        {"car state of another player's car (slot 0, the host's)", CarState(0)},
        {"slot list from a peer that is not the host", Frame(QorRPC::MSG_LobbySlots, slots)},
        {"car state naming slot 12", CarState(12)},
        {"own slot record with a name claiming 65535 code units", Frame(QorRPC::MSG_LobbySlot, hugeName)},
        {"unknown message id 200", {200, 1, 2, 3}},
        {"check point cut after 2 bytes", Frame(QorRPC::MSG_CheckPoint, cutCheckPoint)},
    };
    const int iConnections = pPeer->NumberOfConnections();
    for (const Forgery& forgery : forgeries) {
        const uint32_t uSent = pPeer->Send(reinterpret_cast<const char*>(forgery.bytes.data()),
                                           static_cast<int>(forgery.bytes.size()), RakNet::HIGH_PRIORITY,
                                           RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(), true);
        std::printf("sent to %d peer(s): %s (%zu bytes)%s\n", iConnections, forgery.pWhat, forgery.bytes.size(),
                    uSent == 0 ? " - NOT SENT" : "");
    }
    std::fflush(stdout);
    Pump(*pPeer, 1000); // let the reliable messages go out and be acknowledged
    pPeer->Shutdown(300);
    pPeer->DetachPlugin(&readyEvent);
    pPeer->DetachPlugin(&mesh);
    RakNet::RakPeerInterface::DestroyInstance(pPeer);
    return 0;
}
