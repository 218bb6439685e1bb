#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/SameBits.h"
#include "tests/support/GridMesh.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <LinearMath/btTransformUtil.h>

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

constexpr int kCells = 24;
constexpr float kCellSize = 1.5f; // m

// Rough ground rising into a bank along one side, so sweeps meet slopes, edges and corners.
float GroundHeight(int i, int j)
{
    const float x = static_cast<float>(i), y = static_cast<float>(j);
    const float fBank = i > kCells - 6 ? 1.2f * (x - static_cast<float>(kCells - 6)) : 0.f;
    return 0.3f * std::sin(1.3f * x + 0.4f * y) + 0.2f * std::cos(0.7f * y - 1.9f * x) + fBank;
}

std::shared_ptr<CollisionMesh> MakeGround()
{
    return TestSupport::MakeGridMesh(kCells, kCellSize, GroundHeight);
}

// The closest hit as the world's own sweep finds it, kept by the scene's rule: a hit counts
// only when nearer than the nearest so far, so of equal hits the first one met stays.
struct WorldSweepResult : public btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* pObject = nullptr;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    int iTriangle = -1;

    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool bNormalInWorld) override
    {
        if (r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        pObject = r.m_hitCollisionObject;
        normal = bNormalInWorld ? r.m_hitNormalLocal
                                : pObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        iTriangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

// The world's own sweep of the shape, made for this sweep alone, as the scene's Sweep is asked.
WorldSweepResult WorldSweep(PhysicsScene& scene, const ShapeDesc& shape, const Math::Matrix34& pose,
                            const Math::Vector3& dir, float fLength)
{
    const std::unique_ptr<btConvexShape> pCast = MakePrimitiveShape(shape);
    const btTransform from = ToBt(pose);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(dir.Normalized() * fLength));
    WorldSweepResult world;
    scene.GetBtWorld()->convexSweepTest(pCast.get(), from, to, world);
    return world;
}

// Checks the scene's hit is the world's: the same body, distance and point, bit for bit;
// gives the world's body.
const PhysicActor* ExpectSameHit(const SweepHit& hit, const WorldSweepResult& world, float fLength)
{
    const auto* pExpected = static_cast<const PhysicActor*>(world.pObject->getUserPointer());
    EXPECT_EQ(hit.actor, pExpected);
    EXPECT_EQ(hit.distance, world.m_closestHitFraction * fLength);
    EXPECT_TRUE(hit.position.Equals(FromBt(world.point), 0.f));
    return pExpected;
}

// fScale grows the shape, 1 for its base size.
ShapeDesc MakeShape(ShapeType type, float fScale = 1.f)
{
    ShapeDesc shape;
    shape.type = type;
    shape.dimensions = type == ShapeType::Box       ? Math::Vector3(0.9f, 0.5f, 0.4f)
                       : type == ShapeType::Capsule ? Math::Vector3(0.25f, 0.8f, 0.f)
                                                    : Math::Vector3(0.35f, 0.35f, 0.35f);
    shape.dimensions *= fScale;
    return shape;
}

} // namespace

// A box, a sphere or a capsule swept through a scene of two ground meshes laid one over the
// other (every hit on one is a tie with the other), a turned bank mesh and a block gets the
// hit the world's own sweep gets, bit for bit: the same body, triangle, fraction, point and
// normal, from any start and in any direction, turned or not. The kinds and sizes change
// from sweep to sweep, runs of the same shape coming between, and each sweep's world sweep
// moves a shape made for it alone.
TEST(PhysicsSceneSweepTest, SweepsGetTheHitTheWorldsOwnSweepGets)
{
    PhysicsScene scene;
    auto pMesh = MakeGround();
    ASSERT_TRUE(pMesh);
    PhysicActor* pGround = PhysicsFactory::CreateStaticMesh(pMesh, Math::Matrix34(), &scene, "ground");
    PhysicActor* pTwin = PhysicsFactory::CreateStaticMesh(pMesh, Math::Matrix34(), &scene, "twin");
    const Math::Matrix34 bankPose =
        Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(0.6f, Math::Vector3(0.3f, 0.2f, 1.f).Normalized()),
                                       Math::Vector3(4.f, -3.f, 1.5f));
    PhysicActor* pBank = PhysicsFactory::CreateStaticMesh(pMesh, bankPose, &scene, "bank");
    ActorDesc blockDesc;
    blockDesc.scene = &scene;
    blockDesc.name = "block";
    blockDesc.globalPose.translation = {-6.f, 5.f, 1.f};
    blockDesc.shapes.push_back(MakeShape(ShapeType::Box));
    blockDesc.shapes.back().dimensions = {3.f, 2.f, 2.f};
    PhysicActor* pBlock = PhysicsFactory::CreateActor(blockDesc);
    ASSERT_TRUE(pGround && pTwin && pBank && pBlock);

    const ShapeType aTypes[] = {ShapeType::Sphere, ShapeType::Box, ShapeType::Capsule};
    int iHits = 0, iMeshHits = 0;
    for (int iRun = 0; iRun < 3; ++iRun) {
        for (int iSweep = 0; iSweep < 240; ++iSweep) {
            const ShapeType type = aTypes[(iRun + iSweep / 4) % 3];
            const ShapeDesc shape = MakeShape(type, 1.f + 0.25f * static_cast<float>(iSweep / 6 % 3));
            const float f = static_cast<float>(iSweep);
            Math::Matrix34 pose = Math::Matrix34::FromQuaternion(
                Math::Quaternion::FromAngleAxis(0.41f * f, Math::Vector3(std::sin(f), std::cos(0.7f * f), 1.f).Normalized()));
            pose.translation = {0.61f * static_cast<float>(iSweep % 29) - 9.f,
                                0.53f * static_cast<float>(iSweep % 31) - 8.f, 1.5f + 0.4f * static_cast<float>(iSweep % 7)};
            // mostly down and forward, as a chase camera looks; some level, some straight down
            const Math::Vector3 dir = iSweep % 11 == 0 ? Math::Vector3(0.f, 0.f, -1.f)
                                                       : Math::Vector3(std::cos(0.9f * f), std::sin(0.9f * f),
                                                                       -0.1f * static_cast<float>(iSweep % 9));
            const float fLength = 2.f + 0.35f * static_cast<float>(iSweep % 23);
            SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(type) << " sweep " << iSweep);

            SweepHit hit;
            const bool bHit = scene.Sweep(shape, pose, dir, fLength, hit);

            const WorldSweepResult world = WorldSweep(scene, shape, pose, dir, fLength);

            ASSERT_EQ(bHit, world.pObject != nullptr);
            if (!bHit)
                continue;
            ++iHits;
            const PhysicActor* pExpected = ExpectSameHit(hit, world, fLength);
            EXPECT_TRUE(hit.normal.Equals(FromBt(world.normal.normalized()), 0.f));
            if (pExpected != pBlock) {
                ++iMeshHits;
                EXPECT_EQ(hit.faceIndex, world.iTriangle);
            }
        }
    }
    // most sweeps reach the ground, the bank or the block
    EXPECT_GT(iMeshHits, 400);
    EXPECT_GT(iHits, iMeshHits);
}

// The same with bodies on the move: boxes dropped onto the ground and stepped, so that the
// broadphase keeps them in its moving tree with boxes grown round them. Sweeps through the
// falling and landed boxes, with the ground beneath (equal hits on a box and the ground
// included), get the world's own hit.
TEST(PhysicsSceneSweepTest, SweepsThroughMovingBodiesGetTheWorldsHit)
{
    PhysicsScene scene;
    auto pMesh = MakeGround();
    ASSERT_TRUE(pMesh);
    ASSERT_TRUE(PhysicsFactory::CreateStaticMesh(pMesh, Math::Matrix34(), &scene, "ground"));
    std::vector<PhysicActor*> boxes;
    BodyDesc body;
    body.mass = 40.f;
    for (int i = 0; i < 12; ++i) {
        ActorDesc desc;
        desc.scene = &scene;
        desc.name = "box";
        desc.body = &body;
        desc.globalPose.translation = {-8.f + 1.4f * static_cast<float>(i), -6.f + 0.9f * static_cast<float>(i % 5),
                                       2.f + 0.7f * static_cast<float>(i % 4)};
        desc.shapes.push_back(MakeShape(ShapeType::Box));
        boxes.push_back(PhysicsFactory::CreateActor(desc));
        ASSERT_TRUE(boxes.back());
    }
    int iHits = 0, iBoxHits = 0;
    for (int iStep = 0; iStep < 120; ++iStep) {
        scene.Simulate(0.01f);
        if (iStep % 10 != 9)
            continue;
        for (int iSweep = 0; iSweep < 40; ++iSweep) {
            const float f = static_cast<float>(iSweep + iStep);
            const ShapeDesc shape = MakeShape(iSweep % 2 ? ShapeType::Sphere : ShapeType::Capsule);
            Math::Matrix34 pose;
            pose.translation = {-10.f + 0.5f * static_cast<float>(iSweep), -7.f + 0.3f * static_cast<float>(iSweep % 13),
                                0.8f + 0.2f * static_cast<float>(iSweep % 5)};
            const Math::Vector3 dir(std::cos(0.7f * f), 0.3f * std::sin(1.1f * f), -0.15f * static_cast<float>(iSweep % 3));
            const float fLength = 3.f + 0.5f * static_cast<float>(iSweep % 11);
            SCOPED_TRACE(testing::Message() << "step " << iStep << " sweep " << iSweep);

            SweepHit hit;
            const bool bHit = scene.Sweep(shape, pose, dir, fLength, hit);
            const WorldSweepResult world = WorldSweep(scene, shape, pose, dir, fLength);
            ASSERT_EQ(bHit, world.pObject != nullptr);
            if (!bHit)
                continue;
            ++iHits;
            const PhysicActor* pExpected = ExpectSameHit(hit, world, fLength);
            iBoxHits += std::find(boxes.begin(), boxes.end(), pExpected) != boxes.end() ? 1 : 0;
        }
    }
    EXPECT_GT(iBoxHits, 40);
    EXPECT_GT(iHits, iBoxHits + 40);
}

// A fast body's sweep-back finds its sphere's cast box without the turn's rotation: over many
// sizes and turns (the same turn at both ends, as the sweep-back has it, and turns apart) the
// box must be the world's sweep's own, bit for bit.
TEST(PhysicsSceneSweepTest, ASpheresCastBoxIsTheWorldSweepsOwn)
{
    const btScalar afRadius[] = {0.004f, 0.08f, 0.24f, 0.4f, 1.7f};
    int iTurned = 0; // cases whose box grew past the sphere's own for the turn
    for (int iCase = 0; iCase < 400; ++iCase) {
        const btScalar fRadius = afRadius[iCase % 5];
        btSphereShape sphere(fRadius);
        const float f = static_cast<float>(iCase);
        const btVector3 axis(std::sin(0.7f * f) + 0.1f, std::cos(1.3f * f), std::sin(2.9f * f + 0.4f));
        btTransform from(btQuaternion(axis.normalized(), 0.37f * f), btVector3(3.f * std::sin(f), f * 0.01f, 2.f));
        btTransform to = from;
        to.setOrigin(from.getOrigin() + btVector3(0.3f, -0.1f * std::cos(f), 0.05f));
        if (iCase % 3 == 1) // turning a little along the way
            to.setBasis(from.getBasis() * btMatrix3x3(btQuaternion(btVector3(0.f, 0.f, 1.f), 0.002f * f)));
        if (iCase % 3 == 2) // the identity turn at both ends
            from.setBasis(btMatrix3x3::getIdentity()), to.setBasis(btMatrix3x3::getIdentity());
        // the world's sweep: the shape's temporal box about the start's turn, placed at the origin
        btVector3 linear, angular, expectedMin, expectedMax;
        btTransformUtil::calculateVelocity(from, to, 1.f, linear, angular);
        btTransform turn;
        turn.setIdentity();
        turn.setRotation(from.getRotation());
        sphere.calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1.f, expectedMin, expectedMax);
        btVector3 castMin, castMax;
        PhysicsScene::SphereCastBox(sphere, from, to, castMin, castMax);
        ASSERT_TRUE(SameBits(expectedMin, castMin) && SameBits(expectedMax, castMax)) << "case " << iCase;
        PhysicsScene::SweepCastBox(&sphere, from, to, castMin, castMax);
        ASSERT_TRUE(SameBits(expectedMin, castMin) && SameBits(expectedMax, castMax)) << "case " << iCase;
        iTurned += expectedMax.x() > sphere.getMargin() ? 1 : 0;
    }
    EXPECT_GT(iTurned, 100);
}
