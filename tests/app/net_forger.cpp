// qor_net_forger: a hostile player for the two-process network tests. It joins the room of a
// game at 127.0.0.1:<port> as a plain peer (peer, mesh and ready events, so the others take it
// for a player and the mesh connects it to all of them), sends one of each forgery below to
// everyone it is connected to, prints what it sent and leaves. Each game must log one warning
// per forgery and change nothing.
//
//   qor_net_forger <port> [--peers N] [--wait-ms MS] [--race MS]
//
// --peers: how many games to be connected to before sending (default 1: the host; the mesh
// brings the others); --wait-ms: how long to wait for them (default 5000).
// --race: instead of leaving, the forger takes a spectator's place in the room, gets ready
// in the lobby like anyone (and for nothing after: a spectator holds no start line), and once
// the race runs (the cars' states come in) tries to take the room and the race over; it stays
// up to MS milliseconds, until the games left it.
#include <algorithm>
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
    int iRaceMs = 0;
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
        else if (std::strcmp(argv[i], "--race") == 0 && lValue > 0 && lValue <= 1800000)
            options.iRaceMs = static_cast<int>(lValue);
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

std::vector<uint8_t> CarState(uint8_t uSlot);

std::vector<uint8_t> Bytes(const RakNet::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A mesh introduction: "I started this long ago" (the mesh's host is who started first).
std::vector<uint8_t> MeshClaim(uint32_t uElapsedMs)
{
    RakNet::BitStream message;
    message.Write(static_cast<uint8_t>(RakNet::ID_FCM2_REQUEST_FCMGUID));
    message.Write(uint8_t{0});
    message.Write(uElapsedMs);
    message.Write(uint8_t{0});
    return Bytes(message);
}

std::vector<uint8_t> ReadyMessage(unsigned char uId, int32_t iEvent)
{
    RakNet::BitStream message;
    message.Write(static_cast<uint8_t>(uId));
    message.Write(iEvent);
    return Bytes(message);
}

std::vector<uint8_t> VehicleTime(int iId, uint8_t uSlot, int32_t iTime)
{
    RakNet::BitStream payload;
    QorRPCMessages::WriteVehicleTime(payload, {uSlot, iTime});
    return Frame(iId, payload);
}

struct Forgery {
    const char* pWhat;
    std::vector<uint8_t> bytes;
};

// iGapMs apart: a game's log shows a run of like warnings in a few lines, so forgeries refused
// by the same check are spaced for each to get its own line among the game's others.
void SendAll(RakNet::RakPeerInterface& peer, const std::vector<Forgery>& forgeries, int iGapMs = 0)
{
    const int iConnections = peer.NumberOfConnections();
    for (const Forgery& forgery : forgeries) {
        if (iGapMs > 0)
            Pump(peer, iGapMs);
        const uint32_t uSent = peer.Send(reinterpret_cast<const char*>(forgery.bytes.data()),
                                         static_cast<int>(forgery.bytes.size()), RakNet::HIGH_PRIORITY,
                                         RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(), true);
        std::printf("sent to %d peer(s): %s (%zu bytes)%s\n", iConnections, forgery.pWhat, forgery.bytes.size(),
                    uSent == 0 ? " - NOT SENT" : "");
    }
    std::fflush(stdout);
}

// The takeovers a peer can try at any time: each game must refuse each one with a log line.
std::vector<Forgery> Takeovers()
{
    return {
        {"mesh introduction claiming 4000000000 ms since its start", MeshClaim(4000000000u)},
        {"game data dressed as the layer's new host (byte 82)", {RakNet::ID_FCM2_NEW_HOST, 1, 2, 3}},
        {"game data dressed as a disconnection (byte 21)", {RakNet::ID_DISCONNECTION_NOTIFICATION}},
        {"game data dressed as a lost connection (byte 22)", {RakNet::ID_CONNECTION_LOST}},
        {"game data dressed as a new connection (byte 19)", {RakNet::ID_NEW_INCOMING_CONNECTION}},
        {"forced completion of the lobby's ready event by a player", ReadyMessage(RakNet::ID_READY_EVENT_FORCE_ALL_SET, 0)},
        {"race time-out from a player who has not finished", Frame(QorRPC::MSG_RaceTimout, RakNet::BitStream())},
    };
}

// 5,000 ready-event messages about numbers no game uses.
void SendMadeUpEvents(RakNet::RakPeerInterface& peer)
{
    const unsigned char aIds[] = {RakNet::ID_READY_EVENT_SET, RakNet::ID_READY_EVENT_UNSET,
                                  RakNet::ID_READY_EVENT_ALL_SET, RakNet::ID_READY_EVENT_QUERY,
                                  RakNet::ID_READY_EVENT_FORCE_ALL_SET};
    for (int i = 0; i < 5000; ++i) {
        const std::vector<uint8_t> bytes = ReadyMessage(aIds[i % 5], 100 + i * 7919);
        peer.Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), RakNet::HIGH_PRIORITY,
                  RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(), true);
        if (i % 250 == 249)
            Pump(peer, 50); // in batches the games' reliable windows take
    }
    Pump(peer, 3000); // all of it delivered and acknowledged before anything else
    std::printf("sent to %d peer(s): 5000 ready-event messages about made-up event numbers\n",
                peer.NumberOfConnections());
    std::fflush(stdout);
}

bool IsCarState(const RakNet::Packet& packet)
{
    return packet.length > 5 && packet.data[0] == RakNet::ID_TIMESTAMP &&
           packet.data[5] == RakNet::ID_USER_PACKET_ENUM + QorRPC::MSG_VehicleState;
}

// The race mode: a spectator's place, ready in the lobby, takeovers once the race runs.
int Race(RakNet::RakPeerInterface& peer, RakNet::ReadyEvent& readyEvent, int iStayMs)
{
    QorRPCMessages::SlotRecord own;
    own.uGuid = peer.GetMyGUID().g;
    own.sName = u"Forger";
    own.bSpectator = true;
    RakNet::BitStream record;
    QorRPCMessages::WriteSlotRecord(record, own);
    SendAll(peer, {{"own slot record: a spectator named Forger", Frame(QorRPC::MSG_LobbySlot, record)}});
    readyEvent.SetEvent(0, false);
    readyEvent.AddToWaitList(0, RakNet::UNASSIGNED_RAKNET_GUID);
    readyEvent.SetEvent(0, true); // ready in the lobby, as anyone; never for the race
    SendAll(peer, Takeovers());
    SendMadeUpEvents(peer);

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iStayMs);
    auto raceSeen = std::chrono::steady_clock::time_point::max();
    bool bSent = false;
    int iMostConnections = peer.NumberOfConnections();
    while (std::chrono::steady_clock::now() < end) {
        while (RakNet::Packet* pPacket = peer.Receive()) {
            if (IsCarState(*pPacket) && raceSeen == std::chrono::steady_clock::time_point::max()) {
                raceSeen = std::chrono::steady_clock::now();
                std::printf("the race runs\n");
                std::fflush(stdout);
            }
            peer.DeallocatePacket(pPacket);
        }
        iMostConnections = std::max<int>(iMostConnections, peer.NumberOfConnections());
        // a race not seen yet stands at the clock's last instant, which nothing may be added to
        if (!bSent && raceSeen != std::chrono::steady_clock::time_point::max() &&
            std::chrono::steady_clock::now() > raceSeen + std::chrono::seconds(3)) {
            bSent = true;
            // the room in the forger's words: it in slot 0, the stage changed, the others' cars
            RakNet::BitStream slots;
            for (int i = 0; i < 8; ++i) {
                QorRPCMessages::SlotRecord slot;
                if (i == 0) {
                    slot.uGuid = peer.GetMyGUID().g;
                    slot.sName = u"Forger";
                }
                QorRPCMessages::WriteSlotRecord(slots, slot);
            }
            RakNet::BitStream track;
            QorRPCMessages::Track stage;
            stage.uRally = 0;
            stage.uStage = 1;
            QorRPCMessages::WriteTrack(track, stage);
            std::vector<Forgery> forgeries = Takeovers();
            forgeries.push_back({"slot list giving the forger slot 0", Frame(QorRPC::MSG_LobbySlots, slots)});
            forgeries.push_back({"stage change", Frame(QorRPC::MSG_LobbyTrack, track)});
            forgeries.push_back({"finish of the host's car in 1.5 s", VehicleTime(QorRPC::MSG_RaceFinished, 0, 1500)});
            forgeries.push_back({"finish of the joiner's car in 1.5 s", VehicleTime(QorRPC::MSG_RaceFinished, 1, 1500)});
            forgeries.push_back({"car state of the joiner's car, far away", CarState(1)});
            forgeries.push_back({"forced start of the countdown", ReadyMessage(RakNet::ID_READY_EVENT_FORCE_ALL_SET, 2)});
            SendAll(peer, forgeries, 400);
        }
        if (bSent && peer.NumberOfConnections() == 0 && iMostConnections > 0)
            break; // the games are gone
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("forger: %s\n", bSent ? "done" : "the race was never seen");
    std::fflush(stdout);
    return bSent ? 0 : 1;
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
        std::fprintf(stderr, "usage: qor_net_forger <port> [--peers N] [--wait-ms MS] [--race MS]\n");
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
    if (options.iRaceMs > 0) {
        const int iStatus = Race(*pPeer, readyEvent, options.iRaceMs);
        pPeer->Shutdown(300);
        pPeer->DetachPlugin(&readyEvent);
        pPeer->DetachPlugin(&mesh);
        RakNet::RakPeerInterface::DestroyInstance(pPeer);
        return iStatus;
    }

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

    std::vector<Forgery> forgeries = {
        {"car state of another player's car (slot 0, the host's)", CarState(0)},
        {"slot list from a peer that is not the host", Frame(QorRPC::MSG_LobbySlots, slots)},
        {"car state naming slot 12", CarState(12)},
        {"own slot record with a name claiming 65535 code units", Frame(QorRPC::MSG_LobbySlot, hugeName)},
        {"unknown message id 200", {200, 1, 2, 3}},
        {"check point cut after 2 bytes", Frame(QorRPC::MSG_CheckPoint, cutCheckPoint)},
    };
    SendAll(*pPeer, forgeries);
    SendAll(*pPeer, Takeovers());
    SendMadeUpEvents(*pPeer);
    Pump(*pPeer, 1000); // let the reliable messages go out and be acknowledged
    pPeer->Shutdown(300);
    pPeer->DetachPlugin(&readyEvent);
    pPeer->DetachPlugin(&mesh);
    RakNet::RakPeerInterface::DestroyInstance(pPeer);
    return 0;
}
