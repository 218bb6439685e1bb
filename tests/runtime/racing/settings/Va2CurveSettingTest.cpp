/*
 * Checks a tunable curve from two sides: the settings it publishes in the setting manager, and the
 * quads, lines and texts that drawing it records. The first two tests configure the curve, declare
 * its settings, attach it as a listener, then change settings by id and expect the curve to
 * follow. The last draws without declaring anything.
 */
#include "runtime/racing/settings/Va2CurveSetting.h"

#include <gtest/gtest.h>

#include "platform/render/RenderUtils.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

namespace RenderUtils = Brenmor::Graphics::RenderUtils;

// Create fails while a manager exists, so each test must destroy its own.
class CurveSettingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Va2SettingMgr::Create(), 0); }
    void TearDown() override { Va2SettingMgr::Destroy(); }
};

TEST_F(CurveSettingTest, DeclaresItsLookAsSettingsAndReadsThemBack)
{
    Va2CurveSetting curve;
    curve.Init("Torque", "Car.Va2VehicleSDK");
    EXPECT_EQ(curve.GetPath(), "Car.Va2VehicleSDK.Torque.Curve");
    EXPECT_TRUE(curve.IsPropagateLastPoint());
    // Ranges bound the settings and the display values become their defaults, so XMax starts at
    // 7000 with a maximum of 8000.
    curve.SetRanges(0.f, 8000.f, 100.f, 0.f, 500.f, 10.f);
    curve.SetDisplay(0.4f, 0.9f, 0.8f, 0.f, 0.f, 7000.f, 400.f);
    curve.DeclareSettings();
    curve.AddListeners();

    Va2SettingMgr& mgr = *Va2SettingMgr::GetInstance();
    const uint32_t uXMax = mgr.GetID("Car.Va2VehicleSDK.Torque.Curve.Axes.XMax");
    EXPECT_FLOAT_EQ(mgr.GetFloat(uXMax), 7000.f);
    EXPECT_FLOAT_EQ(mgr.FindSetting(uXMax)->GetMax(), 8000.f);

    mgr.SetInt(mgr.GetID("Car.Va2VehicleSDK.Torque.Curve.Auto Adjust"), 1);
    EXPECT_TRUE(curve.IsAutoAdjust());
    EXPECT_EQ(curve.GetTextColor(), Brenmor::Graphics::O_RED);
    mgr.SetInt(mgr.GetID("Car.Va2VehicleSDK.Torque.Curve.Draw Curve"), 1);
    EXPECT_TRUE(curve.IsDrawCurve());
    // The curve dies before TearDown destroys the manager, which must not keep a pointer to it.
    mgr.RemoveListener(&curve);
}

TEST_F(CurveSettingTest, OnePointWithAutoAdjustDrawsWithoutDividingByZero)
{
    Va2CurveSetting curve;
    curve.Init("Grip", "W");
    curve.DeclareSettings();
    curve.AddListeners();
    Va2SettingMgr& mgr = *Va2SettingMgr::GetInstance();
    mgr.SetInt(mgr.GetID("W.Grip.Curve.Auto Adjust"), 1);

    RenderUtils::ClearFrame();
    curve.AddPoint(0.3f, 0.7f);
    curve.Draw();
    // Auto adjust fits the axis to the data, so one point leaves a zero-width range at 0.3.
    EXPECT_EQ(curve.GetXMin(), curve.GetXMax());
    const auto mapped = curve.MapPoint({0.3f, 0.7f});
    EXPECT_TRUE(std::isfinite(mapped.x) && std::isfinite(mapped.y));
    EXPECT_EQ(RenderUtils::GetQuads().size(), 1u);
    EXPECT_EQ(RenderUtils::GetLines().size(), 2u); // the two axes; one point draws no curve
    ASSERT_EQ(RenderUtils::GetTexts().size(), 2u);
    EXPECT_EQ(RenderUtils::GetTexts()[0].sText, "(0.30 ; 0.30) - Grip");
    mgr.RemoveListener(&curve);
}

TEST_F(CurveSettingTest, CurveLinesAndPropagatedLastPoint)
{
    Va2CurveSetting curve;
    curve.Init("Gears", "Car");
    curve.SetDisplay(0.5f, 1.f, 1.f, 0.f, 0.f, 1.f, 1.f);
    RenderUtils::ClearFrame();
    curve.AddPoint(0.f, 0.f);
    curve.AddPoint(0.5f, 1.f);
    curve.AddPoint(1.f, 0.5f);
    curve.Draw();
    // Two axis lines, two segments, one propagation line to the right edge.
    ASSERT_EQ(RenderUtils::GetLines().size(), 5u);
    // The last point is already at XMax, so this line starts and ends at x 1 yet still counts.
    const auto& last = RenderUtils::GetLines().back();
    EXPECT_FLOAT_EQ(last.from.x, 1.f);
    EXPECT_FLOAT_EQ(last.from.y, 0.75f);
    EXPECT_FLOAT_EQ(last.to.x, 1.f);
    EXPECT_EQ(last.colorFrom, Brenmor::Graphics::O_RED); // curve colour index 2
}
