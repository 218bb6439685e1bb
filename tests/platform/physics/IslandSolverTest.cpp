// The island solver moves every body exactly as Bullet's own solver does: two worlds built the
// same way, one with each solver, stepped together; after every step each body's pose and
// speeds are the same bits. The scene has stacks far apart (islands of their own), stacks that
// touch (one island), stacks dropped into each other, boxes that start sunk into one another
// (penetration passes), jointed pairs that ask for more iterations than the rest, and a
// kinematic block that two stacks lean on.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/IslandSolver.h"
#include "platform/physics/SceneWorld.h"

using namespace Brenmor::Physics;

namespace {

constexpr float kStep = 0.01f; // s, the game's fixed step

struct Case {
    const char* pName;
    bool bSceneWorld;    // the scene's world, or Bullet's own
    int iBatch;          // the world's smallest batch of islands per solver call
    bool bKinematic;     // a kinematic block between two stacks
    bool bSplitImpulse;  // penetration recovered apart from the speeds
    float fThreshold;    // the residual at which the iterations stop
};

class World {
public:
    World(const Case& c, bool bIslands)
    {
        m_pDispatcher = std::make_unique<btCollisionDispatcher>(&m_config);
        if (bIslands)
            m_pSolver = std::make_unique<IslandSolver>();
        else
            m_pSolver = std::make_unique<btSequentialImpulseConstraintSolver>();
        if (c.bSceneWorld)
            m_pWorld = std::make_unique<SceneWorld>(m_pDispatcher.get(), &m_broadphase, m_pSolver.get(), &m_config);
        else
            m_pWorld = std::make_unique<btDiscreteDynamicsWorld>(m_pDispatcher.get(), &m_broadphase, m_pSolver.get(),
                                                                 &m_config);
        m_pWorld->setGravity(btVector3(0.f, 0.f, -9.81f));
        m_pWorld->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
        m_pWorld->getSolverInfo().m_minimumSolverBatchSize = c.iBatch;
        m_pWorld->getSolverInfo().m_splitImpulse = c.bSplitImpulse;
        m_pWorld->getSolverInfo().m_leastSquaresResidualThreshold = c.fThreshold;

        Add(btVector3(100.f, 100.f, 0.5f), btVector3(0.f, 0.f, -0.5f), 0.f); // the ground, top at z = 0
        // Stacks far apart, each sunk a little into the one below.
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 4; ++k)
                Add(btVector3(0.5f, 0.5f, 0.5f), btVector3(6.f * i, 0.f, 0.44f + (0.9f + 0.01f * i) * k), 5.f + i);
        // Two stacks side by side, touching: one island.
        for (int k = 0; k < 3; ++k) {
            Add(btVector3(0.5f, 0.5f, 0.5f), btVector3(0.f, 8.f, 0.5f + 1.f * k), 4.f);
            Add(btVector3(0.5f, 0.5f, 0.5f), btVector3(0.99f, 8.f, 0.5f + 1.f * k), 6.f);
        }
        // Boxes thrown at a stack and at each other, spinning.
        btRigidBody* pThrown = Add(btVector3(0.4f, 0.4f, 0.4f), btVector3(-4.f, 0.f, 1.5f), 3.f);
        pThrown->setLinearVelocity(btVector3(6.f, 0.f, 1.f));
        pThrown->setAngularVelocity(btVector3(0.f, 3.f, 1.f));
        btRigidBody* pLeft = Add(btVector3(0.3f, 0.6f, 0.3f), btVector3(10.f, 12.f, 2.f), 2.f);
        pLeft->setLinearVelocity(btVector3(3.f, 0.f, 0.f));
        btRigidBody* pRight = Add(btVector3(0.3f, 0.6f, 0.3f), btVector3(16.f, 12.f, 2.5f), 2.f);
        pRight->setLinearVelocity(btVector3(-3.f, 0.f, 0.f));
        pRight->setAngularVelocity(btVector3(2.f, 0.f, 0.f));
        // Jointed pairs (a body and its welded part), one asking for more iterations.
        for (int i = 0; i < 3; ++i) {
            btRigidBody* pA = Add(btVector3(1.f, 0.5f, 0.25f), btVector3(8.f * i, -8.f, 1.f + i), 20.f);
            btRigidBody* pB = Add(btVector3(0.25f, 0.25f, 0.25f), btVector3(8.f * i + 1.5f, -8.f, 1.f + i), 2.f);
            pA->setAngularVelocity(btVector3(0.5f * i, 1.f, 0.f));
            auto pHinge = std::make_unique<btHingeConstraint>(*pA, *pB, btVector3(1.25f, 0.f, 0.f),
                                                              btVector3(0.f, 0.f, 0.f), btVector3(0.f, 1.f, 0.f),
                                                              btVector3(0.f, 1.f, 0.f));
            pHinge->setLimit(-0.5f, 0.5f);
            if (i == 1)
                pHinge->setOverrideNumSolverIterations(20);
            m_pWorld->addConstraint(pHinge.get(), true);
            m_constraints.push_back(std::move(pHinge));
        }
        // A spring-held part.
        btRigidBody* pBase = Add(btVector3(0.8f, 0.8f, 0.3f), btVector3(30.f, -8.f, 0.5f), 15.f);
        btRigidBody* pPart = Add(btVector3(0.3f, 0.3f, 0.3f), btVector3(30.f, -8.f, 1.5f), 1.f);
        btTransform frameA = btTransform::getIdentity(), frameB = btTransform::getIdentity();
        frameA.setOrigin(btVector3(0.f, 0.f, 1.f));
        auto pSpring = std::make_unique<btGeneric6DofSpring2Constraint>(*pBase, *pPart, frameA, frameB);
        pSpring->setLinearLowerLimit(btVector3(0.f, 0.f, -0.2f));
        pSpring->setLinearUpperLimit(btVector3(0.f, 0.f, 0.2f));
        pSpring->enableSpring(2, true);
        pSpring->setStiffness(2, 400.f);
        pSpring->setOverrideNumSolverIterations(14);
        m_pWorld->addConstraint(pSpring.get(), true);
        m_constraints.push_back(std::move(pSpring));
        if (c.bKinematic) {
            // A block between two stacks, leaning both on it: in two islands at once.
            btRigidBody* pBlock = Add(btVector3(0.5f, 2.f, 2.f), btVector3(20.f, 20.f, 2.f), 0.f);
            pBlock->setCollisionFlags(pBlock->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            pBlock->setActivationState(DISABLE_DEACTIVATION);
            for (int k = 0; k < 3; ++k) {
                btRigidBody* pL = Add(btVector3(0.5f, 0.5f, 0.5f), btVector3(18.9f, 20.f, 0.5f + k), 3.f);
                pL->setLinearVelocity(btVector3(1.f, 0.f, 0.f));
                btRigidBody* pR = Add(btVector3(0.5f, 0.5f, 0.5f), btVector3(21.1f, 20.f, 0.5f + k), 3.f);
                pR->setLinearVelocity(btVector3(-1.f, 0.f, 0.f));
            }
        }
    }

    ~World()
    {
        for (auto& pConstraint : m_constraints)
            m_pWorld->removeConstraint(pConstraint.get());
        for (auto& pBody : m_bodies)
            m_pWorld->removeRigidBody(pBody.get());
    }

    void Step() { m_pWorld->stepSimulation(kStep, 0, kStep); }

    const std::vector<std::unique_ptr<btRigidBody>>& Bodies() const { return m_bodies; }
    const IslandSolver* Islands() const { return dynamic_cast<const IslandSolver*>(m_pSolver.get()); }

private:
    btRigidBody* Add(const btVector3& halfSize, const btVector3& pos, float fMass)
    {
        auto pShape = std::make_unique<btBoxShape>(halfSize);
        btVector3 inertia(0.f, 0.f, 0.f);
        if (fMass > 0.f)
            pShape->calculateLocalInertia(fMass, inertia);
        btTransform pose = btTransform::getIdentity();
        pose.setOrigin(pos);
        btRigidBody::btRigidBodyConstructionInfo info(fMass, nullptr, pShape.get(), inertia);
        info.m_startWorldTransform = pose;
        info.m_friction = 0.7f;
        auto pBody = std::make_unique<btRigidBody>(info);
        m_pWorld->addRigidBody(pBody.get());
        m_shapes.push_back(std::move(pShape));
        m_bodies.push_back(std::move(pBody));
        return m_bodies.back().get();
    }

    btDefaultCollisionConfiguration m_config;
    btDbvtBroadphase m_broadphase;
    std::unique_ptr<btCollisionDispatcher> m_pDispatcher;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_pSolver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_pWorld;
    std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> m_constraints;
};

bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0; }

bool SameMotion(const btRigidBody& a, const btRigidBody& b)
{
    const btTransform& ta = a.getWorldTransform();
    const btTransform& tb = b.getWorldTransform();
    return SameBits(ta.getOrigin(), tb.getOrigin()) && SameBits(ta.getBasis()[0], tb.getBasis()[0]) &&
           SameBits(ta.getBasis()[1], tb.getBasis()[1]) && SameBits(ta.getBasis()[2], tb.getBasis()[2]) &&
           SameBits(a.getLinearVelocity(), b.getLinearVelocity()) &&
           SameBits(a.getAngularVelocity(), b.getAngularVelocity());
}

} // namespace

TEST(IslandSolver, MovesEveryBodyAsBulletsSolverDoes)
{
    const Case cases[] = {
        {"Bullet's world, islands gathered", false, 128, false, true, 0.f},
        {"the scene's world, islands gathered", true, 128, false, true, 0.f},
        {"small batches", false, 24, false, true, 0.f},
        {"a kinematic block in two islands", true, 128, true, true, 0.f},
        {"no penetration passes", false, 128, false, false, 0.f},
        {"islands stopping at their own residual", true, 128, false, true, 1e-5f},
        {"islands stopping their penetration passes early", false, 128, false, true, 1e-3f},
        {"islands stopping their penetration passes earlier", false, 128, false, true, 3e-2f},
        {"islands stopping early, no penetration passes", false, 128, false, false, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        World bullet(c, false);
        World islands(c, true);
        ASSERT_EQ(bullet.Bodies().size(), islands.Bodies().size());
        for (int iStep = 0; iStep < 500; ++iStep) {
            bullet.Step();
            islands.Step();
            for (size_t i = 0; i < bullet.Bodies().size(); ++i)
                ASSERT_TRUE(SameMotion(*bullet.Bodies()[i], *islands.Bodies()[i]))
                    << "step " << iStep << ", body " << i;
        }
        // The islands were solved apart for most of the run (not only Bullet's way), and some
        // islands iterated on after their own stop; with the block leant on from both sides,
        // the call goes Bullet's way whole.
        if (c.bKinematic) {
            EXPECT_GT(islands.Islands()->GetWholeCalls(), 200u);
        } else {
            EXPECT_GT(islands.Islands()->GetSplitCalls(), 200u);
            EXPECT_GT(islands.Islands()->GetLateIterations(), 0u);
        }
    }
}
