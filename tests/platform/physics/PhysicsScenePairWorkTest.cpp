// The scene skips the contacts of pairs nobody uses (a body that pushes nothing lying on the
// ground), and still computes every pair the solver, a trigger or a waking push needs.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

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
