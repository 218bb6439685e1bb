// A node's placement in the scene is kept between questions; every change on the way up
// (a local matrix set, a world matrix forced, a node linked elsewhere, unlinked, or its parent
// gone) must show in the next answer. The chain: Root (1,0,0) > Arm (0,2,0) > Forearm
// (0,0,3) > Hand (10,0,0), all without rotation unless a step turns one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/render/SceneGraph.h"
#include "tests/support/MatrixDraws.h"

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

namespace {

// The scene's placement as the plain product of the local matrices, each parent times what
// was found below it: the answer every world matrix must give bit for bit.
Matrix34 ProductUpTheChain(const GraphNode* pNode)
{
    Matrix34 world = pNode->GetLocalMatrix();
    for (const GraphNode* pParent = pNode->GetParentNode(); pParent; pParent = pParent->GetParentNode())
        world = pParent->GetLocalMatrix() * world;
    return world;
}

} // namespace

// The kept and recomputed world matrices, and the local matrix a forced placement leaves, are
// the plain scalar product's to the bit, over many chains of turned and placed nodes.
TEST(SceneGraphWorldMatrix, EveryAnswerIsThePlainProductBitForBit)
{
    std::mt19937 random(20261215u);
    const float kScales[] = {0.3f, 1.f, 250.f, 4000.f};
    for (int iChain = 0; iChain < 400; ++iChain) {
        const float fScale = kScales[iChain % 4];
        const int iDepth = 1 + iChain % 9;
        std::vector<StrongPtr<GraphNode>> chain;
        for (int i = 0; i < iDepth; ++i) {
            chain.push_back(new GraphNode(StringId("Link")));
            chain.back()->SetLocalMatrix(TestSupport::DrawTurnAndPlace(random, fScale));
            if (i > 0)
                chain[i - 1]->AddChild(chain.back().Get());
        }
        // frames of a moving chain: the top moves, a node in the middle is forced somewhere
        for (int iFrame = 0; iFrame < 6; ++iFrame) {
            chain.front()->SetLocalMatrix(TestSupport::DrawTurnAndPlace(random, fScale));
            GraphNode* pForced = chain[chain.size() / 2].Get();
            const Matrix34 place = TestSupport::DrawTurnAndPlace(random, fScale);
            const Matrix34 expectedLocal = pForced->GetParentNode()
                                               ? ProductUpTheChain(pForced->GetParentNode()).InverseRigid() * place
                                               : place;
            pForced->ForceWorldMatrix(place);
            EXPECT_TRUE(TestSupport::SameBits(pForced->GetLocalMatrix(), expectedLocal))
                << "chain " << iChain << " frame " << iFrame;
            for (int i = iDepth - 1; i >= 0; --i) {
                const Matrix34 expected = ProductUpTheChain(chain[i].Get());
                EXPECT_TRUE(TestSupport::SameBits(chain[i]->GetWorldMatrix(), expected))
                    << "chain " << iChain << " node " << i;
                EXPECT_TRUE(TestSupport::SameBits(chain[i]->GetWorldMatrix(), expected)) << "kept, chain " << iChain;
            }
        }
    }
}

namespace {

// Bit for bit, except that a not-a-number may come out with either sign: which of two the
// sum a + b gives is the compiler's choice of operand order, even for the same source.
bool SameBitsOrBothNaN(const Matrix34& a, const Matrix34& b)
{
    const float* pA = &a.xAxis.x;
    const float* pB = &b.xAxis.x;
    for (int i = 0; i < 12; ++i)
        if (std::memcmp(pA + i, pB + i, sizeof(float)) != 0 && !(std::isnan(pA[i]) && std::isnan(pB[i])))
            return false;
    return true;
}

// A node of a skeleton-like chain: mostly joints that only shift (axes exactly the unit ones,
// zeros of either sign), between turned nodes; among them the values where adding a shift
// instead of multiplying would differ from the product: -0 entries, huge shifts that overflow
// to infinity, infinite and not-a-number ones.
Matrix34 DrawJointOrTurn(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    Matrix34 m;
    switch (random() % 10) {
    case 0: // a turn that leaves -0 entries in the product
        m = QuarterTurnAt(-0.f, 0.5f, -0.f);
        m.xAxis.z = -0.f;
        m.zAxis.y = -0.f;
        break;
    case 1: // a joint whose zeros are -0, shifted by -0 on one axis
        m.xAxis = {1.f, -0.f, -0.f};
        m.yAxis = {-0.f, 1.f, 0.f};
        m.zAxis = {0.f, -0.f, 1.f};
        m.translation = {-0.f, unit(random), 0.f};
        break;
    case 2: // a shift at the top of the float range: two of them overflow
        m.translation = {3e38f, -3e38f, unit(random)};
        break;
    case 3: { // a shift that is not finite
        const float kOdd[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
        m.translation = {unit(random), kOdd[random() % 3], unit(random)};
        break;
    }
    case 4: // nearly a joint: one axis a hair off the unit one
        m.yAxis = {0.f, std::nextafter(1.f, 2.f), 0.f};
        m.translation = {unit(random), unit(random), unit(random)};
        break;
    case 5: // the unmoved root
        break;
    case 6: { // a turned node
        const Brenmor::Math::Quaternion q =
            Brenmor::Math::Quaternion(unit(random), unit(random), unit(random), unit(random)).Normalized();
        m = Matrix34::FromQuaternion(q, Vector3(unit(random), unit(random), unit(random)) * 30.f);
        break;
    }
    default: // a joint
        m.translation = Vector3(unit(random), unit(random), unit(random)) * 0.4f;
        break;
    }
    return m;
}

} // namespace

// Chains where most parents only shift (a driver's arm under the seat, the scene's root): every
// answer is still the plain product to the bit, whatever signs of zero, overflows and
// non-finite values the chain carries.
TEST(SceneGraphWorldMatrix, ShiftingParentsGiveThePlainProductBitForBit)
{
    std::mt19937 random(20261216u);
    for (int iChain = 0; iChain < 600; ++iChain) {
        const int iDepth = 2 + iChain % 10;
        std::vector<StrongPtr<GraphNode>> chain;
        for (int i = 0; i < iDepth; ++i) {
            chain.push_back(new GraphNode(StringId("Joint")));
            chain.back()->SetLocalMatrix(DrawJointOrTurn(random));
            if (i > 0)
                chain[i - 1]->AddChild(chain.back().Get());
        }
        for (int iFrame = 0; iFrame < 8; ++iFrame) {
            // one node changes each frame (the leaf, a joint, the top), or a node is forced
            GraphNode* pChanged = chain[random() % chain.size()].Get();
            if (iFrame % 3 == 2)
                pChanged->ForceWorldMatrix(DrawJointOrTurn(random));
            else
                pChanged->SetLocalMatrix(DrawJointOrTurn(random));
            for (int i = iDepth - 1; i >= 0; --i) {
                const Matrix34 expected = ProductUpTheChain(chain[i].Get());
                EXPECT_TRUE(SameBitsOrBothNaN(chain[i]->GetWorldMatrix(), expected))
                    << "chain " << iChain << " frame " << iFrame << " node " << i;
            }
        }
    }
}
