// An actor's world transform is its parent's world transform times its local one, the parent's
// found the same way up to the top actor. Over many chains of turned and placed actors (deeper
// than any in the game too) every answer must be that recursive scalar product to the bit: the
// cars' wheels and everything hung under an actor feed the simulation and the drawn models.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/math/Quaternion.h"
#include "platform/object/Actor.h"
#include "tests/support/MatrixDraws.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;

namespace {

// The world transform as actors always found it: the parent's, found the same way, times the
// local one.
Matrix34 RecursiveProduct(const Actor& actor)
{
    return actor.GetParent() ? RecursiveProduct(*actor.GetParent()) * actor.GetLocalTransform()
                             : actor.GetLocalTransform();
}

} // namespace

TEST(ActorWorldTransform, EveryAnswerIsTheRecursiveProductBitForBit)
{
    std::mt19937 random(20261216u);
    const float kScales[] = {0.3f, 1.f, 250.f, 4000.f};
    unsigned long uUID = 1;
    for (int iChain = 0; iChain < 300; ++iChain) {
        const float fScale = kScales[iChain % 4];
        const int iDepth = 1 + iChain % 20; // up to 20 actors, past the packed path's list
        std::vector<std::unique_ptr<Actor>> chain;
        for (int i = 0; i < iDepth; ++i) {
            chain.push_back(std::make_unique<Actor>(StringId("Link"), uUID++));
            chain.back()->SetLocalTransform(TestSupport::DrawTurnAndPlace(random, fScale));
            if (i > 0) {
                ASSERT_TRUE(chain.back()->SetParent(chain[i - 1].get()));
            }
        }
        // frames of a moving chain: the top moves, one in the middle is placed in the world
        for (int iFrame = 0; iFrame < 4; ++iFrame) {
            chain.front()->SetLocalTransform(TestSupport::DrawTurnAndPlace(random, fScale));
            Actor& placed = *chain[chain.size() / 2];
            const Matrix34 world = TestSupport::DrawTurnAndPlace(random, fScale);
            const Matrix34 expectedLocal =
                placed.GetParent() ? RecursiveProduct(*placed.GetParent()).InverseRigid() * world : world;
            placed.SetWorldTransform(world);
            EXPECT_TRUE(TestSupport::SameBits(placed.GetLocalTransform(), expectedLocal)) << "chain " << iChain;
            for (int i = iDepth - 1; i >= 0; --i) {
                EXPECT_TRUE(TestSupport::SameBits(chain[i]->GetWorldTransform(), RecursiveProduct(*chain[i])))
                    << "chain " << iChain << " frame " << iFrame << " actor " << i;
                EXPECT_EQ(chain[i]->GetPos().x, RecursiveProduct(*chain[i]).translation.x) << "chain " << iChain;
            }
        }
        // children go before their parents
        while (!chain.empty())
            chain.pop_back();
    }
}
