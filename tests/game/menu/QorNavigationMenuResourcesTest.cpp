/*
 * Takes the navigation menu's shared HUD nodes through one life cycle: made, refused a second
 * time, released and made again. The nodes are reached both through static getters and as children
 * of the GUI manager's menu root, and the checks compare the two. As this state is static, the
 * test first releases whatever is left over, and at the end it releases its own set before
 * resetting the manager.
 */
#include <gtest/gtest.h>

#include "game/menu/QorNavigationMenu.h"
#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"

TEST(QorNavigationMenuResources, MadeOnceUnderTheMenuRootAndReleasedAgain)
{
    QorNavigationMenu::ReleaseFlashResources();
    QMUGuiManager::ResetInstance();
    Brenmor::Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode();
    ASSERT_NE(pRoot, nullptr);

    ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
    Brenmor::Graphics::HudNode* pNavigation = QorNavigationMenu::GetNavigationFlash();
    ASSERT_NE(pNavigation, nullptr);
    EXPECT_EQ(pRoot->GetDirectChild("NavigationMenu"), pNavigation);
    EXPECT_EQ(pRoot->GetDirectChild("NavigationInfo"), QorNavigationMenu::GetNavigationInfo());

    {
        Brenmor::Core::LogCapture capture;
        EXPECT_EQ(QorNavigationMenu::InitFlashResources(), 0x10000);
        EXPECT_TRUE(capture.Contains("NavigationMenu flash resources already created !", Brenmor::Core::LOG_ERROR));
        EXPECT_EQ(QorNavigationMenu::GetNavigationFlash(), pNavigation) << "the first set stays";
    }

    EXPECT_EQ(QorNavigationMenu::ReleaseFlashResources(), 0);
    EXPECT_EQ(QorNavigationMenu::GetNavigationFlash(), nullptr);
    EXPECT_EQ(QorNavigationMenu::GetNavigationInfo(), nullptr);
    // Cleared getters alone would not show that the nodes had also left the root.
    EXPECT_EQ(pRoot->GetDirectChild("NavigationMenu"), nullptr);
    EXPECT_EQ(pRoot->GetDirectChild("NavigationInfo"), nullptr);
    EXPECT_EQ(QorNavigationMenu::ReleaseFlashResources(), 0) << "releasing nothing is harmless";

    EXPECT_EQ(QorNavigationMenu::InitFlashResources(), 0) << "a released set can be made again";
    QorNavigationMenu::ReleaseFlashResources();
    QMUGuiManager::ResetInstance();
}
