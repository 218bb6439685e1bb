// The game's network manager: its callback table (each entry by what it does to the
// session: state entered, callbacks armed), the front end's entry points and their edge
// cases, the lobby's slot announcements and the spectator's "no one to follow" prompt.
#include "tests/game/network/QorNetworkManagerTestSupport.h"

#include <set>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"

using namespace Brenmor;
using namespace NetworkManagerTest;
using Network::NetworkStateName;

namespace {

using QNM = QorNetworkManager;

// The four suites add nothing to the shared fixture and only group the tests by subject.
// GoogleTest builds a new fixture object for each test, so each one starts with its own m_manager
// and, through SetUp, a reset message box manager.
class NetworkCallbackTable : public Fixture {};
class NetworkFrontEnd : public Fixture {};
class NetworkLobbySlots : public Fixture {};
class NetworkNoOneToFollow : public Fixture {};

} // namespace

TEST_F(NetworkCallbackTable, TwentyOneDistinctEntries)
{
    // Entries are collected by address, so two indices that shared one callback object would
    // collapse into a single element and show up in the size check below.
    std::set<const CallbackBase*> seen;
    for (int i = 0; i < QNM::kCallbackCount; ++i) {
        ASSERT_NE(m_manager.GetTableEntry(i).Get(), nullptr) << i;
        seen.insert(m_manager.GetTableEntry(i).Get());
    }
    // The literal pins the table's size as well as its distinctness: a shared entry would give 20
    // here, and so would a kCallbackCount of 20. Adding an entry to the table means updating this
    // number and the out-of-range index below.
    EXPECT_EQ(seen.size(), 21u);
    // One step before the first index and one past the last must give an empty pointer, so callers
    // can pass -1 for "no callback".
    EXPECT_EQ(m_manager.GetTableEntry(-1).Get(), nullptr);
    EXPECT_EQ(m_manager.GetTableEntry(21).Get(), nullptr);
    // the session reaches the same table
    EXPECT_EQ(m_manager.GetCallback(QNM::CB_ReturnMain).Get(), m_manager.GetTableEntry(QNM::CB_ReturnMain).Get());
}

// Each entry run in a state where it acts: the state it leaves the session in and the
// callbacks it arms (the sentinels 16 and 4 when it arms none).
TEST_F(NetworkCallbackTable, EachEntryDrivesTheSessionAsItsNameSays)
{
    // A row is read as: enter iPrevious, then iState, invoke iEntry, and compare the resulting
    // state and both armed callbacks. The previous state is part of the input because some entries
    // choose their outcome by where the session came from.
    struct Case {
        const char* pName;
        int iEntry;
        int iPrevious;
        int iState;
        int iExpectedState;
        int iSuccess; // table entry, -1 none
        int iFailure;
    };
    // S and F mean "left as it was", while -1 means "now empty". The difference matters for rows
    // such as entry 11, which must clear both callbacks and not merely leave them alone.
    constexpr int S = kSentinelSuccess, F = kSentinelFailure;
    // Entry 13 shows why iPrevious is needed: its current state is ConnectionDown in each of its
    // rows, yet a previous InLobby arms 10, a previous RacePlaying arms 17, and a previous None or
    // RaknetQuit changes nothing. As a full example, entry 9 invoked in InLobby must end in
    // EveryoneReady with 11 as success and 12 as failure, but invoked in RacePlaying it must leave
    // the state and the sentinels untouched.
    const Case cases[] = {
        {"create match from None starts the network for a creation", 0, Network::NS_None, Network::NS_None,
         Network::NS_CheckAvailability, 20, 4},
        {"quick match from None starts the network for a join", 1, Network::NS_None, Network::NS_None,
         Network::NS_CheckAvailability, 3, 4},
        {"failed initialisation only logs", 4, Network::NS_None, Network::NS_RaknetInitializing,
         Network::NS_RaknetInitializing, S, F},
        {"room entered arms everyone-ready", 5, Network::NS_AwaitingRoomConnection, Network::NS_InLobby,
         Network::NS_InLobby, 9, -1},
        {"leave quits towards the home menu", 6, Network::NS_None, Network::NS_InLobby, Network::NS_RaknetQuit, 10, 10},
        {"leave in None quits nothing", 6, Network::NS_None, Network::NS_None, Network::NS_None, 10, 10},
        {"creation failed leaves", 7, Network::NS_None, Network::NS_LobbyDisconnecting, Network::NS_RaknetQuit, 10, 10},
        {"failed join of an invited room leaves", 8, Network::NS_None, Network::NS_LobbyDisconnecting,
         Network::NS_RaknetQuit, 10, 10},
        {"everyone ready in the lobby starts the countdown", 9, Network::NS_None, Network::NS_InLobby,
         Network::NS_EveryoneReady, 11, 12},
        {"everyone ready outside the lobby changes nothing", 9, Network::NS_None, Network::NS_RacePlaying,
         Network::NS_RacePlaying, S, F},
        {"countdown done loads the race", 11, Network::NS_InLobby, Network::NS_EveryoneReady, Network::NS_RaceLoading,
         -1, -1},
        {"countdown cancelled goes back to the lobby", 12, Network::NS_InLobby, Network::NS_EveryoneReady,
         Network::NS_InLobby, 9, -1},
        {"connection lost in the lobby leaves to the home menu", 13, Network::NS_InLobby, Network::NS_ConnectionDown,
         Network::NS_RaknetQuit, 10, 10},
        {"connection lost while joining leaves to the home menu", 13, Network::NS_AwaitingRoomConnection,
         Network::NS_ConnectionDown, Network::NS_RaknetQuit, 10, 10},
        {"connection lost while loading the race returns to the front end", 13, Network::NS_RaceLoading,
         Network::NS_ConnectionDown, Network::NS_RaknetQuit, 17, 17},
        {"connection lost while racing returns to the front end", 13, Network::NS_RacePlaying,
         Network::NS_ConnectionDown, Network::NS_RaknetQuit, 17, 17},
        {"connection lost with previous None is ignored", 13, Network::NS_None, Network::NS_ConnectionDown,
         Network::NS_ConnectionDown, S, F},
        {"connection lost while quitting is ignored", 13, Network::NS_RaknetQuit, Network::NS_ConnectionDown,
         Network::NS_ConnectionDown, S, F},
        {"everyone on the start line starts the race", 14, Network::NS_RaceLoading, Network::NS_RaceWaitingForPlayers,
         Network::NS_RacePlaying, S, F},
        {"quit and return to the front end", 18, Network::NS_None, Network::NS_RacePlaying, Network::NS_RaknetQuit, 17,
         17},
        {"quit in None quits nothing but arms the return", 18, Network::NS_None, Network::NS_None, Network::NS_None, 17,
         17},
        {"quit without return", 19, Network::NS_None, Network::NS_InLobby, Network::NS_RaknetQuit, -1, -1},
    };
    for (const Case& c : cases) {
        // A new manager per row keeps the state, previous state and callbacks of one case from
        // deciding the next.
        TestManager manager;
        manager.Enter(c.iPrevious, c.iState);
        // The sentinels go in after the states are entered, so whatever entering a state may do to
        // the callbacks is overwritten and only the invoked entry can account for a change.
        manager.SetCallbacks(manager.GetTableEntry(S), manager.GetTableEntry(F));
        manager.GetTableEntry(c.iEntry)->Invoke();
        // States are compared through their names so that a failure prints readable text instead
        // of two integers.
        EXPECT_STREQ(NetworkStateName(manager.GetState()), NetworkStateName(c.iExpectedState)) << c.pName;
        // Callbacks are matched by identity against this manager's own table; a different object
        // that did the same work would not pass.
        const CallbackBase* pSuccess = c.iSuccess < 0 ? nullptr : manager.GetTableEntry(c.iSuccess).Get();
        const CallbackBase* pFailure = c.iFailure < 0 ? nullptr : manager.GetTableEntry(c.iFailure).Get();
        EXPECT_EQ(manager.GetSuccessCallback().Get(), pSuccess) << c.pName;
        EXPECT_EQ(manager.GetFailureCallback().Get(), pFailure) << c.pName;
    }
}

// The failed join has two stages: the entry itself only asks the question, and the session moves
// when the box is answered. This contrasts with the invited-room row of the table above, where
// entry 8 with a previous state of None leaves straight away.
TEST_F(NetworkCallbackTable, FailedSearchOffersJoinOrCreateAndItsGiveUpLeaves)
{
    m_manager.Enter(Network::NS_SearchingRoom, Network::NS_LobbyDisconnecting);
    // The flag is raised first so that the later check can see the entry consume it; otherwise a
    // flag that was never set would pass too.
    m_manager.SetJoinOrCreate(true);
    ArmSentinels();
    m_manager.GetTableEntry(QNM::CB_LobbyRoom_Joining_Failed)->Invoke();
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    EXPECT_TRUE(pBoxes->IsMessagePoped(StringId("Network_JoinCreateChoice")));
    EXPECT_TRUE(pBoxes->IsMessagePoped(QNM::kPromptLevel));
    EXPECT_FALSE(m_manager.IsJoinOrCreate());
    EXPECT_EQ(m_manager.GetState(), Network::NS_LobbyDisconnecting); // the player decides first
    // the first button gives up: as the creation failure, towards the home menu
    ASSERT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
    // The answer runs the box's callback within the call, so the new state can be read without an
    // Update. The sentinels armed earlier show that it was this answer that set both callbacks to
    // the way back.
    EXPECT_EQ(m_manager.GetState(), Network::NS_RaknetQuit);
    EXPECT_TRUE(SuccessIs(QNM::CB_LobbyRoom_Back));
    EXPECT_TRUE(FailureIs(QNM::CB_LobbyRoom_Back));
}

TEST_F(NetworkCallbackTable, CreateInsteadHidesEveryBox)
{
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    // Two boxes with different names and last arguments are up at once, so an entry that hid just
    // the top box, or just the waiting box by name, would still leave one and fail.
    pBoxes->PopMessageBox(StringId("Network_Quit_Wait"), nullptr, nullptr, 3);
    pBoxes->PopMessageBox(StringId("Something"), nullptr, nullptr, 1);
    m_manager.GetTableEntry(QNM::CB_LobbyRoom_Create)->Invoke();
    EXPECT_FALSE(pBoxes->IsAMessageBoxPoped());
}

// ---- Front-end entry points ---------------------------------------------------------------------

TEST_F(NetworkFrontEnd, CreateMatchStoresThePrivateFlag)
{
    m_manager.Network_CreateMatch(true);
    EXPECT_TRUE(m_manager.IsPrivateMatch());
    // The call returns with the session only checking availability. The creation itself is left to
    // the armed success callback, which is why the private flag has to be stored on the manager in
    // the meantime.
    EXPECT_EQ(m_manager.GetState(), Network::NS_CheckAvailability);
    EXPECT_TRUE(SuccessIs(QNM::CB_LobbyRoom_Create));
}

TEST_F(NetworkFrontEnd, CreateAndQuickMatchOutsideNoneAndInitializedChangeNothing)
{
    for (int iState : {Network::NS_CheckAvailability, Network::NS_SearchingRoom, Network::NS_InLobby,
                       Network::NS_RacePlaying, Network::NS_ConnectionDown}) {
        for (bool bQuick : {false, true}) {
            TestManager manager;
            manager.SetState(iState);
            // Starting from a private match makes both outcomes visible: a quick match must turn
            // the flag off, and a create must leave it on.
            manager.SetPrivateMatch(true);
            manager.SetCallbacks(manager.GetTableEntry(kSentinelSuccess), manager.GetTableEntry(kSentinelFailure));
            // The capture begins after the setup, so the absence checks below judge only what the
            // call under test logs.
            Core::LogCapture log;
            if (bQuick)
                manager.CBNetwork_QuickMatch();
            else
                manager.CBNetwork_CreateMatch();
            const char* pName = NetworkStateName(iState);
            EXPECT_EQ(manager.GetState(), iState) << pName;
            EXPECT_EQ(manager.GetSuccessCallback().Get(), manager.GetTableEntry(kSentinelSuccess).Get()) << pName;
            EXPECT_EQ(manager.GetFailureCallback().Get(), manager.GetTableEntry(kSentinelFailure).Get()) << pName;
            // The method's own log line must appear even though the request is refused. It proves
            // that the call was reached, which gives the two absence checks after it their
            // meaning.
            EXPECT_TRUE(log.Contains(bQuick ? "[*** Network ***] QorNetworkManager::CBNetwork_QuickMatch"
                                            : "[*** Network ***] QorNetworkManager::CBNetwork_CreateMatch"))
                << pName;
            EXPECT_FALSE(log.Contains("RaknetInitialized_")) << pName;
            EXPECT_FALSE(log.Contains("RaknetNetworkManager::StartNetwork")) << pName << ": the network is not started again";
            // a quick match is public whatever happens next
            EXPECT_EQ(manager.IsPrivateMatch(), !bQuick) << pName;
        }
    }
}

TEST_F(NetworkFrontEnd, EveryoneReadyCancelOnlyWithMoreThanASecondLeft)
{
    struct Case {
        int iState;
        float fLeft; // s
        int iExpected;
    };
    // The limit is strict: 1.0 s left keeps the countdown, 1.01 s cancels it. The last two rows
    // have ample time left but are not in EveryoneReady, so the time alone must not be enough to
    // change the state.
    const Case cases[] = {
        {Network::NS_EveryoneReady, 1.0f, Network::NS_EveryoneReady},
        {Network::NS_EveryoneReady, 0.5f, Network::NS_EveryoneReady},
        {Network::NS_EveryoneReady, 0.0f, Network::NS_EveryoneReady},
        {Network::NS_EveryoneReady, 1.01f, Network::NS_InLobby},
        {Network::NS_EveryoneReady, 4.0f, Network::NS_InLobby},
        {Network::NS_InLobby, 3.0f, Network::NS_InLobby},
        {Network::NS_RaceLoading, 3.0f, Network::NS_RaceLoading},
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.Enter(Network::NS_InLobby, c.iState);
        // The remaining time is set after the states are entered, so a time-out started by
        // entering one of them cannot replace the row's value.
        manager.SetTimeOutRemaining(c.fLeft);
        // This is the pair armed while a countdown runs. A refused cancel must leave it in place,
        // so the countdown can still complete.
        manager.SetCallbacks(manager.GetTableEntry(QNM::CB_EveryOneReady_Done),
                             manager.GetTableEntry(QNM::CB_EveryOneReady_Cancel));
        Core::LogCapture log;
        manager.Network_EveryOneReadyLocal_Cancel();
        const std::string sWhat = std::string(NetworkStateName(c.iState)) + " " + std::to_string(c.fLeft);
        EXPECT_EQ(manager.GetState(), c.iExpected) << sWhat;
        // A row counts as cancelled when its expected state differs from its starting one. With
        // 4.0 s left, EveryoneReady becomes InLobby, so the lobby's everyone-ready callback must
        // be armed again; with 1.0 s left, nothing moves and the success callback must still be
        // the countdown's.
        const bool bCancelled = c.iExpected != c.iState;
        EXPECT_EQ(manager.GetSuccessCallback().Get(),
                  manager.GetTableEntry(bCancelled ? QNM::CB_LobbyRoom_EveryoneReady : QNM::CB_EveryOneReady_Done).Get())
            << sWhat;
        EXPECT_TRUE(log.Contains("QorNetworkManager::Network_EveryOneReadyLocal_Cancel => ")) << sWhat;
    }
}

TEST_F(NetworkFrontEnd, LeavingTheLobbyWaitsForTheConfirmation)
{
    m_manager.SetState(Network::NS_InLobby);
    m_manager.Network_LobbyRoom_Cancel();
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    EXPECT_TRUE(pBoxes->IsMessagePoped(StringId("Network_LeaveLobby")));
    EXPECT_EQ(m_manager.GetState(), Network::NS_InLobby);
    pBoxes->AnswerTopMessageBox(false); // stay
    EXPECT_EQ(m_manager.GetState(), Network::NS_InLobby);
    // Asking again after a refusal checks that declining leaves nothing behind that would block a
    // later request to leave.
    m_manager.Network_LobbyRoom_Cancel();
    pBoxes->AnswerTopMessageBox(true);
    EXPECT_EQ(m_manager.GetState(), Network::NS_RaknetQuit);
    EXPECT_TRUE(SuccessIs(QNM::CB_LobbyRoom_Back));
}

TEST_F(NetworkFrontEnd, PlayerProfileOnlyForAnOccupiedSlotInTheLobby)
{
    struct Case {
        int iState;
        int iSlot;
        bool bShown;
    };
    // Slot 3 is the one slot that gets a player, so it separates the state condition from the slot
    // condition: it is shown in InLobby and refused in the other two states. Slot 200 still fits
    // the uint8_t parameter, so it arrives unwrapped and must be turned down as a slot number.
    const Case cases[] = {
        {Network::NS_InLobby, 3, true},
        {Network::NS_InLobby, 4, false}, // free
        {Network::NS_InLobby, 200, false},
        {Network::NS_EveryoneReady, 3, false},
        {Network::NS_RacePlaying, 3, false},
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.Place(3);
        manager.SetState(c.iState);
        Core::LogCapture log;
        manager.Network_ShowPlayerProfile(static_cast<uint8_t>(c.iSlot));
        // The log line stands in for the profile display. Comparing it with bShown checks both
        // directions, so a refused request that still reached the base class would fail.
        EXPECT_EQ(log.Contains("[*** Network ***] RaknetNetworkManager::ShowPlayerProfile"), c.bShown)
            << NetworkStateName(c.iState) << " slot " << c.iSlot;
    }
}

// ---- The local slot announced to the others -------------------------------------------------------

TEST_F(NetworkLobbySlots, TeamGoesToEveryoneFromTheHostAndToTheHostOtherwise)
{
    struct Case {
        const char* pName;
        int iState;
        int iLocal;
        uint8_t uHost;
        const char* pSent; // nullptr: nothing sent
        int iTeam;         // expected team of the local slot (set to 7 when it applies)
    };
    // Storing and sending are separate steps. With no host known, the team is still stored as 7
    // but nothing goes out; outside the lobby or without a local slot, neither happens and slot 1
    // keeps its 2. Who receives the message depends on whether the local slot, 1, is also the
    // host's.
    const Case cases[] = {
        {"host", Network::NS_InLobby, 1, 1, "LobbySlots", 7},
        {"guest", Network::NS_InLobby, 1, 0, "LobbySlot", 7},
        {"no host yet", Network::NS_InLobby, 1, QNM::kNoHost, nullptr, 7},
        {"not in the lobby", Network::NS_EveryoneReady, 1, 0, nullptr, 2},
        {"no local slot", Network::NS_InLobby, -1, 0, nullptr, 2},
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.Place(0);
        manager.Place(1);
        // The starting team differs from the 7 that is set later, so an ignored call can be told
        // from an applied one. Slot 1 is checked even when iLocal is -1, to show that no other
        // slot was written instead.
        manager.GetLobbySlot(1).uTeam = 2;
        manager.iLocal = c.iLocal;
        manager.SetHostSlotIndex(c.uHost);
        manager.SetState(c.iState);
        manager.SetLocalTeam(7);
        EXPECT_EQ(manager.GetLobbySlot(1).uTeam, c.iTeam) << c.pName;
        if (!c.pSent) {
            EXPECT_TRUE(manager.pRpc->sent.empty()) << c.pName;
            continue;
        }
        // Exactly one message is allowed, so a guest that also broadcast the whole list would
        // fail. The assertion also stops the test before sent[0] is read from an empty vector.
        ASSERT_EQ(manager.pRpc->sent.size(), 1u) << c.pName;
        EXPECT_EQ(manager.pRpc->sent[0].sWhat, c.pSent) << c.pName;
        // Only the single-slot message carries a target to check; the recorder stores an empty one
        // for the full list. With host slot 0, the expected GUID is 1000.
        if (std::string(c.pSent) == "LobbySlot") {
            EXPECT_EQ(manager.pRpc->sent[0].target.rakNetGuid, TestManager::Guid(c.uHost)) << c.pName;
        }
    }
}

// ---- The spectator's prompt ----------------------------------------------------------------------

TEST_F(NetworkNoOneToFollow, ShownWhileNoRacerIsLeftAndNeverOverAnotherBox)
{
    Game::GameContext context;
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    const StringId sPrompt(QNM::kNoOneToFollowPrompt);
    // Both slots are occupied, but only slot 5 holds someone who can be followed: a spectator must
    // not count as a racer, and here it is the local player too.
    m_manager.Place(2, true); // the local spectator
    m_manager.iLocal = 2;
    m_manager.Place(5); // a racer
    m_manager.SetState(Network::NS_RacePlaying);
    m_manager.Update(context);
    EXPECT_FALSE(pBoxes->IsMessagePoped(sPrompt)) << "a racer is left to follow";

    // With the racer gone the prompt is due, but another box is put up before the next Update, so
    // the only thing holding the prompt back is that box.
    m_manager.ClearSlot(5);
    pBoxes->PopMessageBox(StringId("Other"), nullptr, nullptr, 1);
    m_manager.Update(context);
    EXPECT_FALSE(pBoxes->IsMessagePoped(sPrompt)) << "not stacked over another box";
    EXPECT_TRUE(pBoxes->IsMessagePoped(StringId("Other")));

    // The prompt was postponed, not dropped: the condition is looked at again on the next Update,
    // and it appears once the screen is free.
    pBoxes->HideMessageBox();
    m_manager.Update(context);
    EXPECT_TRUE(pBoxes->IsMessagePoped(sPrompt));
    EXPECT_TRUE(pBoxes->IsMessagePoped(QNM::kPromptLevel));
    // its button quits the session and returns to the front end
    pBoxes->AnswerTopMessageBox(true);
    EXPECT_EQ(m_manager.GetState(), Network::NS_RaknetQuit);
    EXPECT_TRUE(SuccessIs(QNM::CB_ReturnMain));

    // only while racing
    pBoxes->HideMessageBox();
    // There is still no racer and no box is up, so the state is the only thing left that can keep
    // the prompt away. Hiding the boxes first also keeps an earlier one from failing the final
    // check.
    m_manager.SetState(Network::NS_RaceFinished);
    m_manager.Update(context);
    EXPECT_FALSE(pBoxes->IsAMessageBoxPoped());
}
