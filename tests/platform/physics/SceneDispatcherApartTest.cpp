// The scene's dispatcher runs the pairs of a one-box compound on the ground mesh, and of two
// such compounds, after its walk, on several threads. The manifolds must still come and go in
// the walk's order and hold Bullet's own contacts: compared here, step by step and bit for
// bit, with Bullet's dispatcher, while boxes come down, slide, leave the ground and come back
// at different steps (their ground pair, run apart, drops and makes its part's algorithm and
// manifold there) and neighbours meet and part (so does their pair).
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/ParallelRunner.h"
#include "platform/physics/SameBits.h"
#include "platform/physics/SceneDispatcher.h"
#include "tests/support/RidgeGround.h"

using namespace Brenmor::Physics;

namespace {

constexpr int kBoxes = 8;

bool SameFloat(btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof(btScalar)) == 0; }

// A ground mesh and kBoxes boxes on the given dispatcher: one-box compounds, the last one a
// plain box (its pairs run at their turn in the walk; with its compound neighbour they make
// and drop a manifold there as they meet and part).
template <class Dispatcher>
struct World {
    World(btCollisionShape* pMesh, btCollisionShape* pCompound, btCollisionShape* pBox) : dispatcher(MakeDispatcher())
    {
        world = std::make_unique<btCollisionWorld>(&dispatcher, &broadphase, &config);
        ground.setCollisionShape(pMesh);
        world->addCollisionObject(&ground);
        for (btCollisionObject& body : bodies) {
            body.setCollisionShape(&body == &bodies[kBoxes - 1] ? pBox : pCompound);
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
    Dispatcher MakeDispatcher()
    {
        if constexpr (std::is_same_v<Dispatcher, btCollisionDispatcher>)
            return Dispatcher(&config);
        else
            return Dispatcher(&config, &ground);
    }
    btDefaultCollisionConfiguration config;
    btCollisionObject ground;
    Dispatcher dispatcher;
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btCollisionObject bodies[kBoxes];
};

// Box b's pose at step s: each box crosses a ridge turning, and leaves the ground for a few
// steps at steps of its own, again and again, lifted just clear of it (its pair stays in the
// broadphase a while, its child algorithm goes and comes back); the boxes run side by side,
// swaying, so that neighbours meet and part at steps of their own.
btTransform PoseAt(int b, int s)
{
    const float t = static_cast<float>(s);
    btTransform pose;
    pose.setRotation(btQuaternion(btVector3(0.2f, 0.1f, 1.f).normalized(), 0.02f * t + 0.3f * b));
    float z = 0.62f - 0.002f * t;
    const int iPhase = (s + 3 * b) % (9 + b);
    if (s >= 15 && iPhase < 2 + b % 2)
        z = 1.f + 0.06f * b;
    const float x = -8.f + 1.95f * b + 0.3f * std::sin(0.47f * t + 1.3f * b);
    pose.setOrigin({x, 0.03f * t - 6.f, z});
    return pose;
}

// The scene's dispatcher, counting what happens on a pair set apart: the algorithms made
// there (the work it does), and the manifolds made or dropped there, with the ground or
// between two boxes.
struct WatchingDispatcher : public SceneDispatcher {
    explicit WatchingDispatcher(btCollisionConfiguration* pConfig, const btCollisionObject* pGround)
        : SceneDispatcher(pConfig), m_pGround(pGround)
    {
    }
    btPersistentManifold* getNewManifold(const btCollisionObject* p0, const btCollisionObject* p1) override
    {
        Count(p0, p1, aiMadeApart);
        return SceneDispatcher::getNewManifold(p0, p1);
    }
    void releaseManifold(btPersistentManifold* pManifold) override
    {
        Count(pManifold->getBody0(), pManifold->getBody1(), aiDroppedApart);
        SceneDispatcher::releaseManifold(pManifold);
    }
    void* allocateCollisionAlgorithm(int iSize) override
    {
        iAlgorithmsApart += IsRunningPairApart() ? 1 : 0;
        return SceneDispatcher::allocateCollisionAlgorithm(iSize);
    }
    void Count(const btCollisionObject* p0, const btCollisionObject* p1, std::atomic<int> (&aiCount)[2])
    {
        if (IsRunningPairApart())
            ++aiCount[p0 == m_pGround || p1 == m_pGround ? 0 : 1];
    }
    const btCollisionObject* m_pGround;
    // with the ground, between two boxes
    std::atomic<int> aiMadeApart[2]{};
    std::atomic<int> aiDroppedApart[2]{};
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
        World<btCollisionDispatcher> bullet(&mesh, &compound, &ridge.box);
        World<WatchingDispatcher> ours(&mesh, &compound, &ridge.box);
        int iTouching = 0;
        int iMostManifolds = 0;
        for (int s = 0; s < 400; ++s) {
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
        // pairs did run apart, and made and dropped manifolds there: boxes leaving the ground
        // and coming back, boxes meeting and parting
        EXPECT_GT(ours.dispatcher.iAlgorithmsApart.load(), 1000);
        for (int k = 0; k < 2; ++k) {
            EXPECT_GT(ours.dispatcher.aiMadeApart[k].load(), 0) << k;
            EXPECT_GT(ours.dispatcher.aiDroppedApart[k].load(), 0) << k;
        }
    }
    runner.SetWorkerCount(uBefore);
}
