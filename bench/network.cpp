// Network traffic of a full session: 8 peers in one process on loopback, the mesh connecting
// them all, each sending its car state (the real encoding, 40 bytes framed) to everyone 15
// times a second, the host sending the slot list to each player once a second and every peer
// changing a ready event once a second. Prints the bytes each peer sent and received per
// second. The peer layer keeps no byte counts, so a message counts its frame plus 40 bytes
// for the packet headers (UDP and IP 28, the transport's about 12).
//
//   bench_network [seconds]   (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "game/network/QorRPC.h"
#include "game/network/QorRPCMessages.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"

namespace {

constexpr int kPeers = 8;
constexpr double kOverheadBytes = 40.0; // per message, headers

struct Peer {
    RakNet::RakPeerInterface* pPeer = nullptr;
    RakNet::FullyConnectedMesh2 mesh;
    RakNet::ReadyEvent ready;
    double dSent = 0.0;     // bytes
    double dReceived = 0.0; // bytes
    bool bReady = false;
};

void Service(std::vector<std::unique_ptr<Peer>>& peers, bool bCount)
{
    for (auto& peer : peers)
        while (RakNet::Packet* pPacket = peer->pPeer->Receive()) {
            if (bCount && pPacket->length > 0 && (pPacket->data[0] == RakNet::ID_TIMESTAMP || pPacket->data[0] >= RakNet::ID_USER_PACKET_ENUM))
                peer->dReceived += pPacket->length + kOverheadBytes;
            peer->pPeer->DeallocatePacket(pPacket);
        }
}

std::vector<uint8_t> StateFrame(int iSlot, float fT)
{
    QorRPCMessages::VehicleState state;
    state.uSlot = static_cast<uint8_t>(iSlot);
    state.afPosition[0] = 100.f + 30.f * fT;
    state.afPosition[1] = 20.f * static_cast<float>(iSlot);
    state.afPosition[2] = 3.f;
    state.afLinearVelocity[0] = 30.f;
    state.fThrottle = 1.f;
    state.uGear = 4;
    state.fEngineSpeed = 600.f;
    RakNet::BitStream payload;
    QorRPCMessages::WriteVehicleState(payload, state);
    RakNet::BitStream frame;
    QorRPC::BuildFrame(QorRPC::MSG_VehicleState, payload, RakNet::GetTime(), frame);
    return std::vector<uint8_t>(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
}

std::vector<uint8_t> SlotListFrame()
{
    RakNet::BitStream payload;
    for (int i = 0; i < kPeers; ++i) {
        QorRPCMessages::SlotRecord record;
        record.uGuid = 1000 + static_cast<uint64_t>(i);
        record.sName = u"Player name";
        QorRPCMessages::WriteSlotRecord(payload, record);
    }
    RakNet::BitStream frame;
    QorRPC::BuildFrame(QorRPC::MSG_LobbySlots, payload, 0, frame);
    return std::vector<uint8_t>(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
}

} // namespace

int main(int argc, char** argv)
{
    const double dSeconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::vector<std::unique_ptr<Peer>> peers;
    unsigned short uHostPort = 0;
    for (int i = 0; i < kPeers; ++i) {
        auto peer = std::make_unique<Peer>();
        peer->pPeer = RakNet::RakPeerInterface::GetInstance();
        peer->pPeer->AttachPlugin(&peer->mesh);
        peer->pPeer->AttachPlugin(&peer->ready);
        RakNet::SocketDescriptor descriptor(0, "");
        if (peer->pPeer->Startup(kPeers, &descriptor, 1) != RakNet::RAKNET_STARTED) {
            std::fprintf(stderr, "bench_network: peer %d did not start\n", i);
            return 1;
        }
        peer->pPeer->SetMaximumIncomingConnections(kPeers);
        if (i == 0)
            uHostPort = peer->pPeer->GetBoundPort();
        else
            peer->pPeer->Connect("127.0.0.1", uHostPort, nullptr, 0);
        peers.push_back(std::move(peer));
        // players join one after the other, as they do in a lobby
        const auto joined = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < joined &&
               peers.back()->pPeer->NumberOfConnections() < static_cast<unsigned short>(i)) {
            Service(peers, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // the mesh connects everyone to everyone
    const auto meshDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool bMeshed = false;
    while (!bMeshed && std::chrono::steady_clock::now() < meshDeadline) {
        Service(peers, false);
        bMeshed = true;
        for (auto& peer : peers)
            bMeshed = bMeshed && peer->pPeer->NumberOfConnections() == kPeers - 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!bMeshed) {
        std::fprintf(stderr, "bench_network: the mesh did not complete; counting what is connected:");
        for (auto& peer : peers)
            std::fprintf(stderr, " %u", static_cast<unsigned>(peer->pPeer->NumberOfConnections()));
        std::fprintf(stderr, "\n");
    }
    for (auto& peer : peers)
        peer->ready.AddToWaitList(0, RakNet::UNASSIGNED_RAKNET_GUID);

    const std::vector<uint8_t> slotList = SlotListFrame();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(dSeconds);
    auto nextState = start;
    auto nextSecond = start;
    while (std::chrono::steady_clock::now() < end) {
        const auto now = std::chrono::steady_clock::now();
        const float fT = std::chrono::duration<float>(now - start).count();
        if (now >= nextState) {
            nextState += std::chrono::microseconds(1000000 / 15);
            for (int i = 0; i < kPeers; ++i) {
                const std::vector<uint8_t> frame = StateFrame(i, fT);
                RakNet::RakPeerInterface& p = *peers[static_cast<size_t>(i)]->pPeer;
                if (p.Send(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()),
                           RakNet::HIGH_PRIORITY, RakNet::UNRELIABLE_SEQUENCED, 2, RakNet::AddressOrGUID(), true) != 0)
                    peers[static_cast<size_t>(i)]->dSent += (frame.size() + kOverheadBytes) * p.NumberOfConnections();
            }
        }
        if (now >= nextSecond) {
            nextSecond += std::chrono::seconds(1);
            RakNet::RakPeerInterface& host = *peers[0]->pPeer;
            if (host.Send(reinterpret_cast<const char*>(slotList.data()), static_cast<int>(slotList.size()),
                          RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(), true) != 0)
                peers[0]->dSent += (slotList.size() + kOverheadBytes) * host.NumberOfConnections();
            for (auto& peer : peers) {
                peer->bReady = !peer->bReady;
                peer->ready.SetEvent(0, peer->bReady);
            }
        }
        Service(peers, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double dMaxSent = 0.0, dMaxReceived = 0.0;
    for (auto& peer : peers) {
        dMaxSent = std::max(dMaxSent, peer->dSent / dElapsed);
        dMaxReceived = std::max(dMaxReceived, peer->dReceived / dElapsed);
    }
    std::printf("network, %d players: %.0f B/s sent and %.0f B/s received per peer (the busiest; game messages, "
                "frames + %.0f bytes of headers each; ready-event traffic not counted)\n",
                kPeers, dMaxSent, dMaxReceived, kOverheadBytes);
    for (size_t i = 0; i < peers.size(); ++i)
        std::printf("  peer %zu%s: %.0f B/s sent, %.0f B/s received\n", i, i == 0 ? " (host)" : "",
                    peers[i]->dSent / dElapsed, peers[i]->dReceived / dElapsed);
    for (auto& peer : peers) {
        peer->pPeer->Shutdown(100);
        peer->pPeer->DetachPlugin(&peer->ready);
        peer->pPeer->DetachPlugin(&peer->mesh);
        RakNet::RakPeerInterface::DestroyInstance(peer->pPeer);
    }
    return 0;
}
