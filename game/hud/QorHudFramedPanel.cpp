#include "game/hud/QorHudFramedPanel.h"

#include "game/hud/QorHudNodeDesc.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;

namespace {

// One part of the frame: a skin element, its size, and the pivots it hangs on.
struct FramePart {
    const char* pSkin;
    HudCoords size;
    Pivot eAnchor;
    Pivot ePivot;
};

constexpr float kCorner = 8.f;    // HUD units
constexpr float kEdge = 8.f;      // HUD units thick
constexpr float kPanelInset = -16.f; // HUD units narrower than the parent
constexpr float kSpacing = 20.f;  // HUD units between stacked children

const FramePart kParts[] = {
    {"Fond_CoinTL", {kCorner, kCorner, 0.f, 0.f}, PIVOT_TOP_LEFT, PIVOT_BOTTOM_RIGHT},
    {"Fond_CoinTR", {kCorner, kCorner, 0.f, 0.f}, PIVOT_TOP_RIGHT, PIVOT_BOTTOM_LEFT},
    {"Fond_CoinBL", {kCorner, kCorner, 0.f, 0.f}, PIVOT_BOTTOM_LEFT, PIVOT_TOP_RIGHT},
    {"Fond_CoinBR", {kCorner, kCorner, 0.f, 0.f}, PIVOT_BOTTOM_RIGHT, PIVOT_TOP_LEFT},
    {"Fond_M", HC_HUDCOORDS_1, PIVOT_CENTER, PIVOT_CENTER},
    // the four edges: top, bottom, right, left
    {"Fond_M", {0.f, kEdge, 1.f, 0.f}, PIVOT_TOP, PIVOT_BOTTOM},
    {"Fond_M", {0.f, kEdge, 1.f, 0.f}, PIVOT_BOTTOM, PIVOT_TOP},
    {"Fond_M", {kEdge, 0.f, 0.f, 1.f}, PIVOT_RIGHT, PIVOT_LEFT},
    {"Fond_M", {kEdge, 0.f, 0.f, 1.f}, PIVOT_LEFT, PIVOT_RIGHT},
};

} // namespace

StrongPtr<HudStack> QorHudCreateFramedPanel(const char* pName)
{
    QorHudStackDesc desc;
    desc.sName = pName ? pName : "";
    desc.size = HudCoords(kPanelInset, 0.f, 1.f, 0.f);
    desc.eStackingPivot = PIVOT_TOP;
    desc.fSpacing = kSpacing;
    StrongPtr<HudStack> pStack(new HudStack());
    pStack->Create(desc);

    // The frame is a group the stack does not line up: it fills the stack's rectangle.
    StrongPtr<HudNode> pFrame(new HudNode());
    QorHudNodeDesc frameDesc;
    frameDesc.sName = "Frame";
    frameDesc.size = HC_HUDCOORDS_1;
    pFrame->Create(frameDesc);
    for (const FramePart& part : kParts) {
        HudPanel* pPanel = pFrame->AddSkin(nullptr, kQorFramedPanelSkinset, part.pSkin, HC_HUDCOORDS_0, part.eAnchor,
                                           part.ePivot);
        if (!pPanel)
            continue;
        pPanel->SetSize(part.size);
        pPanel->SetColor(kQorFramedPanelTint);
    }
    pStack->AddNode(pFrame.Get());
    return pStack;
}
