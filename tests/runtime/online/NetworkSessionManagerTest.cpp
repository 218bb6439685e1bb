// The session manager's own rules, without a peer: states and time-outs, requests in the
// wrong state, lost connections, invitations, the car-state pace and the slot queries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/MessageBoxManager.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/NetworkTestSupport.h"

using namespace Brenmor::Network;
using Brenmor::Core::LogCapture;
using NetworkTest::CallbackTable;
using NetworkTest::TestSessionManager;

namespace {

// Counts records, not occurrences: a record that holds the text twice adds one. The match is on a
// substring, so a short text also counts longer lines that contain it.
size_t CountLines(const LogCapture& log, const std::string& sText)
{
    size_t uCount = 0;
    for (const auto& record : log.Records())
        uCount += record.sMessage.find(sText) != std::string::npos ? 1 : 0;
    return uCount;
}

} // namespace

// A time-out of 0 means that the state has none. Index 19 lies past the last state and gives the
// closing entry \"The end\" with 0, and event index 4 does the same in the table of ready events.
TEST(NetworkStateTable, NamesAndTimeOuts)
{
    struct Case {
        int iState;
        const char* pName;
        uint32_t uTimeOut;
    };
    const Case aCases[] = {
        {NS_None, "None", 0},
        {NS_RaknetInitializing, "RaknetInitializing", 0},
        {NS_SearchingRoom, "SearchingRoom", 55},
        {NS_CreatingRoom, "CreatingRoom", 55},
        {NS_JoiningRoom, "JoiningRoom", 55},
        {NS_AwaitingRoomConnection, "AwaitingRoomConnection", 55},
        {NS_InLobby, "InLobby", 0},
        {NS_EveryoneReady, "EveryoneReady", 4},
        {NS_RaceWaitingForPlayers, "RaceWaitingForPlayers", 1},
        {NS_RacePlaying, "RacePlaying", 1},
        {NS_RaceGameResults, "RaceGameResults", 20},
        {NS_LobbyDisconnecting, "LobbyDisconnecting", 20},
        {NS_ConnectionDown, "ConnectionDown", 0},
        {19, "The end", 0},
    };
    for (const Case& c : aCases) {
        EXPECT_STREQ(NetworkStateName(c.iState), c.pName) << c.iState;
        EXPECT_EQ(NetworkStateTimeOut(c.iState), c.uTimeOut) << c.pName;
    }
    EXPECT_STREQ(NetworkReadyEventName(NRE_RacingEnding), "RacingEnding");
    EXPECT_STREQ(NetworkReadyEventName(4), "The end");
}

// Of the 55 seconds, 50 leave 5, and the next 6 pass the end. The remaining time stops at 0
// instead of going to -1, and the two later updates add no second log line, because the flag is
// already set.
TEST(NetworkSessionManager, TimeOutFiresOnceUntilTheNextStateChange)
{
    TestSessionManager manager;
    manager.SetState(NS_SearchingRoom);
    EXPECT_FLOAT_EQ(manager.GetTimeOutRemaining(), 55.f);
    LogCapture log;
    manager.UpdateTimeOut(50.f);
    EXPECT_FALSE(manager.IsTimedOut());
    manager.UpdateTimeOut(6.f);
    EXPECT_TRUE(manager.IsTimedOut());
    EXPECT_EQ(manager.GetTimeOutRemaining(), 0.f);
    manager.UpdateTimeOut(1.f);
    manager.UpdateTimeOut(1.f);
    EXPECT_EQ(manager.GetTimeOutRemaining(), 0.f);
    EXPECT_EQ(CountLines(log, "UpdateTimeOut => Timeout in state : SearchingRoom"), 1u);

    // Keeping the time-out (the next room of a join) keeps the flag and the remaining time.
    manager.SetState(NS_JoiningRoom, true);
    EXPECT_TRUE(manager.IsTimedOut());
    // Without the second argument, even a change to the same state is a fresh start: the flag is
    // cleared and the full 55 seconds are back.
    manager.SetState(NS_JoiningRoom);
    EXPECT_FALSE(manager.IsTimedOut());
    EXPECT_FLOAT_EQ(manager.GetTimeOutRemaining(), 55.f);
}

// The remaining time of such a state is 0 from the start, which must not be taken for a time-out
// that has run out.
TEST(NetworkSessionManager, StateWithoutTimeOutNeverTimesOut)
{
    TestSessionManager manager;
    manager.SetState(NS_InLobby);
    manager.UpdateTimeOut(1000.f);
    EXPECT_FALSE(manager.IsTimedOut());
}

// Time is carried from frame to frame. After the 0.05 s left by the first frame, 0.01 gives 0.06,
// still below 1/15 (about 0.067); another 0.01 gives 0.07, which sends and carries about 0.003.
// The 0.03 after it is not enough, and the 2.0 s frame holds thirty periods but sends once.
TEST(NetworkSessionManager, CarStateSentAtMostOncePerFrameAndFifteenTimesASecond)
{
    struct Frame {
        float fStep;    // s
        int iSendsAfter;
    };
    // 0.25 s holds three periods: one send, 0.05 s carried; 0.02 s more passes one period.
    const Frame aFrames[] = {{0.25f, 1}, {0.01f, 1}, {0.01f, 2}, {0.03f, 2}, {2.0f, 3}};
    TestSessionManager manager;
    manager.SetState(NS_RaceFinished);
    for (const Frame& frame : aFrames) {
        manager.UpdateVehicleStates(frame.fStep);
        EXPECT_EQ(manager.iVehicleStateSends, frame.iSendsAfter) << frame.fStep;
        // Whole periods that were not sent are thrown away. If they stayed in the accumulator, a
        // long frame would be followed by a send in each of the next frames.
        EXPECT_GE(manager.GetVehicleStateAccumulator(), 0.f);
        EXPECT_LT(manager.GetVehicleStateAccumulator(), 1.f / 15.f);
    }
}

// Each update of 0.1 s is longer than one period, so a missing send comes from the step or the
// state and not from the pace. In NS_RacePlaying, step 1 still waits for the countdown and step 2
// sends.
TEST(NetworkSessionManager, CarStatesWaitForTheCountdownInRacePlaying)
{
    TestSessionManager manager;
    manager.SetState(NS_RacePlaying);
    manager.SetStep(1);
    manager.UpdateVehicleStates(0.1f);
    EXPECT_EQ(manager.iVehicleStateSends, 0);
    manager.SetStep(2);
    manager.UpdateVehicleStates(0.1f);
    EXPECT_EQ(manager.iVehicleStateSends, 1);
    manager.SetState(NS_InLobby);
    manager.UpdateVehicleStates(0.1f);
    EXPECT_EQ(manager.iVehicleStateSends, 1);
}

TEST(NetworkSessionManager, StartNetworkArmsTheOwnersCallbacksOnlyFromNone)
{
    CallbackTable table;
    TestSessionManager manager;
    manager.SetCallbackTable(table.aTable.data());
    // Set against what is asked for next, so that the check below shows StartNetwork(true) turning
    // LAN off itself.
    manager.SetLan(true);
    LogCapture log;
    manager.StartNetwork(true);
    EXPECT_EQ(manager.GetState(), NS_CheckAvailability);
    EXPECT_FALSE(manager.IsLan());
    manager.CallBackSuccess();
    manager.CallBackFailure();
    // Table entry 20 is the success callback and entry 4 the failure callback armed for an online
    // creation.
    EXPECT_EQ(table.aCounts[20], 1);
    EXPECT_EQ(table.aCounts[4], 1);
    EXPECT_TRUE(log.Contains("StartNetwork => NETWORK ONLINE, NOT LAN : Creation"));

    // Outside None: only the line.
    manager.SetState(NS_InLobby);
    // The flag is set again because the refused call must leave it alone, just as it leaves the
    // state and the callbacks.
    manager.SetLan(true);
    log.Clear();
    manager.StartNetwork(false);
    EXPECT_EQ(manager.GetState(), NS_InLobby);
    EXPECT_TRUE(manager.IsLan());
    EXPECT_TRUE(log.Contains("StartNetwork => NETWORK LAN, NOT ONLINE : Joining"));
    manager.CallBackSuccess();
    EXPECT_EQ(table.aCounts[20], 2); // still the creation callback
    EXPECT_EQ(table.aCounts[3], 0);
}

// Running a callback does not disarm it, so two successes run it twice. A null callback is
// accepted: CallBackFailure still returns 1 and nothing runs, which leaves iRuns at 2.
TEST(NetworkSessionManager, CallbacksStayArmedAfterRunning)
{
    int iRuns = 0;
    TestSessionManager manager;
    manager.SetCallbacks(NetworkTest::MakeCallback([&] { ++iRuns; }), nullptr);
    EXPECT_EQ(manager.CallBackSuccess(), 1);
    EXPECT_EQ(manager.CallBackSuccess(), 1);
    EXPECT_EQ(manager.CallBackFailure(), 1);
    EXPECT_EQ(iRuns, 2);
}

// The four requests made in NS_RaknetInitialized are ignored. NowEveryoneReady takes effect from
// NS_InLobby, and the failure callback armed afterwards is table entry 12.
TEST(NetworkSessionManager, RequestsOutsideTheirStateChangeNothing)
{
    CallbackTable table;
    TestSessionManager manager;
    manager.SetCallbackTable(table.aTable.data());
    manager.SetState(NS_RaknetInitialized);
    manager.NowEveryoneReady();
    manager.EveryoneReadyDone();
    manager.EveryoneReadyCancelled();
    manager.ToggleReady();
    EXPECT_EQ(manager.GetState(), NS_RaknetInitialized);
    manager.SetState(NS_InLobby);
    manager.NowEveryoneReady();
    EXPECT_EQ(manager.GetState(), NS_EveryoneReady);
    manager.CallBackFailure();
    EXPECT_EQ(table.aCounts[12], 1);
}

// The pending flag blocks the second invitation, not the state: the first call moved the session
// to NS_RaknetQuit.
TEST(NetworkSessionManager, SecondInvitationWhilePendingIsIgnored)
{
    TestSessionManager manager;
    manager.SetState(NS_InLobby);
    LogCapture log;
    manager.InitJoinInvite(false);
    EXPECT_TRUE(manager.IsInvitationPending());
    EXPECT_EQ(manager.GetState(), NS_RaknetQuit);
    // Put back by hand to a state where an invitation would be acted on. Otherwise the unchanged
    // state could not show that the second call was ignored.
    manager.SetState(NS_InLobby);
    manager.InitJoinInvite(true);
    EXPECT_EQ(manager.GetState(), NS_InLobby);
    EXPECT_EQ(CountLines(log, "RaknetNetworkManager::InitJoinInvite"), 1u);
}

// In NS_None there is no session to leave, so the invitation is only remembered and the state
// stays.
TEST(NetworkSessionManager, InvitationInNoneWaitsWithoutQuitting)
{
    TestSessionManager manager;
    manager.InitJoinInvite(false);
    EXPECT_EQ(manager.GetState(), NS_None);
    EXPECT_TRUE(manager.IsInvitationPending());
}

TEST(NetworkSessionManager, QuitBeforeThePeerStartedEndsInNone)
{
    // An invitation accepted while the platform checks ran: nothing to leave, the quit
    // ends at once instead of waiting for a peer that never comes.
    int iSuccess = 0;
    TestSessionManager manager;
    manager.SetState(NS_CheckServiceAccess);
    manager.InitJoinInvite(false);
    ASSERT_EQ(manager.GetState(), NS_RaknetQuit);
    // Set after the invitation, so it is the callback in force when the quit ends.
    manager.SetCallbacks(NetworkTest::MakeCallback([&] { ++iSuccess; }), nullptr);
    Brenmor::Game::GameContext context;
    // A single frame has to be enough for the quit to reach NS_None and report its success.
    context.BeginFrame(0.016f);
    manager.Update(context);
    EXPECT_EQ(manager.GetState(), NS_None);
    EXPECT_EQ(iSuccess, 1);
}

// In these three states the loss is written to the log once, but the state stays and no error text
// is recorded, so there is nothing to show the player later.
TEST(NetworkSessionManager, LosingConnectionOnlyLogsWhenNoSessionRuns)
{
    for (int iState : {NS_None, NS_RaknetQuit, NS_ConnectionDown}) {
        TestSessionManager manager;
        manager.SetState(iState);
        LogCapture log;
        manager.LosingConnection(3);
        EXPECT_EQ(manager.GetState(), iState);
        EXPECT_EQ(CountLines(log, "LosingConnection"), 1u) << NetworkStateName(iState);
        EXPECT_TRUE(manager.GetLastError().IsEmpty());
    }
}

// The state that was left is kept beside the reason, so both can be read once the session is down.
// Reason 7 ends with the same message as reason 1. The loss also arms table entry 13 as the
// failure callback.
TEST(NetworkSessionManager, LosingConnectionSetsTheReasonsMessage)
{
    struct Case {
        int iReason;
        const char* pKey;
    };
    const Case aCases[] = {
        {1, "Network_CheckServiceAccess_SignOut_Error"},
        {2, "Network_ConnectionDown_Profile"},
        {3, "Network_ConnectionDown_Cable"},
        {4, "Network_JoiningRoom_Failed"},
        {7, "Network_CheckServiceAccess_SignOut_Error"},
    };
    for (const Case& c : aCases) {
        CallbackTable table;
        TestSessionManager manager;
        manager.SetCallbackTable(table.aTable.data());
        manager.SetState(NS_InLobby);
        manager.LosingConnection(c.iReason);
        EXPECT_EQ(manager.GetState(), NS_ConnectionDown);
        EXPECT_EQ(manager.GetConnectionDownState(), NS_InLobby);
        EXPECT_EQ(manager.GetConnectionDownReason(), c.iReason);
        EXPECT_STREQ(manager.GetLastError().c_str(), c.pKey) << c.iReason;
        manager.CallBackFailure();
        EXPECT_EQ(table.aCounts[13], 1);
    }
}

// A loss in NS_InLobby records that state as the one left, but a loss in NS_RaknetInitialized does
// not. The value stays what it was before, here the NS_None of a new manager.
TEST(NetworkSessionManager, LosingConnectionWhileInitializedKeepsTheEarlierDownState)
{
    TestSessionManager manager;
    manager.SetState(NS_RaknetInitialized);
    manager.LosingConnection(1);
    EXPECT_EQ(manager.GetState(), NS_ConnectionDown);
    EXPECT_EQ(manager.GetConnectionDownState(), NS_None);
}

TEST(NetworkSessionManager, FailureCodesWithoutKeyKeepTheLastError)
{
    TestSessionManager manager;
    // A known key is set first, so that any of the four codes below would show if it replaced or
    // emptied the text.
    manager.SetLastError(11);
    EXPECT_STREQ(manager.GetLastError().c_str(), "Network_JoiningRoom_RoomFull");
    for (int iCode : {1, 12, 3, 18})
        manager.SetLastError(iCode);
    EXPECT_STREQ(manager.GetLastError().c_str(), "Network_JoiningRoom_RoomFull");
}

// A plain search by guid would match the first free slot, since free slots hold the unassigned
// guid. The query has to answer -1 for it, both with no player and with slots 0 and 1 taken.
TEST(NetworkSessionSlots, UnassignedGuidHasNoSlotThoughFreeSlotsHoldIt)
{
    TestSessionManager manager;
    EXPECT_EQ(manager.GetSlotIndex(RakNet::UNASSIGNED_RAKNET_GUID), -1);
    EXPECT_EQ(manager.GetSlotIndex(RakNet::RakNetGUID(42)), -1);
    // SlotSet hands out the lowest free index, so the first two peers get 0 and 1.
    EXPECT_EQ(manager.SlotSet(RakNet::RakNetGUID(42)), 0);
    EXPECT_EQ(manager.SlotSet(RakNet::RakNetGUID(43)), 1);
    EXPECT_EQ(manager.GetSlotIndex(RakNet::RakNetGUID(43)), 1);
    EXPECT_EQ(manager.GetSlotIndex(RakNet::UNASSIGNED_RAKNET_GUID), -1);
}

// The eight slots fill in order from 0 to 7. With none free the result is -1, which a caller must
// check before using it as an index.
TEST(NetworkSessionSlots, NinthPeerGetsNoSlot)
{
    TestSessionManager manager;
    for (int i = 0; i < kNetworkSlotCount; ++i)
        ASSERT_EQ(manager.SlotSet(RakNet::RakNetGUID(100 + i)), i);
    EXPECT_EQ(manager.SlotSet(RakNet::RakNetGUID(200)), -1);
}

TEST(NetworkSessionSlots, RacersAndSpectators)
{
    TestSessionManager manager;
    // With no player in the room the answer is true, since there is no racer to contradict it. A
    // caller that means \"there are players and all watch\" has to check for players as well.
    EXPECT_TRUE(manager.AllSpectators());
    EXPECT_EQ(manager.FirstRacingSlot(), -1);
    manager.SlotSet(RakNet::RakNetGUID(1));
    manager.SlotSet(RakNet::RakNetGUID(2));
    manager.SlotSet(RakNet::RakNetGUID(3));
    manager.GetLobbySlot(0).bSpectator = true;
    manager.GetLobbySlot(2).bSpectator = true;
    EXPECT_FALSE(manager.AllSpectators());
    EXPECT_EQ(manager.FirstRacingSlot(), 1);
    // Slot 1 is the one racer. Slot 0 therefore sees another racer, while slot 1 does not, because
    // the query leaves out the slot it is asked about.
    EXPECT_TRUE(manager.AnyOtherRacer(0));
    EXPECT_FALSE(manager.AnyOtherRacer(1));
    manager.GetLobbySlot(1).bSpectator = true;
    EXPECT_TRUE(manager.AllSpectators());
    EXPECT_TRUE(manager.IsSlotSpectator(1));
    // A free slot does not count as a spectator.
    EXPECT_FALSE(manager.IsSlotSpectator(5));
}

// The slot is reset in place, so the reference taken before stays good. The setup pointer survives
// because the slot only refers to the block, which here is the test's own array, and the next
// player in that slot can use it again.
TEST(NetworkSessionSlots, ClearSlotKeepsTheSetupBlock)
{
    uint8_t aSetup[16] = {7};
    TestSessionManager manager;
    NetworkSlot& slot = manager.GetLobbySlot(3);
    slot.pSetup = aSetup;
    slot.uSetupSize = 16;
    slot.guid = RakNet::RakNetGUID(9);
    slot.sName = u"Driver";
    slot.uTeam = 4;
    slot.bSpectatorTarget = true;
    manager.ClearSlot(3);
    EXPECT_EQ(slot.guid, RakNet::UNASSIGNED_RAKNET_GUID);
    EXPECT_TRUE(slot.sName.empty());
    EXPECT_EQ(slot.uTeam, 0);
    EXPECT_FALSE(slot.bSpectatorTarget);
    EXPECT_EQ(slot.pSetup, aSetup);
}

// In NS_EveryoneReady the state alone answers for indices 0 to 7, even though no slot is taken
// here. The index 255 means no host and stays not ready. Back in the lobby the state no longer
// decides, and the free slot 0 is not ready.
TEST(NetworkSessionSlots, EveryIndexButNoHostIsReadyOnceEveryoneIsReady)
{
    TestSessionManager manager;
    manager.SetState(NS_EveryoneReady);
    for (int i = 0; i < kNetworkSlotCount; ++i)
        EXPECT_TRUE(manager.IsSlotReady(i)) << i;
    EXPECT_FALSE(manager.IsSlotReady(255));
    manager.SetState(NS_InLobby);
    EXPECT_FALSE(manager.IsSlotReady(0));
}

TEST(NetworkSessionSlots, RaceCopyTakesTheSetupBytes)
{
    uint8_t aSetup[16];
    // The bytes run from 1 to 16, so the last one, 16, shows that the whole block was copied and
    // not only its start.
    for (int i = 0; i < 16; ++i)
        aSetup[i] = static_cast<uint8_t>(i + 1);
    TestSessionManager manager;
    NetworkSlot& lobby = manager.GetLobbySlot(2);
    lobby.guid = RakNet::RakNetGUID(5);
    lobby.sName = u"Ana";
    lobby.uCountry = 12;
    lobby.pSetup = aSetup;
    lobby.uSetupSize = 16;
    manager.CopyLobbySlotsToRace();
    const NetworkSlot& race = manager.GetRaceSlot(2);
    EXPECT_EQ(race.guid, RakNet::RakNetGUID(5));
    EXPECT_EQ(race.sName, u"Ana");
    EXPECT_EQ(race.uCountry, 12);
    ASSERT_NE(race.pSetup, nullptr);
    // The race slot has a block of its own. If it shared the lobby's pointer, a change made in the
    // lobby would alter the setup of a running race.
    EXPECT_NE(race.pSetup, aSetup);
    EXPECT_EQ(race.pSetup[15], 16);
}

TEST(NetworkSessionReadyEvents, LobbyCompletionForcedElsewhereIsNotForcedAgain)
{
    struct Case {
        bool bForced;
        size_t uForceLines;
    };
    // a player who is not the host never forces the others' completion: that is the host's
    for (const Case& c : {Case{true, 0u}, Case{false, 0u}}) {
        int iSuccess = 0;
        TestSessionManager manager;
        manager.SetState(NS_InLobby);
        // two players in the room (alone, a player waits for the others instead)
        ASSERT_EQ(manager.SlotSet(RakNet::RakNetGUID(42)), 0);
        ASSERT_EQ(manager.SlotSet(RakNet::RakNetGUID(43)), 1);
        manager.SetCallbacks(NetworkTest::MakeCallback([&] { ++iSuccess; }), nullptr);
        LogCapture log;
        manager.OnEveryoneReady(NRE_LobbyReady, c.bForced);
        // The success callback runs for a forced completion and for a normal one; the two differ
        // in the log line alone.
        EXPECT_EQ(iSuccess, 1);
        EXPECT_EQ(CountLines(log, "EventForceCompletion : 0"), c.uForceLines);
        EXPECT_TRUE(log.Contains(c.bForced ? "Event = LobbyReady Forced" : "Event = LobbyReady Not forced"));
    }
}

// The completion moves step 1 to step 2 and replaces the remaining time with 2 seconds, although
// the state's own time-out is 1. After 0.5 s, 1.5 are left, and the second completion finds step 2
// and changes nothing.
TEST(NetworkSessionReadyEvents, StartCompletionGivesTwoSecondsOnce)
{
    TestSessionManager manager;
    manager.SetState(NS_RaceWaitingForPlayers);
    manager.SetStep(1);
    // Set by hand to show that the completion also clears a time-out that has already fired.
    // Otherwise the two seconds would count for nothing.
    manager.SetTimedOut(true);
    manager.OnEveryoneReady(NRE_RacingStart, true);
    EXPECT_EQ(manager.GetStep(), 2);
    EXPECT_FALSE(manager.IsTimedOut());
    EXPECT_FLOAT_EQ(manager.GetTimeOutRemaining(), 2.f);
    manager.UpdateTimeOut(0.5f);
    manager.OnEveryoneReady(NRE_RacingStart, false); // a late completion does not restart the wait
    EXPECT_FLOAT_EQ(manager.GetTimeOutRemaining(), 1.5f);
}

// In NS_RacePlaying the lobby and start events neither run the callback nor move the step. The
// countdown event is the one this state waits for, and it moves step 1 to step 2.
TEST(NetworkSessionReadyEvents, CompletionInAnUnexpectedStateIsOnlyLogged)
{
    int iSuccess = 0;
    TestSessionManager manager;
    manager.SetState(NS_RacePlaying);
    manager.SetStep(1);
    manager.SetCallbacks(NetworkTest::MakeCallback([&] { ++iSuccess; }), nullptr);
    LogCapture log;
    manager.OnEveryoneReady(NRE_LobbyReady, false);
    manager.OnEveryoneReady(NRE_RacingStart, false);
    EXPECT_EQ(iSuccess, 0);
    EXPECT_EQ(manager.GetStep(), 1);
    EXPECT_EQ(CountLines(log, "EventForceCompletion"), 0u);
    manager.OnEveryoneReady(NRE_RacingCountDown, true);
    EXPECT_EQ(manager.GetStep(), 2);
}

// The host forced the countdown's completion while this game still waited on its start line
// (its stage loaded later): the race, once it plays here, counts down at once instead of
// waiting the whole race for a completion that was already given. Any other state change
// forgets it.
TEST(NetworkSessionReadyEvents, CountdownCompletedBeforeThePlayingStateCountsWhenItPlays)
{
    TestSessionManager manager;
    // RunStateHandler does nothing without a driver, so each manager that runs its handler gets
    // one.
    manager.SetLobbyDriver(std::make_unique<RaknetLobbyGeneric>(&manager));
    manager.SetState(NS_RaceWaitingForPlayers);
    manager.SetStep(1);
    // The event is for the next state, so the step stays at 1 here and the completion is only
    // remembered.
    manager.OnEveryoneReady(NRE_RacingCountDown, true);
    EXPECT_EQ(manager.GetStep(), 1) << "the wait on the start line goes on";
    manager.SetState(NS_RacePlaying);
    // The handler picks up the remembered completion on its first run and goes straight to step 2.
    manager.RunStateHandler();
    EXPECT_EQ(manager.GetStep(), 2);

    TestSessionManager other;
    other.SetLobbyDriver(std::make_unique<RaknetLobbyGeneric>(&other));
    other.SetState(NS_RaceWaitingForPlayers);
    other.SetStep(1);
    other.OnEveryoneReady(NRE_RacingCountDown, true);
    // The detour through the lobby drops the remembered completion, so the next race begins its
    // wait at step 1. If it were kept, that race would count down without its own completion.
    other.SetState(NS_InLobby); // that race did not play here
    other.SetState(NS_RacePlaying);
    other.RunStateHandler();
    EXPECT_EQ(other.GetStep(), 1);
}

// The host forced the start while this game still loaded the stage: once its car is on the
// start line it waits only the two seconds of a completed start, not for a completion that
// will not come again.
TEST(NetworkSessionReadyEvents, StartCompletedWhileTheStageLoadsCountsOnTheStartLine)
{
    NetworkTest::CallbackTable table;
    TestSessionManager manager;
    manager.SetCallbackTable(table.aTable.data());
    // Two players are needed: a player alone forces the start himself, which would hide whether
    // the remembered completion was used.
    manager.SlotSet(RakNet::RakNetGUID(1));
    manager.SlotSet(RakNet::RakNetGUID(2));
    manager.SetLobbyDriver(std::make_unique<RaknetLobbyGeneric>(&manager));
    manager.SetState(NS_RaceLoading);
    // Both completions arrive before their states. The start is used up in
    // NS_RaceWaitingForPlayers, while the countdown has to last through that state as well, until
    // NS_RacePlaying.
    manager.OnEveryoneReady(NRE_RacingStart, true);
    manager.OnEveryoneReady(NRE_RacingCountDown, true);
    manager.SetState(NS_RaceWaitingForPlayers);
    manager.RunStateHandler();
    EXPECT_EQ(manager.GetStep(), 2);
    // These are the same two seconds that a completion arriving on the start line gives.
    EXPECT_FLOAT_EQ(manager.GetTimeOutRemaining(), 2.f);
    manager.SetState(NS_RacePlaying);
    manager.RunStateHandler();
    EXPECT_EQ(manager.GetStep(), 2) << "the countdown's completion came while loading too";
}

// Nobody else can complete the event for a player alone in the room, so the first run of the
// handler forces it. Step 2 and the two seconds follow within that same run.
TEST(NetworkSessionReadyEvents, LonePlayerForcesTheStartOnItsFirstFrame)
{
    NetworkTest::CallbackTable table;
    TestSessionManager manager;
    manager.SetCallbackTable(table.aTable.data());
    manager.SlotSet(RakNet::RakNetGUID(1));
    manager.SetState(NS_RaceWaitingForPlayers);
    LogCapture log;
    manager.SetLobbyDriver(std::make_unique<RaknetLobbyGeneric>(&manager));
    manager.RunStateHandler();
    EXPECT_TRUE(log.Contains("Event = RacingStart Forced"));
    EXPECT_EQ(manager.GetStep(), 2);
    EXPECT_FLOAT_EQ(manager.GetTimeOutRemaining(), 2.f);

    // With a second player the start waits for the event.
    TestSessionManager pair;
    pair.SlotSet(RakNet::RakNetGUID(1));
    pair.SlotSet(RakNet::RakNetGUID(2));
    pair.SetState(NS_RaceWaitingForPlayers);
    pair.SetLobbyDriver(std::make_unique<RaknetLobbyGeneric>(&pair));
    pair.RunStateHandler();
    // Step 1 is the wait for the start event, which has not come.
    EXPECT_EQ(pair.GetStep(), 1);
}

TEST(NetworkSessionManager, HandlersNeedTheSessionsDriver)
{
    int iSuccess = 0;
    TestSessionManager manager;
    manager.SetState(NS_EveryoneReady);
    // Saves running the four seconds of NS_EveryoneReady through UpdateTimeOut.
    manager.SetTimedOut(true);
    manager.SetCallbacks(NetworkTest::MakeCallback([&] { ++iSuccess; }), nullptr);
    manager.RunStateHandler(); // no driver: nothing runs
    EXPECT_EQ(iSuccess, 0);
    // After the everyone-ready time-out the owner is called every frame until it moves on.
    manager.SetLobbyDriver(std::make_unique<RaknetLobbyGeneric>(&manager));
    manager.RunStateHandler();
    // The first run neither changes the state nor disarms the callback, so the second run calls it
    // again. An owner that does lasting work in this callback must change the state or expect to
    // be called repeatedly.
    manager.RunStateHandler();
    EXPECT_EQ(iSuccess, 2);
}

TEST(NetworkSessionManager, EngineSlotsComeFromTheRaceCopyDuringARace)
{
    TestSessionManager manager;
    NetworkSlot& lobby = manager.GetLobbySlot(1);
    lobby.guid = RakNet::RakNetGUID(77);
    // The lobby keeps the name as UTF-16, and the engine's slot gives it as UTF-8: the one unit
    // 00C9 becomes the two bytes C3 89. In the expected text the escape ends before the l because
    // l is no hex digit; a letter from a to f there would be read as part of it.
    lobby.sName = u"\u00c9lodie";
    lobby.uTeam = 3;
    lobby.uCountry = 41;
    lobby.bSpectator = true;
    const auto* pSlot = manager.GetSlot(1);
    ASSERT_NE(pSlot, nullptr);
    EXPECT_EQ(pSlot->sPlayerName, "\xc3\x89lodie");
    EXPECT_EQ(pSlot->iTeamIndex, 3);
    EXPECT_EQ(pSlot->iNationality, 41);
    EXPECT_TRUE(pSlot->bSpectator);
    // A free slot gives null just like an index out of range, so callers need a single check.
    EXPECT_EQ(manager.GetSlot(0), nullptr);
    EXPECT_EQ(manager.GetSlot(8), nullptr);
    EXPECT_EQ(manager.GetSlot(-1), nullptr);

    // During a race the lobby slots are no longer consulted: the player in lobby slot 1 cannot be
    // seen until the copy is taken.
    manager.SetState(NS_RacePlaying); // no race copy taken: the race slots are empty
    EXPECT_EQ(manager.GetSlot(1), nullptr);
    manager.CopyLobbySlotsToRace();
    // Changed after the copy, so the old name below proves that the race slot holds its own text.
    lobby.sName = u"Changed";
    ASSERT_NE(manager.GetSlot(1), nullptr);
    EXPECT_EQ(manager.GetSlot(1)->sPlayerName, "\xc3\x89lodie");
}

// A state without a time-out gives -1 and not 0, which keeps \"no countdown\" apart from one that
// has run out. In NS_RaceGameResults, 5 of the 20 seconds are gone, so 15 are left.
TEST(NetworkSessionManager, CountdownIsTheStatesTimeOut)
{
    TestSessionManager manager;
    manager.SetState(NS_InLobby);
    EXPECT_EQ(manager.GetNetworkCountdown(), -1.f);
    manager.SetState(NS_RaceGameResults);
    manager.UpdateTimeOut(5.f);
    EXPECT_FLOAT_EQ(manager.GetNetworkCountdown(), 15.f);
    EXPECT_EQ(manager.GetNetworkState(), NS_RaceGameResults);
    EXPECT_FALSE(manager.IsSessionActive()); // no peer
}

TEST(NetworkSessionSlots, IndexOutsideTheSlotsTouchesNoSlot)
{
    TestSessionManager manager;
    LogCapture log;
    for (int i : {-1, 8, 15, 255}) {
        // The accessor returns a reference even for a bad index, so the write has to go somewhere.
        // The next call must hand out an empty slot again, or one caller's stray write would be
        // read by the next.
        manager.GetLobbySlot(i).guid = RakNet::RakNetGUID(3);
        manager.GetRaceSlot(i).sName = u"X";
        EXPECT_EQ(manager.GetLobbySlot(i).guid, RakNet::UNASSIGNED_RAKNET_GUID) << i;
    }
    // The bad indices must not wrap or be clamped either: 8 must not land in slot 0, nor 255 in
    // slot 7.
    for (int i = 0; i < kNetworkSlotCount; ++i) {
        EXPECT_FALSE(manager.IsSlotUsedRaw(i));
        EXPECT_TRUE(manager.GetRaceSlot(i).sName.empty());
    }
    EXPECT_TRUE(log.Contains("slot index 15 out of range", Brenmor::Core::LOG_WARNING));
}

// The search starts behind the slot that left and wraps after 7. With slots 1, 3 and 6 used and
// host 6 gone, 7 and 0 are free, so slot 1 takes over. The rule depends on the slots alone, so
// games that hold the same slots come to the same host.
TEST(NetworkSessionHost, TheNextPlayerInTheSlotOrderTakesOverWhenTheHostLeaves)
{
    struct Case {
        std::vector<int> used;
        int iHost;
        int iNext; // 255: nobody left
    };
    const Case aCases[] = {
        {{0, 1, 2}, 0, 1},    // the creator leaves: the player after him
        {{0, 3, 5}, 3, 5},    // a free slot between is skipped
        {{1, 3, 6}, 6, 1},    // past slot 7 the order starts again
        {{2, 7}, 7, 2},
        {{4}, 4, 255},        // the host was alone: no host
    };
    for (const Case& c : aCases) {
        TestSessionManager manager;
        manager.SetState(NS_RacePlaying);
        for (int i : c.used)
            manager.GetLobbySlot(i).guid = RakNet::RakNetGUID(1000 + static_cast<uint64_t>(i));
        manager.SetHostSlotIndex(static_cast<uint8_t>(c.iHost));
        // Cleared before HostLeft, so that the slot of the leaving host is already free when the
        // next one is looked for. With {4} this leaves nobody, and the host index becomes 255.
        manager.ClearSlot(c.iHost);
        manager.HostLeft(c.iHost);
        EXPECT_EQ(manager.GetHostSlotIndex(), c.iNext) << "host " << c.iHost;
        if (c.iNext != 255) {
            EXPECT_EQ(manager.GetLobbySlot(c.iNext).guid.g, 1000u + static_cast<uint64_t>(c.iNext));
        }
    }
}

// Guid 1002 belongs to the player in slot 2, so the mesh names a player who really is in the room.
// The host index still stays at 0 and the difference is only logged, because the host follows from
// the slot order.
TEST(NetworkSessionHost, TheMeshNamingAnotherHostChangesNothing)
{
    TestSessionManager manager;
    manager.SetState(NS_InLobby);
    for (int i : {0, 1, 2})
        manager.GetLobbySlot(i).guid = RakNet::RakNetGUID(1000 + static_cast<uint64_t>(i));
    manager.SetHostSlotIndex(0);
    // a peer that claimed the earliest start is what the mesh names
    unsigned char aData[1] = {RakNet::ID_FCM2_NEW_HOST};
    RakNet::Packet packet;
    packet.data = aData;
    packet.length = 1;
    // The new host is named by the packet's guid; the data holds nothing but the message id.
    packet.guid = RakNet::RakNetGUID(1002);
    LogCapture log;
    manager.OnNewHost(packet);
    EXPECT_EQ(manager.GetHostSlotIndex(), 0);
    EXPECT_TRUE(log.Contains("the mesh names"));
}

// A state's time-out fires once its remaining time reaches 0, not only once it goes below.
TEST(NetworkSessionManager, TimeOutFiresWhenTheRemainingTimeReachesZero)
{
    struct Case {
        float fStep; // s, one step from a fresh 4-second time-out
        bool bTimedOut;
    };
    // The steps lie below, on and above the limit. Quarters are exact in binary, so 4 - 3.75 is
    // exactly 0.25 and the plain float comparison at the end holds. Other values may need a
    // tolerance.
    const Case kCases[] = {{3.75f, false}, {4.f, true}, {4.25f, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fStep);
        TestSessionManager manager;
        manager.SetState(NS_EveryoneReady);
        ASSERT_FLOAT_EQ(manager.GetTimeOutRemaining(), 4.f);
        manager.UpdateTimeOut(c.fStep);
        EXPECT_EQ(manager.IsTimedOut(), c.bTimedOut);
        EXPECT_EQ(manager.GetTimeOutRemaining(), c.bTimedOut ? 0.f : 4.f - c.fStep);
    }
}

// A room search goes on to the join when it found at least one room; none ends the search
// through the failure callback.
TEST(NetworkSessionHandlers, SearchJoinsFromOneRoomFoundAndFailsWithNone)
{
    for (const int iRooms : {0, 1, 2}) {
        SCOPED_TRACE(iRooms);
        // The message boxes are one instance shared by the whole program, so a box left by an
        // earlier case would carry over without this.
        Brenmor::Game::MessageBoxManager::ResetInstance();
        int iFailures = 0;
        TestSessionManager manager;
        auto pOwned = std::make_unique<RaknetLobbyGeneric>(&manager);
        // Taken before the move, because the manager owns the driver afterwards. The pointer is
        // good for as long as the manager keeps that driver.
        RaknetLobbyGeneric* pLobby = pOwned.get();
        manager.SetLobbyDriver(std::move(pOwned));
        manager.SetState(NS_SearchingRoom);
        manager.SetCallbacks(nullptr, NetworkTest::MakeCallback([&] { ++iFailures; }));
        manager.RunStateHandler(); // asks for the rooms
        ASSERT_EQ(manager.GetStep(), 1);
        // The test plays the lobby's answer: the number of rooms first, then a result code other
        // than 0, which tells the waiting handler that the search has ended.
        pLobby->SetRoomCount(iRooms);
        pLobby->SetResultCode(9);
        manager.RunStateHandler();
        EXPECT_EQ(manager.GetState(), iRooms >= 1 ? NS_JoiningRoom : NS_LobbyDisconnecting);
        EXPECT_EQ(iFailures, iRooms >= 1 ? 0 : 1);
        // The handler sets the code back to 0 once it has used it, so the next request does not
        // take an old answer for its own.
        EXPECT_EQ(pLobby->GetResultCode(), 0);
    }
    Brenmor::Game::MessageBoxManager::ResetInstance();
}

// A failed join tries the next room of the list, under the same time-out, while one is left;
// after the last one a quick match reports through the failure callback and an invited join
// shows why (the room gone when nothing else was recorded).
TEST(NetworkSessionHandlers, AFailedJoinTriesTheNextRoomUntilTheLast)
{
    struct Case {
        int iAttempt; // index of the room that failed
        int iRooms;
        bool bJoinOrCreate;
        bool bNextRoom;
    };
    // A room is left when iAttempt + 1 is below iRooms: {2, 4} goes on to index 3, while {1, 2}
    // would need index 2, which does not exist.
    const Case kCases[] = {
        {0, 2, true, true},   // one room left
        {1, 2, true, false},  // the last room, quick match
        {1, 2, false, false}, // the last room, invitation
        {0, 1, false, false}, // an invitation's only room
        {2, 4, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "room " << c.iAttempt << " of " << c.iRooms
                                        << (c.bJoinOrCreate ? ", quick match" : ", invitation"));
        Brenmor::Game::MessageBoxManager::ResetInstance();
        // Fetched after the reset, so that it points to the instance this case uses.
        Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
        int iFailures = 0;
        TestSessionManager manager;
        auto pOwned = std::make_unique<RaknetLobbyGeneric>(&manager);
        RaknetLobbyGeneric* pLobby = pOwned.get();
        manager.SetLobbyDriver(std::move(pOwned));
        manager.SetState(NS_JoiningRoom);
        // Uses up part of the time-out, because a full 55 seconds could not show whether the next
        // room kept the remaining time or started anew.
        manager.UpdateTimeOut(10.f); // 45 s of the 55 left
        // The step at which the handler waits for the result of a join, set directly to skip the
        // requests before it.
        manager.SetStep(3);
        manager.SetJoinOrCreate(c.bJoinOrCreate);
        manager.SetCallbacks(nullptr, NetworkTest::MakeCallback([&] { ++iFailures; }));
        pLobby->SetAttemptIndex(c.iAttempt);
        pLobby->SetRoomCount(c.iRooms);
        pLobby->SetResultCode(22);
        manager.RunStateHandler();
        EXPECT_EQ(pLobby->GetResultCode(), 0);
        // The index moves on even after the last room, where it then equals the number of rooms.
        EXPECT_EQ(pLobby->GetAttemptIndex(), c.iAttempt + 1);
        if (c.bNextRoom) {
            EXPECT_EQ(manager.GetState(), NS_JoiningRoom);
            EXPECT_EQ(manager.GetStep(), 0);
            // The time-out covers the whole join and not each room. With a fresh 55 seconds for
            // every room, a long list could keep the player waiting for minutes.
            EXPECT_FLOAT_EQ(manager.GetTimeOutRemaining(), 45.f);
            EXPECT_EQ(iFailures, 0);
            EXPECT_FALSE(pBoxes->IsMessagePoped(Brenmor::StringId("Network_JoiningRoom_RoomDead")));
            continue;
        }
        EXPECT_EQ(manager.GetState(), NS_LobbyDisconnecting);
        EXPECT_EQ(iFailures, c.bJoinOrCreate ? 1 : 0);
        // The two ways of reporting exclude each other: a quick match runs the failure callback
        // and shows no box, and an invitation shows the box and leaves the callback alone.
        EXPECT_EQ(pBoxes->IsMessagePoped(Brenmor::StringId("Network_JoiningRoom_RoomDead")), !c.bJoinOrCreate);
    }
    // Drops the box raised by the invitation cases, so that no later test finds it.
    Brenmor::Game::MessageBoxManager::ResetInstance();
}
