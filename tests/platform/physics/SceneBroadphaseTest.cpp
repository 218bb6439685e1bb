// The scene's broadphase against Bullet's own over a busy scene: a pile of bodies tumbling
// through posts, teleports and a post knocked loose, stepped in two worlds side by side.
// Every step the bodies, the pairs (in order), the counters, the stage lists and both trees
// must be the same, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/SameBits.h"
#include "platform/physics/SceneBroadphase.h"
#include "tests/platform/physics/BusyScene.h"

using namespace Brenmor::Physics;
using BusyScene::World;
using BusyScene::kSteps;
using BusyScene::kStep;
using BusyScene::kPosts;

namespace {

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

void ExpectSameBroadphase(const btDbvtBroadphase& a, const btDbvtBroadphase& b, int iStep)
{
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

} // namespace

TEST(SceneBroadphase, StepsABusySceneExactlyAsBulletsBroadphase)
{
    const auto pPlain = World::Make(std::make_unique<btDbvtBroadphase>());
    const auto pScene = World::Make(std::make_unique<SceneBroadphase>());
    World& plain = *pPlain;
    World& scene = *pScene;
    int iPairChanges = 0; // steps after which the pair list was not the one before
    int iPairsBefore = 0;
    for (int iStep = 1; iStep <= kSteps; ++iStep) {
        plain.Interfere(iStep);
        scene.Interfere(iStep);
        plain.pWorld->stepSimulation(kStep, 0);
        scene.pWorld->stepSimulation(kStep, 0);
        ASSERT_NO_FATAL_FAILURE(ExpectSameBroadphase(*plain.pBroadphase, *scene.pBroadphase, iStep));
        size_t uBody = 0;
        ASSERT_TRUE(BusyScene::SameBodies(plain, scene, uBody)) << "body " << uBody << ", step " << iStep;
        const int iPairs = scene.pBroadphase->m_paircache->getNumOverlappingPairs();
        iPairChanges += iPairs != iPairsBefore ? 1 : 0;
        iPairsBefore = iPairs;
    }
    // the scene was busy: pairs came and went all along, and the fixed tree was used
    EXPECT_GT(iPairChanges, 100);
    EXPECT_GT(scene.pBroadphase->m_sets[1].m_leaves, kPosts * kPosts);
    EXPECT_GT(scene.pBroadphase->m_paircache->getNumOverlappingPairs(), 48);
}
