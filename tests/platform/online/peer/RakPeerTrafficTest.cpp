#include <gtest/gtest.h>

#include <vector>

#include "PeerHarness.h"

using namespace RakNet;
using PeerTest::Peer;
using PeerTest::PumpUntil;

namespace {

constexpr unsigned char kTestId = ID_USER_PACKET_ENUM;

struct Totals {
    uint64_t uBytesSent, uBytesReceived, uDatagramsSent, uDatagramsReceived;
};

Totals Of(const Peer& peer)
{
    return {peer->GetBytesSent(), peer->GetBytesReceived(), peer->GetDatagramsSent(), peer->GetDatagramsReceived()};
}

} // namespace

TEST(RakPeerTraffic, CountsWhatOneSendsAndTheOtherReceives)
{
    Peer a, b;
    EXPECT_EQ(a->GetBytesSent(), 0u);
    EXPECT_EQ(a->GetDatagramsReceived(), 0u);
    ASSERT_TRUE(PeerTest::Connect(a, b));
    // the handshake and hellos went through the socket both ways
    EXPECT_GT(a->GetBytesSent(), 0u);
    EXPECT_GT(a->GetDatagramsReceived(), 0u);

    const Totals before = Of(a);
    // ten 1000-byte messages, each in a datagram of its own when sent with a flush between
    std::vector<char> message(1000, 'x');
    message[0] = static_cast<char>(kTestId);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(a->Send(message.data(), 1000, IMMEDIATE_PRIORITY, UNRELIABLE, 0, AddressOrGUID(b.Guid()), false), 0u);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(kTestId) == 10; }));
    const uint64_t uSent = a->GetBytesSent() - before.uBytesSent;
    // the payload, plus an ENet header of a few dozen bytes at most per datagram
    EXPECT_GE(uSent, 10000u);
    EXPECT_LE(uSent, 10000u + 10u * 64u);
    EXPECT_GE(a->GetDatagramsSent() - before.uDatagramsSent, 10u);

    // on loopback nothing is lost: once quiet, each side received exactly what the other sent
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        const Totals ta = Of(a), tb = Of(b);
        return ta.uBytesSent == tb.uBytesReceived && tb.uBytesSent == ta.uBytesReceived &&
               ta.uDatagramsSent == tb.uDatagramsReceived && tb.uDatagramsSent == ta.uDatagramsReceived;
    }));
    // still known once the socket is closed
    const uint64_t uTotal = a->GetBytesSent();
    a->Shutdown(0);
    EXPECT_GE(a->GetBytesSent(), uTotal);
}
