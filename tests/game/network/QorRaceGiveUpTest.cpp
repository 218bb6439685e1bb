// A racer who gives his race up through the pause menu: his game tells everyone before its
// finish without a time, and the others take it only from a racer of the race whose race is
// not over yet; anyone else's give-up is dropped with one warning and changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/game/network/QorNetworkManagerTestSupport.h"
#include "game/network/QorRPC.h"
#include "platform/core/Log.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/PluginInterface2.h"
#include "runtime/online/NetworkEnums.h"

using namespace Brenmor;
using NetworkManagerTest::TestManager;

namespace {

// The game's plug-in over a manager without a peer: frames are recorded, nothing is sent.
class GiveUpRpc : public QorRPC {
public:
    using QorRPC::QorRPC;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<char> channels;
    std::vector<RakNet::PacketReliability> reliabilities;

protected:
    uint32_t SendFrame(const RakNet::BitStream& frame, RakNet::PacketPriority, RakNet::PacketReliability eReliability,
                       char cChannel, const RakNet::AddressOrGUID&, bool) override
    {
        frames.emplace_back(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
        channels.push_back(cChannel);
        reliabilities.push_back(eReliability);
        return static_cast<uint32_t>(frames.back().size());
    }
    uint32_t Now() const override { return 1000; }
};

constexpr uint8_t kGiveUpByte = 145;
constexpr uint64_t kStranger = 4242; // connected, without a slot

// A race of slots 0 to 2 with slot 3 watching, this game in slot 1; the race's copy of the
// slots is taken at its start, as the session does.
struct Race {
    TestManager manager;
    GiveUpRpc rpc{&manager};
    Race()
    {
        for (int i = 0; i < 4; ++i)
            manager.Place(i, i == 3);
        for (int i = 0; i < Network::kNetworkSlotCount; ++i)
            manager.GetRaceSlot(i) = manager.GetLobbySlot(i);
        manager.iLocal = 1;
        manager.SetState(Network::NS_RacePlaying);
    }
    RakNet::PluginReceiveResult Deliver(std::vector<uint8_t> bytes, uint64_t uSender)
    {
        RakNet::Packet packet;
        packet.guid = RakNet::RakNetGUID(uSender);
        packet.systemAddress = RakNet::SystemAddress("127.0.0.1", 60002);
        packet.data = bytes.data();
        packet.length = static_cast<unsigned>(bytes.size());
        packet.bitSize = packet.length * 8;
        return rpc.OnReceive(&packet);
    }
};

class RaceGiveUp : public NetworkManagerTest::Fixture {};

TEST_F(RaceGiveUp, TheMessageIsItsByteAloneOnTheFinishsOrderedChannel)
{
    Race race;
    race.rpc.QorRPC_RaceGiveUp_Send(RakNet::AddressOrGUID());
    ASSERT_EQ(race.rpc.frames.size(), 1u);
    EXPECT_EQ(race.rpc.frames[0], std::vector<uint8_t>{kGiveUpByte});
    // the finish's channel and delivery: the give-up reaches the others before the finish
    EXPECT_EQ(race.rpc.channels[0], 1);
    EXPECT_EQ(race.rpc.reliabilities[0], RakNet::RELIABLE_ORDERED);
}

TEST_F(RaceGiveUp, OnlyARacerWhoseRaceIsNotOverCanGiveItUp)
{
    struct Case {
        const char* pName;
        std::vector<uint8_t> bytes;
        uint64_t uSender;
        void (*pBefore)(TestManager& manager);
        const char* pReason; // in the warning; null: taken
    } cases[] = {
        {"a racer on the stage", {kGiveUpByte}, 1002, nullptr, nullptr},
        {"bytes after the message byte are ignored", {kGiveUpByte, 7, 255}, 1002, nullptr, nullptr},
        {"while the others already look at the results", {kGiveUpByte}, 1002,
         [](TestManager& m) { m.SetState(Network::NS_RaceGameResults); }, nullptr},
        {"a connected peer without a slot", {kGiveUpByte}, kStranger, nullptr, "holds no slot"},
        {"the spectator", {kGiveUpByte}, 1003, nullptr, "does not race"},
        {"a player who came into the lobby after the start", {kGiveUpByte}, 1005,
         [](TestManager& m) { m.Place(5); }, "does not race"},
        {"a newcomer in a racer's emptied slot", {kGiveUpByte}, 1006,
         [](TestManager& m) {
             m.GetLobbySlot(2).guid = TestManager::Guid(6);
         },
         "does not race"},
        {"a racer who finished with a time", {kGiveUpByte}, 1002, [](TestManager& m) { m.RecordFinish(2, 183000); },
         "already over"},
        {"a racer the race's end caught", {kGiveUpByte}, 1002, [](TestManager& m) { m.RecordFinish(2, 0); },
         "already over"},
        {"a second give-up", {kGiveUpByte}, 1002, [](TestManager& m) { m.RecordGiveUp(2); }, "already over"},
    };
    for (const Case& c : cases) {
        Race race;
        if (c.pBefore)
            c.pBefore(race.manager);
        const int iFinishBefore = race.manager.GetFinish(2);
        const bool bGivenUpBefore = race.manager.HasGivenUp(2);
        Core::LogCapture log;
        EXPECT_EQ(race.Deliver(c.bytes, c.uSender), RakNet::RR_STOP_PROCESSING_AND_DEALLOCATE) << c.pName;
        if (!c.pReason) {
            EXPECT_TRUE(race.manager.HasGivenUp(2)) << c.pName;
            EXPECT_EQ(race.manager.GetFinish(2), 0) << c.pName; // over, without a time
            EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u) << c.pName;
        } else {
            EXPECT_EQ(race.manager.HasGivenUp(2), bGivenUpBefore) << c.pName;
            EXPECT_EQ(race.manager.GetFinish(2), iFinishBefore) << c.pName;
            EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u) << c.pName;
            EXPECT_TRUE(log.Contains(c.pReason, Core::LOG_WARNING)) << c.pName;
        }
        // nobody else's race changed
        for (int i : {0, 1, 3, 5, 6}) {
            EXPECT_FALSE(race.manager.HasGivenUp(i)) << c.pName << ", slot " << i;
            EXPECT_EQ(race.manager.GetFinish(i), -1) << c.pName << ", slot " << i;
        }
    }
}

TEST_F(RaceGiveUp, TheNextRaceStartsWithNobodyGivenUp)
{
    Race race;
    race.manager.RecordGiveUp(2);
    race.manager.RecordGiveUp(8); // outside the slots: nothing
    race.manager.RecordGiveUp(-1);
    EXPECT_TRUE(race.manager.HasGivenUp(2));
    EXPECT_FALSE(race.manager.HasGivenUp(8));
    race.manager.LaunchSpecial();
    EXPECT_FALSE(race.manager.HasGivenUp(2));
}

} // namespace
