// The scene skips the contacts of pairs nobody uses (a body that pushes nothing lying on the
// ground), and still computes every pair the solver, a trigger or a waking push needs.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsScene.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

constexpr float kStep = 0.01f; // s, the game's fixed step

struct TriggerSink : ContactReportSink {
    std::vector<uint32_t> statuses;
    void OnPhysicsCollision(const GameServices::CollisionInfo&) override {}
    void OnPhysicsTrigger(const GameServices::TriggerInfo& info) override { statuses.push_back(info.uStatus); }
};

PhysicActor* MakeBody(PhysicsScene& scene, ShapeType type, const Math::Vector3& pos, const Math::Vector3& size,
                      float fMass, bool bKinematic)
{
    BodyDesc body;
    body.mass = fMass;
    body.kinematic = bKinematic;
    ActorDesc desc;
    desc.scene = &scene;
    desc.name = "body";
    desc.globalPose.translation = pos;
    desc.body = fMass > 0.f ? &body : nullptr;
    ShapeDesc shape;
    shape.type = type;
    shape.dimensions = size;
    desc.shapes.push_back(shape);
    return scene.CreateActor(desc);
}

// A flat road: a static slab whose top is at z = 0.
PhysicActor* MakeRoad(PhysicsScene& scene)
{
    return MakeBody(scene, ShapeType::Box, {0.f, 0.f, -0.5f}, {200.f, 200.f, 1.f}, 0.f, false);
}

// Contact points of the step's manifolds between the two actors.
int ContactsBetween(const PhysicsScene& scene, const PhysicActor* a, const PhysicActor* b)
{
    btDispatcher* pDispatcher = scene.GetBtWorld()->getDispatcher();
    int iContacts = 0;
    for (int i = 0; i < pDispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* pManifold = pDispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* p0 = pManifold->getBody0();
        const btCollisionObject* p1 = pManifold->getBody1();
        if ((p0 == a->GetBtBody() && p1 == b->GetBtBody()) || (p0 == b->GetBtBody() && p1 == a->GetBtBody()))
            iContacts += pManifold->getNumContacts();
    }
    return iContacts;
}

} // namespace

// A kinematic sphere that only passes through triggers (a car's trigger source) sinks half into
// the road: no contact is computed between them, the bodies that push still touch the road,
// and the sphere still enters and leaves a trigger it is carried through.
TEST(PhysicsScenePairWork, ABodyThatPushesNothingGetsNoContactsYetEntersTriggers)
{
    PhysicsScene scene;
    PhysicActor* pRoad = MakeRoad(scene);
    TriggerSink sink;
    Math::Matrix34 gate;
    gate.translation = {0.f, 10.f, 1.f};
    PhysicActor* pTrigger = PhysicsFactory::CreateTriggerBox(gate, {6.f, 2.f, 4.f}, &sink, &scene);
    ASSERT_TRUE(pTrigger);
    PhysicActor* pSphere = MakeBody(scene, ShapeType::Sphere, {0.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}, 1.f, true);
    pSphere->SetContactResponse(false);
    PhysicActor* pBox = MakeBody(scene, ShapeType::Box, {5.f, 0.f, 0.49f}, {1.f, 1.f, 1.f}, 10.f, false);
    bool bBoxTouched = false;
    for (int i = 0; i <= 200; ++i) {
        Math::Matrix34 at;
        at.translation = {0.f, 0.1f * static_cast<float>(i), 0.f}; // 20 m along the road, through the gate
        pSphere->SetKinematicTarget(at);
        scene.Simulate(kStep);
        scene.DeliverReports();
        ASSERT_EQ(ContactsBetween(scene, pSphere, pRoad), 0) << "step " << i;
        bBoxTouched = bBoxTouched || ContactsBetween(scene, pBox, pRoad) > 0;
    }
    EXPECT_TRUE(bBoxTouched);
    EXPECT_EQ(sink.statuses,
              (std::vector<uint32_t>{GameServices::TriggerInfo::kStatusEnter, GameServices::TriggerInfo::kStatusLeave}));
}

// A kinematic body that pushes wakes a sleeping body it reaches, even one that pushes nothing
// back: that pair's contacts are still computed.
TEST(PhysicsScenePairWork, APushingKinematicBodyWakesASleepingBodyThatPushesNothing)
{
    PhysicsScene scene;
    PhysicActor* pSleeper = MakeBody(scene, ShapeType::Box, {0.f, 0.f, 5.f}, {1.f, 1.f, 1.f}, 10.f, false);
    pSleeper->SetDisableGravity(true);
    pSleeper->SetContactResponse(false);
    pSleeper->PutToSleep();
    PhysicActor* pPusher = MakeBody(scene, ShapeType::Box, {3.f, 0.f, 5.f}, {1.f, 1.f, 1.f}, 10.f, true);
    for (int i = 0; i <= 100; ++i) {
        Math::Matrix34 at;
        at.translation = {3.f - 0.03f * static_cast<float>(i), 0.f, 5.f}; // into the sleeper's place
        pPusher->SetKinematicTarget(at);
        scene.Simulate(kStep);
    }
    EXPECT_FALSE(pSleeper->IsSleeping());
}

// The pairs between objects that stay asleep (scenery on the road) are left out of the walk,
// which is remade whenever the pairs change, even when as many come as go between two steps:
// a piece of scenery taken away moves another pair into its place in the pair cache.
TEST(PhysicsScenePairWork, BodiesMeetTheRoadAsSceneryComesAndGoes)
{
    PhysicsScene scene;
    PhysicActor* pRoad = MakeRoad(scene);
    std::vector<PhysicActor*> scenery;
    for (int i = 0; i < 3; ++i) // posts standing in the road: pairs of two objects that stay asleep
        scenery.push_back(MakeBody(scene, ShapeType::Box, {-20.f + 5.f * static_cast<float>(i), 20.f, 0.9f},
                                   {1.f, 1.f, 2.f}, 0.f, false));
    // a box held 3 cm over the road: near enough for a pair, too far for a contact
    PhysicActor* pFirst = MakeBody(scene, ShapeType::Box, {0.f, 0.f, 0.53f}, {1.f, 1.f, 1.f}, 10.f, false);
    pFirst->SetDisableGravity(true);
    pFirst->SetSleepingAllowed(false);
    for (int i = 0; i < 10; ++i)
        scene.Simulate(kStep);
    ASSERT_EQ(ContactsBetween(scene, pFirst, pRoad), 0);

    // one post goes and a box comes between two steps: the cache holds as many pairs as before
    scene.DestroyActor(scenery.front());
    PhysicActor* pSecond = MakeBody(scene, ShapeType::Box, {5.f, 0.f, 0.49f}, {1.f, 1.f, 1.f}, 10.f, false);
    pFirst->SetLinearVelocity({0.f, 0.f, -1.f}); // down onto the road
    float fLowest = pFirst->GetGlobalPosition().z;
    for (int i = 0; i < 100; ++i) {
        scene.Simulate(kStep);
        fLowest = std::min(fLowest, pFirst->GetGlobalPosition().z);
    }
    EXPECT_GT(fLowest, 0.45f) << "stopped by the road";
    EXPECT_NEAR(pSecond->GetGlobalPosition().z, 0.5f, 0.03f);

    // a post and a box that come after the walk was listed
    scenery.push_back(MakeBody(scene, ShapeType::Box, {10.f, 20.f, 0.9f}, {1.f, 1.f, 2.f}, 0.f, false));
    PhysicActor* pThird = MakeBody(scene, ShapeType::Box, {10.f, 0.f, 0.8f}, {1.f, 1.f, 1.f}, 10.f, false);
    for (int i = 0; i < 100; ++i)
        scene.Simulate(kStep);
    EXPECT_NEAR(pThird->GetGlobalPosition().z, 0.5f, 0.03f) << "fell onto the road";
    EXPECT_NEAR(pSecond->GetGlobalPosition().z, 0.5f, 0.03f);
}
