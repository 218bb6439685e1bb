// The surface chart of a stage: the frames of the two shares, the surfaces played on the
// chart's parts, the legends' titles and percentages, on the stage panel's segment chart
// and on a column chart; invalid surfaces draw nothing; a second call replaces the element.
#include "game/enums/QorVehicleEnums.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "support/MenuServices.h"

#include <gtest/gtest.h>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::FlashRendererPtr;
using Graphics::HudTextLabel;

namespace {

constexpr const char* kPanelFile = "DATA:/GUI_QOR5/Flash/Menus/INFORMATION_COURSES.fls";

// Only the three fields the chart depends on are set. The ratio is the main surface's percentage
// and the second surface gets the rest, so 60 with tarmac and gravel means 60 % tarmac and 40 %
// gravel.
SpecialData Special(int eSurface, int iRatio, int eSurface2)
{
    SpecialData special;
    special.m_eSurface = eSurface;
    special.m_iSurfaceRatio = iRatio;
    special.m_eSurface2 = eSurface2;
    return special;
}

// Each surface is a labelled frame of a part, so the label of the frame it stands on tells which
// surface is drawn. A null clip or a part not found gives "<missing>", which fails a comparison
// with readable text instead of crashing.
std::string Played(FlashRenderer* pClip, const char* pPath)
{
    FlashRenderer* pPart = pClip ? pClip->GetSymbol(pPath) : nullptr;
    return pPart ? pPart->GetCurrentLabel() : "<missing>";
}

// Gives -2 for a null legend, a path not found or a child that is no text label, so that the id
// comparison fails instead of reading through a null pointer.
int TitleId(FlashRenderer* pLegend, const char* pPath)
{
    auto* pLabel = pLegend ? dynamic_cast<HudTextLabel*>(pLegend->GetChild(pPath)) : nullptr;
    return pLabel ? pLabel->GetTextId() : -2;
}

std::string Text(FlashRenderer* pLegend, const char* pPath)
{
    auto* pLabel = pLegend ? dynamic_cast<HudTextLabel*>(pLegend->GetChild(pPath)) : nullptr;
    return pLabel ? pLabel->GetTextUtf8() : "<missing>";
}

// The Flash scene held by a dummy (the element or legend made for it), or null.
FlashRenderer* Held(Graphics::HudNode* pOwner, const char* pDummy)
{
    Graphics::HudNode* pNode = pOwner ? pOwner->GetChild(pDummy) : nullptr;
    if (!pNode || pNode->GetChildren().empty())
        return nullptr;
    // The newest child is taken, so this alone would not notice an older element left beside it;
    // the segment chart test counts the children for that reason. A last child that is no Flash
    // scene also gives null.
    return dynamic_cast<FlashRenderer*>(pNode->GetChildren().back().Get());
}

class StageChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        m_pPanel = new FlashRenderer();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the panel
        // and m_pChart without checking them again.
        ASSERT_EQ(m_pPanel->CreateFromFile(kPanelFile, "QuickraceInfo"), 0);
        m_pChart = m_pPanel->GetSymbol("Speciale.Surface");
        ASSERT_NE(m_pChart, nullptr);
    }
    void TearDown() override
    {
        // The panel goes before the menu services it was created under. m_pChart points into the
        // panel without owning it and must not be used from here on.
        m_pPanel.Reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
    }
    const SpecialData& SampleSpecial(const char* pRally, int iSpecial) const
    {
        const RallyData* pRally_ = m_pRaces->GetRallyDataById(StringId(pRally));
        EXPECT_NE(pRally_, nullptr) << pRally;
        // The method returns a reference, so the fallback has to outlive the call; a local object
        // would leave the caller with a dangling reference. The check above is an EXPECT because
        // gtest's ASSERT macros need a function returning void.
        static const SpecialData none;
        const SpecialData* pSpecial = pRally_ ? pRally_->GetSpecialData(iSpecial) : nullptr;
        return pSpecial ? *pSpecial : none;
    }

    StrongPtr<QorRaceManager> m_pRaces;
    FlashRendererPtr m_pPanel;
    FlashRenderer* m_pChart = nullptr;
};

TEST_F(StageChartTest, SegmentChartShowsBothSharesOfSampleStages)
{
    struct Case {
        const char* pRally;
        int iSpecial;
        // The expected frames follow steps of 5 %, rounded down: 60 / 5 = 12 and 40 / 5 = 8, but
        // 38 / 5 = 7.6 gives 7 and 62 / 5 = 12.4 gives 12. The two frames of a stage therefore
        // need not add up to 20.
        int iMainFrame;
        const char* pMain;
        const char* pMainTitle;
        const char* pMainShare;
        int iSecondFrame;
        const char* pSecond;
        const char* pSecondTitle;
        const char* pSecondShare;
    };
    // Spain: 60 % tarmac then gravel; the sample stage: 38 % tarmac then gravel; Wales:
    // 70 % wet gravel (drawn as gravel) then mud; Sweden: 80 % snow then ice.
    const Case cases[] = {
        {"ES_ESPANA", 0, 12, "tarmac", "SURFACE_TYPE_TARMAC", "60%", 8, "gravel", "SURFACE_TYPE_GRAVEL", "40%"},
        {"FI_STAGE01", 0, 7, "tarmac", "SURFACE_TYPE_TARMAC", "38%", 12, "gravel", "SURFACE_TYPE_GRAVEL", "62%"},
        {"GB_WALESGB", 2, 14, "gravel", "SURFACE_TYPE_WETGRAVEL", "70%", 6, "mud", "SURFACE_TYPE_MUD", "30%"},
        {"SE_SWEDEN", 5, 16, "snow", "SURFACE_TYPE_SNOW", "80%", 4, "ice", "SURFACE_TYPE_ICE", "20%"},
    };
    // All cases are drawn on the same chart without a reset, so from the second one on each call
    // also has to replace the element and legend of the stage before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pRally);
        // With null for both legends, the segment chart has to make its own, which are then looked
        // for in the "Legende" dummies.
        QorStageChart::FillSurfaceInformations(nullptr, m_pChart, SampleSpecial(c.pRally, c.iSpecial), nullptr);
        EXPECT_EQ(m_pChart->GetCurrentFrame(), c.iMainFrame);
        EXPECT_EQ(Played(m_pChart, "Base"), c.pMain);
        EXPECT_EQ(Played(m_pChart, "Face"), c.pMain);
        EXPECT_EQ(Played(m_pChart, "Sommet"), c.pMain);
        FlashRenderer* pLegend = Held(m_pChart, "Legende");
        ASSERT_NE(pLegend, nullptr);
        EXPECT_EQ(pLegend->GetCurrentLabel(), c.pMain);
        // The title keeps the exact surface even where the drawing is shared: Wales plays "gravel"
        // on the parts and the legend, yet its title is SURFACE_TYPE_WETGRAVEL.
        EXPECT_EQ(TitleId(pLegend, "TXT_Surface_Titre"), QorMenuTextId(c.pMainTitle));
        EXPECT_EQ(Text(pLegend, "TXT_Surface"), c.pMainShare);

        FlashRenderer* pElement = Held(m_pChart, "Suivant");
        ASSERT_NE(pElement, nullptr);
        EXPECT_EQ(m_pChart->GetChild("Suivant")->GetChildren().size(), 1u) << "one element, whatever came before";
        EXPECT_EQ(pElement->GetCurrentFrame(), c.iSecondFrame);
        EXPECT_EQ(Played(pElement, "Base"), c.pSecond);
        EXPECT_EQ(Played(pElement, "Sommet"), c.pSecond);
        // The second share is a chart nested in the first one's "Suivant" dummy, and its legend
        // hangs on that nested element, not on m_pChart.
        FlashRenderer* pSecondLegend = Held(pElement, "Legende");
        ASSERT_NE(pSecondLegend, nullptr);
        EXPECT_EQ(pSecondLegend->GetCurrentLabel(), c.pSecond);
        EXPECT_EQ(TitleId(pSecondLegend, "TXT_Surface_Titre"), QorMenuTextId(c.pSecondTitle));
        EXPECT_EQ(Text(pSecondLegend, "TXT_Surface"), c.pSecondShare);
    }
}

TEST_F(StageChartTest, OneSurfaceEmptiesTheSecondPlaceAndStopsItsLegend)
{
    // Two surfaces are drawn first so that there is an element to remove; without the check below,
    // the null expected later could pass on a chart that never had one.
    QorStageChart::FillSurfaceInformations(nullptr, m_pChart, Special(QorSurfaceTypes::TARMAC, 60, QorSurfaceTypes::GRAVEL),
                                           nullptr);
    ASSERT_NE(Held(m_pChart, "Suivant"), nullptr);

    // Mexico's stages are all gravel; the second surface is not even read.
    FlashRendererPtr pSecondLegend(new FlashRenderer());
    ASSERT_EQ(pSecondLegend->CreateFromFile(QorStageChart::kLegendFlash), 0);
    // The legend is set playing so that finding it stopped at the end can be put down to the call
    // under test.
    pSecondLegend->AutoPlay("idle");
    QorStageChart::FillSurfaceInformations(nullptr, m_pChart, SampleSpecial("MX_MEXICO", 0), pSecondLegend.Get());
    // A full share lands on the last step, 100 / 5 = 20.
    EXPECT_EQ(m_pChart->GetCurrentFrame(), 20);
    EXPECT_EQ(Played(m_pChart, "Base"), "gravel");
    EXPECT_EQ(Held(m_pChart, "Suivant"), nullptr);
    EXPECT_EQ(Text(Held(m_pChart, "Legende"), "TXT_Surface"), "100%");
    EXPECT_TRUE(pSecondLegend->IsStopped());
}

TEST_F(StageChartTest, ColumnChartCountsPercentsAndSwapsTheLegends)
{
    FlashRendererPtr pChart(new FlashRenderer());
    ASSERT_EQ(pChart->CreateFromFile("GUITEST:/column_chart.fls"), 0);
    FlashRendererPtr pFirst(new FlashRenderer()), pSecond(new FlashRenderer());
    ASSERT_EQ(pFirst->CreateFromFile(QorStageChart::kLegendFlash), 0);
    ASSERT_EQ(pSecond->CreateFromFile(QorStageChart::kLegendFlash), 0);

    QorStageChart::FillSurfaceInformations(pFirst.Get(), pChart.Get(), SampleSpecial("ES_ESPANA", 0), pSecond.Get());
    // The column has one frame per percent, counted from 0, so a share of 60 stands on frame 59
    // and the remaining 40 on frame 39.
    EXPECT_EQ(pChart->GetCurrentFrame(), 59);
    EXPECT_EQ(Played(pChart.Get(), "Clmn"), "tarmac");
    // The column's body plays the plain surface name, while the ovals have labels of their own
    // ending in _B and _T.
    EXPECT_EQ(Played(pChart.Get(), "Oval_B"), "tarmac_B");
    EXPECT_EQ(Played(pChart.Get(), "Oval_T"), "tarmac_T");
    // On this chart the dummy "column" takes the part that "Suivant" has on the segment chart.
    FlashRenderer* pElement = Held(pChart.Get(), "column");
    ASSERT_NE(pElement, nullptr);
    EXPECT_EQ(pElement->GetCurrentFrame(), 39);
    EXPECT_EQ(Played(pElement, "Oval_T"), "gravel_T");
    // the second legend tells of the main surface, the first of the second one
    EXPECT_EQ(TitleId(pSecond.Get(), "TXT_TXT_Surface_Titre"), QorMenuTextId("SURFACE_TYPE_TARMAC"));
    EXPECT_EQ(Text(pSecond.Get(), "TXT_Surface_Prct"), "60%");
    EXPECT_EQ(TitleId(pFirst.Get(), "TXT_TXT_Surface_Titre"), QorMenuTextId("SURFACE_TYPE_GRAVEL"));
    EXPECT_EQ(Text(pFirst.Get(), "TXT_Surface_Prct"), "40%");
    EXPECT_EQ(Held(pElement, "Legende"), nullptr) << "a column chart makes no legend of its own";

    // All one surface: the last frame, the place of the second surface empty.
    QorStageChart::FillSurfaceInformations(nullptr, pChart.Get(), SampleSpecial("DE_DEUTSCHLAND", 0), nullptr);
    EXPECT_EQ(pChart->GetCurrentFrame(), 99);
    EXPECT_EQ(Held(pChart.Get(), "column"), nullptr);
    EXPECT_EQ(Held(pChart.Get(), "Legende"), nullptr);
}

TEST_F(StageChartTest, InvalidSurfaceIsLoggedAndDrawsNothing)
{
    // A valid stage is drawn first to give a known picture, snow with ice, that the refused calls
    // must leave untouched.
    QorStageChart::FillSurfaceInformations(nullptr, m_pChart, Special(QorSurfaceTypes::SNOW, 80, QorSurfaceTypes::ICE),
                                           nullptr);
    const int iFrameBefore = m_pChart->GetCurrentFrame();

    struct Case {
        int eSurface, iRatio, eSurface2;
        const char* pMessage;
    };
    // The bad surface is the second one in the first and last cases and the main one in the other
    // two. 42 has no surface name to print, so its message says "out of range".
    const Case cases[] = {
        {QorSurfaceTypes::TARMAC, 80, QorSurfaceTypes::GRASS, "Invalid special surface type : GRASS"},
        {QorSurfaceTypes::DEEPSNOW, 100, QorSurfaceTypes::TARMAC, "Invalid special surface type : DEEPSNOW"},
        {QorSurfaceTypes::WATER, 50, QorSurfaceTypes::TARMAC, "Invalid special surface type : WATER"},
        {QorSurfaceTypes::TARMAC, 10, 42, "Invalid special surface type : out of range"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps a message logged for an earlier one from satisfying
        // this check.
        Core::LogCapture log;
        QorStageChart::FillSurfaceInformations(nullptr, m_pChart, Special(c.eSurface, c.iRatio, c.eSurface2), nullptr);
        EXPECT_TRUE(log.Contains(c.pMessage, Core::LOG_ERROR)) << c.pMessage;
        EXPECT_EQ(m_pChart->GetCurrentFrame(), iFrameBefore);
        // Two of the cases have tarmac, a valid surface, as the main one. The chart still showing
        // snow proves that both surfaces are checked before anything is drawn.
        EXPECT_EQ(Played(m_pChart, "Base"), "snow");
        EXPECT_EQ(Played(Held(m_pChart, "Suivant"), "Base"), "ice");
    }

    // The same grass is never read when the main surface covers the whole stage.
    Core::LogCapture log;
    QorStageChart::FillSurfaceInformations(nullptr, m_pChart, Special(QorSurfaceTypes::TARMAC, 100, QorSurfaceTypes::GRASS),
                                           nullptr);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
    // Frame 20 and tarmac differ from the snow picture left by the refused calls, so this call
    // really drew and did not merely stay quiet.
    EXPECT_EQ(m_pChart->GetCurrentFrame(), 20);
    EXPECT_EQ(Played(m_pChart, "Base"), "tarmac");
}

// No fixture is needed, as the frame is worked out from the chart kind and the share alone.
TEST(StageChartShares, FramesStayOnTheChartForSharesOutsideAWholeRoad)
{
    struct Case {
        bool bColumn;
        int iShare, iFrame;
    };
    // Shares are held to the chart's range: 140 gives the segment chart's last frame 20 and -5
    // gives 0. On the column a share of 0 stays on frame 0 instead of becoming -1, and 250 stops
    // at 99.
    const Case cases[] = {{false, 63, 12}, {false, 37, 7}, {false, 100, 20}, {false, 140, 20}, {false, -5, 0},
                          {true, 60, 59}, {true, 100, 99}, {true, 0, 0}, {true, 250, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(QorStageChart::GetShareFrame(c.bColumn, c.iShare), c.iFrame) << c.bColumn << " " << c.iShare;
}

} // namespace
