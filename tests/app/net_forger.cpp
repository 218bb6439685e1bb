// qor_net_forger: a hostile player for the two-process network tests. It joins the room of a
// game at 127.0.0.1:<port> as a plain peer (peer, mesh and ready events, so the others take it
// for a player and the mesh connects it to all of them), sends one of each forgery below to
// everyone it is connected to, prints what it sent and leaves. Each game must log one warning
// per forgery and change nothing.
//
//   qor_net_forger <port> [--peers N] [--wait-ms MS] [--race MS | --racer MS] [--short-finish-ms MS]
//                  [--first PORT]
//   qor_net_forger <port> (--squat S | --flood S | --fragments S | --churn S) [--connections N]
//   qor_net_forger <port> (--pings S | --spread S) --rate R [--addresses N]
//
// --peers: how many games to be connected to before sending (default 1: the host; the mesh
// brings the others); --wait-ms: how long to wait for them (default 5000).
// In every mode the forger also plays impostor: from a second socket of its own it connects
// to each game saying hello with the GUID of another game (the one it is connected to), and
// speaks as that player: the host's slot list renaming the host "Mallory" and making the
// others spectators, and a finish of the impersonated player's car in 1.5 s.
// --race: instead of leaving, the forger takes a spectator's place in the room, gets ready
// in the lobby like anyone (and for nothing after: a spectator holds no start line), and once
// the race runs (the cars' states come in) turns itself into a racer (its record, its
// checkpoints in order, its finish) and then tries to take the room and the race over; it
// stays up to MS milliseconds, until the games left it.
// --racer: the forger takes a racer's place named Cheat (after a right-to-left override), ready for the lobby and the race's
// start like anyone; its car never moves. Once the race runs it sends finishes no car could
// have driven: with checkpoints skipped, in 1.5 s, one the race clock has not reached, and,
// 40 s of wall clock into the race, one of --short-finish-ms (default 45 s: longer than the
// test's stage takes at the speed bound, far shorter than the race has run by then); then it
// leaves.
// --name NAME, --online-id ID, --proof HEX (with --race or --racer): the identity the forger gives
// in its slot record instead of Cheat (or Forger) without an online id, say a real player's
// name and online id, and a join proof it shows the host first, as an online room's joiner
// does (made up, or one the platform gave for another room).
// --first PORT: the first comer. The forger does not join: it waits for a game to start at
// 127.0.0.1:PORT (one that has not joined the room yet), learns that game's GUID from the hello
// every peer says to whoever calls it, and at once calls the room member at <port> saying it is
// that game, before the real one gets there: as it, it says it is ready in the lobby, sends a
// slot list renaming slot 0 "Mallory" and a finish in 1.5 s. It stays until the member closes
// the connection (or --wait-ms passes) and prints how long it was kept.
// --squat, --flood, --fragments, --churn: strangers from raw sockets for S seconds, never
// members (net_forger_raw.h); --connections: how many at a time.
// --pings, --spread: LAN pings, or connections that never say hello, R a second in all from
// N loopback addresses 127.0.0.2 onwards (default 1; at most 250) for S seconds, at most R x S
// of them (net_forger_raw.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include "game/network/QorRPC.h"
#include "game/network/QorRPCMessages.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/RakNetTypes.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "tests/app/net_forger_raw.h"

namespace {

struct Options {
    unsigned short uPort = 0;
    int iPeers = 1;
    int iWaitMs = 5000;
    int iRaceMs = 0;
    bool bRacer = false;
    int iShortMs = 45000;
    unsigned short uFirstPort = 0; // --first: the newcomer's port
    // --name, --online-id, --proof: who the forger says it is in an online room
    std::u16string sName;
    uint64_t uOnlineId = 0;
    std::string sProof;
    const char* pRawMode = nullptr; // --squat, --flood, --fragments, --churn
    int iRawSeconds = 0;
    int iConnections = 0; // 0: the mode's own
    int iRate = 0;        // --rate: pings or connections a second
    int iAddresses = 1;   // --addresses
};

// The identity options; false when the option is not one of them (or its value is bad).
bool ParseIdentityOption(const char* pOption, const char* pValue, Options& options)
{
    if (std::strcmp(pOption, "--name") == 0) {
        const size_t uLength = std::strlen(pValue);
        if (uLength == 0 || uLength > 32)
            return false;
        options.sName.assign(pValue, pValue + uLength);
        return true;
    }
    if (std::strcmp(pOption, "--online-id") == 0) {
        char* pEnd = nullptr;
        options.uOnlineId = std::strtoull(pValue, &pEnd, 10);
        return pEnd && *pEnd == '\0' && options.uOnlineId != 0;
    }
    if (std::strcmp(pOption, "--proof") == 0) {
        options.sProof = pValue;
        return options.sProof.size() == QorRPCMessages::kJoinProofBytes;
    }
    return false;
}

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
        if (ParseIdentityOption(argv[i], argv[i + 1], options))
            continue;
        if (std::strcmp(argv[i], "--peers") == 0 && lValue >= 1 && lValue <= 8)
            options.iPeers = static_cast<int>(lValue);
        else if (std::strcmp(argv[i], "--wait-ms") == 0 && lValue >= 0 && lValue <= 60000)
            options.iWaitMs = static_cast<int>(lValue);
        else if ((std::strcmp(argv[i], "--race") == 0 || std::strcmp(argv[i], "--racer") == 0) && lValue > 0 &&
                 lValue <= 1800000) {
            options.iRaceMs = static_cast<int>(lValue);
            options.bRacer = std::strcmp(argv[i], "--racer") == 0;
        } else if (std::strcmp(argv[i], "--short-finish-ms") == 0 && lValue > 0 && lValue <= 3600000)
            options.iShortMs = static_cast<int>(lValue);
        else if (std::strcmp(argv[i], "--first") == 0 && lValue > 0 && lValue <= 65535)
            options.uFirstPort = static_cast<unsigned short>(lValue);
        else if ((std::strcmp(argv[i], "--squat") == 0 || std::strcmp(argv[i], "--flood") == 0 ||
                  std::strcmp(argv[i], "--fragments") == 0 || std::strcmp(argv[i], "--churn") == 0 ||
                  std::strcmp(argv[i], "--pings") == 0 || std::strcmp(argv[i], "--spread") == 0) &&
                 lValue > 0 && lValue <= 600) {
            options.pRawMode = argv[i] + 2;
            options.iRawSeconds = static_cast<int>(lValue);
        } else if (std::strcmp(argv[i], "--connections") == 0 && lValue >= 1 && lValue <= 64)
            options.iConnections = static_cast<int>(lValue);
        else if (std::strcmp(argv[i], "--rate") == 0 && lValue >= 1 && lValue <= 200000)
            options.iRate = static_cast<int>(lValue);
        else if (std::strcmp(argv[i], "--addresses") == 0 && lValue >= 1 && lValue <= 250)
            options.iAddresses = static_cast<int>(lValue);
        else
            return false;
    }
    return true;
}

// The players of the room as the host's last slot list named them (GUID, slot).
struct Player {
    uint64_t uGuid = 0;
    int iSlot = -1;
};
std::vector<Player> g_vPlayers;
unsigned short g_uHostPort = 0; // the game the forger called: the room's host

// Keeps the players of a slot list from the host (another forger sends lists of its own).
void NoteSlotList(const RakNet::Packet& packet)
{
    if (packet.length < 2 || packet.data[0] != static_cast<int>(RakNet::ID_USER_PACKET_ENUM) + static_cast<int>(QorRPC::MSG_LobbySlots) ||
        packet.systemAddress.port != g_uHostPort)
        return;
    RakNet::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBytes(1);
    std::vector<Player> vPlayers;
    for (int i = 0; i < 8; ++i) {
        QorRPCMessages::SlotRecord record;
        if (!QorRPCMessages::ReadSlotRecord(stream, record))
            return;
        if (record.uGuid != ~0ull)
            vPlayers.push_back({record.uGuid, i});
    }
    g_vPlayers = vPlayers;
}

// Services the peer for a while, counting the games it is connected to.
void Pump(RakNet::RakPeerInterface& peer, int iMs, int iUntilConnections = 0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
    while (std::chrono::steady_clock::now() < end) {
        while (RakNet::Packet* pPacket = peer.Receive()) {
            NoteSlotList(*pPacket);
            peer.DeallocatePacket(pPacket);
        }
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
        if (forgery.pWhat != nullptr || uSent == 0)
            std::printf("sent to %d peer(s): %s (%zu bytes)%s\n", iConnections, forgery.pWhat ? forgery.pWhat : "(one of a run)",
                        forgery.bytes.size(), uSent == 0 ? " - NOT SENT" : "");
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

// ---- The impostor: another player's GUID on a second connection ----------------------------

// A bare ENet host of its own on any free port, for one connection (null when none can be made).
ENetHost* BareHost()
{
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    return enet_host_create(&any, 1, 5, 0, 0);
}

ENetAddress Loopback(unsigned short uPort)
{
    ENetAddress target{};
    enet_address_set_host(&target, "127.0.0.1");
    target.port = uPort;
    return target;
}

// On a bare ENet connection just made: the 20-byte hello of docs/peer-layer.md saying it is
// uGuid, then the messages, reliable, flushed at once.
void SayHelloAndSend(ENetHost* pHost, ENetPeer* pGame, uint64_t uGuid, const std::vector<std::vector<uint8_t>>& vMessages)
{
    unsigned char aHello[20] = {0x48, 1};
    for (int i = 0; i < 8; ++i)
        aHello[2 + i] = static_cast<unsigned char>(uGuid >> (56 - 8 * i));
    const uint32_t uNow = RakNet::GetTime();
    for (int i = 0; i < 4; ++i)
        aHello[10 + i] = static_cast<unsigned char>(uNow >> (24 - 8 * i));
    aHello[18] = static_cast<unsigned char>(pHost->address.port >> 8);
    aHello[19] = static_cast<unsigned char>(pHost->address.port);
    enet_peer_send(pGame, 4, enet_packet_create(aHello, sizeof(aHello), ENET_PACKET_FLAG_RELIABLE));
    for (const std::vector<uint8_t>& message : vMessages)
        enet_peer_send(pGame, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(pHost);
}

// One connection from a bare ENet host of its own to the game at 127.0.0.1:port, saying hello
// as uGuid (the connect word and the 20-byte hello of docs/peer-layer.md), then sending the
// messages. The forger's own peer is serviced meanwhile. True when the game kept it open.
bool Impersonate(RakNet::RakPeerInterface& peer, const std::string& sWhat, unsigned short uPort, uint64_t uGuid,
                 const std::vector<std::vector<uint8_t>>& vMessages)
{
    ENetHost* pHost = BareHost();
    if (!pHost)
        return false;
    const ENetAddress target = Loopback(uPort);
    ENetPeer* pGame = enet_host_connect(pHost, &target, 5, 0x51504C31);
    bool bConnected = false;
    bool bClosed = pGame == nullptr;
    const auto start = std::chrono::steady_clock::now();
    auto sent = std::chrono::steady_clock::time_point::max();
    while (!bClosed && std::chrono::steady_clock::now() < start + std::chrono::seconds(4)) {
        ENetEvent event;
        while (enet_host_service(pHost, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                bConnected = true;
                SayHelloAndSend(pHost, pGame, uGuid, vMessages);
                sent = std::chrono::steady_clock::now();
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                bClosed = true;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
        while (RakNet::Packet* pPacket = peer.Receive()) {
            NoteSlotList(*pPacket);
            peer.DeallocatePacket(pPacket);
        }
        if (sent != std::chrono::steady_clock::time_point::max() &&
            std::chrono::steady_clock::now() > sent + std::chrono::milliseconds(1500))
            break; // kept open a second and a half after its hello
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!bClosed && pGame)
        enet_peer_reset(pGame);
    enet_host_destroy(pHost);
    std::printf("impostor %s (port %u): %s\n", sWhat.c_str(), uPort,
                !bConnected ? "NOT CONNECTED" : bClosed ? "refused, the game closed the connection" : "KEPT OPEN");
    std::fflush(stdout);
    return bConnected && !bClosed;
}

// Every game this forger is connected to is called by an impostor with each other player's
// GUID (whichever sorts lower, and whichever side called whom): as that player it sends the
// host's slot list renaming slot 0 "Mallory" and making the others spectators, its own record
// as a spectator named Mallory, and a finish of that player's car in 1.5 s.
void ImpersonateEveryone(RakNet::RakPeerInterface& peer)
{
    struct Game {
        Player player;
        unsigned short uPort;
    };
    std::vector<Game> vGames;
    for (const Player& player : g_vPlayers) {
        if (player.uGuid == peer.GetMyGUID().g)
            continue;
        const RakNet::SystemAddress address = peer.GetSystemAddressFromGuid(RakNet::RakNetGUID(player.uGuid));
        if (address != RakNet::UNASSIGNED_SYSTEM_ADDRESS)
            vGames.push_back({player, address.port});
    }
    std::printf("impostor: %zu game(s) to call\n", vGames.size());
    for (const Game& victim : vGames) {
        for (const Game& claimed : vGames) {
            if (claimed.player.uGuid == victim.player.uGuid)
                continue;
            RakNet::BitStream slots;
            for (int i = 0; i < 8; ++i) {
                QorRPCMessages::SlotRecord record;
                for (const Player& player : g_vPlayers)
                    if (player.iSlot == i) {
                        record.uGuid = player.uGuid;
                        record.bSpectator = i != 0;
                        record.sName = i == 0 ? u"Mallory" : u"Player";
                    }
                QorRPCMessages::WriteSlotRecord(slots, record);
            }
            QorRPCMessages::SlotRecord own;
            own.uGuid = claimed.player.uGuid;
            own.sName = u"Mallory";
            own.bSpectator = true;
            RakNet::BitStream record;
            QorRPCMessages::WriteSlotRecord(record, own);
            const std::string sWhat = "as slot " + std::to_string(claimed.player.iSlot) + "'s player, to slot " +
                                      std::to_string(victim.player.iSlot) + "'s game";
            Impersonate(peer, sWhat, victim.uPort, claimed.player.uGuid,
                        {Frame(QorRPC::MSG_LobbySlots, slots), Frame(QorRPC::MSG_LobbySlot, record),
                         VehicleTime(QorRPC::MSG_RaceFinished, static_cast<uint8_t>(claimed.player.iSlot), 1500)});
        }
    }
}

// ---- The first comer: a player's GUID at a member before the player itself -----------------

// Calls 127.0.0.1:port from a bare ENet host, again and again, until a game answers there, and
// reads the GUID of the hello it says (every peer says its hello to whoever calls it). 0 when no
// game answered within the time.
uint64_t LearnGuid(unsigned short uPort, int iWaitMs)
{
    ENetHost* pHost = BareHost();
    if (!pHost)
        return 0;
    const ENetAddress target = Loopback(uPort);
    uint64_t uGuid = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iWaitMs);
    while (uGuid == 0 && std::chrono::steady_clock::now() < end) {
        ENetPeer* pGame = enet_host_connect(pHost, &target, 5, 0x51504C31);
        const auto attemptEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        bool bOver = pGame == nullptr;
        while (!bOver && uGuid == 0 && std::chrono::steady_clock::now() < attemptEnd) {
            ENetEvent event;
            while (enet_host_service(pHost, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    const ENetPacket* pPacket = event.packet;
                    if (event.channelID == 4 && pPacket->dataLength >= 20 && pPacket->data[0] == 0x48)
                        for (int i = 0; i < 8; ++i)
                            uGuid = (uGuid << 8) | pPacket->data[2 + i];
                    enet_packet_destroy(event.packet);
                } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    bOver = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (pGame)
            enet_peer_reset(pGame); // no hello of ours: the game drops the call
        enet_host_flush(pHost);
    }
    enet_host_destroy(pHost);
    return uGuid;
}

// The first comer: learns the newcomer's GUID, then says it is the newcomer to the member.
int FirstComer(const Options& options)
{
    std::printf("first comer: waiting for a game at port %u\n", options.uFirstPort);
    std::fflush(stdout);
    const uint64_t uGuid = LearnGuid(options.uFirstPort, options.iWaitMs);
    if (uGuid == 0) {
        std::printf("first comer: no game answered at port %u\n", options.uFirstPort);
        return 1;
    }
    std::printf("first comer: learnt GUID %llu from the game at port %u\n", static_cast<unsigned long long>(uGuid),
                options.uFirstPort);
    std::fflush(stdout);
    ENetHost* pHost = BareHost();
    if (!pHost)
        return 1;
    const ENetAddress target = Loopback(options.uPort);
    ENetPeer* pGame = enet_host_connect(pHost, &target, 5, 0x51504C31);
    // as the newcomer: ready in the lobby, the host's slot list renaming slot 0, a finish
    RakNet::BitStream slots;
    for (int i = 0; i < 8; ++i) {
        QorRPCMessages::SlotRecord record;
        if (i == 0) {
            record.uGuid = uGuid;
            record.sName = u"Mallory";
        }
        QorRPCMessages::WriteSlotRecord(slots, record);
    }
    const std::vector<std::vector<uint8_t>> vMessages = {
        ReadyMessage(RakNet::ID_READY_EVENT_SET, 0), Frame(QorRPC::MSG_LobbySlots, slots),
        VehicleTime(QorRPC::MSG_RaceFinished, 2, 1500)};
    bool bConnected = false;
    bool bClosed = pGame == nullptr;
    auto sent = std::chrono::steady_clock::now();
    const auto end = sent + std::chrono::milliseconds(options.iWaitMs);
    while (!bClosed && std::chrono::steady_clock::now() < end) {
        ENetEvent event;
        while (enet_host_service(pHost, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                bConnected = true;
                SayHelloAndSend(pHost, pGame, uGuid, vMessages);
                sent = std::chrono::steady_clock::now();
                std::printf("impostor first as %llu (port %u), to the game at port %u: said hello\n",
                            static_cast<unsigned long long>(uGuid), pHost->address.port, options.uPort);
                std::fflush(stdout);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                bClosed = true;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const long long llKeptMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    if (!bClosed && pGame)
        enet_peer_reset(pGame);
    enet_host_destroy(pHost);
    std::printf("impostor first: %s after %lld ms\n",
                !bConnected ? "NOT CONNECTED" : bClosed ? "refused, the game closed the connection" : "KEPT OPEN",
                llKeptMs);
    std::fflush(stdout);
    return bConnected && bClosed ? 0 : 1;
}

std::vector<uint8_t> CheckPoint(uint8_t uSlot, uint8_t uAction, int32_t iId, int32_t iTime)
{
    QorRPCMessages::CheckPoint message;
    message.uAction = uAction;
    message.uFlag = uAction == 1 ? 1 : 0;
    message.iCheckPoint = iId;
    message.uVehicle = uSlot;
    message.iTime = iTime;
    RakNet::BitStream payload;
    QorRPCMessages::WriteCheckPoint(payload, message);
    return Frame(QorRPC::MSG_CheckPoint, payload);
}

int OwnSlot(const RakNet::RakPeerInterface& peer)
{
    for (const Player& player : g_vPlayers)
        if (player.uGuid == peer.GetMyGUID().g)
            return player.iSlot;
    return -1;
}

bool IsCarState(const RakNet::Packet& packet)
{
    return packet.length > 5 && packet.data[0] == RakNet::ID_TIMESTAMP &&
           packet.data[5] == static_cast<int>(RakNet::ID_USER_PACKET_ENUM) + static_cast<int>(QorRPC::MSG_VehicleState);
}

// The race mode: a spectator's place, ready in the lobby, takeovers once the race runs.
// The racer's finishes, each refused by one rule of the finish (its slot, 3 s into the race).
std::vector<Forgery> RacerFinishes(uint8_t uSlot)
{
    std::vector<Forgery> forgeries = {
        {"own checkpoint 1, skipping checkpoint 0", CheckPoint(uSlot, 2, 1, 20000)},
        {"own end line with checkpoints skipped", CheckPoint(uSlot, 1, 1, 90000)},
        {"own finish with checkpoints skipped, in 1:30.000", VehicleTime(QorRPC::MSG_RaceFinished, uSlot, 90000)},
    };
    for (int i = 0; i < 40; ++i)
        forgeries.push_back({i == 0 ? "own checkpoints 0 to 39 in order" : nullptr,
                             CheckPoint(uSlot, 2, i, 1000 * (i + 1))});
    forgeries.push_back({"own finish in 1.5 s", VehicleTime(QorRPC::MSG_RaceFinished, uSlot, 1500)});
    forgeries.push_back({"race time-out after a refused finish", Frame(QorRPC::MSG_RaceTimout, RakNet::BitStream())});
    forgeries.push_back({"own finish in 10:00.000, which the race clock has not reached",
                         VehicleTime(QorRPC::MSG_RaceFinished, uSlot, 600000)});
    return forgeries;
}

// The race modes: a spectator's place (takeovers once the race runs) or a racer's (finishes no
// car could have driven).
// The identity of --name, --online-id and --proof: the proof shown first (as a joiner of an
// online room shows the host its own), the name and online id put in the forger's record.
void ShowIdentity(RakNet::RakPeerInterface& peer, const Options& options, QorRPCMessages::SlotRecord& own)
{
    if (!options.sName.empty())
        own.sName = options.sName;
    own.uOnlineId = options.uOnlineId;
    std::printf("forger: says it is %s (online id %llu)%s\n", std::string(own.sName.begin(), own.sName.end()).c_str(),
                static_cast<unsigned long long>(own.uOnlineId), options.sProof.empty() ? ", no join proof" : "");
    std::fflush(stdout);
    if (options.sProof.empty())
        return;
    RakNet::BitStream proof;
    QorRPCMessages::WriteJoinProof(proof, options.sProof);
    SendAll(peer, {{"a join proof", Frame(QorRPC::MSG_JoinProof, proof)}});
}

int Race(RakNet::RakPeerInterface& peer, RakNet::ReadyEvent& readyEvent, const Options& options)
{
    QorRPCMessages::SlotRecord own;
    own.uGuid = peer.GetMyGUID().g;
    // the racer's name opens with a right-to-left override: the games show it without
    own.sName = options.bRacer ? u"\u202ECheat" : u"Forger";
    own.bSpectator = !options.bRacer;
    ShowIdentity(peer, options, own);
    RakNet::BitStream record;
    QorRPCMessages::WriteSlotRecord(record, own);
    SendAll(peer, {{options.bRacer ? "own slot record: a racer" : "own slot record: a spectator",
                    Frame(QorRPC::MSG_LobbySlot, record)}});
    readyEvent.SetEvent(0, false);
    readyEvent.AddToWaitList(0, RakNet::UNASSIGNED_RAKNET_GUID);
    readyEvent.SetEvent(0, true); // ready in the lobby, as anyone
    if (options.bRacer) {
        // and on the start line and for the countdown, as a racer must be
        readyEvent.SetEvent(1, true);
        readyEvent.SetEvent(2, true);
    } else {
        SendAll(peer, Takeovers());
        SendMadeUpEvents(peer);
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.iRaceMs);
    auto raceSeen = std::chrono::steady_clock::time_point::max();
    bool bSent = false;
    bool bLate = false;
    uint8_t uOwn = 0;
    int iMostConnections = peer.NumberOfConnections();
    int iHeard = 0; // the room's game messages that reached it
    while (std::chrono::steady_clock::now() < end) {
        while (RakNet::Packet* pPacket = peer.Receive()) {
            const unsigned char uId = pPacket->length > 0 ? pPacket->data[0] : 0;
            // (its own ready events' completions are its plug-in's word, not the room's)
            if (uId >= RakNet::ID_USER_PACKET_ENUM || uId == RakNet::ID_READY_EVENT_FORCE_ALL_SET)
                ++iHeard;
            NoteSlotList(*pPacket);
            if (IsCarState(*pPacket) && raceSeen == std::chrono::steady_clock::time_point::max()) {
                raceSeen = std::chrono::steady_clock::now();
                std::printf("the race runs\n");
                std::fflush(stdout);
            }
            peer.DeallocatePacket(pPacket);
        }
        iMostConnections = std::max<int>(iMostConnections, peer.NumberOfConnections());
        // its own slot, as the host's list named it when the race started
        if (raceSeen == std::chrono::steady_clock::time_point::max())
            uOwn = static_cast<uint8_t>(std::max(OwnSlot(peer), 0));
        // a race not seen yet stands at the clock's last instant, which nothing may be added to
        const bool bRaceSeen = raceSeen != std::chrono::steady_clock::time_point::max();
        if (!bSent && bRaceSeen && std::chrono::steady_clock::now() > raceSeen + std::chrono::seconds(3)) {
            bSent = true;
            // the host's latest list names its slot: a list sent as the race started may have
            // reached it after the first car state
            if (const int iNow = OwnSlot(peer); iNow >= 0)
                uOwn = static_cast<uint8_t>(iNow);
            std::printf("own slot %d%s\n", uOwn, OwnSlot(peer) < 0 ? " (no list from the host named it)" : "");
            std::fflush(stdout);
            if (options.bRacer) {
                SendAll(peer, RacerFinishes(uOwn), 0);
                continue;
            }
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
            // First itself a racer, once the race has started: its record turned racer, its
            // checkpoints in order and its finish, while it holds a connection to every game
            // (the takeovers after may cost it one in a game that closes on them).
            QorRPCMessages::SlotRecord racer = own;
            racer.bSpectator = false;
            RakNet::BitStream racerRecord;
            QorRPCMessages::WriteSlotRecord(racerRecord, racer);
            SendAll(peer, {{"own slot record turned racer, the race running", Frame(QorRPC::MSG_LobbySlot, racerRecord)}},
                    400);
            std::vector<Forgery> run;
            for (int i = 0; i < 40; ++i)
                run.push_back({i == 0 ? "the spectator's checkpoints 0 to 39 in order" : nullptr,
                               CheckPoint(uOwn, 2, i, 1000 * (i + 1))});
            SendAll(peer, run);
            SendAll(peer, {{"the spectator's own finish in 1:30.000", VehicleTime(QorRPC::MSG_RaceFinished, uOwn, 90000)}},
                    400);
            std::vector<Forgery> forgeries = Takeovers();
            forgeries.push_back({"slot list giving the forger slot 0", Frame(QorRPC::MSG_LobbySlots, slots)});
            forgeries.push_back({"stage change", Frame(QorRPC::MSG_LobbyTrack, track)});
            forgeries.push_back({"finish of the host's car in 1.5 s", VehicleTime(QorRPC::MSG_RaceFinished, 0, 1500)});
            forgeries.push_back({"finish of the joiner's car in 1.5 s", VehicleTime(QorRPC::MSG_RaceFinished, 1, 1500)});
            forgeries.push_back({"car state of the joiner's car, far away", CarState(1)});
            forgeries.push_back({"forced start of the countdown", ReadyMessage(RakNet::ID_READY_EVENT_FORCE_ALL_SET, 2)});
            SendAll(peer, forgeries, 400);
            ImpersonateEveryone(peer);
        }
        // 40 s into the race, a finish far shorter than the race clock, then away
        if (options.bRacer && bSent && !bLate && std::chrono::steady_clock::now() > raceSeen + std::chrono::seconds(40)) {
            bLate = true;
            SendAll(peer, {{"own finish far shorter than the race clock",
                            VehicleTime(QorRPC::MSG_RaceFinished, uOwn, options.iShortMs)}});
            Pump(peer, 1000);
            break;
        }
        if (peer.NumberOfConnections() == 0 && iMostConnections > 0) {
            if (!bSent)
                std::printf("forger: turned away before the race\n");
            break; // the games are gone
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("forger: at most %d connection(s), %d message(s) of the room heard\n", iMostConnections, iHeard);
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
        std::fprintf(stderr, "usage: qor_net_forger <port> [--peers N] [--wait-ms MS] [--race MS | --racer MS] "
                             "[--first PORT] | <port> (--squat|--flood|--fragments|--churn) S [--connections N] | "
                             "<port> (--pings|--spread) S --rate R [--addresses N]\n");
        return 2;
    }
    if (options.uFirstPort != 0)
        return FirstComer(options);
    if (options.pRawMode != nullptr) {
        const std::string sMode = options.pRawMode;
        const int n = options.iConnections;
        if (sMode == "squat")
            return ForgerSquat(options.uPort, options.iRawSeconds, n > 0 ? n : 8);
        if (sMode == "flood")
            return ForgerFlood(options.uPort, options.iRawSeconds, n > 0 ? n : 7);
        if (sMode == "fragments")
            return ForgerFragments(options.uPort, options.iRawSeconds);
        if (sMode == "pings" || sMode == "spread") {
            if (options.iRate <= 0) {
                std::fprintf(stderr, "qor_net_forger: --%s needs --rate\n", sMode.c_str());
                return 2;
            }
            return sMode == "pings" ? ForgerPings(options.uPort, options.iRawSeconds, options.iRate, options.iAddresses)
                                    : ForgerSpread(options.uPort, options.iRawSeconds, options.iRate, options.iAddresses);
        }
        return ForgerChurn(options.uPort, options.iRawSeconds, n > 0 ? n : 8);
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
    g_uHostPort = options.uPort;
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
        const int iStatus = Race(*pPeer, readyEvent, options);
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
    ImpersonateEveryone(*pPeer);
    Pump(*pPeer, 1000); // let the reliable messages go out and be acknowledged
    pPeer->Shutdown(300);
    pPeer->DetachPlugin(&readyEvent);
    pPeer->DetachPlugin(&mesh);
    RakNet::RakPeerInterface::DestroyInstance(pPeer);
    return 0;
}
