#pragma once
// The surface chart of a special stage: what the road is made of, one or two surfaces and
// the share of each, drawn into a chart clip that the caller owns, with a legend per
// surface. The race selection, the hot seat, the pause screen, the standings and the
// lobby all show it; it keeps no state.
//
// A chart comes in two kinds, told apart by the chart clip itself: a column chart (its
// label "idle_end" sits at frame 99: one frame per percent) and a segment chart (one frame
// per five percent). The names of the parts to play differ between the kinds (see Kind).
namespace Brenmor::Graphics {
class FlashRenderer;
class HudNode;
} // namespace Brenmor::Graphics
struct SpecialData;

class QorStageChart {
public:
    static constexpr const char* kColumnElementFlash = "DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_CHART.FLS";
    static constexpr const char* kSegmentElementFlash = "DATA:/GUI_QOR5/FLASH/PARTAGES/ELEMENT_SURFACE.FLS";
    static constexpr const char* kLegendFlash = "DATA:/GUI_QOR5/FLASH/PARTAGES/ELEMENT_SURFACE_LEGENDE.FLS";
    // The frame of "idle_end" in a column chart.
    static constexpr int kColumnEndFrame = 99;

    // Draws the special's surfaces into the chart. The legends are the caller's clips or
    // null; a segment chart without a legend makes its own in its "Legende" dummies, a
    // column chart without one shows none. On a column chart the second legend serves the
    // main surface and the first the second surface; on a segment chart the reverse. An
    // invalid surface (grass, deep snow, water, or out of the enumeration) is logged and
    // nothing is drawn; a second surface is only read when the main share is below 100.
    static void FillSurfaceInformations(Brenmor::Graphics::FlashRenderer* pFirstLegend,
                                        Brenmor::Graphics::FlashRenderer* pChart, const SpecialData& special,
                                        Brenmor::Graphics::FlashRenderer* pSecondLegend);

    // The label a surface (QorSurfaceTypes value) is drawn with: "tarmac", "gravel" (wet
    // gravel too), "mud", "sand", "snow", "ice"; null for a surface a chart cannot show.
    static const char* GetSurfaceLabel(int eSurface);
    // The chart frame of a share (percent): p - 1 on a column chart, p / 5 on a segment
    // chart; shares are held within 0 to 100 and frames are never negative.
    static int GetShareFrame(bool bColumn, int iShare);
};
