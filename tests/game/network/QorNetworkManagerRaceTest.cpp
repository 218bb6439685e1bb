// The race side of the game's network manager: the start-line wait, the finish and the
// results handed to the session, the race messages, the spectator's camera switches, the
// level hook, and what the local player's slot takes from the profile and the career.
#include "tests/game/network/QorNetworkManagerTestSupport.h"

#include "game/career/QorCareerManager.h"
#include "game/menu/frontend/QorLobby.h"
#include "platform/core/Log.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;
using namespace NetworkManagerTest;
using Network::NetworkStateName;

namespace {

using QNM = QorNetworkManager;

// Puts a TestManager straight into a session state, calls one operation and reads what it left
// behind: messages recorded by pRpc, ready events, the lobby's result code, the state and the
// callbacks. Since SetState skips the normal path through the session, a test also sets by hand
// the steps, slots and local index its operation reads. Most table-driven tests build a new
// manager for each case, because the recorded messages and events add up over a manager's life.
// The later tests run on the profile fixture instead, as their operations read the profile record,
// the career or the engine.
class NetworkRace : public Fixture {};

// RacePlaying's steps as the session sets them: 1 on entry, 2 once everyone's countdown
// event is set.
constexpr int kFirstStep = 1;
constexpr int kAllSetStep = 2;

} // namespace

TEST_F(NetworkRace, WaitingForPlayersMarksTheLocalPeerOncePerRace)
{
    // Despite its name this state is not where the wait is answered: the call returns false and
    // marks nothing until RacePlaying.
    m_manager.SetState(Network::NS_RaceWaitingForPlayers);
    EXPECT_FALSE(m_manager.Network_RacingWaitingForPlayers());
    EXPECT_TRUE(m_manager.readyEvents.empty()) << "only while the race plays";

    m_manager.SetState(Network::NS_RacePlaying);
    ASSERT_EQ(m_manager.GetStep(), 0);
    // Entering the state leaves the step at 0 here, so the test sets the value the session would.
    m_manager.SetStep(kFirstStep);
    // The call is a poll, repeated while the others load; five polls must still leave a single
    // ready event.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(m_manager.Network_RacingWaitingForPlayers()) << i;
    ASSERT_EQ(m_manager.readyEvents.size(), 1u);
    EXPECT_EQ(m_manager.readyEvents[0], Network::NRE_RacingCountDown);
    // The first poll moves the step off 1, which keeps later polls from marking the peer again. It
    // must not land on 2 either, since that value would let the countdown start before the others
    // are set.
    EXPECT_NE(m_manager.GetStep(), kFirstStep);
    EXPECT_NE(m_manager.GetStep(), kAllSetStep);

    // every peer is set: the countdown may run; nothing more is marked
    m_manager.SetStep(kAllSetStep);
    EXPECT_TRUE(m_manager.Network_RacingWaitingForPlayers());
    EXPECT_TRUE(m_manager.Network_RacingWaitingForPlayers());
    EXPECT_EQ(m_manager.readyEvents.size(), 1u);
}

TEST_F(NetworkRace, FinishHandsTheSessionItsResultOnlyWhileRacing)
{
    struct Case {
        int iState;
        bool bForced;
        int iExpectedCode;
    };
    // A finish while racing gives 29, or 30 when forced. In the other states the code stays 0,
    // even for a forced finish.
    const Case cases[] = {
        {Network::NS_RacePlaying, false, 29}, {Network::NS_RacePlaying, true, 30},
        {Network::NS_RaceWaitingForPlayers, false, 0}, {Network::NS_RaceFinished, false, 0},
        {Network::NS_InLobby, true, 0},
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.SetState(c.iState);
        Core::LogCapture log;
        manager.Network_RacingFinished(c.bForced);
        EXPECT_EQ(manager.pLobby->GetResultCode(), c.iExpectedCode) << NetworkStateName(c.iState);
        // Finishing hands over a result but does not change the state itself.
        EXPECT_EQ(manager.GetState(), c.iState);
        // The log line is written in every state tried, including those where no result is handed
        // over; the results callback below differs in this.
        EXPECT_TRUE(log.Contains("[*** Network ***] QorNetworkManager::Network_RacingFinished"))
            << NetworkStateName(c.iState);
    }
}

TEST_F(NetworkRace, ResultsSeenOnlyAfterTheFinish)
{
    struct Case {
        int iState;
        bool bActs;
        int iExpectedCode;
    };
    // Both acting states log and mark the ending event, but only RaceFinished hands over a code,
    // 31. In RaceGameResults the code stays 0, so the two effects are checked separately.
    const Case cases[] = {
        {Network::NS_RaceFinished, true, 31},    {Network::NS_RaceGameResults, true, 0},
        {Network::NS_RacePlaying, false, 0},     {Network::NS_InLobby, false, 0},
        {Network::NS_RaceWaitingForPlayers, false, 0},
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.SetState(c.iState);
        Core::LogCapture log;
        // Invoked through the callback table, the way a menu callback is reached, rather than by a
        // direct call.
        manager.GetTableEntry(QNM::CB_RacingResults)->Invoke(); // entry 16 is the same operation
        const char* pName = NetworkStateName(c.iState);
        EXPECT_EQ(manager.pLobby->GetResultCode(), c.iExpectedCode) << pName;
        EXPECT_EQ(log.Contains("CBNetwork_RacingResults"), c.bActs) << pName << ": no line outside its states";
        EXPECT_EQ(manager.readyEvents, c.bActs ? std::vector<int>{Network::NRE_RacingEnding} : std::vector<int>{})
            << pName;
    }
}

TEST_F(NetworkRace, CarStateGoesToEveryoneOnlyForARacingLocalSlot)
{
    struct Case {
        const char* pName;
        int iLocal;
        bool bSpectator;
        bool bSent;
    };
    // Only slot 2 is ever placed. Local index 6 therefore names a free slot and -1 no slot, and
    // both must send nothing without failing.
    const Case cases[] = {
        {"racer", 2, false, true}, {"spectator", 2, true, false}, {"no local slot", -1, false, false},
        {"local slot free", 6, false, false},
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.Place(2, c.bSpectator);
        manager.iLocal = c.iLocal;
        manager.SetState(Network::NS_RacePlaying);
        manager.SendVehicleStates();
        ASSERT_EQ(manager.pRpc->sent.size(), c.bSent ? 1u : 0u) << c.pName;
        if (c.bSent) {
            EXPECT_EQ(manager.pRpc->sent[0].sWhat, "VehicleState");
            // The message carries the local slot's number, which tells receivers whose car it
            // describes.
            EXPECT_EQ(manager.pRpc->sent[0].a, 2);
            EXPECT_TRUE(IsEveryone(manager.pRpc->sent[0].target));
        }
    }
}

TEST_F(NetworkRace, RaceMessagesGoToEveryoneInEveryState)
{
    // No slot is placed and no local index set: unlike the car state, these messages depend on
    // neither the state nor the local slot.
    for (int iState : {Network::NS_None, Network::NS_RacePlaying, Network::NS_RaceGameResults}) {
        TestManager manager;
        manager.SetState(iState);
        manager.Network_RaceRPC_CheckPoint_Send(3, 1, 7, 2, 65432);
        manager.Network_RaceRPC_PenaltyTime_Send(2, 5000);
        manager.Network_RaceRPC_RaceFinished_Send(2, 227416);
        manager.Network_RaceRPC_BreakableForce_Send(2, 9, 1250.5f);
        const auto& sent = manager.pRpc->sent;
        ASSERT_EQ(sent.size(), 4u) << NetworkStateName(iState);
        for (const Sent& s : sent)
            EXPECT_TRUE(IsEveryone(s.target)) << s.sWhat;
        EXPECT_EQ(sent[0].sWhat, "CheckPoint");
        // The five arguments all differ, so a swapped pair would show in the comparison.
        EXPECT_EQ((std::vector<int>{sent[0].a, sent[0].b, sent[0].c, sent[0].d, sent[0].e}),
                  (std::vector<int>{3, 1, 7, 2, 65432}));
        EXPECT_EQ(sent[1].sWhat, "PenaltyTime");
        EXPECT_EQ(sent[1].b, 5000);
        EXPECT_EQ(sent[2].sWhat, "RaceFinished");
        EXPECT_EQ(sent[2].b, 227416);
        EXPECT_EQ(sent[3].sWhat, "BreakableForce");
        EXPECT_EQ(sent[3].b, 9);
        EXPECT_FLOAT_EQ(sent[3].f, 1250.5f);
    }
}

TEST_F(NetworkRace, SpectatorTellsWhomItWatches)
{
    struct Case {
        const char* pName;
        int iState;
        bool bLocalSpectator;
        int iNew;
        int iPrevious;
        std::vector<std::pair<int, int>> expected; // (slot told, watched)
    };
    // In the first case the watcher goes from slot 1 to slot 3: slot 1 is told 0 first, then slot
    // 3 is told 1. A previous target of -1 leaves only the second message. Slots 6 and 7 are never
    // placed, so that case sends nothing although state and role allow it.
    const Case cases[] = {
        {"switch", Network::NS_RacePlaying, true, 3, 1, {{1, 0}, {3, 1}}},
        {"first target", Network::NS_RacePlaying, true, 3, -1, {{3, 1}}},
        {"on the start line", Network::NS_RaceWaitingForPlayers, true, 1, 3, {{3, 0}, {1, 1}}},
        {"a racer never tells", Network::NS_RacePlaying, false, 3, 1, {}},
        {"after the race", Network::NS_RaceFinished, true, 3, 1, {}},
        {"in the lobby", Network::NS_InLobby, true, 3, 1, {}},
        {"free slots are not told", Network::NS_RacePlaying, true, 6, 7, {}},
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.Place(0, c.bLocalSpectator);
        manager.Place(1);
        manager.Place(3);
        manager.iLocal = 0;
        manager.SetState(c.iState);
        manager.Network_RaceRPC_SpectatorTarget_Send(c.iNew, c.iPrevious);
        const auto& sent = manager.pRpc->sent;
        // Stops the test on a wrong count, since the loop below indexes expected by the position
        // in sent.
        ASSERT_EQ(sent.size(), c.expected.size()) << c.pName;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].sWhat, "SpectatorTarget") << c.pName;
            // Each message is addressed to the one peer concerned, by its guid, and not to
            // everyone as the race messages are.
            EXPECT_EQ(sent[i].target.rakNetGuid, TestManager::Guid(c.expected[i].first)) << c.pName;
            EXPECT_EQ(sent[i].a, c.expected[i].second) << c.pName;
        }
    }
}

TEST_F(NetworkRace, LevelReadyMovesOnOnlyWhileTheRaceLoads)
{
    for (int iState : {Network::NS_InLobby, Network::NS_RaceWaitingForPlayers, Network::NS_RacePlaying}) {
        TestManager manager;
        manager.SetState(iState);
        // Cleared first, so a success callback found afterwards could only come from OnLevelReady.
        manager.SetCallbacks(nullptr, nullptr);
        // Returns 0 whether or not it acts, so the result does not tell a caller if the state
        // moved on.
        EXPECT_EQ(manager.OnLevelReady(), 0);
        EXPECT_EQ(manager.GetState(), iState) << NetworkStateName(iState);
        EXPECT_EQ(manager.GetSuccessCallback().Get(), nullptr);
    }
    // From RaceLoading the state advances to the wait and the countdown entry becomes the success
    // callback.
    m_manager.SetState(Network::NS_RaceLoading);
    EXPECT_EQ(m_manager.OnLevelReady(), 0);
    EXPECT_EQ(m_manager.GetState(), Network::NS_RaceWaitingForPlayers);
    EXPECT_TRUE(SuccessIs(QNM::CB_RacingCountdown_Start));
    EXPECT_TRUE(FailureIs(-1));
}

// ---- What the local slot takes from the profile and the career ----------------------------------

class NetworkLocalPlayer : public ProfileTest::Fixture {};

TEST_F(NetworkLocalPlayer, CountryIsWorldWithoutACareerDriver)
{
    TestManager manager;
    ASSERT_EQ(g_pQorCareerManager, nullptr);
    EXPECT_EQ(manager.GetLocalCountry(), 79) << "no career manager";

    ProfileTest::RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // Constructing the career manager registers it in g_pQorCareerManager, which is how
    // GetLocalCountry finds it without being handed it.
    QorCareerManager career;
    ASSERT_EQ(g_pQorCareerManager, &career);
    struct Case {
        uint8_t uNationality;
        uint8_t uExpected;
    };
    // 255 is the only value replaced, by 79. 0 passes through unchanged, so it counts as a country
    // and not as unset.
    for (const Case& c : {Case{255, 79}, Case{12, 12}, Case{0, 0}, Case{79, 79}}) {
        pProfile->GetRecord().m_Career.m_PlayerInfo.m_uNationality = c.uNationality;
        EXPECT_EQ(manager.GetLocalCountry(), c.uExpected) << int(c.uNationality);
    }
}

TEST_F(NetworkLocalPlayer, SlotSelectionIsTheProfilesCurrentSetupInBothEntries)
{
    ProfileTest::RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    QorCarSetup setup;
    setup.m_uTyreType = 2;
    // The levels run 0 to 8 and start again at 0, so a shifted or truncated copy would not match.
    for (size_t i = 0; i < setup.m_auLevels.size(); ++i)
        setup.m_auLevels[i] = static_cast<uint8_t>(i % 9);
    pProfile->GetRecord().m_CurrentSetup = setup;
    TestManager manager;
    manager.FillSlotSelection(3);
    // The tyre type comes first, then the fifteen levels: byte 1 is level 0, byte 9 is level 8
    // with value 8, and byte 10 is level 9, wrapped to 0.
    const uint8_t aExpected[16] = {2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5};
    for (bool bRace : {false, true}) {
        const uint8_t* pBlock = manager.GetSetupBlock(3, bRace);
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(pBlock, pBlock + 16), std::vector<uint8_t>(aExpected, aExpected + 16)) << bRace;
        const Network::NetworkSlot& slot = bRace ? manager.GetRaceSlot(3) : manager.GetLobbySlot(3);
        // The slot points at the manager's own block instead of holding a copy, so the block must
        // live as long as the slot uses it.
        EXPECT_EQ(slot.pSetup, pBlock);
        EXPECT_EQ(slot.uSetupSize, 16u);
    }
    // the other slots keep their blocks
    EXPECT_EQ(manager.GetSetupBlock(2, false)[0], 0);
    // Slots run from 0 to 7; index 8 is ignored when filling and gives a null block when read.
    manager.FillSlotSelection(8); // outside the slots: nothing
    EXPECT_EQ(manager.GetSetupBlock(8, false), nullptr);
}

TEST_F(NetworkLocalPlayer, AStageFromTheHostChangesNothingWithoutTheLobbyMenu)
{
    // the stored setup is taken only while the lobby menu exists (it shows the setup and
    // announces the slot); the lobby's own tests take it with the menu there
    ProfileTest::RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    QorRaceManager* pRaces = MakeRaceManager();
    ASSERT_NE(pRaces, nullptr);
    QorSaveRecord& record = pProfile->GetRecord();
    // The stored setup differs from the current one in both tyre type and first level, so taking
    // it by mistake could not go unnoticed.
    QorCarSetup gravel = QorCarSetup::Neutral(1);
    gravel.m_auLevels[0] = 7;
    record.m_aTyreSetups[1] = gravel;
    record.m_CurrentSetup = QorCarSetup::Neutral(0);
    TestManager manager;
    // The test's precondition: a lobby menu left over from elsewhere would allow the setup to be
    // taken.
    ASSERT_EQ(QorLobby::s_pInstance, nullptr);
    // Goes through every rally, as the selected stage could decide which stored setup is looked
    // up.
    for (uint32_t i = 0; i < pRaces->GetRallyCount(); ++i) {
        pRaces->SetRaceSelection(static_cast<int>(i), 0, 0, 0);
        manager.ApplyTrackCarSetup();
        EXPECT_TRUE(record.m_CurrentSetup == QorCarSetup::Neutral(0)) << "rally " << i;
    }
    // Checked once after the loop, since the one manager collects messages over all rallies.
    EXPECT_TRUE(manager.pRpc->sent.empty());
}

TEST_F(NetworkLocalPlayer, OnlyTheReturnEntryGoesBackToTheFrontEnd)
{
    // Counts the calls to ReturnMain in place of the real return, so the test can tell which
    // entries ask for it.
    class CountingEngine : public ProfileTest::RecordingEngine {
    public:
        int ReturnMain() override
        {
            ++iReturns;
            return 0;
        }
        int iReturns = 0;
    };
    CountingEngine engine;
    TestManager manager;
    for (int iEntry : {QNM::CB_LobbyRoom_Back, QNM::CB_RacingCountdown_Start, QNM::CB_EveryOneReady_Done}) {
        manager.GetTableEntry(iEntry)->Invoke();
        // Checked after each entry, so a failure names the one that went back.
        EXPECT_EQ(engine.iReturns, 0) << iEntry;
    }
    manager.GetTableEntry(QNM::CB_ReturnMain)->Invoke();
    EXPECT_EQ(engine.iReturns, 1);
}
