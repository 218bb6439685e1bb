// The scene's broadphase against Bullet's own, stepped in two worlds side by side: a busy scene
// (a pile of bodies tumbling through posts, teleports and a post knocked loose) and a quiet one
// where sleds glide through the posts on their kept fixed-leaf lists while posts right under
// them are knocked, taken away and put up. Every step the bodies, the pairs (in order), the
// counters, the stage lists and both trees must be the same, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/SameBits.h"
#include "platform/physics/SceneBroadphase.h"

using namespace Brenmor::Physics;

namespace {

constexpr float kStep = 1.f / 60.f;
constexpr int kSteps = 600;
constexpr int kPosts = 12; // per side: a 12 x 12 grid

// Every pair offered to the pair cache, in order, with Bullet's own group and mask test: the
// pairs kept can hide a wrong offer of a pair already there, the offers cannot.
struct OfferLog : btOverlapFilterCallback {
    mutable std::vector<std::pair<int, int>> offers;

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        offers.emplace_back(p0->m_uniqueId, p1->m_uniqueId);
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    }
};

// One world with its own parts; the broadphase is the only thing that differs.
struct World {
    OfferLog offerLog;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btDbvtBroadphase> pBroadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> pWorld;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    std::vector<btRigidBody*> sleds; // quiet scene: bodies gliding through the posts, touching nothing
    std::vector<bool> gone;          // by body: taken out of the world

    World(std::unique_ptr<btDbvtBroadphase> pBp, bool bPile = true) : pBroadphase(std::move(pBp))
    {
        pWorld = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, pBroadphase.get(), &solver, &config);
        pBroadphase->getOverlappingPairCache()->setOverlapFilterCallback(&offerLog);
        pWorld->setGravity(btVector3(0.f, 0.f, -9.81f));
        pWorld->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
        // as the game has it: only awake bodies get new boxes, so still ones go to the fixed tree
        pWorld->setForceUpdateAllAabbs(false);
        Build(bPile);
    }

    ~World()
    {
        for (size_t i = 0; i < bodies.size(); ++i)
            if (!gone[i])
                pWorld->removeRigidBody(bodies[i].get());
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
        gone.push_back(false);
        return bodies.back().get();
    }

    void Build(bool bPile)
    {
        Add(new btBoxShape(btVector3(60.f, 60.f, 0.5f)), 0.f, btVector3(0.f, 0.f, -0.5f), btVector3(0, 0, 0));
        for (int i = 0; i < kPosts; ++i)
            for (int j = 0; j < kPosts; ++j)
                Add(new btBoxShape(btVector3(0.3f, 0.3f, 1.f)), 0.f,
                    btVector3(-22.f + 4.f * i, -22.f + 4.f * j, 1.f), btVector3(0, 0, 0));
        if (!bPile) {
            // slow, slanted lines across the grid, passing through posts now and then
            for (int k = 0; k < 6; ++k) {
                const btVector3 at(-25.f + 1.1f * k, -25.f + 0.35f * k, 1.f);
                const btVector3 v(2.7f + 0.33f * k, 3.5f - 0.28f * k, 0.f);
                btRigidBody* pSled = Add(new btSphereShape(0.4f), 1.f, at, v);
                pSled->setGravity(btVector3(0.f, 0.f, 0.f));
                pSled->setCollisionFlags(pSled->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
                pSled->setActivationState(DISABLE_DEACTIVATION);
                sleds.push_back(pSled);
            }
            return;
        }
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
            Add(pShape, 1.f + 0.25f * static_cast<float>(k % 4), at, v);
        }
    }

    // Quiet scene: a sled leaving the grid turns back across it.
    void Steer()
    {
        for (btRigidBody* pSled : sleds) {
            const btVector3& at = pSled->getWorldTransform().getOrigin();
            const btVector3& v = pSled->getLinearVelocity();
            if ((at.x() > 26.f && v.x() > 0.f) || (at.x() < -26.f && v.x() < 0.f) ||
                (at.y() > 26.f && v.y() > 0.f) || (at.y() < -26.f && v.y() < 0.f))
                pSled->setLinearVelocity(-v);
        }
    }

    // What the game does by hand between steps: a body put back on the road (a jump across
    // the ground, out of its tree box) and, once, a post knocked loose (a fixed leaf moves).
    void Interfere(int iStep)
    {
        if (iStep % 37 == 0) {
            btRigidBody* pBody = bodies[1 + kPosts * kPosts + (iStep / 37) % 48].get();
            btTransform at = pBody->getWorldTransform();
            at.setOrigin(btVector3(at.getOrigin().y(), -at.getOrigin().x(), 3.f));
            pBody->setWorldTransform(at);
            pBody->setInterpolationWorldTransform(at);
            pBody->activate(true);
            pWorld->updateSingleAabb(pBody);
        }
        if (iStep == 150 || iStep == 151 || iStep == 400) {
            btRigidBody* pPost = bodies[1 + 5 * kPosts + 6].get();
            btTransform at = pPost->getWorldTransform();
            at.setOrigin(at.getOrigin() + btVector3(0.5f, 0.f, 0.f));
            pPost->setWorldTransform(at);
            pWorld->updateSingleAabb(pPost);
        }
    }
};

// The first fixed body whose tree box meets a sled's (the one whose kept list holds it), or -1.
int FixedBodyUnderASled(const World& world)
{
    for (size_t i = 0; i < world.bodies.size(); ++i) {
        const btRigidBody& body = *world.bodies[i];
        if (world.gone[i] || !body.isStaticObject())
            continue;
        const auto* pFixed = static_cast<const btDbvtProxy*>(body.getBroadphaseHandle());
        if (pFixed->stage != btDbvtBroadphase::STAGECOUNT)
            continue;
        for (const btRigidBody* pSled : world.sleds) {
            const auto* pMover = static_cast<const btDbvtProxy*>(pSled->getBroadphaseHandle());
            if (Intersect(pFixed->leaf->volume, pMover->leaf->volume))
                return static_cast<int>(i);
        }
    }
    return -1;
}

// Quiet scene, once the fixed tree has settled: every 200 steps a fixed body under a sled is
// knocked loose, taken out of the world or has a new post put up beside it, in turn.
void ChangeUnderASled(World& world, int iEvent, int iBody)
{
    btRigidBody* pBody = world.bodies[iBody].get();
    btTransform at = pBody->getWorldTransform();
    if (iEvent % 3 == 0) {
        at.setOrigin(at.getOrigin() + btVector3(0.01f, 0.f, 0.f));
        pBody->setWorldTransform(at);
        world.pWorld->updateSingleAabb(pBody);
    } else if (iEvent % 3 == 1) {
        world.pWorld->removeRigidBody(pBody);
        world.gone[iBody] = true;
    } else {
        world.Add(new btBoxShape(btVector3(0.2f, 0.2f, 1.f)), 0.f, at.getOrigin() + btVector3(0.3f, 0.3f, 0.f),
                  btVector3(0, 0, 0));
    }
}

std::vector<int> StageIds(const btDbvtProxy* pRoot)
{
    std::vector<int> ids;
    for (; pRoot; pRoot = pRoot->links[1])
        ids.push_back(pRoot->m_uniqueId);
    return ids;
}

// The same tree: same shape, same boxes bit for bit, same proxies at the leaves.
bool SameTree(const btDbvtNode* a, const btDbvtNode* b, std::string& where)
{
    if (!a || !b)
        return a == b || (where = "one tree is empty", false);
    if (!SameBits(a->volume.Mins(), b->volume.Mins()) || !SameBits(a->volume.Maxs(), b->volume.Maxs()))
        return where = "node box", false;
    if (a->isinternal() != b->isinternal())
        return where = "node kind", false;
    if (a->isleaf())
        return static_cast<const btDbvtProxy*>(a->data)->m_uniqueId ==
                   static_cast<const btDbvtProxy*>(b->data)->m_uniqueId ||
               (where = "leaf proxy", false);
    return SameTree(a->childs[0], b->childs[0], where) && SameTree(a->childs[1], b->childs[1], where);
}

void ExpectSameBroadphase(const btDbvtBroadphase& a, const OfferLog& logA, const btDbvtBroadphase& b,
                          const OfferLog& logB, int iStep)
{
    ASSERT_EQ(logA.offers, logB.offers) << "pairs offered, step " << iStep;
    logA.offers.clear();
    logB.offers.clear();
    EXPECT_EQ(a.m_newpairs, b.m_newpairs) << "step " << iStep;
    EXPECT_EQ(a.m_updates_call, b.m_updates_call) << "step " << iStep;
    EXPECT_EQ(a.m_updates_done, b.m_updates_done) << "step " << iStep;
    EXPECT_EQ(a.m_needcleanup, b.m_needcleanup) << "step " << iStep;
    EXPECT_EQ(a.m_cid, b.m_cid) << "step " << iStep;
    EXPECT_EQ(a.m_fixedleft, b.m_fixedleft) << "step " << iStep;
    for (int s = 0; s <= btDbvtBroadphase::STAGECOUNT; ++s)
        EXPECT_EQ(StageIds(a.m_stageRoots[s]), StageIds(b.m_stageRoots[s])) << "stage " << s << ", step " << iStep;
    for (int t = 0; t < 2; ++t) {
        std::string where;
        EXPECT_TRUE(SameTree(a.m_sets[t].m_root, b.m_sets[t].m_root, where))
            << "tree " << t << ": " << where << ", step " << iStep;
    }
    const btBroadphasePairArray& pa = a.m_paircache->getOverlappingPairArray();
    const btBroadphasePairArray& pb = b.m_paircache->getOverlappingPairArray();
    ASSERT_EQ(pa.size(), pb.size()) << "step " << iStep;
    for (int i = 0; i < pa.size(); ++i) {
        ASSERT_EQ(pa[i].m_pProxy0->m_uniqueId, pb[i].m_pProxy0->m_uniqueId) << "pair " << i << ", step " << iStep;
        ASSERT_EQ(pa[i].m_pProxy1->m_uniqueId, pb[i].m_pProxy1->m_uniqueId) << "pair " << i << ", step " << iStep;
    }
}

void ExpectSameBroadphase(const World& wa, const World& wb, int iStep)
{
    ExpectSameBroadphase(*wa.pBroadphase, wa.offerLog, *wb.pBroadphase, wb.offerLog, iStep);
}

} // namespace

TEST(SceneBroadphase, StepsABusySceneExactlyAsBulletsBroadphase)
{
    World plain(std::make_unique<btDbvtBroadphase>());
    World scene(std::make_unique<SceneBroadphase>());
    int iPairChanges = 0; // steps after which the pair list was not the one before
    int iPairsBefore = 0;
    for (int iStep = 1; iStep <= kSteps; ++iStep) {
        plain.Interfere(iStep);
        scene.Interfere(iStep);
        plain.pWorld->stepSimulation(kStep, 0);
        scene.pWorld->stepSimulation(kStep, 0);
        ASSERT_NO_FATAL_FAILURE(ExpectSameBroadphase(plain, scene, iStep));
        for (size_t i = 0; i < plain.bodies.size(); ++i) {
            const btRigidBody& a = *plain.bodies[i];
            const btRigidBody& b = *scene.bodies[i];
            ASSERT_TRUE(SameBits(a.getWorldTransform(), b.getWorldTransform())) << "body " << i << ", step " << iStep;
            ASSERT_TRUE(SameBits(a.getLinearVelocity(), b.getLinearVelocity())) << "body " << i << ", step " << iStep;
            ASSERT_TRUE(SameBits(a.getAngularVelocity(), b.getAngularVelocity())) << "body " << i << ", step " << iStep;
        }
        const int iPairs = scene.pBroadphase->m_paircache->getNumOverlappingPairs();
        iPairChanges += iPairs != iPairsBefore ? 1 : 0;
        iPairsBefore = iPairs;
    }
    // the scene was busy: pairs came and went all along, and the fixed tree was used
    EXPECT_GT(iPairChanges, 100);
    EXPECT_GT(scene.pBroadphase->m_sets[1].m_leaves, kPosts * kPosts);
    EXPECT_GT(scene.pBroadphase->m_paircache->getNumOverlappingPairs(), 48);
}

TEST(SceneBroadphase, KeptFixedLeavesFollowTheFixedTreeChangingUnderThem)
{
    constexpr int kQuietSteps = 2400;
    World plain(std::make_unique<btDbvtBroadphase>(), false);
    World scene(std::make_unique<SceneBroadphase>(), false);
    const auto& sceneBp = static_cast<const SceneBroadphase&>(*scene.pBroadphase);
    int iEvents = 0;
    int iSteadySteps = 0; // steps in which the fixed tree did not change, so kept lists were used
    unsigned uRevision = sceneBp.FixedTreeRevision();
    for (int iStep = 1; iStep <= kQuietSteps; ++iStep) {
        plain.Steer();
        scene.Steer();
        if (iStep >= 150 && iStep / 200 > iEvents) { // the fixed tree's rebuild after the last change is over
            const int iBody = FixedBodyUnderASled(plain);
            if (iBody >= 0) {
                ASSERT_EQ(iBody, FixedBodyUnderASled(scene)) << "step " << iStep;
                ChangeUnderASled(plain, iEvents, iBody);
                ChangeUnderASled(scene, iEvents, iBody);
                ++iEvents;
            }
        }
        plain.pWorld->stepSimulation(kStep, 0);
        scene.pWorld->stepSimulation(kStep, 0);
        ASSERT_NO_FATAL_FAILURE(ExpectSameBroadphase(plain, scene, iStep));
        for (size_t i = 0; i < plain.bodies.size(); ++i)
            ASSERT_TRUE(SameBits(plain.bodies[i]->getWorldTransform(), scene.bodies[i]->getWorldTransform()))
                << "body " << i << ", step " << iStep;
        iSteadySteps += sceneBp.FixedTreeRevision() == uRevision ? 1 : 0;
        uRevision = sceneBp.FixedTreeRevision();
    }
    // every kind of change happened under a sled several times, with steady stretches between
    EXPECT_GE(iEvents, 9);
    EXPECT_GT(iSteadySteps, kQuietSteps / 3);
}

// A scene lives as long as the game: bodies made and removed all along (parts broken off, cars
// of one stage after another) must leave no kept list behind, whatever their ids have grown to.
TEST(SceneBroadphase, ABodyRemovedTakesItsKeptListWithIt)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    SceneBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setForceUpdateAllAabbs(false); // as the game has it: only awake bodies get new boxes
    btBoxShape post(btVector3(0.2f, 0.2f, 1.f));
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0.f, nullptr, &post));
    world.addRigidBody(&ground);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    box.calculateLocalInertia(1.f, inertia);
    for (int iBody = 0; iBody < 300; ++iBody) {
        btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1.f, nullptr, &box, inertia));
        body.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.f, 0.f, 5.f)));
        world.addRigidBody(&body);
        for (int iStep = 0; iStep < 3; ++iStep)
            world.stepSimulation(1.f / 60.f, 0);
        ASSERT_EQ(broadphase.KeptListCount(), 1u) << "body " << iBody << ": the falling one has its list";
        world.removeRigidBody(&body);
        ASSERT_EQ(broadphase.KeptListCount(), 0u) << "body " << iBody;
    }
    world.removeRigidBody(&ground);
}

// Once the scene is emptied and its pool reset, ids start again: a new proxy with an earlier
// one's id gets a kept list of its own, not a memory of the list its namesake took with it.
TEST(SceneBroadphase, AProxyWithAnEarlierProxysIdHasItsOwnKeptList)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    SceneBroadphase scene;
    btCollisionObject object;
    const btVector3 lo(0.f, 0.f, 0.f), hi(1.f, 1.f, 1.f), jump(5.f, 0.f, 0.f);
    int iFirstId = -1;
    for (int iRound = 0; iRound < 3; ++iRound) {
        btBroadphaseProxy* pProxy = scene.createProxy(lo, hi, 0, &object, 1, -1, &dispatcher);
        if (iRound == 0)
            iFirstId = pProxy->m_uniqueId;
        ASSERT_EQ(pProxy->m_uniqueId, iFirstId) << "round " << iRound;
        scene.setAabb(pProxy, lo + jump, hi + jump, &dispatcher); // out of its tree box: walked
        EXPECT_EQ(scene.KeptListCount(), 1u) << "round " << iRound;
        scene.destroyProxy(pProxy, &dispatcher);
        EXPECT_EQ(scene.KeptListCount(), 0u) << "round " << iRound;
        scene.resetPool(&dispatcher);
    }
}

namespace {

// Bullet's own walk of a tree, keeping the leaves it reaches in its order.
struct LeafWalk : btDbvt::ICollide {
    std::vector<const btDbvtNode*>* pLeaves = nullptr;
    void Process(const btDbvtNode* pLeaf) override { pLeaves->push_back(pLeaf); }
};

} // namespace

// The bodies a fast body's sweep tries are the leaves both trees hold in the sweep's box: taken
// from the body's kept fixed-leaf list they must be the very leaves, in the very order, that
// Bullet's walks of the two trees reach, with the fixed tree changing under the sleds now and
// then, and for boxes reaching past the kept list's grown box as well as boxes well inside it.
TEST(SceneBroadphase, LeavesMeetingABoxAreTheTreeWalksLeavesInOrder)
{
    constexpr int kQuietSteps = 1300;
    World scene(std::make_unique<SceneBroadphase>(), false);
    auto& broadphase = static_cast<SceneBroadphase&>(*scene.pBroadphase);
    std::vector<const btDbvtNode*> found, expected;
    LeafWalk walk;
    walk.pLeaves = &expected;
    int iEvents = 0;
    int iCompared = 0;
    int iWithFixed = 0; // boxes that met some fixed leaf
    for (int iStep = 1; iStep <= kQuietSteps; ++iStep) {
        scene.Steer();
        if (iStep >= 150 && iStep / 200 > iEvents) {
            const int iBody = FixedBodyUnderASled(scene);
            if (iBody >= 0)
                ChangeUnderASled(scene, iEvents++, iBody);
        }
        scene.pWorld->stepSimulation(kStep, 0);
        // as a sweep after the step asks: boxes round each sled, from its own box to one
        // beyond the kept lists' reach, and one off to a side
        for (const btRigidBody* pSled : scene.sleds) {
            const btBroadphaseProxy* pProxy = pSled->getBroadphaseHandle();
            const btDbvtVolume& own = static_cast<const btDbvtProxy*>(pProxy)->leaf->volume;
            constexpr btScalar kReach = SceneBroadphase::kFixedSlack;
            const btScalar afGrow[] = {0.f, 0.5f, 0.5f * kReach, kReach - 0.1f, kReach + 0.5f, -0.2f};
            for (int k = 0; k < 7; ++k) {
                btVector3 lo = own.Mins(), hi = own.Maxs();
                if (k < 6) {
                    const btVector3 grow(afGrow[k], afGrow[k], afGrow[k]);
                    lo -= grow;
                    hi += grow;
                } else {
                    lo += btVector3(3.f, -1.f, 0.f);
                    hi += btVector3(3.f, -1.f, 0.f);
                }
                const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
                expected.clear();
                for (const btDbvt& tree : broadphase.m_sets)
                    tree.collideTV(tree.m_root, box, walk);
                for (const btBroadphaseProxy* pNear : {pProxy, static_cast<const btBroadphaseProxy*>(nullptr)}) {
                    broadphase.LeavesMeeting(pNear, box, found);
                    ASSERT_EQ(expected, found) << "step " << iStep << ", box " << k << (pNear ? "" : ", no kept list");
                }
                ++iCompared;
                iWithFixed += expected.size() > 1 ? 1 : 0;
            }
        }
    }
    EXPECT_GE(iEvents, 5);
    EXPECT_GT(iWithFixed, iCompared / 4);
}

// A moving tree far deeper than the walk's first stack (boxes put in one after another along a
// line chain up in Bullet's tree, each new one beside the last): a box stretched over them offers
// the pairs Bullet's own broadphase offers, in the same order, as its walk's stack grows on the way.
TEST(SceneBroadphase, AWalkThroughADeepTreePairsAsBulletsOwn)
{
    constexpr int kBoxes = 400;
    btDbvtBroadphase plain;
    SceneBroadphase scene;
    OfferLog plainLog, sceneLog;
    plain.getOverlappingPairCache()->setOverlapFilterCallback(&plainLog);
    scene.getOverlappingPairCache()->setOverlapFilterCallback(&sceneLog);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    std::vector<btCollisionObject> objects(kBoxes + 1);
    std::vector<btBroadphaseProxy*> plainProxies, sceneProxies;
    for (int k = 0; k <= kBoxes; ++k) {
        const btVector3 lo(0.5f * static_cast<float>(k), 0.f, 0.f), hi = lo + btVector3(0.8f, 1.f, 1.f);
        plainProxies.push_back(plain.createProxy(lo, hi, 0, &objects[k], 1, -1, &dispatcher));
        sceneProxies.push_back(scene.createProxy(lo, hi, 0, &objects[k], 1, -1, &dispatcher));
    }
    ASSERT_GT(btDbvt::maxdepth(scene.m_sets[0].m_root), 2 * 64);
    plainLog.offers.clear();
    sceneLog.offers.clear();
    // the first box stretches along the line until it meets every other box
    for (int iMove = 1; iMove <= 60; ++iMove) {
        const btVector3 lo(0.3f * static_cast<float>(iMove), 0.2f, 0.1f), hi(4.f * static_cast<float>(iMove), 0.7f, 0.6f);
        plain.setAabb(plainProxies[0], lo, hi, &dispatcher);
        scene.setAabb(sceneProxies[0], lo, hi, &dispatcher);
        ASSERT_EQ(plainLog.offers, sceneLog.offers) << "move " << iMove;
        ASSERT_FALSE(sceneLog.offers.empty()) << "move " << iMove;
        plainLog.offers.clear();
        sceneLog.offers.clear();
    }
    for (int k = 0; k <= kBoxes; ++k) {
        plain.destroyProxy(plainProxies[k], &dispatcher);
        scene.destroyProxy(sceneProxies[k], &dispatcher);
    }
}

namespace {

// Evenly in [lo, hi), from the generator's top 24 bits: the same draws on every library.
float Uniform(std::mt19937& random, float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(random() >> 8) * (1.f / 16777216.f);
}

// A crowd of boxes moved straight through two broadphases, ours and Bullet's: cars and loose
// parts driving about a field of posts at road speeds, some stopping for a while (they go over
// to the fixed tree and come back), some put down elsewhere face to face with a post (a car put
// back on the road beside a wall: boxes touching exactly), and now and then a box with a NaN in
// it (a body blown up by a bad step), put right the step after.
struct Crowd {
    static constexpr int kPosts = 60;
    static constexpr int kMovers = 140;
    static constexpr float kField = 60.f; // m, either side of the middle

    struct Mover {
        btVector3 at, velocity, half;
        int iRestUntil = 0;
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase plain;
    SceneBroadphase scene;
    OfferLog plainLog, sceneLog;
    std::vector<btCollisionObject> objects = std::vector<btCollisionObject>(kPosts + kMovers);
    std::vector<btBroadphaseProxy*> plainProxies, sceneProxies;
    std::vector<btVector3> postLo, postHi;
    std::vector<Mover> movers;
    std::mt19937 random{20261216u};
    int iTouchingPuts = 0, iNaNs = 0, iRests = 0;
    long lTreeUpdates = 0, lKeptBoxes = 0; // updates that moved a tree leaf, and those within it

    Crowd()
    {
        plain.getOverlappingPairCache()->setOverlapFilterCallback(&plainLog);
        scene.getOverlappingPairCache()->setOverlapFilterCallback(&sceneLog);
        // posts on a half-metre grid, with quarter-metre sides: their faces are exact numbers
        for (int k = 0; k < kPosts; ++k) {
            const btVector3 at(0.5f * std::floor(Uniform(random, -100.f, 100.f)),
                               0.5f * std::floor(Uniform(random, -100.f, 100.f)), 1.f);
            const btVector3 half(0.25f * std::floor(Uniform(random, 1.f, 8.f)),
                                 0.25f * std::floor(Uniform(random, 1.f, 8.f)), 1.f);
            postLo.push_back(at - half);
            postHi.push_back(at + half);
            Create(k, postLo.back(), postHi.back());
        }
        for (int k = 0; k < kMovers; ++k) {
            Mover m;
            m.at = btVector3(Uniform(random, -kField, kField), Uniform(random, -kField, kField), 1.f);
            // a quarter drive fast, a quarter creep (within their tree boxes for steps on end)
            const float fSpeed = k % 4 == 0 ? 35.f : k % 4 == 1 ? 0.4f : 6.f;
            m.velocity = btVector3(Uniform(random, -fSpeed, fSpeed), Uniform(random, -fSpeed, fSpeed), 0.f);
            m.half = btVector3(0.125f * std::floor(Uniform(random, 2.f, 20.f)),
                               0.125f * std::floor(Uniform(random, 2.f, 20.f)), 0.75f);
            movers.push_back(m);
            Create(kPosts + k, m.at - m.half, m.at + m.half);
        }
    }

    ~Crowd()
    {
        for (size_t k = 0; k < plainProxies.size(); ++k) {
            plain.destroyProxy(plainProxies[k], &dispatcher);
            scene.destroyProxy(sceneProxies[k], &dispatcher);
        }
    }

    void Create(int k, const btVector3& lo, const btVector3& hi)
    {
        plainProxies.push_back(plain.createProxy(lo, hi, 0, &objects[k], 1, -1, &dispatcher));
        sceneProxies.push_back(scene.createProxy(lo, hi, 0, &objects[k], 1, -1, &dispatcher));
    }

    void SetBox(int k, const btVector3& lo, const btVector3& hi)
    {
        plain.setAabb(plainProxies[k], lo, hi, &dispatcher);
        scene.setAabb(sceneProxies[k], lo, hi, &dispatcher);
    }

    void Step(int iStep)
    {
        for (int k = 0; k < kMovers; ++k) {
            Mover& m = movers[k];
            if (iStep < m.iRestUntil)
                continue;
            const float fDraw = Uniform(random, 0.f, 1.f);
            if (fDraw < 0.004f) { // stops for a while: no new box meanwhile
                m.iRestUntil = iStep + 3 + static_cast<int>(Uniform(random, 0.f, 40.f));
                ++iRests;
                continue;
            }
            if (fDraw < 0.014f) { // put down against a post's face (left or right, front or back)
                const int iPost = static_cast<int>(Uniform(random, 0.f, static_cast<float>(kPosts)));
                const int iSide = static_cast<int>(Uniform(random, 0.f, 4.f));
                btVector3 lo = postLo[iPost], hi = postHi[iPost];
                const btVector3 size = 2.f * m.half;
                const int iAxis = iSide / 2;
                if (iSide % 2 == 0) {
                    hi[iAxis] = lo[iAxis];
                    lo[iAxis] -= size[iAxis];
                } else {
                    lo[iAxis] = hi[iAxis];
                    hi[iAxis] += size[iAxis];
                }
                const int iOther = 1 - iAxis;
                lo[iOther] += 0.25f;
                hi[iOther] = lo[iOther] + size[iOther];
                m.at = (lo + hi) * 0.5f;
                SetBox(kPosts + k, lo, hi);
                ++iTouchingPuts;
                continue;
            }
            if (fDraw < 0.016f) { // a blown-up body's box
                const btVector3 lo = m.at - m.half;
                btVector3 hi = m.at + m.half;
                hi[static_cast<int>(Uniform(random, 0.f, 3.f))] = std::numeric_limits<float>::quiet_NaN();
                SetBox(kPosts + k, lo, hi);
                ++iNaNs;
                continue;
            }
            // drive on, turning a little, back into the field at its edges
            const float fTurn = k % 4 == 1 ? 0.05f : 1.f;
            m.velocity += btVector3(Uniform(random, -fTurn, fTurn), Uniform(random, -fTurn, fTurn),
                                    Uniform(random, -0.2f * fTurn, 0.2f * fTurn)); // over bumps too
            const btVector3 lo(-kField, -kField, 0.5f), hi(kField, kField, 2.5f);
            for (int a = 0; a < 3; ++a)
                if ((m.at[a] > hi[a] && m.velocity[a] > 0.f) || (m.at[a] < lo[a] && m.velocity[a] < 0.f))
                    m.velocity[a] = -m.velocity[a];
            m.at += m.velocity * kStep;
            SetBox(kPosts + k, m.at - m.half, m.at + m.half);
        }
        // the step's collide starts the counters again: they are compared and summed before it
        EXPECT_EQ(plain.m_updates_call, scene.m_updates_call) << "step " << iStep;
        EXPECT_EQ(plain.m_updates_done, scene.m_updates_done) << "step " << iStep;
        lTreeUpdates += scene.m_updates_done;
        lKeptBoxes += scene.m_updates_call - scene.m_updates_done;
        plain.calculateOverlappingPairs(&dispatcher);
        scene.calculateOverlappingPairs(&dispatcher);
    }
};

} // namespace

// Every box update of many proxies, at road speeds and with the odd stop, jump and bad box, gives
// the pairs (offered and kept, in order), the counters, the stage lists and both trees' boxes of
// Bullet's own broadphase, step by step.
TEST(SceneBroadphase, ACrowdMovingAboutUpdatesAsBulletsOwn)
{
    constexpr int kCrowdSteps = 900;
    auto pCrowd = std::make_unique<Crowd>();
    Crowd& crowd = *pCrowd;
    ASSERT_NO_FATAL_FAILURE(ExpectSameBroadphase(crowd.plain, crowd.plainLog, crowd.scene, crowd.sceneLog, 0));
    int iMostFixed = 0;
    long lOffers = 0;
    for (int iStep = 1; iStep <= kCrowdSteps; ++iStep) {
        crowd.Step(iStep);
        lOffers += static_cast<long>(crowd.sceneLog.offers.size());
        ASSERT_NO_FATAL_FAILURE(ExpectSameBroadphase(crowd.plain, crowd.plainLog, crowd.scene, crowd.sceneLog, iStep));
        iMostFixed = std::max(iMostFixed, crowd.scene.m_sets[1].m_leaves);
    }
    // the crowd did all it was meant to: stops, jumps against posts, bad boxes, boxes grown
    // past their tree boxes and boxes kept within them
    EXPECT_GT(crowd.iRests, 300);
    EXPECT_GT(crowd.iTouchingPuts, 800);
    EXPECT_GT(crowd.iNaNs, 150);
    EXPECT_GT(iMostFixed, Crowd::kPosts + 10);
    EXPECT_GT(crowd.lTreeUpdates, 100000);
    EXPECT_GT(crowd.lKeptBoxes, 30000);
    EXPECT_GT(lOffers, 40000);
}
