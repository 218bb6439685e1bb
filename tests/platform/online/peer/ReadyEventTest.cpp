/*
 * Checks how ready events spread between connected peers: which statuses a plug-in holds about the
 * others, when an event completes, and which messages are refused. The fixture joins three peers
 * in a full mesh, and a test drives the plug-ins directly through calls such as SetEvent and
 * AddToWaitList. Those calls change local state at once, but other peers learn of it through
 * messages, so the peers must be pumped before a remote effect is checked. Results are read from
 * two places: the plug-in's own state, and the packets that reached the peer's caller in
 * m_vReceived. The withheld newcomer is tested without the fixture, on a pair of peers.
 */
#include "platform/online/peer/ReadyEvent.h"

#include <gtest/gtest.h>

#include <memory>

#include "PeerHarness.h"
#include "platform/online/peer/BitStream.h"

using namespace RakNet;
using PeerTest::Peer;
using PeerTest::PumpFor;
using PeerTest::PumpUntil;

namespace {

// Event numbers here stay small because AllSetCount matches a single byte of them. Zero also shows
// that it is an ordinary event number and not a mark for "no event".
constexpr int kLobbyReady = 0;
constexpr int kRacingStart = 1;

// Three fully connected peers, each with a ready-event plug-in.
class ReadyEventMesh : public ::testing::Test {
protected:
    // Plug-ins are attached before the first connection, so they are in place for every connect.
    // The three calls cover the pairs 0-1, 0-2 and 1-2. A failed assertion here makes gtest skip
    // the test body.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            events[i] = std::make_unique<ReadyEvent>();
            peers[i] = std::make_unique<Peer>();
            peers[i]->Attach(events[i].get());
        }
        ASSERT_TRUE(PeerTest::Connect(*peers[0], *peers[1]));
        ASSERT_TRUE(PeerTest::Connect(*peers[0], *peers[2]));
        ASSERT_TRUE(PeerTest::Connect(*peers[1], *peers[2]));
    }
    void TearDown() override
    {
        // Peers were handed raw pointers to the plug-ins, so they are destroyed while the plug-ins
        // still exist.
        for (auto& peer : peers)
            peer.reset();
    }
    std::vector<Peer*> All() { return {peers[0].get(), peers[1].get(), peers[2].get()}; }
    void WaitForEveryone(int eventId)
    {
        // The unassigned GUID names no single peer and stands for those connected at the moment,
        // so the mesh must be up before this call.
        for (auto& event : events)
            event->AddToWaitList(eventId, UNASSIGNED_RAKNET_GUID);
    }
    // ALL_SET packets for the event a peer's caller received
    size_t AllSetCount(int i, unsigned char id, int eventId)
    {
        size_t uCount = 0;
        // A match is the id followed by the event number in four bytes, highest first: event 1
        // arrives as id, 0, 0, 0, 1. The three upper bytes must be zero, so a number above 255
        // would never be counted.
        for (const PeerTest::Received& r : peers[i]->m_vReceived)
            if (r.vData.size() == 5 && r.Id() == id && r.vData[1] == 0 && r.vData[2] == 0 && r.vData[3] == 0 &&
                r.vData[4] == eventId)
                ++uCount;
        return uCount;
    }
    // the plug-ins' own traffic never reaches a caller
    void ExpectNoInternalMessages()
    {
        for (auto& peer : peers) {
            EXPECT_EQ(peer->Count(ID_READY_EVENT_SET), 0u);
            EXPECT_EQ(peer->Count(ID_READY_EVENT_UNSET), 0u);
            EXPECT_EQ(peer->Count(ID_READY_EVENT_QUERY), 0u);
        }
    }

    // Declared before the peers so that they are also destroyed after them, members being
    // destroyed in reverse order.
    std::unique_ptr<ReadyEvent> events[3];
    std::unique_ptr<Peer> peers[3];
};

} // namespace

TEST_F(ReadyEventMesh, AllSetOnlyWhenEveryoneIsSetAndAnUnsetPeerHoldsItBack)
{
    for (auto& event : events)
        event->SetEvent(kLobbyReady, false);
    WaitForEveryone(kLobbyReady);
    PumpFor(All(), 30); // the queries are answered: everyone is known as not set
    events[0]->SetEvent(kLobbyReady, true);
    events[1]->SetEvent(kLobbyReady, true);
    PumpFor(All(), 100);
    // Peers 0 and 1 are set but wait for peer 2, and peer 2 is itself not set, so none of the
    // three may complete.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AllSetCount(i, ID_READY_EVENT_ALL_SET, kLobbyReady), 0u) << i;
    // Status is per direction: peer 2 sees peer 0 as ready while peer 0 still waits for peer 2.
    EXPECT_EQ(events[2]->GetReadyStatus(kLobbyReady, peers[0]->Guid()), RES_READY);
    EXPECT_EQ(events[0]->GetReadyStatus(kLobbyReady, peers[2]->Guid()), RES_WAITING);

    events[2]->SetEvent(kLobbyReady, true);
    ASSERT_TRUE(PumpUntil(All(), [&] {
        return AllSetCount(0, ID_READY_EVENT_ALL_SET, kLobbyReady) == 1 &&
               AllSetCount(1, ID_READY_EVENT_ALL_SET, kLobbyReady) == 1 &&
               AllSetCount(2, ID_READY_EVENT_ALL_SET, kLobbyReady) == 1;
    }));
    // PumpUntil stops at the first match, so a second notification would show up only with this
    // further pumping.
    PumpFor(All(), 50);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AllSetCount(i, ID_READY_EVENT_ALL_SET, kLobbyReady), 1u) << "once only, peer " << i;
        EXPECT_TRUE(events[i]->IsEventCompleted(kLobbyReady));
    }
    // completed peers tell the others so
    EXPECT_EQ(events[0]->GetReadyStatus(kLobbyReady, peers[1]->Guid()), RES_ALL_READY);
    ExpectNoInternalMessages();
}

TEST_F(ReadyEventMesh, ForceCompletionReachesEveryOtherPeerOnce)
{
    for (auto& event : events)
        event->SetForcingPeer(peers[0]->Guid());
    WaitForEveryone(kRacingStart);
    events[1]->SetEvent(kRacingStart, true);
    // The forcing side completes locally within the call, before any pumping, and a repeat on a
    // completed event returns false.
    EXPECT_TRUE(events[0]->ForceCompletion(kRacingStart));
    EXPECT_FALSE(events[0]->ForceCompletion(kRacingStart));
    EXPECT_TRUE(events[0]->IsEventCompleted(kRacingStart));
    ASSERT_TRUE(PumpUntil(All(), [&] {
        return AllSetCount(1, ID_READY_EVENT_FORCE_ALL_SET, kRacingStart) == 1 &&
               AllSetCount(2, ID_READY_EVENT_FORCE_ALL_SET, kRacingStart) == 1;
    }));
    EXPECT_EQ(peers[1]->First(ID_READY_EVENT_FORCE_ALL_SET)->guid, peers[0]->Guid());
    EXPECT_TRUE(events[2]->IsEventCompleted(kRacingStart));
    // Peer 2 never called SetEvent, so being forced also marks its own event as set.
    EXPECT_TRUE(events[2]->IsEventSet(kRacingStart));
    // the caller who forced hears nothing back
    PumpFor(All(), 30);
    EXPECT_EQ(AllSetCount(0, ID_READY_EVENT_FORCE_ALL_SET, kRacingStart), 0u);
}

TEST_F(ReadyEventMesh, TwoPeersForcingAtOnceCompleteTheThirdOnce)
{
    for (auto& event : events)
        event->SetForcingPeer(peers[0]->Guid());
    WaitForEveryone(kRacingStart);
    PumpFor(All(), 30);
    // No pumping between the two calls, so both peers complete locally before either can hear of
    // the other. Peer 1 gets true although peer 0 is the named one: the name governs what a
    // receiver accepts, not the local call.
    EXPECT_TRUE(events[0]->ForceCompletion(kRacingStart));
    EXPECT_TRUE(events[1]->ForceCompletion(kRacingStart));
    ASSERT_TRUE(PumpUntil(All(), [&] { return AllSetCount(2, ID_READY_EVENT_FORCE_ALL_SET, kRacingStart) == 1; }));
    PumpFor(All(), 50);
    for (int i = 0; i < 3; ++i) {
        // Both kinds of notification are added up, so a forced completion followed by an ordinary
        // one would give 2 at peer 2. The two that forced expect 0.
        EXPECT_EQ(AllSetCount(i, ID_READY_EVENT_FORCE_ALL_SET, kRacingStart) +
                      AllSetCount(i, ID_READY_EVENT_ALL_SET, kRacingStart),
                  i == 2 ? 1u : 0u)
            << i;
    }
}

TEST_F(ReadyEventMesh, APeerSetBeforeItConnectedIsSeenAsSetOnceWaitedFor)
{
    // Declared before the peer it is attached to, so that it outlives it.
    ReadyEvent lateEvents;
    Peer late;
    late.Attach(&lateEvents);
    // alone, with nobody to wait for: its event completes at once
    lateEvents.SetEvent(kLobbyReady, true);
    events[0]->SetEvent(kLobbyReady, false);
    ASSERT_TRUE(PeerTest::Connect(late, *peers[0]));
    PumpFor({peers[0].get(), &late}, 30);
    // The late peer set its event before the connection existed, so peer 0 has to learn of it now
    // that it waits. The status is all ready, not just ready, because the late peer had already
    // completed alone.
    EXPECT_TRUE(events[0]->AddToWaitList(kLobbyReady, late.Guid()));
    ASSERT_TRUE(PumpUntil({peers[0].get(), &late},
                          [&] { return events[0]->GetReadyStatus(kLobbyReady, late.Guid()) == RES_ALL_READY; }));
    // Peer 0 is not set itself, so it does not complete even though the peer it waits for is done.
    // The late peer's single notification comes from completing on its own.
    EXPECT_EQ(AllSetCount(0, ID_READY_EVENT_ALL_SET, kLobbyReady), 0u);
    EXPECT_EQ(late.Count(ID_READY_EVENT_ALL_SET), 1u);
}

TEST_F(ReadyEventMesh, APeerThatLeavesLeavesTheWaitListsAndMayCompleteTheEvent)
{
    WaitForEveryone(kLobbyReady);
    events[0]->SetEvent(kLobbyReady, true);
    events[1]->SetEvent(kLobbyReady, true);
    events[2]->SetEvent(kLobbyReady, false);
    PumpFor(All(), 50);
    ASSERT_TRUE(events[0]->IsInWaitList(kLobbyReady, peers[2]->Guid()));
    EXPECT_EQ(AllSetCount(0, ID_READY_EVENT_ALL_SET, kLobbyReady), 0u);

    // Peer 2 was the one holding the event back. Once it is gone, peers 0 and 1 wait for each
    // other alone, and both are set.
    peers[2]->Get()->CloseConnection(AddressOrGUID(peers[0]->Guid()), true);
    peers[2]->Get()->CloseConnection(AddressOrGUID(peers[1]->Guid()), true);
    ASSERT_TRUE(PumpUntil(All(), [&] {
        return AllSetCount(0, ID_READY_EVENT_ALL_SET, kLobbyReady) == 1 &&
               AllSetCount(1, ID_READY_EVENT_ALL_SET, kLobbyReady) == 1;
    }));
    EXPECT_FALSE(events[0]->IsInWaitList(kLobbyReady, peers[2]->Guid()));
    // The event itself survives the departure, hence not waiting and not unknown event.
    EXPECT_EQ(events[0]->GetReadyStatus(kLobbyReady, peers[2]->Guid()), RES_NOT_WAITING);
    // the one who left closed its own connections: its wait list is empty too, and it is not set
    EXPECT_FALSE(events[2]->IsInWaitList(kLobbyReady, peers[0]->Guid()));
    EXPECT_EQ(AllSetCount(2, ID_READY_EVENT_ALL_SET, kLobbyReady), 0u);
}

TEST_F(ReadyEventMesh, StatusValuesAndEventList)
{
    EXPECT_EQ(events[0]->GetReadyStatus(kLobbyReady, peers[1]->Guid()), RES_UNKNOWN_EVENT);
    events[0]->SetEvent(3, false);
    events[0]->SetEvent(kLobbyReady, false);
    EXPECT_EQ(events[0]->GetReadyStatus(kLobbyReady, peers[1]->Guid()), RES_NOT_WAITING);
    EXPECT_TRUE(events[0]->AddToWaitList(kLobbyReady, peers[1]->Guid()));
    // A second add of the same peer changes nothing and returns false.
    EXPECT_FALSE(events[0]->AddToWaitList(kLobbyReady, peers[1]->Guid()));
    EXPECT_EQ(events[0]->GetReadyStatus(kLobbyReady, peers[1]->Guid()), RES_WAITING);
    // peer 1 waits for peer 0, which is not set: peer 1 is ready, not all ready
    events[1]->AddToWaitList(kLobbyReady, peers[0]->Guid());
    events[1]->SetEvent(kLobbyReady, true);
    ASSERT_TRUE(PumpUntil(All(), [&] { return events[0]->GetReadyStatus(kLobbyReady, peers[1]->Guid()) == RES_READY; }));
    // Readiness can be taken back before completion: the status at peer 0 falls from ready to
    // waiting.
    events[1]->SetEvent(kLobbyReady, false);
    ASSERT_TRUE(
        PumpUntil(All(), [&] { return events[0]->GetReadyStatus(kLobbyReady, peers[1]->Guid()) == RES_WAITING; }));

    EXPECT_EQ(events[0]->GetEventListSize(), 2u);
    // Events were created as 3, then 0, yet are listed as 0, 3: the index follows the number, not
    // the order of creation.
    EXPECT_EQ(events[0]->GetEventAtIndex(0), kLobbyReady);
    EXPECT_EQ(events[0]->GetEventAtIndex(1), 3);
    EXPECT_TRUE(events[0]->DeleteEvent(3));
    EXPECT_FALSE(events[0]->DeleteEvent(3));
    EXPECT_EQ(events[0]->GetEventListSize(), 1u);
    EXPECT_TRUE(events[0]->RemoveFromWaitList(kLobbyReady, peers[1]->Guid()));
    EXPECT_EQ(events[0]->GetReadyStatus(kLobbyReady, peers[1]->Guid()), RES_NOT_WAITING);
}

TEST_F(ReadyEventMesh, ShortReadyMessagesAreDropped)
{
    WaitForEveryone(kLobbyReady);
    events[0]->SetEvent(kLobbyReady, true);
    PumpFor(All(), 30);
    // a peer that sends a set, a force and an all-set without their event numbers
    for (unsigned char id : {ID_READY_EVENT_SET, ID_READY_EVENT_FORCE_ALL_SET, ID_READY_EVENT_ALL_SET}) {
        // An id and two bytes make 3 bytes where a full message has 5, so the event number is cut
        // off half way. They go out through the peer's plain Send, past the sender's plug-in.
        const char aShort[3] = {static_cast<char>(id), 0, 0};
        peers[1]->Get()->Send(aShort, 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(peers[0]->Guid()), false);
    }
    PumpFor(All(), 50);
    EXPECT_EQ(peers[0]->Count(ID_READY_EVENT_FORCE_ALL_SET), 0u);
    EXPECT_EQ(peers[0]->Count(ID_READY_EVENT_ALL_SET), 0u);
    // Had the short set or all-set been taken as event 0, peer 1 would now show as ready or all
    // ready.
    EXPECT_EQ(events[0]->GetReadyStatus(kLobbyReady, peers[1]->Guid()), RES_WAITING);
    EXPECT_FALSE(events[0]->IsEventCompleted(kLobbyReady));
}

TEST_F(ReadyEventMesh, AForcedCompletionFromAPeerThatIsNotTheHostIsRefused)
{
    for (auto& event : events)
        event->SetForcingPeer(peers[0]->Guid());
    WaitForEveryone(kRacingStart);
    PumpFor(All(), 30);
    // The call succeeds for peer 2 itself; the refusal happens at the receivers, which name peer
    // 0.
    EXPECT_TRUE(events[2]->ForceCompletion(kRacingStart)); // a player forcing on his own
    ASSERT_TRUE(PumpUntil(All(), [&] { return events[0]->GetRefusedCount() == 1 && events[1]->GetRefusedCount() == 1; }));
    PumpFor(All(), 30);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(events[i]->IsEventCompleted(kRacingStart)) << i;
        EXPECT_EQ(AllSetCount(i, ID_READY_EVENT_FORCE_ALL_SET, kRacingStart), 0u) << i;
    }
    // nobody named: nobody forces
    events[1]->SetForcingPeer(UNASSIGNED_RAKNET_GUID);
    EXPECT_TRUE(events[0]->ForceCompletion(kRacingStart));
    // One refusal from peer 2's attempt plus this one from peer 0 makes 2.
    ASSERT_TRUE(PumpUntil(All(), [&] { return events[1]->GetRefusedCount() == 2; }));
    EXPECT_FALSE(events[1]->IsEventCompleted(kRacingStart));
}

TEST_F(ReadyEventMesh, MadeUpEventNumbersCreateNothing)
{
    events[0]->SetForcingPeer(peers[1]->Guid());
    events[0]->SetEvent(kLobbyReady, false);
    WaitForEveryone(kLobbyReady);
    PumpFor(All(), 30);
    const unsigned uBefore = events[0]->GetEventListSize();
    // every kind of message, about numbers nobody created, from a peer that may even force
    for (int i = 0; i < 5000; ++i) {
        const unsigned char aIds[] = {ID_READY_EVENT_SET, ID_READY_EVENT_UNSET, ID_READY_EVENT_ALL_SET,
                                      ID_READY_EVENT_QUERY, ID_READY_EVENT_FORCE_ALL_SET};
        BitStream message;
        message.Write(aIds[i % 5]);
        // Gives 1000, 8919, 16838 and so on up to 39588081: all different, within int32_t, and
        // never an event that exists. With i % 5 each message kind is sent 1000 times.
        message.Write(static_cast<int32_t>(1000 + i * 7919));
        (*peers[1])->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(peers[0]->Guid()), false);
    }
    // Every message has to be refused, queries included, so the count must reach exactly 5000.
    ASSERT_TRUE(PumpUntil(All(), [&] { return events[0]->GetRefusedCount() == 5000; }, 10000));
    EXPECT_EQ(events[0]->GetEventListSize(), uBefore);
    EXPECT_EQ(peers[0]->Count(ID_READY_EVENT_FORCE_ALL_SET), 0u);
    // the events it has still work
    events[0]->SetEvent(kLobbyReady, true);
    EXPECT_TRUE(events[0]->IsEventSet(kLobbyReady));
}

TEST(ReadyEventDoor, APeerTheRoomHasNotLetInIsNeitherAnsweredNorCounted)
{
    // the host waits for everyone on the lobby's event; a caller comes in while its door is shut
    ReadyEvent hostEvents, callerEvents;
    Peer host, caller;
    host.Attach(&hostEvents);
    caller.Attach(&callerEvents);
    // Must come before the connect, so that the caller arrives withheld. The connection itself
    // still succeeds.
    host.Get()->SetWithholdNewcomers(true);
    ASSERT_TRUE(PeerTest::Connect(caller, host));
    ASSERT_TRUE(host.Get()->IsWithheld(caller.Guid()));
    hostEvents.SetEvent(kLobbyReady, false);
    hostEvents.AddToWaitList(kLobbyReady, caller.Guid());
    // the caller says it is ready and asks how the host stands: neither counts
    callerEvents.SetEvent(kLobbyReady, true);
    callerEvents.AddToWaitList(kLobbyReady, host.Guid());
    PumpFor({&host, &caller}, 300);
    EXPECT_EQ(hostEvents.GetReadyStatus(kLobbyReady, caller.Guid()), RES_WAITING);
    EXPECT_EQ(callerEvents.GetReadyStatus(kLobbyReady, host.Guid()), RES_WAITING);
    EXPECT_GE(hostEvents.GetRefusedCount(), 1u);
    // let in: the same words count
    host.Get()->ReleaseWithheld(caller.Guid());
    // Unsetting and setting again produces a fresh change after the release. The host then sees
    // ready, not all ready, because the caller still waits for the host, which is not set.
    callerEvents.SetEvent(kLobbyReady, false);
    callerEvents.SetEvent(kLobbyReady, true);
    ASSERT_TRUE(PumpUntil({&host, &caller}, [&] {
        return hostEvents.GetReadyStatus(kLobbyReady, caller.Guid()) == RES_READY;
    }));
}
