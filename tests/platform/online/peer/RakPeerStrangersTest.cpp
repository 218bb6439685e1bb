// What a stranger can make a peer hold before it is a member, each bound at, just inside and
// just outside: connections waiting for their hello, their rate, data before the hello,
// packet size, unfinished packets; and a room keeps room for a player while strangers knock.
#include <gtest/gtest.h>

#include <string>

#include "PeerHarness.h"
#include "StrangerSocket.h"
#include "platform/online/peer/PeerLimits.h"
#include "platform/online/peer/RakPeerInterface.h"

using namespace RakNet;
using PeerTest::Peer;
using PeerTest::PumpFor;
using PeerTest::PumpUntil;
using PeerTest::StrangerSocket;

namespace {

constexpr uint32_t kRefusedFull = 0x51444E32;

// Pumps the peer and the strangers until done() holds or ms pass.
bool PumpAll(Peer& host, std::vector<StrangerSocket*> strangers, const std::function<bool()>& done, unsigned ms = 2000)
{
    return PumpUntil({&host}, [&] {
        for (StrangerSocket* s : strangers)
            s->Service();
        return done();
    }, ms);
}

bool ConnectStranger(Peer& host, StrangerSocket& stranger, size_t& index)
{
    index = stranger.Connect(host.Port());
    return PumpAll(host, {&stranger}, [&] { return stranger.Connected(index) || stranger.Closed(index); }) &&
           stranger.Connected(index);
}

} // namespace

TEST(ConnectRateTable, ABurstThenSoManyASecond)
{
    ConnectRateTable table;
    SystemAddress a("127.0.0.1", 5000), b("127.0.0.1", 5001);
    // a burst of 4: the 4th at the bound is taken, the 5th just past it is not
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(table.Take(a, 4, 2, 1000)) << i;
    EXPECT_FALSE(table.Peek(a, 4, 2, 1000));
    EXPECT_FALSE(table.Take(a, 4, 2, 1000));
    EXPECT_TRUE(table.Take(b, 4, 2, 1000)) << "another key has its own bucket";
    struct Case {
        Time uAt;
        bool bTaken;
    };
    // 2 a second: one more after 500 ms, not after 499
    for (const Case& c : {Case{1499, false}, Case{1500, true}, Case{1500, false}, Case{2000, true}})
        EXPECT_EQ(table.Take(a, 4, 2, c.uAt), c.bTaken) << c.uAt;
}

TEST(ConnectRateTable, TheTableIsBounded)
{
    ConnectRateTable table(3);
    for (uint16_t p = 1; p <= 10; ++p)
        table.Take(SystemAddress("10.0.0.1", p), 1, 0, p);
    EXPECT_EQ(table.Size(), 3u);
    // the oldest went: port 1 comes back with a full bucket, port 10 (kept) has none
    EXPECT_TRUE(table.Peek(SystemAddress("10.0.0.1", 1), 1, 0, 20));
    EXPECT_FALSE(table.Peek(SystemAddress("10.0.0.1", 10), 1, 0, 20));
}

TEST(RefusalLog, FoldsEachKindFromEachAddress)
{
    RefusalLog log;
    const SystemAddress a("10.0.0.1", 1), b("10.0.0.2", 1);
    std::vector<uint64_t> vLogged;
    for (int i = 0; i < 1200; ++i) {
        uint64_t uCount = 0;
        if (log.Count("no hello", a, uCount))
            vLogged.push_back(uCount);
    }
    EXPECT_EQ(vLogged, (std::vector<uint64_t>{1, 2, 3, 10, 100, 1000}));
    uint64_t uCount = 0;
    EXPECT_TRUE(log.Count("no hello", b, uCount)) << "another address is counted apart";
    EXPECT_EQ(uCount, 1u);
    EXPECT_TRUE(log.Count("early data", a, uCount)) << "another kind is counted apart";
    EXPECT_EQ(log.Total(), 1202u);
}

TEST(RakPeerStrangers, DataBeforeTheHelloIsBoundedPerConnectionAndInAll)
{
    struct Case {
        const char* pWhat;
        unsigned uPackets;     // the bound on packets
        size_t uBytes;         // the bound on bytes per connection
        size_t uInAll;         // the bound on bytes in all
        std::vector<size_t> vSent; // packet sizes sent before the hello
        bool bKept;
    };
    const Case aCases[] = {
        {"packets at the bound", 4, 1000, 100000, {10, 10, 10, 10}, true},
        {"packets just past the bound", 4, 1000, 100000, {10, 10, 10, 10, 10}, false},
        {"bytes at the bound", 64, 100, 100000, {50, 50}, true},
        {"bytes just past the bound", 64, 100, 100000, {50, 51}, false},
        {"bytes in all at the bound", 64, 1000, 100, {60, 40}, true},
        {"bytes in all just past the bound", 64, 1000, 100, {60, 41}, false},
    };
    for (const Case& c : aCases) {
        Peer host;
        PeerLimits limits;
        limits.uEarlyPackets = c.uPackets;
        limits.uEarlyBytes = c.uBytes;
        limits.uEarlyBytesInAll = c.uInAll;
        host->SetLimits(limits);
        StrangerSocket stranger;
        size_t i = 0;
        ASSERT_TRUE(ConnectStranger(host, stranger, i)) << c.pWhat;
        for (size_t uSize : c.vSent)
            stranger.SendData(i, uSize, 1);
        PumpAll(host, {&stranger}, [&] { return stranger.Closed(i); }, 300);
        stranger.SendHello(i, 0x1122334455667788ull);
        PumpAll(host, {&stranger}, [&] { return stranger.Closed(i) || host.m_vReceived.size() > c.vSent.size(); }, 1000);
        EXPECT_EQ(!stranger.Closed(i), c.bKept) << c.pWhat;
        if (c.bKept) {
            // all of it, after the connection's report
            EXPECT_EQ(host.Count(ID_NEW_INCOMING_CONNECTION), 1u) << c.pWhat;
            EXPECT_EQ(host.Count(134), c.vSent.size()) << c.pWhat;
        } else {
            EXPECT_EQ(host->NumberOfConnections(), 0) << c.pWhat;
            EXPECT_EQ(host.Count(134), 0u) << c.pWhat;
        }
    }
}

TEST(RakPeerStrangers, TheOldestWaitingConnectionMakesRoom)
{
    struct Case {
        const char* pWhat;
        unsigned uMaxWaiting;
        unsigned uPerAddress;
        size_t uSockets;        // each with one connection, in order
        size_t uFirstKept;      // the connections before it are closed
    };
    const Case aCases[] = {
        {"in all: at the bound", 3, 8, 3, 0},
        {"in all: one past", 3, 8, 4, 1},
        {"per address: at the bound", 8, 2, 2, 0},
        {"per address: one past", 8, 2, 3, 1},
    };
    for (const Case& c : aCases) {
        Peer host;
        PeerLimits limits;
        limits.uMaxWaiting = c.uMaxWaiting;
        limits.uMaxWaitingPerAddress = c.uPerAddress;
        host->SetLimits(limits);
        std::vector<std::unique_ptr<StrangerSocket>> vStrangers;
        std::vector<StrangerSocket*> vRaw;
        for (size_t s = 0; s < c.uSockets; ++s) {
            vStrangers.push_back(std::make_unique<StrangerSocket>());
            vRaw.push_back(vStrangers.back().get());
            size_t i = 0;
            ASSERT_TRUE(ConnectStranger(host, *vRaw.back(), i)) << c.pWhat << " " << s;
        }
        PumpAll(host, vRaw, [] { return false; }, 200);
        for (size_t s = 0; s < c.uSockets; ++s)
            EXPECT_EQ(vRaw[s]->Closed(0), s < c.uFirstKept) << c.pWhat << ": connection " << s;
    }
}

TEST(RakPeerStrangers, ANewConnectionFromTheSameSocketReplacesTheWaitingOne)
{
    Peer host;
    StrangerSocket stranger(2);
    size_t a = 0, b = 0;
    ASSERT_TRUE(ConnectStranger(host, stranger, a));
    ASSERT_TRUE(ConnectStranger(host, stranger, b));
    PumpAll(host, {&stranger}, [&] { return stranger.Closed(a); }, 500);
    EXPECT_TRUE(stranger.Closed(a));
    EXPECT_FALSE(stranger.Closed(b));
}

TEST(RakPeerStrangers, NewConnectionsFromASocketAreRateBound)
{
    struct Case {
        unsigned uBurst;
        size_t uConnections;
        bool bLastRefused;
    };
    for (const Case& c : {Case{3, 3, false}, Case{3, 4, true}}) {
        Peer host;
        PeerLimits limits;
        limits.uSocketBurst = c.uBurst;
        limits.uSocketPerSecond = 0;
        host->SetLimits(limits);
        StrangerSocket stranger(c.uConnections);
        size_t uLast = 0;
        for (size_t n = 0; n < c.uConnections; ++n) {
            uLast = stranger.Connect(host.Port());
            PumpAll(host, {&stranger}, [&] { return stranger.Connected(uLast) || stranger.Closed(uLast); });
        }
        // a refused one is told the room is full; one taken waits for its hello
        PumpAll(host, {&stranger}, [&] { return stranger.Closed(uLast); }, 200);
        EXPECT_EQ(stranger.Closed(uLast) && stranger.LastWord() == kRefusedFull, c.bLastRefused) << c.uConnections;
    }
}

TEST(RakPeerStrangers, AConnectionMustSayHelloInTime)
{
    for (Time uTimeout : {300u, 600u}) {
        Peer host;
        PeerLimits limits;
        limits.uHelloTimeoutMs = uTimeout;
        host->SetLimits(limits);
        StrangerSocket stranger;
        size_t i = 0;
        const Time uStart = GetTime();
        ASSERT_TRUE(ConnectStranger(host, stranger, i));
        ASSERT_TRUE(PumpAll(host, {&stranger}, [&] { return stranger.Closed(i); }, 3000));
        const Time uHeld = GetTime() - uStart;
        EXPECT_GE(uHeld, uTimeout);
        EXPECT_LT(uHeld, uTimeout + 1000) << "a busy machine may add a little, not the old ten seconds";
    }
}

TEST(RakPeerStrangers, StrangersNeverKeepAPlayerOut)
{
    // a room of one free place, held by a stranger that never says hello
    Peer host(7, 1), player;
    StrangerSocket stranger;
    size_t i = 0;
    ASSERT_TRUE(ConnectStranger(host, stranger, i));
    // the room still answers a ping that asks for a free place
    host->SetOfflinePingResponse("room", 5);
    ASSERT_TRUE(player->Ping("127.0.0.1", host.Port(), true, 0));
    EXPECT_TRUE(PumpUntil({&host, &player}, [&] { return player.Count(ID_UNCONNECTED_PONG) == 1; }, 1000));
    // and the player gets in: the waiting stranger goes
    ASSERT_TRUE(PeerTest::Connect(player, host));
    PumpAll(host, {&stranger}, [&] { return stranger.Closed(i); }, 500);
    EXPECT_TRUE(stranger.Closed(i));
    EXPECT_EQ(host->NumberOfConnections(), 1);
    // a member's place is never given up for a stranger
    StrangerSocket late;
    size_t j = late.Connect(host.Port());
    PumpAll(host, {&late}, [&] { return late.Closed(j); }, 1000);
    EXPECT_TRUE(late.Closed(j));
    EXPECT_EQ(late.LastWord(), kRefusedFull);
    EXPECT_EQ(host->NumberOfConnections(), 1);
}

// With ENet's table full, a player's connect takes the place of a connection already closing
// (a member closed that never answers the close) before that of a caller still shaking hands,
// however long that caller has waited: it may be a player whose game answers once a frame.
TEST(RakPeerStrangers, AClosingConnectionMakesRoomBeforeACallerStillShakingHands)
{
    Peer host(1, 1); // ENet holds two places and the spare ones
    PeerLimits limits;
    limits.uSocketBurst = 64;
    limits.uAddressBurst = 64;
    host->SetLimits(limits);
    // the longest-waiting caller, and more that fill ENet's table but for one place
    StrangerSocket caller, crowd(8);
    caller.Connect(host.Port());
    caller.Flush();
    PumpFor({&host}, 50);
    for (int n = 0; n < 8; ++n)
        crowd.Connect(host.Port());
    crowd.Flush();
    PumpFor({&host}, 50);
    // the last place: a member the host closes, which then answers nothing
    StrangerSocket member;
    size_t m = 0;
    ASSERT_TRUE(ConnectStranger(host, member, m));
    member.SendHello(m, 0x0102030405060708ull);
    ASSERT_TRUE(PumpAll(host, {&member}, [&] { return host.Count(ID_NEW_INCOMING_CONNECTION) == 1; }));
    host->CloseConnection(host.First(ID_NEW_INCOMING_CONNECTION)->guid, true);
    PumpFor({&host}, 50);
    // a player comes: he gets in
    Peer player;
    ASSERT_TRUE(PeerTest::Connect(player, host));
    // and the caller that was still shaking hands was kept: going on, it reaches the host,
    // which tells it the room is full (a caller whose place was taken would hear nothing)
    PumpAll(host, {&caller}, [&] { return caller.Closed(0); }, 1500);
    EXPECT_TRUE(caller.Closed(0));
    EXPECT_EQ(caller.LastWord(), kRefusedFull);
}

TEST(RakPeerStrangers, UnfinishedPacketsAreBoundedBeforeTheHello)
{
    struct Case {
        unsigned uOpened; // single-fragment datagrams, each opening one unfinished packet
        bool bKept;
    };
    // a datagram that comes while more than the bound (8) are unfinished closes the connection
    for (const Case& c : {Case{8, true}, Case{9, false}}) {
        Peer host;
        PeerLimits limits;
        limits.uMaxPendingBeforeHello = 8;
        host->SetLimits(limits);
        StrangerSocket stranger;
        size_t i = 0;
        ASSERT_TRUE(ConnectStranger(host, stranger, i));
        for (unsigned n = 0; n < c.uOpened; ++n) {
            stranger.SendUnfinished(i, 2 + n, 1);
            PumpAll(host, {&stranger}, [] { return false; }, 20);
        }
        // one more datagram: what it finds decides
        stranger.SendUnfinished(i, 100, 1);
        PumpAll(host, {&stranger}, [&] { return stranger.Closed(i); }, 300);
        EXPECT_EQ(!stranger.Closed(i), c.bKept) << c.uOpened;
    }
}

TEST(RakPeerStrangers, APacketLargerThanTheBoundIsNeitherTakenNorSent)
{
    struct Case {
        uint32_t uAnnounced;
        bool bKept;
    };
    for (const Case& c : {Case{4096, true}, Case{4097, false}}) {
        Peer host;
        PeerLimits limits;
        limits.uMaxPacketBytes = 4096;
        host->SetLimits(limits);
        StrangerSocket stranger;
        size_t i = 0;
        ASSERT_TRUE(ConnectStranger(host, stranger, i));
        stranger.SendUnfinished(i, 1, 1, c.uAnnounced);
        PumpAll(host, {&stranger}, [&] { return stranger.Closed(i); }, 300);
        EXPECT_EQ(!stranger.Closed(i), c.bKept) << c.uAnnounced;
    }
    // this peer sends nothing a peer would not take
    Peer a, b;
    PeerLimits limits;
    limits.uMaxPacketBytes = 4096;
    a->SetLimits(limits);
    ASSERT_TRUE(PeerTest::Connect(a, b));
    const std::string sAtBound(4096, 'x'), sPast(4097, 'x');
    EXPECT_NE(a->Send(sAtBound.data(), 4096, HIGH_PRIORITY, RELIABLE_ORDERED, 0, b.Guid(), false), 0u);
    EXPECT_EQ(a->Send(sPast.data(), 4097, HIGH_PRIORITY, RELIABLE_ORDERED, 0, b.Guid(), false), 0u);
}
