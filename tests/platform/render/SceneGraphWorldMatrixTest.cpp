// A node's placement in the scene is kept between questions; every change on the way up
// (a local matrix set, a world matrix forced, a node linked elsewhere, unlinked, or its parent
// gone) must show in the next answer. The chain: Root (1,0,0) > Arm (0,2,0) > Forearm
// (0,0,3) > Hand (10,0,0), all without rotation unless a step turns one.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/render/SceneGraph.h"

using Brenmor::StrongPtr;
using Brenmor::StringId;
using Brenmor::Graphics::GraphNode;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;

namespace {

Matrix34 At(float x, float y, float z)
{
    Matrix34 m;
    m.translation = {x, y, z};
    return m;
}

// A quarter turn about +Z: +X goes to +Y (exact in floats).
Matrix34 QuarterTurnAt(float x, float y, float z)
{
    Matrix34 m = At(x, y, z);
    m.xAxis = {0.f, 1.f, 0.f};
    m.yAxis = {-1.f, 0.f, 0.f};
    m.zAxis = {0.f, 0.f, 1.f};
    return m;
}

} // namespace

TEST(SceneGraphWorldMatrix, EveryChangeOnTheWayUpShows)
{
    StrongPtr<GraphNode> pRoot = new GraphNode(StringId("Root"));
    StrongPtr<GraphNode> pArm = new GraphNode(StringId("Arm"));
    StrongPtr<GraphNode> pForearm = new GraphNode(StringId("Forearm"));
    StrongPtr<GraphNode> pHand = new GraphNode(StringId("Hand"));
    pRoot->SetLocalMatrix(At(1.f, 0.f, 0.f));
    pArm->SetLocalMatrix(At(0.f, 2.f, 0.f));
    pForearm->SetLocalMatrix(At(0.f, 0.f, 3.f));
    pHand->SetLocalMatrix(At(10.f, 0.f, 0.f));
    pRoot->AddChild(pArm.Get());
    pArm->AddChild(pForearm.Get());
    pForearm->AddChild(pHand.Get());

    struct Step {
        const char* pWhat;
        std::function<void()> fnChange;
        Vector3 hand;    // the hand's world position after it
        Vector3 forearm; // the forearm's
    };
    const std::vector<Step> kSteps = {
        {"as built", [] {}, {11.f, 2.f, 3.f}, {1.f, 2.f, 3.f}},
        {"asked again, nothing changed", [] {}, {11.f, 2.f, 3.f}, {1.f, 2.f, 3.f}},
        {"the root moved", [&] { pRoot->SetLocalMatrix(At(5.f, 0.f, 0.f)); }, {15.f, 2.f, 3.f}, {5.f, 2.f, 3.f}},
        {"the arm turned a quarter", [&] { pArm->SetLocalMatrix(QuarterTurnAt(0.f, 2.f, 0.f)); },
         {5.f, 12.f, 3.f}, {5.f, 2.f, 3.f}},
        {"the forearm forced to a world place", [&] { pForearm->ForceWorldMatrix(QuarterTurnAt(7.f, 7.f, 7.f)); },
         {7.f, 17.f, 7.f}, {7.f, 7.f, 7.f}},
        {"the hand moved under the root", [&] { pRoot->AddChild(pHand.Get()); }, {15.f, 0.f, 0.f}, {7.f, 7.f, 7.f}},
        {"the hand back under the forearm", [&] { pForearm->AddChild(pHand.Get()); }, {7.f, 17.f, 7.f},
         {7.f, 7.f, 7.f}},
        {"the arm unlinked from the root", [&] { pArm->Unlink(); }, {2.f, 17.f, 7.f}, {2.f, 7.f, 7.f}},
        {"the arm linked again", [&] { pRoot->AddChild(pArm.Get()); }, {7.f, 17.f, 7.f}, {7.f, 7.f, 7.f}},
        // the forearm keeps its local place (5,-2,7) from the forced step, now from the origin
        {"the arm gone", [&] {
             pArm->Unlink();
             pArm = nullptr;
         }, {15.f, -2.f, 7.f}, {5.f, -2.f, 7.f}},
    };
    for (const Step& step : kSteps) {
        step.fnChange();
        // the hand first, then the forearm above it, then the hand again
        const Vector3 hand = pHand->GetWorldMatrix().translation;
        const Vector3 forearm = pForearm->GetWorldMatrix().translation;
        const Vector3 handAgain = pHand->GetWorldMatrix().translation;
        EXPECT_EQ(hand.x, step.hand.x) << step.pWhat;
        EXPECT_EQ(hand.y, step.hand.y) << step.pWhat;
        EXPECT_EQ(hand.z, step.hand.z) << step.pWhat;
        EXPECT_EQ(forearm.x, step.forearm.x) << step.pWhat;
        EXPECT_EQ(forearm.y, step.forearm.y) << step.pWhat;
        EXPECT_EQ(forearm.z, step.forearm.z) << step.pWhat;
        EXPECT_EQ(handAgain.x, hand.x) << step.pWhat;
        EXPECT_EQ(handAgain.y, hand.y) << step.pWhat;
        EXPECT_EQ(handAgain.z, hand.z) << step.pWhat;
    }
}
