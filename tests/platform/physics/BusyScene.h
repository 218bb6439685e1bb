#pragma once
// A busy Bullet scene for comparing the scene's own physics parts with Bullet's: a pile of
// boxes, balls and two-part bodies thrown across a grid of posts on a wide floor, a carried
// (kinematic) box ploughing through them, bodies put back by hand and a post knocked loose.
// Two of them stepped side by side differ only in the parts handed to the constructor.
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/SameBits.h"

namespace BusyScene {

constexpr float kStep = 1.f / 60.f;
constexpr int kSteps = 600;
constexpr int kPosts = 12; // per side: a 12 x 12 grid

// One world with its own parts; the broadphase is the only thing that differs.
struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btDbvtBroadphase> pBroadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> pWorld;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* pPlough = nullptr; // carried through the pile

    // WorldType: Bullet's world or the game's
    template <class WorldType = btDiscreteDynamicsWorld>
    static std::unique_ptr<World> Make(std::unique_ptr<btDbvtBroadphase> pBp)
    {
        auto pOut = std::make_unique<World>(std::move(pBp));
        pOut->pWorld = std::make_unique<WorldType>(&pOut->dispatcher, pOut->pBroadphase.get(), &pOut->solver,
                                                   &pOut->config);
        pOut->Setup();
        return pOut;
    }

    explicit World(std::unique_ptr<btDbvtBroadphase> pBp) : pBroadphase(std::move(pBp)) {}

    void Setup()
    {
        pWorld->setGravity(btVector3(0.f, 0.f, -9.81f));
        pWorld->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
        // as the game has it: only awake bodies get new boxes, so still ones go to the fixed tree
        pWorld->setForceUpdateAllAabbs(false);
        Build();
    }

    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World()
    {
        for (auto& pBody : bodies)
            pWorld->removeRigidBody(pBody.get());
    }

    btRigidBody* Add(btCollisionShape* pShape, float fMass, const btVector3& at, const btVector3& velocity)
    {
        shapes.emplace_back(pShape);
        btVector3 inertia(0.f, 0.f, 0.f);
        if (fMass > 0.f)
            pShape->calculateLocalInertia(fMass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(fMass, nullptr, pShape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setLinearVelocity(velocity);
        pWorld->addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    void Build()
    {
        Add(new btBoxShape(btVector3(60.f, 60.f, 0.5f)), 0.f, btVector3(0.f, 0.f, -0.5f), btVector3(0, 0, 0));
        for (int i = 0; i < kPosts; ++i)
            for (int j = 0; j < kPosts; ++j)
                Add(new btBoxShape(btVector3(0.3f, 0.3f, 1.f)), 0.f,
                    btVector3(-22.f + 4.f * i, -22.f + 4.f * j, 1.f), btVector3(0, 0, 0));
        // the pile: boxes, balls and two-part bodies, thrown across the posts
        for (int k = 0; k < 48; ++k) {
            const float x = -20.f + 0.83f * static_cast<float>(k % 9) * 5.f;
            const float y = -18.f + 1.7f * static_cast<float>(k / 9) * 4.f;
            const btVector3 at(x, y, 2.f + 0.7f * static_cast<float>(k % 5));
            const btVector3 v(6.f * std::sin(0.9f * k), 6.f * std::cos(1.3f * k), 0.f);
            btCollisionShape* pShape = nullptr;
            if (k % 3 == 0) {
                pShape = new btBoxShape(btVector3(0.6f, 0.4f, 0.3f));
            } else if (k % 3 == 1) {
                pShape = new btSphereShape(0.45f);
            } else {
                auto* pCompound = new btCompoundShape();
                shapes.emplace_back(new btBoxShape(btVector3(0.9f, 0.3f, 0.2f)));
                btTransform local = btTransform::getIdentity();
                local.setOrigin(btVector3(0.5f, 0.f, 0.f));
                pCompound->addChildShape(local, shapes.back().get());
                local.setOrigin(btVector3(-0.5f, 0.f, 0.2f));
                pCompound->addChildShape(local, shapes.back().get());
                pShape = pCompound;
            }
            btRigidBody* pBody = Add(pShape, 1.f + 0.25f * static_cast<float>(k % 4), at, v);
            if (k % 2 == 0)
                pBody->setDamping(0.05f, 0.2f); // some roll and slide to a stop sooner
        }
        pPlough = Add(new btBoxShape(btVector3(1.5f, 0.5f, 0.5f)), 0.f, btVector3(-30.f, 1.f, 0.6f), btVector3(0, 0, 0));
        pPlough->setCollisionFlags(pPlough->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        pPlough->setActivationState(DISABLE_DEACTIVATION);
    }

    // What the game does by hand between steps: a body put back on the road (a jump across
    // the ground, out of its tree box) and, once, a post knocked loose (a fixed leaf moves).
    void Interfere(int iStep)
    {
        btTransform at = pPlough->getWorldTransform();
        at.setOrigin(btVector3(-30.f + 0.1f * static_cast<float>(iStep % 600), 1.f + 4.f * std::sin(0.01f * iStep), 0.6f));
        at.setRotation(btQuaternion(btVector3(0.f, 0.f, 1.f), 0.004f * static_cast<float>(iStep)));
        pPlough->setWorldTransform(at);
        if (iStep % 37 == 0) {
            btRigidBody* pBody = bodies[1 + kPosts * kPosts + (iStep / 37) % 48].get();
            btTransform put = pBody->getWorldTransform();
            put.setOrigin(btVector3(put.getOrigin().y(), -put.getOrigin().x(), 3.f));
            pBody->setWorldTransform(put);
            pBody->setInterpolationWorldTransform(put);
            pBody->activate(true);
            pWorld->updateSingleAabb(pBody);
        }
        if (iStep == 150 || iStep == 151 || iStep == 400) {
            btRigidBody* pPost = bodies[1 + 5 * kPosts + 6].get();
            btTransform knocked = pPost->getWorldTransform();
            knocked.setOrigin(knocked.getOrigin() + btVector3(0.5f, 0.f, 0.f));
            pPost->setWorldTransform(knocked);
            pWorld->updateSingleAabb(pPost);
        }
    }
};

// Whether every body of the two worlds has the same pose and speeds, bit for bit; where not.
inline bool SameBodies(const World& a, const World& b, size_t& uFirstDiffering)
{
    for (size_t i = 0; i < a.bodies.size(); ++i) {
        const btRigidBody& p = *a.bodies[i];
        const btRigidBody& q = *b.bodies[i];
        if (!Brenmor::Physics::SameBits(p.getWorldTransform(), q.getWorldTransform()) ||
            !Brenmor::Physics::SameBits(p.getLinearVelocity(), q.getLinearVelocity()) ||
            !Brenmor::Physics::SameBits(p.getAngularVelocity(), q.getAngularVelocity()) ||
            p.getActivationState() != q.getActivationState()) {
            uFirstDiffering = i;
            return false;
        }
    }
    return true;
}

} // namespace BusyScene
