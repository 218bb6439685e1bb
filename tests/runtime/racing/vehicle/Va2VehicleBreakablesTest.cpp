// The breakables of a built car: parts bound to its model at start, damage by side and
// amount, states that follow each other, a bumper hanging on two joints until both give, a
// spoiler that falls off and settles, collisions turned into damage by the car's speed, and
// the side ratios the vehicle receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BreakablesCar.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "tests/support/HostileLuaFiles.h"

using namespace Brenmor;

namespace {

class Va2VehicleBreakablesScenario : public Va2Test::BreakablesFixture {};

} // namespace

TEST_F(Va2VehicleBreakablesScenario, StartShowsEachPartsFirstStateAndHangsTheBumperBodyOnTwoJoints)
{
    StartBreakables();
    for (const char* pName : {"Bumper_Front", "Door_Left", "Light_Front_Left", "Spoiler"}) {
        SCOPED_TRACE(pName);
        const BreakableData& part = Part(pName);
        ASSERT_EQ(&part.states[0], part.pCurrentState);
        EXPECT_TRUE(part.states[0].bActive);
        EXPECT_TRUE(part.states[0].bShown);
        EXPECT_FLOAT_EQ(part.states[0].fMaxLife, part.states[0].fLife);
        for (size_t i = 1; i < part.states.size(); ++i) {
            EXPECT_FALSE(part.states[i].bActive);
            EXPECT_FALSE(part.states[i].bShown);
        }
    }
    EXPECT_EQ(nullptr, Part("Zz_Disabled").pCurrentState);

    // the bumper's hanging state: a light body where its node is, held to the chassis at both anchors
    const BreakableState& hanging = Part("Bumper_Front").states[2];
    Physics::PhysicActor* pBody = hanging.LiveBody();
    ASSERT_NE(nullptr, pBody);
    const Math::Vector3 expected = m_pCar->m_pCar->GetWorldTransform().TransformPoint({0.f, -2.1f, 0.f});
    EXPECT_NEAR(expected.y, pBody->GetGlobalPosition().y, 1e-4f);
    EXPECT_NEAR(expected.z, pBody->GetGlobalPosition().z, 1e-4f);
    EXPECT_FLOAT_EQ(0.01f, pBody->GetMass());
    EXPECT_EQ(3u, pBody->GetCollisionGroup());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Physics::Joint* pJoint = hanging.LiveJoint(i);
        ASSERT_NE(nullptr, pJoint);
        EXPECT_FALSE(pJoint->IsBroken());
        EXPECT_EQ(Physics::JointType::Hinge, pJoint->GetType());
        EXPECT_EQ(m_pCar->Chassis(), pJoint->GetActor(0));
        EXPECT_EQ(pBody, pJoint->GetActor(1));
        EXPECT_FLOAT_EQ(50.f, hanging.afJointLives[i]); // the life shared between the two anchors
    }
    EXPECT_EQ(nullptr, hanging.LiveJoint(2));
    // a loose part without joints still has its body, and nothing holds it
    const BreakableState& spoiler = Part("Spoiler").states[1];
    EXPECT_NE(nullptr, spoiler.LiveBody());
    EXPECT_EQ(0, spoiler.JointCount());
}

// A car that passes through others (a ghost) limits its hanging parts' collisions too: the
// parts' bodies lose the limited groups, and never their own car's group comes back.
TEST_F(Va2VehicleBreakablesScenario, LimitedPartCollisionsReachEveryHangingBody)
{
    StartBreakables();
    Physics::PhysicActor* pBumper = Part("Bumper_Front").states[2].LiveBody();
    Physics::PhysicActor* pSpoiler = Part("Spoiler").states[1].LiveBody();
    ASSERT_NE(nullptr, pBumper);
    ASSERT_NE(nullptr, pSpoiler);
    const uint32_t uCars = (1u << 2) | (1u << 6) | (1u << 8);
    ASSERT_NE(0u, pBumper->GetCollisionMask() & (1u << 6)) << "a part of a normal car touches other cars";
    m_pBreakables->LimitPartCollisions(~uCars);
    for (Physics::PhysicActor* pBody : {pBumper, pSpoiler}) {
        EXPECT_EQ(0u, pBody->GetCollisionMask() & uCars);
        EXPECT_NE(0u, pBody->GetCollisionMask() & 1u) << "the ground still holds the part";
    }
    EXPECT_EQ(~uCars, m_pBreakables->GetPartCollisionLimit()) << "bodies made later take the limit";
}

TEST_F(Va2VehicleBreakablesScenario, DamageGoesToThePartsOfTheSideHit)
{
    StartBreakables();
    struct Expect {
        const char* pPart;
        int iState;
        float fLife;
    };
    struct Case {
        int iLocation;
        float fAmount;
        std::vector<Expect> changed; // every other part stays whole in its first state
    };
    const Case cases[] = {
        {CollisionLocation::Front, 30.f, {{"Bumper_Front", 0, 70.f}}},
        {CollisionLocation::FrontLeft, 20.f, {{"Bumper_Front", 0, 80.f}, {"Light_Front_Left", 0, 10.f}}},
        {CollisionLocation::FrontRight, 20.f, {{"Bumper_Front", 0, 80.f}}},
        {CollisionLocation::Left, 20.f, {{"Door_Left", 0, 30.f}}},
        {CollisionLocation::Rear, 10.f, {{"Spoiler", 0, 30.f}}},
        {CollisionLocation::RearLeft, 15.f, {{"Spoiler", 0, 25.f}}},
        {CollisionLocation::Right, 50.f, {}},
        {8, 50.f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iLocation);
        m_pBreakables->RepairAllParts();
        NextFrame();
        m_pBreakables->ApplyDamage(static_cast<CollisionLocation::Value>(c.iLocation), c.fAmount, false);
        for (const char* pName : {"Bumper_Front", "Door_Left", "Light_Front_Left", "Spoiler"}) {
            SCOPED_TRACE(pName);
            int iState = 0;
            float fLife = Part(pName).states[0].fMaxLife;
            for (const Expect& e : c.changed)
                if (std::string(e.pPart) == pName) {
                    iState = e.iState;
                    fLife = e.fLife;
                }
            EXPECT_EQ(iState, CurrentIndex(pName));
            EXPECT_FLOAT_EQ(fLife, CurrentLife(pName));
        }
    }
}

TEST_F(Va2VehicleBreakablesScenario, ScrapesOfTheUnderbodyOnlyReachTheBumpers)
{
    StartBreakables();
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 30.f, true);
    m_pBreakables->ApplyDamage(CollisionLocation::Left, 30.f, true);
    EXPECT_FLOAT_EQ(70.f, CurrentLife("Bumper_Front"));
    EXPECT_FLOAT_EQ(50.f, CurrentLife("Door_Left"));
    ASSERT_EQ(2u, m_pBreakables->m_frameHits.size());
    EXPECT_TRUE(m_pBreakables->m_frameHits[1].bChassisOnly);
    EXPECT_EQ(CollisionLocation::Left, m_pBreakables->m_frameHits[1].location);
}

TEST_F(Va2VehicleBreakablesScenario, AHardUnderbodyScrapeWearsTheBumperAfterItsCooldown)
{
    m_pBreakables->m_fPlateHitFactor = 0.5f; // raised to 1 at start
    StartBreakables();
    for (int i = 0; i < 30; ++i)
        NextFrame();
    m_pCar->m_pSDK->m_vGroundScrapePoint = {0.f, -1.5f, -0.3f}; // under the front
    m_pCar->m_pSDK->m_fGroundScrapeAmount = 0.2f;                // not above the threshold
    NextFrame();
    EXPECT_FLOAT_EQ(100.f, CurrentLife("Bumper_Front"));
    m_pCar->m_pSDK->m_fGroundScrapeAmount = 0.3f;
    NextFrame(); // 0.32 s since start: 10 ms x 30 x factor 1
    EXPECT_NEAR(99.7f, CurrentLife("Bumper_Front"), 1e-4f);
    for (int i = 0; i < 25; ++i)
        NextFrame(); // every frame checks, so each one starts the wait again
    EXPECT_NEAR(99.7f, CurrentLife("Bumper_Front"), 1e-4f);
    m_pCar->m_pSDK->m_fGroundScrapeAmount = 0.f;
    for (int i = 0; i < 26; ++i)
        NextFrame();
    m_pCar->m_pSDK->m_fGroundScrapeAmount = 0.3f;
    NextFrame(); // 0.27 s since the last check
    EXPECT_NEAR(99.4f, CurrentLife("Bumper_Front"), 1e-4f);
    EXPECT_FLOAT_EQ(50.f, CurrentLife("Door_Left"));
}

TEST_F(Va2VehicleBreakablesScenario, APartTakesOneHitAFrame)
{
    StartBreakables();
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 10.f, false);
    m_pBreakables->ApplyDamage(CollisionLocation::FrontLeft, 10.f, false);
    EXPECT_FLOAT_EQ(90.f, CurrentLife("Bumper_Front"));
    NextFrame();
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 10.f, false);
    EXPECT_FLOAT_EQ(80.f, CurrentLife("Bumper_Front"));
}

TEST_F(Va2VehicleBreakablesScenario, StatesFollowEachOtherAndTheLastOneEndsAtZeroUntilRepaired)
{
    StartBreakables();
    struct Step {
        float fAmount;
        int iState; // current state after the hit
        float fLife;
    };
    const Step steps[] = {
        {30.f, 0, 20.f},  // clean 50 -> 20
        {40.f, 1, 30.f},  // clean gone, the rest (20) dents the door: 50 -> 30
        {100.f, 2, 0.f},  // dent gone, 70 left: the broken door (50) cannot hold it and ends at 0
        {10.f, 2, 0.f},   // a spent last state ignores further hits
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fAmount);
        NextFrame();
        m_pBreakables->ApplyDamage(CollisionLocation::Left, s.fAmount, false);
        EXPECT_EQ(s.iState, CurrentIndex("Door_Left"));
        EXPECT_FLOAT_EQ(s.fLife, CurrentLife("Door_Left"));
        const BreakableData& door = Part("Door_Left");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(i == s.iState, door.states[i].bActive) << i;
            EXPECT_EQ(i == s.iState, door.states[i].bShown) << i;
        }
    }
    m_pBreakables->RepairAllParts();
    EXPECT_EQ(0, CurrentIndex("Door_Left"));
    EXPECT_FLOAT_EQ(50.f, CurrentLife("Door_Left"));
}

TEST_F(Va2VehicleBreakablesScenario, TheBumperHangsOnItsJointsUntilBothGive)
{
    StartBreakables();
    const BreakableState& hanging = Part("Bumper_Front").states[2];
    struct Step {
        int iLocation;
        float fAmount;
        float afJointLives[2];
        float fLife;
    };
    const Step steps[] = {
        // 220: clean (100) and dent (100) go, 20 reaches the left joint
        {CollisionLocation::Front, 220.f, {30.f, 50.f}, 80.f},
        // a front-right hit goes to the right anchor first
        {CollisionLocation::FrontRight, 40.f, {30.f, 10.f}, 40.f},
        // the right joint gives; what it could not take goes to the left one
        {CollisionLocation::FrontRight, 30.f, {10.f, -1.f}, 10.f},
        {CollisionLocation::Front, 50.f, {-1.f, -1.f}, 0.f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fAmount);
        NextFrame();
        m_pBreakables->ApplyDamage(static_cast<CollisionLocation::Value>(s.iLocation), s.fAmount, false);
        ASSERT_EQ(2, CurrentIndex("Bumper_Front"));
        EXPECT_FLOAT_EQ(s.afJointLives[0], hanging.afJointLives[0]);
        EXPECT_FLOAT_EQ(s.afJointLives[1], hanging.afJointLives[1]);
        EXPECT_FLOAT_EQ(s.fLife, hanging.fLife);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(nullptr, hanging.LiveJoint(i));
            EXPECT_EQ(s.afJointLives[i] < 0.f, hanging.LiveJoint(i)->IsBroken()) << i;
        }
    }
    EXPECT_FALSE(hanging.HasIntactJoint());
    // repaired, the bumper is whole again and hangs on two new joints ready for its next fall
    m_pBreakables->RepairAllParts();
    EXPECT_EQ(0, CurrentIndex("Bumper_Front"));
    EXPECT_TRUE(hanging.HasIntactJoint());
    EXPECT_EQ(2, hanging.JointCount());
}

// A hanging part is held up by its joints under gravity: its body reaches its anchors (a body
// of no size was only spun by its joints and fell away from the car while they held).
class Va2HangingPartJoints : public Va2Test::BreakablesFixture, public ::testing::WithParamInterface<int> {};

TEST_P(Va2HangingPartJoints, AHangingBumperStaysOnItsAnchorsUnderGravity)
{
    Brenmor::GameServices::CreationDesc desc;
    ASSERT_EQ(0, m_pBreakables->PostObjectInit(desc));
    Va2Test::AddPartNodes(m_pModel.Get(), *m_pBreakables);
    // the loose bumper's node 0.3 m below the line of its anchors (0.6 m either side of its root)
    Graphics::GraphNode* pNode = BreakableFindNode(m_pModel.Get(), "BF_Physic");
    ASSERT_NE(nullptr, pNode);
    Math::Matrix34 below;
    below.translation = {0.f, 0.f, -0.3f};
    pNode->SetLocalMatrix(below);
    BreakableState& hanging = Part("Bumper_Front").states[2];
    hanging.iJointType = GetParam();
    if (GetParam() == 2) { // a cone of 15 degrees either way, as the sample car's spoiler
        hanging.afLimitPair[0] = 15.f;
        hanging.afLimitPair[1] = 15.f;
    }
    ASSERT_EQ(0, m_pBreakables->Start(Context()));
    m_bStarted = true;
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 220.f, false);
    ASSERT_EQ(2, CurrentIndex("Bumper_Front"));
    Physics::PhysicActor* pBody = hanging.LiveBody();
    ASSERT_NE(nullptr, pBody);
    ASSERT_TRUE(hanging.HasIntactJoint());
    m_pCar->Chassis()->SetKinematic(true); // the car holds still; only the bumper may move
    const Math::Matrix34 car = m_pCar->m_pCar->GetWorldTransform();
    const Math::Vector3 anchors[2] = {car.TransformPoint({0.6f, -2.1f, 0.f}), car.TransformPoint({-0.6f, -2.1f, 0.f})};
    // its middle lies 0.67 m from each anchor, and stays so however it swings on its joints
    const float fReach = std::sqrt(0.6f * 0.6f + 0.3f * 0.3f);
    float fWorst = 0.f, fFastestSpin = 0.f;
    for (int i = 0; i < 100; ++i) {
        Physics::PhysicsManager::GetInstance()->GetScene()->Simulate(Physics::PhysicsManager::kStepSeconds);
        NextFrame();
        for (const Math::Vector3& anchor : anchors)
            fWorst = std::max(fWorst, std::fabs((pBody->GetGlobalPosition() - anchor).Length() - fReach));
        fFastestSpin = std::max(fFastestSpin, pBody->GetAngularVelocity().Length());
    }
    EXPECT_TRUE(hanging.HasIntactJoint());
    EXPECT_LT(fWorst, 0.05f) << "m: the bumper stays on its anchors for a second";
    EXPECT_LT(fFastestSpin, 10.f) << "rad/s: it swings on its joints, it does not whirl";
}

INSTANTIATE_TEST_SUITE_P(HingeAndCone, Va2HangingPartJoints, ::testing::Values(1, 2));

TEST_F(Va2VehicleBreakablesScenario, AHangingPartWithoutJointsFallsOffAtOnceAndSettlesAfterASecond)
{
    StartBreakables();
    const BreakableState& loose = Part("Spoiler").states[1];
    Physics::PhysicActor* pBody = loose.LiveBody();
    ASSERT_NE(nullptr, pBody);
    m_pBreakables->ApplyDamage(CollisionLocation::Rear, 40.f, false);
    EXPECT_EQ(0, CurrentIndex("Spoiler")); // exactly spent: nothing left over to move it on
    NextFrame();
    m_pBreakables->ApplyDamage(CollisionLocation::Rear, 1.f, false);
    ASSERT_EQ(1, CurrentIndex("Spoiler"));
    EXPECT_TRUE(loose.bDetached);
    EXPECT_FLOAT_EQ(1.f, loose.fTimer);
    // thrown away from the car (it sits at the rear, +Y) and upwards
    const Math::Vector3 v = pBody->GetLinearVelocity();
    EXPECT_GT(v.y, 0.f);
    EXPECT_GT(v.z, 0.f);
    EXPECT_EQ(3u, pBody->GetCollisionGroup());
    EXPECT_EQ(2u, pBody->GetContactReportFlags()); // the spoiler asks for its contacts
    const float fStartZ = pBody->GetGlobalPosition().z;
    for (int i = 0; i < 98; ++i) {
        Physics::PhysicsManager::GetInstance()->GetScene()->Simulate(Physics::PhysicsManager::kStepSeconds);
        NextFrame();
    }
    EXPECT_EQ(3u, pBody->GetCollisionGroup()); // still settling at 0.98 s
    for (int i = 0; i < 3; ++i)
        NextFrame();
    EXPECT_EQ(5u, pBody->GetCollisionGroup());
    EXPECT_FLOAT_EQ(2.f, pBody->GetMass());
    EXPECT_NE(fStartZ, pBody->GetGlobalPosition().z); // a real body, moved by the scene
}

TEST_F(Va2VehicleBreakablesScenario, CollisionsDealDamageByTheCarsSpeedOncePerSide)
{
    StartBreakables();
    const Math::Matrix34 car = m_pCar->m_pCar->GetWorldTransform();
    const Math::Vector3 front = car.TransformPoint({0.f, -1.9f, 0.f});
    const Math::Vector3 frontAgain = car.TransformPoint({0.1f, -1.9f, 0.f});
    const Math::Vector3 middle = car.TransformPoint({0.f, 0.f, 0.f});
    struct Case {
        const char* pWhat;
        float fSpeedKmh;
        std::vector<Math::Vector3> points;
        bool bDynamic;
        float fOtherMass;
        int iState; // of the bumper afterwards
        float fLife;
    };
    const Case cases[] = {
        {"5 km/h does nothing", 5.f, {front}, false, 0.f, 0, 100.f},
        {"just above 5 km/h", 5.1f, {front}, false, 0.f, 0, 70.f},
        {"above 30 km/h", 30.1f, {front}, false, 0.f, 1, 90.f},
        {"two contacts at the front count once", 50.f, {front, frontAgain}, false, 0.f, 1, 90.f},
        {"inside the car: no side", 50.f, {middle}, false, 0.f, 0, 100.f},
        {"a light moving collider", 50.f, {front}, true, 500.f, 0, 90.f},
        {"a collider of 20 kg is ignored", 50.f, {front}, true, 20.f, 0, 100.f},
        {"a massive moving collider", 50.f, {front}, true, 1000.f, 1, 90.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_pBreakables->RepairAllParts();
        NextFrame();
        std::vector<GameServices::ContactPoint> contacts(c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i)
            contacts[i].position = c.points[i];
        GameServices::CollisionInfo info;
        info.pOtherPhysicActor = m_pCar->Chassis();
        info.pContacts = contacts.data();
        info.uContactCount = static_cast<uint32_t>(contacts.size());
        info.iKind = GameServices::CollisionInfo::kImpact;
        info.bOtherIsDynamic = c.bDynamic;
        info.fOtherMass = c.fOtherMass;
        m_pBreakables->m_fSpeedKmh = c.fSpeedKmh;
        m_pBreakables->OnCollisionGameplay(info);
        EXPECT_EQ(c.iState, CurrentIndex("Bumper_Front"));
        EXPECT_FLOAT_EQ(c.fLife, CurrentLife("Bumper_Front"));
    }
}

TEST_F(Va2VehicleBreakablesScenario, TheVehicleReceivesTheLifeLeftOnEachSide)
{
    StartBreakables();
    m_pBreakables->ApplyDamage(CollisionLocation::Left, 70.f, false); // door: clean gone, dent at 30
    m_pBreakables->ApplyDamage(CollisionLocation::Rear, 10.f, false);  // spoiler: clean at 30
    NextFrame();
    // left: clean 0 + dent 30 + broken-to-come 50 of 150; rear: 30 + 40 of 80
    EXPECT_FLOAT_EQ(80.f / 150.f, m_pVehicle->m_afSideLifeRatios[1]);
    EXPECT_FLOAT_EQ(70.f / 80.f, m_pVehicle->m_afSideLifeRatios[3]);
    EXPECT_FLOAT_EQ(1.f, m_pVehicle->m_afSideLifeRatios[2]); // front untouched
    EXPECT_FLOAT_EQ(1.f, m_pVehicle->m_afSideLifeRatios[0]); // no part on the right
    float fRemaining = 0.f;
    float fMaximum = 0.f;
    Va2VehicleBreakables::GetPartLifeSums(Part("Door_Left"), fRemaining, fMaximum);
    EXPECT_FLOAT_EQ(80.f, fRemaining);
    EXPECT_FLOAT_EQ(150.f, fMaximum);
}

TEST_F(Va2VehicleBreakablesScenario, HiddenPartsStayHiddenThroughDamageUntilShownAgain)
{
    StartBreakables();
    m_pBreakables->HideAllPartModels();
    m_pBreakables->ApplyDamage(CollisionLocation::Left, 70.f, false); // the door moves on to its dent
    m_pBreakables->ApplyDamage(CollisionLocation::Rear, 41.f, false); // the spoiler falls off
    const BreakableData& door = Part("Door_Left");
    ASSERT_EQ(1, CurrentIndex("Door_Left"));
    for (const BreakableState& state : door.states)
        EXPECT_FALSE(state.bShown);

    m_pBreakables->ShowCurrentPartModels();
    EXPECT_FALSE(door.states[0].bShown);
    EXPECT_TRUE(door.states[1].bShown);
    EXPECT_FALSE(door.states[2].bShown);
    EXPECT_TRUE(Part("Bumper_Front").states[0].bShown);
    const BreakableData& spoiler = Part("Spoiler");
    ASSERT_TRUE(spoiler.states[1].bDetached);
    EXPECT_FALSE(spoiler.states[0].bShown);
    EXPECT_FALSE(spoiler.states[1].bShown); // lying on the road, no longer part of the car
}

// A refresh re-applies each state's own activation: an active state is whole again, an
// inactive one has no life; before the start it leaves the parts as their file made them.
TEST_F(Va2VehicleBreakablesScenario, ARefreshMakesActiveStatesWholeAgainOnceStarted)
{
    Brenmor::GameServices::CreationDesc desc;
    ASSERT_EQ(0, m_pBreakables->PostObjectInit(desc));
    Va2Test::AddPartNodes(m_pModel.Get(), *m_pBreakables);
    std::vector<std::pair<bool, float>> loaded;
    for (const BreakableState& state : Part("Door_Left").states)
        loaded.emplace_back(state.bShown, state.fLife);
    m_pBreakables->RefreshParts();
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i].first, Part("Door_Left").states[i].bShown) << "state " << i << " before the start";
        EXPECT_FLOAT_EQ(loaded[i].second, Part("Door_Left").states[i].fLife) << "state " << i << " before the start";
    }

    ASSERT_EQ(0, m_pBreakables->Start(Context()));
    m_bStarted = true;
    m_pBreakables->ApplyDamage(CollisionLocation::Left, 70.f, false); // the door moves on to its dent
    ASSERT_EQ(1, CurrentIndex("Door_Left"));
    ASSERT_FLOAT_EQ(30.f, CurrentLife("Door_Left"));
    m_pBreakables->RefreshParts();
    EXPECT_EQ(1, CurrentIndex("Door_Left"));
    EXPECT_FLOAT_EQ(50.f, CurrentLife("Door_Left"));
    EXPECT_TRUE(Part("Door_Left").states[1].bShown);
    EXPECT_FLOAT_EQ(0.f, Part("Door_Left").states[2].fLife);
}

TEST_F(Va2VehicleBreakablesScenario, TheAlternateRenderModeLeavesPartsHangingByNothing)
{
    StartBreakables();
    m_pBreakables->SwitchPartsRenderMode(true);
    EXPECT_TRUE(Part("Door_Left").bRenderModeApplied);
    EXPECT_TRUE(Part("Bumper_Front").bRenderModeApplied);
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 220.f, false); // hanging on both joints
    NextFrame();
    EXPECT_TRUE(Part("Bumper_Front").bRenderModeApplied);
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 200.f, false); // both joints give
    NextFrame();
    EXPECT_FALSE(Part("Bumper_Front").bRenderModeApplied);
    EXPECT_TRUE(Part("Bumper_Front").bRenderModeWanted);
    EXPECT_TRUE(Part("Door_Left").bRenderModeApplied);
    m_pBreakables->SwitchPartsRenderMode(true); // asked again: still not for the loose bumper
    EXPECT_FALSE(Part("Bumper_Front").bRenderModeApplied);
    m_pBreakables->SwitchPartsRenderMode(false);
    EXPECT_FALSE(Part("Door_Left").bRenderModeApplied);
}

TEST_F(Va2VehicleBreakablesScenario, AFrameReachesEveryPartFromFirstToLast)
{
    StartBreakables();
    ASSERT_EQ(5u, m_pBreakables->m_parts.GetCount());
    for (const auto& [name, pPart] : m_pBreakables->m_parts.GetElements()) {
        pPart->bHitThisFrame = true;
        pPart->bRenderModeWanted = true;
    }
    NextFrame();
    // every part's mark is cleared; every enabled part's shown state takes the wanted mode
    for (const auto& [name, pPart] : m_pBreakables->m_parts.GetElements()) {
        SCOPED_TRACE(name.c_str());
        EXPECT_FALSE(pPart->bHitThisFrame);
        EXPECT_EQ(pPart->bEnabled, pPart->bRenderModeApplied);
    }
}

// A part added after frames have run is reached by the next frame like the loaded ones.
TEST_F(Va2VehicleBreakablesScenario, APartAddedAfterFramesIsReachedByTheNextFrame)
{
    StartBreakables();
    NextFrame();
    auto pAdded = std::make_unique<BreakableData>();
    BreakableData* pRaw = pAdded.get();
    ASSERT_TRUE(m_pBreakables->m_parts.AddElement(StringId("Added_Part"), std::move(pAdded)));
    for (const auto& [name, pPart] : m_pBreakables->m_parts.GetElements())
        pPart->bHitThisFrame = true;
    NextFrame();
    for (const auto& [name, pPart] : m_pBreakables->m_parts.GetElements()) {
        SCOPED_TRACE(name.c_str());
        EXPECT_FALSE(pPart->bHitThisFrame);
    }
    EXPECT_FALSE(pRaw->bHitThisFrame);
}

TEST_F(Va2VehicleBreakablesScenario, DamageWaitsWhileBreakablesAreOff)
{
    StartBreakables();
    m_pBreakables->m_bActivateBreakable = false;
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 30.f, false);
    EXPECT_FLOAT_EQ(100.f, CurrentLife("Bumper_Front"));
    EXPECT_TRUE(m_pBreakables->m_frameHits.empty());
}

TEST_F(Va2VehicleBreakablesScenario, AFileOfMorePartsThanTheCarKeepsIsRefusedByName)
{
    Core::LogCapture capture;
    m_pBreakables->m_sBreakablesFile = "DATA:/parts_seventeen.lua";
    GameServices::CreationDesc desc;
    EXPECT_EQ(0x10000, m_pBreakables->PostObjectInit(desc));
    EXPECT_EQ(0u, m_pBreakables->m_parts.GetCount());
    EXPECT_TRUE(capture.Contains("Breakables file DATA:/parts_seventeen.lua declares 17 parts, more than the 16 a "
                                 "car keeps",
                                 Core::LOG_ERROR));
}

TEST_F(Va2VehicleBreakablesScenario, AFileThatIsNotPlainDataIsRefused)
{
    for (const char* pFile : {"DATA:/parts_endless.lua", "DATA:/parts_host.lua"}) {
        SCOPED_TRACE(pFile);
        Core::LogCapture capture;
        m_pBreakables->m_sBreakablesFile = pFile;
        GameServices::CreationDesc desc;
        EXPECT_EQ(0x10000, m_pBreakables->PostObjectInit(desc));
        EXPECT_EQ(0u, m_pBreakables->m_parts.GetCount());
        EXPECT_TRUE(capture.Contains(std::string("Error parsing config file ") + pFile, Core::LOG_ERROR));
    }
}

// The parts and set-up files run once, in the sandbox, where os does not exist: a file that
// calls it is refused (the component does not start), one that calls it only when it finds
// os gives the data it declares; no shell command runs either way.
TEST_F(Va2VehicleBreakablesScenario, FilesReachingForTheHostRunNothing)
{
    const auto fixture = [](const char* pName) {
        std::ifstream file(std::string(QorTestSourcePath("/tests/fixtures/vehicle/breakables/")) + pName);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string sParts = fixture("parts_good.lua");
    const std::string sSetup = fixture("setup.lua");
    using H = TestSupport::HostileLuaFiles;
    struct Case {
        const char* pWhat;
        bool bSetup; // the set-up file is hostile, else the parts file
        std::string (H::*variant)(const std::string&) const;
        int iInit;
        uint32_t uParts;
        float fCooldown; // s, the set-up's MinTimeBetweenCollision afterwards (0.25 by default)
        const char* pLogged;
    };
    const Case cases[] = {
        {"parts calling os", false, &H::Direct, 0x10000, 0, 0.25f, "Error parsing config file HOSTILE:/parts.lua"},
        {"parts calling os when found", false, &H::Guarded, 0, 5, 0.5f, nullptr},
        {"parts looping when os is found", false, &H::GuardedLoop, 0, 5, 0.5f, nullptr},
        {"set-up calling os", true, &H::Direct, 0x10000, 5, 0.25f,
         "Breakables setup file HOSTILE:/setup.lua is not used: it is missing or does not run as plain data"},
        {"set-up calling os when found", true, &H::Guarded, 0, 5, 0.5f, nullptr},
        {"set-up looping when os is found", true, &H::GuardedLoop, 0, 5, 0.5f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        H files;
        m_pBreakables->m_sBreakablesFile = files.Write("parts.lua", c.bSetup ? sParts : (files.*c.variant)(sParts));
        m_pBreakables->m_sSetupFile = files.Write("setup.lua", c.bSetup ? (files.*c.variant)(sSetup) : sSetup);
        m_pBreakables->m_setup.fMinTimeBetweenCollision = 0.f;
        Core::LogCapture capture;
        GameServices::CreationDesc desc;
        EXPECT_EQ(c.iInit, m_pBreakables->PostObjectInit(desc));
        EXPECT_FALSE(files.MarkerExists());
        EXPECT_EQ(c.uParts, m_pBreakables->m_parts.GetCount());
        if (c.bSetup || c.iInit == 0) {
            EXPECT_FLOAT_EQ(c.fCooldown, m_pBreakables->m_setup.fMinTimeBetweenCollision);
        }
        if (c.pLogged) {
            EXPECT_TRUE(capture.Contains(c.pLogged, Core::LOG_ERROR)) << c.pLogged;
        }
        EXPECT_TRUE(Core::LuaScript::GetInstance()->GetLuaState()->GetGlobal("BreakablesSetup").IsNil());
        EXPECT_TRUE(Core::LuaScript::GetInstance()->GetLuaState()->GetGlobal("Breakables").IsNil());
    }
}

TEST_F(Va2VehicleBreakablesScenario, SetupAndDebrisFilesAreRead)
{
    m_pBreakables->m_sSetupFile = "DATA:/setup.lua";
    m_pBreakables->m_sFxFile = "DATA:/debris.lua";
    GameServices::CreationDesc desc;
    ASSERT_EQ(0, m_pBreakables->PostObjectInit(desc));
    EXPECT_FLOAT_EQ(0.5f, m_pBreakables->m_setup.fMinTimeBetweenCollision);
    EXPECT_FLOAT_EQ(800.f, m_pBreakables->m_setup.fMassiveDynamicWeight);
    EXPECT_FLOAT_EQ(2.5f, m_pBreakables->m_setup.fRadiusMax);
    EXPECT_EQ((std::vector<float>{1.f, 0.5f}), m_pBreakables->m_afDamagesFactors);
    EXPECT_EQ(10u, m_pBreakables->m_fxPool.size()); // five slots for each of the two descriptions
    EXPECT_TRUE(Core::LuaScript::GetInstance()->GetLuaState()->GetGlobal("BreakablesSetup").IsNil());
}

// A damaged set-up file fails the start with its code and a logged error, and leaves every
// set-up value at its default, not half of the file read.
TEST_F(Va2VehicleBreakablesScenario, ADamagedSetupFileLeavesTheDefaults)
{
    const std::string sGood = "MinForceDetection = 11, MaxForce = 900, MaxSpeedHit = 160, MinTimeBetweenCollision = 0.5,"
                              " MinDistBetweenCollision = 0.25, DynamicFactor = 0.05, RearFactor = 0.4,"
                              " MassiveDynamicWeight = 800, RadiusMin = 1.5";
    struct Case {
        const char* pWhat;
        std::string sText;
        int iInit;
        const char* pLogged;
    };
    const Case cases[] = {
        {"a value missing", "BreakablesSetup = { " + sGood + ", DamagesFactors = { 1 } }", 0x10002,
         "RadiusMax is missing or not a number"},
        {"a value past a float", "BreakablesSetup = { " + sGood + ", RadiusMax = 1e39, DamagesFactors = { 1 } }",
         0x10001, "RadiusMax must be above 0"},
        {"a value too small for a float", "BreakablesSetup = { " + sGood + ", RadiusMax = 1e-50, DamagesFactors = { 1 } }",
         0x10001, "RadiusMax must be above 0"},
        {"only factors past a float", "BreakablesSetup = { " + sGood + ", RadiusMax = 2.5, DamagesFactors = { 1e39, -1e39 } }",
         0x10001, "DamagesFactors holds no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        TestSupport::HostileLuaFiles files;
        m_pBreakables->m_sSetupFile = files.Write("setup.lua", c.sText);
        Core::LogCapture capture;
        GameServices::CreationDesc desc;
        EXPECT_EQ(c.iInit, m_pBreakables->PostObjectInit(desc));
        EXPECT_TRUE(capture.Contains(c.pLogged, Core::LOG_ERROR)) << c.pLogged;
        EXPECT_FLOAT_EQ(10.f, m_pBreakables->m_setup.fMinForceDetection);
        EXPECT_FLOAT_EQ(0.25f, m_pBreakables->m_setup.fMinTimeBetweenCollision);
        EXPECT_FLOAT_EQ(1000.f, m_pBreakables->m_setup.fMassiveDynamicWeight);
        EXPECT_TRUE(m_pBreakables->m_afDamagesFactors.empty());
    }
}

TEST(Va2VehicleBreakablesRules, PointsOfTheCarFrameFallOnTheirSide)
{
    QorTest::ActorScope actor("Car");
    Va2VehicleBreakables& breakables = *QorTest::AddComponent<Va2VehicleBreakables>(*actor);
    breakables.m_fFrontRearDepth = 1.2f;
    breakables.m_fSideWidth = 0.34f;
    struct Case {
        float x, y;
        int iLocation;
    };
    const Case cases[] = {
        {0.f, 0.f, 8},         {0.f, -1.2f, CollisionLocation::Front},   {0.f, -1.19f, 8},
        {0.34f, -1.2f, CollisionLocation::FrontLeft}, {-0.34f, -1.2f, CollisionLocation::FrontRight},
        {0.34f, 0.f, CollisionLocation::Left},        {-0.34f, 0.f, CollisionLocation::Right},
        {0.33f, 0.f, 8},       {0.f, 1.2f, CollisionLocation::Rear},     {0.5f, 2.f, CollisionLocation::RearLeft},
        {-0.5f, 2.f, CollisionLocation::RearRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.iLocation, breakables.LocationOfLocalPoint({c.x, c.y, 0.f})) << c.x << ", " << c.y;
}

TEST(Va2VehicleBreakablesRules, DamageLevels)
{
    const std::pair<float, int32_t> cases[] = {{10.f, 0},  {10.5f, 1}, {110.f, 1}, {110.5f, 2}, {210.f, 2},
                                               {211.f, 3}, {310.f, 3}, {311.f, 4}, {410.f, 4},  {411.f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Va2VehicleBreakables::DamageLevel(c.first)) << c.first;
}
