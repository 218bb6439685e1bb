// The garage's part tails over the sample skin set (point 12 x 12, line thickness 2, corner
// pieces 10 high): each corner's layout of the four pieces, a corner that is not one, and
// the pivot fractions.
#include <gtest/gtest.h>

#include <cmath>

#include "game/menu/garage/QorCarSetupChart.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"

using namespace Brenmor;
using Graphics::HudCoords;

namespace {

// SetUp and TearDown both reset the resource managers, so each test starts and ends with them
// cleared, after the data root is set and before the file controller goes.
class CarSetupChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        Graphics::ResetResourceManagers();
    }
    void TearDown() override
    {
        Graphics::ResetResourceManagers();
        Core::FileSystemController::ResetInstance();
    }
    // Only the absolute halves of position and size are filled and both fractions stay 0, so the
    // tail is a fixed 560 x 8 rectangle. Just the corner differs between cases.
    static QorCarSetupChartDesc Desc(Graphics::Pivot eCorner)
    {
        QorCarSetupChartDesc desc;
        desc.position = HudCoords(400.f, 378.f, 0.f, 0.f);
        desc.size = HudCoords(560.f, 8.f, 0.f, 0.f); // lower than a corner and half a point
        desc.eCorner = eCorner;
        return desc;
    }
};

TEST_F(CarSetupChartTest, EachCornerTurnsTheLineThereAndPutsThePointAtTheFarEndOfItsVerticalEdge)
{
    // Half the point, the line thickness and the corner height of the sample skins. The expected
    // offsets and sizes below are written in these three.
    const float p = 6.f, t = 2.f, c = 10.f;
    struct Case {
        // Corners, anchors and pivots are sums of bits: 1 left, 2 right, 4 top, 8 bottom. Top-left
        // is 4 + 1 = 5, and an axis without a bit is centred.
        int iCorner;
        const char* pElement;
        float fRotation;
        // The vertical line hangs from the end of its edge opposite the corner. For corner 5 that
        // is bottom-left, 9, held by the line's own bottom centre, 8.
        int iVerticalAnchor, iVerticalPivot;
        // Half a point back towards the corner, so the line stops at the rim of the point and not
        // at its centre.
        float fVerticalOffsetY;
        int iHorizontalAnchor, iHorizontalPivot;
        float fCornerX, fCornerY; // half a line outward
    };
    const float kHalfPi = 1.5707964f;
    // Corners 5 and 10 mirror each other: top-left turn ending bottom-left, bottom-right turn
    // ending top-right.
    const Case kCases[] = {
        {5, "CoinTL", -kHalfPi, 9, 8, -p, 6, 2, -t / 2, -t / 2},
        {6, "CoinTR", -kHalfPi, 10, 8, -p, 5, 1, t / 2, -t / 2},
        {9, "CoinBL", kHalfPi, 5, 4, p, 10, 2, -t / 2, t / 2},
        {10, "CoinBR", kHalfPi, 6, 4, p, 9, 1, t / 2, t / 2},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.iCorner);
        Brenmor::StrongPtr<QorCarSetupChart> pTail(new QorCarSetupChart());
        // A failed Create leaves the point alone among the children, so the reads of the other
        // three pieces need this to stop the case.
        ASSERT_EQ(pTail->Create(Desc(k.iCorner)), 0);
        EXPECT_EQ(pTail->GetCorner(), k.iCorner);
        EXPECT_FLOAT_EQ(pTail->GetFactor(), 1.f);
        ASSERT_EQ(pTail->GetChildren().size(), 4u);
        Graphics::HudPanel* pPoint = pTail->GetPoint();
        Graphics::HudPanel* pVertical = pTail->GetVerticalLine();
        Graphics::HudPanel* pCorner = pTail->GetCornerPiece();
        Graphics::HudPanel* pHorizontal = pTail->GetHorizontalLine();
        EXPECT_EQ(pPoint->GetSkinName(), "Point");
        EXPECT_EQ(pCorner->GetSkinName(), k.pElement);
        EXPECT_EQ(pVertical->GetSkinName(), "TraitV");
        EXPECT_EQ(pHorizontal->GetSkinName(), "TraitH");

        EXPECT_FLOAT_EQ(pPoint->GetRotation(), k.fRotation);
        EXPECT_EQ(pPoint->GetAnchor(), k.iVerticalAnchor) << "the point sits on the vertical line's far end";
        // Pivot 0 is the centre, which puts the middle of the point exactly on the end of the
        // edge.
        EXPECT_EQ(pPoint->GetPivot(), 0);
        EXPECT_EQ(pVertical->GetAnchor(), k.iVerticalAnchor);
        EXPECT_EQ(pVertical->GetPivot(), k.iVerticalPivot);
        EXPECT_EQ(pVertical->GetPosition(), HudCoords(0.f, k.fVerticalOffsetY, 0.f, 0.f));
        EXPECT_EQ(pHorizontal->GetAnchor(), k.iHorizontalAnchor);
        EXPECT_EQ(pHorizontal->GetPivot(), k.iHorizontalPivot);
        EXPECT_EQ(pCorner->GetAnchor(), k.iCorner);
        EXPECT_EQ(pCorner->GetPivot(), k.iCorner);
        EXPECT_EQ(pCorner->GetPosition(), HudCoords(k.fCornerX, k.fCornerY, 0.f, 0.f));

        EXPECT_FLOAT_EQ(pTail->GetCornerHeight(), c);
        // the node is lower than c + p: the vertical line's absolute length is negative
        EXPECT_EQ(pVertical->GetSize(), HudCoords(0.f, t / 2 - (c + p), 0.f, 1.f));
        // The corner is 10 long and sits 1 outward, so it covers 9 of the edge. The line takes the
        // full width less 9, which is 551 of 560.
        EXPECT_EQ(pHorizontal->GetSize(), HudCoords(t / 2 - c, 0.f, 1.f, 0.f));
        for (Graphics::HudPanel* pPiece : {pPoint, pVertical, pCorner, pHorizontal}) {
            EXPECT_EQ(pPiece->GetBlendMode(), 7);
            EXPECT_NEAR(pPiece->GetColor().a, 0.5f, 0.01f);
            EXPECT_FLOAT_EQ(pPiece->GetColor().r, 1.f);
        }
    }
}

// A corner needs exactly one horizontal and one vertical bit. 0 has none, 1 and 4 have one, and 7
// and 11 hold left and right together.
TEST_F(CarSetupChartTest, ACornerThatIsNoCornerFailsWithOnlyThePoint)
{
    for (const int iCorner : {0, 1, 4, 7, 11, -1}) {
        SCOPED_TRACE(iCorner);
        Brenmor::StrongPtr<QorCarSetupChart> pTail(new QorCarSetupChart());
        EXPECT_EQ(pTail->Create(Desc(iCorner)), 0x10000);
        // The point is already a child when the corner is turned down, and the failed Create does
        // not take it away.
        ASSERT_EQ(pTail->GetChildren().size(), 1u);
        EXPECT_NE(pTail->GetPoint(), nullptr);
    }
}

// The conversion is a static function of the number alone, so this test needs neither the fixture
// nor the skins.
TEST(CarSetupChartPivotTest, PivotsBecomeFractionsOfTheRectangle)
{
    struct Case {
        int iPivot;
        float fx, fy;
    };
    const Case kCases[] = {
        {0, 0.5f, 0.5f}, {1, 0.f, 0.5f}, {2, 1.f, 0.5f}, {4, 0.5f, 0.f}, {5, 0.f, 0.f},
        {6, 1.f, 0.f},   {8, 0.5f, 1.f}, {9, 0.f, 1.f},  {10, 1.f, 1.f},
        // not a pivot
        {3, 0.f, 0.f},   {7, 0.f, 0.f},  {11, 0.f, 0.f}, {12, 0.f, 0.f}, {-1, 0.f, 0.f},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.iPivot);
        // A number that is no pivot gives the same result as 5, the top-left corner, so a caller
        // cannot tell the two apart from the result.
        EXPECT_EQ(QorCarSetupChart::PivotToHudCoords(k.iPivot), HudCoords(0.f, 0.f, k.fx, k.fy));
    }
}

} // namespace
