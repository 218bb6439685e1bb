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
#include "platform/render/VideoDevice.h"
#include "support/MenuServices.h"
#include "tests/game/menu/settings/QorOptionsMenuTestFixture.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;

namespace {

class DisplaySettingsMenuTest : public OptionsMenuTesting::Fixture<QorDisplaySettingsMenu> {
protected:
    // The graphics settings are a singleton that an earlier test may have left behind. Destroying
    // them before the menu exists makes the video and graphics pages come up empty, whatever ran
    // before.
    void BeforeMenu() override { QorGraphicsSettings::Destroy(); }
    QorOptionsSubmenu& OpenPage(int iItem)
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
        // The selection only steps right, so the wanted item must be at or after the highlighted
        // one. The tests keep to this by opening a single kind of page per menu. Validate then
        // opens whichever item is highlighted.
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
        // Saving is a queued task, so the queue is flushed before looking for the file. Without
        // that, a save still waiting would read as no save.
        m_pProfile->FlushTasks();
        return std::filesystem::exists(m_folder / "Save.sav");
    }
    void ForgetSave()
    {
        // A pending save is flushed first, otherwise it could write the file again after the
        // removal and make a later Saved() true for the wrong reason.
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
    // 0xF3F in all: the low six bits belong to the menu's lines and 0xF00 stands for bits the menu
    // must carry through unchanged.
    Record().m_Options.m_uHudMask = 0xF00u | 0x3Fu;
    QorOptionsSubmenu& page = OpenPage(QorDisplaySettingsMenu::eItemHud);
    ASSERT_TRUE(page.IsOpen());
    // A line's value is a choice index, not the bit: choice 0 is "GUI_ON", so a set bit shows as 0
    // and a cleared one as 1.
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
        // The starting choice depends on the stored bit, so the step goes right from on to off, or
        // left from off to on.
        if (page.GetLine(c.iLine)->m_iValue == 0)
            page.MoveRight();
        else
            page.MoveLeft();
        page.Validate();
        Settle();
        EXPECT_EQ(Record().m_Options.m_uHudMask, c.uExpected) << c.iLine;
        // The page must be closed before the next case, which writes a new mask into the record
        // and counts on OpenPage to show it.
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
    // The flag stays 1 after three steps on two lines: it says that there are edits, not how many.
    EXPECT_EQ(page.m_bChanges, 1);
    ForgetSave();
    page.Validate();
    Settle();
    // Two steps right from 2 give 4 for the first line, and one step left leaves the second at 1.
    // The array follows the order of the page's lines.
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

// The video page over an adapter with two sizes, the larger at 60 and 50 Hz.
class DisplayVideoPageTest : public DisplaySettingsMenuTest {
protected:
    void BeforeMenu() override
    {
        QorGraphicsSettings::Destroy();
        // The two 1920x1080 entries differ only in rate and end up as one display mode with two
        // rates, so the page offers two sizes. The list has to be in place before Create reads it.
        Graphics::VideoDevice::GetInstance()->SetVideoModes(
            {{1280, 720, 60, 32}, {1920, 1080, 60, 32}, {1920, 1080, 50, 32}});
        ASSERT_EQ(QorGraphicsSettings::Create(), 0);
    }
    void TearDown() override
    {
        // The fixture's own teardown runs first, while the settings and the video device its menu
        // was built over still exist. Both are then dropped so that the next test does not inherit
        // these modes.
        DisplaySettingsMenuTest::TearDown();
        QorGraphicsSettings::Destroy();
        Graphics::VideoDevice::ResetInstance();
    }
    // Moves the value of the page's line (by its place in the line array) to the value.
    static void MoveLineTo(QorOptionsSubmenu& page, int iLine, int iValue)
    {
        for (int iShown = 0; iShown < page.GetItemCount(); ++iShown)
            if (page.GetLineIndex(iShown) == iLine)
                page.SetSelection(iShown);
        // Fails when the line is hidden, since no row could be selected for it. The assertion
        // leaves only this helper, and the calling test goes on.
        ASSERT_EQ(page.GetLineIndex(page.GetSelectedIndex()), iLine);
        // The limit of ten steps ends the loop if the value stops moving. At most one of the two
        // loops has work to do.
        for (int i = 0; i < 10 && page.GetLine(iLine)->m_iValue < iValue; ++i)
            page.MoveRight();
        for (int i = 0; i < 10 && page.GetLine(iLine)->m_iValue > iValue; ++i)
            page.MoveLeft();
        ASSERT_EQ(page.GetLine(iLine)->m_iValue, iValue);
    }
};

TEST_F(DisplayVideoPageTest, TheWindowStyleShowsOnlyTheLinesItUses)
{
    QorOptionsSubmenu& page = OpenPage(QorDisplaySettingsMenu::eItemVideo);
    const QorGraphicsSettings::Values& values = QorGraphicsSettings::s_pInstance->GetCurrentValues();
    struct Case {
        int iStyle;
        bool bResolution, bRate;
    };
    // windowed hides the rate, thin borders the resolution too
    const Case kCases[] = {{1, true, true}, {0, true, false}, {2, false, false}, {1, true, true}};
    // Full screen comes both first and last, so the final case proves that lines hidden by thin
    // borders come back.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iStyle);
        MoveLineTo(page, 0, c.iStyle);
        // The reference reads the live current values, which follow each step on the page without
        // a Validate.
        EXPECT_EQ(values.iWindowMode, c.iStyle);
        EXPECT_EQ(page.GetLine(1)->m_bShown, c.bResolution);
        EXPECT_EQ(page.GetLine(2)->m_bShown, c.bRate);
        // Three lines stay in every style. Windowed adds the resolution for 4, and full screen
        // adds the rate as well for 5.
        EXPECT_EQ(page.GetItemCount(), 3 + (c.bResolution ? 1 : 0) + (c.bRate ? 1 : 0));
    }
}

TEST_F(DisplayVideoPageTest, ANewResolutionTakesItsFirstRateAndVSyncHasThreeSettings)
{
    QorOptionsSubmenu& page = OpenPage(QorDisplaySettingsMenu::eItemVideo);
    QorGraphicsSettings::Values& values = QorGraphicsSettings::s_pInstance->GetCurrentValues();
    MoveLineTo(page, 0, 1); // full screen: every line shows
    const std::vector<QorDisplayMode>& modes = QorGraphicsSettings::s_pInstance->GetDisplayModes();
    ASSERT_EQ(modes.size(), 2u);
    // The order of the modes is not assumed: the larger size is recognised by its two rates, and 1
    // - iLarge is then the other one.
    const int iLarge = modes[0].refreshRates.size() == 2 ? 0 : 1;
    MoveLineTo(page, 1, iLarge);
    ASSERT_EQ(page.GetLine(2)->m_aChoices.size(), 2u);
    const std::u16string sRates = page.GetLine(2)->m_aChoices[0].m_sText + u" " + page.GetLine(2)->m_aChoices[1].m_sText;
    EXPECT_TRUE(sRates == u"60 Hz 50 Hz" || sRates == u"50 Hz 60 Hz") << "the size's own rates";
    // Leaves the first rate on purpose, so that the return to 0 below can only come from the
    // change of size. The smaller size has a single rate, where index 1 would point past the end.
    MoveLineTo(page, 2, 1);
    EXPECT_EQ(values.iRefreshRate, 1);
    MoveLineTo(page, 1, 1 - iLarge);
    EXPECT_EQ(values.iDisplayMode, 1 - iLarge);
    EXPECT_EQ(values.iRefreshRate, 0) << "the new size's first rate";
    EXPECT_EQ(page.GetLine(2)->m_iValue, 0);

    struct Case {
        int iLineValue;
        bool bVSync, bSmart;
    };
    // One line drives two flags: 0 clears both, 1 sets only bVSync, 2 sets both. Setting 1 is
    // reached from above and from below.
    const Case kCases[] = {{2, true, true}, {1, true, false}, {0, false, false}, {1, true, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iLineValue);
        MoveLineTo(page, 3, c.iLineValue);
        EXPECT_EQ(values.bVSync, c.bVSync);
        EXPECT_EQ(values.bSmartVSync, c.bSmart);
    }
}

TEST_F(DisplayVideoPageTest, TheVersionLineNamesTheRenderersDirectXVersion)
{
    const QorOptionsSubmenu::Line* pVersion = m_pMenu->GetVideoPage().GetLine(4);
    ASSERT_NE(pVersion, nullptr);
    // Only the ending is compared, so the rest of the title is free to change. The suffix has 7
    // characters here and 6 for DX9, and a shorter title would make substr throw.
    EXPECT_EQ(pVersion->m_sTitle.substr(pVersion->m_sTitle.size() - 7), u" (DX11)");
    Graphics::VideoDevice::GetInstance()->SetDirectXVersion(9);
    // The old menu is destroyed by this assignment and pVersion with it, so the line is fetched
    // again from the new menu, created after the version was changed.
    m_pMenu = std::make_unique<QorDisplaySettingsMenu>();
    ASSERT_EQ(CreateMenu(*m_pMenu), 0);
    pVersion = m_pMenu->GetVideoPage().GetLine(4);
    ASSERT_NE(pVersion, nullptr);
    EXPECT_EQ(pVersion->m_sTitle.substr(pVersion->m_sTitle.size() - 6), u" (DX9)");
}

TEST_F(DisplayVideoPageTest, ChangingOnlyFxaaAppliesAtOnceWithoutAPrompt)
{
    QorOptionsSubmenu& page = OpenPage(QorDisplaySettingsMenu::eItemGraphics);
    QorGraphicsSettings& settings = *QorGraphicsSettings::s_pInstance;
    // The starting value is read rather than assumed, so the test flips FXAA whichever way it is
    // set by default.
    const bool bFxaa = settings.GetCurrentValues().bFXAA;
    MoveLineTo(page, 1, bFxaa ? 0 : 1);
    EXPECT_EQ(settings.GetCurrentValues().bFXAA, !bFxaa);
    EXPECT_EQ(settings.GetAppliedValues().bFXAA, bFxaa) << "nothing is kept before Validate";
    page.Validate();
    Settle();
    EXPECT_FALSE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("DisplaySettingsValidation")));
    EXPECT_EQ(settings.GetAppliedValues().bFXAA, !bFxaa) << "kept at once";
    // The change is final straight after Validate: no confirmation is awaited that could still
    // bring the old values back.
    EXPECT_FALSE(settings.IsPending());
}

} // namespace
