// The platform lobby client over an in-memory platform: immediate answers, replies built
// from the platform's records (and cut to their bounds), member notifications with checked
// peer addresses, delivery order, and the room's lock, invite page and leaving.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/online/peer/Lobby2Client_Steam.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/FakePlatformLobby.h"

using namespace RakNet;
using Brenmor::Core::LogCapture;
using LobbyTest::FakeMember;
using LobbyTest::FakePlatform;

namespace {

// Tests make further ids by adding small offsets to these two, such as kRoom + 19 for the
// twentieth listed room.
constexpr uint64_t kRoom = 109775240000000007ULL;
constexpr uint64_t kOther = 76561190000000002ULL;

// Keeps a copy of each delivered message, so tests can look at it after the client has finished
// with the original. The copy is stored before the hook runs, so a hook that sends more requests
// cannot disturb the recorded order.
class Recorder : public Lobby2Callbacks {
public:
    void MessageResult(const Lobby2Message& message) override
    {
        messages.push_back(message);
        if (fnOnMessage)
            fnOnMessage(message);
    }
    std::vector<Lobby2Message> messages;
    std::function<void(const Lobby2Message&)> fnOnMessage;
};

// The platform and the recorder are declared before the client, so they are destroyed after it.
// The client needs that: on its way out it still calls matchmaking to leave its room.
struct Fixture {
    FakePlatform platform;
    Recorder recorder;
    Lobby2Client_Steam client;
    Lobby2MessageFactory_Steam factory;
    Fixture()
    {
        client.UsePlatform(&platform.matchmaking, &platform.friends, &platform.user);
        client.SetCallbackInterface(&recorder);
    }
    // Returns the immediate answer, which SendMsg writes into the request itself. The request is
    // freed on return, so a reply delivered by a later Tick has to be an object of its own.
    Lobby2ResultCode Send(Lobby2MessageID eId, uint64_t uRoom = 0)
    {
        std::unique_ptr<Lobby2Message> pMessage = factory.Alloc(eId);
        pMessage->roomId = uRoom;
        client.SendMsg(pMessage.get());
        return pMessage->resultCode;
    }
    // In kRoom with the members given (this user first).
    void EnterRoom(std::vector<FakeMember> aOthers)
    {
        auto& lobby = platform.matchmaking.lobbies[kRoom];
        // Replaces any earlier members, and puts this user first, which also makes it the lobby's
        // owner.
        lobby.aMembers = {{FakePlatform::kMe, "127.0.0.1", 60000}};
        for (const FakeMember& member : aOthers)
            lobby.aMembers.push_back(member);
        // The fake never answers a join, so the successful entry is built and handed over by hand
        // below. The records must be filled before that, because the client takes the members
        // already present from them.
        Send(L2MID_Console_JoinRoom, kRoom);
        LobbyEnter_t entered;
        entered.m_ulSteamIDLobby = kRoom;
        entered.m_EChatRoomEnterResponse = k_EChatRoomEnterResponseSuccess;
        // The arguments after the answer are the I/O failure flag, the request id and the room
        // that was asked for.
        client.OnLobbyEntered(entered, false, 1, kRoom);
        client.Tick();
        // Drops the join reply, so tests count messages from zero.
        recorder.messages.clear();
    }
    // Reports a change without touching the lobby's records. For an arrival, the caller adds the
    // member first, or the client finds no address for it. The Tick at the end delivers any
    // notification before this returns.
    void MemberChange(uint64_t uMember, uint32_t uChange, uint64_t uRoom = kRoom)
    {
        LobbyChatUpdate_t update;
        update.m_ulSteamIDLobby = uRoom;
        update.m_ulSteamIDUserChanged = uMember;
        update.m_ulSteamIDMakingChange = uMember;
        update.m_rgfChatMemberStateChange = uChange;
        client.OnLobbyChatUpdate(update);
        client.Tick();
    }
};

} // namespace

TEST(Lobby2ClientSteam, LoginAnswersAtOnceFromThePlatformClient)
{
    Lobby2MessageFactory_Steam factory;
    {
        // UsePlatform is not called here, so login has no platform user to ask and fails at once,
        // with nothing queued.
        Lobby2Client_Steam client; // no platform client runs in this test program
        std::unique_ptr<Lobby2Message> pLogin = factory.Alloc(L2MID_Client_Login);
        client.SendMsg(pLogin.get());
        EXPECT_EQ(pLogin->resultCode, L2RC_NOT_LOGGED_IN);
        EXPECT_EQ(client.GetQueuedCount(), 0u);
    }
    Fixture f;
    EXPECT_EQ(f.Send(L2MID_Client_Login), L2RC_SUCCESS);
    EXPECT_EQ(f.client.GetQueuedCount(), 0u); // no reply to wait for
    EXPECT_EQ(f.Send(L2MID_Client_Logoff), L2RC_SUCCESS);
    // Both requests succeeded at once, but only the logoff queued a reply; a count of one shows
    // that login left none behind.
    f.client.Tick();
    ASSERT_EQ(f.recorder.messages.size(), 1u);
    EXPECT_EQ(f.recorder.messages[0].GetID(), L2MID_Client_Logoff);
}

TEST(Lobby2ClientSteam, SearchKeepsTheFirstTwentyRoomsWithTheirNames)
{
    Fixture f;
    // Lists 30 rooms with ids kRoom to kRoom + 29. The reply keeps 20, so its last entry is kRoom
    // + 19.
    for (uint64_t i = 0; i < 30; ++i) {
        f.platform.matchmaking.aListed.push_back(kRoom + i);
        f.platform.matchmaking.lobbies[kRoom + i].sName = "room " + std::to_string(i);
    }
    // 100 characters go in and the reply holds 64: the name is cut, and the room is kept.
    f.platform.matchmaking.lobbies[kRoom + 1].sName = std::string(100, 'x'); // past the name bound
    EXPECT_EQ(f.Send(L2MID_Console_SearchRooms), L2RC_PROCESSING);
    LobbyMatchList_t list;
    list.m_nLobbiesMatching = 30;
    // The 7 is the request id, which must come back in the reply so that a caller can match the
    // two.
    f.client.OnLobbyMatchList(list, false, 7);
    f.client.Tick();
    ASSERT_EQ(f.recorder.messages.size(), 1u);
    // Refers into the recorder's vector, so it must not be used after the clear below.
    const Lobby2Message& reply = f.recorder.messages[0];
    EXPECT_EQ(reply.GetID(), L2MID_Console_SearchRooms);
    EXPECT_EQ(reply.resultCode, L2RC_SUCCESS);
    EXPECT_EQ(reply.requestId, 7u);
    ASSERT_EQ(reply.rooms.size(), 20u);
    EXPECT_EQ(reply.rooms[0].uLobbyId, kRoom);
    EXPECT_EQ(reply.rooms[0].sName, "room 0");
    EXPECT_EQ(reply.rooms[1].sName, std::string(64, 'x'));
    EXPECT_EQ(reply.rooms[19].uLobbyId, kRoom + 19);

    // A count larger than the list the platform holds reads no room twice and no id 0.
    f.recorder.messages.clear();
    f.platform.matchmaking.aListed.resize(2);
    // This is past the largest signed 32-bit value, 2147483647, and would turn negative as an int.
    // The platform now holds two ids and answers later indexes with a default id, so exactly two
    // rooms may come out.
    list.m_nLobbiesMatching = 4000000000u;
    f.client.OnLobbyMatchList(list, false, 8);
    f.client.Tick();
    ASSERT_EQ(f.recorder.messages.size(), 1u);
    EXPECT_EQ(f.recorder.messages[0].rooms.size(), 2u);

    f.recorder.messages.clear();
    // The list still carries its large count, but with the failure flag set none of it may be
    // read: the reply is a timeout with no rooms.
    f.client.OnLobbyMatchList(list, true, 9); // never answered
    f.client.Tick();
    ASSERT_EQ(f.recorder.messages.size(), 1u);
    EXPECT_EQ(f.recorder.messages[0].resultCode, L2RC_TIMEOUT);
    EXPECT_TRUE(f.recorder.messages[0].rooms.empty());
}

TEST(Lobby2ClientSteam, CreateMakesTheLobbyAndPublishesItsName)
{
    Fixture f;
    std::unique_ptr<Lobby2Message> pCreate = f.factory.Alloc(L2MID_Console_CreateRoom);
    // A room that is not public must reach the platform as a private lobby, which the recorded
    // type confirms.
    pCreate->publicRoom = false;
    pCreate->maxMembers = 8;
    pCreate->roomName = "secret";
    f.client.SendMsg(pCreate.get());
    EXPECT_EQ(pCreate->resultCode, L2RC_PROCESSING);
    EXPECT_EQ(f.platform.matchmaking.iCreateType, k_ELobbyTypePrivate);
    EXPECT_EQ(f.platform.matchmaking.iCreateLimit, 8);
    LobbyCreated_t created;
    created.m_eResult = k_EResultOK;
    created.m_ulSteamIDLobby = kRoom;
    // The name is passed along with the answer because it can be published only once the lobby has
    // an id. Publishing it is also what creates the record checked at the end of this part.
    f.client.OnLobbyCreated(created, false, pCreate->requestId, "secret");
    f.client.Tick();
    ASSERT_EQ(f.recorder.messages.size(), 1u);
    EXPECT_EQ(f.recorder.messages[0].resultCode, L2RC_SUCCESS);
    EXPECT_EQ(f.recorder.messages[0].roomId, kRoom);
    EXPECT_EQ(f.client.GetRoomId(), kRoom);
    EXPECT_EQ(f.platform.matchmaking.lobbies[kRoom].sName, "secret");

    // A refused creation and a member limit outside 1..8.
    Fixture g;
    // The struct still holds kRoom from the successful case, so this also shows that a refused
    // creation does not adopt the id it carries.
    created.m_eResult = k_EResultLimitExceeded;
    g.client.OnLobbyCreated(created, false, 3, "");
    // One past the upper bound of 8. The request is refused before the platform is asked, so
    // iCreateLimit keeps its initial 0.
    pCreate->maxMembers = 9;
    g.client.SendMsg(pCreate.get());
    EXPECT_EQ(pCreate->resultCode, L2RC_BAD_REQUEST);
    g.client.Tick();
    // A request refused on the spot still gets a queued reply, behind the refused creation that
    // came first.
    ASSERT_EQ(g.recorder.messages.size(), 2u);
    EXPECT_EQ(g.recorder.messages[0].resultCode, L2RC_GENERAL_ERROR);
    EXPECT_EQ(g.recorder.messages[1].resultCode, L2RC_BAD_REQUEST);
    EXPECT_EQ(g.client.GetRoomId(), 0u);
    EXPECT_EQ(g.platform.matchmaking.iCreateLimit, 0);
}

TEST(Lobby2ClientSteam, JoinAnswersNameTheReason)
{
    // One platform answer and the result expected for it. uAnsweredRoom is the lobby named in the
    // answer, while the room asked for is kRoom in every case.
    struct Case {
        uint32_t uResponse;
        bool bIOFailure;
        uint64_t uAnsweredRoom;
        Lobby2ResultCode eExpected;
    };
    // The 77 row stands for a response code with no mapping of its own, which falls back to the
    // general error. In the row after it, the I/O failure outranks a response that reads as
    // success.
    const Case aCases[] = {
        {k_EChatRoomEnterResponseSuccess, false, kRoom, L2RC_SUCCESS},
        {k_EChatRoomEnterResponseFull, false, kRoom, L2RC_Console_JoinRoom_ROOM_FULL},
        {k_EChatRoomEnterResponseDoesntExist, false, kRoom, L2RC_Console_JoinRoom_ROOM_DOES_NOT_EXIST},
        {k_EChatRoomEnterResponseNotAllowed, false, kRoom, L2RC_Console_JoinRoom_ROOM_CLOSED},
        {k_EChatRoomEnterResponseError, false, kRoom, L2RC_GENERAL_ERROR},
        {77, false, kRoom, L2RC_GENERAL_ERROR},
        {k_EChatRoomEnterResponseSuccess, true, kRoom, L2RC_TIMEOUT},
        {k_EChatRoomEnterResponseSuccess, false, kRoom + 1, L2RC_GENERAL_ERROR}, // another room's answer
    };
    for (const Case& c : aCases) {
        // A new client for each case, so that a room entered in one cannot leak into the next.
        Fixture f;
        EXPECT_EQ(f.Send(L2MID_Console_JoinRoom, kRoom), L2RC_PROCESSING);
        EXPECT_EQ(f.platform.matchmaking.uJoined, kRoom);
        LobbyEnter_t entered;
        entered.m_ulSteamIDLobby = c.uAnsweredRoom;
        entered.m_EChatRoomEnterResponse = c.uResponse;
        f.client.OnLobbyEntered(entered, c.bIOFailure, 1, kRoom);
        f.client.Tick();
        ASSERT_EQ(f.recorder.messages.size(), 1u);
        EXPECT_EQ(f.recorder.messages[0].resultCode, c.eExpected) << c.uResponse << " / " << c.bIOFailure;
        // Only a successful answer may set the current room; every refusal leaves it at 0.
        EXPECT_EQ(f.client.GetRoomId(), c.eExpected == L2RC_SUCCESS ? kRoom : 0u) << c.uResponse;
    }
    Fixture f; // no room named
    // Room 0 is refused without asking the platform, so uJoined keeps its initial 0.
    EXPECT_EQ(f.Send(L2MID_Console_JoinRoom, 0), L2RC_Console_JoinRoom_ROOM_DOES_NOT_EXIST);
    EXPECT_EQ(f.platform.matchmaking.uJoined, 0u);
}

TEST(Lobby2ClientSteam, NewMemberIsAnnouncedWithItsPeerAddress)
{
    Fixture f;
    f.EnterRoom({{kOther, "10.0.0.2", 60001}});
    // This member has a usable address on record, so the silence comes from its being known since
    // entry, not from a failed lookup.
    f.MemberChange(kOther, k_EChatMemberStateChangeEntered); // present when this client entered
    f.MemberChange(FakePlatform::kMe, k_EChatMemberStateChangeEntered);
    EXPECT_TRUE(f.recorder.messages.empty());

    const uint64_t uNew = kOther + 1;
    // The record comes first, because the client looks the address up while handling the change.
    f.platform.matchmaking.lobbies[kRoom].aMembers.push_back({uNew, "127.0.0.1", 60002});
    f.MemberChange(uNew, k_EChatMemberStateChangeEntered, kRoom + 5); // another room
    EXPECT_TRUE(f.recorder.messages.empty());
    f.MemberChange(uNew, k_EChatMemberStateChangeEntered);
    ASSERT_EQ(f.recorder.messages.size(), 1u);
    // Refers into the vector, which may move when another message is recorded, so it is read
    // before the next delivery.
    const Lobby2Message& note = f.recorder.messages[0];
    EXPECT_EQ(note.GetID(), L2MID_Notification_Console_MemberJoinedRoom);
    EXPECT_EQ(note.memberId, uNew);
    EXPECT_STREQ(note.memberAddress.ToString(false), "127.0.0.1");
    EXPECT_EQ(note.memberAddress.port, 60002);
    f.MemberChange(uNew, k_EChatMemberStateChangeEntered); // told twice: announced once
    EXPECT_EQ(f.recorder.messages.size(), 1u);

    // The fake still lists the member, so the departure is taken from the reported change and not
    // from the member list.
    f.MemberChange(uNew, k_EChatMemberStateChangeLeft);
    ASSERT_EQ(f.recorder.messages.size(), 2u);
    EXPECT_EQ(f.recorder.messages[1].GetID(), L2MID_Notification_Console_MemberLeftRoom);
    EXPECT_EQ(f.recorder.messages[1].memberId, uNew);
    // The client reports a departure only for a member it knew, so an unknown id adds no message.
    f.MemberChange(uNew + 9, k_EChatMemberStateChangeDisconnected); // never in the room
    EXPECT_EQ(f.recorder.messages.size(), 2u);

    // The platform took this user out of the room: nobody is called from it any more.
    f.MemberChange(FakePlatform::kMe, k_EChatMemberStateChangeDisconnected);
    EXPECT_EQ(f.client.GetRoomId(), 0u);
    f.MemberChange(uNew + 1, k_EChatMemberStateChangeEntered);
    EXPECT_EQ(f.recorder.messages.size(), 2u);
}

TEST(Lobby2ClientSteam, MemberWithoutAUsableAddressIsNotAnnounced)
{
    struct Case {
        const char* pAddress;
        uint16_t uPort;
    };
    // Covers an empty address, the broadcast and any-host addresses, port 0, a host name, five
    // parts, a part above 255, a port inside the text, and a long run of digits. Only a plain
    // dotted address with a non-zero port is accepted.
    const Case aCases[] = {
        {"", 60000},           {"255.255.255.255", 60000}, {"0.0.0.0", 60000},   {"127.0.0.1", 0},
        {"host.example", 80},  {"1.2.3.4.5", 60000},       {"1.2.3.999", 60000}, {"127.0.0.1:60000", 60000},
        {"12345678901234567890", 60000},
    };
    for (const Case& c : aCases) {
        Fixture f;
        f.EnterRoom({});
        f.platform.matchmaking.lobbies[kRoom].aMembers.push_back({kOther, c.pAddress, c.uPort});
        // Created after the room is entered, just ahead of the change whose warning is being
        // checked.
        LogCapture log;
        f.MemberChange(kOther, k_EChatMemberStateChangeEntered);
        EXPECT_TRUE(f.recorder.messages.empty()) << c.pAddress << " : " << c.uPort;
        EXPECT_TRUE(log.Contains("has no usable peer address", Brenmor::Core::LOG_WARNING)) << c.pAddress;
    }
}

TEST(Lobby2ClientSteam, RepliesAreDeliveredInOrderAndOnlyByTheTick)
{
    Fixture f;
    f.platform.matchmaking.lobbies[kRoom].sName = "r";
    // Two requests are queued before any Tick, and nothing may reach the recorder until one runs.
    f.Send(L2MID_Console_GetRoomDetails, kRoom);
    f.Send(L2MID_Client_Logoff);
    EXPECT_TRUE(f.recorder.messages.empty());
    // A request sent from a callback is answered at the next tick.
    f.recorder.fnOnMessage = [&](const Lobby2Message& message) {
        // The request sent from here has the same id, so its reply would trigger yet another one
        // if the hook stayed in place.
        if (message.GetID() == L2MID_Console_GetRoomDetails)
            f.Send(L2MID_Console_GetRoomDetails, 0);
    };
    f.client.Tick();
    // Two and not three: the request made during delivery waits, so a callback that keeps sending
    // cannot hold one Tick forever.
    ASSERT_EQ(f.recorder.messages.size(), 2u);
    EXPECT_EQ(f.recorder.messages[0].GetID(), L2MID_Console_GetRoomDetails);
    EXPECT_EQ(f.recorder.messages[0].roomName, "r");
    // The default limit of a FakeLobby, read back through the platform.
    EXPECT_EQ(f.recorder.messages[0].memberLimit, 8);
    EXPECT_EQ(f.recorder.messages[1].GetID(), L2MID_Client_Logoff);
    EXPECT_LT(f.recorder.messages[0].requestId, f.recorder.messages[1].requestId);
    // Cleared before the next Tick, to stop the hook from answering its own reply with a new
    // request.
    f.recorder.fnOnMessage = nullptr;
    f.client.Tick();
    ASSERT_EQ(f.recorder.messages.size(), 3u);
    EXPECT_EQ(f.recorder.messages[2].resultCode, L2RC_BAD_REQUEST); // no room named
}

TEST(Lobby2ClientSteam, RoomLockInviteAndLeave)
{
    Fixture f;
    EXPECT_FALSE(f.client.SetRoomJoinable(false)); // no room yet
    EXPECT_FALSE(f.client.ShowInviteOverlay());
    f.EnterRoom({{kOther, "127.0.0.1", 60001}});
    // Follows the order of the lobby's records, with this user first.
    EXPECT_EQ(f.client.GetRoomMembers(), (std::vector<uint64_t>{FakePlatform::kMe, kOther}));
    EXPECT_TRUE(f.client.SetRoomJoinable(false));
    EXPECT_FALSE(f.platform.matchmaking.lobbies[kRoom].bJoinable);
    EXPECT_TRUE(f.client.SetRoomJoinable(true));
    EXPECT_TRUE(f.platform.matchmaking.lobbies[kRoom].bJoinable);
    EXPECT_TRUE(f.client.ShowInviteOverlay());
    EXPECT_EQ(f.platform.friends.sPage, "LobbyInvite");
    EXPECT_EQ(f.platform.friends.uTarget, kRoom);
    EXPECT_EQ(f.Send(L2MID_Console_LeaveRoom, kRoom), L2RC_PROCESSING);
    // Compares the whole list, so leaving twice would fail as well.
    EXPECT_EQ(f.platform.matchmaking.aLeft, std::vector<uint64_t>{kRoom});
    // The room is dropped as soon as the leave is sent; no Tick has run since.
    EXPECT_EQ(f.client.GetRoomId(), 0u);
    EXPECT_TRUE(f.client.GetRoomMembers().empty());
}

TEST(Lobby2ClientSteam, ClientGoingAwayLeavesItsRoom)
{
    FakePlatform platform;
    {
        // The inner scope destroys the client while the platform still lives, so the leave call
        // made by its destructor can be recorded.
        Lobby2Client_Steam client;
        client.UsePlatform(&platform.matchmaking, &platform.friends, &platform.user);
        LobbyCreated_t created;
        created.m_eResult = k_EResultOK;
        created.m_ulSteamIDLobby = kRoom;
        // Reporting a creation is enough to put the client in the room; no request has to come
        // before it.
        client.OnLobbyCreated(created, false, 1, "");
    }
    EXPECT_EQ(platform.matchmaking.aLeft, std::vector<uint64_t>{kRoom});
}

TEST(Lobby2ClientSteam, CreateAndJoinTellThePlatformWhereThePeerListens)
{
    Fixture f;
    RakPeerInterface* pPeer = RakPeerInterface::GetInstance();
    // Port 0 lets the system pick a free one, so the test compares with GetBoundPort instead of a
    // fixed number, and checks that it is not 0.
    SocketDescriptor descriptor(0, "");
    ASSERT_EQ(pPeer->Startup(4, &descriptor, 1), RAKNET_STARTED);
    // Attaching is what links the client to the peer whose port it reports.
    pPeer->AttachPlugin(&f.client);
    // The address is already set when the request returns, before any answer to the join.
    f.Send(L2MID_Console_JoinRoom, kRoom);
    EXPECT_EQ(f.platform.matchmaking.sPeerAddress, "127.0.0.1");
    EXPECT_EQ(f.platform.matchmaking.uPeerPort, pPeer->GetBoundPort());
    EXPECT_NE(f.platform.matchmaking.uPeerPort, 0);
    // Detached first, because the client belongs to the fixture and the peer is destroyed before
    // it.
    pPeer->DetachPlugin(&f.client);
    pPeer->Shutdown(0);
    RakPeerInterface::DestroyInstance(pPeer);
}
