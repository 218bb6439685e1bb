// The scene's world may solve its awake islands a few at a time on the runner's threads
// instead of in Bullet's one batch. Two identical worlds, one solving in island groups and
// one through Bullet's own batched solve, must move every body the same, bit for bit, step
// after step: loose boxes, stacks, joints with their own iteration counts, and a kinematic
// box touching two islands (which makes the world take the batched solve).
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/SceneWorld.h"

using namespace Brenmor::Physics;

namespace {

constexpr btScalar kStep = btScalar(1) / btScalar(60);
constexpr int kSteps = 400;

enum class Scene { LooseAndStacked, Joints, KinematicBetweenTwo };

// A Bullet world as the game makes one, holding what it builds.
class World {
public:
    explicit World(bool bIslands)
        : m_dispatcher(&m_config)
        , m_world(&m_dispatcher, &m_broadphase, &m_solver, &m_config)
    {
        m_world.SetIslandSolve(bIslands);
        m_world.SetIslandGroups(3);
        m_world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
        m_world.setGravity(btVector3(0, 0, -9.81f));
    }
    ~World()
    {
        for (auto& pJoint : m_joints)
            m_world.removeConstraint(pJoint.get());
        for (auto& pBody : m_bodies)
            m_world.removeRigidBody(pBody.get());
    }

    btRigidBody* Box(const btVector3& pos, const btVector3& half, btScalar fMass, bool bKinematic = false)
    {
        m_shapes.push_back(std::make_unique<btBoxShape>(half));
        btVector3 inertia(0, 0, 0);
        if (fMass > 0)
            m_shapes.back()->calculateLocalInertia(fMass, inertia);
        btTransform start;
        start.setIdentity();
        start.setOrigin(pos);
        btRigidBody::btRigidBodyConstructionInfo cinfo(fMass, nullptr, m_shapes.back().get(), inertia);
        cinfo.m_startWorldTransform = start;
        cinfo.m_friction = 0.8f;
        m_bodies.push_back(std::make_unique<btRigidBody>(cinfo));
        btRigidBody* pBody = m_bodies.back().get();
        if (bKinematic) {
            pBody->setCollisionFlags(pBody->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            pBody->setActivationState(DISABLE_DEACTIVATION);
        }
        m_world.addRigidBody(pBody);
        return pBody;
    }

    void Joint(std::unique_ptr<btTypedConstraint> pJoint, int iIterations)
    {
        pJoint->setOverrideNumSolverIterations(iIterations);
        m_world.addConstraint(pJoint.get(), true);
        m_joints.push_back(std::move(pJoint));
    }

    void Build(Scene scene)
    {
        Box(btVector3(0, 0, -0.5f), btVector3(100, 100, 0.5f), 0); // the ground, top at z = 0
        // loose boxes apart from each other, some spinning or sliding, some kept awake
        for (int i = 0; i < 10; ++i) {
            btRigidBody* pBox = Box(btVector3(btScalar(i * 3 - 15), 4, 0.5f + btScalar(i % 3) * 0.3f),
                                    btVector3(0.5f, 0.4f + btScalar(i) * 0.03f, 0.5f), btScalar(5 + i));
            pBox->setLinearVelocity(btVector3(btScalar(i % 4) * 0.7f, btScalar(i % 3) - 1.f, 0));
            pBox->setAngularVelocity(btVector3(0, 0, btScalar(i % 5) * 0.9f));
            if (i % 5 != 0)
                pBox->setActivationState(DISABLE_DEACTIVATION);
        }
        // a stack of four
        for (int i = 0; i < 4; ++i)
            Box(btVector3(0.05f * btScalar(i), -6, 0.5f + btScalar(i) * 1.01f), btVector3(0.5f, 0.5f, 0.5f), 8)
                ->setActivationState(DISABLE_DEACTIVATION);

        if (scene == Scene::Joints) {
            // a door on a hinge between two boxes, a welded pair, and a pendulum hung from
            // the world, each with its own iteration count
            btRigidBody* pFrame = Box(btVector3(10, -10, 1.5f), btVector3(0.2f, 0.2f, 1.5f), 20);
            btRigidBody* pDoor = Box(btVector3(11, -10, 1.5f), btVector3(0.8f, 0.05f, 1.2f), 6);
            pDoor->setAngularVelocity(btVector3(0, 0, 2));
            Joint(std::make_unique<btHingeConstraint>(*pFrame, *pDoor, btVector3(0.2f, 0, 0), btVector3(-0.8f, 0, 0),
                                                      btVector3(0, 0, 1), btVector3(0, 0, 1)),
                  30);
            btRigidBody* pA = Box(btVector3(-10, -10, 2), btVector3(0.5f, 0.5f, 0.5f), 10);
            btRigidBody* pB = Box(btVector3(-9, -10, 2.3f), btVector3(0.5f, 0.3f, 0.3f), 3);
            btTransform frameA, frameB;
            frameA.setIdentity();
            frameA.setOrigin(btVector3(0.5f, 0, 0.15f));
            frameB.setIdentity();
            frameB.setOrigin(btVector3(-0.5f, 0, 0));
            Joint(std::make_unique<btFixedConstraint>(*pA, *pB, frameA, frameB), 20);
            btRigidBody* pBob = Box(btVector3(20, 0, 3), btVector3(0.3f, 0.3f, 0.3f), 4);
            pBob->setActivationState(DISABLE_DEACTIVATION);
            pBob->setLinearVelocity(btVector3(0, 3, 0));
            Joint(std::make_unique<btPoint2PointConstraint>(*pBob, btVector3(-2, 0, 0)), 15);
        }
        if (scene == Scene::KinematicBetweenTwo) {
            // a carried box sliding to and fro between two loose boxes that touch it on
            // either side and not each other
            m_pCarried = Box(btVector3(30, 0, 0.6f), btVector3(1, 1, 0.5f), 0, true);
            m_pLeft = Box(btVector3(28.5f, 0, 0.5f), btVector3(0.5f, 0.5f, 0.5f), 5);
            m_pRight = Box(btVector3(31.5f, 0, 0.5f), btVector3(0.5f, 0.5f, 0.5f), 5);
            m_pLeft->setActivationState(DISABLE_DEACTIVATION);
            m_pRight->setActivationState(DISABLE_DEACTIVATION);
        }
    }

    void Step(int iStep)
    {
        if (m_pCarried) {
            // the carrier squeezes in and out between the two boxes
            btTransform pose = m_pCarried->getWorldTransform();
            pose.setOrigin(btVector3(30, 0.4f * btSin(btScalar(iStep) * 0.05f), 0.6f));
            m_pCarried->getMotionState() ? m_pCarried->getMotionState()->setWorldTransform(pose)
                                         : m_pCarried->setWorldTransform(pose);
            m_pCarried->setInterpolationWorldTransform(pose);
        }
        m_world.stepSimulation(kStep, 1, kStep);
    }

    // Whether the carried box has a contact manifold with both loose boxes beside it (after
    // a step: those its solve used; Bullet's solver takes a body's speeds from a manifold
    // even when it holds no point).
    bool CarrierTouchesBoth()
    {
        if (!m_pCarried)
            return false;
        bool bLeft = false, bRight = false;
        for (int i = 0; i < m_dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* pManifold = m_dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* p0 = pManifold->getBody0();
            const btCollisionObject* p1 = pManifold->getBody1();
            if (p0 != m_pCarried && p1 != m_pCarried)
                continue;
            bLeft = bLeft || p0 == m_pLeft || p1 == m_pLeft;
            bRight = bRight || p0 == m_pRight || p1 == m_pRight;
        }
        return bLeft && bRight;
    }

    SceneWorld& Get() { return m_world; }
    const std::vector<std::unique_ptr<btRigidBody>>& Bodies() const { return m_bodies; }

private:
    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher;
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    SceneWorld m_world;
    std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> m_joints;
    btRigidBody* m_pCarried = nullptr;
    btRigidBody* m_pLeft = nullptr;
    btRigidBody* m_pRight = nullptr;
};

bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0; }

// The first difference between two bodies' poses and speeds, or an empty string.
std::string Difference(const btRigidBody& a, const btRigidBody& b)
{
    const btTransform& pa = a.getWorldTransform();
    const btTransform& pb = b.getWorldTransform();
    if (!SameBits(pa.getOrigin(), pb.getOrigin()))
        return "position";
    for (int r = 0; r < 3; ++r)
        if (!SameBits(pa.getBasis()[r], pb.getBasis()[r]))
            return "rotation";
    if (!SameBits(a.getLinearVelocity(), b.getLinearVelocity()))
        return "linear velocity";
    if (!SameBits(a.getAngularVelocity(), b.getAngularVelocity()))
        return "angular velocity";
    return {};
}

struct Case {
    const char* szName;
    Scene scene;
    bool bIslandSteps;  // the island solve must have run on most steps
    bool bShared;       // a kinematic box may touch two islands: each such step is solved batched
};

} // namespace

TEST(SceneWorldIslandSolve, SameMotionAsBulletsBatchedSolve)
{
    const Case cases[] = {
        {"loose and stacked boxes", Scene::LooseAndStacked, true, false},
        {"joints with their own iteration counts", Scene::Joints, true, false},
        {"a kinematic box touching two islands", Scene::KinematicBetweenTwo, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        World islands(true);
        World batched(false);
        islands.Build(c.scene);
        batched.Build(c.scene);
        uint64_t uShared = 0;
        for (int iStep = 0; iStep < kSteps; ++iStep) {
            islands.Step(iStep);
            batched.Step(iStep);
            uShared += islands.CarrierTouchesBoth() ? 1 : 0;
            for (size_t i = 0; i < islands.Bodies().size(); ++i) {
                const std::string diff = Difference(*islands.Bodies()[i], *batched.Bodies()[i]);
                ASSERT_TRUE(diff.empty()) << "body " << i << " step " << iStep << ": " << diff;
            }
        }
        const uint64_t uIslandSteps = islands.Get().GetIslandSolveSteps();
        const uint64_t uBatchedSteps = islands.Get().GetBatchedSolveSteps();
        std::printf("%s: %llu steps in island groups, %llu batched, %llu with a shared kinematic body\n", c.szName,
                    static_cast<unsigned long long>(uIslandSteps), static_cast<unsigned long long>(uBatchedSteps),
                    static_cast<unsigned long long>(uShared));
        if (c.bIslandSteps)
            EXPECT_GT(uIslandSteps, static_cast<uint64_t>(kSteps / 2));
        if (c.bShared) {
            EXPECT_GT(uShared, 0u);
            EXPECT_GE(uBatchedSteps, uShared);
        }
        EXPECT_EQ(batched.Get().GetIslandSolveSteps(), 0u);
    }
}
