// Who a peer is, in a room whose host says who each member is: real peers on 127.0.0.1, each
// with the mesh, the identity check on, and a hostile peer that claims a member's GUID first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "ImpostorPeer.h"
#include "PeerHarness.h"
#include "platform/core/Log.h"
#include "platform/online/peer/FullyConnectedMesh2.h"

using namespace RakNet;
using Brenmor::Core::LogCapture;
using PeerTest::Impostor;
using PeerTest::Peer;
using PeerTest::PumpFor;
using PeerTest::PumpUntil;

namespace {

std::string At(unsigned short uPort) { return "127.0.0.1|" + std::to_string(uPort); }

// Peer 0 is the room's host (it takes every newcomer); the others join it as the game does:
// the address they call is vouched for, and the host's lists say who everyone else is.
class Room : public ::testing::Test {
protected:
    void Start(int count)
    {
        for (int i = 0; i < count; ++i) {
            meshes.push_back(std::make_unique<FullyConnectedMesh2>());
            peers.push_back(std::make_unique<Peer>());
            peers.back()->Attach(meshes.back().get());
            peers.back()->Get()->SetIdentityCheck(true);
        }
        peers[0]->Get()->SetAdmitNewcomers(true);
    }
    void TearDown() override { peers.clear(); }
    std::vector<Peer*> All()
    {
        std::vector<Peer*> result;
        for (auto& peer : peers)
            result.push_back(peer.get());
        return result;
    }
    // Peer i calls the host (does not wait).
    void Join(int i)
    {
        meshes[i]->SetIntroducer(peers[0]->Guid());
        peers[i]->Get()->VouchForAddress(SystemAddress("127.0.0.1", peers[0]->Port()));
        peers[i]->ConnectTo(*peers[0]);
    }
    bool Meshed(const std::vector<int>& members)
    {
        for (int i : members)
            for (int j : members)
                if (i != j && peers[i]->Get()->GetSystemAddressFromGuid(peers[j]->Guid()).port != peers[j]->Port())
                    return false;
        for (int i : members)
            if (peers[i]->Get()->NumberOfConnections() != members.size() - 1)
                return false;
        return true;
    }
    // Reports of a connection with that GUID the peer's caller received.
    size_t ConnectionsReported(int i, const RakNetGUID& guid)
    {
        size_t uCount = 0;
        for (const PeerTest::Received& r : peers[i]->m_vReceived)
            if ((r.Id() == ID_NEW_INCOMING_CONNECTION || r.Id() == ID_CONNECTION_REQUEST_ACCEPTED) && r.guid == guid)
                ++uCount;
        return uCount;
    }
    // The impostor calls peer i as `claimed` (on its own thread: the peers must answer ENet's
    // handshake meanwhile) and says one thing.
    bool Claim(Impostor& mallory, int i, const RakNetGUID& claimed)
    {
        bool bClaimed = false;
        std::thread claim([&] { bClaimed = mallory.ClaimTo(peers[i]->Port(), claimed); });
        PumpFor(All(), 600);
        claim.join();
        return bClaimed;
    }

    std::vector<std::unique_ptr<FullyConnectedMesh2>> meshes;
    std::vector<std::unique_ptr<Peer>> peers;
};

} // namespace

// Carla is in the room; an impostor with Alice's GUID reaches Carla before Alice has even joined.
// It is held, not taken; once the host introduces the real Alice, it is refused (both addresses
// logged) and Alice's own connection is taken, whichever of the two calls the other.
TEST_F(Room, AnImpostorWhoComesFirstIsRefusedOnceTheHostIntroducesTheRealMember)
{
    for (const bool bAliceCalls : {true, false}) {
        SCOPED_TRACE(bAliceCalls ? "Alice's GUID is the lower: she calls Carla" : "Carla's GUID is the lower: she calls Alice");
        peers.clear();
        meshes.clear();
        Start(3);
        // who is Alice and who Carla decides which side of the pair calls
        const bool bOneLower = peers[1]->Guid() < peers[2]->Guid();
        const int iAlice = bOneLower == bAliceCalls ? 1 : 2;
        const int iCarla = 3 - iAlice;
        const RakNetGUID alice = peers[iAlice]->Guid();
        LogCapture log;
        Join(iCarla);
        ASSERT_TRUE(PumpUntil(All(), [&] { return Meshed({0, iCarla}); }));

        Impostor mallory;
        ASSERT_TRUE(Claim(mallory, iCarla, alice)) << "the impostor never reached Carla";
        PumpFor(All(), 200);
        // held: not a member, nothing it said delivered, its connection not yet closed
        EXPECT_FALSE(mallory.m_bClosed);
        EXPECT_EQ(peers[iCarla]->Get()->NumberOfConnections(), 1);
        EXPECT_EQ(peers[iCarla]->Get()->GetSystemAddressFromGuid(alice), UNASSIGNED_SYSTEM_ADDRESS);
        EXPECT_EQ(ConnectionsReported(iCarla, alice), 0u);
        EXPECT_TRUE(log.Contains("says it is " + std::string(alice.ToString()) + ", which nobody has vouched for yet: held"));

        Join(iAlice);
        ASSERT_TRUE(PumpUntil(All(), [&] {
            mallory.Service();
            return Meshed({0, 1, 2}) && mallory.m_bClosed;
        }, 5000)) << "Carla: " << peers[iCarla]->Get()->NumberOfConnections() << " connections";
        PumpFor(All(), 200);
        EXPECT_EQ(peers[iCarla]->Get()->GetSystemAddressFromGuid(alice).port, peers[iAlice]->Port());
        EXPECT_EQ(ConnectionsReported(iCarla, alice), 1u);
        EXPECT_TRUE(log.Contains(At(mallory.Port()) + " says it is " + alice.ToString() + ", which was vouched for at " +
                                 At(peers[iAlice]->Port()) + ": refused"));
        for (Peer* p : All())
            EXPECT_EQ(p->Count(ID_USER_PACKET_ENUM), 0u) << "the impostor's message arrived";
        // a later claim, Alice connected, is refused at once
        Impostor late;
        ASSERT_TRUE(Claim(late, iCarla, alice));
        PumpUntil(All(), [&] {
            late.Service();
            return late.m_bClosed;
        }, 2000);
        EXPECT_TRUE(late.m_bClosed);
        EXPECT_EQ(peers[iCarla]->Get()->GetSystemAddressFromGuid(alice).port, peers[iAlice]->Port());
        EXPECT_EQ(peers[iCarla]->Count(ID_USER_PACKET_ENUM), 0u);
    }
}

// The host is whoever the game called: an impostor with the host's GUID that reaches the joiner
// before the joiner's own call is answered is held, then refused when the real host answers.
TEST_F(Room, AnImpostorWithTheHostsGuidBeforeTheJoinerReachesTheHostIsRefused)
{
    Start(2);
    LogCapture log;
    Impostor mallory;
    ASSERT_TRUE(Claim(mallory, 1, peers[0]->Guid()));
    EXPECT_EQ(peers[1]->Get()->NumberOfConnections(), 0);
    Join(1);
    ASSERT_TRUE(PumpUntil(All(), [&] {
        mallory.Service();
        return Meshed({0, 1}) && mallory.m_bClosed;
    }, 5000));
    EXPECT_EQ(peers[1]->Get()->GetSystemAddressFromGuid(peers[0]->Guid()).port, peers[0]->Port());
    EXPECT_EQ(ConnectionsReported(1, peers[0]->Guid()), 1u);
    EXPECT_EQ(peers[1]->Count(ID_USER_PACKET_ENUM), 0u);
    EXPECT_TRUE(log.Contains(At(mallory.Port()) + " says it is " + peers[0]->Guid().ToString() +
                             ", which was vouched for at " + At(peers[0]->Port()) + ": refused"));
}

// A member's call that comes before the host's word on it waits, and what it sent with it, and
// both arrive once the host introduces it.
TEST_F(Room, AMembersConnectionBeforeTheHostsIntroductionWaitsAndIsThenTaken)
{
    Start(3);
    Join(1);
    ASSERT_TRUE(PumpUntil(All(), [&] { return Meshed({0, 1}); }));
    // peer 2 reaches member 1 before it has joined the host (as a call that overtakes the
    // host's notice would), and speaks at once
    peers[2]->Get()->VouchForAddress(SystemAddress("127.0.0.1", peers[1]->Port()));
    peers[2]->ConnectTo(*peers[1]);
    ASSERT_TRUE(PumpUntil(All(), [&] { return peers[2]->Count(ID_CONNECTION_REQUEST_ACCEPTED) == 1; }));
    const unsigned char aHello[] = {ID_USER_PACKET_ENUM, 'h', 'i'};
    ASSERT_NE(peers[2]->Get()->Send(reinterpret_cast<const char*>(aHello), 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                    AddressOrGUID(peers[1]->Guid()), false),
              0u);
    PumpFor(All(), 300);
    EXPECT_EQ(ConnectionsReported(1, peers[2]->Guid()), 0u);
    EXPECT_EQ(peers[1]->Count(ID_USER_PACKET_ENUM), 0u) << "a member nobody vouched for was heard";
    Join(2);
    ASSERT_TRUE(PumpUntil(All(), [&] { return Meshed({0, 1, 2}) && peers[1]->Count(ID_USER_PACKET_ENUM) == 1; }, 5000));
    EXPECT_EQ(ConnectionsReported(1, peers[2]->Guid()), 1u);
    // the connection came first, its message after it
    size_t uConnection = 0, uMessage = 0;
    for (size_t k = 0; k < peers[1]->m_vReceived.size(); ++k) {
        const PeerTest::Received& r = peers[1]->m_vReceived[k];
        if (r.Id() == ID_NEW_INCOMING_CONNECTION && r.guid == peers[2]->Guid())
            uConnection = k;
        if (r.Id() == ID_USER_PACKET_ENUM)
            uMessage = k;
    }
    EXPECT_LT(uConnection, uMessage);
}

// Honest rooms form a full mesh whatever the order: three joiners calling the host in the same
// instant (introductions and the members' calls crossing), and joiners one after another.
TEST_F(Room, HonestRoomsOfThreeAndFourFormAFullMesh)
{
    for (const int count : {3, 4}) {
        for (const bool bAtOnce : {true, false}) {
            SCOPED_TRACE(std::to_string(count) + (bAtOnce ? " peers, joining at once" : " peers, one after another"));
            peers.clear();
            meshes.clear();
            Start(count);
            LogCapture log;
            std::vector<int> members = {0};
            for (int i = 1; i < count; ++i) {
                Join(i);
                members.push_back(i);
                if (!bAtOnce) {
                    ASSERT_TRUE(PumpUntil(All(), [&] { return Meshed(members); }, 5000));
                }
            }
            ASSERT_TRUE(PumpUntil(All(), [&] { return Meshed(members); }, 10000));
            PumpFor(All(), 100);
            EXPECT_FALSE(log.Contains(": refused"));
            for (int i = 0; i < count; ++i) {
                for (int j = 0; j < count; ++j) {
                    if (i != j) {
                        EXPECT_GE(ConnectionsReported(i, peers[j]->Guid()), 1u) << i << " of " << j;
                    }
                }
            }
        }
    }
}

// A claim nobody ever vouches for is not held for ever: it is closed after the time-out.
TEST_F(Room, AClaimNobodyVouchesForIsClosedAfterTheTimeOut)
{
    Start(2);
    Join(1);
    ASSERT_TRUE(PumpUntil(All(), [&] { return Meshed({0, 1}); }));
    peers[1]->Get()->SetTimeoutTime(1000, UNASSIGNED_SYSTEM_ADDRESS);
    LogCapture log;
    Impostor mallory;
    ASSERT_TRUE(Claim(mallory, 1, RakNetGUID(0x123456789ABCDEFull)));
    EXPECT_FALSE(mallory.m_bClosed);
    ASSERT_TRUE(PumpUntil(All(), [&] {
        mallory.Service();
        return mallory.m_bClosed;
    }, 4000));
    EXPECT_TRUE(log.Contains(At(mallory.Port()) + " said it is 81985529216486895, which nobody vouched for in time: closed"));
    EXPECT_EQ(peers[1]->Get()->NumberOfConnections(), 1);
    EXPECT_EQ(peers[1]->Count(ID_USER_PACKET_ENUM), 0u);
}

// An online room's host withholds every newcomer until the platform vouches for it. A stranger
// who learnt a joiner's GUID says it to the host first: it is withheld, and it binds nothing.
// When the host then calls the member the lobby named, at the address it registered, that call
// takes the GUID and the stranger's connection goes (its closing reported to the host's game,
// with the stranger's address, so the room forgets it). The member is never refused.
TEST_F(Room, AStrangerNotYetLetInGivesTheGuidItSaysUpToTheMemberTheHostCalls)
{
    Start(2);
    peers[0]->Get()->SetWithholdNewcomers(true);
    LogCapture log;
    const RakNetGUID joiner = peers[1]->Guid();
    Impostor mallory;
    ASSERT_TRUE(Claim(mallory, 0, joiner));
    PumpFor(All(), 200);
    // the host took it as the newcomer it says it is, withheld
    ASSERT_EQ(ConnectionsReported(0, joiner), 1u);
    EXPECT_TRUE(peers[0]->Get()->IsWithheld(joiner));
    EXPECT_EQ(peers[0]->Get()->GetSystemAddressFromGuid(joiner).port, mallory.Port());

    // the lobby names the member at its address: the host calls it there
    peers[0]->Get()->VouchForAddress(SystemAddress("127.0.0.1", peers[1]->Port()));
    peers[1]->Get()->VouchForAddress(SystemAddress("127.0.0.1", peers[0]->Port()));
    peers[0]->ConnectTo(*peers[1]);
    ASSERT_TRUE(PumpUntil(All(), [&] {
        mallory.Service();
        return peers[0]->Get()->GetSystemAddressFromGuid(joiner).port == peers[1]->Port() && mallory.m_bClosed;
    }, 5000)) << "the host holds the joiner's GUID at port " << peers[0]->Get()->GetSystemAddressFromGuid(joiner).port;
    EXPECT_EQ(peers[1]->Get()->GetSystemAddressFromGuid(peers[0]->Guid()).port, peers[0]->Port());
    // the stranger's connection is reported closed, with its own address: the member's stays
    const PeerTest::Received* pLost = peers[0]->First(ID_CONNECTION_LOST);
    ASSERT_NE(pLost, nullptr);
    EXPECT_EQ(pLost->address.port, mallory.Port());
    EXPECT_EQ(peers[0]->Get()->GetConnectionState(AddressOrGUID(joiner)), IS_CONNECTED);
    EXPECT_TRUE(log.Contains(At(mallory.Port()) + " said it is " + joiner.ToString() + ", but was never let in; " +
                             At(peers[1]->Port()) + ", vouched for, brings that GUID: the first closed"));
    EXPECT_FALSE(log.Contains("which the live connection with"));
    // closing a connection named by GUID and address never closes another that holds the GUID
    AddressOrGUID closed(pLost->guid);
    closed.systemAddress = pLost->address;
    peers[0]->Get()->CloseConnection(closed, true, 0, LOW_PRIORITY);
    EXPECT_EQ(peers[0]->Get()->GetConnectionState(AddressOrGUID(joiner)), IS_CONNECTED);
}

// The same stranger that gave up before the member came leaves no claim behind: the host's
// call to the member is taken at once.
TEST_F(Room, AStrangerNotYetLetInThatLeftLeavesNoClaimOnTheGuid)
{
    Start(2);
    peers[0]->Get()->SetWithholdNewcomers(true);
    LogCapture log;
    const RakNetGUID joiner = peers[1]->Guid();
    {
        Impostor mallory;
        ASSERT_TRUE(Claim(mallory, 0, joiner));
        PumpFor(All(), 100);
        ASSERT_EQ(ConnectionsReported(0, joiner), 1u);
    } // gone without a word
    peers[0]->Get()->CloseConnection(AddressOrGUID(joiner), false, 0, LOW_PRIORITY); // its time at the door is up
    ASSERT_EQ(peers[0]->Get()->GetSystemAddressFromGuid(joiner), UNASSIGNED_SYSTEM_ADDRESS);
    peers[0]->Get()->VouchForAddress(SystemAddress("127.0.0.1", peers[1]->Port()));
    peers[1]->Get()->VouchForAddress(SystemAddress("127.0.0.1", peers[0]->Port()));
    peers[0]->ConnectTo(*peers[1]);
    ASSERT_TRUE(PumpUntil(All(), [&] {
        return peers[0]->Get()->GetSystemAddressFromGuid(joiner).port == peers[1]->Port();
    }, 5000));
    EXPECT_FALSE(log.Contains("which was vouched for at"));
}

// What a connection proved binds its GUID only while it lasts: once a member of a room that
// takes every newcomer has left, a newcomer saying that GUID from elsewhere is a newcomer.
TEST_F(Room, AGuidIsFreeAgainOnceTheConnectionThatProvedItCloses)
{
    Start(2);
    Join(1);
    ASSERT_TRUE(PumpUntil(All(), [&] { return Meshed({0, 1}); }));
    const RakNetGUID left = peers[1]->Guid();
    const unsigned short uLeftPort = peers[1]->Port();
    peers[1]->Get()->CloseConnection(AddressOrGUID(peers[0]->Guid()), true, 0, LOW_PRIORITY);
    ASSERT_TRUE(PumpUntil(All(), [&] { return peers[0]->Get()->NumberOfConnections() == 0; }, 3000));
    LogCapture log;
    Impostor later;
    ASSERT_TRUE(Claim(later, 0, left));
    PumpFor(All(), 200);
    later.Service();
    EXPECT_FALSE(later.m_bClosed);
    EXPECT_EQ(peers[0]->Get()->GetSystemAddressFromGuid(left).port, later.Port());
    EXPECT_FALSE(log.Contains("which was vouched for at " + At(uLeftPort)));
}
