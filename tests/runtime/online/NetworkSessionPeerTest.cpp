// Whole sessions over real peers on 127.0.0.1: two or three session managers in one
// process, each on its own ports, pumped frame by frame like the game loop pumps them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetLobbyLan.h"
#include "runtime/online/NetworkTestSupport.h"
#include "runtime/online/SlotListRpc.h"
#include "platform/online/peer/ImpostorPeer.h"

using namespace Brenmor::Network;
using Brenmor::Core::LogCapture;
using NetworkTest::SlotListManager;

namespace {

constexpr float kFrame = 1.f / 60.f; // s of game time per frame

// Ports of this process for one test: a range of four, apart from other tests and from
// another run of the tests at the same time.
uint16_t PortBase(int iTest) { return static_cast<uint16_t>(20000 + (getpid() % 1000) * 40 + iTest * 4); }

class Session {
public:
    explicit Session(uint16_t uFirstPort)
    {
        manager.SetPortRange(uFirstPort, static_cast<uint16_t>(uFirstPort + 3));
        manager.SetDiscoveryAddress("127.0.0.1");
    }
    SlotListManager manager;
};

class Pump {
public:
    explicit Pump(std::vector<SlotListManager*> vManagers, float fStep = kFrame) : m_vManagers(std::move(vManagers)), m_fStep(fStep) {}

    void Frame()
    {
        m_context.BeginFrame(m_fStep);
        for (SlotListManager* pManager : m_vManagers)
            pManager->Update(m_context);
        // Real sockets: give the packets a moment to travel.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Frames until the condition holds; false after iMaxFrames.
    bool Until(const std::function<bool()>& condition, int iMaxFrames = 1500)
    {
        for (int i = 0; i < iMaxFrames; ++i) {
            if (condition())
                return true;
            Frame();
        }
        return condition();
    }

private:
    std::vector<SlotListManager*> m_vManagers;
    float m_fStep;
    Brenmor::Game::GameContext m_context;
};

// StartNetwork as the game does it for a LAN session, up to the point where it may create or join.
bool ReachInitialized(SlotListManager& manager, Pump& pump, bool bCreation)
{
    manager.StartNetwork(bCreation);
    manager.SetLan(true);
    return pump.Until([&] { return manager.GetState() == NS_RaknetInitialized; });
}

bool CreateRoom(SlotListManager& manager, Pump& pump)
{
    if (!ReachInitialized(manager, pump, true))
        return false;
    manager.CreateMatch(false);
    // In the lobby once its first frame there has run (the room is open).
    return pump.Until([&] { return manager.GetState() == NS_InLobby && manager.GetStep() > 0; });
}

int UsedSlots(const SlotListManager& manager)
{
    int iCount = 0;
    for (int i = 0; i < kNetworkSlotCount; ++i)
        iCount += manager.IsSlotUsedRaw(i) ? 1 : 0;
    return iCount;
}

std::string PingResponse(SlotListManager& manager)
{
    char* pData = nullptr;
    unsigned uLength = 0;
    manager.GetPeer()->GetOfflinePingResponse(&pData, &uLength);
    return pData ? std::string(pData, uLength) : std::string();
}

} // namespace

TEST(NetworkSessionPeers, LanJoinerFindsTheHostAndBothGetReady)
{
    Session a(PortBase(0)), b(PortBase(0));
    Pump pump({&a.manager, &b.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    EXPECT_TRUE(a.manager.IsHost());
    EXPECT_EQ(a.manager.GetLocalSlotIndex(), 0);
    EXPECT_EQ(a.manager.GetPeer()->GetBoundPort(), PortBase(0));
    EXPECT_EQ(PingResponse(a.manager), std::string("QOR5 PC", 8)); // the text and its zero

    // The second session on this machine binds the next port and finds the host by its scan.
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    EXPECT_EQ(b.manager.GetPeer()->GetBoundPort(), PortBase(0) + 1);
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] {
        return b.manager.GetState() == NS_InLobby && UsedSlots(a.manager) == 2 && UsedSlots(b.manager) == 2;
    }));
    const RakNet::RakNetGUID guidA = a.manager.GetPeer()->GetMyGUID();
    const RakNet::RakNetGUID guidB = b.manager.GetPeer()->GetMyGUID();
    EXPECT_EQ(b.manager.GetSlotIndex(guidA), 0);
    EXPECT_EQ(a.manager.GetSlotIndex(guidB), 1);
    EXPECT_EQ(b.manager.GetLocalSlotIndex(), 1);
    EXPECT_FALSE(b.manager.IsHost());
    EXPECT_EQ(b.manager.GetHostSlotIndex(), 0);
    EXPECT_TRUE(b.manager.IsGuidHost(guidA));
    EXPECT_TRUE(a.manager.IsGuidHost(guidA));
    EXPECT_FALSE(b.manager.IsGuidHost(guidB));

    // Both confirm; the completed lobby event makes each owner go to everyone-ready.
    for (SlotListManager* pManager : {&a.manager, &b.manager})
        pManager->SetCallbacks(NetworkTest::MakeCallback([pManager] { pManager->NowEveryoneReady(); }), nullptr);
    a.manager.ToggleReady();
    ASSERT_TRUE(pump.Until([&] { return b.manager.IsSlotReady(0); }));
    EXPECT_FALSE(a.manager.IsSlotReady(1));
    EXPECT_EQ(a.manager.GetState(), NS_InLobby);
    b.manager.ToggleReady();
    ASSERT_TRUE(pump.Until([&] {
        return a.manager.GetState() == NS_EveryoneReady && b.manager.GetState() == NS_EveryoneReady;
    }));
}

TEST(NetworkSessionPeers, ClientSlotListFromAPeerThatIsNotTheHostIsRefused)
{
    Session a(PortBase(1)), b(PortBase(1));
    Pump pump({&a.manager, &b.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(a.manager) == 2; }));
    // The client pretends to be the host: the elected host does not take its list.
    b.manager.GetLobbySlot(5).guid = RakNet::RakNetGUID(12345);
    b.manager.Rpc()->QorRPC_LobbySlots_Send(&b.manager); // goes to nobody: slot 0 is the host, 1 itself
    b.manager.Rpc()->Send(NetworkTest::SlotListRpc::kSlots, RakNet::BitStream(), RakNet::IMMEDIATE_PRIORITY,
                          RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(a.manager.GetPeer()->GetMyGUID()), false);
    ASSERT_TRUE(pump.Until([&] { return a.manager.Rpc()->iRefusedSlotLists == 1; }, 300));
    EXPECT_EQ(UsedSlots(a.manager), 2);
}

TEST(NetworkSessionPeers, NoHostAnsweringMakesTheJoinerAHost)
{
    Session b(PortBase(2));
    Pump pump({&b.manager});
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    int iFrames = 0;
    ASSERT_TRUE(pump.Until([&] {
        ++iFrames;
        return b.manager.GetState() == NS_InLobby;
    }));
    EXPECT_TRUE(b.manager.IsHost());
    EXPECT_EQ(b.manager.GetLocalSlotIndex(), 0);
    // Four ports 0.2 s apart, then 0.5 s of waiting: about 1.3 s of frames before the room opens.
    EXPECT_GE(iFrames * kFrame, 1.2f);
    EXPECT_LE(iFrames * kFrame, 2.0f);
}

TEST(NetworkSessionPeers, LockedRoomDoesNotAnswerPings)
{
    Session a(PortBase(3)), b(PortBase(3));
    Pump pump({&a.manager, &b.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    a.manager.NowEveryoneReady();
    pump.Frame();
    ASSERT_EQ(a.manager.GetState(), NS_EveryoneReady);
    EXPECT_TRUE(PingResponse(a.manager).empty());
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby; }));
    EXPECT_TRUE(b.manager.IsHost()); // it opened its own room
    EXPECT_EQ(UsedSlots(a.manager), 1);
}

TEST(NetworkSessionPeers, LonePlayerStartsTwoSecondsAfterWaiting)
{
    NetworkTest::CallbackTable table;
    Session a(PortBase(4));
    a.manager.SetCallbackTable(table.aTable.data());
    Pump pump({&a.manager}, 0.125f); // exact in binary: 16 frames make 2 s
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    a.manager.NowEveryoneReady();
    a.manager.EveryoneReadyDone();
    pump.Frame();
    ASSERT_EQ(a.manager.GetState(), NS_RaceLoading);
    a.manager.SetState(NS_RaceWaitingForPlayers);
    pump.Frame(); // the first frame forces the start event
    EXPECT_EQ(a.manager.GetStep(), 2);
    EXPECT_FLOAT_EQ(a.manager.GetTimeOutRemaining(), 2.f);
    for (int i = 0; i < 15; ++i)
        pump.Frame();
    EXPECT_EQ(table.aCounts[14], 0);
    pump.Frame(); // 2.0 s
    EXPECT_EQ(table.aCounts[14], 1);
}

TEST(NetworkSessionPeers, VoicePacketsAreNeitherLoggedNorDispatchedAndPongsOutsideTheJoinAreIgnored)
{
    Session a(PortBase(5)), b(PortBase(5));
    Pump pump({&a.manager, &b.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(a.manager) == 2; }));

    LogCapture log;
    const RakNet::AddressOrGUID toA(a.manager.GetPeer()->GetMyGUID());
    const char acVoice[] = {static_cast<char>(RakNet::ID_LIB_VOICE), 1, 2, 3};
    const char acOther[] = {static_cast<char>(133), 1};
    b.manager.GetPeer()->Send(acVoice, 4, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, toA, false);
    b.manager.GetPeer()->Send(acOther, 2, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, toA, false);
    // The second message arrives after the first on the same ordered channel.
    const std::string sOther = RakNet::MessageIdentifierName(133);
    ASSERT_TRUE(pump.Until([&] { return log.Contains(sOther + " dropped"); }, 300));
    EXPECT_FALSE(log.Contains(RakNet::MessageIdentifierName(RakNet::ID_LIB_VOICE)));
    EXPECT_TRUE(log.Contains("Receive packet from"));

    // A pong in the lobby does not start a connection.
    log.Clear();
    b.manager.GetPeer()->Ping("127.0.0.1", PortBase(5), false);
    ASSERT_TRUE(pump.Until([&] { return log.Contains(RakNet::MessageIdentifierName(RakNet::ID_UNCONNECTED_PONG)); }, 300));
    EXPECT_FALSE(log.Contains("ConnectionAdd"));
}

TEST(NetworkSessionPeers, HostLeavingHandsTheRoomToTheOtherPlayer)
{
    Session a(PortBase(6)), b(PortBase(6));
    {
        Pump pump({&a.manager, &b.manager});
        ASSERT_TRUE(CreateRoom(a.manager, pump));
        ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
        b.manager.QuickMatch();
        ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(b.manager) == 2; }));
    }
    const RakNet::RakNetGUID guidB = b.manager.GetPeer()->GetMyGUID();
    a.manager.NetworkExit();
    Pump pump({&b.manager});
    ASSERT_TRUE(pump.Until([&] { return b.manager.IsHost(); }));
    EXPECT_EQ(UsedSlots(b.manager), 1);
    EXPECT_TRUE(b.manager.IsGuidHost(guidB));
    EXPECT_EQ(PingResponse(b.manager), std::string("QOR5 PC", 8)); // the new host reopened the room
}

TEST(NetworkSessionPeers, HostLeftAloneAsSpectatorRacesAgain)
{
    Session a(PortBase(7)), b(PortBase(7));
    Pump pump({&a.manager, &b.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(b.manager) == 2; }));
    a.manager.ToggleLocalSpectator(); // allowed: the other player races
    ASSERT_TRUE(a.manager.GetLobbySlot(0).bSpectator);
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetLobbySlot(0).bSpectator; }));
    b.manager.ToggleLocalSpectator(); // refused locally: nobody else races
    EXPECT_FALSE(b.manager.GetLobbySlot(1).bSpectator);

    // Leaving closes the connections without waiting for them to go (never 100 ms a
    // connection); only the session's end lets the peer block, 200 ms at most.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    b.manager.NetworkExit_Connections();
    const auto closed = Clock::now();
    b.manager.NetworkExit();
    const auto ended = Clock::now();
    const double dCloseMs = std::chrono::duration<double, std::milli>(closed - start).count();
    const double dExitMs = std::chrono::duration<double, std::milli>(ended - closed).count();
    EXPECT_LT(dCloseMs, 50.0);
    EXPECT_LT(dExitMs, 260.0);
    std::printf("close %.2f ms, exit %.2f ms\n", dCloseMs, dExitMs);
    Pump alone({&a.manager});
    ASSERT_TRUE(alone.Until([&] { return UsedSlots(a.manager) == 1; }));
    EXPECT_FALSE(a.manager.GetLobbySlot(0).bSpectator);
    EXPECT_TRUE(a.manager.IsHost());
}

TEST(NetworkSessionPeers, ThirdPlayerJoiningOneMemberMeetsEveryone)
{
    Session a(PortBase(8)), b(PortBase(8)), c(PortBase(8));
    Pump pump({&a.manager, &b.manager, &c.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    for (SlotListManager* pJoiner : {&b.manager, &c.manager}) {
        ASSERT_TRUE(ReachInitialized(*pJoiner, pump, false));
        pJoiner->QuickMatch();
        ASSERT_TRUE(pump.Until([&] { return pJoiner->GetState() == NS_InLobby; }));
    }
    ASSERT_TRUE(pump.Until([&] {
        return UsedSlots(a.manager) == 3 && UsedSlots(b.manager) == 3 && UsedSlots(c.manager) == 3 &&
               b.manager.GetPeer()->NumberOfConnections() == 2 && c.manager.GetPeer()->NumberOfConnections() == 2;
    }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.manager.GetLobbySlot(i).guid, a.manager.GetLobbySlot(i).guid) << i;
        EXPECT_EQ(c.manager.GetLobbySlot(i).guid, a.manager.GetLobbySlot(i).guid) << i;
    }
    EXPECT_EQ(c.manager.GetLocalSlotIndex(), 2);
    EXPECT_EQ(c.manager.GetHostSlotIndex(), 0);
}

TEST(NetworkSessionPeers, RaceRoundTripBackToTheLobby)
{
    Session a(PortBase(9)), b(PortBase(9));
    NetworkTest::CallbackTable tableA, tableB;
    struct Owner {
        SlotListManager& manager;
        NetworkTest::CallbackTable& table;
    };
    Owner aOwners[] = {{a.manager, tableA}, {b.manager, tableB}};
    for (Owner& owner : aOwners) {
        SlotListManager* pManager = &owner.manager;
        // The owner's countdown callback: the race begins to play.
        owner.table.aTable[14] = NetworkTest::MakeCallback([pManager] { pManager->SetState(NS_RacePlaying); });
        pManager->SetCallbackTable(owner.table.aTable.data());
    }
    Pump pump({&a.manager, &b.manager}, 0.125f);
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(a.manager) == 2; }));
    pump.Frame();
    for (Owner& owner : aOwners) {
        owner.manager.NowEveryoneReady();
        owner.manager.EveryoneReadyDone();
        EXPECT_EQ(owner.manager.GetRaceSlot(0).guid, a.manager.GetPeer()->GetMyGUID());
    }
    pump.Frame();
    for (Owner& owner : aOwners)
        owner.manager.SetState(NS_RaceWaitingForPlayers);
    // Both on the start line: the start event completes, two seconds later the race plays.
    ASSERT_TRUE(pump.Until([&] { return a.manager.GetState() == NS_RacePlaying && b.manager.GetState() == NS_RacePlaying; }, 200));
    pump.Frame();
    EXPECT_EQ(a.manager.GetStep(), 1); // waiting for the countdown event
    for (Owner& owner : aOwners)
        owner.manager.GetReadyEvent()->SetEvent(NRE_RacingCountDown, true);
    ASSERT_TRUE(pump.Until([&] { return a.manager.GetStep() == 2 && b.manager.GetStep() == 2; }, 200));

    // Car states go out at 15 Hz: 16 frames of 1/8 s are 2 s, 30 periods, one send per frame.
    const int iSendsBefore = a.manager.iVehicleStateSends;
    for (int i = 0; i < 16; ++i)
        pump.Frame();
    EXPECT_EQ(a.manager.iVehicleStateSends - iSendsBefore, 16);

    // A finishes; its results screen waits for B, shortened by the share already done.
    a.manager.GetLobby()->SetResultCode(29);
    pump.Frame();
    EXPECT_EQ(a.manager.GetState(), NS_RaceFinished);
    a.manager.GetReadyEvent()->SetEvent(NRE_RacingEnding, true);
    ASSERT_TRUE(pump.Until([&] { return a.manager.GetState() == NS_RaceGameResults; }, 50));
    pump.Frame();
    EXPECT_LE(a.manager.GetTimeOutRemaining(), 10.f);
    b.manager.GetLobby()->SetResultCode(30);
    pump.Frame();
    b.manager.GetReadyEvent()->SetEvent(NRE_RacingEnding, true);
    ASSERT_TRUE(pump.Until([&] { return a.manager.GetState() == NS_InLobby && b.manager.GetState() == NS_InLobby; }, 100));
    EXPECT_EQ(tableA.aCounts[17], 1);
    EXPECT_EQ(tableB.aCounts[17], 1);
    EXPECT_EQ(UsedSlots(a.manager), 2);
}

TEST(NetworkSessionPeers, OnlineSessionWithoutALobbyServiceFailsAtTheLogin)
{
    NetworkTest::CallbackTable table;
    Session a(PortBase(10));
    a.manager.SetCallbackTable(table.aTable.data());
    Pump pump({&a.manager});
    LogCapture log;
    a.manager.StartNetwork(true); // the LAN flag stays clear
    pump.Frame();
    ASSERT_TRUE(pump.Until([&] { return a.manager.GetState() == NS_None; }, 20));
    EXPECT_TRUE(log.Contains("online lobbies are not available: no platform client"));
    EXPECT_EQ(a.manager.GetPeer(), nullptr);
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    EXPECT_TRUE(pBoxes->IsMessagePoped(Brenmor::StringId("Network_Login_Failed")));
    pBoxes->AnswerTopMessageBox(true); // the box carries the failure callback
    EXPECT_EQ(table.aCounts[4], 1);
    pBoxes->HideMessageBox();
}

TEST(NetworkSessionPeers, QuitLeavesTheRoomAndStopsThePeer)
{
    Session a(PortBase(11)), b(PortBase(11));
    Pump pump({&a.manager, &b.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(a.manager) == 2; }));
    int iQuit = 0;
    b.manager.SetState(NS_RaknetQuit);
    b.manager.SetCallbacks(NetworkTest::MakeCallback([&] { ++iQuit; }), nullptr);
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_None; }, 100));
    EXPECT_EQ(iQuit, 1);
    EXPECT_EQ(b.manager.GetPeer(), nullptr);
    EXPECT_FALSE(b.manager.IsSessionActive());
    // The host sees the player go and keeps its room.
    ASSERT_TRUE(pump.Until([&] { return UsedSlots(a.manager) == 1; }));
    EXPECT_TRUE(a.manager.IsHost());
    EXPECT_EQ(a.manager.GetState(), NS_InLobby);
}

// A player's GUID at a member before the player itself gets there: the impostor who reaches B
// first as C is held as nobody, refused once the host introduces the real C (both addresses
// logged), and C's own connection is taken; every slot stays as the host gave it.
TEST(NetworkSessionPeers, AnImpostorWithAJoinersGuidBeforeTheJoinerIsRefusedAtTheMember)
{
    Session a(PortBase(12)), b(PortBase(12)), c(PortBase(12));
    Pump pump({&a.manager, &b.manager, &c.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(b.manager) == 2; }));
    ASSERT_TRUE(ReachInitialized(c.manager, pump, false));
    const RakNet::RakNetGUID guidC = c.manager.GetPeer()->GetMyGUID();
    const uint16_t uPortB = b.manager.GetPeer()->GetBoundPort();
    const uint16_t uPortC = c.manager.GetPeer()->GetBoundPort();
    LogCapture log;
    PeerTest::Impostor mallory;
    std::atomic<bool> bDone{false};
    bool bClaimed = false;
    std::thread claim([&] {
        bClaimed = mallory.ClaimTo(uPortB, guidC);
        bDone = true;
    });
    pump.Until([&] { return bDone.load(); }, 3000);
    claim.join();
    ASSERT_TRUE(bClaimed) << "the impostor never reached B";
    for (int i = 0; i < 30; ++i)
        pump.Frame();
    EXPECT_EQ(b.manager.GetPeer()->NumberOfConnections(), 1); // the host only
    EXPECT_EQ(b.manager.GetSlotIndex(guidC), -1);

    c.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] {
        mallory.Service();
        return c.manager.GetState() == NS_InLobby && UsedSlots(b.manager) == 3 && mallory.m_bClosed &&
               b.manager.GetPeer()->GetSystemAddressFromGuid(guidC).port == uPortC;
    })) << "B: " << b.manager.GetPeer()->NumberOfConnections() << " connections, " << UsedSlots(b.manager) << " slots";
    const std::string sRefused = "127.0.0.1|" + std::to_string(mallory.Port()) + " says it is " + guidC.ToString() +
                                 ", which was vouched for at 127.0.0.1|" + std::to_string(uPortC) + ": refused";
    EXPECT_TRUE(log.Contains(sRefused)) << sRefused;
    for (int i = 0; i < kNetworkSlotCount; ++i)
        EXPECT_EQ(b.manager.GetLobbySlot(i).guid, a.manager.GetLobbySlot(i).guid) << i;
}

// During a race the engine's slots are the copy taken at the start: a player who leaves keeps
// his place there (his name stays in the results), but the live slots let him go the moment
// his departure arrives, the host's as any other's, at every player still in the session.
TEST(NetworkSessionPeers, PlayersWhoLeaveARaceAreGoneFromTheLiveSlotsAtOnce)
{
    Session a(PortBase(13)), b(PortBase(13)), c(PortBase(13));
    Pump pump({&a.manager, &b.manager, &c.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    for (Session* pJoiner : {&b, &c}) {
        ASSERT_TRUE(ReachInitialized(pJoiner->manager, pump, false));
        pJoiner->manager.QuickMatch();
        ASSERT_TRUE(pump.Until([&] { return pJoiner->manager.GetState() == NS_InLobby; }));
    }
    // every player holds the others' slots and a connection to each (the mesh is complete)
    ASSERT_TRUE(pump.Until([&] {
        for (Session* pSession : {&a, &b, &c})
            if (UsedSlots(pSession->manager) != 3 || pSession->manager.GetPeer()->NumberOfConnections() != 2)
                return false;
        return true;
    }));
    const int iSlotB = a.manager.GetSlotIndex(b.manager.GetPeer()->GetMyGUID());
    const int iSlotA = a.manager.GetLocalSlotIndex();
    ASSERT_GE(iSlotB, 0);
    for (Session* pSession : {&a, &b, &c}) {
        pSession->manager.NowEveryoneReady();
        pSession->manager.EveryoneReadyDone();
        pSession->manager.SetState(NS_RacePlaying);
    }

    struct Leave {
        Session* pLeaver;
        int iSlot;
        std::vector<Session*> stayers;
        const char* pWhat;
    };
    const Leave leaves[] = {{&b, iSlotB, {&a, &c}, "a racer leaves"}, {&a, iSlotA, {&c}, "then the host leaves"}};
    for (const Leave& leave : leaves) {
        SCOPED_TRACE(leave.pWhat);
        for (Session* pStayer : leave.stayers)
            ASSERT_TRUE(pStayer->manager.IsSlotPresent(leave.iSlot));
        leave.pLeaver->manager.SetState(NS_RaknetQuit);
        Pump stayers(leave.stayers.size() == 2 ? std::vector<SlotListManager*>{&leave.stayers[0]->manager,
                                                                                 &leave.stayers[1]->manager}
                                               : std::vector<SlotListManager*>{&leave.stayers[0]->manager});
        Pump leaver({&leave.pLeaver->manager});
        ASSERT_TRUE(leaver.Until([&] { return leave.pLeaver->manager.GetState() == NS_None; }, 100));
        for (Session* pStayer : leave.stayers) {
            ASSERT_TRUE(stayers.Until([&] { return !pStayer->manager.IsSlotPresent(leave.iSlot); }, 300));
            EXPECT_TRUE(pStayer->manager.IsSlotUsed(leave.iSlot)) << "the race's copy keeps his place";
            EXPECT_NE(pStayer->manager.GetSlot(leave.iSlot), nullptr);
            EXPECT_TRUE(pStayer->manager.IsSlotPresent(pStayer->manager.GetLocalSlotIndex()));
        }
    }
}

// Leaving a room closes its connections before the exit goes on, and waits no longer than
// they take; deleting a single connection (a player dropping out mid-race, a stranger turned
// away) never holds the frame.
TEST(NetworkSessionPeers, ConnectionsCloseWithoutHoldingTheFrame)
{
    Session a(PortBase(14)), b(PortBase(14));
    Pump pump({&a.manager, &b.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(a.manager) == 2; }));
    ASSERT_EQ(b.manager.GetPeer()->NumberOfConnections(), 1);

    using Clock = std::chrono::steady_clock;
    // 25 deletions of addresses nobody holds: a pause of 100 ms each would take 2.5 s
    auto start = Clock::now();
    for (int i = 0; i < 25; ++i)
        a.manager.ConnectionDelete(RakNet::AddressOrGUID(RakNet::SystemAddress("127.0.0.1", static_cast<unsigned short>(9 + i))));
    const auto deletesMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(deletesMs, 1000) << "25 deletions took " << deletesMs << " ms";

    LogCapture log;
    b.manager.LobbyExit();
    EXPECT_EQ(b.manager.GetPeer()->NumberOfConnections(), 0) << "the exit goes on once its connections are closed";
    EXPECT_TRUE(log.Contains("NetworkExit_Connections => 1"));
    // the peer lets a closed connection go at once: no round of the wait is needed
    EXPECT_FALSE(log.Contains("NetworkExit_Connections => waited"));
    // the goodbye goes out as the leaver's game runs its next frames
    EXPECT_TRUE(pump.Until([&] { return UsedSlots(a.manager) == 1; }, 300)) << "the host heard the player go";
}

// A player alone in the room who gets ready waits, ready, for the others: no countdown with
// nobody to race. The first who comes sees him ready, and the countdown starts once that one
// is ready too; should the others leave before they were, he waits again for the next.
TEST(NetworkSessionPeers, AReadyPlayerAloneWaitsForTheOthers)
{
    Session a(PortBase(15)), b(PortBase(15)), c(PortBase(15));
    Pump pump({&a.manager, &b.manager, &c.manager});
    ASSERT_TRUE(CreateRoom(a.manager, pump));
    auto arm = [](SlotListManager* pManager) {
        pManager->SetCallbacks(NetworkTest::MakeCallback([pManager] { pManager->NowEveryoneReady(); }), nullptr);
    };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            pump.Frame();
    };
    arm(&a.manager);
    a.manager.ToggleReady();
    frames(60);
    EXPECT_EQ(a.manager.GetState(), NS_InLobby) << "a lone player's ready started the countdown";
    EXPECT_TRUE(a.manager.IsSlotReady(0));
    // ready undone and done again, still alone
    a.manager.ToggleReady();
    EXPECT_FALSE(a.manager.IsSlotReady(0));
    a.manager.ToggleReady();
    frames(10);
    EXPECT_TRUE(a.manager.IsSlotReady(0));
    EXPECT_EQ(a.manager.GetState(), NS_InLobby);

    // a second player comes: he sees the first ready, and nothing starts before he is
    ASSERT_TRUE(ReachInitialized(b.manager, pump, false));
    b.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return b.manager.GetState() == NS_InLobby && UsedSlots(a.manager) == 2; }));
    ASSERT_TRUE(pump.Until([&] { return b.manager.IsSlotReady(0); }));
    EXPECT_EQ(a.manager.GetState(), NS_InLobby);
    EXPECT_EQ(b.manager.GetState(), NS_InLobby);

    // he leaves unready: the first waits again, still ready
    b.manager.NetworkExit();
    ASSERT_TRUE(pump.Until([&] { return UsedSlots(a.manager) == 1; }));
    frames(60);
    EXPECT_EQ(a.manager.GetState(), NS_InLobby) << "left alone, the ready player started the countdown";
    EXPECT_TRUE(a.manager.IsSlotReady(0));

    // a third comes and gets ready: the countdown starts for both
    ASSERT_TRUE(ReachInitialized(c.manager, pump, false));
    c.manager.QuickMatch();
    ASSERT_TRUE(pump.Until([&] { return c.manager.GetState() == NS_InLobby && UsedSlots(a.manager) == 2; }));
    ASSERT_TRUE(pump.Until([&] { return c.manager.IsSlotReady(0); }));
    arm(&a.manager);
    arm(&c.manager);
    c.manager.ToggleReady();
    ASSERT_TRUE(pump.Until(
        [&] { return a.manager.GetState() == NS_EveryoneReady && c.manager.GetState() == NS_EveryoneReady; }));
}
