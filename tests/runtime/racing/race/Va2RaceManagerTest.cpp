// The racing library's race manager: who drives each car once the level is ready, the
// level hooks, the race-event callbacks, and the loose objects put back three frames after
// a restart.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/gui/GuiResources.h"
#include "platform/resource/ResourcePtrHolder.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/race/Va2LevelCubeMap.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

// Records what the level-ready pass hands over per vehicle; may answer a failure for one.
class RecordingRaceManager : public Va2RaceManager {
public:
    // The defaulted comparison checks both the car and the index, so whole records can be compared
    // in one expectation.
    struct Ready {
        Va2Vehicle* pVehicle;
        int iPlayerIndex;
        bool operator==(const Ready&) const = default;
    };
    // These overrides give fixed or trivial answers; what the tests observe is recorded in
    // OnVehicleReady.
    void SetSelection(int, int, int, int) override {}
    bool GetSelection(int&, int&, int&, int&) override { return true; }
    void ClearRace() override {}
    int GetVehicleCount() override { return m_iNbVehicles; }
    Va2Vehicle* GetVehicleByPlayerIndex(int) override { return nullptr; }
    // The call is recorded before the result is chosen, so a car that fails still appears in
    // m_ready. Both vectors grow together: entry i of each belongs to the same call.
    int OnVehicleReady(Va2Vehicle* pVehicle, int iPlayerIndex, const Core::TextureResource* pCubeMap) override
    {
        m_ready.push_back({pVehicle, iPlayerIndex});
        m_cubeMaps.push_back(pCubeMap);
        return pVehicle == m_pFailOn ? 0x10000 : 0;
    }
    std::vector<Ready> m_ready;
    std::vector<const Core::TextureResource*> m_cubeMaps;
    // While this is null, every real car succeeds.
    Va2Vehicle* m_pFailOn = nullptr;
};

// A race that counts its resets and whose state the test sets.
class CountingRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    // The base class's Reset is not called, so a reset leaves the race's state as it was and only
    // shows in the counter.
    bool Reset() override
    {
        ++m_iResets;
        return true;
    }
    // Writes the state directly, without running whatever normally leads up to it.
    void ForceState(int iState) { m_iState = iState; }
    int m_iResets = 0;
};

// An AI manager that counts the border refreshes asked of it.
class CountingAiMgr : public Va2AiMgr {
public:
    using Va2AiMgr::Va2AiMgr;
    // Stands in for the real refresh, so no borders are needed to test when it is asked for.
    void RefreshBorders() override { ++m_iRefreshes; }
    int m_iRefreshes = 0;
};

class SessionStub : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return m_bActive; }
    bool m_bActive = false;
};

// Counts its starts and stops and can fail its start.
class LifeCounter : public GameServices::Component {
public:
    using Component::Component;
    // Counts the attempt even when the result is a failure, so m_iStarts means starts tried, not
    // starts that worked.
    int Start(Game::GameContext&) override
    {
        ++m_iStarts;
        return m_iStartResult;
    }
    int Stop(Game::GameContext&) override
    {
        ++m_iStops;
        return 0;
    }
    int m_iStarts = 0;
    int m_iStops = 0;
    int m_iStartResult = 0;
};

// A car actor with its vehicle (given control) and its AI controller.
struct Car {
    // The actor is built first because both components are attached to it. The controller is
    // enabled exactly when the control is AI, so each car starts in a consistent state and a later
    // difference comes from the manager.
    Car(const char* pName, int iControl, uint8_t uPlayerIndex) : actor(pName)
    {
        pVehicle = QorTest::AddComponent<Va2Vehicle>(*actor);
        pController = QorTest::AddComponent<Va2VirtualController>(*actor);
        pVehicle->m_control = Va2ControlKind::FromIndex(iControl);
        pVehicle->m_uPlayerIndex = uPlayerIndex;
        pController->SetControlEnabled(iControl == Va2ControlKind::AI);
    }
    QorTest::ActorScope actor;
    Va2Vehicle* pVehicle = nullptr;
    Va2VirtualController* pController = nullptr;
};

class Va2RaceManagerTest : public ::testing::Test {
protected:
    Game::GameContext* Context() { return &QorTest::EditModeScope::Context(); }

    // Members are destroyed in reverse order: the manager goes first, while the level actor and
    // the edit-mode scope still exist.
    QorTest::EditModeScope m_editMode;
    QorTest::ActorScope m_level{"Level"};
    RecordingRaceManager m_manager;
};

} // namespace

TEST_F(Va2RaceManagerTest, OneInstanceIsReachableWhileItLives)
{
    EXPECT_EQ(Va2RaceManager::s_pSingletonInstance, &m_manager);
    {
        // The newest manager takes the singleton pointer over from m_manager. When it is destroyed
        // the pointer becomes null; it does not go back to the earlier one.
        RecordingRaceManager other;
        EXPECT_EQ(Va2RaceManager::s_pSingletonInstance, &other);
    }
    EXPECT_EQ(Va2RaceManager::s_pSingletonInstance, nullptr);
    EXPECT_STREQ(m_manager.GetSkidMarkTexture(), "Data:/Textures/FX/SkidMark.PTX");
}

TEST_F(Va2RaceManagerTest, CallbacksRunInOrderAndGoWithTheManager)
{
    // Both targets write their number into the same vector, so its contents give the order of the
    // calls.
    struct Target {
        void Hit() { pOrder->push_back(iId); }
        std::vector<int>* pOrder;
        int iId;
    };
    // Counts its own destruction through a pointer, which is still valid when the manager dies
    // because the counter is declared outside the inner block.
    struct CountedCallback : Va2RaceManager::MemberCallback<Target> {
        CountedCallback(Target* p, int* pDeleted) : MemberCallback(p, &Target::Hit), m_pDeleted(pDeleted) {}
        ~CountedCallback() override { ++*m_pDeleted; }
        int* m_pDeleted;
    };
    std::vector<int> order;
    Target a{&order, 1}, b{&order, 2};
    int iDeleted = 0;
    {
        // A manager of its own, in its own block, so that its destruction can be observed before
        // the test ends.
        RecordingRaceManager manager;
        manager.m_racingCallbacks.push_back(std::make_unique<CountedCallback>(&a, &iDeleted));
        manager.m_racingCallbacks.push_back(std::make_unique<CountedCallback>(&b, &iDeleted));
        manager.m_raceEndCallbacks.push_back(std::make_unique<CountedCallback>(&b, &iDeleted));
        Va2RaceManager::InvokeAll(manager.m_racingCallbacks);
        // The calls follow the order of insertion. Target b is also in the race-end list, and a
        // third entry would show that the lists are not kept apart.
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        Va2RaceManager::InvokeAll(manager.m_countdownCallbacks);
        EXPECT_EQ(order.size(), 2u) << "an empty list calls nobody";
    }
    // Two racing callbacks and one race-end callback: the manager owns them all and frees them,
    // whether they were invoked or not.
    EXPECT_EQ(iDeleted, 3);
}

TEST_F(Va2RaceManagerTest, LevelHooksAndSoloModeSetTheCounts)
{
    EXPECT_EQ(m_manager.m_iNbHumanPlayers, 1);
    EXPECT_EQ(m_manager.m_iNbVehicles, 0);
    // 3 is the resting value of the restart counter. Restart sets it to 0 and OnPostManage counts
    // it back up.
    EXPECT_EQ(m_manager.m_iRestartFrame, 3);
    EXPECT_EQ(m_manager.OnBeginLevelLoad(Context()), 0);
    EXPECT_EQ(m_manager.m_iNbVehicles, 16);
    // Raised to 2 first, so that the 1 set by SetPlayAlone is a visible change.
    m_manager.m_iNbHumanPlayers = 2;
    EXPECT_TRUE(m_manager.SetPlayAlone());
    EXPECT_EQ(m_manager.m_iNbHumanPlayers, 1);
    EXPECT_EQ(m_manager.m_iNbVehicles, 1);

    // The level's race is the one started while it loaded; unloading drops it and the cars.
    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    pRace->Start(*Context());
    Car car("Car", Va2ControlKind::Human, 0);
    m_manager.m_aVehicles = {car.pVehicle};
    EXPECT_EQ(m_manager.OnLevelLoaded(Context()), 0);
    EXPECT_EQ(m_manager.m_pRace, pRace);
    // The countdown query depends on the state of the manager's race, and it answers false once
    // unloading has dropped that race.
    pRace->ForceState(Va2Race::STATE_COUNTDOWN);
    EXPECT_TRUE(m_manager.IsRaceInCountdown());
    pRace->ForceState(Va2Race::STATE_RACING);
    EXPECT_FALSE(m_manager.IsRaceInCountdown());
    EXPECT_EQ(m_manager.OnBeginLevelUnload(Context()), 0);
    EXPECT_EQ(m_manager.m_pRace, nullptr);
    EXPECT_TRUE(m_manager.m_aVehicles.empty());
    EXPECT_FALSE(m_manager.IsRaceInCountdown());
    // Unloading only cleared the manager's pointer. The race component still lives on the level
    // actor, so it is stopped here to match its Start.
    pRace->Stop(*Context());
}

TEST_F(Va2RaceManagerTest, LevelReadyGivesHumansTheirCarsAndTheRestToTheAI)
{
    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    Va2CameraModeMgr* pCameras = QorTest::AddComponent<Va2CameraModeMgr>(*m_level);
    m_manager.m_pRace = pRace;
    // Two human places are to be filled, in the order of m_aVehicles.
    m_manager.m_iNbHumanPlayers = 2;
    struct Case {
        const char* pName;
        int iControl;
        int iExpected;
        bool bAIEnabled; // the virtual controller afterwards
    };
    // The first two cars take the human places whatever they had before, and the last one falls to
    // the AI although it came in as human. The network car keeps its control. The rows cover both
    // directions: FirstHuman has its AI controller turned off and HumanLeft has it turned on.
    const Case cases[] = {
        {"FirstHuman", Va2ControlKind::AI, Va2ControlKind::Human, false},
        {"SecondHuman", Va2ControlKind::Human, Va2ControlKind::Human, false},
        {"Remote", Va2ControlKind::Network, Va2ControlKind::Network, false},
        {"AlreadyAI", Va2ControlKind::AI, Va2ControlKind::AI, true},
        {"HumanLeft", Va2ControlKind::Human, Va2ControlKind::AI, true},
    };
    std::vector<std::unique_ptr<Car>> cars;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The player indices run from 10 to 14 while the cars stand at 0 to 4, so the check on
        // m_ready shows that the index comes from the vehicle and not from its place in the list.
        cars.push_back(std::make_unique<Car>(cases[i].pName, cases[i].iControl, static_cast<uint8_t>(10 + i)));
        m_manager.m_aVehicles.push_back(cars.back()->pVehicle);
    }
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cars[i]->pVehicle->GetControl().GetIntValue(), cases[i].iExpected) << cases[i].pName;
        EXPECT_EQ(cars[i]->pController->IsControlEnabled(), cases[i].bAIEnabled) << cases[i].pName;
        // Guards the indexing below: a pass that readied too few cars fails here and does not read
        // past the end.
        ASSERT_LT(i, m_manager.m_ready.size());
        EXPECT_EQ(m_manager.m_ready[i], (RecordingRaceManager::Ready{cars[i]->pVehicle, static_cast<int>(10 + i)}));
    }
    EXPECT_EQ(pCameras->GetTargetVehicle(), cars[0]->pVehicle) << "the first human's car is followed";
    EXPECT_EQ(pRace->m_iResets, 1);
}

TEST_F(Va2RaceManagerTest, LevelReadyInASessionLeavesEveryControlAlone)
{
    QMUGameEngine engine;
    auto pSession = std::make_unique<SessionStub>();
    // The flag is set before the engine takes the stub over, since pSession is empty after the
    // move.
    pSession->m_bActive = true;
    engine.SetNetworkManager(std::move(pSession));
    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    Va2CameraModeMgr* pCameras = QorTest::AddComponent<Va2CameraModeMgr>(*m_level);
    m_manager.m_pRace = pRace;
    // The controls are the opposite of what a pass outside a session would give. With one human
    // place, Mine would become human and Theirs would go to the AI, so unchanged values prove that
    // the session was respected.
    Car mine("Mine", Va2ControlKind::AI, 0);
    Car theirs("Theirs", Va2ControlKind::Human, 1);
    m_manager.m_aVehicles = {mine.pVehicle, theirs.pVehicle};
    // Aimed at the second car, because outside a session the camera would be moved to the first.
    pCameras->SetTarget(theirs.pVehicle);
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    EXPECT_EQ(mine.pVehicle->GetControl().GetIntValue(), Va2ControlKind::AI);
    EXPECT_EQ(theirs.pVehicle->GetControl().GetIntValue(), Va2ControlKind::Human);
    EXPECT_EQ(m_manager.m_ready.size(), 2u) << "every car is still made ready";
    EXPECT_EQ(pCameras->GetTargetVehicle(), theirs.pVehicle) << "the camera target is the session's business";
    EXPECT_EQ(pRace->m_iResets, 1);
}

TEST_F(Va2RaceManagerTest, EditorAISetUpReadiesTheFirstCarAloneAndFollowsNothing)
{
    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    Va2CameraModeMgr* pCameras = QorTest::AddComponent<Va2CameraModeMgr>(*m_level);
    // With this flag the race is being used to set up the AI, and OnLevelReady handles only the
    // first car.
    pRace->m_bEditorConfigIA = true;
    m_manager.m_pRace = pRace;
    Car first("First", Va2ControlKind::Human, 7);
    Car second("Second", Va2ControlKind::Human, 8);
    m_manager.m_aVehicles = {first.pVehicle, second.pVehicle};
    // Given a target beforehand, so that the null expected below is a real change.
    pCameras->SetTarget(second.pVehicle);
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    EXPECT_EQ(first.pVehicle->GetControl().GetIntValue(), Va2ControlKind::AI);
    EXPECT_TRUE(first.pController->IsControlEnabled());
    EXPECT_EQ(second.pVehicle->GetControl().GetIntValue(), Va2ControlKind::Human);
    // The car is handed over with index 0, not with its own 7, and the second car is not handed
    // over at all.
    EXPECT_EQ(m_manager.m_ready, (std::vector<RecordingRaceManager::Ready>{{first.pVehicle, 0}}));
    EXPECT_EQ(pCameras->GetTargetVehicle(), nullptr);
    EXPECT_EQ(pRace->m_iResets, 1);
}

TEST_F(Va2RaceManagerTest, LevelReadyStopsAtTheFirstFailureAndSkipsWithoutARaceOrInTheEditor)
{
    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    // With the default single human place a full pass would turn A human and give B and C to the
    // AI. Each car would change, so an unchanged control shows that the pass never got to it.
    Car a("A", Va2ControlKind::AI, 0), b("B", Va2ControlKind::Human, 1), c("C", Va2ControlKind::Human, 2);
    m_manager.m_aVehicles = {a.pVehicle, b.pVehicle, c.pVehicle};

    // No race: no control is touched, nothing is readied.
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    EXPECT_EQ(a.pVehicle->GetControl().GetIntValue(), Va2ControlKind::AI);
    EXPECT_TRUE(m_manager.m_ready.empty());

    // Edited level: nothing at all.
    m_manager.m_pRace = pRace;
    QorTest::EditModeScope::Set(true);
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    // Edit mode must be off again, or the failure case below would be skipped as well.
    QorTest::EditModeScope::Set(false);
    EXPECT_EQ(a.pVehicle->GetControl().GetIntValue(), Va2ControlKind::AI);
    EXPECT_EQ(pRace->m_iResets, 0);

    // The second car fails: the pass ends there, what was done stays done, no reset.
    m_manager.m_pFailOn = b.pVehicle;
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0x10000);
    // A and B were handed over, B being the one that failed. C keeps its control, so control and
    // readiness are settled car by car and not in two separate passes.
    EXPECT_EQ(m_manager.m_ready.size(), 2u);
    EXPECT_EQ(a.pVehicle->GetControl().GetIntValue(), Va2ControlKind::Human);
    EXPECT_EQ(c.pVehicle->GetControl().GetIntValue(), Va2ControlKind::Human) << "never reached";
    EXPECT_EQ(pRace->m_iResets, 0);
}

TEST_F(Va2RaceManagerTest, LooseObjectsComeBackOnTheThirdFrameAfterARestart)
{
    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    struct Loose {
        const char* pName;
        uint32_t uFlags;
        bool bVehicle;
        bool bRecorded;
    };
    // One row for each reason to be left out: an inactive actor, one flagged against resets, and
    // one with a vehicle. Only Crate qualifies, having a rigid body and none of these.
    const Loose table[] = {
        {"Crate", 0u, false, true},
        {"Parked", Va2RaceManager::kActorFlagInactive, false, false},
        {"Kept", Va2RaceManager::kActorFlagNoReset, false, false},
        {"CarBody", 0u, true, false},
    };
    std::vector<std::unique_ptr<QorTest::ActorScope>> actors;
    std::vector<LifeCounter*> counters;
    Math::Matrix34 home;
    home.translation = {3.f, 4.f, 5.f};
    for (const Loose& l : table) {
        actors.push_back(std::make_unique<QorTest::ActorScope>(l.pName));
        GameServices::Actor* pActor = actors.back()->Get();
        // Flags, transform and components must all be in place before OnLevelLoaded, which is when
        // the actors and their home positions are recorded.
        pActor->AddFlags(l.uFlags);
        pActor->SetLocalTransform(home);
        QorTest::AddComponent<GameServices::RigidBody>(*pActor);
        if (l.bVehicle)
            QorTest::AddComponent<Va2Vehicle>(*pActor);
        counters.push_back(QorTest::AddComponent<LifeCounter>(*pActor));
    }
    QorTest::ActorScope bare("Bare"); // no physics: not recorded
    LifeCounter* pBare = QorTest::AddComponent<LifeCounter>(*bare);

    // The race has to be started for OnLevelLoaded to find it.
    pRace->Start(*Context());
    ASSERT_EQ(m_manager.OnLevelLoaded(Context()), 0);
    pRace->Stop(*Context());
    // Restart touches the recorded objects only when the manager has a race, so the pointer is set
    // explicitly after Stop.
    m_manager.m_pRace = pRace;

    // Taken as a base, so that resets made before this point do not count.
    const int iResets = pRace->m_iResets;
    EXPECT_EQ(m_manager.Restart(), 0);
    EXPECT_EQ(pRace->m_iResets, iResets + 1);
    Math::Matrix34 moved;
    moved.translation = {40.f, 0.f, 0.f};
    for (size_t i = 0; i < std::size(table); ++i) {
        // Recorded actors are stopped within Restart itself; only their return waits for the third
        // frame.
        EXPECT_EQ(counters[i]->m_iStops, table[i].bRecorded ? 1 : 0) << table[i].pName;
        // Moved away after the stop. An x of 40 later means left alone and an x of 3 means put
        // back.
        actors[i]->Get()->SetLocalTransform(moved);
    }
    EXPECT_EQ(pBare->m_iStops, 0);

    // The counter goes from 0 to 1 and then 2 in these frames, so nothing has been started or
    // moved yet.
    for (int iFrame = 1; iFrame <= 2; ++iFrame) {
        EXPECT_EQ(m_manager.OnPostManage(Context()), 0);
        EXPECT_EQ(counters[0]->m_iStarts, 0) << "frame " << iFrame;
        EXPECT_EQ(actors[0]->Get()->GetLocalTransform().translation.x, 40.f) << "frame " << iFrame;
    }
    // The third call brings the counter to 3, which puts the recorded transform back and starts
    // the actor again.
    EXPECT_EQ(m_manager.OnPostManage(Context()), 0);
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(counters[i]->m_iStarts, table[i].bRecorded ? 1 : 0) << table[i].pName;
        EXPECT_EQ(actors[i]->Get()->GetLocalTransform().translation.x, table[i].bRecorded ? 3.f : 40.f)
            << table[i].pName;
    }
    EXPECT_EQ(m_manager.m_iRestartFrame, 3);
    // With the counter at rest a further frame does nothing, so the actor is not started a second
    // time.
    EXPECT_EQ(m_manager.OnPostManage(Context()), 0);
    EXPECT_EQ(counters[0]->m_iStarts, 1) << "once only";

    // A start that fails is answered by the frame that runs it.
    counters[0]->m_iStartResult = 0x10000;
    // The list recorded at level load is used again by this second restart, with no new
    // collection. The failing start is run by the third frame only.
    m_manager.Restart();
    m_manager.OnPostManage(Context());
    m_manager.OnPostManage(Context());
    EXPECT_EQ(m_manager.OnPostManage(Context()), 0x10000);

    // A recorded actor that went meanwhile is skipped.
    counters[0]->m_iStartResult = 0;
    // Destroying the actor also destroys its LifeCounter, so counters[0] must not be used from
    // here on.
    actors[0].reset();
    EXPECT_EQ(m_manager.Restart(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_manager.OnPostManage(Context()), 0);
}

TEST_F(Va2RaceManagerTest, RestartWithoutARaceOnlyArmsTheCounter)
{
    QorTest::ActorScope crate("Crate");
    QorTest::AddComponent<GameServices::RigidBody>(*crate);
    LifeCounter* pCounter = QorTest::AddComponent<LifeCounter>(*crate);
    // Called directly, because without a race there is no level load in this test to do the
    // recording.
    m_manager.CollectResettableActors();
    EXPECT_EQ(m_manager.Restart(), 0);
    // The counter goes from its resting 3 to 0 although there is no race, while the recorded crate
    // is not stopped.
    EXPECT_EQ(m_manager.m_iRestartFrame, 0);
    EXPECT_EQ(pCounter->m_iStops, 0);
}

TEST_F(Va2RaceManagerTest, WithoutARaceTheAIStillRefreshesItsBorders)
{
    CountingAiMgr* pAi = QorTest::AddComponent<CountingAiMgr>(*m_level);
    Car car("Car", Va2ControlKind::Human, 0);
    m_manager.m_aVehicles = {car.pVehicle};
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    // The refresh does not depend on a race, but handing over the cars does, which is why m_ready
    // stays empty here.
    EXPECT_EQ(pAi->m_iRefreshes, 1);
    EXPECT_TRUE(m_manager.m_ready.empty());
    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    m_manager.m_pRace = pRace;
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    // The count adds up over both calls: one refresh without a race and one with it.
    EXPECT_EQ(pAi->m_iRefreshes, 2);
}

TEST_F(Va2RaceManagerTest, TheLoadedRacesPathRefillsTheAIPathsAndRaisesItsFences)
{
    CountingAiMgr* pAi = QorTest::AddComponent<CountingAiMgr>(*m_level);
    QorTest::ActorScope pathActor("RacePath");
    Va2RacePath* pRacePath = QorTest::AddComponent<Va2RacePath>(*pathActor);
    QorTest::ActorScope first("AIPath1"), second("AIPath2"), stale("OldPath"), fence("StrayFence");
    Va2FastPathComp* pFirst = QorTest::AddComponent<Va2FastPathComp>(*first);
    Va2FastPathComp* pSecond = QorTest::AddComponent<Va2FastPathComp>(*second);
    Va2FastPathComp* pStale = QorTest::AddComponent<Va2FastPathComp>(*stale);
    QorTest::AddComponent<Va2ActorPath>(*fence);
    // The order is deliberately not that of creation, and the middle name has no actor. The AI
    // must get AIPath2, then AIPath1, with no gap for the unknown name.
    pRacePath->m_aiPaths.SetNames({StringId("AIPath2"), StringId("NoSuchPath"), StringId("AIPath1")});
    // An entry left from before: it has to survive the call for the wrong race and vanish with the
    // right one.
    pAi->AppendAiPath(pStale);

    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    pRace->m_path.SetEntityName(StringId("RacePath"));
    QorTest::ActorScope otherActor("OtherRace");
    CountingRace* pOther = QorTest::AddComponent<CountingRace>(*otherActor);
    // Both races name the same path, so the only difference between the two calls below is whether
    // the race is the manager's own.
    pOther->m_path.SetEntityName(StringId("RacePath"));
    m_manager.m_pRace = pRace;

    m_manager.SetupRacePath(pOther);
    EXPECT_EQ(pAi->GetAiPathCount(), 1) << "only the loaded level's race sets the paths up";
    EXPECT_FALSE(fence.Get()->GetFlags() & Va2RaceManager::kActorFlagInactive);

    m_manager.SetupRacePath(pRace);
    // Two and not three: the stale path was removed before the listed ones were added.
    ASSERT_EQ(pAi->GetAiPathCount(), 2);
    EXPECT_EQ(pAi->GetAiPath(0), pSecond);
    EXPECT_EQ(pAi->GetAiPath(1), pFirst);
    // An index outside the list, above or below, answers null.
    EXPECT_EQ(pAi->GetAiPath(2), nullptr);
    EXPECT_EQ(pAi->GetAiPath(-1), nullptr);
    // The race path lists no fences at all, so every fence actor counts as not belonging to it.
    EXPECT_TRUE(fence.Get()->GetFlags() & Va2RaceManager::kActorFlagInactive) << "a fence the path does not list goes";

    // A race path without AI paths leaves the AI's list alone.
    pRacePath->m_aiPaths.SetNames({});
    m_manager.SetupRacePath(pRace);
    // An empty list means no change here, not an empty result: the two paths from the previous
    // call stay.
    EXPECT_EQ(pAi->GetAiPathCount(), 2);
}

// Every car gets the level's cube map: the first loaded one of an active actor.
TEST_F(Va2RaceManagerTest, CarsGetTheFirstLoadedCubeMapOfAnActiveActor)
{
    using Holder = Core::ResourcePtrHolder<Graphics::BaseTexture>;
    struct Entry {
        const char* pName;
        bool bInactive;
        bool bLoaded;
    };
    // Parked is loaded but inactive, and Requested is active but has no texture yet. Chosen is the
    // first to meet both conditions; Later meets them too but comes after it.
    const Entry entries[] = {{"Parked", true, true}, {"Requested", false, false}, {"Chosen", false, true},
                             {"Later", false, true}};
    std::vector<std::unique_ptr<QorTest::ActorScope>> actors;
    std::vector<Va2LevelCubeMap*> cubeMaps;
    for (const Entry& e : entries) {
        actors.push_back(std::make_unique<QorTest::ActorScope>(e.pName));
        if (e.bInactive)
            actors.back()->Get()->AddFlags(Va2RaceManager::kActorFlagInactive);
        Va2LevelCubeMap* pCubeMap = QorTest::AddComponent<Va2LevelCubeMap>(**actors.back());
        // The holder exists in every case and only the texture inside it may be null, so finding a
        // holder is not enough to call a cube map loaded.
        pCubeMap->m_cubeMap.m_resource = StrongPtr<Holder>(new Holder(e.bLoaded ? new Graphics::BaseTexture() : nullptr));
        cubeMaps.push_back(pCubeMap);
    }
    CountingRace* pRace = QorTest::AddComponent<CountingRace>(*m_level);
    m_manager.m_pRace = pRace;
    Car a("A", Va2ControlKind::Human, 0), b("B", Va2ControlKind::AI, 1);
    m_manager.m_aVehicles = {a.pVehicle, b.pVehicle};
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    // One entry for each of the two cars, both pointing at the resource inside the component
    // itself, not at a copy.
    EXPECT_EQ(m_manager.m_cubeMaps, (std::vector<const Core::TextureResource*>(2, &cubeMaps[2]->m_cubeMap)));

    // Without Chosen and Later, only the inactive and the unloaded entries remain. The matching
    // pointers in cubeMaps are dead from here on.
    actors[2].reset();
    actors[3].reset();
    // The recorder only appends, so the first pass has to be cleared away before the second is
    // compared.
    m_manager.m_cubeMaps.clear();
    EXPECT_EQ(m_manager.OnLevelReady(Context()), 0);
    // Having no cube map is not a failure: the pass still answers 0 and both cars are handed over
    // with null.
    EXPECT_EQ(m_manager.m_cubeMaps, (std::vector<const Core::TextureResource*>(2, nullptr))) << "none: null";
}
