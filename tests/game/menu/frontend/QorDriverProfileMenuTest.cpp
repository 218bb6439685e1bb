// The driver profile screen over the sample data and its declaration: the items the
// declaration gives, the statistics panel filled from the player statistics at Open (a new
// profile, ties between cars, the gauges), and the panel shown only on the statistics item.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/app/QorGameEngine.h"
#include "game/menu/frontend/QorDriverProfileMenu.h"
#include "game/menu/frontend/QorSetupCareerPlayer.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorPlayerStats.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudTextLabel;

namespace {

// Runs the driver profile screen on sample data and reads its statistics panel back as a player
// would see it. The fixture creates the menu but leaves it closed, because the panel takes its
// figures at opening: a test first writes counters through the engine's player statistics, then
// opens the menu and looks up labels and gauges by name. The ranking and gauge arithmetic is also
// tested without a screen, by passing a local statistics object to the menu's static summary
// function. The last tests move the highlight and check what is attached or playing for the
// selected item.
class DriverProfileMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        m_pEngine = std::make_unique<QorGameEngine>();
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pMenu = std::make_unique<QorDriverProfileMenu>();
        m_pMenu->SetDepthLevel(2);
        ASSERT_EQ(m_pMenu->Create(QorDriverProfileMenu::kTable, QorDriverProfileMenu::kFile), 0);
    }
    // Undoes SetUp in reverse, so the menu is gone before the shared scenes, the engine and the
    // race services it was built on are released.
    void TearDown() override
    {
        m_pMenu.reset();
        QorNavigationMenu::ReleaseFlashResources();
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
    }
    // Returns a reference to the engine's own statistics, so a counter changed here shows up at
    // the menu's next opening. Tests that build a local QorPlayerStats bypass the menu.
    QorPlayerStats& Stats() { return m_pEngine->GetPlayerStats(); }
    // A child that is absent and a child of another type both end as a null cast, so a wrong name
    // gives "<missing>" and a readable mismatch instead of a crash.
    std::u16string Text(const char* pSublabel) const
    {
        auto* pLabel = dynamic_cast<HudTextLabel*>(m_pMenu->GetStatisticsPanel()->GetChild(pSublabel));
        return pLabel ? pLabel->GetText() : u"<missing>";
    }
    int TextId(const char* pSublabel) const
    {
        auto* pLabel = dynamic_cast<HudTextLabel*>(m_pMenu->GetStatisticsPanel()->GetChild(pSublabel));
        return pLabel ? pLabel->GetTextId() : -2;
    }
    // Gives -1 when the path finds no gauge; the frames expected in these tests run from 2 to 102,
    // so the two cannot be confused.
    int GaugeFrame(const char* pPath) const
    {
        auto* pGauge = dynamic_cast<FlashRenderer*>(m_pMenu->GetStatisticsPanel()->GetChild(pPath));
        return pGauge ? pGauge->GetCurrentFrame() : -1;
    }
    // The index is the car's position in the factory, the same number that is added to kCarStarts
    // and kCarWins to reach that car's counters.
    const CarData* Car(int iIndex) const { return m_pRaces->GetCarFactory().GetElementAt(static_cast<uint32_t>(iIndex)); }

    StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<QorGameEngine> m_pEngine;
    std::unique_ptr<QorDriverProfileMenu> m_pMenu;
};

TEST_F(DriverProfileMenuTest, TheDeclarationGivesTheThreeItems)
{
    ASSERT_EQ(m_pMenu->GetItemCount(), 3);
    const char* kItems[] = {"MENU_DRIVER_PROFILE_STATISTICS", "MENU_DRIVER_PROFILE_REPLAY",
                            "MENU_DRIVER_PROFILE_PROFILEMANAGEMENT"};
    const char* kTips[] = {"MENU_DRIVER_PROFILE_STATISTICS_TIPS", "MENU_DRIVER_PROFILE_REPLAY_TIPS",
                           "MENU_DRIVER_PROFILE_PROFILEMANAGEMENT_TIPS"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_pMenu->GetItem(i)->m_iTitle, QorMenuTextId(kItems[i])) << i;
        EXPECT_EQ(m_pMenu->GetItem(i)->m_iInformation, QorMenuTextId(kTips[i])) << i;
    }
    // The panel's fixed titles are checked with the menu still closed, so Create alone must have
    // set them.
    EXPECT_EQ(TextId("TXT_CarPlay_Titre"), QorMenuTextId("MENU_DRIVER_PROFILE_CARPLAY"));
    EXPECT_EQ(TextId("TXT_NbVict_JQOR_Titre"), QorMenuTextId("CATEGORIES_SHORT_JQOR"));
}

TEST_F(DriverProfileMenuTest, AMissingPanelSceneFailsCreateBeforeTheDeclaration)
{
    // The capture has to exist before Create runs, or the check on the log at the end would have
    // nothing to look at.
    Core::LogCapture capture;
    QorDriverProfileMenu menu;
    Graphics::ResetResourceManagers(); // nothing cached from the fixture's menu
    // With the cache emptied and the data root pointing nowhere, the panel scene cannot be found,
    // and Create has to report it with a nonzero result.
    Core::FileSystemController::GetInstance()->Mount("DATA:/", "/nonexistent-data-root");
    EXPECT_NE(menu.Create(QorDriverProfileMenu::kTable, QorDriverProfileMenu::kFile), 0);
    EXPECT_EQ(menu.GetItemCount(), 0);
    // the declaration was never read
    EXPECT_FALSE(capture.Contains("DRIVERPROFILE"));
}

TEST_F(DriverProfileMenuTest, ANewProfileShowsNoCarsZerosAndGaugesAtFrameTwo)
{
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    // Without a car the figures show a dash while the name is an empty text, so the two kinds of
    // label need different expectations.
    EXPECT_EQ(Text("TXT_CarPlay_Chevaux_Info"), u"-");
    EXPECT_EQ(Text("TXT_CarPlay_Poids_Info"), u"-");
    EXPECT_EQ(Text("TXT_CarVict_RoueMotrice_Info"), u"-");
    EXPECT_EQ(Text("TXT_CarVict_Name"), u"");
    for (const char* pLabel : {"TXT_NbPod_QOR1", "TXT_NbPod_QOR2", "TXT_NbPod_JQOR", "TXT_NbVict_QOR1", "TXT_NbVict_QOR2",
                               "TXT_NbVict_JQOR", "TXT_Ratio_Rly_Prct", "TXT_Ratio_Vict_Prct", "TXT_SS", "TXT_Starts"})
        EXPECT_EQ(Text(pLabel), u"0") << pLabel;
    // A gauge's frame is its percentage plus 2: 0 percent stands at frame 2 and 100 percent at
    // frame 102.
    EXPECT_EQ(GaugeFrame("Prct_Circ.Jauge_Circ_L"), 2);
    EXPECT_EQ(GaugeFrame("Prct_Circ.Jauge_Circ_M"), 2);
}

TEST_F(DriverProfileMenuTest, TheNumbersAreReadAtEveryOpen)
{
    // The first opening fills the panel with the zeros of a new profile. Only a menu that reads
    // the statistics again at the second opening can show the numbers set in between.
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    QMUGuiManager::GetInstance()->PopBack();
    Stats().SetCounter(QorPlayerStats::kStarts, 41);
    Stats().SetCounter(QorPlayerStats::kSpecialStages, 37);
    // The argument selects the category: 1 is counted under the QOR2 labels and 2 under the JQOR
    // labels.
    Stats().AddStageWin(1);
    Stats().AddStagePodium(2);
    for (uint32_t r = 0; r < QorPlayerStats::kRallyCount; ++r)
        Stats().SetCounter(QorPlayerStats::kRallyCompleted + r, 1);
    for (uint32_t r = 0; r < 4; ++r)
        Stats().SetCounter(QorPlayerStats::kRallyWon + r, 1);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_EQ(Text("TXT_Starts"), u"41");
    EXPECT_EQ(Text("TXT_SS"), u"37");
    EXPECT_EQ(Text("TXT_NbVict_QOR2"), u"1");
    EXPECT_EQ(Text("TXT_NbPod_QOR2"), u"1"); // a win is a podium too
    EXPECT_EQ(Text("TXT_NbPod_JQOR"), u"1");
    EXPECT_EQ(Text("TXT_NbVict_JQOR"), u"0");
    // These two labels show plain counts of rallies, 13 completed and 4 won; the percentage
    // appears only in the gauges.
    EXPECT_EQ(Text("TXT_Ratio_Rly_Prct"), u"13");
    EXPECT_EQ(Text("TXT_Ratio_Vict_Prct"), u"4");
    EXPECT_EQ(GaugeFrame("Prct_Circ.Jauge_Circ_M"), 102); // 13 of 13
    EXPECT_EQ(GaugeFrame("Prct_Circ.Jauge_Circ_L"), 32);  // 4 x 100 / 13 = 30, + 2
}

TEST_F(DriverProfileMenuTest, FavouriteAndMostWinningCarsTiesKeepTheLowerIndex)
{
    struct Case {
        uint32_t auRaces[4]; // races with cars 0..3
        uint32_t auWins[4];
        int iFavourite;
        int iMostWinning;
    };
    // A later car takes the place only with a strictly higher count. In the third row 10 races
    // beat 9, so car 3 is the favourite, while cars 1, 2 and 3 tie at 4 wins and car 1 is kept. A
    // result of -1 means that no car has a count above zero.
    const Case kCases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, -1, -1}, // a new profile: no car yet
        {{0, 5, 5, 0}, {0, 0, 2, 1}, 1, 2},
        {{9, 3, 0, 10}, {0, 4, 4, 4}, 3, 1},
        {{4, 0, 0, 0}, {1, 0, 0, 0}, 0, 0}, // the first car of the factory is a car like the others
        {{6, 2, 6, 0}, {3, 3, 0, 0}, 0, 0},
    };
    for (const Case& c : kCases) {
        // A new object for every row keeps the counts of one case out of the next.
        QorPlayerStats stats;
        for (uint32_t i = 0; i < 4; ++i) {
            stats.SetCounter(QorPlayerStats::kCarStarts + i, c.auRaces[i]);
            stats.SetCounter(QorPlayerStats::kCarWins + i, c.auWins[i]);
        }
        const QorDriverProfileMenu::Summary summary = QorDriverProfileMenu::Summarise(stats);
        EXPECT_EQ(summary.iFavouriteCar, c.iFavourite);
        EXPECT_EQ(summary.iMostWinningCar, c.iMostWinning);
    }
}

TEST_F(DriverProfileMenuTest, TheFavouriteCarShowsItsFiguresAndPicture)
{
    const CarData* pCar = Car(2);
    ASSERT_NE(pCar, nullptr);
    // Car 2 is the only one with starts, so 7 is enough to make it the favourite.
    Stats().SetCounter(QorPlayerStats::kCarStarts + 2, 7);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_EQ(Text("TXT_CarPlay_Chevaux_Info"), Core::Utf8ToWide(std::to_string(pCar->m_iHorsePower)));
    // The weight is followed by its unit text, whereas the horsepower above is the bare number.
    EXPECT_EQ(Text("TXT_CarPlay_Poids_Info"),
              Core::Utf8ToWide(std::to_string(pCar->m_iWeight)) + QorMenuText("CARWORDS_KILOGRAMS_SHORT"));
    EXPECT_EQ(TextId("TXT_CarPlay_Name"), pCar->m_iNameId);
    auto* pDummy = m_pMenu->GetStatisticsPanel()->GetChild("CarPlay_Voitures");
    ASSERT_NE(pDummy, nullptr);
    // The picture is attached beneath a placeholder in the panel. Exactly one child is expected,
    // so a second picture left there would fail the test.
    ASSERT_EQ(pDummy->GetChildren().size(), 1u);
    auto* pPicture = dynamic_cast<Graphics::HudPanel*>(pDummy->GetChildren().front().Get());
    ASSERT_NE(pPicture, nullptr);
    EXPECT_EQ(pPicture->GetSkinName(), pCar->m_sSkin);
    // no wins yet: the most winning car stays empty
    EXPECT_EQ(Text("TXT_CarVict_Chevaux_Info"), u"-");
}

TEST_F(DriverProfileMenuTest, TheFirstCarOfTheFactoryIsShownAsFavourite)
{
    const CarData* pCar = Car(0);
    ASSERT_NE(pCar, nullptr);
    // Index 0 is a valid car and must not be taken for "no car", which is -1; a test for nonzero
    // would leave the dash on the screen.
    Stats().SetCounter(QorPlayerStats::kCarStarts + 0, 3);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_EQ(Text("TXT_CarPlay_Chevaux_Info"), Core::Utf8ToWide(std::to_string(pCar->m_iHorsePower)));
    EXPECT_EQ(TextId("TXT_CarPlay_Name"), pCar->m_iNameId);
    EXPECT_EQ(Text("TXT_CarVict_Chevaux_Info"), u"-"); // no win yet
}

TEST_F(DriverProfileMenuTest, DamagedRallyFlagsCountOnceAndKeepTheGaugesInRange)
{
    // Any nonzero flag counts as one rally. Adding the raw values would wrap around in 32 bits to
    // 4294967283 instead of 13, and the gauge would leave its range; counted as flags, 13 of 13
    // gives 100 + 2 = 102.
    QorPlayerStats stats;
    for (uint32_t r = 0; r < QorPlayerStats::kRallyCount; ++r)
        stats.SetCounter(QorPlayerStats::kRallyWon + r, 0xFFFFFFFFu);
    const QorDriverProfileMenu::Summary summary = QorDriverProfileMenu::Summarise(stats);
    EXPECT_EQ(summary.uRalliesWon, 13u);
    EXPECT_EQ(summary.iVictoryFrame, 102);
}

TEST_F(DriverProfileMenuTest, ThePanelShowsOnlyWhileTheStatisticsItemIsHighlighted)
{
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    m_pMenu->ChangeSelection(0);
    // Called by hand because item 0 may already be highlighted after opening. The later calls move
    // to a different item, and there ChangeSelection updates the panel by itself.
    m_pMenu->OnSelectionChanged();
    // Showing the panel means attaching it to a parent, so a null parent is the test for hidden.
    EXPECT_NE(m_pMenu->GetStatisticsPanel()->GetParent(), nullptr);
    EXPECT_EQ(m_pMenu->GetButtonLegendText().find(u"Validate"), std::u16string::npos);
    m_pMenu->ChangeSelection(1);
    EXPECT_EQ(m_pMenu->GetStatisticsPanel()->GetParent(), nullptr);
    EXPECT_NE(m_pMenu->GetButtonLegendText().find(u"Validate"), std::u16string::npos);
    m_pMenu->ChangeSelection(0);
    EXPECT_NE(m_pMenu->GetStatisticsPanel()->GetParent(), nullptr);
    // The statistics item is highlighted at this point, so closing the menu has to detach the
    // panel without any change of selection.
    QMUGuiManager::GetInstance()->PopBack();
    EXPECT_EQ(m_pMenu->GetStatisticsPanel()->GetParent(), nullptr);
}

TEST_F(DriverProfileMenuTest, TheProfileManagementItemPreviewsTheDriverAndOtherItemsStopIt)
{
    QorSetupCareerPlayer driver;
    ASSERT_EQ(driver.Create(), 0);
    m_pMenu->SetDriverCreationMenu(&driver);
    FlashRenderer* pDriver = driver.GetFlash();
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    // statistics, replay, profile management, and back again: only the last item shows the driver
    struct Step {
        int iItem;
        bool bPreview;
    };
    // The preview is left once for the replay item and once for the statistics item, and entered
    // again after both, so stopping and restarting are covered for either neighbour.
    const Step kSteps[] = {{0, false}, {2, true}, {1, false}, {2, true}, {0, false}, {2, true}};
    for (const Step& step : kSteps) {
        m_pMenu->ChangeSelection(step.iItem);
        m_pMenu->OnSelectionChanged();
        EXPECT_EQ(!pDriver->IsStopped(), step.bPreview) << step.iItem;
        // The preview only plays the driver's scene; it must not select an entry in the driver
        // creation menu.
        EXPECT_EQ(driver.GetSelectedIndex(), QorSetupCareerPlayer::kNoEntry) << step.iItem;
        if (step.bPreview) {
            EXPECT_EQ(pDriver->GetCurrentLabel(), "idle");
            EXPECT_EQ(pDriver->GetPivot(), Graphics::PIVOT_RIGHT); // aside, beside the item
        }
    }
    // leaving the screen on the previewing item stops the preview
    QMUGuiManager::GetInstance()->PopBack();
    EXPECT_TRUE(pDriver->IsStopped());
    // The driver is a local that dies at the end of this test, while the menu lives until
    // TearDown, so the menu must drop its pointer first.
    m_pMenu->SetDriverCreationMenu(nullptr);
}

} // namespace
