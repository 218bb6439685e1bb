// The scene's world against Bullet's own over a busy scene: the boxes worked out side by side
// and handed over in order, the bodies predicted and moved side by side, must leave every
// body, every pair (in order) and the broadphase's trees as Bullet's steps leave them, bit
// for bit, with and without the interpolation transform widening the boxes.
#include <gtest/gtest.h>

#include <memory>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/SceneWorld.h"
#include "tests/platform/physics/BusyScene.h"

using namespace Brenmor::Physics;
using BusyScene::World;

namespace {

struct Case {
    const char* name;
    bool bUseContinuous; // boxes take in the interpolation transform's box too
};

const Case kCases[] = {
    {"boxes of both transforms", true},
    {"boxes of the world transform", false},
};

} // namespace

TEST(SceneWorldStep, StepsABusySceneExactlyAsBulletsWorld)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto pPlain = World::Make(std::make_unique<btDbvtBroadphase>());
        const auto pScene = World::Make<SceneWorld>(std::make_unique<btDbvtBroadphase>());
        pPlain->pWorld->getDispatchInfo().m_useContinuous = c.bUseContinuous;
        pScene->pWorld->getDispatchInfo().m_useContinuous = c.bUseContinuous;
        int iBusySteps = 0; // steps with enough awake bodies to be shared out
        for (int iStep = 1; iStep <= BusyScene::kSteps; ++iStep) {
            pPlain->Interfere(iStep);
            pScene->Interfere(iStep);
            pPlain->pWorld->stepSimulation(BusyScene::kStep, 0);
            pScene->pWorld->stepSimulation(BusyScene::kStep, 0);
            size_t uBody = 0;
            ASSERT_TRUE(BusyScene::SameBodies(*pPlain, *pScene, uBody)) << "body " << uBody << ", step " << iStep;
            const btBroadphasePairArray& a = pPlain->pBroadphase->m_paircache->getOverlappingPairArray();
            const btBroadphasePairArray& b = pScene->pBroadphase->m_paircache->getOverlappingPairArray();
            ASSERT_EQ(a.size(), b.size()) << "step " << iStep;
            for (int i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i].m_pProxy0->m_uniqueId, b[i].m_pProxy0->m_uniqueId) << "pair " << i << ", step " << iStep;
                ASSERT_EQ(a[i].m_pProxy1->m_uniqueId, b[i].m_pProxy1->m_uniqueId) << "pair " << i << ", step " << iStep;
            }
            int iAwake = 0;
            for (const auto& pBody : pScene->bodies)
                iAwake += pBody->isActive() && !pBody->isStaticOrKinematicObject() ? 1 : 0;
            iBusySteps += iAwake >= 8 ? 1 : 0;
        }
        EXPECT_GT(iBusySteps, BusyScene::kSteps / 2);
    }
}
