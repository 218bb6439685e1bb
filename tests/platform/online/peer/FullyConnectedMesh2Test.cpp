#include "platform/online/peer/FullyConnectedMesh2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "PeerHarness.h"

using namespace RakNet;
using PeerTest::Peer;
using PeerTest::PumpFor;
using PeerTest::PumpUntil;

namespace {

// Peers started one after the other, a few ms apart, each running the mesh plug-in.
class Mesh : public ::testing::Test {
protected:
    void Start(int count)
    {
        for (int i = 0; i < count; ++i) {
            meshes.push_back(std::make_unique<FullyConnectedMesh2>());
            peers.push_back(std::make_unique<Peer>());
            peers.back()->Attach(meshes.back().get());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void TearDown() override { peers.clear(); }
    std::vector<Peer*> Alive()
    {
        std::vector<Peer*> result;
        for (auto& peer : peers)
            if (peer)
                result.push_back(peer.get());
        return result;
    }
    // The guid of the last new-host packet the peer's caller received, unassigned when none.
    RakNetGUID LastNewHost(int i)
    {
        RakNetGUID last;
        for (const PeerTest::Received& r : peers[i]->m_vReceived)
            if (r.Id() == ID_FCM2_NEW_HOST)
                last = r.guid;
        return last;
    }
    bool EveryoneConnectedTo(int count)
    {
        for (int i = 0; i < count; ++i)
            if (peers[i]->Get()->NumberOfConnections() != count - 1 || meshes[i]->GetParticipantCount() != unsigned(count - 1))
                return false;
        return true;
    }

    std::vector<std::unique_ptr<FullyConnectedMesh2>> meshes;
    std::vector<std::unique_ptr<Peer>> peers;
};

} // namespace

TEST_F(Mesh, FirstStartedPeerIsHostAndAJoinerOfOneMemberMeetsThemAll)
{
    Start(3);
    EXPECT_EQ(meshes[0]->GetConnectedHost(), UNASSIGNED_RAKNET_GUID);
    ASSERT_TRUE(PeerTest::Connect(*peers[1], *peers[0]));
    // the third peer joins the newest member only; the mesh connects it to the first
    ASSERT_TRUE(PeerTest::Connect(*peers[2], *peers[1]));
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return EveryoneConnectedTo(3); }));
    ASSERT_TRUE(PumpUntil(Alive(), [&] {
        return LastNewHost(0) == peers[0]->Guid() && LastNewHost(1) == peers[0]->Guid() &&
               LastNewHost(2) == peers[0]->Guid();
    }));
    PumpFor(Alive(), 50);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(meshes[i]->GetConnectedHost(), peers[0]->Guid()) << i;
        EXPECT_EQ(meshes[i]->IsHostSystem(), i == 0) << i;
    }
    // a change is announced once; the joiner may first see the member it joined as host
    EXPECT_EQ(peers[0]->Count(ID_FCM2_NEW_HOST), 1u);
    EXPECT_EQ(peers[1]->Count(ID_FCM2_NEW_HOST), 1u);
    EXPECT_LE(peers[2]->Count(ID_FCM2_NEW_HOST), 2u);
    EXPECT_EQ(meshes[2]->GetConnectedHostAddr().port, peers[0]->Port());
    std::vector<RakNetGUID> list;
    meshes[0]->GetParticipantList(list);
    EXPECT_EQ(list, (std::vector<RakNetGUID>{peers[1]->Guid(), peers[2]->Guid()}));
    // the mesh's own messages never reach a caller
    for (auto& peer : peers) {
        EXPECT_EQ(peer->Count(ID_FCM2_REQUEST_FCMGUID), 0u);
        EXPECT_EQ(peer->Count(ID_FCM2_RESPOND_CONNECTION_COUNT), 0u);
        EXPECT_EQ(peer->Count(ID_FCM2_VERIFIED_JOIN), 0u);
    }
}

TEST_F(Mesh, WhenTheHostLeavesTheNextEarliestTakesOver)
{
    Start(3);
    ASSERT_TRUE(PeerTest::Connect(*peers[2], *peers[0]));
    ASSERT_TRUE(PeerTest::Connect(*peers[1], *peers[0]));
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return EveryoneConnectedTo(3); }));
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return LastNewHost(2) == peers[0]->Guid(); }));

    const size_t uBefore1 = peers[1]->Count(ID_FCM2_NEW_HOST);
    const size_t uBefore2 = peers[2]->Count(ID_FCM2_NEW_HOST);
    peers[0]->Get()->Shutdown(50);
    peers[0].reset();
    ASSERT_TRUE(PumpUntil(Alive(), [&] {
        return LastNewHost(1) == peers[1]->Guid() && LastNewHost(2) == peers[1]->Guid();
    }));
    PumpFor(Alive(), 50);
    EXPECT_EQ(peers[1]->Count(ID_FCM2_NEW_HOST), uBefore1 + 1);
    EXPECT_EQ(peers[2]->Count(ID_FCM2_NEW_HOST), uBefore2 + 1);
    EXPECT_TRUE(meshes[1]->IsHostSystem());
    EXPECT_FALSE(meshes[2]->IsHostSystem());
    EXPECT_EQ(meshes[2]->GetParticipantCount(), 1u);
}

TEST_F(Mesh, ARestartedHostCalculationMakesThePeerTheNewest)
{
    Start(2);
    ASSERT_TRUE(PeerTest::Connect(*peers[1], *peers[0]));
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return LastNewHost(1) == peers[0]->Guid(); }));
    meshes[0]->ResetHostCalculation();
    EXPECT_EQ(meshes[0]->GetConnectedHost(), UNASSIGNED_RAKNET_GUID);
    EXPECT_EQ(meshes[0]->GetParticipantCount(), 0u);
    ASSERT_TRUE(PumpUntil(Alive(), [&] {
        return LastNewHost(0) == peers[1]->Guid() && LastNewHost(1) == peers[1]->Guid();
    }));
    EXPECT_EQ(meshes[0]->GetParticipantCount(), 1u);
}

TEST_F(Mesh, DamagedMeshMessagesAreDropped)
{
    Start(2);
    ASSERT_TRUE(PeerTest::Connect(*peers[1], *peers[0]));
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return EveryoneConnectedTo(2); }));
    const std::vector<std::vector<unsigned char>> damaged = {
        {ID_FCM2_REQUEST_FCMGUID},
        {ID_FCM2_REQUEST_FCMGUID, 0, 0, 0, 0},               // cut inside the elapsed time
        {ID_FCM2_REQUEST_FCMGUID, 0, 0, 0, 0, 0, 200},       // lists more than any mesh holds
        {ID_FCM2_REQUEST_FCMGUID, 0, 0, 0, 0, 0, 1, 1, 2, 3}, // one listed, cut short
        {ID_FCM2_VERIFIED_JOIN, 1, 2, 3},
    };
    ASSERT_EQ(meshes[1]->GetConnectedHost(), peers[0]->Guid());
    // from the host: were any of them taken as an introduction, the host would look newest
    for (const auto& message : damaged)
        peers[0]->Get()->Send(reinterpret_cast<const char*>(message.data()), static_cast<int>(message.size()),
                              HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(peers[1]->Guid()), false);
    PumpFor(Alive(), 50);
    EXPECT_EQ(meshes[1]->GetParticipantCount(), 1u);
    EXPECT_EQ(meshes[1]->GetConnectedHost(), peers[0]->Guid());
    EXPECT_EQ(peers[1]->Get()->NumberOfConnections(), 1);
}

TEST_F(Mesh, AClaimedStartBeforeThePeerStartedIsRefused)
{
    Start(2);
    ASSERT_TRUE(PeerTest::Connect(*peers[1], *peers[0]));
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return EveryoneConnectedTo(2); }));
    ASSERT_EQ(meshes[0]->GetConnectedHost(), peers[0]->Guid());
    // the newer peer says it started 4,000,000,000 ms ago: it has run a few ms by its hello
    const std::vector<unsigned char> claim = {ID_FCM2_REQUEST_FCMGUID, 0, 0xEE, 0x6B, 0x28, 0x00, 0};
    peers[1]->Get()->Send(reinterpret_cast<const char*>(claim.data()), static_cast<int>(claim.size()), HIGH_PRIORITY,
                          RELIABLE_ORDERED, 0, AddressOrGUID(peers[0]->Guid()), false);
    PumpFor(Alive(), 100);
    EXPECT_EQ(meshes[0]->GetConnectedHost(), peers[0]->Guid());
    EXPECT_EQ(LastNewHost(0), peers[0]->Guid());
    // a claim within what it has run is still taken (the peer starts its calculation again)
    const std::vector<unsigned char> honest = {ID_FCM2_REQUEST_FCMGUID, 0, 0, 0, 0, 5, 0};
    peers[1]->Get()->Send(reinterpret_cast<const char*>(honest.data()), static_cast<int>(honest.size()), HIGH_PRIORITY,
                          RELIABLE_ORDERED, 0, AddressOrGUID(peers[0]->Guid()), false);
    PumpFor(Alive(), 100);
    EXPECT_EQ(meshes[0]->GetParticipantCount(), 1u);
    EXPECT_EQ(meshes[0]->GetConnectedHost(), peers[0]->Guid());
}

TEST_F(Mesh, SevenPeersJoiningTheFirstAtOnceEndInAFullMeshWithOneHost)
{
    Start(8);
    // all seven call the first in the same instant, before any of them is a participant
    for (int i = 1; i < 8; ++i)
        peers[i]->ConnectTo(*peers[0]);
    const bool bMeshed = PumpUntil(Alive(), [&] { return EveryoneConnectedTo(8); }, 10000);
    std::string connections;
    for (int i = 0; i < 8; ++i)
        connections += std::to_string(peers[i]->Get()->NumberOfConnections()) + " ";
    ASSERT_TRUE(bMeshed) << "connections per peer: " << connections;
    // the first started is the earliest of all, so everyone settles on it
    ASSERT_TRUE(PumpUntil(Alive(), [&] {
        for (int i = 0; i < 8; ++i)
            if (meshes[i]->GetConnectedHost() != peers[0]->Guid() || LastNewHost(i) != peers[0]->Guid())
                return false;
        return true;
    }));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(meshes[i]->IsHostSystem(), i == 0) << i;
}

TEST_F(Mesh, ANewcomerTheRoomsDoorHasNotLetInHearsNothingAndMeetsNobody)
{
    // the room: peers 0 (its host) and 1; peer 2 calls the host while the door is shut
    Start(3);
    ASSERT_TRUE(PeerTest::Connect(*peers[1], *peers[0]));
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return meshes[0]->GetParticipantCount() == 1 && meshes[1]->GetParticipantCount() == 1; }));
    peers[0]->Get()->SetWithholdNewcomers(true);
    ASSERT_TRUE(PeerTest::Connect(*peers[2], *peers[0]));
    EXPECT_TRUE(peers[0]->Get()->IsWithheld(peers[2]->Guid()));
    EXPECT_FALSE(peers[0]->Get()->IsWithheld(peers[1]->Guid())); // a member already in stays so
    const unsigned char kEveryone[] = {200, 1};
    const unsigned char kByName[] = {201, 2};
    const auto Send = [&](const unsigned char* pData, const AddressOrGUID& target, bool bEveryone) {
        return peers[0]->Get()->Send(reinterpret_cast<const char*>(pData), 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                     target, bEveryone);
    };
    EXPECT_NE(Send(kEveryone, AddressOrGUID(UNASSIGNED_RAKNET_GUID), true), 0u);
    EXPECT_NE(Send(kByName, AddressOrGUID(peers[2]->Guid()), false), 0u);
    PumpFor(Alive(), 400);
    EXPECT_EQ(peers[1]->Count(200), 1u);
    EXPECT_EQ(peers[2]->Count(200), 0u); // what goes to everyone does not go to it
    EXPECT_EQ(peers[2]->Count(201), 1u); // what the host says to it by name does
    // the mesh takes it for nobody: no participant at the host, not introduced to the member
    EXPECT_EQ(meshes[0]->GetParticipantCount(), 1u);
    EXPECT_EQ(meshes[2]->GetParticipantCount(), 0u);
    EXPECT_EQ(peers[1]->Get()->NumberOfConnections(), 1u);
    EXPECT_EQ(meshes[0]->GetConnectedHost(), peers[0]->Guid());

    // let in: it is introduced, meets the member and hears the room
    peers[0]->Get()->ReleaseWithheld(peers[2]->Guid());
    EXPECT_FALSE(peers[0]->Get()->IsWithheld(peers[2]->Guid()));
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return EveryoneConnectedTo(3); }));
    EXPECT_NE(Send(kEveryone, AddressOrGUID(UNASSIGNED_RAKNET_GUID), true), 0u);
    ASSERT_TRUE(PumpUntil(Alive(), [&] { return peers[2]->Count(200) == 1u; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(meshes[i]->GetConnectedHost(), peers[0]->Guid()) << i;
}
