#pragma once
// The tail that joins a garage part bubble to its part on the blueprint car: a thin L-shaped
// line that leaves the bubble horizontally, turns through a rounded corner and runs
// vertically to a small point on the part. The node's rectangle spans from the bubble to the
// part; its corner says where the line turns. Once created it does nothing more: the garage
// makes new tails each time its bubbles are rebuilt.
//
// The corner's horizontal edge holds the free end (at the bubble), the other end of its
// vertical edge the point (at the part): corners 5 and 6 end on the top edge, 9 and 10 on
// the bottom one; 5 and 9 put the point on the left edge, 6 and 10 on the right one.
#include "game/hud/QorHudNodeDesc.h"
#include "platform/gui/HudWidgets.h"

struct QorCarSetupChartDesc : QorHudNodeDesc {
    Brenmor::Graphics::Pivot eCorner = Brenmor::Graphics::PIVOT_TOP_LEFT; // 5, 6, 9 or 10 only
    float fFactor = 1.f; // kept by the node, unused
};

class QorCarSetupChart : public Brenmor::Graphics::HudNode {
public:
    static constexpr const char* kSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/CARSETUP.PSK";
    static constexpr int kBlendMode = 7; // the engine's additive-like blend the tails are drawn with

    QorCarSetupChart() = default;
    ~QorCarSetupChart() override;
    size_t SizeOf() const override { return sizeof(QorCarSetupChart); }

    // Builds the point, the corner piece and the two lines from the skin set. 0; the engine
    // node's status when it fails (nothing added); 0x10000 for a corner other than 5, 6, 9,
    // 10 (the point is then already added) or a piece the skin set lacks.
    int Create(const Brenmor::Graphics::HudNode::Desc& desc) override;

    // A pivot as HUD coordinates: no absolute part, its fractions (x 0 left, 1 right, 0.5
    // otherwise; y 0 top, 1 bottom, 0.5 otherwise) as relative part. Pivots other than 0,
    // 1, 2, 4, 5, 6, 8, 9, 10 give (0, 0).
    static Brenmor::Graphics::HudCoords PivotToHudCoords(Brenmor::Graphics::Pivot ePivot);

    Brenmor::Graphics::Pivot GetCorner() const { return m_eCorner; }
    Brenmor::Graphics::HudPanel* GetPoint() const { return m_pPoint.Get(); }
    Brenmor::Graphics::HudPanel* GetVerticalLine() const { return m_pVerticalLine.Get(); }
    Brenmor::Graphics::HudPanel* GetCornerPiece() const { return m_pCornerPiece.Get(); }
    Brenmor::Graphics::HudPanel* GetHorizontalLine() const { return m_pHorizontalLine.Get(); }
    float GetFactor() const { return m_fFactor; }
    float GetCornerHeight() const { return m_fCornerHeight; }

private:
    Brenmor::Graphics::Pivot m_eCorner = Brenmor::Graphics::PIVOT_TOP_LEFT;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pPoint;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pVerticalLine;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pCornerPiece;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pHorizontalLine;
    float m_fFactor = 1.f;
    float m_fUnused = 0.f;
    float m_fCornerHeight = 0.f; // HUD units, height of the corner piece's image
};
