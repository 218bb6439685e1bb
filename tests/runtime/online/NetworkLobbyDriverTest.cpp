// The lobby drivers: the generic reply handling (result codes and last-error texts) and
// the LAN driver's answers, pong matching and scan pace, without a peer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetLobbyLan.h"
#include "runtime/online/NetworkTestSupport.h"

using namespace Brenmor::Network;
using Brenmor::Core::LogCapture;
using NetworkTest::TestSessionManager;

namespace {

// Builds the reply that the tests hand straight to MessageResult, so no lobby service is needed.
// An iResult of 0 means success. iReplyCode matters only where a failed join has to name its
// reason, so it defaults to 0.
Lobby2Reply Reply(Lobby2Reply::Kind eKind, int iResult, int iReplyCode = 0)
{
    Lobby2Reply reply;
    reply.kind = eKind;
    reply.iResultCode = iResult;
    reply.iReplyCode = iReplyCode;
    return reply;
}

} // namespace

// Each row sets the session's state, feeds one reply and checks both outputs: the result code kept
// by the driver and the last-error text kept by the session manager.
TEST(NetworkLobbyGeneric, RepliesBecomeResultCodesAndMessages)
{
    struct Case {
        Lobby2Reply::Kind eKind;
        int iResult;   // 0 success
        int iState;    // the session's state when the reply arrives
        int iExpectedCode;
        const char* pExpectedError; // "" when the text stays empty
    };
    // The state takes part in the choice as well as the reply: a successful Console_SignIntoRoom
    // gives 15 while creating a room and 23 while joining one. A failed logoff or leave still gets
    // its own code (36, 34) but leaves the text empty.
    const Case aCases[] = {
        {Lobby2Reply::Client_Login, 0, NS_RaknetInitializing, 1, ""},
        {Lobby2Reply::Client_Login, 5, NS_RaknetInitializing, 2, "Network_Initializing_Login_Failed"},
        {Lobby2Reply::Client_Logoff, 5, NS_RaknetQuit, 36, ""},
        {Lobby2Reply::Console_GetServerStatus, 5, NS_RaknetInitializing, 4, "Network_Initializing_GetServer_Failed"},
        {Lobby2Reply::Console_GetWorldListFromServer, 0, NS_RaknetInitializing, 6,
         "Network_Initializing_GetWorld_Failed"}, // the generic driver accepts no world list
        {Lobby2Reply::Console_SearchRooms, 0, NS_SearchingRoom, 9, ""},
        {Lobby2Reply::Console_SearchRooms, 1, NS_SearchingRoom, 10, "Network_SearchingRooms_Failed"},
        {Lobby2Reply::Console_CreateRoom, 1, NS_CreatingRoom, 14, "Network_CreatingRoom_Failed"},
        {Lobby2Reply::Console_LeaveRoom, 1, NS_LobbyDisconnecting, 34, ""},
        {Lobby2Reply::Console_SignIntoRoom, 0, NS_CreatingRoom, 15, ""},
        {Lobby2Reply::Console_SignIntoRoom, 1, NS_CreatingRoom, 16, "Network_CreatingRoom_Failed"},
        {Lobby2Reply::Console_SignIntoRoom, 0, NS_JoiningRoom, 23, ""},
        {Lobby2Reply::Console_SignIntoRoom, 1, NS_JoiningRoom, 24, "Network_JoiningRoom_Failed"},
    };
    for (const Case& c : aCases) {
        // A new manager and driver for each row, because a code or text left by the previous row
        // would break the rows that expect an empty text. The manager is declared first so that it
        // outlives the driver holding its address.
        TestSessionManager manager;
        manager.SetState(c.iState);
        RaknetLobbyGeneric lobby(&manager);
        lobby.MessageResult(Reply(c.eKind, c.iResult));
        EXPECT_EQ(lobby.GetResultCode(), c.iExpectedCode) << c.eKind << " / " << c.iResult;
        EXPECT_STREQ(manager.GetLastError().c_str(), c.pExpectedError) << c.eKind << " / " << c.iResult;
    }
}

// The result code is 22 for every failed join; only the text tells the causes apart.
TEST(NetworkLobbyGeneric, FailedJoinNamesTheReason)
{
    struct Case {
        int iReplyCode;
        int iAttempt; // of 3 rooms
        const char* pExpectedError;
    };
    // The attempt index counts from 0, so with 3 rooms index 2 is the last one. Without a specific
    // reply code, attempts 0 and 1 report a failed join and attempt 2 reports that no room was
    // found. A specific code wins over the position: 242 on the last attempt still says the room
    // is full.
    const Case aCases[] = {
        {0, 0, "Network_JoiningRoom_Failed"},
        {0, 1, "Network_JoiningRoom_Failed"},
        {0, 2, "Network_SearchingRooms_NoRoomFound"},
        {242, 2, "Network_JoiningRoom_RoomFull"},
        {243, 0, "Network_JoiningRoom_RoomDead"},
        {245, 2, "Network_JoiningRoom_RoomDead"},
    };
    for (const Case& c : aCases) {
        TestSessionManager manager;
        manager.SetState(NS_JoiningRoom);
        RaknetLobbyGeneric lobby(&manager);
        // Count and index must both be in place before the reply arrives, since the text depends
        // on whether another room is left to try.
        lobby.SetRoomCount(3);
        lobby.SetAttemptIndex(c.iAttempt);
        lobby.MessageResult(Reply(Lobby2Reply::Console_JoinRoom, 1, c.iReplyCode));
        EXPECT_EQ(lobby.GetResultCode(), 22);
        EXPECT_STREQ(manager.GetLastError().c_str(), c.pExpectedError) << c.iReplyCode << " / " << c.iAttempt;
    }
}

TEST(NetworkLobbyGeneric, JoinReplyAfterTheJoinChangesNothing)
{
    TestSessionManager manager;
    manager.SetState(NS_LobbyDisconnecting);
    RaknetLobbyGeneric lobby(&manager);
    // The same reply in NS_JoiningRoom would give code 22 and the room-full text. Once the session
    // has moved on, neither may change.
    lobby.MessageResult(Reply(Lobby2Reply::Console_JoinRoom, 1, 242));
    EXPECT_EQ(lobby.GetResultCode(), 0);
    EXPECT_TRUE(manager.GetLastError().IsEmpty());
    // A late success is ignored too, so it can't report a join to a session that is disconnecting.
    lobby.MessageResult(Reply(Lobby2Reply::Console_JoinRoom, 0));
    EXPECT_EQ(lobby.GetResultCode(), 0);
}

TEST(NetworkLobbyGeneric, CableNotificationLosesTheConnectionOnlyWhileASessionRuns)
{
    struct Case {
        int iState;
        int iExpectedState;
    };
    // The first three states must survive the notification: initializing, already down and
    // quitting. The other two have a usable session to lose and go to NS_ConnectionDown.
    const Case aCases[] = {
        {NS_RaknetInitializing, NS_RaknetInitializing},
        {NS_ConnectionDown, NS_ConnectionDown},
        {NS_RaknetQuit, NS_RaknetQuit},
        {NS_RaknetInitialized, NS_ConnectionDown},
        {NS_InLobby, NS_ConnectionDown},
    };
    for (const Case& c : aCases) {
        TestSessionManager manager;
        manager.SetState(c.iState);
        RaknetLobbyGeneric lobby(&manager);
        lobby.MessageResult(Reply(Lobby2Reply::Notification_Console_CableDisconnected, 0));
        EXPECT_EQ(manager.GetState(), c.iExpectedState) << NetworkStateName(c.iState);
    }
}

TEST(NetworkLobbyGeneric, UnknownReplyKindIsDroppedWithAWarning)
{
    TestSessionManager manager;
    RaknetLobbyGeneric lobby(&manager);
    Lobby2Reply reply;
    reply.kind = static_cast<Lobby2Reply::Kind>(77);
    // The capture has to exist before the reply is handled, or the warning would be missed.
    LogCapture log;
    lobby.MessageResult(reply);
    EXPECT_EQ(lobby.GetResultCode(), 0);
    EXPECT_TRUE(log.Contains("unknown reply 77", Brenmor::Core::LOG_WARNING));
}

namespace {

// A pong as the peer delivers it: id, 32-bit time, then the answer bytes.
std::vector<unsigned char> Pong(const char* pText, size_t uTextBytes)
{
    // The header takes 5 bytes, so the text starts at index 5. uTextBytes decides whether the
    // literal's closing zero goes along: "QOR5 PC" has 7 characters, so 8 includes the zero and 7
    // leaves it out. It must not exceed the literal's size with its zero.
    std::vector<unsigned char> data = {28, 0, 0, 0, 1};
    data.insert(data.end(), pText, pText + uTextBytes);
    return data;
}

} // namespace

TEST(NetworkLobbyLan, OnlyTheSameGameIdConnects)
{
    struct Case {
        std::vector<unsigned char> data;
        bool bConnects;
    };
    const Case aCases[] = {
        {Pong("QOR5 PC", 8), true},            // the host's 7 characters and the zero
        {Pong("QOR5 PC", 7), false},           // no zero inside the packet: not a room
        {Pong("", 0), false},                  // exactly 5 bytes: no text
        {Pong("QOR5 PCX", 9), false},          // another text
        {Pong("QOR5", 5), false},
        {{28, 0, 0}, false},                   // shorter than the header
    };
    for (const Case& c : aCases) {
        TestSessionManager manager;
        RaknetLobbyLan lobby(&manager);
        RakNet::Packet packet;
        packet.systemAddress = RakNet::SystemAddress("127.0.0.1", 60003);
        // The packet takes a plain writable pointer and the row is const, so the bytes are copied
        // into a local vector that stays alive through the call.
        std::vector<unsigned char> data = c.data;
        packet.data = data.data();
        packet.length = static_cast<unsigned>(data.size());
        // The length is given in bits as well as bytes: the accepted 13-byte pong has 104 bits.
        packet.bitSize = packet.length * 8;
        LogCapture log;
        lobby.OnUnconnectedPong(packet);
        // The connection attempt is observed through its log line, so no peer has to answer.
        EXPECT_EQ(log.Contains("ConnectionAdd => 127.0.0.1 : 60003."), c.bConnects) << data.size();
        // Only the row without the zero has 12 bytes: 5 of header and 7 of text.
        if (data.size() == 12) { // the answer without its zero is refused with a line saying so
            EXPECT_TRUE(log.Contains("has no closing zero: refused"));
        }
    }
}

TEST(NetworkLobbyLan, ExtraTextsTakePartInTheMatch)
{
    TestSessionManager manager;
    RaknetLobbyLan lobby(&manager);
    // Both texts are appended to the game id in this order, with no separator.
    lobby.SetExtraTexts("v2", "room");
    EXPECT_EQ(lobby.GetPingText(), "QOR5 PCv2room");
}

TEST(NetworkLobbyLan, AnswersTheRequestsThatHaveNoService)
{
    struct Case {
        int iState;
        int iStep;
        int iStartCode;
        int iExpectedCode;
    };
    // State and step together select the answer, which Update supplies itself. Pairs with nothing
    // to answer, such as step 2 of initializing or NS_InLobby, leave the code at 0.
    const Case aCases[] = {
        {NS_RaknetInitializing, 1, 0, 1},  {NS_RaknetInitializing, 3, 0, 3},
        {NS_RaknetInitializing, 4, 0, 5},  {NS_RaknetInitializing, 6, 0, 33},
        {NS_RaknetInitializing, 2, 0, 0},  {NS_RaknetInitializing, 1, 7, 7}, // a waiting value stays
        {NS_CreatingRoom, 1, 0, 13},       {NS_CreatingRoom, 2, 0, 15},
        {NS_AwaitingRoomConnection, 1, 0, 25}, {NS_LobbyDisconnecting, 1, 0, 33},
        {NS_RaknetQuit, 1, 0, 33},         {NS_RaknetQuit, 7, 0, 35},
        {NS_InLobby, 1, 0, 0},
    };
    for (const Case& c : aCases) {
        TestSessionManager manager;
        manager.SetState(c.iState);
        manager.SetStep(c.iStep);
        RaknetLobbyLan lobby(&manager);
        // Set before Update to show that a pending code isn't overwritten: step 1 of initializing
        // turns 0 into 1 but leaves 7 alone.
        lobby.SetResultCode(c.iStartCode);
        lobby.Update(0.016f);
        EXPECT_EQ(lobby.GetResultCode(), c.iExpectedCode) << NetworkStateName(c.iState) << " step " << c.iStep;
    }
}

TEST(NetworkLobbyLan, ScanWalksThePortsThenOpensARoom)
{
    TestSessionManager manager;
    // The range includes both ends, so there are four ports to walk.
    manager.SetPortRange(61000, 61003);
    manager.SetState(NS_JoiningRoom);
    manager.SetStep(1);
    RaknetLobbyLan lobby(&manager);
    EXPECT_EQ(lobby.GetScanPort(), 61000u);
    // 0.1 s frames: each port is pinged for two frames (0.2 s).
    for (int i = 0; i < 2; ++i)
        lobby.Update(0.1f);
    EXPECT_EQ(lobby.GetScanPort(), 61001u);
    for (int i = 0; i < 6; ++i)
        lobby.Update(0.1f);
    // Eight frames at two per port have used up all four ports, and the scan port now stands one
    // past the end.
    EXPECT_EQ(lobby.GetScanPort(), 61004u);
    EXPECT_EQ(manager.GetState(), NS_JoiningRoom);
    // The driver keeps waiting after the last port, leaving time for a late pong. Four more frames
    // change nothing; the fifth ends the join.
    for (int i = 0; i < 4; ++i)
        lobby.Update(0.1f);
    EXPECT_EQ(manager.GetState(), NS_JoiningRoom);
    lobby.Update(0.1f);
    EXPECT_EQ(manager.GetState(), NS_RaknetInitialized);
    EXPECT_EQ(lobby.GetResultCode(), 12);
}

TEST(NetworkLobbyLan, ConnectedPeerReportsTheJoinAndNeverOpensARoom)
{
    TestSessionManager manager;
    manager.SetPortRange(61000, 61000);
    manager.SetState(NS_JoiningRoom);
    manager.SetStep(1);
    manager.SetConnected(true);
    RaknetLobbyLan lobby(&manager);
    // Without a connection, one port would take two frames and the wait after it five, so the scan
    // would give up at the seventh. Twenty frames go well past that point.
    for (int i = 0; i < 20; ++i)
        lobby.Update(0.1f);
    EXPECT_EQ(lobby.GetResultCode(), 21);
    EXPECT_EQ(manager.GetState(), NS_JoiningRoom);
    // Moving to step 2 makes the next update report 23, the code a successful sign-in gives while
    // joining, though the test never clears the 21.
    manager.SetStep(2);
    lobby.Update(0.1f);
    EXPECT_EQ(lobby.GetResultCode(), 23);
}

TEST(NetworkLobbyLan, SearchIsTheScanWithOneRoom)
{
    TestSessionManager manager;
    RaknetLobbyLan lobby(&manager);
    // The search answers within the call, with no Update needed, and gives the same code 9 as a
    // successful search reply in the generic driver.
    EXPECT_TRUE(lobby.SearchRooms());
    EXPECT_EQ(lobby.GetResultCode(), 9);
    EXPECT_EQ(lobby.GetRoomCount(), 1);
}
