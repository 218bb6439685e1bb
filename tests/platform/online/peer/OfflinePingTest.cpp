#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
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

namespace {

// A socket at 127.0.0.<uLast> that sends LAN pings and counts the answers.
class Pinger {
public:
    explicit Pinger(unsigned uLast)
    {
        m_iSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(0x7F000000u | uLast);
        m_bBound = m_iSocket >= 0 && ::bind(m_iSocket, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0;
    }
    ~Pinger()
    {
        if (m_iSocket >= 0)
            ::close(m_iSocket);
    }
    bool Bound() const { return m_bBound; }
    void Ping(unsigned short uPort, int iCount)
    {
        const unsigned char aPing[13] = {'P', 'E', 'E', 'R', 'P', 'I', 'N', 'G', 0, 0, 0, 0, 0};
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < iCount; ++i)
            ::sendto(m_iSocket, aPing, sizeof aPing, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    int Answers()
    {
        unsigned char aBuffer[512];
        while (::recv(m_iSocket, aBuffer, sizeof aBuffer, 0) > 0)
            ++m_iAnswers;
        return m_iAnswers;
    }

private:
    int m_iSocket = -1;
    bool m_bBound = false;
    int m_iAnswers = 0;
};

} // namespace

// An answer is up to 30 times a ping's size: one address gets 16 at once, then 8 a second; all
// pingers together 128 at once. A flood from one address leaves a joiner elsewhere answered.
TEST(OfflinePing, AnswersAreBoundedPerAddressAndInAll)
{
    struct Case {
        const char* pName;
        int iAddresses; // pingers at 127.0.0.2 onwards
        int iEach;      // pings each sends at once
        int iMostEach;  // answers each may get
        int iLeastEach;
    };
    const Case aCases[] = {
        {"one address, just inside its burst", 1, 16, 16, 16},
        {"one address, just past its burst", 1, 17, 16, 16},
        {"one address, a flood", 1, 2000, 18, 16},
        {"16 addresses: 256 pings past the 128 in all", 16, 16, 16, 0},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        Peer host;
        SetResponse(host);
        std::vector<std::unique_ptr<Pinger>> vPingers;
        for (int i = 0; i < c.iAddresses; ++i) {
            vPingers.push_back(std::make_unique<Pinger>(2 + i));
            ASSERT_TRUE(vPingers.back()->Bound()) << "no socket at 127.0.0.x";
        }
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < c.iEach; round += 100) {
            for (auto& pinger : vPingers)
                pinger->Ping(host.Port(), std::min(100, c.iEach - round));
            PumpFor({&host}, 5); // the host reads between the rounds: nothing overflows
        }
        PumpFor({&host}, 100);
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int iAll = 0;
        for (auto& pinger : vPingers) {
            const int iAnswers = pinger->Answers();
            iAll += iAnswers;
            EXPECT_LE(iAnswers, c.iMostEach);
            EXPECT_GE(iAnswers, c.iLeastEach);
        }
        // in all: 128 at once, then 128 a second
        EXPECT_LE(iAll, 128 + static_cast<int>(128 * dSeconds) + 1);
        if (c.iAddresses > 1) {
            EXPECT_GE(iAll, 128);
        }
        if (c.iAddresses == 1) {
            // a joiner at another address (127.0.0.1) pinging once is answered
            Peer joiner;
            ASSERT_TRUE(joiner->Ping("127.0.0.1", host.Port(), false));
            EXPECT_TRUE(PumpUntil({&host, &joiner}, [&] { return joiner.Count(ID_UNCONNECTED_PONG) == 1; }, 1000));
        }
    }
}
