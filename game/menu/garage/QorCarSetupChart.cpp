#include "game/menu/garage/QorCarSetupChart.h"

#include <cmath>

#include "platform/core/Log.h"

using namespace Brenmor;
using Graphics::HudCoords;
using Graphics::HudPanel;
using Graphics::Pivot;

namespace {

constexpr float kPi = 3.14159265358979f;

// How each corner lays its pieces out (see the header for the geometry).
struct CornerLayout {
    Pivot eCorner;
    const char* pElement;
    float fPointRotation;  // radians
    Pivot eVerticalAnchor; // far end of the vertical edge
    Pivot eVerticalPivot;
    float fVerticalSign;   // the vertical line stops half a point short of its far end
    Pivot eHorizontalAnchor;
    Pivot eHorizontalPivot;
};

constexpr CornerLayout kLayouts[] = {
    {5, "CoinTL", -kPi / 2.f, 9, 8, -1.f, 6, 2},
    {6, "CoinTR", -kPi / 2.f, 10, 8, -1.f, 5, 1},
    {9, "CoinBL", kPi / 2.f, 5, 4, 1.f, 10, 2},
    {10, "CoinBR", kPi / 2.f, 6, 4, 1.f, 9, 1},
};

const CornerLayout* FindLayout(Pivot eCorner)
{
    for (const CornerLayout& layout : kLayouts) {
        if (layout.eCorner == eCorner)
            return &layout;
    }
    return nullptr;
}

} // namespace

QorCarSetupChart::~QorCarSetupChart()
{
    m_pHorizontalLine = nullptr;
    m_pCornerPiece = nullptr;
    m_pVerticalLine = nullptr;
    m_pPoint = nullptr;
}

HudCoords QorCarSetupChart::PivotToHudCoords(Pivot ePivot)
{
    switch (ePivot) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 10:
        break;
    default:
        return Graphics::HC_HUDCOORDS_0;
    }
    const float fx = (ePivot & Graphics::PIVOT_LEFT) ? 0.f : (ePivot & Graphics::PIVOT_RIGHT) ? 1.f : 0.5f;
    const float fy = (ePivot & Graphics::PIVOT_TOP) ? 0.f : (ePivot & Graphics::PIVOT_BOTTOM) ? 1.f : 0.5f;
    return HudCoords(0.f, 0.f, fx, fy);
}

int QorCarSetupChart::Create(const Graphics::HudNode::Desc& desc)
{
    if (const int iStatus = HudNode::Create(desc))
        return iStatus;
    if (const auto* pChart = dynamic_cast<const QorCarSetupChartDesc*>(&desc)) {
        m_eCorner = pChart->eCorner;
        m_fFactor = pChart->fFactor;
    }

    m_pPoint = AddSkin("", kSkinset, "Point", Graphics::HC_HUDCOORDS_0, 5, 5);
    if (!m_pPoint) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorCarSetupChart::Create", "No tail point in %s", kSkinset);
        return 0x10000;
    }
    const float p = m_pPoint->GetResourceSize().x * 0.5f; // half the point's width

    const CornerLayout* pLayout = FindLayout(m_eCorner);
    if (!pLayout) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorCarSetupChart::Create", "Tail corner %d is not a corner", m_eCorner);
        return 0x10000;
    }
    m_pCornerPiece = AddSkin("", kSkinset, pLayout->pElement, Graphics::HC_HUDCOORDS_0, 5, 5);
    m_pVerticalLine = AddSkin("", kSkinset, "TraitV", Graphics::HC_HUDCOORDS_0, 5, 5);
    m_pHorizontalLine = AddSkin("", kSkinset, "TraitH", Graphics::HC_HUDCOORDS_0, 5, 5);
    if (!m_pCornerPiece || !m_pVerticalLine || !m_pHorizontalLine) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorCarSetupChart::Create", "Tail pieces missing in %s", kSkinset);
        return 0x10000;
    }

    m_pPoint->SetRotation(pLayout->fPointRotation);
    m_pVerticalLine->SetPivots(pLayout->eVerticalAnchor, pLayout->eVerticalPivot);
    m_pVerticalLine->SetPosition(HudCoords(0.f, pLayout->fVerticalSign * p, 0.f, 0.f));
    m_pHorizontalLine->SetPivots(pLayout->eHorizontalAnchor, pLayout->eHorizontalPivot);
    // the point sits centred on the far end of the vertical edge, the corner piece on the corner
    m_pPoint->SetPivots(pLayout->eVerticalAnchor, Graphics::PIVOT_CENTER);
    m_pCornerPiece->SetPivots(m_eCorner, m_eCorner);

    // The corner piece moves outward by half a line thickness so that its arms meet the
    // lines, which are centred on the node's edges.
    const float t = m_pHorizontalLine->GetResourceSize().y;
    const HudCoords fractions = PivotToHudCoords(m_eCorner);
    const float fx = fractions.vFraction.x, fy = fractions.vFraction.y;
    m_pCornerPiece->SetPosition(HudCoords((fx - 0.5f) * t, (fy - 0.5f) * t, 0.f, 0.f));
    m_fCornerHeight = m_pCornerPiece->GetResourceSize().y;
    const float c = m_fCornerHeight;
    // A zero absolute component leaves the line at its image's thickness.
    m_pVerticalLine->SetSize(HudCoords(0.f, std::fabs((fy - 0.5f) * t) - (c + p), 0.f, 1.f));
    m_pHorizontalLine->SetSize(HudCoords(std::fabs((fx - 0.5f) * t) - c, 0.f, 1.f, 0.f));

    for (HudPanel* pPiece : {m_pPoint.Get(), m_pVerticalLine.Get(), m_pCornerPiece.Get(), m_pHorizontalLine.Get()}) {
        pPiece->SetBlendMode(kBlendMode);
        pPiece->SetColor(Math::Color(1.f, 1.f, 1.f, 0.5f)); // white at half opacity
    }
    m_fUnused = 0.f;
    return 0;
}
