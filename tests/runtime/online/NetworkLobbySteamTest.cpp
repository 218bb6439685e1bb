// The online lobby driver and the platform hooks, over an in-memory platform and without a
// peer: rooms list, current room, the driver's own answers, the room service's replies and
// notifications, and the hooks' invitation, overlay and readiness rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/online/peer/Lobby2Client_Steam.h"
#include "platform/online/peer/FakePlatformLobby.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/NetworkTestSupport.h"
#include "runtime/online/RaknetLobbySteam.h"
#include "runtime/online/RaknetNetworkSpecific_Steam.h"

using namespace Brenmor::Network;
using Brenmor::Core::LogCapture;
using LobbyTest::FakePlatform;
using NetworkTest::TestSessionManager;

namespace {

// Tests make further rooms and members by adding small offsets to these two bases, such as kRoom +
// 19 or kOther + 7, so the two values must stay far enough apart that the ranges never meet.
constexpr uint64_t kRoom = 109775240000000011ULL;
constexpr uint64_t kOther = 76561190000000002ULL;

// Builds a reply to hand straight to MessageResult, without going through the platform client. The
// defaults give result code 0 and no room, so a test names only what matters to it.
Lobby2Reply Reply(Lobby2Reply::Kind eKind, int iResult = 0, uint64_t uRoom = 0)
{
    Lobby2Reply reply;
    reply.kind = eKind;
    reply.iResultCode = iResult;
    reply.uRoomId = uRoom;
    return reply;
}

// A driver on the in-memory platform, in kRoom with the given members (this user first).
struct Driver {
    // The order of these members matters: the driver is built with the manager's address and later
    // given pointers into the platform. Members are destroyed in reverse order, so the driver goes
    // before both objects it points to.
    TestSessionManager manager;
    FakePlatform platform;
    RaknetLobbySteam lobby{&manager};
    Driver() { lobby.GetClient()->UsePlatform(&platform.matchmaking, &platform.friends, &platform.user); }
    // Plays the platform's side of a join: the fake lobby is filled first, then the entered
    // callback is called by hand. The driver handles the resulting reply only at the next Tick or
    // Update, so callers pump once before they look at result codes. EnterRoom(1) gives this user
    // on port 60000 and kOther on port 60001.
    void EnterRoom(int iOtherMembers)
    {
        // Indexing creates the lobby when it is not there yet, and the assignment below replaces
        // its members, so entering again starts from a fresh list.
        auto& room = platform.matchmaking.lobbies[kRoom];
        room.aMembers = {{FakePlatform::kMe, "127.0.0.1", 60000}};
        for (int i = 0; i < iOtherMembers; ++i)
            room.aMembers.push_back({kOther + i, "127.0.0.1", static_cast<uint16_t>(60001 + i)});
        LobbyEnter_t entered;
        entered.m_ulSteamIDLobby = kRoom;
        entered.m_EChatRoomEnterResponse = k_EChatRoomEnterResponseSuccess;
        lobby.GetClient()->OnLobbyEntered(entered, false, 1, kRoom);
    }
};

// A profile that can really sign in and load: it has a folder on disk and a four-byte record as
// its game data. The folder is created before it is set as the user folder and removed with the
// profile.
class ReadyProfile : public Brenmor::Game::ProfileBase {
public:
    ReadyProfile()
    {
        // The process id keeps test processes running side by side out of each other's saves. Two
        // profiles in one process would share the folder, and the first one destroyed would delete
        // it for both, so a test holds one at a time.
        m_folder = std::filesystem::temp_directory_path() / ("qor_lobby_steam_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        SetUserFolder(m_folder.string());
    }
    ~ReadyProfile() override { std::filesystem::remove_all(m_folder); }
    void* GetGameData() override { return m_acRecord; }
    uint32_t GetGameDataSize() override { return sizeof(m_acRecord); }

private:
    std::filesystem::path m_folder;
    char m_acRecord[4] = {};
};

} // namespace

TEST(NetworkLobbySteam, SearchOfMoreThanTwentyRoomsKeepsTheFirstTwenty)
{
    TestSessionManager manager;
    manager.SetState(NS_SearchingRoom);
    RaknetLobbySteam lobby(&manager);
    Lobby2Reply reply = Reply(Lobby2Reply::Console_SearchRooms);
    // 25 rooms are offered, with ids kRoom to kRoom + 24. Indices 0 to 19 are kept, so the last
    // one readable is kRoom + 19, and the log stops at the same room.
    for (uint64_t i = 0; i < 25; ++i)
        reply.aRooms.push_back({kRoom + i, "room " + std::to_string(i)});
    LogCapture log;
    lobby.MessageResult(reply);
    EXPECT_EQ(lobby.GetResultCode(), 9);
    EXPECT_EQ(lobby.GetRoomCount(), 20);
    EXPECT_EQ(lobby.GetRoom(0).uRoomId, kRoom);
    EXPECT_EQ(lobby.GetRoom(19).uRoomId, kRoom + 19);
    EXPECT_EQ(lobby.GetRoom(19).sName, "room 19");
    EXPECT_TRUE(log.Contains("     => Room 19 = room 19"));
    EXPECT_FALSE(log.Contains("     => Room 20"));

    // A shorter search afterwards leaves no room of the earlier one behind.
    Lobby2Reply shorter = Reply(Lobby2Reply::Console_SearchRooms);
    shorter.aRooms.push_back({kRoom + 50, ""});
    lobby.MessageResult(shorter);
    EXPECT_EQ(lobby.GetRoomCount(), 1);
    // Index 1 held kRoom + 1 after the first search. Reading id 0 there shows that the old entries
    // are cleared, not just hidden behind a lower count.
    EXPECT_EQ(lobby.GetRoom(1).uRoomId, 0u);
}

TEST(NetworkLobbySteam, NotInARoomAfterResetSoLeavingSkipsTheRequest)
{
    Driver d;
    d.manager.SetState(NS_CreatingRoom);
    d.lobby.MessageResult(Reply(Lobby2Reply::Console_CreateRoom, 0, kRoom));
    EXPECT_EQ(d.lobby.GetResultCode(), 13);
    EXPECT_TRUE(d.lobby.IsInRoom());
    EXPECT_EQ(d.lobby.GetCurrentRoomId(), kRoom);
    // Count and attempt index are given values other than zero so that the zeros expected after
    // ResetRooms prove a reset.
    d.lobby.SetRoomCount(3);
    d.lobby.SetAttemptIndex(2);
    d.lobby.ResetRooms();
    EXPECT_FALSE(d.lobby.IsInRoom());
    EXPECT_EQ(d.lobby.GetRoomCount(), 0);
    EXPECT_EQ(d.lobby.GetAttemptIndex(), 0);

    // The session leaving its lobby without a room: no leave request, the room counts as left.
    auto pLobby = std::make_unique<RaknetLobbySteam>(&d.manager);
    pLobby->GetClient()->UsePlatform(&d.platform.matchmaking, &d.platform.friends, &d.platform.user);
    // The manager takes ownership of the driver in SetLobbyDriver, so the raw pointer is taken
    // before the move. It stays valid only while the manager keeps this driver.
    RaknetLobbySteam* pDriver = pLobby.get();
    d.manager.SetLobbyDriver(std::move(pLobby));
    d.manager.SetState(NS_LobbyDisconnecting);
    LogCapture log;
    d.manager.RunStateHandler();
    // The driver gives the code for a room that was left by itself: no LeaveRoom line is logged
    // and the fake platform records no lobby as left.
    EXPECT_EQ(pDriver->GetResultCode(), 33);
    EXPECT_FALSE(log.Contains("RaknetLobbySteam::LeaveRoom"));
    EXPECT_TRUE(d.platform.matchmaking.aLeft.empty());
}

TEST(NetworkLobbySteam, MemberLeavingTheRoomBeforeTheHostWasReached)
{
    struct Case {
        int iState;
        int iOthersLeft; // members besides this user after the departure
        int iExpectedCode;
    };
    const Case aCases[] = {
        {NS_AwaitingRoomConnection, 0, 26}, // alone: try the next room
        {NS_AwaitingRoomConnection, 1, 0},
        {NS_InLobby, 0, 0},
        {NS_JoiningRoom, 0, 0},
    };
    for (const Case& c : aCases) {
        Driver d;
        // One member more than should remain, since the last one leaves below. With iOthersLeft 0
        // the room starts with two members and ends with this user alone, which gives 26 while
        // awaiting the connection; with 1 it starts with three, and the code stays 0.
        d.EnterRoom(c.iOthersLeft + 1);
        d.manager.SetState(c.iState);
        d.lobby.GetClient()->Tick(); // the join's own reply
        // The join's reply has been handled by now and may have set a code. Clearing it means that
        // whatever is read after Update comes from the departure alone.
        d.lobby.SetResultCode(0);
        auto& members = d.platform.matchmaking.lobbies[kRoom].aMembers;
        // This user is always first in the list, so the last entry is another member. It is
        // removed before the notification is sent, so a count of the lobby's members already
        // leaves it out.
        const uint64_t uGone = members.back().uId;
        members.pop_back();
        LobbyChatUpdate_t update;
        update.m_ulSteamIDLobby = kRoom;
        update.m_ulSteamIDUserChanged = uGone;
        update.m_rgfChatMemberStateChange = k_EChatMemberStateChangeLeft;
        d.lobby.GetClient()->OnLobbyChatUpdate(update);
        LogCapture log;
        d.lobby.Update(0.f);
        EXPECT_TRUE(log.Contains("RaknetLobbySteam::MessageResult => Notification_Console_MemberLeftRoom : 0x0, 0x0"));
        EXPECT_EQ(d.lobby.GetResultCode(), c.iExpectedCode) << NetworkStateName(c.iState) << " / " << c.iOthersLeft;
    }
}

// The same successful reply is given in four states. Only in NS_JoiningRoom does it set 18;
// elsewhere a late answer must leave the code at 0 and record no error, or it could push a
// different state forward.
TEST(NetworkLobbySteam, RoomDetailsGoOnWithTheJoinOnlyWhileJoining)
{
    struct Case {
        int iState;
        int iExpectedCode;
    };
    const Case aCases[] = {
        {NS_JoiningRoom, 18},
        {NS_AwaitingRoomConnection, 0},
        {NS_InLobby, 0},
        {NS_RaknetInitialized, 0},
    };
    for (const Case& c : aCases) {
        TestSessionManager manager;
        manager.SetState(c.iState);
        RaknetLobbySteam lobby(&manager);
        lobby.MessageResult(Reply(Lobby2Reply::Console_GetRoomDetails, 0, kRoom));
        EXPECT_EQ(lobby.GetResultCode(), c.iExpectedCode) << NetworkStateName(c.iState);
        EXPECT_TRUE(manager.GetLastError().IsEmpty());
    }
}

// No platform is attached here, so a code that appears can only be the driver's own answer. Rows
// that expect 0 are steps that must keep waiting for something else. The pair at step 4 shows the
// rule for writing: code 0 becomes 5, but a 6 not yet consumed stays 6.
TEST(NetworkLobbySteam, UpdateAnswersTheStepsThePlatformHasNoRequestFor)
{
    struct Case {
        int iState;
        int iStep;
        int iCodeBefore;
        int iExpectedCode;
    };
    const Case aCases[] = {
        {NS_RaknetInitializing, 1, 0, 0}, // the login answers itself
        {NS_RaknetInitializing, 3, 0, 3},
        {NS_RaknetInitializing, 4, 0, 5},
        {NS_RaknetInitializing, 4, 6, 6}, // only an empty mailbox
        {NS_RaknetInitializing, 6, 0, 0},
        {NS_CreatingRoom, 1, 0, 0},       // the room comes with the platform's reply
        {NS_CreatingRoom, 2, 0, 15},
        {NS_JoiningRoom, 1, 18, 18},
        {NS_JoiningRoom, 2, 0, 23},
        {NS_AwaitingRoomConnection, 1, 0, 0}, // the host's slot list says connected
        {NS_LobbyDisconnecting, 1, 0, 0},
    };
    for (const Case& c : aCases) {
        TestSessionManager manager;
        manager.SetState(c.iState);
        manager.SetStep(c.iStep);
        RaknetLobbySteam lobby(&manager);
        lobby.SetResultCode(c.iCodeBefore);
        lobby.Update(1.f / 60.f);
        EXPECT_EQ(lobby.GetResultCode(), c.iExpectedCode) << NetworkStateName(c.iState) << " step " << c.iStep;
    }
}

TEST(NetworkLobbySteam, LoginNeedsTheRunningPlatformClient)
{
    TestSessionManager manager;
    {
        RaknetLobbySteam lobby(&manager); // no platform client runs here
        LogCapture log;
        // A failed login leaves the result code at 0, so the caller has to look at the return
        // value; the successful one below sets 1.
        EXPECT_FALSE(lobby.Login());
        EXPECT_EQ(lobby.GetResultCode(), 0);
        EXPECT_TRUE(log.Contains("[*** Network ***] RaknetLobbySteam::Login"));
    }
    Driver d;
    EXPECT_TRUE(d.lobby.Login());
    EXPECT_EQ(d.lobby.GetResultCode(), 1);
    EXPECT_EQ(d.lobby.GetLocalOnlineId(), FakePlatform::kMe);
}

TEST(NetworkLobbySteam, PublicAndPrivateRooms)
{
    struct Case {
        bool bPrivate;
        int iExpectedType;
        const char* pExpectedName;
    };
    const Case aCases[] = {
        {false, k_ELobbyTypePublic, ""},
        {true, k_ELobbyTypePrivate, RaknetLobbySteam::kPrivateRoomName},
    };
    for (const Case& c : aCases) {
        Driver d;
        d.manager.SetState(NS_CreatingRoom);
        d.lobby.SetPrivate(c.bPrivate);
        EXPECT_TRUE(d.lobby.CreateRoom());
        EXPECT_EQ(d.platform.matchmaking.iCreateType, c.iExpectedType);
        EXPECT_EQ(d.platform.matchmaking.iCreateLimit, 8);
        // CreateRoom only sends the request, so the platform's answer is played by hand. The code
        // 13 and the current room id appear after Update has handled it.
        LobbyCreated_t created;
        created.m_eResult = k_EResultOK;
        created.m_ulSteamIDLobby = kRoom;
        d.lobby.GetClient()->OnLobbyCreated(created, false, 1, c.bPrivate ? RaknetLobbySteam::kPrivateRoomName : "");
        d.lobby.Update(0.f);
        EXPECT_EQ(d.lobby.GetResultCode(), 13);
        EXPECT_EQ(d.lobby.GetCurrentRoomId(), kRoom);
        EXPECT_EQ(d.platform.matchmaking.lobbies[kRoom].sName, c.pExpectedName);
    }
    // Public rooms carry an empty name, so the private name must not be empty, or the two cases
    // above could not be told apart by name.
    EXPECT_STRNE(RaknetLobbySteam::kPrivateRoomName, "");
}

TEST(NetworkLobbySteam, JoinedRoomBecomesCurrentAndNewMembersAreCalled)
{
    Driver d;
    d.manager.SetState(NS_JoiningRoom);
    Lobby2Reply search = Reply(Lobby2Reply::Console_SearchRooms);
    // The wanted room is put second and the attempt index set to 1, so a join that always took the
    // first entry would ask for kRoom + 1 and fail the test.
    search.aRooms = {{kRoom + 1, "a"}, {kRoom, "b"}};
    d.lobby.BuildRoomsList(search);
    d.lobby.SetRoomCount(2);
    d.lobby.SetAttemptIndex(1);
    d.lobby.JoinRoom();
    EXPECT_EQ(d.platform.matchmaking.uJoined, kRoom); // the room at the attempt index
    d.EnterRoom(1);
    d.lobby.Update(0.f);
    EXPECT_EQ(d.lobby.GetResultCode(), 21);
    EXPECT_EQ(d.lobby.GetCurrentRoomId(), kRoom);

    d.manager.SetState(NS_InLobby);
    // The newcomer is added to the lobby before the notification, which carries only an id. The
    // address and port 60007 in the expected ConnectionAdd line come from this member entry.
    d.platform.matchmaking.lobbies[kRoom].aMembers.push_back({kOther + 7, "127.0.0.1", 60007});
    LobbyChatUpdate_t update;
    update.m_ulSteamIDLobby = kRoom;
    update.m_ulSteamIDUserChanged = kOther + 7;
    update.m_rgfChatMemberStateChange = k_EChatMemberStateChangeEntered;
    d.lobby.GetClient()->OnLobbyChatUpdate(update);
    LogCapture log;
    d.lobby.Update(0.f);
    EXPECT_TRUE(log.Contains("RaknetLobbySteam::MessageResult => Notification_Console_MemberJoinedRoom"));
    EXPECT_TRUE(log.Contains("RaknetNetworkManager::ConnectionAdd => 127.0.0.1 : 60007."));
}

TEST(NetworkLobbySteam, LockUnlockAndInviteGoToTheCurrentLobby)
{
    Driver d;
    // No Tick or Update follows, so locking, unlocking and inviting must find the lobby from the
    // entered callback alone, before the driver has handled the join's reply.
    d.EnterRoom(1);
    d.lobby.LockRoom();
    EXPECT_FALSE(d.platform.matchmaking.lobbies[kRoom].bJoinable);
    d.lobby.UnlockRoom();
    EXPECT_TRUE(d.platform.matchmaking.lobbies[kRoom].bJoinable);
    d.lobby.InviteFriend();
    EXPECT_EQ(d.platform.friends.sPage, "LobbyInvite");
    EXPECT_EQ(d.platform.friends.uTarget, kRoom);
}

TEST(NetworkSpecificSteam, AcceptedInvitationStartsTheJoinOfItsLobby)
{
    TestSessionManager manager;
    RaknetNetworkSpecific_Steam hooks(&manager);
    manager.SetState(NS_InLobby);
    GameLobbyJoinRequested_t request;
    // An invitation with lobby id 0 must change neither the pending flag nor the state; otherwise
    // a running session would quit with no room to go to.
    request.m_steamIDLobby = CSteamID(0); // names no lobby: the race goes on
    hooks.OnInvitationReceived(request);
    EXPECT_FALSE(manager.IsInvitationPending());
    EXPECT_EQ(manager.GetState(), NS_InLobby);

    LogCapture log;
    request.m_steamIDLobby = CSteamID(kRoom);
    hooks.OnInvitationReceived(request);
    EXPECT_TRUE(log.Contains("[*** Network ***] RaknetNetworkSpecific_Steam::OnInvitationReceived"));
    EXPECT_EQ(hooks.GetInvitationRoomId(), kRoom);
    EXPECT_TRUE(manager.IsInvitationPending());
    EXPECT_EQ(manager.GetState(), NS_RaknetQuit); // the running session quits first

    TestSessionManager other;
    RaknetNetworkSpecific_Steam hooks2(&other);
    // Setting the invitation directly marks it pending on the manager just as the platform's
    // callback does. A second manager is used because the first already has one pending.
    hooks2.SetInvitation(kRoom + 3);
    EXPECT_EQ(hooks2.GetInvitationRoomId(), kRoom + 3);
    EXPECT_TRUE(other.IsInvitationPending());
}

TEST(NetworkSpecificSteam, InvitationRoomIsTheOnlyRoomToJoin)
{
    Driver d;
    d.lobby.SetRoomCount(1);
    // Without an invitation the call must not invent a room: entry 0 keeps id 0 although the count
    // says 1, and the driver is not in a room.
    d.lobby.SetInvitationRoom(); // the manager's hooks are its default ones: no invitation
    EXPECT_EQ(d.lobby.GetRoom(0).uRoomId, 0u);
    EXPECT_FALSE(d.lobby.IsInRoom());
}

TEST(NetworkSpecificSteam, InvitationWaitsForASignedInReadyUser)
{
    TestSessionManager manager;
    ReadyProfile profile;
    manager.SetProfile(&profile);
    RaknetNetworkSpecific_Steam hooks(&manager);
    EXPECT_FALSE(hooks.IsReadyForInvitation()); // nobody signed in
    EXPECT_EQ(profile.GetUserState(0), 0);
    ASSERT_EQ(profile.SignInUser(0, u"Driver"), 0);
    EXPECT_EQ(profile.GetUserState(0), 1);
    EXPECT_FALSE(hooks.IsReadyForInvitation()); // the save still loads
    // The load started by signing in finishes here. The user state goes from 0 (nobody) to 1
    // (loading) to 2 (ready), and the hooks accept an invitation only at 2.
    profile.FlushTasks();
    ASSERT_EQ(profile.GetUserState(0), 2);
    EXPECT_TRUE(hooks.IsReadyForInvitation());

    TestSessionManager noProfile; // no profile, no engine
    RaknetNetworkSpecific_Steam hooks2(&noProfile);
    EXPECT_FALSE(hooks2.IsReadyForInvitation());
}

TEST(NetworkSpecificSteam, OverlayPagesNeedTheUserOnlineAndThePlatform)
{
    TestSessionManager manager;
    ReadyProfile profile;
    manager.SetProfile(&profile);
    RaknetNetworkSpecific_Steam hooks(&manager);
    EXPECT_FALSE(hooks.ShowInvitations()); // not online
    ASSERT_EQ(profile.SignInUser(0, u"Driver", true), 0);
    // The user is online now, so this refusal can only come from the absent platform client. The
    // earlier call was refused before the user was online.
    EXPECT_FALSE(hooks.ShowInvitations()); // online, but no platform client runs here
    EXPECT_FALSE(hooks.ShowPlayerProfile(kOther));
}
