// The display settings over the sample data with a signed-in profile: the four items, the
// HUD lines stored into the profile's mask (keeping the bits that are not the menu's), the
// camera distances, and the video and graphics pages left empty without graphics settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/app/QorGraphicsSettings.h"
#include "game/menu/settings/QorDisplaySettingsMenu.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/menu/settings/QorOptionsMenuTestFixture.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;

namespace {

class DisplaySettingsMenuTest : public OptionsMenuTesting::Fixture<QorDisplaySettingsMenu> {
protected:
    void BeforeMenu() override { QorGraphicsSettings::Destroy(); }
    QorOptionsSubmenu& OpenPage(int iItem)
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
        while (m_pMenu->GetSelectedIndex() < iItem)
            m_pMenu->MoveRight();
        m_pMenu->Validate();
        Settle();
        switch (iItem) {
        case QorDisplaySettingsMenu::eItemHud: return m_pMenu->GetHudPage();
        case QorDisplaySettingsMenu::eItemCamera: return m_pMenu->GetCameraPage();
        case QorDisplaySettingsMenu::eItemVideo: return m_pMenu->GetVideoPage();
        default: return m_pMenu->GetGraphicsPage();
        }
    }
    bool Saved()
    {
        m_pProfile->FlushTasks();
        return std::filesystem::exists(m_folder / "Save.sav");
    }
    void ForgetSave()
    {
        m_pProfile->FlushTasks();
        std::filesystem::remove(m_folder / "Save.sav");
    }

};

TEST_F(DisplaySettingsMenuTest, FourItemsOpenTheirPages)
{
    const char* kItems[] = {"MENU_DISPLAY_SETTINGS_ITEM_HUD", "MENU_DISPLAY_SETTINGS_ITEM_CAMERA",
                            "MENU_DISPLAY_SETTINGS_ITEM_VIDEO", "MENU_DISPLAY_SETTINGS_ITEM_GRAPHICS"};
    ASSERT_EQ(m_pMenu->GetItemCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_pMenu->GetItem(i)->m_iTitle, QorMenuTextId(kItems[i])) << i;
    EXPECT_EQ(m_pMenu->GetDepthLevel(), 2);
    EXPECT_TRUE(OpenPage(QorDisplaySettingsMenu::eItemHud).IsOpen());
    EXPECT_EQ(m_pMenu->GetHudPage().GetLine(5)->m_sTitle, QorMenuText("MENU_HUD_SHOW_COUNTDOWN"));
}

TEST_F(DisplaySettingsMenuTest, AllHudLinesOffClearTheSixBitsAndKeepTheOthers)
{
    Record().m_Options.m_uHudMask = 0xF00u | 0x3Fu;
    QorOptionsSubmenu& page = OpenPage(QorDisplaySettingsMenu::eItemHud);
    ASSERT_TRUE(page.IsOpen());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page.GetLine(i)->m_iValue, 0) << i; // "GUI_ON"
    ForgetSave();
    for (int i = 0; i < 6; ++i) {
        page.MoveRight(); // "GUI_OFF"
        EXPECT_EQ(page.m_bChanges, 1);
        page.MoveDown();
    }
    page.Validate();
    Settle();
    EXPECT_EQ(Record().m_Options.m_uHudMask, 0xF00u);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(page.m_bChanges, 0);
}

TEST_F(DisplaySettingsMenuTest, OneHudLineTogglesItsOwnBit)
{
    struct Case {
        uint32_t uStored;
        int iLine;
        uint32_t uExpected;
    };
    const Case kCases[] = {{0x3Fu, 0, 0x3Eu}, {0x3Fu, 5, 0x1Fu}, {0x00u, 3, 0x08u}};
    for (const Case& c : kCases) {
        Record().m_Options.m_uHudMask = c.uStored;
        QorOptionsSubmenu& page = OpenPage(QorDisplaySettingsMenu::eItemHud);
        for (int i = 0; i < c.iLine; ++i)
            page.MoveDown();
        if (page.GetLine(c.iLine)->m_iValue == 0)
            page.MoveRight();
        else
            page.MoveLeft();
        page.Validate();
        Settle();
        EXPECT_EQ(Record().m_Options.m_uHudMask, c.uExpected) << c.iLine;
        QMUGuiManager::GetInstance()->CloseAllMenus();
        Settle();
    }
}

TEST_F(DisplaySettingsMenuTest, CameraDistancesAreStoredOnValidate)
{
    QorOptionsSubmenu& page = OpenPage(QorDisplaySettingsMenu::eItemCamera);
    ASSERT_TRUE(page.IsOpen());
    EXPECT_EQ(page.GetLine(0)->m_iValue, 2); // a new profile: default
    page.MoveRight();
    page.MoveRight(); // cockpit very far
    page.MoveDown();
    page.MoveLeft(); // third person close
    EXPECT_EQ(page.m_bChanges, 1);
    ForgetSave();
    page.Validate();
    Settle();
    EXPECT_EQ(Record().m_Options.m_aiCameraDistance, (std::array<int32_t, 2>{4, 1}));
    EXPECT_TRUE(Saved());
}

TEST_F(DisplaySettingsMenuTest, WithoutGraphicsSettingsTheVideoAndGraphicsPagesAreEmpty)
{
    EXPECT_EQ(m_pMenu->GetVideoPage().GetLine(0), nullptr);
    EXPECT_EQ(m_pMenu->GetGraphicsPage().GetLine(0), nullptr);
    QorOptionsSubmenu& page = OpenPage(QorDisplaySettingsMenu::eItemVideo);
    page.Validate(); // nothing to apply, nothing breaks
    Settle();
    EXPECT_FALSE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("DisplaySettingsValidation")));
}

} // namespace
