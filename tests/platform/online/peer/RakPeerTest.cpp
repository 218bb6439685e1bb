#include "platform/online/peer/RakPeerInterface.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "ImpostorPeer.h"
#include "PeerHarness.h"
#include <enet/enet.h>

#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/PluginInterface2.h"

using namespace RakNet;
using PeerTest::Impostor;
using PeerTest::Peer;
using PeerTest::PumpFor;
using PeerTest::PumpUntil;

namespace {

// A free UDP port nobody listens on: bound once by a plain socket, then released.
unsigned short UnusedPort()
{
    const int iSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(iSocket, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    socklen_t uLength = sizeof(sin);
    ::getsockname(iSocket, reinterpret_cast<sockaddr*>(&sin), &uLength);
    ::close(iSocket);
    return ntohs(sin.sin_port);
}

// An IPv4 address of this machine other than loopback, empty when it has none.
std::string OtherLocalAddress()
{
    ifaddrs* pList = nullptr;
    if (::getifaddrs(&pList) != 0)
        return {};
    std::string sFound;
    for (ifaddrs* p = pList; p != nullptr && sFound.empty(); p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr address = reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char aText[INET_ADDRSTRLEN];
        sFound = ::inet_ntop(AF_INET, &address, aText, sizeof(aText));
    }
    ::freeifaddrs(pList);
    return sFound;
}

uint32_t SendBytes(Peer& from, const std::vector<unsigned char>& bytes, PacketReliability reliability, char channel,
                   const RakNetGUID& to)
{
    return from->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), HIGH_PRIORITY,
                      reliability, channel, AddressOrGUID(to), false);
}

} // namespace

TEST(RakPeer, StartsOnAFreePortAndRefusesATakenOne)
{
    Peer a;
    ASSERT_EQ(a.StartupResult(), RAKNET_STARTED);
    EXPECT_NE(a.Port(), 0);
    EXPECT_NE(a.Guid(), UNASSIGNED_RAKNET_GUID);
    EXPECT_EQ(a->GetMyBoundAddress().ToString(), std::string("127.0.0.1|") + std::to_string(a.Port()));

    RakPeerInterface* second = RakPeerInterface::GetInstance();
    SocketDescriptor same(a.Port(), "");
    EXPECT_EQ(second->Startup(7, &same, 1), SOCKET_PORT_ALREADY_IN_USE);
    RakPeerInterface::DestroyInstance(second);
}

TEST(RakPeer, BothSidesReportTheConnectionWithTheOthersGuid)
{
    Peer a, b;
    ASSERT_TRUE(PeerTest::Connect(a, b));
    const PeerTest::Received* accepted = a.First(ID_CONNECTION_REQUEST_ACCEPTED);
    const PeerTest::Received* incoming = b.First(ID_NEW_INCOMING_CONNECTION);
    EXPECT_EQ(accepted->guid, b.Guid());
    EXPECT_EQ(incoming->guid, a.Guid());
    EXPECT_EQ(accepted->address.port, b.Port());
    EXPECT_EQ(incoming->address.port, a.Port());
    EXPECT_EQ(a->NumberOfConnections(), 1);
    EXPECT_EQ(b->NumberOfConnections(), 1);
    EXPECT_EQ(a->GetConnectionState(AddressOrGUID(b.Guid())), IS_CONNECTED);
    EXPECT_EQ(a->GetGuidFromSystemAddress(accepted->address), b.Guid());
    EXPECT_EQ(a->GetSystemAddressFromGuid(b.Guid()), accepted->address);
    EXPECT_EQ(a->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), a.Guid());
    SystemAddress list[4];
    unsigned short uCount = 4;
    ASSERT_TRUE(b->GetConnectionList(list, &uCount));
    ASSERT_EQ(uCount, 1);
    EXPECT_EQ(list[0], incoming->address);
    // a list of no room gets nothing written; without a list, every connection is counted
    list[0] = UNASSIGNED_SYSTEM_ADDRESS;
    uCount = 0;
    ASSERT_TRUE(b->GetConnectionList(list, &uCount));
    EXPECT_EQ(uCount, 0);
    EXPECT_EQ(list[0], UNASSIGNED_SYSTEM_ADDRESS);
    uCount = 0;
    ASSERT_TRUE(b->GetConnectionList(nullptr, &uCount));
    EXPECT_EQ(uCount, 1);
    // a second Connect to the same endpoint is refused at once
    EXPECT_EQ(a->Connect("127.0.0.1", b.Port(), nullptr, 0), ALREADY_CONNECTED_TO_ENDPOINT);
}

TEST(RakPeer, ReliableOrderedDataArrivesInOrderOnItsChannel)
{
    Peer a, b;
    ASSERT_TRUE(PeerTest::Connect(a, b));
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        BitStream message;
        message.Write(static_cast<uint8_t>(ID_USER_PACKET_ENUM + 1));
        message.Write(static_cast<uint32_t>(i));
        ASSERT_NE(a->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 1, AddressOrGUID(b.Guid()), false), 0u);
    }
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(ID_USER_PACKET_ENUM + 1) == kCount; }));
    uint32_t uExpected = 0;
    for (const PeerTest::Received& r : b.m_vReceived) {
        if (r.Id() != ID_USER_PACKET_ENUM + 1)
            continue;
        BitStream in(r.vData.data(), static_cast<unsigned>(r.vData.size()), false);
        in.IgnoreBytes(1);
        uint32_t uValue = 0;
        ASSERT_TRUE(in.Read(uValue));
        EXPECT_EQ(uValue, uExpected++);
        EXPECT_EQ(r.guid, a.Guid());
    }
}

TEST(RakPeer, DataDressedAsTheLayersOwnEventsIsNeverThatEvent)
{
    Peer a, b;
    ASSERT_TRUE(PeerTest::Connect(a, b));
    const size_t uAcceptedBefore = b.Count(ID_CONNECTION_REQUEST_ACCEPTED) + b.Count(ID_NEW_INCOMING_CONNECTION);
    // a new host, a departure, a lost connection, a new connection, a pong: each as data, and
    // once behind a time stamp
    const unsigned char aIds[] = {ID_FCM2_NEW_HOST, ID_DISCONNECTION_NOTIFICATION, ID_CONNECTION_LOST,
                                  ID_NEW_INCOMING_CONNECTION, ID_CONNECTION_REQUEST_ACCEPTED, ID_UNCONNECTED_PONG};
    for (unsigned char uId : aIds) {
        const unsigned char aPlain[] = {uId, 1, 2, 3};
        const unsigned char aStamped[] = {ID_TIMESTAMP, 0, 0, 0, 1, uId};
        a->Send(reinterpret_cast<const char*>(aPlain), sizeof(aPlain), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                AddressOrGUID(b.Guid()), false);
        a->Send(reinterpret_cast<const char*>(aStamped), sizeof(aStamped), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                AddressOrGUID(b.Guid()), false);
    }
    // game data after them still arrives: the connection is whole
    const unsigned char aGame[] = {ID_USER_PACKET_ENUM, 7};
    a->Send(reinterpret_cast<const char*>(aGame), sizeof(aGame), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
            AddressOrGUID(b.Guid()), false);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(ID_USER_PACKET_ENUM) == 1; }));
    EXPECT_EQ(b.Count(ID_FCM2_NEW_HOST), 0u);
    EXPECT_EQ(b.Count(ID_DISCONNECTION_NOTIFICATION), 0u);
    EXPECT_EQ(b.Count(ID_CONNECTION_LOST), 0u);
    EXPECT_EQ(b.Count(ID_UNCONNECTED_PONG), 0u);
    EXPECT_EQ(b.Count(ID_CONNECTION_REQUEST_ACCEPTED) + b.Count(ID_NEW_INCOMING_CONNECTION), uAcceptedBefore);
    EXPECT_EQ(b.Count(ID_TIMESTAMP), 0u);
    EXPECT_EQ(b->NumberOfConnections(), 1);
}

TEST(RakPeer, UnreliableSequencedMessageArrivesAndBadChannelsSendNothing)
{
    Peer a, b;
    ASSERT_TRUE(PeerTest::Connect(a, b));
    EXPECT_NE(SendBytes(a, {ID_USER_PACKET_ENUM, 1, 2, 3}, UNRELIABLE_SEQUENCED, 2, b.Guid()), 0u);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(ID_USER_PACKET_ENUM) == 1; }));
    EXPECT_EQ(b.First(ID_USER_PACKET_ENUM)->vData, (std::vector<unsigned char>{ID_USER_PACKET_ENUM, 1, 2, 3}));

    EXPECT_EQ(SendBytes(a, {ID_USER_PACKET_ENUM}, RELIABLE_ORDERED, 4, b.Guid()), 0u);
    EXPECT_EQ(SendBytes(a, {ID_USER_PACKET_ENUM}, RELIABLE_ORDERED, -1, b.Guid()), 0u);
    EXPECT_EQ(SendBytes(a, {}, RELIABLE_ORDERED, 0, b.Guid()), 0u);
    EXPECT_EQ(SendBytes(a, {ID_USER_PACKET_ENUM}, RELIABLE_ORDERED, 0, RakNetGUID(12345)), 0u);
}

TEST(RakPeer, BroadcastReachesEveryoneButTheNamedSystem)
{
    Peer a, b, c;
    ASSERT_TRUE(PeerTest::Connect(b, a));
    ASSERT_TRUE(PeerTest::Connect(c, a));
    EXPECT_NE(a->Send(reinterpret_cast<const char*>("\x86"), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                      AddressOrGUID(UNASSIGNED_RAKNET_GUID), true),
              0u);
    EXPECT_NE(a->Send(reinterpret_cast<const char*>("\x87"), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                      AddressOrGUID(b.Guid()), true),
              0u);
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return c.Count(0x86) == 1 && c.Count(0x87) == 1 && b.Count(0x86); }));
    PumpFor({&a, &b, &c}, 50);
    EXPECT_EQ(b.Count(0x87), 0u);
}

TEST(RakPeer, CloseConnectionNotifiesTheOtherSideWithoutWaiting)
{
    Peer a, b;
    ASSERT_TRUE(PeerTest::Connect(a, b));
    const auto start = std::chrono::steady_clock::now();
    a->CloseConnection(AddressOrGUID(b.Guid()), true, 0, IMMEDIATE_PRIORITY);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 20);
    EXPECT_EQ(a->NumberOfConnections(), 0);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(ID_DISCONNECTION_NOTIFICATION) == 1; }));
    EXPECT_EQ(b.First(ID_DISCONNECTION_NOTIFICATION)->guid, a.Guid());
    EXPECT_EQ(b->NumberOfConnections(), 0);
    EXPECT_EQ(a.Count(ID_DISCONNECTION_NOTIFICATION) + a.Count(ID_CONNECTION_LOST), 0u);
}

TEST(RakPeer, SilentCloseEndsInConnectionLostAfterTheTimeout)
{
    Peer a, b;
    b->SetTimeoutTime(300, UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_TRUE(PeerTest::Connect(a, b));
    const Time uStart = GetTime();
    a->CloseConnection(AddressOrGUID(b.Guid()), false);
    unsigned uLongestGap = 0;
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(ID_CONNECTION_LOST) == 1; }, 5000, &uLongestGap));
    EXPECT_EQ(b.Count(ID_DISCONNECTION_NOTIFICATION), 0u);
    // noticed within about the time asked (a keep-alive within a quarter of it, then the time
    // asked: 375 ms), not a default keep-alive interval later (500 ms, then 300: 800 ms at the
    // earliest); a hold-up of the test process (a busy machine) delays the keep-alives and
    // their check as long (688 ms seen beside 40 other jobs in a sanitized build)
    EXPECT_LT(b.First(ID_CONNECTION_LOST)->uTime - uStart, 750u + uLongestGap);
}

TEST(RakPeer, ConnectingToASilentPortFailsAfterAttemptsTimesInterval)
{
    Peer a;
    const unsigned short uPort = UnusedPort();
    const Time uStart = GetTime();
    ASSERT_EQ(a->Connect("127.0.0.1", uPort, nullptr, 0, nullptr, 0, 3, 100), CONNECTION_ATTEMPT_STARTED);
    EXPECT_EQ(a->GetConnectionState(AddressOrGUID(SystemAddress("127.0.0.1", uPort))), IS_CONNECTING);
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(ID_CONNECTION_ATTEMPT_FAILED) == 1; }, 3000));
    const Time uTook = a.First(ID_CONNECTION_ATTEMPT_FAILED)->uTime - uStart;
    EXPECT_GE(uTook, 300u);
    EXPECT_LT(uTook, 600u);
    EXPECT_EQ(a.First(ID_CONNECTION_ATTEMPT_FAILED)->address.port, uPort);
    EXPECT_EQ(a->GetConnectionState(AddressOrGUID(SystemAddress("127.0.0.1", uPort))), IS_NOT_CONNECTED);
}

TEST(RakPeer, IncomingLimitIsKept)
{
    Peer host(7, 1), first, second;
    ASSERT_TRUE(PeerTest::Connect(first, host));
    second.ConnectTo(host, 4, 100);
    ASSERT_TRUE(PumpUntil({&host, &first, &second}, [&] {
        return second.Count(ID_NO_FREE_INCOMING_CONNECTIONS) + second.Count(ID_CONNECTION_ATTEMPT_FAILED) == 1;
    }));
    EXPECT_EQ(second.Count(ID_NO_FREE_INCOMING_CONNECTIONS), 1u);
    EXPECT_EQ(second.Count(ID_CONNECTION_REQUEST_ACCEPTED), 0u);
    EXPECT_EQ(host.Count(ID_NEW_INCOMING_CONNECTION), 1u);
    EXPECT_EQ(host->NumberOfConnections(), 1);
    // an outgoing connection of the host does not count against its incoming limit
    ASSERT_TRUE(PeerTest::Connect(host, second));
    EXPECT_EQ(host->NumberOfConnections(), 2);
}

TEST(RakPeer, ASecondConnectionToTheSameGuidIsReportedAsAlreadyConnected)
{
    const std::string sOther = OtherLocalAddress();
    if (sOther.empty())
        GTEST_SKIP() << "this machine has no address besides loopback";
    Peer a, b;
    ASSERT_TRUE(PeerTest::Connect(a, b));
    // the same machine under its other address: the endpoint differs, the GUID does not
    ASSERT_EQ(a->Connect(sOther.c_str(), b.Port(), nullptr, 0), CONNECTION_ATTEMPT_STARTED);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Count(ID_ALREADY_CONNECTED) == 1; }))
        << sOther << " " << a.m_vReceived.size() << " " << int(a.m_vReceived.back().Id()) << " "
        << b.m_vReceived.size() << " " << int(b.m_vReceived.back().Id());
    EXPECT_EQ(a.First(ID_ALREADY_CONNECTED)->guid, b.Guid());
    PumpFor({&a, &b}, 50);
    EXPECT_EQ(a->NumberOfConnections(), 1);
    EXPECT_EQ(b->NumberOfConnections(), 1);
    EXPECT_EQ(b.Count(ID_NEW_INCOMING_CONNECTION), 1u);
    EXPECT_EQ(b.Count(ID_DISCONNECTION_NOTIFICATION) + b.Count(ID_CONNECTION_LOST), 0u);
}

TEST(RakPeer, TimestampArrivesInTheReceiversClock)
{
    Peer a, b;
    // On one machine the clocks agree: the offset the hello gives is its travel time, which a
    // busy machine can stretch to as long as the whole connection took, never longer.
    const Time uConnecting = GetTime();
    ASSERT_TRUE(PeerTest::Connect(a, b));
    const int32_t iConnectMs = static_cast<int32_t>(GetTime() - uConnecting);
    unsigned char aFrame[6] = {ID_TIMESTAMP, 0, 0, 0, 0, ID_USER_PACKET_ENUM};
    const Time uSent = GetTime();
    aFrame[1] = static_cast<unsigned char>(uSent >> 24);
    aFrame[2] = static_cast<unsigned char>(uSent >> 16);
    aFrame[3] = static_cast<unsigned char>(uSent >> 8);
    aFrame[4] = static_cast<unsigned char>(uSent);
    ASSERT_NE(a->Send(reinterpret_cast<const char*>(aFrame), 6, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 2,
                      AddressOrGUID(b.Guid()), false),
              0u);
    // a frame too short to hold its time is dropped, not delivered with a torn time
    ASSERT_NE(a->Send(reinterpret_cast<const char*>(aFrame), 3, HIGH_PRIORITY, RELIABLE_ORDERED, 1,
                      AddressOrGUID(b.Guid()), false),
              0u);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(ID_TIMESTAMP) == 1; }));
    const int32_t iDeliveredMs = static_cast<int32_t>(GetTime() - uSent);
    PumpFor({&a, &b}, 50);
    const PeerTest::Received& r = *b.First(ID_TIMESTAMP);
    ASSERT_EQ(r.vData.size(), 6u);
    const Time uArrived = (Time(r.vData[1]) << 24) | (Time(r.vData[2]) << 16) | (Time(r.vData[3]) << 8) | r.vData[4];
    // bounds from what this run measured (5 ms for the clock's steps): a few ms on an idle
    // machine, as long as the hold-ups on a busy one; a time torn, unconverted from a far
    // clock or converted twice by a large offset falls outside them
    EXPECT_GE(static_cast<int32_t>(uArrived - uSent), -5);
    EXPECT_LE(static_cast<int32_t>(uArrived - uSent), iConnectMs + 5);
    // taken out of Receive after the frame was sent and before the pumping stopped
    EXPECT_GE(static_cast<int32_t>(r.uTime - uArrived), -(iConnectMs + 5));
    EXPECT_LE(static_cast<int32_t>(r.uTime - uArrived), iDeliveredMs + 5);
    EXPECT_EQ(b.Count(ID_TIMESTAMP), 1u);
}

TEST(RakPeer, ShutdownNeverBlocksLongerThanAskedAndStillNotifies)
{
    // the other side is not serviced meanwhile, so nothing is acknowledged during the wait
    for (unsigned uBlock : {0u, 100u}) {
        Peer a, b;
        ASSERT_TRUE(PeerTest::Connect(a, b));
        const Time uStart = GetTime();
        a->Shutdown(uBlock);
        EXPECT_LE(GetTime() - uStart, uBlock + 10) << uBlock;
        EXPECT_FALSE(a->IsActive());
        ASSERT_TRUE(PumpUntil({&b}, [&] { return b.Count(ID_DISCONNECTION_NOTIFICATION) == 1; })) << uBlock;
    }
}

// A stranger speaking ENet but not our hello: the slot it takes is freed after the
// time-out, and one without our connect word is refused outright.
TEST(RakPeer, ACallerThatNeverSaysHelloLosesItsSlot)
{
    Peer host(7, 1), later;
    host->SetTimeoutTime(200, UNASSIGNED_SYSTEM_ADDRESS);
    ENetHost* stranger = enet_host_create(nullptr, 2, 5, 0, 0);
    ASSERT_NE(stranger, nullptr);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = host.Port();
    struct Case {
        uint32_t uConnectWord;
        bool bHeldAWhile;
    };
    for (const Case& c : {Case{0, false}, Case{0x51504C31, true}}) {
        ENetPeer* peer = enet_host_connect(stranger, &address, 5, c.uConnectWord);
        ASSERT_NE(peer, nullptr);
        bool bConnected = false, bDropped = false;
        const Time uStart = GetTime();
        PumpUntil({&host}, [&] {
            ENetEvent event;
            while (enet_host_service(stranger, &event, 0) > 0) {
                bConnected |= event.type == ENET_EVENT_TYPE_CONNECT;
                bDropped |= event.type == ENET_EVENT_TYPE_DISCONNECT;
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
            return bDropped;
        }, 3000);
        const Time uHeld = GetTime() - uStart;
        EXPECT_TRUE(bDropped) << c.uConnectWord;
        if (c.bHeldAWhile)
            EXPECT_GE(uHeld, 200u);
        else
            EXPECT_LT(uHeld, 200u);
        EXPECT_EQ(host->NumberOfConnections(), 0);
        EXPECT_TRUE(host.m_vReceived.empty());
    }
    enet_host_destroy(stranger);
    // the slot is free again for a real peer
    ASSERT_TRUE(PeerTest::Connect(later, host));
}

// A peer written from the wire format alone: data sent before its hello waits for it and
// comes right after the connection's report; a hello of another version reports nothing.
TEST(RakPeer, DataThatOvertakesTheHelloWaitsForIt)
{
    for (unsigned char uVersion : {1, 2}) {
        Peer host;
        ENetHost* stranger = enet_host_create(nullptr, 1, 5, 0, 0);
        ASSERT_NE(stranger, nullptr);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = host.Port();
        ASSERT_NE(enet_host_connect(stranger, &address, 5, 0x51504C31), nullptr);
        const uint64_t uGuid = 0x0102030405060708ull;
        PumpUntil({&host}, [&] {
            ENetEvent event;
            while (enet_host_service(stranger, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
                if (event.type != ENET_EVENT_TYPE_CONNECT)
                    continue;
                const unsigned char aData[2] = {ID_USER_PACKET_ENUM, 42};
                enet_peer_send(event.peer, 0, enet_packet_create(aData, 2, ENET_PACKET_FLAG_RELIABLE));
                const unsigned char aHello[20] = {0x48, uVersion, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
                enet_peer_send(event.peer, 4, enet_packet_create(aHello, 20, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(stranger);
            }
            return host.m_vReceived.size() >= 2;
        }, 300);
        if (uVersion == 1) {
            ASSERT_EQ(host.m_vReceived.size(), 2u);
            EXPECT_EQ(host.m_vReceived[0].Id(), ID_NEW_INCOMING_CONNECTION);
            EXPECT_EQ(host.m_vReceived[1].vData, (std::vector<unsigned char>{ID_USER_PACKET_ENUM, 42}));
            EXPECT_EQ(host.m_vReceived[1].guid.g, uGuid);
        } else {
            EXPECT_TRUE(host.m_vReceived.empty());
            EXPECT_EQ(host->NumberOfConnections(), 0);
        }
        enet_host_destroy(stranger);
    }
}

namespace {

// Counts what the peer tells it; consumes the game's first message id.
class CountingPlugin : public PluginInterface2 {
public:
    PluginReceiveResult OnReceive(Packet* packet) override
    {
        ++m_iReceived;
        return packet->data[0] == ID_USER_PACKET_ENUM ? RR_STOP_PROCESSING_AND_DEALLOCATE : RR_CONTINUE_PROCESSING;
    }
    void OnNewConnection(const SystemAddress&, RakNetGUID, bool) override { ++m_iConnections; }
    void Update() override { ++m_iUpdates; }
    int m_iReceived = 0, m_iConnections = 0, m_iUpdates = 0;
};

} // namespace

TEST(RakPeer, PluginsSeePacketsFirstAndADestroyedPluginIsDropped)
{
    Peer a, b;
    auto plugin = std::make_unique<CountingPlugin>();
    b->AttachPlugin(plugin.get());
    ASSERT_TRUE(PeerTest::Connect(a, b));
    EXPECT_EQ(plugin->m_iConnections, 1);
    EXPECT_GT(plugin->m_iUpdates, 0);
    SendBytes(a, {ID_USER_PACKET_ENUM, 1}, RELIABLE_ORDERED, 0, b.Guid());
    SendBytes(a, {ID_USER_PACKET_ENUM + 1, 2}, RELIABLE_ORDERED, 0, b.Guid());
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(ID_USER_PACKET_ENUM + 1) == 1; }));
    EXPECT_EQ(b.Count(ID_USER_PACKET_ENUM), 0u); // consumed by the plug-in
    EXPECT_EQ(plugin->m_iReceived, 3);           // the connection, both messages

    plugin.reset(); // destroyed while attached
    SendBytes(a, {ID_USER_PACKET_ENUM, 3}, RELIABLE_ORDERED, 0, b.Guid());
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(ID_USER_PACKET_ENUM) == 1; }));
}

// A plug-in that notes, when it sees the second of two messages, whether the application
// had already been handed the first.
class PacketOrderProbe : public PluginInterface2 {
public:
    explicit PacketOrderProbe(const Peer& owner) : m_owner(owner) {}
    PluginReceiveResult OnReceive(Packet* packet) override
    {
        if (packet->length > 0 && packet->data[0] == ID_USER_PACKET_ENUM + 3)
            m_vFirstKnown.push_back(m_owner.Count(ID_USER_PACKET_ENUM + 2) == 1);
        return RR_CONTINUE_PROCESSING;
    }
    std::vector<bool> m_vFirstKnown;

private:
    const Peer& m_owner;
};

TEST(RakPeer, PlugInsSeeEachPacketOnlyAfterTheApplicationHadThePreviousOne)
{
    // Packets reach the application one at a time: a connection the application has just
    // been told of (and the slot it gave it) exists before the plug-ins handle the data that
    // came in the same instant from that peer.
    Peer a, b;
    PacketOrderProbe probe(a);
    a.Attach(&probe);
    ASSERT_TRUE(PeerTest::Connect(a, b));
    for (unsigned char id : {ID_USER_PACKET_ENUM + 2, ID_USER_PACKET_ENUM + 3}) {
        BitStream message;
        message.Write(static_cast<uint8_t>(id));
        ASSERT_NE(b->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(a.Guid()), false), 0u);
    }
    PeerTest::PumpFor({&b}, 50); // both wait at a's socket, to be taken in one service
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Count(ID_USER_PACKET_ENUM + 3) == 1; }));
    ASSERT_EQ(probe.m_vFirstKnown.size(), 1u);
    EXPECT_TRUE(probe.m_vFirstKnown[0]);
}


// A second connection carrying the GUID of a live connection is refused, whichever side of the
// pair called and whichever GUID sorts lower: the live connection keeps the GUID, nothing the
// newcomer sends arrives, and neither side hears of a change.
TEST(RakPeer, ASecondConnectionWithALiveGuidIsRefused)
{
    for (const bool bImpersonateCaller : {true, false}) {
        SCOPED_TRACE(bImpersonateCaller ? "the caller's GUID claimed to the called" : "the called's GUID claimed to the caller");
        Peer a, b;
        ASSERT_TRUE(PeerTest::Connect(a, b)); // a called b
        Peer& victim = bImpersonateCaller ? b : a;
        const RakNetGUID claimed = bImpersonateCaller ? a.Guid() : b.Guid();
        Impostor mallory;
        // the impostor runs on its own thread while this one services the peers (the victim
        // must answer ENet's handshake)
        bool bClaimed = false;
        std::thread claim([&] { bClaimed = mallory.ClaimTo(victim.Port(), claimed); });
        PumpFor({&a, &b}, 600);
        claim.join();
        ASSERT_TRUE(bClaimed) << "the impostor never reached the peer";
        PumpUntil({&a, &b}, [&] {
            mallory.Service();
            return mallory.m_bClosed;
        }, 2000);
        PumpFor({&a, &b}, 200);
        EXPECT_TRUE(mallory.m_bClosed) << "the impostor's connection stayed open";
        EXPECT_EQ(victim->NumberOfConnections(), 1);
        EXPECT_EQ(victim->GetSystemAddressFromGuid(claimed).port, (bImpersonateCaller ? a : b).Port());
        for (Peer* p : {&a, &b}) {
            EXPECT_EQ(p->Count(ID_USER_PACKET_ENUM), 0u) << "the impostor's message arrived";
            EXPECT_EQ(p->Count(ID_DISCONNECTION_NOTIFICATION) + p->Count(ID_CONNECTION_LOST), 0u);
            EXPECT_EQ(p->Count(ID_NEW_INCOMING_CONNECTION) + p->Count(ID_CONNECTION_REQUEST_ACCEPTED) +
                          p->Count(ID_ALREADY_CONNECTED),
                      1u);
        }
        // the live connection still carries the real peer's messages
        ASSERT_NE(SendBytes(bImpersonateCaller ? a : b, {ID_USER_PACKET_ENUM, 'o', 'k'}, RELIABLE_ORDERED, 0,
                            victim.Guid()),
                  0u);
        EXPECT_TRUE(PumpUntil({&a, &b}, [&] { return victim.Count(ID_USER_PACKET_ENUM) == 1; }));
    }
}
