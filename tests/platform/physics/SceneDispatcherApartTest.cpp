// The scene's dispatcher runs the pairs of a one-box compound on the ground mesh after its
// walk, on several threads. The manifolds must still come and go in the walk's order and
// hold Bullet's own contacts: compared here, step by step and bit for bit, with Bullet's
// dispatcher, while boxes come down, slide, leave the ground and come back at different
// steps and neighbours meet (pairs whose manifolds are made in the walk, between the pairs
// run apart); and no manifold is ever made or dropped on a pair run apart.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/ParallelRunner.h"
#include "platform/physics/SameBits.h"
#include "platform/physics/SceneDispatcher.h"
#include "tests/support/RidgeGround.h"

using namespace Brenmor::Physics;

namespace {

constexpr int kBoxes = 8;

bool SameFloat(btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof(btScalar)) == 0; }

// A ground mesh and kBoxes one-box compounds, on the given dispatcher.
template <class Dispatcher>
struct World {
    World(btCollisionShape* pMesh, btCollisionShape* pCompound) : dispatcher(&config)
    {
        world = std::make_unique<btCollisionWorld>(&dispatcher, &broadphase, &config);
        ground.setCollisionShape(pMesh);
        world->addCollisionObject(&ground);
        for (btCollisionObject& body : bodies) {
            body.setCollisionShape(pCompound);
            world->addCollisionObject(&body);
        }
    }
    ~World()
    {
        for (btCollisionObject& body : bodies)
            world->removeCollisionObject(&body);
        world->removeCollisionObject(&ground);
    }
    void Step(const std::vector<btTransform>& poses)
    {
        for (int b = 0; b < kBoxes; ++b) {
            bodies[b].setWorldTransform(poses[b]);
            world->updateSingleAabb(&bodies[b]);
        }
        world->performDiscreteCollisionDetection();
    }
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher;
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btCollisionObject ground;
    btCollisionObject bodies[kBoxes];
};

// Box b's pose at step s: each box crosses a ridge turning, and twice leaves the ground for a
// few steps at steps of its own, lifted just clear of it (its pair stays in the broadphase
// a while, its child algorithm goes and comes back); the boxes run side by side, neighbours
// close enough to meet.
btTransform PoseAt(int b, int s)
{
    const float t = static_cast<float>(s);
    btTransform pose;
    pose.setRotation(btQuaternion(btVector3(0.2f, 0.1f, 1.f).normalized(), 0.02f * t + 0.3f * b));
    float z = 0.62f - 0.002f * t;
    const int iLeave = 15 + 7 * b;
    if ((s >= iLeave && s < iLeave + 5 + b) || (s >= iLeave + 80 && s < iLeave + 83))
        z = 1.f + 0.06f * b;
    const float x = -8.f + 1.95f * b; // side by side, neighbours close enough to meet
    pose.setOrigin({x, 0.06f * t - 6.f, z});
    return pose;
}

// The scene's dispatcher, counting what happens on a pair set apart: the triangle algorithms
// made there (the work it does) and any manifold made or dropped there (which must not be).
struct WatchingDispatcher : public SceneDispatcher {
    using SceneDispatcher::SceneDispatcher;
    btPersistentManifold* getNewManifold(const btCollisionObject* p0, const btCollisionObject* p1) override
    {
        iManifoldsApart += IsRunningPairApart() ? 1 : 0;
        return SceneDispatcher::getNewManifold(p0, p1);
    }
    void releaseManifold(btPersistentManifold* pManifold) override
    {
        iManifoldsApart += IsRunningPairApart() ? 1 : 0;
        SceneDispatcher::releaseManifold(pManifold);
    }
    void* allocateCollisionAlgorithm(int iSize) override
    {
        iAlgorithmsApart += IsRunningPairApart() ? 1 : 0;
        return SceneDispatcher::allocateCollisionAlgorithm(iSize);
    }
    std::atomic<int> iManifoldsApart{0};
    std::atomic<int> iAlgorithmsApart{0};
};

} // namespace

TEST(SceneDispatcherApart, GivesBulletsManifoldsInBulletsOrder)
{
    TestSupport::RidgeGround ridge(30.f);
    btBvhTriangleMeshShape& mesh = ridge.mesh;
    btCompoundShape& compound = ridge.compound;

    Brenmor::Core::ParallelRunner& runner = Brenmor::Core::ParallelRunner::Shared();
    const unsigned uBefore = runner.GetWorkerCount();
    for (const unsigned uWorkers : {0u, 3u}) {
        SCOPED_TRACE(testing::Message() << uWorkers << " workers");
        runner.SetWorkerCount(uWorkers);
        World<btCollisionDispatcher> bullet(&mesh, &compound);
        World<WatchingDispatcher> ours(&mesh, &compound);
        int iTouching = 0;
        int iMostManifolds = 0;
        for (int s = 0; s < 200; ++s) {
            SCOPED_TRACE(testing::Message() << "step " << s);
            std::vector<btTransform> poses;
            for (int b = 0; b < kBoxes; ++b)
                poses.push_back(PoseAt(b, s));
            bullet.Step(poses);
            ours.Step(poses);
            ASSERT_EQ(ours.dispatcher.getNumManifolds(), bullet.dispatcher.getNumManifolds());
            iMostManifolds = std::max(iMostManifolds, bullet.dispatcher.getNumManifolds());
            for (int m = 0; m < bullet.dispatcher.getNumManifolds(); ++m) {
                const btPersistentManifold* a = bullet.dispatcher.getManifoldByIndexInternal(m);
                const btPersistentManifold* b = ours.dispatcher.getManifoldByIndexInternal(m);
                // the same pair of bodies at the same place in the list
                const auto IndexOf = [](const auto& w, const btCollisionObject* p) {
                    return p == &w.ground ? -1 : static_cast<int>(p - &w.bodies[0]);
                };
                ASSERT_EQ(IndexOf(ours, b->getBody0()), IndexOf(bullet, a->getBody0())) << "manifold " << m;
                ASSERT_EQ(IndexOf(ours, b->getBody1()), IndexOf(bullet, a->getBody1())) << "manifold " << m;
                ASSERT_EQ(b->getNumContacts(), a->getNumContacts()) << "manifold " << m;
                iTouching += a->getNumContacts() > 0 ? 1 : 0;
                for (int c = 0; c < a->getNumContacts(); ++c) {
                    const btManifoldPoint& pa = a->getContactPoint(c);
                    const btManifoldPoint& pb = b->getContactPoint(c);
                    EXPECT_TRUE(SameBits(pb.m_positionWorldOnB, pa.m_positionWorldOnB)) << "contact " << c;
                    EXPECT_TRUE(SameBits(pb.m_localPointA, pa.m_localPointA)) << "contact " << c;
                    EXPECT_TRUE(SameBits(pb.m_normalWorldOnB, pa.m_normalWorldOnB)) << "contact " << c;
                    EXPECT_TRUE(SameFloat(pb.getDistance(), pa.getDistance())) << "contact " << c;
                    EXPECT_EQ(pb.m_index1, pa.m_index1);
                    EXPECT_EQ(pb.getLifeTime(), pa.getLifeTime());
                }
            }
        }
        // the scene did what it is meant to: boxes on the ground, and more manifolds than
        // boxes at some step (the two boxes that meet)
        EXPECT_GT(iTouching, 600);
        EXPECT_GT(iMostManifolds, kBoxes);
        // pairs did run apart, and made and dropped no manifold there
        EXPECT_GT(ours.dispatcher.iAlgorithmsApart.load(), 1000);
        EXPECT_EQ(ours.dispatcher.iManifoldsApart.load(), 0);
    }
    runner.SetWorkerCount(uBefore);
}
