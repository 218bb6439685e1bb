/*
 * Checks the flash scenes that the navigation menus share: making them, being refused a second
 * set, releasing them and making them again, and the nodes, anchors and text limits a new set
 * holds. The scenes are static to QorNavigationMenu but hang under the GUI manager's menu root, so
 * the two have to be set up and taken down together. The fixture clears both around each test, and
 * each test calls InitFlashResources itself. The static getters are then compared with lookups by
 * name in the node tree.
 */
#include <gtest/gtest.h>

#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/QMUGuiManager.h"

#include <string>

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;
using Brenmor::Graphics::HudTextLabel;

namespace {

class QorNavigationMenuResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scenes are loaded from this root, so it has to be set before a test calls
        // InitFlashResources.
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        Brenmor::Graphics::ResetResourceManagers();
        // Released before the GUI manager is reset: the static pointers refer to nodes under that
        // manager's root. With nothing made yet, the release simply returns 0.
        QorNavigationMenu::ReleaseFlashResources();
        QMUGuiManager::ResetInstance();
    }
    void TearDown() override
    {
        QorNavigationMenu::ReleaseFlashResources();
        QMUGuiManager::ResetInstance();
    }
};

const HudTextLabel* Label(const HudNode* pNode, const char* pPath)
{
    // Gives null for a null parent, an unknown path or a node that is not a text label, so callers
    // need a single null check. Dots in the path step down through children, as in
    // "Titre0.TXT_Titre".
    return pNode ? dynamic_cast<const HudTextLabel*>(pNode->GetChild(pPath)) : nullptr;
}

} // namespace

TEST_F(QorNavigationMenuResources, MadeOnceUnderTheMenuRootAndReleasedAgain)
{
    HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode();
    ASSERT_NE(pRoot, nullptr);

    ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
    HudNode* pNavigation = QorNavigationMenu::GetNavigationFlash();
    ASSERT_NE(pNavigation, nullptr);
    EXPECT_EQ(pRoot->GetDirectChild("NavigationMenu"), pNavigation);
    EXPECT_EQ(pRoot->GetDirectChild("NavigationInfo"), QorNavigationMenu::GetNavigationInfo());
    EXPECT_EQ(QorNavigationMenu::GetOptionsInfoFlash()->GetParent(), pRoot);

    {
        // The capture lives in its own block, so it watches just the refused second call.
        Brenmor::Core::LogCapture capture;
        // A second set would leave the first one under the root with nothing pointing to it; the
        // call returns 0x10000 and keeps the existing pointers instead.
        EXPECT_EQ(QorNavigationMenu::InitFlashResources(), 0x10000);
        EXPECT_TRUE(capture.Contains("NavigationMenu flash resources already created !", Brenmor::Core::LOG_ERROR));
        EXPECT_EQ(QorNavigationMenu::GetNavigationFlash(), pNavigation) << "the first set stays";
    }

    EXPECT_EQ(QorNavigationMenu::ReleaseFlashResources(), 0);
    // A braced list in a range-for needs elements of one type, hence the casts of the
    // FlashRenderer and HudStack pointers to HudNode.
    for (const HudNode* pReleased :
         {QorNavigationMenu::GetNavigationFlash(), QorNavigationMenu::GetNavigationInfo(),
          static_cast<HudNode*>(QorNavigationMenu::GetOptionsInfoFlash()), QorNavigationMenu::GetMenuNode(),
          QorNavigationMenu::GetListNode(), QorNavigationMenu::GetSelectionNode(),
          static_cast<HudNode*>(QorNavigationMenu::GetHorizontalFlash()),
          static_cast<HudNode*>(QorNavigationMenu::GetSelectionDotStack())})
        EXPECT_EQ(pReleased, nullptr);
    // Null getters alone would not show that the nodes left the tree, so the root's children are
    // checked too.
    EXPECT_TRUE(pRoot->GetChildren().empty()) << "nothing left under the menu root";
    EXPECT_EQ(QorNavigationMenu::ReleaseFlashResources(), 0) << "releasing nothing is harmless";

    EXPECT_EQ(QorNavigationMenu::InitFlashResources(), 0) << "a released set can be made again";
}

TEST_F(QorNavigationMenuResources, TheSharedScenesHoldTheNodesTheMenusDrawInto)
{
    ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
    HudNode* pNavigation = QorNavigationMenu::GetNavigationFlash();
    HudNode* pInfo = QorNavigationMenu::GetNavigationInfo();
    ASSERT_NE(pInfo, nullptr);

    // The strip, the list and the selection places are the navigation scene's own children.
    EXPECT_EQ(QorNavigationMenu::GetMenuNode(), pNavigation->GetDirectChild("Menu"));
    EXPECT_EQ(QorNavigationMenu::GetListNode(), pNavigation->GetDirectChild("Liste"));
    EXPECT_EQ(QorNavigationMenu::GetSelectionNode(), pNavigation->GetDirectChild("Selection"));
    // The comparisons above also hold when both sides are null, so the nodes are checked here
    // before two of them are cast and dereferenced.
    for (const HudNode* pNode : {QorNavigationMenu::GetMenuNode(), QorNavigationMenu::GetListNode(),
                                 QorNavigationMenu::GetSelectionNode()})
        ASSERT_NE(pNode, nullptr);
    EXPECT_TRUE(dynamic_cast<FlashRenderer*>(QorNavigationMenu::GetListNode())->IsStopped());
    EXPECT_TRUE(dynamic_cast<FlashRenderer*>(QorNavigationMenu::GetSelectionNode())->IsStopped());

    // The highlight of the selected title is drawn over its neighbours and starts hidden.
    FlashRenderer* pHorizontal = QorNavigationMenu::GetHorizontalFlash();
    ASSERT_NE(pHorizontal, nullptr);
    EXPECT_EQ(pHorizontal->GetParent(), QorNavigationMenu::GetMenuNode());
    // Layer 1 is what puts the highlight above the neighbouring titles.
    EXPECT_EQ(pHorizontal->GetDefferedLayerId(), 1);
    EXPECT_TRUE(pHorizontal->IsStopped());
    EXPECT_TRUE(QorNavigationMenu::GetOptionsInfoFlash()->IsStopped());
    EXPECT_TRUE(dynamic_cast<FlashRenderer*>(pInfo)->IsStopped());
    EXPECT_EQ(QorNavigationMenu::GetOptionsInfoFlash()->GetPosition(), Brenmor::Graphics::HudCoords(0.f, 20.f, 0.f, 0.f));
    EXPECT_EQ(pInfo->GetAnchor(), Brenmor::Graphics::PIVOT_BOTTOM);
    EXPECT_EQ(pInfo->GetPivot(), Brenmor::Graphics::PIVOT_BOTTOM);

    // Titles shrink onto one line; the information line and the legend within their widths.
    for (const char* pTitle : {"TXT_Titre", "TXT_Titre_Pr"}) {
        const HudTextLabel* pLabel = Label(pHorizontal, pTitle);
        ASSERT_NE(pLabel, nullptr) << pTitle;
        EXPECT_TRUE(pLabel->GetFit() && pLabel->IsSingleLine()) << pTitle;
    }
    // Runs over the cells by their scene names, Titre0 upwards; a scene with fewer cells than
    // kTitleCellCount fails on the first missing one.
    for (int iCell = 0; iCell < QorNavigationMenu::kTitleCellCount; ++iCell) {
        const HudTextLabel* pLabel =
            Label(QorNavigationMenu::GetMenuNode(), ("Titre" + std::to_string(iCell) + ".TXT_Titre").c_str());
        ASSERT_NE(pLabel, nullptr) << iCell;
        EXPECT_TRUE(pLabel->GetFit() && pLabel->IsSingleLine()) << iCell;
    }
    const HudTextLabel* pInfoLine = Label(pInfo, "TXT_Info");
    ASSERT_NE(pInfoLine, nullptr);
    EXPECT_TRUE(pInfoLine->GetFit());
    // The information line is limited to a width of 750 and the legend below to 1000; unlike the
    // legend, the information line is not required to stay on a single line.
    EXPECT_EQ(pInfoLine->GetMaxSize(), Brenmor::Math::Vector2(750.f, 0.f));
    const HudTextLabel* pLegend = Label(pInfo, "TXT_Navigation");
    ASSERT_NE(pLegend, nullptr);
    EXPECT_TRUE(pLegend->GetFit() && pLegend->IsSingleLine());
    EXPECT_EQ(pLegend->GetMaxSize(), Brenmor::Math::Vector2(1000.f, 0.f));

    // The selection dots line up under the title.
    Brenmor::Graphics::HudStack* pDots = QorNavigationMenu::GetSelectionDotStack();
    ASSERT_NE(pDots, nullptr);
    // The dots hang under a nested node, found by the dotted path Titre.Etapes, not directly under
    // the navigation scene like the strip and the list.
    EXPECT_EQ(pDots->GetParent(), pNavigation->GetChild("Titre.Etapes"));
    EXPECT_EQ(pDots->GetName(), "SelectionStack");
    EXPECT_EQ(pDots->GetSpacing(), 16.f);
}
