// Welded bodies ride on their carrier and leave with its velocity; the sweep-back takes a
// body's speed into the obstacle; no body outruns its sweep; loose pieces that fall out of
// the level leave the scene; sleeping bodies keep their bounds.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physics/PhysicsScene.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

constexpr float kStep = 0.01f; // s, the game's fixed step

PhysicActor* MakeBox(PhysicsScene& scene, const Math::Vector3& pos, const Math::Vector3& size, float fMass,
                     bool bGravity = true)
{
    BodyDesc body;
    body.mass = fMass;
    body.disableGravity = !bGravity;
    ActorDesc desc;
    desc.scene = &scene;
    desc.name = "box";
    desc.globalPose.translation = pos;
    desc.body = fMass > 0.f ? &body : nullptr;
    ShapeDesc shape;
    shape.dimensions = size;
    desc.shapes.push_back(shape);
    return scene.CreateActor(desc);
}

// A flat road: a static slab whose top is at z = 0.
PhysicActor* MakeRoad(PhysicsScene& scene) { return MakeBox(scene, {0.f, 0.f, -0.5f}, {2000.f, 2000.f, 1.f}, 0.f); }

Joint* Weld(PhysicsScene& scene, PhysicActor* pCarrier, PhysicActor* pPart, const Math::Vector3& anchorWorld)
{
    JointDesc d;
    d.scene = &scene;
    d.name = "weld";
    d.type = JointType::Hinge;
    d.actors[0] = pCarrier;
    d.actors[1] = pPart;
    d.localAnchor[0] = anchorWorld - pCarrier->GetGlobalPosition();
    d.localAnchor[1] = anchorWorld - pPart->GetGlobalPosition();
    d.weld = true;
    return scene.CreateJoint(d);
}

} // namespace

// A welded part keeps its place on a tumbling carrier without any solver constraint, and
// when its weld breaks it leaves with the carrier's velocity at its place (v + w x r).
TEST(PhysicsSceneWeld, APartRidesOnItsCarrierAndLeavesWithThePointVelocity)
{
    PhysicsScene scene;
    PhysicActor* pCar = MakeBox(scene, {0.f, 0.f, 50.f}, {2.f, 4.f, 1.f}, 1200.f);
    PhysicActor* pPart = MakeBox(scene, {0.f, 2.2f, 50.f}, {1.8f, 0.2f, 0.4f}, 0.01f);
    Joint* pWeld = Weld(scene, pCar, pPart, {0.f, 2.f, 50.f});
    ASSERT_NE(nullptr, pWeld);
    EXPECT_TRUE(pPart->IsCarried());
    EXPECT_EQ(0, scene.GetBtWorld()->getNumConstraints());
    pCar->SetLinearVelocity({3.f, 40.f, 0.f});
    pCar->SetAngularVelocity({0.5f, 0.f, 2.f});
    for (int i = 0; i < 50; ++i)
        scene.Simulate(kStep);
    const Math::Vector3 offset = pCar->GetGlobalPose().TransformPoint({0.f, 2.2f, 0.f});
    EXPECT_NEAR(0.f, (offset - pPart->GetGlobalPosition()).Length(), 1e-3f);

    // a blow to the car just now: the part leaves with the car's motion of this moment
    pCar->SetLinearVelocity({-6.f, 25.f, 4.f});
    pCar->SetAngularVelocity({0.f, 3.f, -1.f});
    pWeld->Break();
    EXPECT_FALSE(pPart->IsCarried());
    const Math::Vector3 r = pPart->GetGlobalPosition() - pCar->GetGlobalPose().TransformPoint(Math::Vector3());
    const Math::Vector3 expected = pCar->GetLinearVelocity() + pCar->GetAngularVelocity().Cross(r);
    EXPECT_NEAR(0.f, (expected - pPart->GetLinearVelocity()).Length(), 1e-3f);
    // loose, it falls on its own: gravity and nothing else
    const Math::Vector3 v0 = pPart->GetLinearVelocity();
    scene.Simulate(kStep);
    EXPECT_NEAR(v0.z - 9.81f * kStep, pPart->GetLinearVelocity().z, 1e-3f);
}

// A bumper that breaks off a car doing 150 km/h stays on the road and comes to rest (or
// is taken out of the scene): it never passes through the road, never leaves at hundreds of
// metres a second.
TEST(PhysicsSceneWeld, ABumperBrokenOffAtFullSpeedStaysOnTheRoad)
{
    struct Case {
        const char* pName;
        Math::Vector3 partSize; // m
        float fPartMass;        // kg once loose
    } const cases[] = {
        {"bumper", {1.8f, 0.2f, 0.35f}, 8.f},
        {"light", {0.25f, 0.1f, 0.15f}, 0.5f},
        {"hanging 10 g body", {1.8f, 0.2f, 0.35f}, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        PhysicsScene scene;
        MakeRoad(scene);
        PhysicActor* pCar = MakeBox(scene, {0.f, 0.f, 0.75f}, {1.8f, 4.f, 1.2f}, 1200.f, false);
        PhysicActor* pPart = MakeBox(scene, {0.f, -2.1f, 0.3f}, c.partSize, 0.01f);
        pPart->SetDiscardedWhenLost(true);
        Joint* pWeld = Weld(scene, pCar, pPart, {0.f, -2.f, 0.3f});
        ASSERT_NE(nullptr, pWeld);
        const float kSpeed = 150.f / 3.6f;
        pCar->SetLinearVelocity({0.f, -kSpeed, 0.f});
        for (int i = 0; i < 10; ++i)
            scene.Simulate(kStep);
        pWeld->Break();
        pPart->SetMass(c.fPartMass);
        float fLowest = 1e9f, fFastest = 0.f;
        for (int i = 0; i < 1500; ++i) {
            scene.Simulate(kStep);
            if (!pPart->IsActive())
                break;
            fLowest = std::fmin(fLowest, pPart->GetGlobalPosition().z);
            fFastest = std::fmax(fFastest, pPart->GetLinearVelocity().Length());
        }
        EXPECT_TRUE(pPart->IsActive()) << "the part fell out of the level";
        EXPECT_GT(fLowest, -0.05f) << "the part went into the road";
        EXPECT_LT(fFastest, kSpeed * 1.5f) << "the part left faster than the car drove";
        if (pPart->IsActive()) {
            EXPECT_LT(pPart->GetLinearVelocity().Length(), 0.5f) << "the part did not come to rest";
        }
        // it went along the road the car drove, not off into the distance
        EXPECT_LT(pPart->GetGlobalPosition().Length(), 200.f);
    }
}

// The sweep-back puts a body that would have crossed a wall in one step against it, and
// takes its speed into the wall; its speed along the wall stays.
TEST(PhysicsSceneSweep, ABodyPutBackLosesItsSpeedIntoTheWall)
{
    PhysicsScene scene;
    MakeBox(scene, {5.f, 0.f, 0.f}, {0.05f, 20.f, 20.f}, 0.f); // a thin wall facing -x
    PhysicActor* pShot = MakeBox(scene, {0.f, 0.f, 0.f}, {0.2f, 0.2f, 0.2f}, 1.f, false);
    pShot->SetLinearVelocity({80.f, 20.f, 0.f}); // 0.8 m a step: through the wall unswept
    for (int i = 0; i < 7 && pShot->GetGlobalPosition().x < 4.f; ++i)
        scene.Simulate(kStep);
    scene.Simulate(kStep); // the step that would cross
    EXPECT_LT(pShot->GetGlobalPosition().x, 5.f) << "the body went through the wall";
    EXPECT_LE(pShot->GetLinearVelocity().x, 1e-3f) << "the body kept its speed into the wall";
    EXPECT_NEAR(20.f, pShot->GetLinearVelocity().y, 1.f) << "its speed along the wall was lost";
}

// Nothing moves faster than a step can sweep: a small body given a thousand metres a second
// (a solver fault) is slowed to no more than a few hundred, nothing in a rally goes faster.
TEST(PhysicsSceneSweep, NoBodyOutrunsItsSweep)
{
    PhysicsScene scene;
    PhysicActor* pPiece = MakeBox(scene, {0.f, 0.f, 10.f}, {0.1f, 0.1f, 0.1f}, 0.1f, false);
    pPiece->SetLinearVelocity({1000.f, 0.f, 0.f});
    scene.Simulate(kStep);
    EXPECT_LT(pPiece->GetLinearVelocity().Length(), 350.f);
    // a car at its top speed is never slowed
    PhysicActor* pCar = MakeBox(scene, {0.f, 50.f, 10.f}, {1.8f, 4.f, 1.2f}, 1200.f, false);
    pCar->SetLinearVelocity({0.f, 70.f, 0.f});
    scene.Simulate(kStep);
    EXPECT_NEAR(70.f, pCar->GetLinearVelocity().Length(), 1e-3f);
}

// A loose piece far below everything static is out of the scene; a body that is not a loose
// piece (a car) is left to its owner; welding the piece on again brings it back.
TEST(PhysicsSceneLost, PiecesFallenOutOfTheLevelLeaveTheScene)
{
    struct Case {
        const char* pName;
        float fHeight; // m
        bool bLoosePiece;
        bool bStaysActive;
    } const cases[] = {
        {"on the road", 0.5f, true, true},
        {"in a deep ravine of the level", -20.f, true, true},
        {"far under the level", -200.f, true, false},
        {"a car far under the level", -200.f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        PhysicsScene scene;
        MakeRoad(scene);
        PhysicActor* pBody = MakeBox(scene, {0.f, 0.f, c.fHeight}, {0.3f, 0.3f, 0.3f}, 1.f);
        pBody->SetDiscardedWhenLost(c.bLoosePiece);
        scene.Simulate(kStep);
        EXPECT_EQ(c.bStaysActive, pBody->IsActive());
        EXPECT_EQ(!c.bStaysActive, pBody->IsLost());
        if (c.bStaysActive)
            continue;
        // welded back where it belongs: its own frame on the carrier's centre
        PhysicActor* pCarrier = MakeBox(scene, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f}, 100.f);
        JointDesc d;
        d.scene = &scene;
        d.type = JointType::Hinge;
        d.actors[0] = pCarrier;
        d.actors[1] = pBody;
        d.weld = true;
        ASSERT_NE(nullptr, scene.CreateJoint(d));
        EXPECT_TRUE(pBody->IsActive());
        EXPECT_FALSE(pBody->IsLost());
        EXPECT_NEAR(1.f, pBody->GetGlobalPosition().z, 0.05f);
    }
}

// A sleeping body's bounds are not recomputed by the step; once awake they are again.
TEST(PhysicsSceneBounds, SleepingBodiesKeepTheirBoxes)
{
    PhysicsScene scene;
    MakeRoad(scene);
    PhysicActor* pBox = MakeBox(scene, {0.f, 0.f, 0.5f}, {1.f, 1.f, 1.f}, 10.f);
    for (int i = 0; i < 600 && !pBox->IsSleeping(); ++i)
        scene.Simulate(kStep);
    ASSERT_TRUE(pBox->IsSleeping());
    btRigidBody* pBody = pBox->GetBtBody();
    const btVector3 boxMin = pBody->getBroadphaseHandle()->m_aabbMin;
    // moved under the scene's feet: a step that recomputed the box would follow it
    btTransform t = pBody->getWorldTransform();
    t.setOrigin(t.getOrigin() + btVector3(3.f, 0.f, 0.f));
    pBody->setWorldTransform(t);
    scene.Simulate(kStep);
    EXPECT_FLOAT_EQ(boxMin.x(), pBody->getBroadphaseHandle()->m_aabbMin.x());
    pBox->WakeUp();
    scene.Simulate(kStep);
    EXPECT_GT(pBody->getBroadphaseHandle()->m_aabbMin.x(), boxMin.x() + 2.f);
}

// A part that breaks off over the edge of the level falls past everything static and leaves
// the scene like any loose piece, whether it was marked before or after it was welded on.
TEST(PhysicsSceneLost, APartBrokenOffOverTheEdgeLeavesTheScene)
{
    for (const bool bMarkedFirst : {true, false}) {
        SCOPED_TRACE(bMarkedFirst ? "marked, then welded" : "welded, then marked");
        PhysicsScene scene;
        MakeBox(scene, {0.f, 0.f, -0.5f}, {4.f, 4.f, 1.f}, 0.f); // a small slab, top at z = 0
        PhysicActor* pCar = MakeBox(scene, {0.f, 0.f, 0.75f}, {1.8f, 4.f, 1.2f}, 1200.f, false);
        PhysicActor* pPart = MakeBox(scene, {5.f, 0.f, 0.5f}, {0.3f, 0.3f, 0.3f}, 0.01f); // out over the void
        if (bMarkedFirst)
            pPart->SetDiscardedWhenLost(true);
        Joint* pWeld = Weld(scene, pCar, pPart, {5.f, 0.f, 0.5f});
        ASSERT_NE(nullptr, pWeld);
        if (!bMarkedFirst)
            pPart->SetDiscardedWhenLost(true);
        scene.Simulate(kStep);
        pWeld->Break();
        // the floor is 100 m under the slab's bottom: about 4.5 s of falling
        for (int i = 0; i < 700 && pPart->IsActive(); ++i)
            scene.Simulate(kStep);
        EXPECT_TRUE(pPart->IsLost()) << "the part went on falling at " << pPart->GetLinearVelocity().Length()
                                     << " m/s, " << pPart->GetGlobalPosition().z << " m";
        EXPECT_FALSE(pPart->IsActive());
        EXPECT_GT(pPart->GetGlobalPosition().z, scene.GetLostFloor() - 5.f) << "taken out soon after the floor";
    }
}
