// The rubber band: how an AI car's gap to a player-driven leader or last car becomes its
// catch-up value, and the race handing it the distances every racing frame.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/ai/Va2CatchUp.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/BareRace.h"

using namespace Brenmor;

namespace {

using CountRaceManager = TestSupport::BareRaceManager;
using Car = TestSupport::RaceCar;

// Distances 100 to 500 m, AI factors as given.
void FillTable(Va2CatchUp& catchUp, const float (&afAIFactors)[5])
{
    // Step i lies at 100 x (i + 1) m, so every gap in the tests can be worked by hand: 250 m falls
    // halfway between steps 1 and 2.
    for (int i = 0; i < 5; ++i) {
        catchUp.m_aSteps[i].m_fDistance = 100.f * static_cast<float>(i + 1);
        catchUp.m_aSteps[i].m_fFactor = 0.7f; // read by nothing: a law using it shows at once
        catchUp.m_aSteps[i].m_fAIFactor = afAIFactors[i];
    }
}

constexpr float kRising[5] = {0.1f, 0.2f, 0.4f, 0.5f, 0.6f};
// Differs from kRising only in the last factor, 0.95, which lies above the 0.9 cap and so makes
// the cap visible.
constexpr float kSteepEnd[5] = {0.1f, 0.2f, 0.4f, 0.5f, 0.95f};
constexpr float kNegative[5] = {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f};
// A value that no case works out to, so finding it after a call proves that the car was left
// alone, and finding 0 proves that 0 was really written.
constexpr float kBefore = 0.123f; // the car's value before the call

// Holds one catch-up component and one car, built anew for each test. Members are built in the
// order they are declared and destroyed in reverse, so the edit-mode scope and the race manager
// are there before the actors and outlast them.
class Va2CatchUpTest : public ::testing::Test {
protected:
    Va2CatchUpTest() : m_catchUpActor("CatchUp"), m_car("AiCar")
    {
        m_pCatchUp = QorTest::AddComponent<Va2CatchUp>(*m_catchUpActor);
        m_manager.m_iNbVehicles = 4; // half: positions 0 and 1 are the front half
    }

    QorTest::EditModeScope m_scope;
    CountRaceManager m_manager;
    QorTest::ActorScope m_catchUpActor;
    Va2CatchUp* m_pCatchUp = nullptr;
    Car m_car;
};

} // namespace

TEST_F(Va2CatchUpTest, TheGapToAPlayerDrivenLeaderOrLastCarSetsTheValue)
{
    struct Case {
        const char* pName;
        const float (*pTable)[5];
        int iPosition;
        // Distances still to go, so the larger number is the car further back. A leader or last
        // distance of -1 means that no player holds that place.
        float fOwn, fLeader, fLast;
        float fExpected;
    };
    // Behind the leader the result is negative, ahead of the last car positive. With kRising, 1250
    // against 1000 is a 250 m gap, halfway between 0.2 at 200 m and 0.4 at 300 m, giving -0.3. A
    // last car at 1150 is 150 m behind a car at 1000, halfway between 0.1 and 0.2, giving 0.15.
    // The position only matters when both distances are set.
    const Case kCases[] = {
        {"250 m behind the leader, between 200 and 300 m", &kRising, 1, 1250.f, 1000.f, -1.f, -0.3f},
        {"50 m behind: from (0, 0) to the first step", &kRising, 1, 1050.f, 1000.f, -1.f, -0.05f},
        {"exactly on a step's distance", &kRising, 0, 1200.f, 1000.f, -1.f, -0.2f},
        {"only a leader: the back half too measures to it", &kRising, 3, 1250.f, 1000.f, -1.f, -0.3f},
        {"1000 m ahead of the last car, past the last step", &kRising, 2, 1000.f, -1.f, 2000.f, 0.6f},
        {"past the last step, capped at 0.9", &kSteepEnd, 2, 1000.f, -1.f, 2000.f, 0.9f},
        {"only a last car: the front half too measures to it", &kRising, 0, 1000.f, -1.f, 1150.f, 0.15f},
        {"both set, front half: the leader", &kRising, 1, 1250.f, 1000.f, 1400.f, -0.3f},
        {"both set, back half: the last car", &kRising, 2, 1250.f, 1000.f, 1400.f, 0.15f},
        {"neither set: no gap", &kRising, 1, 1250.f, -1.f, -1.f, 0.f},
        {"a negative AI factor gives no help", &kNegative, 1, 1250.f, 1000.f, -1.f, 0.f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        FillTable(*m_pCatchUp, *c.pTable);
        m_pCatchUp->m_bActivate = true;
        m_car.pStats->m_iRank = c.iPosition;
        m_car.pStats->m_iCurrentLap = 1;
        // The same car serves all cases, so it is reset each time; otherwise a result left from
        // the previous case could pass for a new one.
        m_car.pVehicle->m_fCatchUpHandicap = kBefore;
        m_pCatchUp->Apply(m_car.pVehicle, c.fOwn, c.fLeader, c.fLast);
        EXPECT_NEAR(m_car.pVehicle->m_fCatchUpHandicap, c.fExpected, 1e-5f);
    }
}

TEST_F(Va2CatchUpTest, CarsItMustNotTouchKeepTheirValue)
{
    struct Case {
        const char* pName;
        bool bActivate;
        int iControl;
        int iCurrentLap;
    };
    // Each case breaks just one of the conditions for catch-up. With all of them met, the
    // distances passed below would give -0.3.
    const Case kCases[] = {
        {"before the first lap", true, Va2ControlKind::AI, 0},
        {"catch-up switched off", false, Va2ControlKind::AI, 1},
        {"a player drives it", true, Va2ControlKind::Human, 1},
    };
    FillTable(*m_pCatchUp, kRising);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        m_pCatchUp->m_bActivate = c.bActivate;
        m_car.pVehicle->SetControl(Va2ControlKind::FromIndex(c.iControl));
        m_car.pStats->m_iCurrentLap = c.iCurrentLap;
        m_car.pStats->m_iRank = 1;
        m_car.pVehicle->m_fCatchUpHandicap = kBefore;
        m_pCatchUp->Apply(m_car.pVehicle, 1250.f, 1000.f, -1.f);
        // Compared more strictly than the interpolated results above, since an untouched value has
        // no rounding to allow for.
        EXPECT_FLOAT_EQ(m_car.pVehicle->m_fCatchUpHandicap, kBefore);
    }
}

TEST_F(Va2CatchUpTest, ADamagedTableNeverGivesMoreThanTheCap)
{
    FillTable(*m_pCatchUp, kRising);
    m_pCatchUp->m_bActivate = true;
    m_car.pStats->m_iCurrentLap = 1;
    m_car.pStats->m_iRank = 1;
    // a first step at 0 m and a car slightly ahead of the leader: nothing to interpolate over
    m_pCatchUp->m_aSteps[0].m_fDistance = 0.f;
    m_car.pVehicle->m_fCatchUpHandicap = kBefore;
    // The gap is 990 - 1000 = -10 m, and the first step now coincides with the implied starting
    // point (0, 0), so that segment has no width to divide by. The result must be a plain 0.
    m_pCatchUp->Apply(m_car.pVehicle, 990.f, 1000.f, -1.f);
    EXPECT_FLOAT_EQ(m_car.pVehicle->m_fCatchUpHandicap, 0.f);
    // a NaN gap from a broken distance
    m_car.pVehicle->m_fCatchUpHandicap = kBefore;
    // Comparisons with NaN are false, so a NaN gap can slip past range checks written the usual
    // way; the car must still get 0, not NaN and not its old value.
    m_pCatchUp->Apply(m_car.pVehicle, std::numeric_limits<float>::quiet_NaN(), 1000.f, -1.f);
    EXPECT_FLOAT_EQ(m_car.pVehicle->m_fCatchUpHandicap, 0.f);
}

namespace {

// A session of three occupied slots, 0 to 2.
class ThreeSlotSession : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
    int GetLocalSlotIndex() const override { return 0; }
    // A non-null pointer is what marks a slot as occupied; the slot contents are left at their
    // defaults. Indices such as 5 and 7 in the tests give null.
    const Slot* GetSlot(int iIndex) const override { return iIndex >= 0 && iIndex < 3 ? &m_aSlots[iIndex] : nullptr; }
    Slot m_aSlots[3];
};

} // namespace

TEST_F(Va2CatchUpTest, InANetworkSessionTheCarsKeepTheirValue)
{
    // Lives only for this test, so the session does not carry over into others.
    QMUGameEngine engine;
    engine.SetNetworkManager(std::make_unique<ThreeSlotSession>());
    FillTable(*m_pCatchUp, kRising);
    m_pCatchUp->m_bActivate = true;
    m_car.pStats->m_iCurrentLap = 1;
    m_car.pStats->m_iRank = 1;
    m_car.pVehicle->m_iNetworkIndex = 7; // no player in that slot: an AI car
    m_car.pVehicle->m_fCatchUpHandicap = kBefore;
    // The same distances give -0.3 outside a session. As index 7 also rules out a player's car,
    // the session alone is what keeps the value.
    m_pCatchUp->Apply(m_car.pVehicle, 1250.f, 1000.f, -1.f);
    EXPECT_FLOAT_EQ(m_car.pVehicle->m_fCatchUpHandicap, kBefore);
}

// Who counts as a player: the control kind alone, or in a session an occupied player slot.
TEST(Va2PlayerDrivenTest, TheControlKindOrTheSessionSlotDecides)
{
    struct Case {
        const char* pName;
        bool bSession;
        int iControl;
        int iNetworkIndex;
        bool bExpected;
    };
    // In a session the slot overrides the control kind both ways: an AI-controlled car in slot 2
    // counts as a player's, while a human-controlled one with index 5 does not.
    const Case kCases[] = {
        {"a human's car", false, Va2ControlKind::Human, 0, true},
        {"an AI car", false, Va2ControlKind::AI, 0, false},
        {"a session car in an occupied slot, AI-controlled here", true, Va2ControlKind::AI, 2, true},
        {"a session car in no slot", true, Va2ControlKind::Human, 5, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        QorTest::EditModeScope scope;
        QMUGameEngine engine;
        if (c.bSession)
            engine.SetNetworkManager(std::make_unique<ThreeSlotSession>());
        Car car("Car");
        car.pVehicle->SetControl(Va2ControlKind::FromIndex(c.iControl));
        car.pVehicle->m_iNetworkIndex = c.iNetworkIndex;
        EXPECT_EQ(car.pVehicle->IsPlayerDriven(), c.bExpected);
    }
}

namespace {

// Opens the race's inner state to the test, so that it can start in the racing state without going
// through a race start.
class CatchUpRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void Prepare(Va2MultiPath* pMultiPath, Va2CatchUp* pCatchUp)
    {
        m_pMultiPath = pMultiPath;
        m_pCatchUp = pCatchUp;
        m_iState = STATE_RACING;
    }
};

} // namespace

// The race finds the player-driven leader and last car each racing frame and gives every
// car its own distance with theirs.
TEST(Va2CatchUpRaceTest, TheRaceMeasuresAgainstThePlayerDrivenLeaderOrLastCar)
{
    struct Case {
        const char* pName;
        int iHumanCar;           // index of the player's car
        // The player's own car keeps 0.123. With the player in the middle, neither the leader nor
        // the last car is player-driven, so the other two get 0 rather than keep their value.
        float afExpected[3];     // catch-up of each car after the frame (0.123: untouched)
    };
    // Cars 0, 1, 2 have 1000, 1150 and 1250 m left: ranks 0, 1, 2.
    const Case kCases[] = {
        {"the player leads", 0, {kBefore, -0.15f, -0.3f}},
        {"the player is last", 2, {0.3f, 0.1f, kBefore}},
        {"the player is in the middle", 1, {0.f, kBefore, 0.f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        QorTest::EditModeScope scope;
        CountRaceManager manager;
        QorTest::ActorScope raceActor("Race");
        QorTest::ActorScope route("Multipath");
        Va2MultiPath* pMultiPath = QorTest::AddComponent<Va2MultiPath>(*route);
        CatchUpRace* pRace = QorTest::AddComponent<CatchUpRace>(*raceActor);
        Va2CatchUp* pCatchUp = QorTest::AddComponent<Va2CatchUp>(*raceActor);
        FillTable(*pCatchUp, kRising);
        pCatchUp->m_bActivate = true;
        // Held by pointer so that each Car stays at its address while the vector grows.
        std::vector<std::unique_ptr<Car>> cars;
        for (int i = 0; i < 3; ++i) {
            cars.push_back(std::make_unique<Car>("Car" + std::to_string(i)));
            manager.m_aVehicles.push_back(cars.back()->pVehicle);
        }
        manager.m_pRace = pRace;
        pRace->Reset();
        manager.m_iNbVehicles = 3;
        // Comes after Reset, so that the path, the catch-up and the racing state set here are what
        // Manage finds.
        pRace->Prepare(pMultiPath, pCatchUp);
        // With all cars in lap 1 the gaps are plain differences. Against a leading player, cars 1
        // and 2 are 150 and 250 m behind: -0.15 and -0.3. Against a player in last place, cars 0
        // and 1 are 250 and 100 m ahead: 0.3 and 0.1.
        const float afLeft[3] = {1000.f, 1150.f, 1250.f};
        for (int i = 0; i < 3; ++i) {
            Car& car = *cars[i];
            car.pVehicle->SetControl(Va2ControlKind::FromIndex(i == c.iHumanCar ? Va2ControlKind::Human
                                                                                 : Va2ControlKind::AI));
            car.pStats->m_fDistanceLeftInLap = afLeft[i];
            car.pStats->m_iRank = i;
            car.pStats->m_iCurrentLap = 1;
            car.pVehicle->m_fCatchUpHandicap = kBefore;
        }
        QorTest::EditModeScope::Context().BeginFrame(0.02f);
        // Apply is not called directly here: one managed frame has to find the reference cars and
        // pass the distances on by itself.
        pRace->Manage(QorTest::EditModeScope::Context());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(cars[i]->pVehicle->m_fCatchUpHandicap, c.afExpected[i], 1e-5f) << "car " << i;
    }
}
