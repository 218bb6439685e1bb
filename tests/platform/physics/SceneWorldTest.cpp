// The scene's world walks only the objects that can be awake, a list it makes again when an
// object comes or goes: bodies that arrive after the first steps are still moved and bounded.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsScene.h"
#include "platform/physics/SceneWorld.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

constexpr float kStep = 0.01f; // s, the game's fixed step

PhysicActor* MakeBox(PhysicsScene& scene, const Math::Vector3& pos, const Math::Vector3& size, float fMass,
                     bool bKinematic, float fLinearDamping = 0.f)
{
    BodyDesc body;
    body.mass = fMass;
    body.kinematic = bKinematic;
    body.linearDamping = fLinearDamping;
    ActorDesc desc;
    desc.scene = &scene;
    desc.name = "box";
    desc.globalPose.translation = pos;
    desc.body = fMass > 0.f ? &body : nullptr;
    ShapeDesc shape;
    shape.type = ShapeType::Box;
    shape.dimensions = size;
    desc.shapes.push_back(shape);
    return scene.CreateActor(desc);
}

// Whether the body's broadphase box holds its centre.
bool BoundsHoldCentre(const PhysicActor* pActor)
{
    const btRigidBody* pBody = pActor->GetBtBody();
    const btBroadphaseProxy* pProxy = pBody->getBroadphaseHandle();
    const btVector3 c = pBody->getCenterOfMassPosition();
    for (int i = 0; i < 3; ++i)
        if (c[i] < pProxy->m_aabbMin[i] || c[i] > pProxy->m_aabbMax[i])
            return false;
    return true;
}

} // namespace

// Scenery first, steps, then a falling box and a carried (kinematic) box: both move as they
// would in a scene that had them from the start, and the falling box's bounds follow it.
TEST(SceneWorld, BodiesMadeAfterTheFirstStepsMoveAndKeepTheirBounds)
{
    PhysicsScene scene;
    ASSERT_TRUE(MakeBox(scene, {0.f, 0.f, -0.5f}, {200.f, 200.f, 1.f}, 0.f, false)); // the road, top at z = 0
    for (int i = 0; i < 5; ++i)
        scene.Simulate(kStep);

    PhysicActor* pFalling = MakeBox(scene, {0.f, 0.f, 50.f}, {1.f, 1.f, 1.f}, 10.f, false);
    PhysicActor* pCarried = MakeBox(scene, {10.f, 0.f, 5.f}, {1.f, 1.f, 1.f}, 10.f, true);
    ASSERT_TRUE(pFalling && pCarried);
    const int kSteps = 100; // 1 s
    for (int i = 1; i <= kSteps; ++i) {
        Math::Matrix34 at;
        at.translation = {10.f + 0.02f * static_cast<float>(i), 0.f, 5.f}; // 2 m/s along x
        pCarried->SetKinematicTarget(at);
        scene.Simulate(kStep);
        ASSERT_TRUE(BoundsHoldCentre(pFalling)) << "step " << i;
    }
    // 1 s of free fall: about g t^2 / 2 = 4.9 m down, at about g t = 9.81 m/s
    EXPECT_NEAR(pFalling->GetGlobalPosition().z, 50.f - 4.9f, 0.1f);
    EXPECT_NEAR(pFalling->GetLinearVelocity().z, -9.81f, 0.1f);
    EXPECT_NEAR(pCarried->GetGlobalPosition().x, 12.f, 1e-3f);
    EXPECT_NEAR(pCarried->GetLinearVelocity().x, 2.f, 1e-2f);
}

// Bodies that touch share an island: one kept awake keeps the body lying on it awake, and a
// body alone on the ground falls asleep, whether they touched from the start or met after
// posts of scenery (pairs of objects that stay asleep) came and went.
TEST(SceneWorld, TouchingBodiesShareAnIslandAsPairsComeAndGo)
{
    struct Case {
        const char* pName;
        bool bLateTop; // the top box comes after the first steps, with scenery changes
    } const cases[] = {{"from the start", false}, {"arriving later", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        PhysicsScene scene;
        MakeBox(scene, {0.f, 0.f, -0.5f}, {200.f, 200.f, 1.f}, 0.f, false); // the road
        PhysicActor* pPost = MakeBox(scene, {20.f, 20.f, 0.9f}, {1.f, 1.f, 2.f}, 0.f, false);
        MakeBox(scene, {25.f, 20.f, 0.9f}, {1.f, 1.f, 2.f}, 0.f, false);
        PhysicActor* pBottom = MakeBox(scene, {0.f, 0.f, 0.49f}, {2.f, 2.f, 1.f}, 10.f, false);
        pBottom->SetSleepingAllowed(false);
        PhysicActor* pAlone = MakeBox(scene, {10.f, 0.f, 0.49f}, {1.f, 1.f, 1.f}, 10.f, false);
        PhysicActor* pTop = nullptr;
        if (!c.bLateTop) {
            pTop = MakeBox(scene, {0.f, 0.f, 1.48f}, {1.f, 1.f, 1.f}, 10.f, false);
        } else {
            for (int i = 0; i < 20; ++i)
                scene.Simulate(kStep);
            scene.DestroyActor(pPost);
            MakeBox(scene, {30.f, 20.f, 0.9f}, {1.f, 1.f, 2.f}, 0.f, false);
            pTop = MakeBox(scene, {0.f, 0.f, 1.48f}, {1.f, 1.f, 1.f}, 10.f, false);
        }
        for (int i = 0; i < 500; ++i) // 5 s: far beyond the time a resting body takes to sleep
            scene.Simulate(kStep);
        EXPECT_TRUE(pAlone->IsSleeping());
        EXPECT_FALSE(pTop->IsSleeping()) << "it lies on a body kept awake";
        EXPECT_NEAR(pTop->GetGlobalPosition().z, 1.5f, 0.03f);
    }
}

// A body placed by hand (its pose set, a centre of mass moved, a swept body put back) gets
// the broadphase box Bullet's own update gives it, bit for bit.
TEST(SceneWorld, ABodyPlacedByHandGetsBulletsOwnBounds)
{
    PhysicsScene scene;
    MakeBox(scene, {0.f, 0.f, -0.5f}, {200.f, 200.f, 1.f}, 0.f, false); // the road
    PhysicActor* pBox = MakeBox(scene, {0.f, 0.f, 3.f}, {1.8f, 4.2f, 1.1f}, 1200.f, false);
    auto* pWorld = static_cast<SceneWorld*>(scene.GetBtWorld());
    btRigidBody* pBody = pBox->GetBtBody();
    const btBroadphaseProxy* pProxy = pBody->getBroadphaseHandle();
    auto expectBulletsBox = [&](const char* pWhat) {
        const btVector3 placedMin = pProxy->m_aabbMin;
        const btVector3 placedMax = pProxy->m_aabbMax;
        pWorld->updateSingleAabb(pBody); // Bullet's own
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(placedMin[i], pProxy->m_aabbMin[i]) << pWhat << ", axis " << i;
            EXPECT_EQ(placedMax[i], pProxy->m_aabbMax[i]) << pWhat << ", axis " << i;
        }
    };
    for (int i = 0; i < 5; ++i)
        scene.Simulate(kStep);
    Math::Matrix34 pose = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(0.7f, {0.3f, 0.f, 1.f}));
    pose.translation = {4.f, -2.f, 2.5f};
    pBox->SetGlobalPose(pose);
    expectBulletsBox("pose set");
    Math::Matrix34 centre;
    centre.translation = {0.f, 0.4f, -0.2f};
    pBox->SetCMassLocalPose(centre);
    expectBulletsBox("centre of mass moved");
    // the interpolation transform elsewhere (as during a step): both boxes count
    btTransform elsewhere = pBody->getWorldTransform();
    elsewhere.setOrigin(elsewhere.getOrigin() + btVector3(0.f, 3.f, 0.f));
    pBody->setInterpolationWorldTransform(elsewhere);
    pWorld->UpdatePlacedBounds(pBody);
    EXPECT_GT(pProxy->m_aabbMax.y() - pProxy->m_aabbMin.y(), 4.2f + 2.5f) << "the box spans both places";
    expectBulletsBox("two places");
}
