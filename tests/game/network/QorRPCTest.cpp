// The game's RPC plug-in between two peers without sockets: what each send frames (message
// byte, priority, reliability, channel, target), and what a receiving peer does with each
// message, forged ones included: a message that is not the sender's to send is dropped with
// one warning and changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/network/QorRPC.h"
#include "game/network/QorRPCMessages.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/PluginInterface2.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "tests/support/MakeRaceManager.h"

using namespace Brenmor;
using Network::NetworkSlot;

namespace {

struct Frame {
    std::vector<uint8_t> bytes;
    RakNet::PacketPriority ePriority = RakNet::LOW_PRIORITY;
    RakNet::PacketReliability eReliability = RakNet::UNRELIABLE;
    char cChannel = -1;
    RakNet::AddressOrGUID target;
    bool bBroadcast = false;
};

// The plug-in with its peer replaced: frames are recorded, the clock is the test's, and the
// host questions are answered by the test.
class TestRpc : public QorRPC {
public:
    using QorRPC::QorRPC;
    std::vector<Frame> frames;
    uint32_t uNow = 5000;
    bool bSenderHost = false;
    bool bLocalHost = false;
    int iLocalSlot = -1;
    RakNet::RakNetGUID localGuid;

protected:
    uint32_t SendFrame(const RakNet::BitStream& frame, RakNet::PacketPriority ePriority,
                       RakNet::PacketReliability eReliability, char cChannel, const RakNet::AddressOrGUID& target,
                       bool bBroadcast) override
    {
        Frame f;
        f.bytes.assign(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
        f.ePriority = ePriority;
        f.eReliability = eReliability;
        f.cChannel = cChannel;
        f.target = target;
        f.bBroadcast = bBroadcast;
        frames.push_back(f);
        return static_cast<uint32_t>(f.bytes.size());
    }
    uint32_t Now() const override { return uNow; }
    bool IsSenderHost(const RakNet::Packet&) const override { return bSenderHost; }
    bool IsLocalHost() const override { return bLocalHost; }
    int LocalSlot() const override { return iLocalSlot; }
    RakNet::RakNetGUID LocalGuid() const override { return localGuid; }
};

// A session manager without a peer that records the hooks the plug-in calls.
class TestManager : public Network::RaknetNetworkManager {
public:
    TestManager()
    {
        for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
            GetLobbySlot(i).pSetup = aSetups[static_cast<size_t>(i)];
            GetLobbySlot(i).uSetupSize = 16;
        }
    }
    void FillSlotSelection(int iSlot) override { filledSlots.push_back(iSlot); }
    uint8_t GetLocalCountry() override { return 33; }
    // A player in the slot with the GUID 1000 + slot.
    void Place(int iSlot, bool bSpectator = false)
    {
        NetworkSlot& slot = GetLobbySlot(iSlot);
        slot.guid = Guid(iSlot);
        slot.bSpectator = bSpectator;
        slot.sName = u"Player";
    }
    static RakNet::RakNetGUID Guid(int iSlot) { return RakNet::RakNetGUID(1000 + static_cast<uint64_t>(iSlot)); }
    uint8_t aSetups[Network::kNetworkSlotCount][16] = {};
    std::vector<int> filledSlots;
};

// A received frame as the peer hands it over.
struct Received {
    std::vector<uint8_t> bytes;
    RakNet::Packet packet;
    Received(std::vector<uint8_t> data, uint64_t uSender) : bytes(std::move(data))
    {
        packet.guid = RakNet::RakNetGUID(uSender);
        packet.systemAddress = RakNet::SystemAddress("127.0.0.1", 60001);
        packet.data = bytes.data();
        packet.length = static_cast<unsigned>(bytes.size());
        packet.bitSize = packet.length * 8;
    }
};

std::vector<uint8_t> FrameBytes(int iId, const RakNet::BitStream& payload, uint32_t uTime = 4321)
{
    RakNet::BitStream frame;
    QorRPC::BuildFrame(iId, payload, uTime, frame);
    return std::vector<uint8_t>(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
}

std::vector<uint8_t> StateFrame(uint8_t uSlot, float fX = 10.f)
{
    QorRPCMessages::VehicleState state;
    state.uSlot = uSlot;
    state.afPosition[0] = fX;
    RakNet::BitStream payload;
    QorRPCMessages::WriteVehicleState(payload, state);
    return FrameBytes(QorRPC::MSG_VehicleState, payload);
}

class QorRPCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_manager.Place(0); // the host
        m_manager.Place(1); // this peer
        m_manager.Place(2); // the sender of the messages below
        m_rpc.iLocalSlot = 1;
        m_rpc.localGuid = TestManager::Guid(1);
    }

    // Hands the frame to the plug-in as sent by the slot's peer (or any GUID).
    RakNet::PluginReceiveResult Deliver(const std::vector<uint8_t>& bytes, uint64_t uSender = 1002)
    {
        Received received(bytes, uSender);
        return m_rpc.OnReceive(&received.packet);
    }

    // What this game sees of slot 2's racer driving a 5 km stage of three checkpoints and the
    // end line: its checkpoints in order, then this game's race clock at its finish.
    void SeeTheStageDriven(int iFinishMs, int iCheckPoints = 3)
    {
        for (int i = 0; i < iCheckPoints; ++i) {
            RakNet::BitStream checkPoint;
            QorRPCMessages::WriteCheckPoint(checkPoint, {2, 0, i, 2, iFinishMs * (i + 1) / 4});
            Deliver(FrameBytes(QorRPC::MSG_CheckPoint, checkPoint));
        }
        QorFinishWatch& watch = m_rpc.GetFinishWatch();
        watch.SampleRace(m_rpc.uNow - 2000, iFinishMs - 2000, true, 4, 5000.f);
        watch.SampleRace(m_rpc.uNow, iFinishMs, true, 4, 5000.f);
    }

    // No history holds a state.
    bool HistoriesEmpty()
    {
        for (int i = 0; i < Network::kNetworkSlotCount; ++i)
            if (m_rpc.GetHistory(i).iCount != 0)
                return false;
        return true;
    }

    TestManager m_manager;
    TestRpc m_rpc{&m_manager};
};

TEST_F(QorRPCTest, EachSendUsesItsMessageByteAndDelivery)
{
    const RakNet::AddressOrGUID everyone;
    const RakNet::AddressOrGUID one(TestManager::Guid(2));
    struct Case {
        const char* pName;
        void (*pSend)(TestRpc& rpc, TestManager& manager);
        uint8_t uByte;
        RakNet::PacketPriority ePriority;
        char cChannel;
        bool bBroadcast;
    } cases[] = {
        {"check point", [](TestRpc& r, TestManager&) { r.QorRPC_CheckPoint_Send({}, 2, 0, 3, 1, 900); }, 135,
         RakNet::HIGH_PRIORITY, 1, true},
        {"check point to one", [](TestRpc& r, TestManager&) { r.QorRPC_CheckPoint_Send(TestManager::Guid(2), 2, 0, 3, 1, 900); },
         135, RakNet::HIGH_PRIORITY, 1, false},
        {"spectator target", [](TestRpc& r, TestManager&) { r.QorRPC_SpectatorTarget_Send(TestManager::Guid(2), true); },
         136, RakNet::HIGH_PRIORITY, 1, false},
        {"breakable force", [](TestRpc& r, TestManager&) { r.QorRPC_BreakableForce_Send({}, 1, 2, 40.f); }, 137,
         RakNet::HIGH_PRIORITY, 1, true},
        {"penalty", [](TestRpc& r, TestManager&) { r.QorRPC_PenaltyTime_Send({}, 1, 5000); }, 138, RakNet::HIGH_PRIORITY,
         1, true},
        {"race time-out", [](TestRpc& r, TestManager& m) { r.QorRPC_RaceTimout_Send(&m); }, 139,
         RakNet::IMMEDIATE_PRIORITY, 1, true},
        {"race finished", [](TestRpc& r, TestManager&) { r.QorRPC_RaceFinished_Send({}, 1, 61000); }, 140,
         RakNet::HIGH_PRIORITY, 1, true},
        {"own slot", [](TestRpc& r, TestManager& m) { r.QorRPC_LobbySlot_Send(&m, TestManager::Guid(0)); }, 142,
         RakNet::IMMEDIATE_PRIORITY, 0, false},
        {"ready cancelled", [](TestRpc& r, TestManager& m) { r.QorRPC_EveryOneReadyCancelled_Send(&m); }, 143,
         RakNet::IMMEDIATE_PRIORITY, 0, true},
        {"track", [](TestRpc& r, TestManager& m) { r.QorRPC_LobbyTrack_Send(&m, false); }, 144,
         RakNet::IMMEDIATE_PRIORITY, 0, true},
    };
    for (const Case& c : cases) {
        m_rpc.frames.clear();
        c.pSend(m_rpc, m_manager);
        ASSERT_EQ(m_rpc.frames.size(), 1u) << c.pName;
        const Frame& f = m_rpc.frames[0];
        EXPECT_EQ(f.bytes[0], c.uByte) << c.pName;
        EXPECT_EQ(f.ePriority, c.ePriority) << c.pName;
        EXPECT_EQ(f.eReliability, RakNet::RELIABLE_ORDERED) << c.pName;
        EXPECT_EQ(f.cChannel, c.cChannel) << c.pName;
        EXPECT_EQ(f.bBroadcast, c.bBroadcast) << c.pName;
        EXPECT_EQ(f.target.IsUndefined(), c.bBroadcast) << c.pName;
    }
    EXPECT_TRUE(m_manager.IsRaceTimedOut());
}

TEST_F(QorRPCTest, SpectatorTargetToNobodyIsNotSent)
{
    m_rpc.QorRPC_SpectatorTarget_Send(RakNet::AddressOrGUID(), true);
    EXPECT_TRUE(m_rpc.frames.empty());
}

TEST_F(QorRPCTest, SlotListGoesToEachOtherPlayerAlone)
{
    m_manager.SetHostSlotIndex(0);
    m_manager.Place(5);
    m_rpc.QorRPC_LobbySlots_Send(&m_manager);
    ASSERT_EQ(m_rpc.frames.size(), 2u); // slots 2 and 5: neither the host's nor this peer's own
    const uint64_t auTargets[] = {1002, 1005};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m_rpc.frames[i].bytes[0], 141);
        EXPECT_EQ(m_rpc.frames[i].target.rakNetGuid.g, auTargets[i]);
        EXPECT_FALSE(m_rpc.frames[i].bBroadcast);
        EXPECT_EQ(m_rpc.frames[i].cChannel, 0);
    }
}

TEST_F(QorRPCTest, CarStateFromItsDriverJoinsTheHistory)
{
    Core::LogCapture log;
    EXPECT_EQ(Deliver(StateFrame(2, 12.f)), RakNet::RR_STOP_PROCESSING_AND_DEALLOCATE);
    const Network::VehicleStateHistory& history = m_rpc.GetHistory(2);
    ASSERT_EQ(history.iCount, 1);
    EXPECT_EQ(history.Newest().uTime, 4321u);
    EXPECT_NEAR(history.Newest().afPosition[0], 12.f, 1e-3f);
    EXPECT_EQ(history.uLastReceived, 5000u);
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u);
}

TEST_F(QorRPCTest, ForgedCarStatesAreDroppedWithOneWarning)
{
    std::vector<uint8_t> noTimeStamp = StateFrame(2);
    noTimeStamp.erase(noTimeStamp.begin(), noTimeStamp.begin() + 5); // [134][payload]
    std::vector<uint8_t> cut = StateFrame(2);
    cut.resize(20);
    RakNet::BitStream infinite; // slot 2, then a position length that is not finite
    infinite.WriteBitsValue(2, 4);
    infinite.Write(std::numeric_limits<float>::infinity());
    for (int i = 0; i < 40; ++i)
        infinite.Write(uint8_t{0x3F});
    struct Case {
        const char* pName;
        std::vector<uint8_t> bytes;
        uint64_t uSender;
        const char* pReason; // in the warning
    } cases[] = {
        {"another player's car", StateFrame(0), 1002, "another player's car"},
        {"this peer's own car", StateFrame(1), 1002, "another player's car"},
        {"a slot index of 12", StateFrame(12), 1002, "past the eight slots"},
        {"a sender without a slot", StateFrame(2), 4242, "holds no slot"},
        {"a truncated state", cut, 1002, "short or unreadable"},
        {"no time stamp", noTimeStamp, 1002, "no time stamp"},
        {"a place no stage reaches", StateFrame(2, 1.0e18f), 1002, "not a place a car can be"},
        {"an infinite position", FrameBytes(QorRPC::MSG_VehicleState, infinite), 1002, "short or unreadable"},
    };
    for (const Case& c : cases) {
        Core::LogCapture log;
        Deliver(c.bytes, c.uSender);
        EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u) << c.pName;
        EXPECT_TRUE(log.Contains(c.pReason, Core::LOG_WARNING)) << c.pName;
        EXPECT_TRUE(HistoriesEmpty()) << c.pName;
    }
}

TEST_F(QorRPCTest, RaceEventsNamingAnotherCarOrOutOfRangeAreDropped)
{
    RakNet::BitStream checkPoint;
    QorRPCMessages::WriteCheckPoint(checkPoint, {2, 0, 1, 0, 900}); // vehicle 0 from slot 2
    RakNet::BitStream penalty;
    QorRPCMessages::WriteVehicleTime(penalty, {3, 5000});
    RakNet::BitStream finished;
    QorRPCMessages::WriteVehicleTime(finished, {1, 5000});
    RakNet::BitStream breakable;
    QorRPCMessages::WriteBreakableForce(breakable, {0, 2, 10.f});
    RakNet::BitStream negativePenalty;
    QorRPCMessages::WriteVehicleTime(negativePenalty, {2, -5});
    RakNet::BitStream negativeFinish;
    QorRPCMessages::WriteVehicleTime(negativeFinish, {2, -5});
    RakNet::BitStream truncated;
    truncated.Write(uint8_t{2});
    truncated.Write(uint8_t{0});
    struct Case {
        const char* pName;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"check point of car 0", FrameBytes(QorRPC::MSG_CheckPoint, checkPoint)},
        {"penalty of car 3", FrameBytes(QorRPC::MSG_PenaltyTime, penalty)},
        {"finish of car 1", FrameBytes(QorRPC::MSG_RaceFinished, finished)},
        {"breakable hit on car 0", FrameBytes(QorRPC::MSG_BreakableForce, breakable)},
        {"a truncated check point", FrameBytes(QorRPC::MSG_CheckPoint, truncated)},
        {"a negative penalty of the sender's car", FrameBytes(QorRPC::MSG_PenaltyTime, negativePenalty)},
        {"a negative finish time of the sender's car", FrameBytes(QorRPC::MSG_RaceFinished, negativeFinish)},
    };
    for (const Case& c : cases) {
        Core::LogCapture log;
        EXPECT_EQ(Deliver(c.bytes), RakNet::RR_STOP_PROCESSING_AND_DEALLOCATE) << c.pName;
        EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u) << c.pName;
        EXPECT_FALSE(log.Contains("_Retrieve")) << c.pName;
    }
}

// The frame of a slot list holding the records.
std::vector<uint8_t> SlotList(const std::vector<QorRPCMessages::SlotRecord>& records)
{
    RakNet::BitStream payload;
    for (const QorRPCMessages::SlotRecord& record : records)
        QorRPCMessages::WriteSlotRecord(payload, record);
    return FrameBytes(QorRPC::MSG_LobbySlots, payload);
}

std::vector<QorRPCMessages::SlotRecord> HostsList()
{
    std::vector<QorRPCMessages::SlotRecord> records(Network::kNetworkSlotCount);
    records[0].uGuid = 1000;
    records[0].sName = u"Host";
    records[1].uGuid = 1001;
    records[1].sName = u"Me, as the host saw me";
    records[1].auSetup[1] = 7;
    records[3].uGuid = 1003;
    records[3].sName = u"Newcomer";
    records[3].uTeam = 2;
    records[3].uCountry = 79;
    return records;
}

TEST_F(QorRPCTest, SlotListFromTheHostReplacesTheSlots)
{
    m_rpc.bSenderHost = true;
    Core::LogCapture log;
    Deliver(SlotList(HostsList()), 1000);
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u);
    EXPECT_EQ(m_manager.GetLobbySlot(2).guid, RakNet::UNASSIGNED_RAKNET_GUID); // left, per the host
    EXPECT_EQ(m_manager.GetLobbySlot(3).guid.g, 1003u);
    EXPECT_EQ(m_manager.GetLobbySlot(3).sName, u"Newcomer");
    EXPECT_EQ(m_manager.GetLobbySlot(3).uTeam, 2);
    EXPECT_EQ(m_manager.GetLobbySlot(1).sName, u"Me, as the host saw me");
    EXPECT_EQ(m_manager.GetHostSlotIndex(), 0);
    // this peer's own slot was overwritten: its own setup goes back in
    EXPECT_EQ(m_manager.filledSlots, std::vector<int>{1});
}

TEST_F(QorRPCTest, ANewcomerTheHostHasNoNameForYetStaysNameless)
{
    // the host lists a slot the moment a player connects, before his own record came: that
    // slot is no "Player", the game tells of him when his name comes
    m_rpc.bSenderHost = true;
    std::vector<QorRPCMessages::SlotRecord> records = HostsList();
    records[3].sName.clear();
    Deliver(SlotList(records), 1000);
    EXPECT_EQ(m_manager.GetLobbySlot(3).guid.g, 1003u);
    EXPECT_EQ(m_manager.GetLobbySlot(3).sName, u"");
    records[3].sName = u"Gina";
    Deliver(SlotList(records), 1000);
    EXPECT_EQ(m_manager.GetLobbySlot(3).sName, u"Gina");
}

TEST_F(QorRPCTest, BadSlotListsChangeNothing)
{
    std::vector<QorRPCMessages::SlotRecord> badCountry = HostsList();
    badCountry[3].uCountry = 80;
    std::vector<QorRPCMessages::SlotRecord> badTyre = HostsList();
    badTyre[3].auSetup[0] = 3;
    std::vector<QorRPCMessages::SlotRecord> badLevel = HostsList();
    badLevel[0].auSetup[15] = 9;
    RakNet::BitStream hugeName;
    QorRPCMessages::WriteSlotRecord(hugeName, QorRPCMessages::SlotRecord());
    hugeName.Write(uint64_t{1003});
    hugeName.Write(uint64_t{0});
    hugeName.Write(uint16_t{65535});
    hugeName.Write(uint16_t{u'x'});
    struct Case {
        const char* pName;
        std::vector<uint8_t> bytes;
        bool bFromHost;
    } cases[] = {
        {"from a peer that is not the host", SlotList(HostsList()), false},
        {"a country past the list", SlotList(badCountry), true},
        {"a tyre type past snow", SlotList(badTyre), true},
        {"a setup level past 8", SlotList(badLevel), true},
        {"a name claiming 65,535 code units", FrameBytes(QorRPC::MSG_LobbySlots, hugeName), true},
    };
    for (const Case& c : cases) {
        m_rpc.bSenderHost = c.bFromHost;
        Core::LogCapture log;
        Deliver(c.bytes, 1000);
        EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u) << c.pName;
        EXPECT_EQ(m_manager.GetLobbySlot(2).guid.g, 1002u) << c.pName;
        EXPECT_EQ(m_manager.GetLobbySlot(3).guid, RakNet::UNASSIGNED_RAKNET_GUID) << c.pName;
        EXPECT_EQ(m_manager.GetHostSlotIndex(), Network::RaknetNetworkManager::kNoHost) << c.pName;
        EXPECT_TRUE(m_manager.filledSlots.empty()) << c.pName;
    }
}

// The frame of a player's own slot record.
std::vector<uint8_t> OwnSlot(uint64_t uGuid, bool bSpectator)
{
    QorRPCMessages::SlotRecord record;
    record.uGuid = uGuid;
    record.sName = u"Client";
    record.bSpectator = bSpectator;
    record.uCountry = 12;
    RakNet::BitStream payload;
    QorRPCMessages::WriteSlotRecord(payload, record);
    return FrameBytes(QorRPC::MSG_LobbySlot, payload);
}

TEST_F(QorRPCTest, HostKeepsSomeoneRacing)
{
    m_rpc.bLocalHost = true;
    m_manager.SetHostSlotIndex(1);
    m_manager.GetLobbySlot(0).bSpectator = true;
    m_manager.GetLobbySlot(1).bSpectator = true;
    Deliver(OwnSlot(1002, true));
    EXPECT_EQ(m_manager.GetLobbySlot(2).sName, u"Client");
    EXPECT_EQ(m_manager.GetLobbySlot(2).uCountry, 12);
    EXPECT_FALSE(m_manager.GetLobbySlot(2).bSpectator); // every other player watches already
    // the reply to everyone shows it: slot 2's record in the list sent to slot 0
    ASSERT_FALSE(m_rpc.frames.empty());
    const Frame& reply = m_rpc.frames[0];
    EXPECT_EQ(reply.bytes[0], 141);
    RakNet::BitStream stream(reply.bytes.data() + 1, static_cast<unsigned>(reply.bytes.size() - 1), true);
    QorRPCMessages::SlotRecord record;
    for (int i = 0; i <= 2; ++i)
        ASSERT_TRUE(QorRPCMessages::ReadSlotRecord(stream, record));
    EXPECT_EQ(record.uGuid, 1002u);
    EXPECT_FALSE(record.bSpectator);
}

TEST_F(QorRPCTest, OwnSlotMessagesTheHostRefuses)
{
    struct Case {
        const char* pName;
        bool bLocalHost;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"received by a peer that is not the host", false, OwnSlot(1002, false)},
        {"describing another player", true, OwnSlot(1000, true)},
    };
    for (const Case& c : cases) {
        m_rpc.bLocalHost = c.bLocalHost;
        m_rpc.frames.clear();
        Core::LogCapture log;
        Deliver(c.bytes);
        EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u) << c.pName;
        EXPECT_TRUE(m_rpc.frames.empty()) << c.pName;
        EXPECT_EQ(m_manager.GetLobbySlot(0).sName, u"Player") << c.pName;
        EXPECT_FALSE(m_manager.GetLobbySlot(0).bSpectator) << c.pName;
    }
}

// In an online room the host took the player in as the member the platform vouched for: a
// record giving another online id is dropped, and the name stays the member's.
TEST_F(QorRPCTest, AnOnlineMemberKeepsTheIdentityThePlatformVouchedFor)
{
    m_rpc.bLocalHost = true;
    m_manager.SetHostSlotIndex(0);
    m_manager.GetLobbySlot(2).uOnlineId = 76561190000000002ull;
    m_manager.GetLobbySlot(2).sName = u"bruno";
    const auto Record = [](uint64_t uOnlineId, const char16_t* pName) {
        QorRPCMessages::SlotRecord record;
        record.uGuid = 1002;
        record.uOnlineId = uOnlineId;
        record.sName = pName;
        record.uCountry = 12;
        RakNet::BitStream payload;
        QorRPCMessages::WriteSlotRecord(payload, record);
        return FrameBytes(QorRPC::MSG_LobbySlot, payload);
    };
    struct Case {
        const char* pName;
        uint64_t uOnlineId;
        const char16_t* pGiven;
        bool bTaken;
    } cases[] = {
        {"no online id", 0, u"bruno", false},
        {"another player's online id", 76561190000000003ull, u"carla", false},
        {"its own online id and another name", 76561190000000002ull, u"Mallory", true},
    };
    for (const Case& c : cases) {
        m_manager.GetLobbySlot(2).uCountry = 0;
        Core::LogCapture log;
        Deliver(Record(c.uOnlineId, c.pGiven));
        EXPECT_EQ(log.Count(Core::LOG_WARNING), c.bTaken ? 0u : 1u) << c.pName;
        EXPECT_EQ(m_manager.GetLobbySlot(2).uOnlineId, 76561190000000002ull) << c.pName;
        EXPECT_EQ(m_manager.GetLobbySlot(2).sName, u"bruno") << c.pName;
        EXPECT_EQ(m_manager.GetLobbySlot(2).uCountry, c.bTaken ? 12 : 0) << c.pName;
    }
    // on LAN there is no platform: the record's name is the player's
    m_manager.SetLan(true);
    Deliver(Record(0, u"Bruno"));
    EXPECT_EQ(m_manager.GetLobbySlot(2).sName, u"Bruno");
}

// A join proof: 64 bytes; a shorter one is dropped with a warning, and only an online host
// looks at one (a member that is not the host only notes it).
TEST_F(QorRPCTest, AJoinProofIsReadWhole)
{
    RakNet::BitStream shortProof;
    for (int i = 0; i < 63; ++i)
        shortProof.Write(static_cast<uint8_t>('a'));
    Core::LogCapture log;
    Deliver(FrameBytes(QorRPC::MSG_JoinProof, shortProof), 4242);
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u);
    EXPECT_TRUE(log.Contains("QorRPC_JoinProof"));
    RakNet::BitStream proof;
    QorRPCMessages::WriteJoinProof(proof, std::string(64, 'b'));
    Core::LogCapture quiet;
    Deliver(FrameBytes(QorRPC::MSG_JoinProof, proof), 4242);
    EXPECT_EQ(quiet.Count(Core::LOG_WARNING), 0u);
    EXPECT_TRUE(m_rpc.frames.empty()); // nothing answered, nobody taken in
    for (int i = 0; i < Network::kNetworkSlotCount; ++i)
        EXPECT_NE(m_manager.GetLobbySlot(i).guid.g, 4242u) << i;
}

TEST_F(QorRPCTest, OwnSlotFromAStrangerStillAnnouncesTheList)
{
    m_rpc.bLocalHost = true;
    m_manager.SetHostSlotIndex(1);
    Core::LogCapture log;
    Deliver(OwnSlot(4242, false), 4242);
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u);
    EXPECT_EQ(m_rpc.frames.size(), 2u); // the list to slots 0 and 2
    for (int i = 0; i < Network::kNetworkSlotCount; ++i)
        EXPECT_NE(m_manager.GetLobbySlot(i).sName, u"Client") << i;
}

TEST_F(QorRPCTest, RaceTimeOutStartsTheEndCountdownWhileRacing)
{
    const std::vector<uint8_t> bytes = FrameBytes(QorRPC::MSG_RaceTimout, RakNet::BitStream());
    m_manager.Place(3, true); // a spectator
    m_manager.CopyLobbySlotsToRace();
    m_manager.SetState(Network::NS_RacePlaying);
    m_manager.SetTimedOut(true);
    // only the first finisher ends the race, once he has finished: nobody else, nor he before
    struct Refused {
        const char* pWho;
        uint64_t uSender;
        const char* pWhy;
    };
    for (const Refused& r : {Refused{"a stranger", 4242, "holds no slot"},
                             Refused{"a spectator", TestManager::Guid(3).g, "does not race"},
                             Refused{"a racer still racing", TestManager::Guid(2).g, "has not finished"}}) {
        Core::LogCapture log;
        Deliver(bytes, r.uSender);
        EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u) << r.pWho;
        EXPECT_TRUE(log.Contains(r.pWhy)) << r.pWho;
        EXPECT_FALSE(m_manager.IsRaceTimedOut()) << r.pWho;
    }

    RakNet::BitStream finished;
    QorRPCMessages::WriteVehicleTime(finished, {2, 255000});
    SeeTheStageDriven(255000);
    Deliver(FrameBytes(QorRPC::MSG_RaceFinished, finished));
    EXPECT_EQ(m_manager.GetFinish(2), 255000);
    Deliver(bytes);
    EXPECT_TRUE(m_manager.IsRaceTimedOut());
    EXPECT_FLOAT_EQ(m_manager.GetTimeOutRemaining(), 60.f);
    EXPECT_FALSE(m_manager.IsTimedOut());

    // a second time-out does not start the minute again
    m_manager.SetTimeOutRemaining(20.f);
    Core::LogCapture again;
    Deliver(bytes);
    EXPECT_TRUE(again.Contains("already under way"));
    EXPECT_FLOAT_EQ(m_manager.GetTimeOutRemaining(), 20.f);
}

TEST_F(QorRPCTest, AFinishCountsForTheResultsEvenAfterTheRace)
{
    m_manager.CopyLobbySlotsToRace();
    m_manager.SetState(Network::NS_RacePlaying);
    SeeTheStageDriven(200000);
    m_manager.SetState(Network::NS_InLobby); // this game already left the race
    m_rpc.uNow += 55650; // this game's clock runs on at the rate it ran (here the wall clock's)
    RakNet::BitStream finished;
    QorRPCMessages::WriteVehicleTime(finished, {2, 255650});
    Deliver(FrameBytes(QorRPC::MSG_RaceFinished, finished));
    EXPECT_EQ(m_manager.GetFinish(2), 255650);
    EXPECT_TRUE(m_manager.GetFinish(0) < 0 && m_manager.GetFinish(1) < 0);
    EXPECT_FALSE(m_manager.AllFinishesKnown()); // slots 0 and 1 are still to report
    // the first finish a slot reports is its finish
    RakNet::BitStream later;
    QorRPCMessages::WriteVehicleTime(later, {2, 1500});
    Deliver(FrameBytes(QorRPC::MSG_RaceFinished, later));
    EXPECT_EQ(m_manager.GetFinish(2), 255650);
    m_manager.RecordFinish(0, 0);
    m_manager.RecordFinish(1, 250000);
    EXPECT_TRUE(m_manager.AllFinishesKnown());
}

TEST_F(QorRPCTest, SpectatorTargetMarksTheSendersSlot)
{
    RakNet::BitStream watched;
    QorRPCMessages::WriteSpectatorTarget(watched, true);
    Deliver(FrameBytes(QorRPC::MSG_SpectatorTarget, watched));
    EXPECT_TRUE(m_manager.GetLobbySlot(2).bSpectatorTarget);
    EXPECT_FALSE(m_manager.GetLobbySlot(0).bSpectatorTarget);
}

TEST_F(QorRPCTest, TrackFromAPeerThatIsNotTheHostIsDropped)
{
    RakNet::BitStream track;
    QorRPCMessages::WriteTrack(track, {1, 1, 0, 0, false});
    Core::LogCapture log;
    Deliver(FrameBytes(QorRPC::MSG_LobbyTrack, track));
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u);
}

// The host's stage choice is taken only when each of its values is one the game offers: the
// wire's 3 bits carry up to 7, but a time of day past Evening or a weather past
// StrongPrecipitations is no choice and changes nothing.
TEST_F(QorRPCTest, TrackFromTheHostTakesOnlyTimesAndWeathersThatExist)
{
    TestSupport::ResetOnSampleData();
    Brenmor::StrongPtr<QorRaceManager> pRaces = TestSupport::MakeRaceManager();
    ASSERT_EQ(QorRaceManager::s_pSingletonInstance, pRaces.Get());
    struct Case {
        uint8_t uTimeOfDay;
        uint8_t uWeather;
        bool bTaken;
    };
    const Case kCases[] = {
        {QorTimeofDay::Evening, QorWeather::StrongPrecipitations, true}, // the last of each
        {QorTimeofDay::Dawn, QorWeather::Clear, true},
        {3, QorWeather::Clear, false}, // one past Evening
        {QorTimeofDay::Noon, 3, false}, // one past StrongPrecipitations
        {7, 7, false},
    };
    m_rpc.bSenderHost = true;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "time " << int(c.uTimeOfDay) << ", weather " << int(c.uWeather));
        pRaces->m_iRallyIndex = 0;
        pRaces->m_iSpecialIndex = 0;
        pRaces->m_TimeOfDay = QorTimeofDay::Noon;
        pRaces->m_Weather = QorWeather::Cloudy;
        RakNet::BitStream track;
        QorRPCMessages::WriteTrack(track, {1, 1, c.uTimeOfDay, c.uWeather, false});
        Core::LogCapture log;
        Deliver(FrameBytes(QorRPC::MSG_LobbyTrack, track));
        EXPECT_EQ(log.Count(Core::LOG_WARNING), c.bTaken ? 0u : 1u);
        EXPECT_EQ(pRaces->m_iRallyIndex, c.bTaken ? 1 : 0);
        EXPECT_EQ(pRaces->m_iSpecialIndex, c.bTaken ? 1 : 0);
        EXPECT_EQ(static_cast<int>(pRaces->m_TimeOfDay), c.bTaken ? c.uTimeOfDay : int(QorTimeofDay::Noon));
        EXPECT_EQ(static_cast<int>(pRaces->m_Weather), c.bTaken ? c.uWeather : int(QorWeather::Cloudy));
    }
    pRaces.Reset();
    QorRaceManager::s_pSingletonInstance = nullptr;
}

} // namespace

// A racer's finish counts only when its car could have driven it as this game saw the race:
// each finish below is refused for its reason, with one warning, and records nothing.
TEST_F(QorRPCTest, AFinishNoCarCouldHaveDrivenIsRefused)
{
    m_manager.Place(3, true); // a spectator
    m_manager.CopyLobbySlotsToRace();
    m_manager.SetState(Network::NS_RacePlaying);
    struct Case {
        const char* pWhat;
        int iCheckPoints; // validated in order before the finish
        uint64_t uSender;
        uint8_t uSlot;
        int iClaimMs;
        const char* pWhy;
    };
    const Case cases[] = {
        {"a spectator's finish", 3, TestManager::Guid(3).g, 3, 200000, "not a racer when the race started"},
        {"checkpoints skipped", 2, TestManager::Guid(2).g, 2, 200000, "checkpoints in order"},
        {"1.5 s on a 5 km stage", 3, TestManager::Guid(2).g, 2, 1500, "shorter than the stage"},
        {"ninety seconds short of the clock", 3, TestManager::Guid(2).g, 2, 110000, "(too short)"},
        {"ninety seconds past the clock", 3, TestManager::Guid(2).g, 2, 290000, "(not yet reached)"},
    };
    for (const Case& c : cases) {
        m_rpc.GetFinishWatch().Reset();
        SeeTheStageDriven(200000, c.iCheckPoints);
        RakNet::BitStream finished;
        QorRPCMessages::WriteVehicleTime(finished, {c.uSlot, c.iClaimMs});
        Core::LogCapture log;
        Deliver(FrameBytes(QorRPC::MSG_RaceFinished, finished), c.uSender);
        EXPECT_EQ(log.Count(Core::LOG_WARNING), 1u) << c.pWhat;
        EXPECT_TRUE(log.Contains(c.pWhy)) << c.pWhat;
        EXPECT_LT(m_manager.GetFinish(c.uSlot), 0) << c.pWhat;
        // and a time-out from that sender starts nothing: its finish did not count
        Deliver(FrameBytes(QorRPC::MSG_RaceTimout, RakNet::BitStream()), c.uSender);
        EXPECT_FALSE(m_manager.IsRaceTimedOut()) << c.pWhat;
    }
    // the same racer driving it: counts
    m_rpc.GetFinishWatch().Reset();
    SeeTheStageDriven(200000);
    RakNet::BitStream finished;
    QorRPCMessages::WriteVehicleTime(finished, {2, 201000});
    Deliver(FrameBytes(QorRPC::MSG_RaceFinished, finished));
    EXPECT_EQ(m_manager.GetFinish(2), 201000);
}

// A racer whose connection was lost comes back only as a new member: nothing it says of the
// race it left counts.
TEST_F(QorRPCTest, AFinishFromARacerWhoLeftIsRefused)
{
    m_manager.CopyLobbySlotsToRace();
    m_manager.SetState(Network::NS_RacePlaying);
    SeeTheStageDriven(200000);
    m_rpc.OnClosedConnection(RakNet::UNASSIGNED_SYSTEM_ADDRESS, TestManager::Guid(2), RakNet::LCR_CONNECTION_LOST);
    RakNet::BitStream finished;
    QorRPCMessages::WriteVehicleTime(finished, {2, 200000});
    Core::LogCapture log;
    Deliver(FrameBytes(QorRPC::MSG_RaceFinished, finished));
    EXPECT_TRUE(log.Contains("a new member"));
    EXPECT_LT(m_manager.GetFinish(2), 0);
}

// Who races is settled in the lobby: once the host left it, a record turning its sender from
// spectator to racer (or back) is refused and the slot keeps its flag.
TEST_F(QorRPCTest, ASpectatorTurnsRacerOnlyInTheLobby)
{
    m_rpc.bLocalHost = true;
    m_manager.Place(3, true);
    for (const int iState : {Network::NS_EveryoneReady, Network::NS_RacePlaying, Network::NS_RaceGameResults}) {
        m_manager.SetState(iState);
        QorRPCMessages::SlotRecord record;
        record.uGuid = TestManager::Guid(3).g;
        record.sName = u"Racer now";
        record.bSpectator = false;
        RakNet::BitStream payload;
        QorRPCMessages::WriteSlotRecord(payload, record);
        Core::LogCapture log;
        Deliver(FrameBytes(QorRPC::MSG_LobbySlot, payload), TestManager::Guid(3).g);
        EXPECT_TRUE(log.Contains("only in the lobby")) << iState;
        EXPECT_TRUE(m_manager.GetLobbySlot(3).bSpectator) << iState;
        EXPECT_NE(m_manager.GetLobbySlot(3).sName, u"Racer now") << iState;
    }
    m_manager.SetState(Network::NS_InLobby);
    QorRPCMessages::SlotRecord record;
    record.uGuid = TestManager::Guid(3).g;
    record.bSpectator = false;
    RakNet::BitStream payload;
    QorRPCMessages::WriteSlotRecord(payload, record);
    Deliver(FrameBytes(QorRPC::MSG_LobbySlot, payload), TestManager::Guid(3).g);
    EXPECT_FALSE(m_manager.GetLobbySlot(3).bSpectator);
}
