// A compound of one box against a triangle mesh gives, step by step, the very contacts of
// Bullet's own compound algorithm: the same points, normals, distances, shape identifiers
// and lifetimes, bit for bit, as the box comes down, presses in, turns, leaves and comes back.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/CompoundMeshAlgorithm.h"
#include "tests/support/RidgeGround.h"

using namespace Brenmor::Physics;

namespace {

// Runs two collision worlds through the same list of poses, one with Bullet's stock dispatcher and
// one with the compound-mesh algorithm registered, and compares their contact manifolds after
// every step. The worlds persist across the whole run, so contacts carried over from earlier steps
// are compared too. Comparison is by bytes, which is stricter than ==: 0 and -0 differ, while
// identical NaNs match. The vector overload leaves out the unused fourth component.
bool SameBits(const btVector3& a, const btVector3& b)
{
    return std::memcmp(&a.x(), &b.x(), sizeof(btScalar)) == 0 && std::memcmp(&a.y(), &b.y(), sizeof(btScalar)) == 0 &&
           std::memcmp(&a.z(), &b.z(), sizeof(btScalar)) == 0;
}

bool SameBits(btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof(btScalar)) == 0; }

// A world of a ground mesh and a one-box compound, on Bullet's dispatcher or on one that
// uses the algorithm under test.
struct World {
    World(btCollisionShape* pMesh, btCollisionShape* pCompound, bool bOurs, bool bCompoundFirst)
        : dispatcher(&config)
    {
        // Registration has to come before the first Step, because the dispatcher picks an
        // algorithm when it first meets a pair and then keeps it with that pair.
        if (bOurs)
            RegisterCompoundMeshAlgorithm(dispatcher);
        world = std::make_unique<btCollisionWorld>(&dispatcher, &broadphase, &config);
        ground.setCollisionShape(pMesh);
        body.setCollisionShape(pCompound);
        // The broadphase numbers objects as they are added and orders each pair by those numbers,
        // so this decides which object comes first in the pair.
        if (bCompoundFirst) {
            world->addCollisionObject(&body);
            world->addCollisionObject(&ground);
        } else {
            world->addCollisionObject(&ground);
            world->addCollisionObject(&body);
        }
    }
    ~World()
    {
        // Both objects are destroyed before the world, being declared after it, and the world's
        // destructor still visits the objects it holds. They must be taken out here.
        world->removeCollisionObject(&body);
        world->removeCollisionObject(&ground);
    }
    void Step(const btTransform& pose)
    {
        body.setWorldTransform(pose);
        // Only detection runs, with no dynamics, so the body stays exactly where the pose puts it
        // and a contact difference cannot move the two worlds apart.
        world->performDiscreteCollisionDetection();
    }
    // Order matters: the dispatcher points to config, and the world points to all three members
    // above it, so it must be destroyed before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btCollisionObject ground;
    btCollisionObject body;
};

} // namespace

TEST(CompoundMeshAlgorithm, GivesBulletsOwnContactsStepByStep)
{
    TestSupport::RidgeGround ridge(20.f);
    btBvhTriangleMeshShape& mesh = ridge.mesh;
    btCompoundShape& compound = ridge.compound;

    // the box comes down, presses in, slides over the ridge turning, leaves and comes back
    std::vector<btTransform> poses;
    for (int i = 0; i < 160; ++i) {
        const float t = static_cast<float>(i);
        btTransform pose;
        pose.setRotation(btQuaternion(btVector3(0.2f, 0.1f, 1.f).normalized(), 0.02f * t));
        // Height falls from 1.2 at step 0 to 0.21 at step 99; after the lift, step 120 resumes at
        // 0 and step 159 ends at -0.39, so the box returns already pressed in.
        float z = 1.2f - 0.01f * t;
        if (i >= 100 && i < 120)
            z = 3.f; // far above: the child algorithm goes
        pose.setOrigin({0.05f * t - 2.f, 0.06f * t, z});
        poses.push_back(pose);
    }

    for (const bool bCompoundFirst : {false, true}) {
        SCOPED_TRACE(bCompoundFirst ? "compound first" : "mesh first");
        World bullet(&mesh, &compound, false, bCompoundFirst);
        World ours(&mesh, &compound, true, bCompoundFirst);
        int iTouchingSteps = 0;
        for (size_t s = 0; s < poses.size(); ++s) {
            SCOPED_TRACE(testing::Message() << "step " << s);
            bullet.Step(poses[s]);
            ours.Step(poses[s]);
            // Asserted, not just expected, since the loop below uses Bullet's count to index both
            // dispatchers. Manifolds are matched by position, so both must also list them in the
            // same order.
            ASSERT_EQ(ours.dispatcher.getNumManifolds(), bullet.dispatcher.getNumManifolds());
            for (int m = 0; m < bullet.dispatcher.getNumManifolds(); ++m) {
                const btPersistentManifold* a = bullet.dispatcher.getManifoldByIndexInternal(m);
                const btPersistentManifold* b = ours.dispatcher.getManifoldByIndexInternal(m);
                ASSERT_EQ(b->getNumContacts(), a->getNumContacts());
                iTouchingSteps += a->getNumContacts() > 0 ? 1 : 0;
                for (int c = 0; c < a->getNumContacts(); ++c) {
                    const btManifoldPoint& pa = a->getContactPoint(c);
                    const btManifoldPoint& pb = b->getContactPoint(c);
                    EXPECT_TRUE(SameBits(pb.m_positionWorldOnA, pa.m_positionWorldOnA)) << "contact " << c;
                    EXPECT_TRUE(SameBits(pb.m_positionWorldOnB, pa.m_positionWorldOnB)) << "contact " << c;
                    EXPECT_TRUE(SameBits(pb.m_localPointA, pa.m_localPointA)) << "contact " << c;
                    EXPECT_TRUE(SameBits(pb.m_localPointB, pa.m_localPointB)) << "contact " << c;
                    EXPECT_TRUE(SameBits(pb.m_normalWorldOnB, pa.m_normalWorldOnB)) << "contact " << c;
                    EXPECT_TRUE(SameBits(pb.getDistance(), pa.getDistance())) << "contact " << c;
                    EXPECT_EQ(pb.m_partId0, pa.m_partId0);
                    EXPECT_EQ(pb.m_partId1, pa.m_partId1);
                    EXPECT_EQ(pb.m_index0, pa.m_index0);
                    EXPECT_EQ(pb.m_index1, pa.m_index1);
                    // Lifetime counts the steps a point has survived, so a point dropped and found
                    // again at the same place would still show up here.
                    EXPECT_EQ(pb.getLifeTime(), pa.getLifeTime());
                }
            }
        }
        // Without this, two worlds that never touched would agree on zero contacts and pass. The
        // count starts afresh for each adding order.
        EXPECT_GT(iTouchingSteps, 60) << "the box touched the ground for most of the way";
    }
}
