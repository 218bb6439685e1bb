// The respawn checker's rules: which car lying, sinking or flying away gets its respawn
// request, which cars it watches and when it looks at all.
#include <gtest/gtest.h>

#include <cmath>

#include "components/ComponentTestFixture.h"
#include "platform/engine/GameContext.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2RespawnChecker.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/BareRace.h"

using namespace Brenmor;

namespace {

using TestSupport::BareRaceManager;

// The rig's car as a racing vehicle (state 4) with every wheel in the air, and a checker.
class Va2RespawnCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pVehicle = Va2Test::CarRig::Add<Va2Vehicle>(*m_rig.m_pCar);
        m_pVehicle->m_pVehicleSDK = m_rig.m_pVehicleSDK;
        m_pVehicle->SetState(4, true);
        m_pChecker = QorTest::AddComponent<Va2RespawnChecker>(*m_level);
        GameServices::CreationDesc desc;
        // The callback check below comes after PostObjectInit because the checker has to be
        // registered for CALLBACK_MANAGE by the time its initialisation is done. Start() is left
        // to the tests, so a checker fresh from here watches no car yet.
        ASSERT_EQ(m_pChecker->PostObjectInit(desc), 0);
        EXPECT_TRUE(m_pChecker->IsCallbackRegistered(GameServices::CALLBACK_MANAGE)) << "it looks every frame";
    }

    // The car's up axis tilted about X so that its Z component is fUpZ, at height fZ.
    void Place(float fUpZ, float fZ)
    {
        // fSide completes the unit vector, so the axes stay perpendicular and of length 1: fUpZ
        // 0.0871 gives about 0.9962, and fUpZ -1 gives 0, a half turn about X that puts the car on
        // its roof. The max keeps the square root from a negative argument should fUpZ go slightly
        // past 1 in size.
        const float fSide = std::sqrt(std::max(0.f, 1.f - fUpZ * fUpZ));
        Math::Matrix34 pose;
        pose.xAxis = {1.f, 0.f, 0.f};
        pose.yAxis = {0.f, fUpZ, fSide};
        pose.zAxis = {0.f, -fSide, fUpZ};
        pose.translation = {0.f, 0.f, fZ};
        m_rig.m_pCar->SetLocalTransform(pose);
    }

    // The first iCount wheels touch the ground and the rest hang in the air: 1 grounds wheel 0 and
    // leaves 1 to 3 in the air, 0 leaves all four up.
    void SetWheelsOnGround(int iCount)
    {
        for (int i = 0; i < 4; ++i)
            m_rig.m_apWheels[i]->m_stepResults.isInAir = i >= iCount;
    }

    Va2Test::CarRig m_rig;
    // The actor's name matters: it is the first part of the checker's setting keys,
    // "Level.Va2RespawnChecker." in the last test. Declared after the rig, this scope is also
    // destroyed before it.
    QorTest::ActorScope m_level{"Level"};
    // Both pointers are borrowed from the actors that carry the components; the fixture does not
    // delete them.
    Va2Vehicle* m_pVehicle = nullptr;
    Va2RespawnChecker* m_pChecker = nullptr;
};

} // namespace

// NeedsRespawn() is asked directly about the car, without Start() or Manage(), so the watched
// slots, the racing state and edit mode play no part in these answers.
TEST_F(Va2RespawnCheckerTest, NeedsRespawnByTable)
{
    struct Case {
        const char* pWhat;
        bool bUpsideDownOn, bUnderSeaOn, bHyperspaceOn;
        float fSeaLevel, fHyperspaceHeight; // m
        float fUpZ, fZ;                     // the car's tilt and height
        int iWheelsOnGround;
        bool bExpected;
    };
    // The limits are strict. An up component of 0.0871 is still accepted and 0.0870 is not; a
    // height of 10 at sea level 10 is fine and 9.9 is under it; 100 at hyperspace height 100 is
    // fine and 100.5 is above it. One wheel on the ground is enough to stop the upside-down rule,
    // while the sea and hyperspace rules fire even with four wheels down.
    const Case cases[] = {
        {"on its side, wheels in the air", true, false, false, 0.f, 0.f, 0.f, 5.f, 0, true},
        {"on its side, one wheel down", true, false, false, 0.f, 0.f, 0.f, 5.f, 1, false},
        {"on its roof", true, false, false, 0.f, 0.f, -1.f, 5.f, 0, true},
        {"tilted exactly to the limit", true, false, false, 0.f, 0.f, 0.0871f, 5.f, 0, false},
        {"tilted just beyond the limit", true, false, false, 0.f, 0.f, 0.0870f, 5.f, 0, true},
        {"upright in the air", true, false, false, 0.f, 0.f, 1.f, 5.f, 0, false},
        {"on its roof, switch off", false, false, false, 0.f, 0.f, -1.f, 5.f, 0, false},
        {"at the sea level", false, true, false, 10.f, 0.f, 1.f, 10.f, 4, false},
        {"under the sea level", false, true, false, 10.f, 0.f, 1.f, 9.9f, 4, true},
        {"under the sea level, switch off", false, false, false, 10.f, 0.f, 1.f, 9.9f, 4, false},
        {"at the hyperspace height", false, false, true, 0.f, 100.f, 1.f, 100.f, 4, false},
        {"above the hyperspace height", false, false, true, 0.f, 100.f, 1.f, 100.5f, 4, true},
        {"above the hyperspace height, switch off", false, false, false, 0.f, 100.f, 1.f, 100.5f, 4, false},
        {"every switch off, on its roof under the sea", false, false, false, 10.f, 0.f, -1.f, -50.f, 0, false},
    };
    for (const Case& c : cases) {
        // Every setting named in the table is written again for each row, so nothing carries over
        // from the row before.
        m_pChecker->m_bUpsideDownOn = c.bUpsideDownOn;
        m_pChecker->m_bUnderSeaLevelOn = c.bUnderSeaOn;
        m_pChecker->m_bHyperspaceOn = c.bHyperspaceOn;
        m_pChecker->m_fSeaLevel = c.fSeaLevel;
        m_pChecker->m_fHyperspaceHeight = c.fHyperspaceHeight;
        Place(c.fUpZ, c.fZ);
        SetWheelsOnGround(c.iWheelsOnGround);
        EXPECT_EQ(m_pChecker->NeedsRespawn(*m_pVehicle), c.bExpected) << c.pWhat;
    }
}

// A car whose body the game holds kinematic is placed by the game, not lost by the physics.
TEST_F(Va2RespawnCheckerTest, AKinematicBodyIsLeftAlone)
{
    auto* pBody = Va2Test::CarRig::Add<GameServices::RigidBody>(*m_rig.m_pCar);
    m_pChecker->m_bUpsideDownOn = true;
    Place(-1.f, 5.f);
    SetWheelsOnGround(0);
    // The kinematic flag is set while no physics actor exists, and further down the actor is
    // destroyed before the flag changes and then made again, so each answer is taken from an actor
    // built with the flag under test.
    pBody->SetKinematic(true);
    ASSERT_EQ(pBody->InstanciatePhysicActor(), 0);
    ASSERT_NE(pBody->GetPhysicActor(), nullptr);
    EXPECT_FALSE(m_pChecker->NeedsRespawn(*m_pVehicle));
    pBody->DestroyPhysicActor();
    pBody->SetKinematic(false);
    ASSERT_EQ(pBody->InstanciatePhysicActor(), 0);
    // Same pose, same wheels, same switch: only the kinematic flag differs, which shows that it
    // alone held the request back above.
    EXPECT_TRUE(m_pChecker->NeedsRespawn(*m_pVehicle));
    pBody->DestroyPhysicActor();
}

TEST_F(Va2RespawnCheckerTest, StartWatchesTheActiveRaceVehiclesAndStopLetsThemGo)
{
    Game::GameContext& context = QorTest::EditModeScope::Context();
    BareRaceManager manager;
    QorTest::ActorScope parked("Parked");
    Va2Vehicle* pParked = QorTest::AddComponent<Va2Vehicle>(*parked);
    parked.Get()->AddFlags(Va2RaceManager::kActorFlagInactive);
    QorTest::ActorScope other("Other");
    Va2Vehicle* pOther = QorTest::AddComponent<Va2Vehicle>(*other);
    // The null entry and the inactive car are skipped and the slots fill without gaps: entries 2
    // and 3 of this list land in slots 0 and 1, and slot 2 stays null.
    manager.m_aVehicles = {nullptr, pParked, m_pVehicle, pOther};

    struct Case {
        const char* pWhat;
        bool bEditMode;
        uint32_t uTransitionFlag;
        bool bWatches;
    };
    const Case cases[] = {
        {"played", false, 0u, true},
        {"edited", true, 0u, false},
        {"loading", false, Game::GC_FLAG_LEVEL_LOADING, false},
        {"unloading", false, Game::GC_FLAG_LEVEL_UNLOADING, false},
    };
    for (const Case& c : cases) {
        QorTest::EditModeScope::Set(false);
        // This stop has to run outside edit mode, since a stop in edit mode keeps the slots and
        // the next case would then see cars left by the one before.
        m_pChecker->Stop(context);
        QorTest::EditModeScope::Set(c.bEditMode);
        context.SetFlag(c.uTransitionFlag, true);
        m_pChecker->Start(context);
        // The flag is lowered and edit mode switched off right after Start(), so what the slots
        // hold depends on the conditions at the moment of starting. No Manage() follows that could
        // fill them later.
        context.SetFlag(c.uTransitionFlag, false);
        QorTest::EditModeScope::Set(false);
        EXPECT_EQ(m_pChecker->GetVehicleSlot(0), c.bWatches ? m_pVehicle : nullptr) << c.pWhat;
        EXPECT_EQ(m_pChecker->GetVehicleSlot(1), c.bWatches ? pOther : nullptr) << c.pWhat;
        EXPECT_EQ(m_pChecker->GetVehicleSlot(2), nullptr) << c.pWhat;
    }

    // A stop while the level is edited keeps the slots.
    m_pChecker->Start(context);
    QorTest::EditModeScope::Set(true);
    // The slot still holds the car after this call, and the same call made outside edit mode a few
    // lines down empties it.
    m_pChecker->Stop(context);
    EXPECT_EQ(m_pChecker->GetVehicleSlot(0), m_pVehicle);
    QorTest::EditModeScope::Set(false);
    m_pChecker->Stop(context);
    EXPECT_EQ(m_pChecker->GetVehicleSlot(0), nullptr);
}

// A level's components start while it loads, before its race is in play: a checker started
// then watches the race's cars from its first frame in play (a level's checker would
// otherwise never watch a car), and not before.
TEST_F(Va2RespawnCheckerTest, StartedWhileTheLevelLoadsItWatchesFromTheFirstFrameInPlay)
{
    Game::GameContext& context = QorTest::EditModeScope::Context();
    BareRaceManager manager;
    manager.m_aVehicles = {m_pVehicle};
    m_pChecker->Stop(context);
    m_pChecker->m_bUpsideDownOn = true;
    Place(-1.f, 5.f);
    SetWheelsOnGround(0);
    // The states are written straight into the array to give a known beginning: racing (4) on,
    // respawn request (3) off, and no exclusive state that could stand in the way of a new
    // request.
    m_pVehicle->m_abState[3] = false;
    m_pVehicle->m_abState[4] = true;
    m_pVehicle->m_iExclusiveState = Va2Vehicle::kNoExclusiveState;

    context.SetFlag(Game::GC_FLAG_LEVEL_LOADING, true);
    m_pChecker->Start(context);
    // With the loading flag still up, this call must neither fill a slot nor raise a request,
    // although the car already lies on its roof.
    m_pChecker->Manage(context);
    EXPECT_EQ(m_pChecker->GetVehicleSlot(0), nullptr) << "still loading";
    EXPECT_FALSE(m_pVehicle->GetState(3));

    context.SetFlag(Game::GC_FLAG_LEVEL_LOADING, false);
    // One call does both jobs: it takes over the cars that Start() could not, then checks them, so
    // the request is there without waiting for another frame.
    m_pChecker->Manage(context);
    EXPECT_EQ(m_pChecker->GetVehicleSlot(0), m_pVehicle);
    EXPECT_TRUE(m_pVehicle->GetState(3)) << "the car on its roof is asked to respawn at once";

    // a checker stopped before the level came into play watches nothing
    m_pChecker->Stop(context);
    context.SetFlag(Game::GC_FLAG_LEVEL_LOADING, true);
    m_pChecker->Start(context);
    // Stop() must also drop the start that is still waiting for the level. Otherwise the Manage()
    // below would fill slot 0, as the race still lists the car.
    m_pChecker->Stop(context);
    context.SetFlag(Game::GC_FLAG_LEVEL_LOADING, false);
    m_pChecker->Manage(context);
    EXPECT_EQ(m_pChecker->GetVehicleSlot(0), nullptr);
}

TEST_F(Va2RespawnCheckerTest, ManageAsksOnlyRacingActiveCarsToRespawn)
{
    Game::GameContext& context = QorTest::EditModeScope::Context();
    BareRaceManager manager;
    manager.m_aVehicles = {m_pVehicle};
    m_pChecker->m_bUpsideDownOn = true;
    Place(-1.f, 5.f);
    SetWheelsOnGround(0);
    // a checker not started yet watches nothing, even a racing car on its roof
    m_pChecker->Manage(context);
    EXPECT_EQ(m_pChecker->GetVehicleSlot(0), nullptr);
    EXPECT_FALSE(m_pVehicle->GetState(3));
    // Started once for the whole table, so the car stays watched while its state and flags change;
    // the cases therefore test what Manage() checks on each call, not what Start() picks.
    m_pChecker->Start(context);

    struct Case {
        const char* pWhat;
        bool bRacing;   // state 4
        bool bInactive; // actor flag 0x10
        bool bEditMode;
        bool bRequest;
    };
    const Case cases[] = {
        {"racing", true, false, false, true},
        {"not racing", false, false, false, false},
        {"inactive", true, true, false, false},
        {"level edited", true, false, true, false},
    };
    for (const Case& c : cases) {
        // State 3 is cleared first, so that finding it set afterwards can only come from this
        // pass.
        m_pVehicle->m_abState[3] = false;
        m_pVehicle->m_abState[4] = c.bRacing;
        m_pVehicle->m_iExclusiveState = Va2Vehicle::kNoExclusiveState; // a fresh request, not a repeated one
        if (c.bInactive)
            m_rig.m_pCar->AddFlags(Va2RaceManager::kActorFlagInactive);
        else
            m_rig.m_pCar->RemoveFlags(Va2RaceManager::kActorFlagInactive);
        // Edit mode covers just the Manage() call and is switched off before the check, so a
        // failing case does not leave it on for the next one.
        QorTest::EditModeScope::Set(c.bEditMode);
        m_pChecker->Manage(context);
        QorTest::EditModeScope::Set(false);
        EXPECT_EQ(m_pVehicle->GetState(3), c.bRequest) << c.pWhat;
    }
    m_pChecker->Stop(context);
}

// Between its start and its stop the checker hears the setting tree, each of the eight settings.
TEST_F(Va2RespawnCheckerTest, TheTreeIsHeardFromStartToStop)
{
    Game::GameContext& context = QorTest::EditModeScope::Context();
    Va2SettingMgr& tree = *Va2SettingMgr::GetInstance();
    // Builds the full key from actor name, component name and setting, for example
    // "Level.Va2RespawnChecker.SeaLevel".
    const auto id = [&](const char* pKey) { return tree.GetID(std::string("Level.Va2RespawnChecker.") + pKey); };
    m_pChecker->Start(context);
    // The member changes as soon as the tree is written, with no Manage() in between. Switches are
    // written as integers, and 1 reads as true.
    tree.SetFloat(id("SeaLevel"), 7.5f);
    EXPECT_FLOAT_EQ(m_pChecker->m_fSeaLevel, 7.5f);
    tree.SetFloat(id("HYPHeight"), 300.f);
    EXPECT_FLOAT_EQ(m_pChecker->m_fHyperspaceHeight, 300.f);
    tree.SetInt(id("UPDOn"), 1);
    EXPECT_TRUE(m_pChecker->m_bUpsideDownOn);
    tree.SetInt(id("KODOn"), 1);
    EXPECT_TRUE(m_pChecker->m_bDeadlySurfaceOn);

    m_pChecker->Stop(context);
    // The write itself still goes to the tree; the checker keeps the last value it heard, 7.5,
    // instead of taking -3.
    tree.SetFloat(id("SeaLevel"), -3.f);
    EXPECT_FLOAT_EQ(m_pChecker->m_fSeaLevel, 7.5f) << "a stopped checker no longer listens";
}
