// The engine's RPC plug-in: which packets reach which receive handler, what goes on to the
// session manager, and the deferred queue.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Log.h"
#include "runtime/online/RaknetRPC.h"

using namespace Brenmor::Network;

namespace {

// Both fields start at -1, a value no byte can have, so a payload that is empty stays apart from
// one whose first byte is 0.
struct Received {
    int iHandler = -1;
    int iFirstPayloadByte = -1; // what the handler reads first
};
// Shared by the tests of this file and filled by the handlers. Nothing empties it between tests,
// so a test clears it before it delivers a packet.
std::vector<Received> g_received;

// Each N gives a separate function that carries its own table index, which lets a plain function
// pointer tell the test which entry was called.
template <int N>
void Record(RaknetRPC&, RakNet::BitStream& stream, RakNet::Packet&)
{
    uint8_t uByte = 0;
    Received r;
    r.iHandler = N;
    // Read fails when fewer than eight bits are left, and the -1 then stays in place.
    if (stream.Read(uByte))
        r.iFirstPayloadByte = uByte;
    g_received.push_back(r);
}

// Ids count from 134: 135 picks entry 1 and 137 entry 3. Entry 2 is null on purpose, so id 136
// lies inside the table and still has no handler, while 140 would be entry 6, past the end.
const RaknetRPC::Handler kTable[] = {&Record<0>, &Record<1>, nullptr, &Record<3>};

// Runs the plug-in without a session: the base gets a null pointer, and Send is replaced by one
// that notes what would have gone out.
class TableRpc : public RaknetRPC {
public:
    struct Sent {
        int iId;
        unsigned uPayloadBits;
        bool bBroadcast;
    };

    explicit TableRpc(bool bInstall) : RaknetRPC(nullptr)
    {
        // The count has to match the length of kTable, since the plug-in gets only a pointer to
        // the first entry.
        if (bInstall)
            SetHandlers(kTable, 4);
    }
    uint32_t Send(int iId, const RakNet::BitStream& payload, RakNet::PacketPriority, RakNet::PacketReliability, char,
                  const RakNet::AddressOrGUID&, bool bBroadcast) override
    {
        // Keeps the payload's size but not its bytes, because the stream belongs to the caller.
        vSent.push_back({iId, payload.GetNumberOfBitsUsed(), bBroadcast});
        return 1;
    }
    std::vector<Sent> vSent;
};

// The packet points into the by-value vector, which lives until this function returns. A handler
// must therefore copy what it wants to keep, as Record does.
RakNet::PluginReceiveResult Deliver(RaknetRPC& rpc, std::vector<unsigned char> data)
{
    RakNet::Packet packet;
    // data() of an empty vector need not be null, so the packet without bytes gets its null
    // pointer explicitly.
    packet.data = data.empty() ? nullptr : data.data();
    packet.length = static_cast<unsigned>(data.size());
    packet.bitSize = packet.length * 8;
    return rpc.OnReceive(&packet);
}

} // namespace

// The id is normally byte 0. When that byte is 27, four bytes of time stamp follow and the real id
// is byte 5: in {27, 0, 0, 1, 0, 134, 0xCD} it is 134, so handler 0 runs and reads 0xCD first. The
// handler's stream thus starts behind the id in both forms.
TEST(NetworkRpcPlugin, GameMessagesReachTheirHandlerAndStopThere)
{
    struct Case {
        std::vector<unsigned char> data;
        RakNet::PluginReceiveResult eResult;
        int iHandler;  // -1: no handler ran
        int iFirstByte;
    };
    const auto STOP = RakNet::RR_STOP_PROCESSING_AND_DEALLOCATE;
    const auto GO_ON = RakNet::RR_CONTINUE_PROCESSING;
    const Case aCases[] = {
        {{135, 0xAB}, STOP, 1, 0xAB},
        {{134}, STOP, 0, -1},                           // empty payload
        {{27, 0, 0, 1, 0, 134, 0xCD}, STOP, 0, 0xCD},   // time-stamped car state
        {{27, 0, 0, 1, 0, 137, 0x11}, STOP, 3, 0x11},
        {{133, 1}, GO_ON, -1, -1},                      // not the plug-in's
        {{16}, GO_ON, -1, -1},                          // the peer's own traffic
        {{27, 0, 0, 1, 0, 20}, GO_ON, -1, -1},
        {{27, 1, 2}, GO_ON, -1, -1},                    // too short for a time stamp
        {{}, GO_ON, -1, -1},
        {{136, 5}, STOP, -1, -1},                       // no handler for that id: dropped
        {{140, 5}, STOP, -1, -1},                       // past the table: dropped
    };
    TableRpc rpc(true);
    for (const Case& c : aCases) {
        g_received.clear();
        // A new capture for each case keeps the warning count below to one packet.
        Brenmor::Core::LogCapture log;
        EXPECT_EQ(Deliver(rpc, c.data), c.eResult) << c.data.size();
        if (c.iHandler < 0) {
            EXPECT_TRUE(g_received.empty());
        } else {
            ASSERT_EQ(g_received.size(), 1u);
            EXPECT_EQ(g_received[0].iHandler, c.iHandler);
            EXPECT_EQ(g_received[0].iFirstPayloadByte, c.iFirstByte);
        }
        // A dropped id is stopped like a handled one, so the single warning is what tells the two
        // apart.
        if (c.eResult == STOP && c.iHandler < 0) {
            EXPECT_EQ(log.Count(Brenmor::Core::LOG_WARNING), 1u);
        }
    }
}

// The same id 135 reaches handler 1 when the table is installed, so the missing table alone makes
// the difference.
TEST(NetworkRpcPlugin, WithoutHandlersEveryPacketGoesOn)
{
    TableRpc rpc(false);
    g_received.clear();
    EXPECT_EQ(Deliver(rpc, {135, 1}), RakNet::RR_CONTINUE_PROCESSING);
    EXPECT_TRUE(g_received.empty());
}

// Messages leave in the order they were queued, whatever their priority: id 9, then id 2. The
// default target becomes a broadcast, and the one with a guid does not.
TEST(NetworkRpcPlugin, DeferredMessagesGoOutOnceThenTheQueueIsEmpty)
{
    TableRpc rpc(true);
    RakNet::BitStream payload;
    // Four bytes, hence the 32 payload bits expected after the flush.
    payload.Write(static_cast<uint32_t>(7));
    rpc.QueueDeferredMessage(9, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             RakNet::AddressOrGUID());
    rpc.QueueDeferredMessage(2, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1,
                             RakNet::AddressOrGUID(RakNet::RakNetGUID(5)));
    EXPECT_EQ(rpc.GetDeferredMessageCount(), 2u);
    rpc.FlushDeferredMessages();
    ASSERT_EQ(rpc.vSent.size(), 2u);
    EXPECT_EQ(rpc.vSent[0].iId, 9);
    EXPECT_TRUE(rpc.vSent[0].bBroadcast);
    EXPECT_EQ(rpc.vSent[0].uPayloadBits, 32u);
    EXPECT_EQ(rpc.vSent[1].iId, 2);
    EXPECT_FALSE(rpc.vSent[1].bBroadcast);
    EXPECT_EQ(rpc.GetDeferredMessageCount(), 0u);
    // The first flush emptied the queue, so a second one must not send the two messages again.
    rpc.FlushDeferredMessages();
    EXPECT_EQ(rpc.vSent.size(), 2u);

    // A cleared message is dropped, not sent: the count stays at the two from the first flush.
    rpc.QueueDeferredMessage(4, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1, RakNet::AddressOrGUID());
    rpc.ClearDeferredMessages();
    rpc.FlushDeferredMessages();
    EXPECT_EQ(rpc.vSent.size(), 2u);
}

// The two accessors treat a bad index differently. FindHistory returns null, while GetHistory
// returns a reference that can be written to without changing any of the histories 0 to 7.
TEST(NetworkRpcPlugin, HistoryIndexOutsideTheSlotsTouchesNoHistory)
{
    TableRpc rpc(false);
    EXPECT_EQ(rpc.FindHistory(8), nullptr);
    EXPECT_EQ(rpc.FindHistory(-1), nullptr);
    ASSERT_NE(rpc.FindHistory(7), nullptr);
    rpc.GetHistory(15).iCount = 5;
    for (int i = 0; i < kNetworkSlotCount; ++i)
        EXPECT_EQ(rpc.GetHistory(i).iCount, 0) << i;
    rpc.GetHistory(3).iCount = 2;
    rpc.ResetHistories();
    EXPECT_EQ(rpc.GetHistory(3).iCount, 0);
}
