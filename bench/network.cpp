// Network traffic of a race: 8 peers in one process on loopback. They join the first one after
// the other, as players fill a lobby, until the mesh connects everyone to everyone; the host
// sends the slot list once, when the lobby is full. In the measured window each peer sends its
// car state (the real encoding) to everyone 15 times a second and, every 20 s or so, one check
// point. The figures are read from each peer's socket counters, so they hold everything that
// went out or came in (the transport's headers, acknowledgements, keep-alives, mesh and ready
// traffic); 28 bytes of IP and UDP headers are added per datagram for the bytes on the wire.
//
//   bench_network [seconds]   (default 20: every peer sends one check point)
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

// Starts the peers in one process, joins them through peer 0, then runs a timed loop on a single
// thread that sends each peer's frames and drains what arrived. The frame builders produce
// ready-made byte blocks and the receivers discard them unread, since only the socket counters
// matter. A snapshot of those counters before the loop and another after it give the differences
// that become rates per second. The order counts: mesh first, slot list next, a pause, then the
// first snapshot.
constexpr int kPeers = 8;
constexpr double kIpUdpHeaderBytes = 28.0; // per datagram (IPv4 20 + UDP 8)
constexpr double kCheckPointEverySeconds = 20.0;

struct Traffic {
    uint64_t uBytesSent = 0, uBytesReceived = 0, uDatagramsSent = 0, uDatagramsReceived = 0;
};

// The plugins are members attached by address, so main holds each Peer through a unique_ptr:
// growing the vector then moves the pointer and not the plugins. pPeer is a raw pointer that main
// gives back with DestroyInstance.
struct Peer {
    RakNet::RakPeerInterface* pPeer = nullptr;
    RakNet::FullyConnectedMesh2 mesh;
    RakNet::ReadyEvent ready;
    Traffic atStart; // the socket's counters when the measured window opened
    int iCheckPoint = 0;
};

Traffic TrafficOf(const RakNet::RakPeerInterface& peer)
{
    Traffic traffic;
    traffic.uBytesSent = peer.GetBytesSent();
    traffic.uBytesReceived = peer.GetBytesReceived();
    traffic.uDatagramsSent = peer.GetDatagramsSent();
    traffic.uDatagramsReceived = peer.GetDatagramsReceived();
    return traffic;
}

// Empties every receive queue. RakNet runs its plugins from inside Receive, so the mesh advances
// only while this is called regularly; each packet has to be handed back to the peer that
// delivered it.
void Service(std::vector<std::unique_ptr<Peer>>& peers)
{
    for (auto& peer : peers)
        while (RakNet::Packet* pPacket = peer->pPeer->Receive())
            peer->pPeer->DeallocatePacket(pPacket);
}

// True when each peer is connected to all the others in the list. It works on a partly filled
// list: a lone host needs 0 connections and passes at once, and with three peers each needs 2.
bool Meshed(const std::vector<std::unique_ptr<Peer>>& peers)
{
    for (auto& peer : peers)
        if (peer->pPeer->NumberOfConnections() != peers.size() - 1)
            return false;
    return true;
}

// The bytes are copied into a vector because the BitStream and its buffer end with the function.
std::vector<uint8_t> CheckPointFrame(int iSlot, int iCheckPoint, int iRaceMs)
{
    QorRPCMessages::CheckPoint message;
    message.uAction = 2;
    message.iCheckPoint = iCheckPoint;
    message.uVehicle = static_cast<uint8_t>(iSlot);
    message.iTime = iRaceMs;
    RakNet::BitStream payload;
    QorRPCMessages::WriteCheckPoint(payload, message);
    RakNet::BitStream frame;
    QorRPC::BuildFrame(QorRPC::MSG_CheckPoint, payload, 0, frame);
    return std::vector<uint8_t>(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
}

// Position and velocity agree: the car advances 30 units along x per second of fT, so slot 3 at 2
// s is at (160, 60, 3). Unlike the other two frames, this one passes the current time to
// BuildFrame instead of 0.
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

// The records hold made-up players, not the running peers' own ids; each carries the same name, so
// its length does not vary between slots.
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
    const double dSeconds = argc > 1 ? std::atof(argv[1]) : kCheckPointEverySeconds;
    std::vector<std::unique_ptr<Peer>> peers;
    unsigned short uHostPort = 0;
    for (int i = 0; i < kPeers; ++i) {
        auto peer = std::make_unique<Peer>();
        peer->pPeer = RakNet::RakPeerInterface::GetInstance();
        // Attached before Startup and Connect, so the plugins see the connections from the first
        // one on.
        peer->pPeer->AttachPlugin(&peer->mesh);
        peer->pPeer->AttachPlugin(&peer->ready);
        // Port 0 lets the system pick a free port, which is why the host's real port is read back
        // after Startup.
        RakNet::SocketDescriptor descriptor(0, "");
        if (peer->pPeer->Startup(kPeers, &descriptor, 1) != RakNet::RAKNET_STARTED) {
            std::fprintf(stderr, "bench_network: peer %d did not start\n", i);
            return 1;
        }
        // Needed on every peer, not just the host, because the mesh also links the later players
        // to each other.
        peer->pPeer->SetMaximumIncomingConnections(kPeers);
        if (i == 0)
            uHostPort = peer->pPeer->GetBoundPort();
        else
            peer->pPeer->Connect("127.0.0.1", uHostPort, nullptr, 0);
        peers.push_back(std::move(peer));
        // players join one after the other: the next one comes once the mesh holds this one
        const auto joined = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits at most 5 s per player; running out of time is not an error here, and the next
        // player joins anyway.
        while (std::chrono::steady_clock::now() < joined && !Meshed(peers)) {
            Service(peers);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (!Meshed(peers)) {
        std::fprintf(stderr, "bench_network: the mesh did not complete; counting what is connected:");
        for (auto& peer : peers)
            std::fprintf(stderr, " %u", static_cast<unsigned>(peer->pPeer->NumberOfConnections()));
        std::fprintf(stderr, "\n");
    }
    // the lobby is full: the host tells everyone the slots, once
    const std::vector<uint8_t> slotList = SlotListFrame();
    // An unassigned address with the broadcast flag set means everyone connected. It is reliable
    // because it is sent only once.
    peers[0]->pPeer->Send(reinterpret_cast<const char*>(slotList.data()), static_cast<int>(slotList.size()),
                          RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(), true);
    // Gives the slot list and its acknowledgements time to pass, so that they stay out of the
    // measured window.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < settle) {
        Service(peers);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    for (auto& peer : peers)
        peer->atStart = TrafficOf(*peer->pPeer);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(dSeconds);
    auto nextState = start;
    // each peer passes a check point every 20 s, the peers spread over those 20 s
    std::vector<std::chrono::steady_clock::time_point> nextCheckPoint;
    // Peer i starts at 20 x (i + 0.5) / 8 s: 1.25 s for peer 0, 18.75 s for peer 7. A 20 s window
    // thus holds one check point from each, while a 10 s window reaches only peers 0 to 3.
    for (int i = 0; i < kPeers; ++i)
        nextCheckPoint.push_back(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(kCheckPointEverySeconds * (i + 0.5) / kPeers)));
    const auto every = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(kCheckPointEverySeconds));
    while (std::chrono::steady_clock::now() < end) {
        const auto now = std::chrono::steady_clock::now();
        const float fT = std::chrono::duration<float>(now - start).count();
        if (now >= nextState) {
            // Advances from the planned time and not from now, so a late pass does not lower the
            // average rate of 15 per second.
            nextState += std::chrono::microseconds(1000000 / 15);
            for (int i = 0; i < kPeers; ++i) {
                const std::vector<uint8_t> frame = StateFrame(i, fT);
                // Lost states are not resent and late ones are dropped, as a newer state replaces
                // them. Channel 2 keeps their sequence apart from the check points on channel 1.
                peers[static_cast<size_t>(i)]->pPeer->Send(reinterpret_cast<const char*>(frame.data()),
                                                           static_cast<int>(frame.size()), RakNet::HIGH_PRIORITY,
                                                           RakNet::UNRELIABLE_SEQUENCED, 2, RakNet::AddressOrGUID(),
                                                           true);
            }
        }
        for (int i = 0; i < kPeers; ++i) {
            if (now < nextCheckPoint[static_cast<size_t>(i)])
                continue;
            nextCheckPoint[static_cast<size_t>(i)] += every;
            Peer& peer = *peers[static_cast<size_t>(i)];
            // The counter is raised before use, so a peer's first check point is number 1.
            const std::vector<uint8_t> frame = CheckPointFrame(i, ++peer.iCheckPoint, static_cast<int>(fT * 1000.f));
            peer.pPeer->Send(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()),
                             RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1, RakNet::AddressOrGUID(), true);
        }
        Service(peers);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop can overrun its end slightly, so the rates divide by the time really spent and not
    // by the requested one.
    const double dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct Rates {
        double dSent, dReceived, dPayloadSent, dPayloadReceived, dDatagramsSent, dDatagramsReceived;
    };
    std::vector<Rates> rates;
    double dMaxSent = 0.0, dMaxReceived = 0.0;
    for (auto& peer : peers) {
        const Traffic now = TrafficOf(*peer->pPeer);
        Rates r;
        r.dPayloadSent = double(now.uBytesSent - peer->atStart.uBytesSent) / dElapsed;
        r.dPayloadReceived = double(now.uBytesReceived - peer->atStart.uBytesReceived) / dElapsed;
        r.dDatagramsSent = double(now.uDatagramsSent - peer->atStart.uDatagramsSent) / dElapsed;
        r.dDatagramsReceived = double(now.uDatagramsReceived - peer->atStart.uDatagramsReceived) / dElapsed;
        // At 100 datagrams/s, for example, the headers add 2,800 B/s to the payload.
        r.dSent = r.dPayloadSent + kIpUdpHeaderBytes * r.dDatagramsSent;
        r.dReceived = r.dPayloadReceived + kIpUdpHeaderBytes * r.dDatagramsReceived;
        // The two maxima are kept separately and may come from different peers.
        dMaxSent = std::max(dMaxSent, r.dSent);
        dMaxReceived = std::max(dMaxReceived, r.dReceived);
        rates.push_back(r);
    }
    std::printf("network, %d players: %.0f B/s sent and %.0f B/s received per peer (the busiest; bytes on the wire "
                "over %.1f s: the socket's UDP payload + %.0f bytes of IP and UDP headers per datagram)\n",
                kPeers, dMaxSent, dMaxReceived, dElapsed, kIpUdpHeaderBytes);
    for (size_t i = 0; i < peers.size(); ++i)
        std::printf("  peer %zu%s: %.0f B/s sent, %.0f B/s received (payload %.0f / %.0f B/s, %.1f / %.1f "
                    "datagrams/s)\n",
                    i, i == 0 ? " (host)" : "", rates[i].dSent, rates[i].dReceived, rates[i].dPayloadSent,
                    rates[i].dPayloadReceived, rates[i].dDatagramsSent, rates[i].dDatagramsReceived);
    // Shutdown allows up to 100 ms for pending data. The plugins are detached before the instance
    // is destroyed and while their Peer still exists.
    for (auto& peer : peers) {
        peer->pPeer->Shutdown(100);
        peer->pPeer->DetachPlugin(&peer->ready);
        peer->pPeer->DetachPlugin(&peer->mesh);
        RakNet::RakPeerInterface::DestroyInstance(peer->pPeer);
    }
    return 0;
}
