// The race of the stage being played, and what the cars ask of it: a car started outside any
// race is the player's, the editor's AI set-up option drives every car from this machine, and
// the player's start input begins the countdown of a race waiting at its start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "components/ComponentTestFixture.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/online/NetworkManager.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

// The tests set up the one current race and check what depends on it. Start outside edit mode
// makes a race current, and that race's Stop or its destruction clears it. Va2Vehicle::Start,
// IsLocallyControlled and Va2HumanController::Manage are then run with a race current and without
// one. The current race, edit mode, injected input and the debug menu flag are reached through
// statics, so a test that changes them has to put them back or the next one starts from a false
// state. The table tests reuse one car and one race, and each row sets its inputs again before it
// checks.
constexpr uint32_t kStartEvent = 38;
constexpr int32_t kFullPress = 32768;

// A race whose state the test sets, counting the countdowns asked of it.
class CountingRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    // The base is not called, so the state stays as the test forced it. A counter, unlike a flag,
    // also shows a countdown asked for twice.
    void StartCountdown() override { ++m_iCountdowns; }
    void ForceState(int iState) { m_iState = iState; }
    int m_iCountdowns = 0;
};

// The engine takes ownership through SetNetworkManager. The tests keep a raw pointer to switch the
// session on and off, valid only while the engine holds the stub.
class SessionStub : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return m_bActive; }
    bool m_bActive = false;
};

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

} // namespace

// ---- The current race ----

TEST(Va2CurrentRace, StartingAndStoppingRacesMovesTheCurrentOne)
{
    QorTest::EditModeScope scope;
    // A race left current by an earlier test would show here and not as a puzzling failure further
    // down.
    ASSERT_EQ(Va2Race::GetCurrent(), nullptr);
    QorTest::ActorScope first("FirstRace");
    QorTest::ActorScope second("SecondRace");
    Va2Race* pFirst = QorTest::AddComponent<Va2Race>(*first);
    Va2Race* pSecond = QorTest::AddComponent<Va2Race>(*second);

    // The edit-mode start comes while no race is current, so the null below can only mean that
    // this Start did not register the race.
    QorTest::EditModeScope::Set(true);
    pFirst->Start(Context());
    EXPECT_EQ(Va2Race::GetCurrent(), nullptr) << "a race being edited is not played";

    QorTest::EditModeScope::Set(false);
    pFirst->Start(Context());
    EXPECT_EQ(Va2Race::GetCurrent(), pFirst);
    // The second race was never started. Its Stop has to leave the current race alone because that
    // is a different race, not clear it unconditionally.
    pSecond->Stop(Context());
    EXPECT_EQ(Va2Race::GetCurrent(), pFirst) << "another race's stop leaves the current one";
    pFirst->Stop(Context());
    EXPECT_EQ(Va2Race::GetCurrent(), nullptr);
}

TEST(Va2CurrentRace, ARaceDestroyedWithoutStoppingIsNoLongerReachable)
{
    QorTest::EditModeScope scope;
    {
        // The inner block destroys the actor, and its race with it, before the last check. Stop is
        // deliberately not called, so clearing the pointer is left to the destruction itself.
        QorTest::ActorScope actor("Race");
        Va2Race* pRace = QorTest::AddComponent<Va2Race>(*actor);
        pRace->Start(Context());
        ASSERT_EQ(Va2Race::GetCurrent(), pRace);
    }
    EXPECT_EQ(Va2Race::GetCurrent(), nullptr);
}

// ---- A car's start: the player's car outside races ----

class Va2VehicleStartControl : public ::testing::Test {
protected:
    // Builds and starts the car, but leaves Va2Vehicle::Start to each test, which must first
    // settle whether a race is current.
    Va2VehicleStartControl()
    {
        Graphics::Scene::GetInstance().Reset();
        m_pCar = std::make_unique<Va2Test::BuiltCar>("StartCar");
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_EQ(0, m_pCar->Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
    }
    ~Va2VehicleStartControl() override
    {
        // The vehicle is stopped while its car still exists, and the car is released before the
        // scene is reset. Left to member destruction, the car would go only after this body, and
        // so after the reset.
        m_pVehicle->Stop(Context());
        m_pCar.reset();
        Graphics::Scene::GetInstance().Reset();
    }

    QMUGameEngine m_engine;
    QorTest::EditModeScope m_scope;
    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    Va2Vehicle* m_pVehicle = nullptr;
};

TEST_F(Va2VehicleStartControl, OutsideARaceTheCarStartsAsThePlayersCar)
{
    ASSERT_EQ(Va2Race::GetCurrent(), nullptr);
    // The car has to begin as AI, or finding Human after Start would prove nothing.
    ASSERT_EQ(m_pVehicle->GetControl().GetIntValue(), Va2ControlKind::AI);
    ASSERT_EQ(0, m_pVehicle->Start(Context()));
    EXPECT_EQ(m_pVehicle->GetControl().GetIntValue(), Va2ControlKind::Human);
    EXPECT_NE(m_pVehicle->m_uPlayerIndex, Va2Vehicle::kNoPlayer) << "the player's car holds a player slot";
}

TEST_F(Va2VehicleStartControl, InARaceTheCarKeepsItsControl)
{
    QorTest::ActorScope raceActor("Race");
    Va2Race* pRace = QorTest::AddComponent<Va2Race>(*raceActor);
    // The race must be current before the vehicle starts. In the other order the car would already
    // have become the player's.
    pRace->Start(Context());
    ASSERT_EQ(0, m_pVehicle->Start(Context()));
    EXPECT_EQ(m_pVehicle->GetControl().GetIntValue(), Va2ControlKind::AI);
    EXPECT_EQ(m_pVehicle->m_uPlayerIndex, Va2Vehicle::kNoPlayer);
    pRace->Stop(Context());
}

// ---- Who drives a car from this machine ----

TEST(Va2VehicleLocalControl, TheEditorsAISetUpDrivesEveryCarFromThisMachine)
{
    QMUGameEngine engine;
    QorTest::EditModeScope scope;
    auto pSession = std::make_unique<SessionStub>();
    SessionStub* pStub = pSession.get();
    engine.SetNetworkManager(std::move(pSession));
    QorTest::ActorScope car("Car");
    Va2Vehicle* pVehicle = QorTest::AddComponent<Va2Vehicle>(*car);
    pVehicle->m_iNetworkIndex = 5; // the stub's session drives no slot from here
    QorTest::ActorScope raceActor("Race");
    Va2Race* pRace = QorTest::AddComponent<Va2Race>(*raceActor);
    struct Case {
        bool bRace;
        bool bConfigIA;
        bool bSession;
        int iControl;
        bool bExpected;
    };
    // With a race and the set-up on, even a Network car in a session is driven here. Without the
    // set-up, AI is refused and Human accepted, until a session is active and the car's slot 5 is
    // not ours. The row without a race keeps the set-up on, yet expects false: the option counts
    // only through the current race.
    const Case cases[] = {
        {true, true, false, Va2ControlKind::AI, true},       {true, true, true, Va2ControlKind::Network, true},
        {true, false, false, Va2ControlKind::AI, false},     {true, false, false, Va2ControlKind::Human, true},
        {false, true, false, Va2ControlKind::AI, false},     {true, false, true, Va2ControlKind::Human, false},
    };
    for (const Case& c : cases) {
        pRace->m_bEditorConfigIA = c.bConfigIA;
        if (c.bRace)
            pRace->Start(Context());
        else
            pRace->Stop(Context());
        pStub->m_bActive = c.bSession;
        pVehicle->SetControl(Va2ControlKind::FromIndex(c.iControl));
        EXPECT_EQ(pVehicle->IsLocallyControlled(), c.bExpected)
            << "race " << c.bRace << ", AI set-up " << c.bConfigIA << ", session " << c.bSession << ", control "
            << c.iControl;
    }
    // The last row leaves the race started, so it is stopped here.
    pRace->Stop(Context());
}

// ---- The player's start input ----

class Va2HumanStartInput : public ::testing::Test {
protected:
    Va2HumanStartInput() : m_car("Car"), m_raceActor("Race")
    {
        auto pSession = std::make_unique<SessionStub>();
        m_pSession = pSession.get();
        m_engine.SetNetworkManager(std::move(pSession));
        m_pVehicle = QorTest::AddComponent<Va2Vehicle>(*m_car);
        m_pController = QorTest::AddComponent<Va2HumanController>(*m_car);
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pController->PostObjectInit(desc));
        m_pRace = QorTest::AddComponent<CountingRace>(*m_raceActor);
    }
    // Injected events and the debug menu flag outlive the fixture, so they are reset here along
    // with the current race.
    ~Va2HumanStartInput() override
    {
        m_pRace->Stop(Context());
        Input::InputManager::GetInstance()->ClearInjectedEvents();
        Core::MenuDebug::SetEnable(false);
    }

    QMUGameEngine m_engine;
    QorTest::EditModeScope m_scope;
    SessionStub* m_pSession = nullptr;
    QorTest::ActorScope m_car;
    QorTest::ActorScope m_raceActor;
    Va2Vehicle* m_pVehicle = nullptr;
    Va2HumanController* m_pController = nullptr;
    CountingRace* m_pRace = nullptr;
};

TEST_F(Va2HumanStartInput, TheStartInputBeginsTheCountdownOnlyForThePlayerAtAWaitingRace)
{
    struct Case {
        const char* pWhat;
        bool bRace;
        int iState;
        bool bStartHeld;
        int iControl;
        bool bPlayerSlot;
        bool bStartAllowed;
        bool bDebugMenu;
        bool bSession;
        bool bEditMode;
        int iExpected;
    };
    // The first row is the only one that expects a countdown. Each later row changes one input
    // from it, so a failure names the condition that was not checked.
    const Case cases[] = {
        {"everything in place", true, Va2Race::STATE_PRESTART, true, Va2ControlKind::Human, true, true, false, false,
         false, 1},
        {"no race", false, Va2Race::STATE_PRESTART, true, Va2ControlKind::Human, true, true, false, false, false, 0},
        {"race counting down", true, Va2Race::STATE_COUNTDOWN, true, Va2ControlKind::Human, true, true, false, false,
         false, 0},
        {"race running", true, Va2Race::STATE_RACING, true, Va2ControlKind::Human, true, true, false, false, false,
         0},
        {"start not pressed", true, Va2Race::STATE_PRESTART, false, Va2ControlKind::Human, true, true, false, false,
         false, 0},
        {"AI car", true, Va2Race::STATE_PRESTART, true, Va2ControlKind::AI, true, true, false, false, false, 0},
        {"no player slot", true, Va2Race::STATE_PRESTART, true, Va2ControlKind::Human, false, true, false, false,
         false, 0},
        {"start input not allowed", true, Va2Race::STATE_PRESTART, true, Va2ControlKind::Human, true, false, false,
         false, false, 0},
        {"debug menu open", true, Va2Race::STATE_PRESTART, true, Va2ControlKind::Human, true, true, true, false,
         false, 0},
        {"network session", true, Va2Race::STATE_PRESTART, true, Va2ControlKind::Human, true, true, false, true,
         false, 0},
        {"edit mode", true, Va2Race::STATE_PRESTART, true, Va2ControlKind::Human, true, true, false, false, true, 0},
    };
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    for (const Case& c : cases) {
        m_pRace->m_iCountdowns = 0;
        // Edit mode goes off before Start, since a race started in edit mode does not become
        // current. The row's own value is set just before Manage, so the edit-mode row is refused
        // with a race really waiting.
        QorTest::EditModeScope::Set(false);
        if (c.bRace)
            m_pRace->Start(Context());
        else
            m_pRace->Stop(Context());
        // Forced after Start or Stop so that the row's state is the one Manage sees. The row
        // without a race is also at STATE_PRESTART, which leaves the missing race as its only
        // reason for 0.
        m_pRace->ForceState(c.iState);
        m_pVehicle->SetControl(Va2ControlKind::FromIndex(c.iControl));
        // The car's player is 1 while player 0 always presses start, so reading the wrong player's
        // input would fail the "start not pressed" row.
        m_pVehicle->m_uPlayerIndex = c.bPlayerSlot ? 1 : Va2Vehicle::kNoPlayer;
        m_pController->m_bStartInputAllowed = c.bStartAllowed;
        Core::MenuDebug::SetEnable(c.bDebugMenu);
        m_pSession->m_bActive = c.bSession;
        // Without this, a press injected for player 1 in an earlier row could still be held in the
        // row that expects none.
        pInput->ClearInjectedEvents();
        // The start is held by the car's own player; another player's start must not count.
        pInput->InjectEvent(kStartEvent, kFullPress, 0);
        if (c.bStartHeld)
            pInput->InjectEvent(kStartEvent, kFullPress, 1);
        QorTest::EditModeScope::Set(c.bEditMode);

        // Manage has to return 0 in the refused rows too: ignoring the start input is not an
        // error.
        EXPECT_EQ(0, m_pController->Manage(Context())) << c.pWhat;
        EXPECT_EQ(m_pRace->m_iCountdowns, c.iExpected) << c.pWhat;
    }
}

