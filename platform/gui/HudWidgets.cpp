/*
 * Implements the HUD's concrete nodes: textured or skinned panels, text labels, stacks and item
 * lists. Each Create first passes the common values to HudNode, then casts the description to its
 * own type, so a plain node description still works and leaves the extra values alone. Sizes come
 * from textures, skins or a text estimate and not from drawn output. Derived results are not
 * refreshed by themselves: HudStack::Layout must run after children or spacing change, and
 * HudMetaLabel::ForceUpdate after the text changes.
 */
#include "platform/gui/HudWidgets.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/gui/GuiText.h"
#include "platform/locale/LocaleManager.h"

namespace Brenmor::Graphics {

// ---- HudPanel

int HudPanel::Create(const HudNode::Desc& desc)
{
    HudNode::Create(desc);
    if (const auto* pDesc = dynamic_cast<const Desc*>(&desc); pDesc && !pDesc->sTexturePath.empty()) {
        m_sTexturePath = pDesc->sTexturePath;
        // An error status alone is not a failure: if the load still supplied a texture, the panel
        // uses it. Only an error without a texture stops here, before the pointer is read below.
        if (GetTextureManager()->Load(m_sTexturePath.c_str(), m_pTexture) != 0 && !m_pTexture)
            return HUD_STATUS_FAILED;
        m_vResourceSize = Math::Vector2(static_cast<float>(m_pTexture->Get()->m_iWidth),
                                        static_cast<float>(m_pTexture->Get()->m_iHeight));
    }
    return HUD_STATUS_OK;
}

// The skin's name and size are copied, and they replace any size taken earlier from a texture.
void HudPanel::SetSkin(const SkinsetPtr& pSkinset, const SkinDefinition& skin)
{
    m_pSkinset = pSkinset;
    m_sSkinName = skin.sName;
    m_vResourceSize = Math::Vector2(skin.fWidth, skin.fHeight);
}

// ---- HudTextLabel

void (*HudTextLabel::g_pGetStringFromInputCallback)(std::u16string&, uint32_t) = nullptr;
bool (*HudTextLabel::g_pHasToShowGUIWin32Callback)(const char*) = nullptr;

int HudTextLabel::Create(const HudNode::Desc& desc)
{
    HudNode::Create(desc);
    if (const auto* pDesc = dynamic_cast<const Desc*>(&desc)) {
        m_sText = pDesc->sText;
        m_eAlign = pDesc->eAlign;
        // The outcome of the font load is not checked, so a label with a missing font is still
        // created successfully.
        SetFont(pDesc->sFontPath.c_str(), pDesc->fFontSize);
    }
    return HUD_STATUS_OK;
}

void HudTextLabel::SetText(const char16_t* pText)
{
    m_sText = pText ? pText : u"";
    // Marks the text as given directly, no longer tied to a localisation id.
    m_iTextId = -1;
}

void HudTextLabel::SetTextId(int iLocalisationId)
{
    // The string is looked up once and stored, so a later change of language needs another call to
    // show.
    m_sText = Core::LocaleManager::GetInstance()->GetString16(iLocalisationId);
    m_iTextId = iLocalisationId;
}

// Estimates the size from the longest line and the line count. At font size 20, "AB\nCDE" gives 3
// * 0.5 * 20 = 30 wide and 2 * 20 = 40 high. As a single line the break counts as a character,
// giving 60 by 20. Empty text measures zero.
Math::Vector2 HudTextLabel::MeasureText() const
{
    // No glyphs are drawn headless: a glyph is half the font size wide on average.
    constexpr float kGlyphWidth = 0.5f;
    size_t uLongest = 0;
    size_t uLine = 0;
    size_t uLines = m_sText.empty() ? 0 : 1;
    for (const char16_t c : m_sText) {
        if (c == u'\n' && !m_bSingleLine) {
            ++uLines;
            uLine = 0;
            continue;
        }
        uLongest = std::max(uLongest, ++uLine);
    }
    return {static_cast<float>(uLongest) * kGlyphWidth * m_fFontSize, static_cast<float>(uLines) * m_fFontSize};
}

// Returns the factor that shrinks the text into its maximum size, never above 1. A limit of zero
// or less leaves that axis free. Text of 300 by 40 in a limit of 150 by 30 gives ratios 0.5 and
// 0.75, and the smaller wins so that both axes fit.
float HudTextLabel::GetFitScale() const
{
    if (!m_bFit)
        return 1.f;
    const Math::Vector2 vText = MeasureText();
    float fScale = 1.f;
    if (m_vMaxSize.x > 0.f && vText.x > m_vMaxSize.x)
        fScale = std::min(fScale, m_vMaxSize.x / vText.x);
    if (m_vMaxSize.y > 0.f && vText.y > m_vMaxSize.y)
        fScale = std::min(fScale, m_vMaxSize.y / vText.y);
    return fScale;
}

std::string HudTextLabel::GetTextUtf8() const { return GuiWideToUtf8(m_sText); }

void HudTextLabel::SetFont(const char* pFontPath, float fSize)
{
    m_sFontPath = pFontPath ? pFontPath : "";
    m_fFontSize = fSize;
    // Dropping the old font first means an empty path leaves the label without one.
    m_pFont = nullptr;
    if (!m_sFontPath.empty())
        GetFontManager()->Load(m_sFontPath.c_str(), m_pFont); // a missing font is logged by the manager
}

// ---- HudMetaLabel

int HudMetaLabel::Create(const HudNode::Desc& desc)
{
    HudNode::Create(desc);
    if (const auto* pDesc = dynamic_cast<const Desc*>(&desc)) {
        m_sText = pDesc->sText;
        m_sFontPath = pDesc->sFontPath;
        m_fFontSize = pDesc->fFontSize;
        m_fLineSpacing = pDesc->fLineSpacing;
        if (!m_sFontPath.empty()) {
            // Loaded only to learn whether the font exists: the reference ends with this block and
            // the label keeps just the path and size.
            FontPtr pFont;
            if (GetFontManager()->Load(m_sFontPath.c_str(), pFont) != 0)
                return HUD_STATUS_FAILED;
        }
    }
    return HUD_STATUS_OK;
}

// Stores the text only; the lines and height stay those of the last ForceUpdate.
void HudMetaLabel::SetText(const std::u16string& sText) { m_sText = sText; }

void HudMetaLabel::ForceUpdate()
{
    m_lines.clear();
    size_t start = 0;
    // The bound includes the size itself, so a closing line break yields a last empty line, and
    // empty text yields one empty line.
    while (start <= m_sText.size()) {
        const size_t end = m_sText.find(u'\n', start);
        m_lines.push_back(m_sText.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    const float fCount = static_cast<float>(m_lines.size());
    // Spacing lies between lines only: three lines of size 20 with spacing 4 give 60 + 8 = 68.
    m_fHeight = fCount * m_fFontSize + (fCount > 1.f ? (fCount - 1.f) * m_fLineSpacing : 0.f);
}

// ---- HudStack

int HudStack::Create(const HudNode::Desc& desc)
{
    HudNode::Create(desc);
    if (const auto* pDesc = dynamic_cast<const Desc*>(&desc)) {
        m_eStackingPivot = pDesc->eStackingPivot;
        m_eStackingPivot2 = pDesc->eStackingPivot2;
        m_fSpacing = pDesc->fSpacing;
    }
    return HUD_STATUS_OK;
}

// Places the visible children one after another and returns the total length. Widths 10, 20 and 30
// with spacing 5 land at 0, 15 and 40, and the result is 70.
float HudStack::Layout()
{
    // A corner pivot such as PIVOT_TOP_LEFT has a side bit as well, so it stacks horizontally, as
    // the centre does.
    const bool bVertical = (m_eStackingPivot & (PIVOT_TOP | PIVOT_BOTTOM)) != 0 &&
                           (m_eStackingPivot & (PIVOT_LEFT | PIVOT_RIGHT)) == 0;
    float fAt = 0.f;
    bool bFirst = true;
    for (const HudNodePtr& child : GetChildren()) {
        // Hidden children take neither length nor spacing and keep their old position.
        if (!child->IsVisible())
            continue;
        if (!bFirst)
            fAt += m_fSpacing;
        bFirst = false;
        HudCoords position = child->GetPosition();
        // The length is the resource size, not GetSize, so a node that draws no resource adds
        // nothing but spacing.
        const Math::Vector2 vSize = child->GetResourceSize();
        if (bVertical)
            position.vOffset.y = fAt;
        else
            position.vOffset.x = fAt;
        child->SetPosition(position);
        fAt += bVertical ? vSize.y : vSize.x;
    }
    return fAt;
}

StrongPtr<HudStack> HudStack::BuildHorizontalBackgroundStack(const char* pName, const char* pSkinsetPath,
                                                             const char* pLeft, const char* pCentre,
                                                             const char* pRight, const Math::Color& color,
                                                             float fMargin, float fHeight)
{
    StrongPtr<HudStack> pStack(new HudStack());
    Desc desc;
    desc.sName = pName ? pName : "";
    desc.size = HudCoords(0.f, fHeight, 0.f, 0.f);
    pStack->Create(desc);
    const char* apSkins[3] = {pLeft, pCentre, pRight};
    for (const char* pSkin : apSkins) {
        HudPanel* pPanel = pStack->AddSkin(pSkin, pSkinsetPath, pSkin, HC_HUDCOORDS_0, PIVOT_LEFT, PIVOT_LEFT);
        // One missing element gives up the whole stack: its only reference goes, and the panels
        // already added go with it.
        if (!pPanel)
            return nullptr;
        pPanel->SetColor(color);
    }
    // Must come before Layout, which reads the spacing.
    pStack->SetSpacing(fMargin);
    pStack->Layout();
    return pStack;
}

// ---- free helpers

StrongPtr<HudPanel> CreateTexture(const char* pTexturePath, const HudCoords& coords, Pivot eAnchor, Pivot ePivot)
{
    StrongPtr<HudPanel> pPanel(new HudPanel());
    HudPanel::Desc desc;
    desc.sTexturePath = pTexturePath ? pTexturePath : "";
    // The coordinates set the panel's size, while its position stays at the default.
    desc.size = coords;
    desc.eAnchor = eAnchor;
    desc.ePivot = ePivot;
    if (pPanel->Create(desc) != HUD_STATUS_OK)
        return nullptr;
    return pPanel;
}

// The shape of the 1920 x 1080 virtual screen, about 1.78.
float ComputeOriginalAspectRatio() { return 1920.f / 1080.f; }

// ---- HudItemList

void HudItemList::Add3DList(HudNode* pList)
{
    // The list is held by reference but does not become a child, so its parent stays unchanged and
    // GetChild does not reach it from here.
    if (pList)
        m_3dLists.push_back(HudNodePtr(pList));
}

void HudItemList::Remove3DList(HudNode* pList)
{
    for (auto it = m_3dLists.begin(); it != m_3dLists.end(); ++it)
        if (it->Get() == pList) {
            // Only the first match goes, so a list added twice must be removed twice. The erase
            // invalidates the iterator, hence the return right after it.
            m_3dLists.erase(it);
            return;
        }
}

} // namespace Brenmor::Graphics
