// A car's race statistics: checkpoints validated in order, laps counted on start-line
// crossings, the finish on a circuit and at an end line, penalties and total time, the
// wrong-way test, the distance left to race, and what the listeners and the network hear.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

// Every event a car's listeners hear from its statistics, with the checkpoint records.
class EventLog : public Va2VehicleListener {
public:
    // Every kind goes into m_kinds in the order heard, while the data is split between two other
    // lists, so an index into m_kinds does not fit either of them. The checkpoint record is
    // copied, which lets a test read it after the callback has returned. For other kinds the raw
    // pointer is kept and never followed.
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override
    {
        m_kinds.push_back(event.iKind);
        if (event.iKind == VA2_VEHICLE_EVENT_CHECKPOINT)
            m_checkPoints.push_back(*static_cast<const Va2VehicleRaceStats::CheckPointEvent*>(pData));
        else
            m_data.push_back(pData);
    }
    int Count(int iKind) const
    {
        int n = 0;
        for (int k : m_kinds)
            n += k == iKind ? 1 : 0;
        return n;
    }
    std::vector<int> m_kinds;
    std::vector<void*> m_data;
    std::vector<Va2VehicleRaceStats::CheckPointEvent> m_checkPoints;
};

// A race car: its vehicle and its statistics, reset as the race resets them (every
// checkpoint of the previous lap counted, so the first forward crossing starts lap 1).
class Va2VehicleRaceStatsTest : public ::testing::Test {
protected:
    // The vehicle is added before the statistics are initialised, because PostObjectInit looks for
    // it on the same actor and fails without it, as MissingVehicleFailsInitialisation shows.
    void SetUp() override
    {
        m_pVehicle = QorTest::AddComponent<Va2Vehicle>(*m_car);
        m_pStats = QorTest::AddComponent<Va2VehicleRaceStats>(*m_car);
        GameServices::CreationDesc desc;
        ASSERT_EQ(m_pStats->PostObjectInit(desc), 0);
        ASSERT_EQ(m_pStats->GetVehicle(), m_pVehicle);
        EXPECT_TRUE(m_pStats->IsCallbackRegistered(GameServices::CALLBACK_MANAGE)) << "it follows the car every frame";
        // Walks the event kinds as consecutive integers from RACE_FINISHED to LAP_LINE. A kind
        // numbered outside that range would not reach the log.
        for (int iKind = VA2_VEHICLE_EVENT_RACE_FINISHED; iKind <= VA2_VEHICLE_EVENT_LAP_LINE; ++iKind)
            m_pVehicle->AddListener(iKind, &m_events);
    }

    void ResetForRace(int iLaps, int iCheckPoints)
    {
        // Must come first: Reset zeroes the validated count and puts the running time at -1, so it
        // would undo the values set below.
        m_pStats->Reset();
        m_pStats->m_iLapCount = iLaps;
        m_pStats->m_iCheckPointCount = iCheckPoints;
        // A forward crossing counts only when every checkpoint has been validated. Left at 0 with
        // checkpoints declared, the first crossing would not start lap 1.
        m_pStats->m_iNbCheckPointValidated = iCheckPoints;
        m_pStats->m_iRunningTime = 0; // the race clock runs
    }

    // One lap driven forward: the start line at t, then every checkpoint 1 s apart.
    void DriveLap(int iStartTime)
    {
        // With two checkpoints, DriveLap(0) crosses the line at 0 and the checkpoints at 1000 and
        // 2000 ms. The lap stays open: its time is stored only by the next forward crossing or by
        // an end line.
        m_pStats->CrossStartLine(false, iStartTime);
        for (int i = 0; i < m_pStats->m_iCheckPointCount; ++i)
            m_pStats->CrossCheckPoint(i, iStartTime + 1000 * (i + 1));
    }

    // Declared before the car so that it is built first and destroyed last, which keeps it in
    // place for the actor's whole life.
    QorTest::EditModeScope m_editMode;
    QorTest::ActorScope m_car{"Car"};
    Va2Vehicle* m_pVehicle = nullptr;
    Va2VehicleRaceStats* m_pStats = nullptr;
    // The vehicle is given the address of this member. Tests empty it by assigning a fresh
    // EventLog, which leaves the address and so the registration unchanged.
    EventLog m_events;
};

// Takes the place of the engine's network manager and stores each message as a (slot, time) pair
// instead of sending it. m_bActive lets a test open and close the session between calls.
class NetworkRecorder : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return m_bActive; }
    void Network_RaceRPC_RaceFinished_Send(int iSlot, int iTime) override { m_finished.push_back({iSlot, iTime}); }
    void Network_RaceRPC_PenaltyTime_Send(int iSlot, int iPenalty) override { m_penalties.push_back({iSlot, iPenalty}); }
    bool m_bActive = true;
    std::vector<std::pair<int, int>> m_finished;
    std::vector<std::pair<int, int>> m_penalties;
};

// A racing line whose lap length the test chooses.
class MeasuredMultiPath : public Va2MultiPath {
public:
    using Va2MultiPath::Va2MultiPath;
    // Sets the length directly, so the line needs no sections.
    // RemainingDistanceCountsTheLapsNotYetDriven also relies on their absence when it expects the
    // distance left to drop to 0.
    void SetLapLength(float f) { m_fLapLength = f; }
};

// A race on the racing line the test gives it.
class RaceOnLine : public Va2Race {
public:
    using Va2Race::Va2Race;
    // Used after Start, which runs without a race path here; the line is then put in by hand.
    void SetLine(Va2MultiPath* pLine) { m_pMultiPath = pLine; }
};

} // namespace

TEST_F(Va2VehicleRaceStatsTest, MissingVehicleFailsInitialisation)
{
    QorTest::ActorScope bare("Bare");
    auto* pStats = QorTest::AddComponent<Va2VehicleRaceStats>(*bare);
    GameServices::CreationDesc desc;
    // Captures the log before the call so that the one expected error is counted.
    Core::LogCapture log;
    EXPECT_EQ(pStats->PostObjectInit(desc), 0x10000);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 1u);
}

TEST_F(Va2VehicleRaceStatsTest, CheckPointsAreValidatedOnlyInOrder)
{
    ResetForRace(2, 3);
    m_pStats->CrossStartLine(false, 500); // lap 1 begins at 0.5 s
    // None of the three checkpoints is validated at this point, so the crossing must neither raise
    // the lap nor move the lap start.
    m_pStats->CrossStartLine(false, 10000); // no checkpoint yet: not a lap
    ASSERT_EQ(m_pStats->m_iCurrentLap, 1);
    // Still 0 although lap 1 began at 500: the crossing that starts the first lap does not set the
    // lap start.
    ASSERT_EQ(m_pStats->m_iLapStart, 0);
    // Drops the events of the two crossings, so that the empty list checked below speaks for the
    // skipped checkpoint alone.
    m_events = EventLog();

    {
        Core::LogCapture log;
        // A checkpoint is accepted only when its index equals the number already validated. Index
        // 1 against a count of 0 stores nothing and raises no event; it leaves just an info line
        // on channel 2.
        m_pStats->CrossCheckPoint(1, 2000);
        EXPECT_EQ(m_pStats->m_iNbCheckPointValidated, 0);
        EXPECT_EQ(m_pStats->m_aiCheckPointSplits[1], 0);
        EXPECT_TRUE(m_events.m_kinds.empty());
        ASSERT_EQ(log.Count(), 1u);
        const Core::LogRecord record = log.Records()[0];
        EXPECT_EQ(record.iLevel, Core::LOG_INFO);
        EXPECT_EQ(record.iChannel, 2);
        EXPECT_TRUE(log.Contains("Va2VehicleRaceStats::CrossCheckPoint :  _Cross = 1 / m_iNbCheckPointValidated = 0"));
    }

    // Moved off zero by hand so that splits and absolute times differ. A split is measured from
    // the lap start: 3000 - 700 = 2300 and 4200 - 700 = 3500, while the lap record keeps 3000 and
    // 4200.
    m_pStats->m_iLapStart = 700;
    m_pStats->CrossCheckPoint(0, 3000);
    m_pStats->CrossCheckPoint(0, 3500); // already validated: ignored
    m_pStats->CrossCheckPoint(1, 4200);
    EXPECT_EQ(m_pStats->m_iNbCheckPointValidated, 2);
    EXPECT_EQ(m_pStats->m_aiCheckPointSplits[0], 2300);
    EXPECT_EQ(m_pStats->m_aiCheckPointSplits[1], 3500);
    // A circuit files the absolute times under the current lap.
    EXPECT_EQ(m_pStats->m_aLapRecords[0].m_aiCheckPointTimes[0], 3000);
    EXPECT_EQ(m_pStats->m_aLapRecords[0].m_aiCheckPointTimes[1], 4200);
    // Two events for three crossings: the repeated crossing of checkpoint 0 is not reported
    // either.
    ASSERT_EQ(m_events.m_checkPoints.size(), 2u);
    EXPECT_EQ(m_events.m_checkPoints[1].pVehicle, m_pVehicle);
    EXPECT_EQ(m_events.m_checkPoints[1].iCheckPoint, 1);
    EXPECT_EQ(m_events.m_checkPoints[1].iSplitTime, 3500);
}

TEST_F(Va2VehicleRaceStatsTest, CheckPointTimesOfAPointToPointStageGoToTheFirstRecord)
{
    // A lap count of 0 marks a point-to-point stage.
    ResetForRace(0, 2);
    m_pStats->CrossStartLine(false, 0);
    // Forced to 3 to tell the two filing rules apart: a circuit would file the time in record 2, a
    // point-to-point stage uses record 0 whatever the lap.
    m_pStats->m_iCurrentLap = 3;
    m_pStats->CrossCheckPoint(0, 1234);
    EXPECT_EQ(m_pStats->m_aLapRecords[0].m_aiCheckPointTimes[0], 1234);
    EXPECT_EQ(m_pStats->m_aLapRecords[2].m_aiCheckPointTimes[0], 0);
}

TEST_F(Va2VehicleRaceStatsTest, ReverseCrossingThenForwardCountsNoExtraLap)
{
    // Runs the same crossings with 0 laps, a point-to-point stage, and with 3, a circuit, since
    // both must undo a reverse crossing in the same way.
    for (const int iLaps : {0, 3}) {
        ResetForRace(iLaps, 2);
        DriveLap(0);
        ASSERT_EQ(m_pStats->m_iLapsCounted, 1);
        // Takes the count from 1 back to 0 and marks both checkpoints as validated. The forward
        // crossing that follows then counts, returning to 1, but as the same lap: the current lap
        // stays 1 and no lap time is stored.
        m_pStats->CrossStartLine(true, 5000);
        EXPECT_EQ(m_pStats->m_iLapsCounted, 0) << iLaps << " laps";
        EXPECT_EQ(m_pStats->m_iNbCheckPointValidated, 2) << "every checkpoint counts again";
        m_pStats->CrossStartLine(false, 6000);
        EXPECT_EQ(m_pStats->m_iLapsCounted, 1) << iLaps << " laps";
        EXPECT_EQ(m_pStats->m_iCurrentLap, 1) << iLaps << " laps";
        EXPECT_EQ(m_pStats->m_iLastLapIndex, -1) << "no lap time was stored";
        EXPECT_TRUE(m_pStats->m_viLapTimes.empty());

        // Backing over the line just after starting, then driving on, still starts lap 1.
        ResetForRace(iLaps, 2);
        m_pStats->CrossStartLine(false, 0);
        // No checkpoint has been validated yet in this case. The reverse crossing has to restore
        // the count to 2, or the crossing at 1000 would be refused and the car would be left
        // without a lap.
        m_pStats->CrossStartLine(true, 500);
        EXPECT_EQ(m_pStats->m_iNbCheckPointValidated, 2) << iLaps << " laps";
        m_pStats->CrossStartLine(false, 1000);
        EXPECT_EQ(m_pStats->m_iLapsCounted, 1) << iLaps << " laps";
        EXPECT_EQ(m_pStats->m_iNbCheckPointValidated, 0) << iLaps << " laps";
        EXPECT_EQ(m_pStats->m_iCurrentLap, 1) << iLaps << " laps";
    }
}

TEST_F(Va2VehicleRaceStatsTest, CircuitOfThreeLapsFinishesOnTheFourthCrossing)
{
    ResetForRace(3, 2);
    // The first crossing only starts lap 1, so three laps take four crossings. Lap times are the
    // differences between neighbours: 60000 - 0 = 60000, 121500 - 60000 = 61500 and 179000 -
    // 121500 = 57500.
    const int aiCrossings[] = {0, 60000, 121500, 179000};
    for (int i = 0; i < 3; ++i) {
        DriveLap(aiCrossings[i]);
        EXPECT_FALSE(m_pStats->IsFinished()) << "crossing " << i + 1;
    }
    EXPECT_EQ(m_events.Count(VA2_VEHICLE_EVENT_RACE_FINISHED), 0);
    m_pStats->CrossStartLine(false, aiCrossings[3]);
    EXPECT_TRUE(m_pStats->IsFinished());
    EXPECT_FALSE(m_pStats->m_bAbandoned);
    EXPECT_EQ(m_pStats->m_iRunningTime, 179000);
    // The finishing crossing raises the laps counted to 4 but leaves the current lap at 3, the
    // last one raced.
    EXPECT_EQ(m_pStats->m_iCurrentLap, 3);
    EXPECT_EQ(m_pStats->m_iLastLapIndex, 2);
    const int aiLapTimes[] = {60000, 61500, 57500};
    for (int i = 0; i < 3; ++i) {
        // The same time is kept in three places, the lap record, the fixed table and the growing
        // list, and they must agree.
        EXPECT_EQ(m_pStats->m_aLapRecords[i].m_iLapTime, aiLapTimes[i]) << "lap " << i;
        EXPECT_EQ(m_pStats->m_aiLapTimes[i], aiLapTimes[i]) << "lap " << i;
    }
    EXPECT_EQ(m_pStats->m_viLapTimes, std::vector<int>(std::begin(aiLapTimes), std::end(aiLapTimes)));
    // Each of the four crossings reports the line, but only three of them close a lap and record a
    // time.
    EXPECT_EQ(m_events.Count(VA2_VEHICLE_EVENT_LAP_LINE), 4);
    EXPECT_EQ(m_events.Count(VA2_VEHICLE_EVENT_TIME_RECORDED), 3);
    EXPECT_EQ(m_events.Count(VA2_VEHICLE_EVENT_RACE_FINISHED), 1);
    EXPECT_EQ(m_events.m_kinds.back(), VA2_VEHICLE_EVENT_RACE_FINISHED) << "the finish comes after the lap time";

    // A crossing after the finish is only reported.
    m_events = EventLog();
    m_pStats->CrossStartLine(false, 200000);
    // After the finish a different event is sent in place of the lap line event, and neither the
    // finishing time nor the lap count moves.
    EXPECT_EQ(m_events.m_kinds, std::vector<int>{VA2_VEHICLE_EVENT_FINISH_CROSSED_AGAIN});
    EXPECT_EQ(m_pStats->m_iRunningTime, 179000);
    EXPECT_EQ(m_pStats->m_iLapsCounted, 4);
}

TEST_F(Va2VehicleRaceStatsTest, ASecondLapOfAPointToPointStageKeepsItsTimeInTheFirstSlot)
{
    // One checkpoint is enough to make the second crossing count: it is validated at 1000, and the
    // crossing at 40000 closes a lap of 40000 ms.
    ResetForRace(0, 1);
    DriveLap(0);
    DriveLap(40000);
    EXPECT_EQ(m_pStats->m_iLastLapIndex, 0);
    EXPECT_EQ(m_pStats->m_aiLapTimes[0], 40000);
    // The crossing that closes a lap also becomes the start of the next one.
    EXPECT_EQ(m_pStats->m_iLapStart, 40000);
    EXPECT_EQ(m_pStats->m_viLapTimes, std::vector<int>{40000});
    EXPECT_FALSE(m_pStats->IsFinished()) << "only an end line finishes a point-to-point stage";
}

TEST_F(Va2VehicleRaceStatsTest, EndLineFinishesAndASkippedCheckPointAbandons)
{
    struct Case {
        int iValidated; // checkpoints validated before the end line
        int iEndId;
        bool bAbandoned;
    };
    // The car is abandoned when the number of validated checkpoints falls short of the end line's
    // id. With id 3, three validated checkpoints finish the stage normally, while two or none
    // abandon it.
    const Case cases[] = {{3, 3, false}, {2, 3, true}, {0, 3, true}};
    for (const Case& c : cases) {
        ResetForRace(0, 3);
        m_pStats->CrossStartLine(false, 2000);
        for (int i = 0; i < c.iValidated; ++i)
            m_pStats->CrossCheckPoint(i, 3000 + i);
        // Emptied after the checkpoints, so that the finish is counted for this row only.
        m_events = EventLog();
        m_pStats->CrossEndLine(c.iEndId, 95000);
        EXPECT_TRUE(m_pStats->IsFinished()) << c.iValidated;
        EXPECT_EQ(m_pStats->m_bAbandoned, c.bAbandoned) << c.iValidated;
        // An abandoned car also gets the time of its end line crossing as running time.
        EXPECT_EQ(m_pStats->m_iRunningTime, 95000) << c.iValidated;
        EXPECT_EQ(m_events.Count(VA2_VEHICLE_EVENT_RACE_FINISHED), 1) << c.iValidated;
        // A second end line changes nothing.
        m_pStats->CrossEndLine(c.iEndId, 99000);
        EXPECT_EQ(m_pStats->m_iRunningTime, 95000);
        EXPECT_EQ(m_events.Count(VA2_VEHICLE_EVENT_RACE_FINISHED), 1);
    }
    // A full lap to the end line counts it and keeps its time in the first split.
    ResetForRace(0, 3);
    DriveLap(2000);
    // DriveLap leaves the lap start at 0 on a first lap, so it is set by hand. The end line then
    // stores 95000 - 2000 = 93000 in split 0, over the split of checkpoint 0.
    m_pStats->m_iLapStart = 2000;
    m_pStats->CrossEndLine(3, 95000);
    EXPECT_EQ(m_pStats->m_iLapsCounted, 2);
    EXPECT_EQ(m_pStats->m_aiCheckPointSplits[0], 93000);
}

TEST_F(Va2VehicleRaceStatsTest, EndLineOfACircuitStoresTheLastLapTime)
{
    ResetForRace(2, 1);
    // The second DriveLap crosses the line at 50000, which closes the first lap in slot 0 and
    // leaves the second open, with its checkpoint validated.
    DriveLap(0);
    DriveLap(50000);
    EXPECT_EQ(m_pStats->m_iLastLapIndex, 0);
    // The end line closes the open lap as a start-line crossing would: 98000 - 50000 = 48000 goes
    // into slot 1, and the lap start moves to 98000.
    m_pStats->CrossEndLine(1, 98000);
    EXPECT_TRUE(m_pStats->IsFinished());
    EXPECT_FALSE(m_pStats->m_bAbandoned);
    EXPECT_EQ(m_pStats->m_iLastLapIndex, 1);
    EXPECT_EQ(m_pStats->m_aiLapTimes[1], 48000);
    EXPECT_EQ(m_pStats->m_iLapStart, 98000);
}

TEST_F(Va2VehicleRaceStatsTest, TotalTimeIsRunningTimePlusPenaltyOnlyForAPositiveTime)
{
    struct Case {
        int iRunning;
        int iPenalty;
        int iTotal;
    };
    // A running time of -1 is what Reset leaves and means that no time has run. For it and for 0
    // the total is 0 and the penalty is dropped; from 1 ms on the penalty is added, giving 5001.
    const Case cases[] = {{-1, 5000, 0}, {0, 5000, 0}, {1, 5000, 5001}, {90000, 0, 90000}, {90000, 10000, 100000}};
    for (const Case& c : cases) {
        m_pStats->m_iRunningTime = c.iRunning;
        m_pStats->m_iPenalty = c.iPenalty;
        EXPECT_EQ(m_pStats->GetTotalTime(), c.iTotal) << c.iRunning << " + " << c.iPenalty;
    }
}

TEST_F(Va2VehicleRaceStatsTest, PenaltyReplacesAndIsIgnoredAfterTheFinish)
{
    // Without checkpoints, an end line with id 0 finishes the race at once.
    ResetForRace(0, 0);
    m_pStats->SetPenaltyTime(5000, false);
    // The later penalty takes the place of the earlier one: 3000 remains, not 8000.
    m_pStats->SetPenaltyTime(3000, false);
    EXPECT_EQ(m_pStats->m_iPenalty, 3000);
    m_pStats->CrossEndLine(0, 60000);
    ASSERT_TRUE(m_pStats->IsFinished());
    // Refused because the car has finished, so the total stays at 60000 + 3000 = 63000.
    m_pStats->SetPenaltyTime(10000, false);
    EXPECT_EQ(m_pStats->m_iPenalty, 3000);
    EXPECT_EQ(m_pStats->GetTotalTime(), 63000);
}

TEST_F(Va2VehicleRaceStatsTest, OnlyCarsDrivenHereSendTheirFinishToTheSession)
{
    QMUGameEngine engine;
    auto pNetwork = std::make_unique<NetworkRecorder>();
    // Taken before the move, since the engine owns the recorder afterwards. The pointer is good
    // for as long as the engine keeps that manager.
    NetworkRecorder* pRecorder = pNetwork.get();
    engine.SetNetworkManager(std::move(pNetwork));
    struct Case {
        bool bSession;
        int iControl;
        bool bSend;
        bool bSent;
    };
    // A finish is sent only when the session is active, the caller asks for it and the car is
    // driven by a human or the AI here. Each of the last three rows breaks one of these
    // conditions.
    const Case cases[] = {
        {true, Va2ControlKind::Human, true, true},     {true, Va2ControlKind::AI, true, true},
        {true, Va2ControlKind::Network, true, false},  {true, Va2ControlKind::Human, false, false},
        {false, Va2ControlKind::Human, true, false},
    };
    for (const Case& c : cases) {
        pRecorder->m_bActive = c.bSession;
        pRecorder->m_finished.clear();
        m_pVehicle->SetControl(Va2ControlKind::FromIndex(c.iControl));
        m_pVehicle->m_iNetworkIndex = 5; // the session's slot of the car
        // NotifyFinished is called directly, without a line crossing, so the times are set by
        // hand. What goes out is the total with the penalty, 70000 + 2000 = 72000, under the car's
        // network slot.
        m_pStats->m_iRunningTime = 70000;
        m_pStats->m_iPenalty = 2000;
        m_events = EventLog();
        m_pStats->NotifyFinished(c.bSend);
        const std::vector<std::pair<int, int>> expected =
            c.bSent ? std::vector<std::pair<int, int>>{{5, 72000}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(pRecorder->m_finished, expected) << "session " << c.bSession << ", control " << c.iControl;
        EXPECT_EQ(m_events.Count(VA2_VEHICLE_EVENT_RACE_FINISHED), 1) << "the listeners hear it in every case";
    }

    // Penalties go to the session when asked, unless the car finished.
    pRecorder->m_bActive = true;
    // A finished car ignores penalties, so the statistics are reset before any is given.
    ResetForRace(0, 0);
    m_pStats->SetPenaltyTime(4000, true);
    // Changes the penalty on this machine only: the recorder must still hold just the 4000 sent
    // before.
    m_pStats->SetPenaltyTime(6000, false);
    EXPECT_EQ(pRecorder->m_penalties, (std::vector<std::pair<int, int>>{{5, 4000}}));
    pRecorder->m_bActive = false;
    m_pStats->SetPenaltyTime(7000, true);
    EXPECT_EQ(pRecorder->m_penalties.size(), 1u) << "no session, no message";
}

TEST_F(Va2VehicleRaceStatsTest, WrongWayWhenPointingAwayFromTheLineBeyondTheReverseAngle)
{
    // The car faces world +x (its forward axis is local -Y, so local Y points to -x).
    Math::Matrix34 pose;
    // With these axes a direction at angle a in the world's x-y plane is also a away from the
    // car's heading, so the table's angles can be used directly.
    pose.xAxis = {0.f, 1.f, 0.f};
    pose.yAxis = {-1.f, 0.f, 0.f};
    pose.zAxis = {0.f, 0.f, 1.f};
    m_car.Get()->SetLocalTransform(pose);
    struct Case {
        float fLineAngleDeg; // direction of the racing line from the car's heading
        float fReverseAngleDeg;
        bool bWrongWay;
    };
    // The pairs 89 and 100 against 90, and 130 and 140 against 135, lie on either side of the
    // limit. The row with 95 against 135 shows that the limit comes from m_fReverseAngle and not
    // from a fixed right angle.
    const Case cases[] = {
        {0.f, 90.f, false},   {89.f, 90.f, false}, {100.f, 90.f, true},  {180.f, 90.f, true},
        {130.f, 135.f, false}, {140.f, 135.f, true}, {180.f, 179.f, true}, {95.f, 135.f, false},
    };
    for (const Case& c : cases) {
        const float fRad = c.fLineAngleDeg * 3.14159265f / 180.f;
        m_pStats->m_projection.m_vDirection = {std::cos(fRad), std::sin(fRad), 0.f};
        m_pStats->m_fReverseAngle = c.fReverseAngleDeg * 3.14159265f / 180.f;
        // Starts from the opposite of the expected result, so a call that left the flag alone
        // would fail.
        m_pStats->m_bWrongWay = !c.bWrongWay;
        m_pStats->UpdateWrongWay();
        EXPECT_EQ(m_pStats->IsWrongWay(), c.bWrongWay) << c.fLineAngleDeg << " against " << c.fReverseAngleDeg;
    }
    // A direction a little longer than a unit still reads as straight back.
    m_pStats->m_projection.m_vDirection = {-1.0001f, 0.f, 0.f};
    // Straight back is pi, about 3.1416, just above this limit. The cosine here is -1.0001,
    // outside the range of std::acos, which would return NaN; a comparison with NaN is false and
    // would hide the wrong way.
    m_pStats->m_fReverseAngle = 3.1f;
    m_pStats->UpdateWrongWay();
    EXPECT_TRUE(m_pStats->IsWrongWay());
}

TEST_F(Va2VehicleRaceStatsTest, ManageTestsTheWayOnlyWithAValidProjection)
{
    Game::GameContext& context = QorTest::EditModeScope::Context();
    m_pStats->m_projection.SetInvalid();
    m_pStats->m_bWrongWay = false;
    m_pStats->Manage(context);
    EXPECT_FALSE(m_pStats->IsWrongWay()) << "no projection: the flag stays";
    // True while the direction follows the car's heading, so any run of the test would clear the
    // flag. That it stays true shows that Manage does nothing in edit mode.
    m_pStats->m_bWrongWay = true;
    m_pStats->m_projection.m_bValid = true;
    m_pStats->m_projection.m_vDirection = {0.f, -1.f, 0.f}; // along the car's heading
    QorTest::EditModeScope::Set(true);
    m_pStats->Manage(context);
    EXPECT_TRUE(m_pStats->IsWrongWay()) << "nothing while the level is edited";
    QorTest::EditModeScope::Set(false);
    m_pStats->Manage(context);
    EXPECT_FALSE(m_pStats->IsWrongWay());
}

TEST_F(Va2VehicleRaceStatsTest, ResetStartsTheRaceAfresh)
{
    // Two laps are driven and the remaining fields are then filled by hand, so that a value Start
    // failed to clear would show below.
    ResetForRace(3, 2);
    DriveLap(0);
    DriveLap(30000);
    m_pStats->m_iRank = 4;
    m_pStats->m_bWrongWay = true;
    m_pStats->m_fTopSpeed = 40.f;
    m_pStats->m_fSpeed = 30.f;
    m_pStats->m_iPenalty = 1000;
    m_pStats->m_bFinished = true;
    m_pStats->m_bAbandoned = true;
    m_pStats->m_projection.m_bValid = true;
    m_pStats->m_projection.m_iSegment = 4;

    Game::GameContext& context = QorTest::EditModeScope::Context();
    // Start is called twice with the same state: the first call, in edit mode, must keep it, and
    // the second must clear it.
    QorTest::EditModeScope::Set(true);
    m_pStats->Start(context);
    EXPECT_EQ(m_pStats->m_iRank, 4) << "a level being edited keeps its statistics";
    QorTest::EditModeScope::Set(false);
    m_pStats->Start(context);

    // Minus one is the resting value of the clock and of the last lap index, since 0 is a real
    // time and a real index.
    EXPECT_EQ(m_pStats->m_iRunningTime, -1);
    EXPECT_EQ(m_pStats->m_iLastLapIndex, -1);
    EXPECT_EQ(m_pStats->m_iRank, 0);
    EXPECT_FALSE(m_pStats->m_bWrongWay);
    EXPECT_EQ(m_pStats->m_iCurrentLap, 0);
    EXPECT_EQ(m_pStats->m_iLapsCounted, 0);
    EXPECT_EQ(m_pStats->m_iLapStart, 0);
    EXPECT_EQ(m_pStats->m_iNbCheckPointValidated, 0);
    EXPECT_FALSE(m_pStats->m_bFinished);
    EXPECT_FALSE(m_pStats->m_bAbandoned);
    EXPECT_EQ(m_pStats->m_aiLapTimes[0], 0);
    EXPECT_EQ(m_pStats->m_aLapRecords[0].m_iLapTime, 0);
    // Checkpoint 1 of the second lap had been filed here as 32000, so clearing must go beyond the
    // first record.
    EXPECT_EQ(m_pStats->m_aLapRecords[1].m_aiCheckPointTimes[1], 0);
    EXPECT_EQ(m_pStats->m_aiCheckPointSplits[1], 0);
    EXPECT_TRUE(m_pStats->m_viLapTimes.empty());
    EXPECT_EQ(m_pStats->m_fSpeed, 0.f);
    EXPECT_EQ(m_pStats->m_fTopSpeed, 0.f);
    EXPECT_EQ(m_pStats->m_iPenalty, 0);
    EXPECT_FALSE(m_pStats->m_projection.IsValid());
    EXPECT_EQ(m_pStats->m_projection.m_iSegment, -1);
    // The reset projection holds a huge distance, 1e38, and segment -1 rather than zeros, which
    // would look like a place at the start of the line.
    EXPECT_EQ(m_pStats->m_projection.m_fDistanceAlong, 1e38f);
}

TEST_F(Va2VehicleRaceStatsTest, RemainingDistanceCountsTheLapsNotYetDriven)
{
    QorTest::ActorScope raceActor("Race");
    QorTest::ActorScope lineActor("Line");
    auto* pRace = QorTest::AddComponent<RaceOnLine>(*raceActor);
    auto* pLine = QorTest::AddComponent<MeasuredMultiPath>(*lineActor);
    pLine->SetLapLength(2500.f);
    pRace->m_iNbLaps = 3;
    Game::GameContext& context = QorTest::EditModeScope::Context();
    // Set by hand to a known part-lap distance; no Manage call replaces it until later.
    m_pStats->m_fDistanceLeftInLap = 400.f;
    m_pStats->m_iLapsCounted = 1;
    EXPECT_FLOAT_EQ(m_pStats->GetRemainingDistance(), 400.f) << "outside a race no line is known";
    pRace->Start(context); // current even without a race path (logged)
    pRace->SetLine(pLine);
    // Three laps with one counted leave two whole laps: 2 x 2500 + 400 = 5400 m. Once all three
    // are counted, only the 400 m of the current lap remain.
    EXPECT_FLOAT_EQ(m_pStats->GetRemainingDistance(), 2.f * 2500.f + 400.f);
    m_pStats->m_iLapsCounted = 3;
    EXPECT_FLOAT_EQ(m_pStats->GetRemainingDistance(), 400.f);

    // Each frame of the race the distance left follows the line: none on a line without sections.
    m_pStats->Manage(context);
    EXPECT_FLOAT_EQ(m_pStats->m_fDistanceLeftInLap, 0.f);
    // After Stop there is no current race, so Manage has no line to measure against and must leave
    // the value alone.
    pRace->Stop(context);
    m_pStats->m_fDistanceLeftInLap = 400.f;
    m_pStats->Manage(context);
    EXPECT_FLOAT_EQ(m_pStats->m_fDistanceLeftInLap, 400.f) << "outside a race it stays";
}

TEST_F(Va2VehicleRaceStatsTest, SpeedFollowsTheBodyAndTopSpeedKeepsTheHighest)
{
    auto* pBody = QorTest::AddComponent<GameServices::RigidBody>(*m_car);
    pBody->SetDisableGravity(true);
    // Set before the physics actor is created, so that the body is created as a dynamic one and
    // can be given a velocity.
    m_car.Get()->AddFlags(GameServices::Actor::ACTOR_FLAG_DYNAMIC);
    Game::GameContext& context = QorTest::EditModeScope::Context();
    m_pStats->Manage(context);
    EXPECT_EQ(m_pStats->m_fSpeed, 0.f) << "no physics body yet";
    ASSERT_EQ(pBody->InstanciatePhysicActor(), 0);
    ASSERT_TRUE(pBody->IsDynamic());
    // The first velocity has length 5 (3, 4, 5) and the second length 1, so the speed falls while
    // the top speed must stay at 5.
    const Math::Vector3 velocities[] = {{3.f, 4.f, 0.f}, {1.f, 0.f, 0.f}};
    const float afSpeed[] = {5.f, 1.f};
    for (int i = 0; i < 2; ++i) {
        pBody->GetPhysicActor()->SetLinearVelocity(velocities[i]);
        m_pStats->Manage(context);
        EXPECT_NEAR(m_pStats->m_fSpeed, afSpeed[i], 1e-4f) << i;
        EXPECT_NEAR(m_pStats->m_fTopSpeed, 5.f, 1e-4f) << i;
    }
    pBody->DestroyPhysicActor();
}

// A level may declare more checkpoints than a lap keeps times for: they still validate.
TEST_F(Va2VehicleRaceStatsTest, CheckPointsBeyondTheTablesStillCount)
{
    // Twenty checkpoints are declared for a single lap; the lap could not be completed if the ones
    // without a time slot were refused.
    ResetForRace(1, 20);
    m_pStats->CrossStartLine(false, 0);
    for (int i = 0; i < 20; ++i)
        m_pStats->CrossCheckPoint(i, 100 * (i + 1));
    EXPECT_EQ(m_pStats->m_iNbCheckPointValidated, 20);
    // Slot 15 belongs to the sixteenth checkpoint, crossed at 100 x 16 = 1600 ms with the lap
    // start at 0. The later checkpoints are looked at only through the count.
    EXPECT_EQ(m_pStats->m_aiCheckPointSplits[15], 1600);
}
