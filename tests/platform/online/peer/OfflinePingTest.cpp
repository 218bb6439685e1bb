#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "PeerHarness.h"

using namespace RakNet;
using PeerTest::Peer;
using PeerTest::PumpFor;
using PeerTest::PumpUntil;

namespace {

const char kResponse[] = "ROOM TEST"; // sent with its terminating zero, as the lobby sets it

void SetResponse(Peer& host)
{
    host->SetOfflinePingResponse(kResponse, sizeof(kResponse));
}

// Raw datagrams from a plain socket, as a stranger on the network would send them.
void SendRaw(unsigned short port, const std::vector<unsigned char>& bytes)
{
    const int iSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(iSocket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    ::close(iSocket);
}

std::vector<unsigned char> Text(const char* text, size_t length)
{
    return std::vector<unsigned char>(text, text + length);
}

} // namespace

TEST(OfflinePing, AHostWithAResponseAnswersWithTimeAndResponse)
{
    Peer host, pinger;
    SetResponse(host);
    const Time uSent = GetTime();
    ASSERT_TRUE(pinger->Ping("127.0.0.1", host.Port(), false));
    ASSERT_TRUE(PumpUntil({&host, &pinger}, [&] { return pinger.Count(ID_UNCONNECTED_PONG) == 1; }));
    const PeerTest::Received& pong = *pinger.First(ID_UNCONNECTED_PONG);
    // [28][u32 time of the ping][the response with its zero byte]
    ASSERT_EQ(pong.vData.size(), 1u + 4u + sizeof(kResponse));
    const Time uEcho = (Time(pong.vData[1]) << 24) | (Time(pong.vData[2]) << 16) | (Time(pong.vData[3]) << 8) |
                       pong.vData[4];
    EXPECT_LE(uEcho - uSent, 2u);
    EXPECT_EQ(std::memcmp(pong.vData.data() + 5, kResponse, sizeof(kResponse)), 0);
    EXPECT_EQ(pong.address.port, host.Port());
    EXPECT_EQ(pong.address.ToString(false), std::string("127.0.0.1"));
    // the host itself reports nothing
    EXPECT_TRUE(host.m_vReceived.empty());
}

TEST(OfflinePing, NoAnswerWithoutAResponseOrWithoutAFreeSlotWhenAsked)
{
    struct Case {
        const char* pName;
        bool bResponse;
        unsigned short uMaxIncoming;
        bool bOnlyWhenAccepting;
        bool bAnswered;
    };
    const Case cases[] = {
        {"no response", false, 7, false, false},
        {"full, asked", true, 0, true, false},
        {"full, not asked", true, 0, false, true},
        {"free, asked", true, 7, true, true},
    };
    for (const Case& c : cases) {
        Peer host(7, c.uMaxIncoming), pinger;
        if (c.bResponse)
            SetResponse(host);
        ASSERT_TRUE(pinger->Ping("127.0.0.1", host.Port(), c.bOnlyWhenAccepting));
        PumpUntil({&host, &pinger}, [&] { return pinger.Count(ID_UNCONNECTED_PONG) > 0; }, 150);
        EXPECT_EQ(pinger.Count(ID_UNCONNECTED_PONG), c.bAnswered ? 1u : 0u) << c.pName;
    }
}

TEST(OfflinePing, ClearedAndOverlongResponses)
{
    Peer host, pinger;
    SetResponse(host);
    host->SetOfflinePingResponse(nullptr, 0);
    ASSERT_TRUE(pinger->Ping("127.0.0.1", host.Port(), false));
    PumpFor({&host, &pinger}, 100);
    EXPECT_EQ(pinger.Count(ID_UNCONNECTED_PONG), 0u);

    // at most 400 bytes of a response are kept
    const std::string sLong(1000, 'x');
    host->SetOfflinePingResponse(sLong.data(), static_cast<unsigned>(sLong.size()));
    ASSERT_TRUE(pinger->Ping("127.0.0.1", host.Port(), false));
    ASSERT_TRUE(PumpUntil({&host, &pinger}, [&] { return pinger.Count(ID_UNCONNECTED_PONG) == 1; }));
    EXPECT_EQ(pinger.First(ID_UNCONNECTED_PONG)->vData.size(), 5u + 400u);
}

TEST(OfflinePing, StrangeDatagramsAreIgnored)
{
    Peer host, pinger;
    SetResponse(host);
    const std::vector<std::vector<unsigned char>> garbage = {
        {},
        {0x00},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        Text("PEERPING", 8),                    // no time
        Text("PEERPING\0\0\0\0\0\0\0\0", 16),   // too long
        Text("PEERPONG\0\0", 10),               // a pong cut inside its time
        Text("PEERPONG", 8),
        std::vector<unsigned char>(2000, 0xAB), // neither ours nor ENet's
    };
    for (const auto& datagram : garbage) {
        SendRaw(host.Port(), datagram);
        SendRaw(pinger.Port(), datagram);
    }
    // a pong longer than any response we keep, sent to the pinger by a stranger
    std::vector<unsigned char> hugePong = Text("PEERPONG\0\0\0\0", 12);
    hugePong.resize(12 + 401, 'y');
    SendRaw(pinger.Port(), hugePong);
    PumpFor({&host, &pinger}, 50);
    EXPECT_TRUE(host.m_vReceived.empty());
    EXPECT_TRUE(pinger.m_vReceived.empty());

    // a pong's bounds: its header alone (an empty response) and the longest response reach
    // the pinger, to judge as it will
    for (const size_t uResponse : {size_t{0}, size_t{400}}) {
        std::vector<unsigned char> pong = Text("PEERPONG\0\0\0\0", 12);
        pong.resize(12 + uResponse, 'y');
        SendRaw(pinger.Port(), pong);
        ASSERT_TRUE(PumpUntil({&host, &pinger}, [&] { return pinger.Count(ID_UNCONNECTED_PONG) == 1; })) << uResponse;
        EXPECT_EQ(pinger.First(ID_UNCONNECTED_PONG)->vData.size(), 5u + uResponse);
        pinger.m_vReceived.clear();
    }

    // both still work
    ASSERT_TRUE(pinger->Ping("127.0.0.1", host.Port(), false));
    ASSERT_TRUE(PumpUntil({&host, &pinger}, [&] { return pinger.Count(ID_UNCONNECTED_PONG) == 1; }));
    ASSERT_TRUE(PeerTest::Connect(pinger, host));
}

TEST(OfflinePing, BroadcastPingFindsTheHost)
{
    Peer host, pinger;
    SetResponse(host);
    ASSERT_TRUE(pinger->Ping("255.255.255.255", host.Port(), true));
    if (!PumpUntil({&host, &pinger}, [&] { return pinger.Count(ID_UNCONNECTED_PONG) == 1; }, 500))
        GTEST_SKIP() << "this machine does not deliver broadcasts to itself";
    EXPECT_EQ(pinger.First(ID_UNCONNECTED_PONG)->address.port, host.Port());
}
