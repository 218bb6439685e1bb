// The repair screen's HUD: each part's gauge in its list row, the gauge and description on
// the selection highlight, the timeline's blocks, the total and the penalty.
#include "game/career/QorRepairSubMenu.h"

#include "game/hud/QorHudFramedPanel.h"
#include "game/hud/QorHudNodeDesc.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <string>

using namespace Brenmor;
using namespace Brenmor::Graphics;

namespace {

constexpr const char* kTotalBackgroundSkinset = "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK";
constexpr float kTotalMargin = 10.f;       // HUD units between the total's pieces
constexpr float kTotalHeight = 38.f;       // HUD units, the title background's height
constexpr float kTotalFontSize = 30.f;     // HUD units
constexpr float kDescriptionWidth = 400.f; // HUD units
constexpr float kDescriptionFontSize = 24.f;
constexpr HudBlendMode kAdditiveBlend = 2;
// UpdatePenalty recognises the group of background pieces by this name and keeps it while it
// unlinks everything else in the total's stack, so no other child of that stack may carry it.
constexpr const char* kBackground = "Background";
// Indexed by level + 1, so that level -1 plays "Etape0" and level 2 plays "Etape3".
constexpr const char* kSteps[] = {"Etape0", "Etape1", "Etape2", "Etape3"}; // levels -1 .. 2

// Without a locale manager the text is empty, so callers can use the result unchecked.
WString Text(int iId)
{
    Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetString16(iId) : WString();
}

// Appends a bar to a gauge: it spans that fraction of the gauge's length after the bars
// already in it, over the gauge's whole height.
void AppendSpan(HudStack& stack, HudNode& bar, float fFraction)
{
    // Only the last child decides where the new bar starts, so a gauge has to be emptied before it
    // is rebuilt and its bars added from left to right. With damage 0.4 of which a repair leaves
    // 0.1, the state bar spans 0 to 0.6, the repair bar starts at 0.6 with length 0.3, and the
    // last 0.1 stays bare.
    float fFrom = 0.f;
    if (!stack.GetChildren().empty()) {
        const HudNode& last = *stack.GetChildren().back();
        fFrom = last.GetPosition().vFraction.x + last.GetSize().vFraction.x;
    }
    bar.SetPosition(HudCoords(0.f, 0.f, fFrom, 0.f));
    // A negative fraction becomes a bar of no length, so the next one starts at the same place.
    bar.SetSize(HudCoords(0.f, 0.f, std::max(0.f, fFraction), 1.f));
    stack.AddNode(&bar);
}

// The stack takes the full size of whatever node it is put in. Null when its creation fails, which
// callers have to check.
StrongPtr<HudStack> MakeStack(const char* pName)
{
    QorHudStackDesc desc;
    desc.sName = pName;
    desc.size = HC_HUDCOORDS_1;
    StrongPtr<HudStack> pStack(new HudStack());
    return pStack->Create(desc) == HUD_STATUS_OK ? pStack : nullptr;
}

// Null when the skinset does not load or lacks the icon. The skin is looked up before the panel is
// made, so a panel that is returned has its picture.
StrongPtr<HudPanel> MakeIcon(const char* pSkin)
{
    SkinsetPtr pSkinset;
    if (GetSkinsetManager()->Load(RepairData::kIconSkinset, pSkinset) != 0)
        return nullptr;
    const SkinDefinition* pDefinition = pSkinset->Get()->FindSkin(pSkin);
    if (!pDefinition) {
        QMU_LOG(Core::LOG_ERROR, 0, "Repair screen: %s has no icon '%s'", RepairData::kIconSkinset, pSkin);
        return nullptr;
    }
    StrongPtr<HudPanel> pIcon(new HudPanel());
    HudPanel::Desc desc;
    desc.sName = pSkin;
    desc.size = HudCoords(RepairData::kIconSize, RepairData::kIconSize, 0.f, 0.f);
    desc.eAnchor = PIVOT_LEFT;
    desc.ePivot = PIVOT_LEFT;
    pIcon->Create(desc);
    pIcon->SetSkin(pSkinset, *pDefinition);
    return pIcon;
}

// Anchor and pivot are the same point, so a label made with PIVOT_LEFT hangs by its left edge on
// its parent's left edge.
StrongPtr<HudTextLabel> MakeLabel(const char* pName, float fSize, Pivot ePivot)
{
    StrongPtr<HudTextLabel> pLabel(new HudTextLabel());
    HudTextLabel::Desc desc;
    desc.sName = pName;
    desc.sFontPath = QorRepairSubMenu::kFont;
    desc.fFontSize = fSize;
    desc.eAnchor = ePivot;
    desc.ePivot = ePivot;
    pLabel->Create(desc);
    return pLabel;
}

} // namespace

bool QorRepairSubMenu::CanShowEntries() const
{
    if (!m_pRoot)
        return true; // not created: nothing is shown yet
    for (int i = 0; i < kPartCount; ++i) {
        // The cell of part i is i + 1, here as in AttachEntryNodes; the two must keep the same
        // offset or the check would pass for other cells than the ones that get the gauges.
        const HudNode* pCell = GetCell(i + 1);
        if (!pCell || !pCell->GetChild(kGaugeNode)) {
            QMU_LOG(Core::LOG_ERROR, 0, "Repair screen: list cell %d has no '%s' for the gauge of part %d", i + 1,
                    kGaugeNode, i);
            return false;
        }
    }
    return true;
}

// Entries without a gauge and missing cells are skipped silently; CanShowEntries is the place
// where a missing gauge node is reported.
void QorRepairSubMenu::AttachEntryNodes()
{
    if (!m_pRoot)
        return;
    for (size_t i = 0; i < m_aEntries.size(); ++i)
        if (HudNode* pCell = GetCell(static_cast<int>(i) + 1); pCell && m_aEntries[i].m_pGaugeStack)
            pCell->AddSubNode(kGaugeNode, m_aEntries[i].m_pGaugeStack.Get());
}

// Static and given its list, so it works on any set of entries, not just the one in m_aEntries. It
// changes the HUD tree alone: the entries keep their pointers to the unlinked nodes.
void QorRepairSubMenu::DetachEntryNodes(const std::vector<RepairData>& aEntries)
{
    for (const RepairData& entry : aEntries) {
        if (entry.m_pGaugeStack)
            entry.m_pGaugeStack->Unlink();
        if (entry.m_pSegment)
            entry.m_pSegment->Unlink();
    }
}

// Makes the pieces that UpdateSelectionGauge fills later and hangs the empty gauge on the list's
// selection highlight, so m_pSelectionNode has to exist by now. A failed load returns its own
// status, a missing piece or gauge place kFailure.
int QorRepairSubMenu::CreateSelectionGauge()
{
    EffectPtr pEffect;
    if (const int iStatus = GetEffectManager()->Load(kGlowEffect, pEffect)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Repair screen: the glow effect %s does not load", kGlowEffect);
        return iStatus;
    }
    TexturePtr pWhite;
    if (const int iStatus = GetTextureManager()->Load(RepairData::kWhiteTexture, pWhite))
        return iStatus;
    m_pGlowMaterial = new Material();
    m_pGlowMaterial->SetName(kGlowMaterial);
    // The material refers to its effect by the name stored in the loaded effect, not by the file
    // path, hence the load above.
    m_pGlowMaterial->SetEffectName(StringId(pEffect->Get()->m_sName.c_str()));
    m_pGlowMaterial->AddTextureSlot(StringId("DiffuseMap"), RepairData::kWhiteTexture);
    m_pGlowMaterial->SetTexture(StringId("DiffuseMap"), RepairData::kWhiteTexture, pWhite);
    m_pGlowMaterial->GetDefinition().AddVector(StringId("g_vGlowColor"), Math::Vector4(1.f, 1.f, 1.f, 1.f));

    m_pSelectionStateBar = CreateTexture(RepairData::kWhiteTexture, HC_HUDCOORDS_0, PIVOT_TOP_LEFT, PIVOT_TOP_LEFT);
    m_pGlowPanel = new HudPanel();
    HudPanel::Desc glowDesc;
    glowDesc.sName = "Glow";
    m_pGlowPanel->Create(glowDesc);
    // the panel draws the material's texture; the glow colour is the material's
    m_pGlowPanel->SetTexture(pWhite);
    m_pSelectionGauge = MakeStack("RepairGauge");
    if (!m_pSelectionStateBar || !m_pSelectionGauge)
        return kFailure;
    m_pSelectionStateBar->SetName("StateBar");
    if (!m_pSelectionNode || m_pSelectionNode->AddSubNode(kGaugeNode, m_pSelectionGauge.Get()) != 0) {
        QMU_LOG(Core::LOG_ERROR, 0, "Repair screen: the list's selection has no '%s' for the gauge", kGaugeNode);
        return kFailure;
    }
    return 0;
}

// Needs m_pTimeline loaded, because the finished stack is hung under its "Total" node. The label
// is made here but joins the stack only in UpdatePenalty, together with the icon that suits the
// total.
int QorRepairSubMenu::CreateTotal()
{
    m_pTotalLabel = MakeLabel("TotalTimeText", kTotalFontSize, PIVOT_LEFT);
    m_pWarningIcon = MakeIcon("Icone_Attention");
    m_pRepairIcon = MakeIcon("Icone_Reparation");
    m_pTotalStack = HudStack::BuildHorizontalBackgroundStack("TotalTimeStack", kTotalBackgroundSkinset, "Titre_G",
                                                             "Titre_C", "Titre_D", Math::Color(1.f, 1.f, 1.f, 1.f),
                                                             kTotalMargin, kTotalHeight);
    if (!m_pWarningIcon || !m_pRepairIcon || !m_pTotalStack)
        return kFailure;
    // The ends and middle make one background behind the icon and the text, kept when the
    // content changes.
    StrongPtr<HudNode> pBackground(new HudNode());
    QorHudNodeDesc desc;
    desc.sName = kBackground;
    desc.size = HC_HUDCOORDS_1;
    pBackground->Create(desc);
    static const std::pair<const char*, const char*> kPieces[] = {
        {"Titre_G", "BackgroundLeft"}, {"Titre_C", "BackgroundMiddle"}, {"Titre_D", "BackgroundRight"}};
    // The built stack names its pieces after their skins. Each is renamed and moved into the
    // group, and the paths used for the blend mode below rely on the new names.
    for (const auto& piece : kPieces)
        if (HudNode* pPiece = m_pTotalStack->GetDirectChild(piece.first)) {
            pPiece->SetName(piece.second);
            pBackground->AddNode(pPiece);
        }
    m_pTotalStack->AddNode(pBackground.Get());
    for (const char* pPath : {"Background", "Background.BackgroundLeft", "Background.BackgroundRight"})
        if (HudNode* pNode = m_pTotalStack->GetChild(pPath))
            pNode->SetBlendMode(kAdditiveBlend);
    m_pTotalStack->SetPosition(HudCoords(15.f, 0.f, 0.f, 0.f));
    if (const int iStatus = m_pTimeline->AddSubNode("Total", m_pTotalStack.Get())) {
        QMU_LOG(Core::LOG_ERROR, 0, "The repair timeline %s has no 'Total'", kTimelineScene);
        return iStatus;
    }
    return 0;
}

// The panel becomes a child of the selection highlight and so moves with it from row to row. Only
// its width is fixed here.
int QorRepairSubMenu::CreateDescription()
{
    m_pDescriptionPanel = QorHudCreateFramedPanel("RepairDescPanel");
    m_pDescriptionPanel->SetSize(HudCoords(kDescriptionWidth, 0.f, 0.f, 0.f));
    m_pDescriptionPanel->SetPosition(HudCoords(10.f, 10.f, 0.f, 0.f));
    m_pDescription = MakeLabel("RepairDesc", kDescriptionFontSize, PIVOT_TOP_LEFT);
    m_pDescription->SetSingleLine(false); // descriptions run over several lines
    m_pDescriptionPanel->AddNode(m_pDescription.Get());
    if (!m_pSelectionNode)
        return kFailure;
    m_pSelectionNode->AddNode(m_pDescriptionPanel.Get());
    return 0;
}

// Rebuilds everything that depends on levels, damages or the selection from scratch, so it can be
// called after any change and as often as needed. The bars and blocks are kept by the entries and
// reused: emptying a stack takes them out, and AppendSpan puts back those that apply.
void QorRepairSubMenu::UpdatePenalty()
{
    if (m_pTimelineStack)
        m_pTimelineStack->RemoveAllChildren();
    if (m_pSelectionGauge)
        m_pSelectionGauge->RemoveAllChildren();
    m_fTotalTime = 0.f;
    // Has to follow the emptying of the selection gauge above, as it only appends bars.
    UpdateSelectionGauge();
    for (int i = 0; i < static_cast<int>(m_aEntries.size()); ++i) {
        RepairData& entry = m_aEntries[static_cast<size_t>(i)];
        const float fDamage = GetDamage(i);
        const int iLevel = entry.m_iLevel;
        if (entry.m_pGaugeStack && entry.m_pStateBar && entry.m_pRepairBar) {
            entry.m_pGaugeStack->RemoveAllChildren();
            AppendSpan(*entry.m_pGaugeStack, *entry.m_pStateBar, 1.f - fDamage);
            if (iLevel != RepairData::kLevelNone)
                AppendSpan(*entry.m_pGaugeStack, *entry.m_pRepairBar,
                           fDamage - RepairData::GetDamageLeft(fDamage, iLevel));
        }
        // An unrepaired part takes no time and gets no block, but its gauge has already been
        // rebuilt above and still shows its damage.
        if (iLevel == RepairData::kLevelNone)
            continue;
        const float fTime = GetRepairTime(i, iLevel);
        if (entry.m_pSegment && m_pTimelineStack) {
            entry.m_pSegment->SetColor(kSegmentColor);
            // The timeline's full length stands for the 60 minutes of the service, not the 45 free
            // ones: a 15-minute repair fills a quarter, and a 30-minute one after it runs from
            // 0.25 to 0.75.
            AppendSpan(*m_pTimelineStack, *entry.m_pSegment, fTime / kServiceMinutes);
        }
        m_fTotalTime += fTime;
    }

    // Started minutes count in full: a total of 47.5 gives 3 minutes of overtime, a penalty of 30
    // s shown as "0'30", while the label below cuts the total to whole minutes and shows 47/45.
    const int iOvertime = GetOvertimeMinutes(m_fTotalTime);
    m_bOvertimeShown = iOvertime > 0;
    m_sShownPenalty = FormatPenalty(kPenaltyPerMinute * iOvertime);
    m_sShownTotal = WSprintf(u"%ls %d/%d'", Text(kTextDuration).c_str(), static_cast<int>(m_fTotalTime),
                             static_cast<int>(kFreeMinutes));
    // The scene's time is the number of overtime minutes, so 3 started minutes move it to time 3
    // and a service within the free time moves it back to 0.
    if (m_pTimeline)
        if (auto* pPenalties = dynamic_cast<FlashRenderer*>(m_pTimeline->GetChild("Penalites")))
            pPenalties->SmoothGotoTime(static_cast<float>(iOvertime));
    if (m_pTotalStack) {
        // Works on a copy of the child list, since unlinking changes the stack's own list during
        // the loop.
        std::vector<HudNodePtr> content = m_pTotalStack->GetChildren();
        for (const HudNodePtr& pChild : content)
            if (pChild->GetName() != kBackground)
                pChild->Unlink();
        if (HudPanel* pIcon = m_bOvertimeShown ? m_pWarningIcon.Get() : m_pRepairIcon.Get())
            m_pTotalStack->AddNode(pIcon);
        m_pTotalStack->SetColor(m_bOvertimeShown ? kOvertimeColor : kTotalColor);
    }
    if (m_pPenaltyLabel)
        m_pPenaltyLabel->SetText(Core::Utf8ToWide(m_sShownPenalty));
    // Comes after the loop, which paints the block of every chosen repair grey. The selected
    // part's block is unlinked when it has no repair, and colouring it then shows nothing.
    if (IsPart(m_iSelected))
        if (HudPanel* pSegment = m_aEntries[static_cast<size_t>(m_iSelected)].m_pSegment.Get())
            pSegment->SetColor(kSelectedSegmentColor);
    if (m_pTotalLabel) {
        m_pTotalLabel->SetText(m_sShownTotal);
        if (m_pTotalStack) {
            // The label was unlinked with the old icon and goes back in after the new one, which
            // keeps the order background, icon, text. The layout runs last, once the text and both
            // pieces are in place.
            m_pTotalStack->AddNode(m_pTotalLabel.Get());
            m_pTotalStack->Layout();
        }
    }
}

// Draws the same two spans as the selected part's row gauge, but in the falloff colour of the
// damage left after the repair, so the colour changes with the level. With no valid selection the
// gauge stays empty.
void QorRepairSubMenu::UpdateSelectionGauge()
{
    if (!m_pSelectionGauge || !m_pSelectionStateBar || !m_pGlowPanel || !IsPart(m_iSelected))
        return;
    const float fDamage = GetDamage(m_iSelected);
    const int iLevel = GetRepairLevel(m_iSelected);
    const float fLeft = RepairData::GetDamageLeft(fDamage, iLevel);
    const Math::Color falloff = RepairData::GetFalloffColor(fLeft);
    m_pSelectionStateBar->SetColor(falloff);
    m_pGlowPanel->SetColor(falloff);
    AppendSpan(*m_pSelectionGauge, *m_pSelectionStateBar, 1.f - fDamage);
    if (iLevel != RepairData::kLevelNone)
        AppendSpan(*m_pSelectionGauge, *m_pGlowPanel, fDamage - fLeft);
}

void QorRepairSubMenu::UpdateSelectionSteps()
{
    FlashRenderer* pSelection = m_pSelectionNode.Get();
    if (!pSelection || !IsPart(m_iSelected))
        return;
    const int iLevel = GetRepairLevel(m_iSelected);
    FlashRenderer* pBar = pSelection->GetSymbol("Contenu.Jauge_Reparation.Barre");
    FlashRenderer* pArrows = pSelection->GetSymbol("Contenu.Jauge_Reparation.Fleches");
    // Both conditions matter: levels outlast an opening, so an intact part may still have a repair
    // chosen. It then goes on to the normal steps below.
    if (GetDamage(m_iSelected) <= 0.f && iLevel == RepairData::kLevelNone) {
        // nothing to repair: no arrows to step with
        if (pBar)
            pBar->AutoPlay(kSteps[0]);
        if (pArrows)
            pArrows->Stop();
        return;
    }
    const char* pStep = kSteps[iLevel + 1];
    if (pBar)
        pBar->SmoothGoto(pStep);
    if (pArrows)
        pArrows->SmoothGoto(pStep);
}

// bPrevious picks which of the cell's two content trees, "ContenuP" or "Contenu", is filled; every
// path below is built on that prefix.
void QorRepairSubMenu::FillItem(HudNode* pCell, int iIndex, bool bPrevious)
{
    if (!pCell)
        return;
    // The index must be valid in both m_aLines and m_aEntries, as both are read below without
    // another check.
    if (!ShowCell(pCell, iIndex >= 0 && iIndex < GetItemCount() && IsPart(iIndex)))
        return;
    const bool bSelected = pCell == GetSelectionNode();
    const std::string sContent = bPrevious ? "ContenuP" : "Contenu";
    if (HudNode* pPiece = pCell->GetChild((sContent + ".Piece").c_str())) {
        // Cells are filled again and again, and without this each refill would add another icon
        // over the last.
        pPiece->RemoveAllChildren();
        // The part type's name is also the name of its icon in the skinset.
        const char* pPart = m_aEntries[static_cast<size_t>(iIndex)].m_RepairType.GetName();
        if (HudPanel* pIcon = pPiece->AddSkin(nullptr, RepairData::kIconSkinset, pPart ? pPart : "", HC_HUDCOORDS_0,
                                              PIVOT_TOP_LEFT, PIVOT_TOP_LEFT))
            pIcon->SetSize(HC_HUDCOORDS_1);
    }
    pCell->FillSublabel((sContent + ".TXT_Reparation").c_str(), m_aLines[static_cast<size_t>(iIndex)].sTitle.c_str());
    pCell->SubAutoplay(sContent.c_str(), bSelected ? "reparation2_selection" : "reparation2");
    pCell->SubAutoplay((sContent + ".Jauge_Reparation").c_str(), bSelected ? "selection" : "idle");
    const int iLevel = GetRepairLevel(iIndex);
    // An intact part's row shows the first step whatever its level.
    const char* pStep = GetDamage(iIndex) > 0.f ? kSteps[iLevel + 1] : kSteps[0];
    pCell->SubAutoplay((sContent + ".Jauge_Reparation.Barre").c_str(), pStep);
    pCell->SubAutoplay((sContent + ".Jauge_Reparation.Fleches").c_str(), pStep);
}
