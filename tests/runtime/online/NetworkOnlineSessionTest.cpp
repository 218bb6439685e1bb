// Online sessions against the platform service started in-process: this process's session
// manager is the one signed-in platform user ("alice"); the other players are plain HTTP
// users of the service ("bob") and, where a connection is needed, a plain peer. Frames are
// pumped like the game pumps them, with the platform's callbacks run each frame.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/steam/PlatformServiceFixture.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/NetworkTestSupport.h"
#include "runtime/online/RaknetLobbySteam.h"
#include "runtime/online/RaknetNetworkSpecific_Steam.h"
#include "runtime/online/SlotListRpc.h"

using namespace Brenmor::Network;
using Brenmor::Core::LogCapture;
using NetworkTest::SlotListManager;
using PlatformTest::RawUser;

namespace {

constexpr float kFrame = 1.f / 60.f; // s of game time per frame

// Ports of this process for one test, apart from the LAN tests' ranges.
uint16_t PortBase(int iTest) { return static_cast<uint16_t>(45000 + (getpid() % 400) * 40 + iTest * 4); }

class OnlineSession : public PlatformTest::PlatformServiceTest {
protected:
    void SetUp() override
    {
        PlatformServiceTest::SetUp();
        // A loaded machine (a full test run beside a build) can take seconds over one request
        // to the service in this process: the client waits as long as a player's game would
        // rather than fail the exchange, and every wait below is as generous. A passing run
        // reaches neither bound.
        Brenmor::Platform::PlatformSettings settings = Settings();
        settings.fRequestTimeout = 30.f;
        SignIn(settings);
    }
    void TearDown() override
    {
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        PlatformServiceTest::TearDown();
    }

    void Init(SlotListManager& manager, int iTest)
    {
        manager.SetPortRange(PortBase(iTest), static_cast<uint16_t>(PortBase(iTest) + 3));
        manager.SetCallbackTable(m_table.aTable.data());
    }
    // One frame of the game: the platform's callbacks, the manager, a plain peer's packets.
    void Frame(SlotListManager& manager)
    {
        SteamAPI_RunCallbacks();
        m_context.BeginFrame(kFrame);
        manager.Update(m_context);
        if (m_pPlainPeer)
            for (RakNet::Packet* p = m_pPlainPeer->Receive(); p; p = m_pPlainPeer->Receive()) {
                if (p->length > 0 && p->data[0] == RakNet::ID_NEW_INCOMING_CONNECTION)
                    ++m_iPlainIncoming;
                m_pPlainPeer->DeallocatePacket(p);
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool Until(SlotListManager& manager, const std::function<bool()>& condition, double dSeconds = 60.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
        while (std::chrono::steady_clock::now() < end) {
            if (condition())
                return true;
            Frame(manager);
        }
        return condition();
    }
    bool ReachInitialized(SlotListManager& manager, bool bCreation)
    {
        manager.StartNetwork(bCreation); // online: the LAN flag stays clear
        return Until(manager, [&] { return manager.GetState() == NS_RaknetInitialized; });
    }
    static RaknetLobbySteam* Driver(SlotListManager& manager)
    {
        return dynamic_cast<RaknetLobbySteam*>(manager.GetLobby());
    }
    nlohmann::json Lobby(RawUser& user, uint64_t uLobby)
    {
        return user.Send("GET", "/v1/lobbies/" + std::to_string(uLobby)).second;
    }
    uint64_t AliceId() const { return SteamUser()->GetSteamID().ConvertToUint64(); }
    void StartPlainPeer(uint16_t uPort)
    {
        m_pPlainPeer = RakNet::RakPeerInterface::GetInstance();
        RakNet::SocketDescriptor descriptor(uPort, "");
        ASSERT_EQ(m_pPlainPeer->Startup(4, &descriptor, 1), RakNet::RAKNET_STARTED);
        m_pPlainPeer->SetMaximumIncomingConnections(4);
    }
    ~OnlineSession() override
    {
        if (m_pPlainPeer) {
            m_pPlainPeer->Shutdown(0);
            RakNet::RakPeerInterface::DestroyInstance(m_pPlainPeer);
        }
    }

    NetworkTest::CallbackTable m_table;
    Brenmor::Game::GameContext m_context;
    RakNet::RakPeerInterface* m_pPlainPeer = nullptr;
    int m_iPlainIncoming = 0;
};

} // namespace

TEST_F(OnlineSession, PublicRoomIsAServiceLobbyAndItsHostCallsEachNewMember)
{
    SlotListManager a;
    Init(a, 0);
    ASSERT_TRUE(ReachInitialized(a, true));
    ASSERT_NE(Driver(a), nullptr);
    EXPECT_NE(dynamic_cast<RaknetNetworkSpecific_Steam*>(a.GetHooks()), nullptr);
    a.CreateMatch(false);
    ASSERT_TRUE(Until(a, [&] { return a.GetState() == NS_InLobby && a.GetStep() > 0; }));
    EXPECT_TRUE(a.IsHost());
    const uint64_t uLobby = Driver(a)->GetCurrentRoomId();
    ASSERT_NE(uLobby, 0u);
    EXPECT_EQ(a.GetLobbySlot(0).uOnlineId, AliceId());

    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    nlohmann::json lobby = Lobby(bob, uLobby);
    EXPECT_EQ(lobby["public"], true);
    EXPECT_EQ(lobby["max_members"], 8);
    ASSERT_EQ(lobby["members"].size(), 1u);
    EXPECT_EQ(lobby["members"][0]["user_id"], std::to_string(AliceId()));
    EXPECT_EQ(lobby["members"][0]["address"], "127.0.0.1");
    EXPECT_EQ(lobby["members"][0]["port"], a.GetPeer()->GetBoundPort());
    EXPECT_EQ(lobby["joinable"], true);

    // Bob's game listens on a port of its own and joins: the room's host calls it there.
    const uint16_t uBobPort = static_cast<uint16_t>(PortBase(0) + 3);
    StartPlainPeer(uBobPort);
    LogCapture log;
    ASSERT_EQ(bob.Send("POST", "/v1/lobbies/" + std::to_string(uLobby) + "/join",
                       {{"address", "127.0.0.1"}, {"port", uBobPort}})
                  .first,
              200);
    ASSERT_TRUE(Until(a, [&] { return m_iPlainIncoming == 1; }));
    EXPECT_TRUE(log.Contains("RaknetLobbySteam::MessageResult => Notification_Console_MemberJoinedRoom"));
    EXPECT_TRUE(log.Contains("RaknetNetworkManager::ConnectionAdd => 127.0.0.1 : " + std::to_string(uBobPort) + "."));

    // Everyone ready: the host closes the room to joiners.
    a.NowEveryoneReady();
    ASSERT_TRUE(Until(a, [&] { return Lobby(bob, uLobby)["joinable"] == false; }));
    EXPECT_EQ(a.GetState(), NS_EveryoneReady);
}

// The host of an online room gives a slot only to a peer the platform vouches for: the join
// proof it shows must be a member's of this room's lobby, given for that peer's GUID at the
// address the peer speaks from. Strangers, with a made-up proof, another room's proof or a
// member's proof shown from their own socket, are turned away before any slot.
TEST_F(OnlineSession, TheHostTakesOnlyTheMembersThePlatformVouchesFor)
{
    SlotListManager a;
    Init(a, 8);
    ASSERT_TRUE(ReachInitialized(a, true));
    a.CreateMatch(false);
    ASSERT_TRUE(Until(a, [&] { return a.GetState() == NS_InLobby && a.GetStep() > 0; }));
    const uint64_t uLobby = Driver(a)->GetCurrentRoomId();
    const uint16_t uHostPort = a.GetPeer()->GetBoundPort();
    const RakNet::RakNetGUID hostGuid = a.GetPeer()->GetMyGUID();

    // bob's game: a plain peer that joins the lobby with its GUID and gets its proof
    const uint16_t uBobPort = static_cast<uint16_t>(PortBase(8) + 3);
    StartPlainPeer(uBobPort);
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    const auto joined = bob.Send("POST", "/v1/lobbies/" + std::to_string(uLobby) + "/join",
                                 {{"address", "127.0.0.1"}, {"port", uBobPort},
                                  {"guid", std::to_string(m_pPlainPeer->GetMyGUID().g)}});
    ASSERT_EQ(joined.first, 200);
    const std::string sBobProof = joined.second.value("join_proof", std::string());
    ASSERT_EQ(sBobProof.size(), 64u);
    // dave is a real player with a proof for a lobby of his own
    RawUser dave(m_pServer->GetBaseUrl(), "dave");
    const auto davesRoom = dave.Send("POST", "/v1/lobbies", {{"public", true}, {"max_members", 4}});
    ASSERT_EQ(davesRoom.first, 201);
    const std::string sDaveProof = davesRoom.second.value("join_proof", std::string());
    ASSERT_TRUE(Until(a, [&] { return m_iPlainIncoming == 1; })); // the host called bob

    const auto ProofFrame = [](const std::string& sProof) {
        std::string sFrame(1, static_cast<char>(RaknetRPC::kMessageBase + NetworkTest::SlotListRpc::kJoinProof));
        return sFrame + sProof;
    };
    const auto Slots = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < kNetworkSlotCount; ++i)
            if (a.IsSlotUsedRaw(i))
                names.push_back(Brenmor::Core::WideToUtf8(a.GetLobbySlot(i).sName));
        return names;
    };
    // bob shows his own proof from his own socket: his slot, as the platform names him
    LogCapture joinLog;
    const std::string sFrame = ProofFrame(sBobProof);
    m_pPlainPeer->Send(sFrame.data(), static_cast<int>(sFrame.size()), RakNet::IMMEDIATE_PRIORITY,
                       RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(hostGuid), false);
    ASSERT_TRUE(Until(a, [&] { return Slots().size() == 2; }, 30.0));
    const int iBob = a.GetSlotIndex(m_pPlainPeer->GetMyGUID());
    ASSERT_GE(iBob, 0);
    EXPECT_EQ(a.GetLobbySlot(iBob).uOnlineId, bob.Id());
    EXPECT_EQ(Brenmor::Core::WideToUtf8(a.GetLobbySlot(iBob).sName), "bob");
    EXPECT_TRUE(joinLog.Contains("the platform vouches for 127.0.0.1|" + std::to_string(uBobPort) + " as bob"));
    EXPECT_EQ(a.GetGateRefusalCount(), 0u);
    const std::vector<std::string> theTwo = Slots();

    struct Stranger {
        const char* pWhat;
        std::string sProof;
        const char* pReason;
    };
    const std::string sMadeUp(64, '7');
    const std::vector<Stranger> strangers = {
        {"a made-up proof", sMadeUp, "bad_proof"},
        {"a real player's proof for another room", sDaveProof, "bad_proof"},
        {"bob's own proof, shown from a stranger's socket", sBobProof, "another peer"},
        {"a proof that is not one", std::string(64, 'z'), "64 hexadecimal digits"},
    };
    int iStranger = 0;
    for (const Stranger& stranger : strangers) {
        LogCapture log;
        RakNet::RakPeerInterface* pPeer = RakNet::RakPeerInterface::GetInstance();
        RakNet::SocketDescriptor descriptor(static_cast<uint16_t>(PortBase(8) + 1 + iStranger % 2), "");
        ASSERT_EQ(pPeer->Startup(2, &descriptor, 1), RakNet::RAKNET_STARTED) << stranger.pWhat;
        ASSERT_EQ(pPeer->Connect("127.0.0.1", uHostPort, nullptr, 0), RakNet::CONNECTION_ATTEMPT_STARTED);
        bool bConnected = false;
        bool bClosed = false;
        ASSERT_TRUE(Until(a, [&] {
            for (RakNet::Packet* p = pPeer->Receive(); p; p = pPeer->Receive()) {
                if (p->data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED) {
                    bConnected = true;
                    const std::string sFrame = ProofFrame(stranger.sProof);
                    pPeer->Send(sFrame.data(), static_cast<int>(sFrame.size()), RakNet::IMMEDIATE_PRIORITY,
                                RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(hostGuid), false);
                }
                bClosed = bClosed || p->data[0] == RakNet::ID_DISCONNECTION_NOTIFICATION ||
                          p->data[0] == RakNet::ID_CONNECTION_LOST;
                pPeer->DeallocatePacket(p);
            }
            return bClosed;
        }, 30.0)) << stranger.pWhat;
        EXPECT_TRUE(bConnected) << stranger.pWhat;
        EXPECT_TRUE(log.Contains("refused, no slot")) << stranger.pWhat;
        EXPECT_TRUE(log.Contains(stranger.pReason)) << stranger.pWhat;
        EXPECT_EQ(Slots(), theTwo) << stranger.pWhat;
        EXPECT_FALSE(a.GetRoomGate().IsCaller(pPeer->GetMyGUID())) << stranger.pWhat;
        pPeer->Shutdown(0);
        RakNet::RakPeerInterface::DestroyInstance(pPeer);
        ++iStranger;
    }
    EXPECT_EQ(a.GetGateRefusalCount(), strangers.size());
    EXPECT_EQ(a.GetSlotIndex(m_pPlainPeer->GetMyGUID()), iBob); // bob kept his slot
}

TEST_F(OnlineSession, PrivateRoomIsNamedAndNotListed)
{
    SlotListManager a;
    Init(a, 1);
    ASSERT_TRUE(ReachInitialized(a, true));
    a.CreateMatch(true);
    ASSERT_TRUE(Until(a, [&] { return a.GetState() == NS_InLobby && a.GetStep() > 0; }));
    const uint64_t uLobby = Driver(a)->GetCurrentRoomId();
    ASSERT_NE(uLobby, 0u);
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    // Bob, not invited, cannot read it, nor tell it from a room that does not exist; alice's
    // own client can.
    EXPECT_EQ(bob.Send("GET", "/v1/lobbies/" + std::to_string(uLobby)).first, 404);
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(CSteamID(uLobby), "name"), RaknetLobbySteam::kPrivateRoomName);
    const auto listing = bob.Send("GET", "/v1/lobbies"); // kept: the loop walks inside it
    for (const auto& listed : listing.second["lobbies"])
        EXPECT_NE(listed["lobby_id"], std::to_string(uLobby));
}

TEST_F(OnlineSession, QuickMatchJoinsAListedRoomAndMovesOnWhenItEmpties)
{
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    const uint64_t uLobby = bob.CreateLobby(true, 8);
    ASSERT_NE(uLobby, 0u);
    SlotListManager a;
    Init(a, 2);
    ASSERT_TRUE(ReachInitialized(a, false));
    a.QuickMatch();
    ASSERT_TRUE(Until(a, [&] { return a.GetState() == NS_AwaitingRoomConnection; }));
    EXPECT_EQ(Driver(a)->GetRoom(0).uRoomId, uLobby);
    EXPECT_EQ(Driver(a)->GetCurrentRoomId(), uLobby);
    nlohmann::json lobby = Lobby(bob, uLobby);
    ASSERT_EQ(lobby["members"].size(), 2u);
    EXPECT_EQ(lobby["members"][1]["user_id"], std::to_string(AliceId()));
    EXPECT_EQ(lobby["members"][1]["port"], a.GetPeer()->GetBoundPort());

    // Bob's game goes before its slot list reached alice: alice is alone in the room, so
    // she tries the next room; there is none, and the quick match leaves the room.
    ASSERT_EQ(bob.Leave(uLobby), 200);
    ASSERT_TRUE(Until(a, [&] { return a.GetState() == NS_RaknetInitialized; }));
    EXPECT_EQ(m_table.aCounts[8], 1); // the quick match's failure callback
    EXPECT_FALSE(Driver(a)->IsInRoom());
    ASSERT_TRUE(Until(a, [&] { return bob.Send("GET", "/v1/lobbies/" + std::to_string(uLobby)).first == 404; }));
}

TEST_F(OnlineSession, RefusedInvitedJoinNamesTheReason)
{
    struct Case {
        const char* pWhat;
        std::function<uint64_t(RawUser&)> fnMakeLobby;
        const char* pExpectedError;
    };
    const Case aCases[] = {
        {"full", [](RawUser& bob) { return bob.CreateLobby(true, 1); }, "Network_JoiningRoom_RoomFull"},
        {"gone",
         [](RawUser& bob) {
             const uint64_t uLobby = bob.CreateLobby(true, 8);
             bob.Leave(uLobby);
             return uLobby;
         },
         "Network_JoiningRoom_RoomDead"},
        {"private, not invited", [](RawUser& bob) { return bob.CreateLobby(false, 8); }, "Network_JoiningRoom_RoomDead"},
    };
    int iTest = 3;
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pWhat);
        RawUser bob(m_pServer->GetBaseUrl(), "bob");
        const uint64_t uLobby = c.fnMakeLobby(bob);
        ASSERT_NE(uLobby, 0u);
        SlotListManager a;
        Init(a, iTest++);
        a.SetInvitation(uLobby); // as the home menu does with an invitation it holds
        ASSERT_TRUE(a.IsInvitationPending());
        ASSERT_TRUE(ReachInitialized(a, false));
        a.QuickMatch(); // with the invitation pending: join its room
        ASSERT_TRUE(Until(a, [&] { return a.GetState() == NS_RaknetInitialized && a.GetStep() > 0; }));
        EXPECT_STREQ(a.GetLastError().c_str(), c.pExpectedError);
        EXPECT_TRUE(Brenmor::Game::MessageBoxManager::GetInstance()->IsMessagePoped(
            Brenmor::StringId(c.pExpectedError)));
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
    }
}

TEST_F(OnlineSession, InvitationAcceptedInTheOverlayJoinsThePrivateRoom)
{
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    const uint64_t uLobby = bob.CreateLobby(false, 8);
    ASSERT_NE(uLobby, 0u);
    SlotListManager a;
    Init(a, 6);
    ASSERT_EQ(bob.Invite(uLobby, AliceId()), 200);
    ISteamFriends* pFriends = SteamFriends();
    ASSERT_TRUE(Until(a, [&] { return !pFriends->GetPendingInvitations().empty(); }));
    LogCapture log;
    ASSERT_TRUE(pFriends->AcceptInvitation(pFriends->GetPendingInvitations()[0].uInvitationId));
    ASSERT_TRUE(Until(a, [&] { return a.IsInvitationPending(); }));
    EXPECT_TRUE(log.Contains("[*** Network ***] RaknetNetworkManager::InitJoinInvite"));
    auto* pHooks = dynamic_cast<RaknetNetworkSpecific_Steam*>(a.GetHooks());
    ASSERT_NE(pHooks, nullptr);
    EXPECT_EQ(pHooks->GetInvitationRoomId(), uLobby);

    ASSERT_TRUE(ReachInitialized(a, false));
    a.QuickMatch();
    ASSERT_TRUE(Until(a, [&] { return a.GetState() == NS_AwaitingRoomConnection; }));
    EXPECT_EQ(Driver(a)->GetCurrentRoomId(), uLobby);
    const nlohmann::json lobby = Lobby(bob, uLobby);
    ASSERT_EQ(lobby["members"].size(), 2u);
    EXPECT_EQ(lobby["members"][1]["user_id"], std::to_string(AliceId()));
}
