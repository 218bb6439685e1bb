#pragma once
// The HUD node kinds besides scenes: textured panels (skins), text labels, multi-line
// labels, stacks that line their children up, and the item lists at the top of the tree.
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudNode.h"

#include <string>
#include <vector>

namespace Brenmor::Graphics {

// A textured rectangle: a texture or one element of a skin set.
class HudPanel : public HudNode {
public:
    struct Desc : HudNode::Desc {
        std::string sTexturePath; // loaded through the texture manager when set
    };

    HudPanel() { m_eKind = Kind::Panel; }
    size_t SizeOf() const override { return sizeof(HudPanel); }
    int Create(const HudNode::Desc& desc) override;
    // Shows a skin element; its size is the element's.
    void SetSkin(const SkinsetPtr& pSkinset, const SkinDefinition& skin);
    void SetTexture(const TexturePtr& pTexture) { m_pTexture = pTexture; m_sTexturePath = pTexture ? pTexture->GetName() : ""; }
    const std::string& GetSkinName() const { return m_sSkinName; }
    const std::string& GetTexturePath() const { return m_sTexturePath; }
    Math::Vector2 GetResourceSize() const override { return m_vResourceSize; }

private:
    SkinsetPtr m_pSkinset;
    TexturePtr m_pTexture;
    std::string m_sSkinName;
    std::string m_sTexturePath;
    Math::Vector2 m_vResourceSize;
};

// One line of text, given directly or as a localisation id (resolved by the locale manager).
class HudTextLabel : public HudNode {
public:
    struct Desc : HudNode::Desc {
        std::u16string sText;
        std::string sFontPath;
        float fFontSize = 32.f; // HUD units
        HorizontalTextAlign eAlign = 0;
    };

    // The game gives these: the key name shown for an input prompt, and whether a prompt
    // label is shown on this platform.
    static void (*g_pGetStringFromInputCallback)(std::u16string& sText, uint32_t uCode);
    static bool (*g_pHasToShowGUIWin32Callback)(const char* pLabelName);

    HudTextLabel() { m_eKind = Kind::Text; }
    size_t SizeOf() const override { return sizeof(HudTextLabel); }
    int Create(const HudNode::Desc& desc) override;

    void SetText(const char16_t* pText);
    void SetText(const std::u16string& sText) { SetText(sText.c_str()); }
    void SetTextId(int iLocalisationId);
    const std::u16string& GetText() const { return m_sText; }
    std::string GetTextUtf8() const;
    // The localisation id last shown, or -1 when the text was given directly.
    int GetTextId() const { return m_iTextId; }
    // Fitting: a fitted label shrinks its text (never grows it) so that it stays inside its
    // maximum size; a zero width or height sets no bound on that side. A single-line label
    // shows its line breaks as spaces; others keep them.
    void SetFit(bool bFit) { m_bFit = bFit; }
    bool GetFit() const { return m_bFit; }
    void SetSingleLine(bool bSingleLine) { m_bSingleLine = bSingleLine; }
    bool IsSingleLine() const { return m_bSingleLine; }
    void SetMaxSize(const Math::Vector2& vMaxSize) { m_vMaxSize = vMaxSize; }
    const Math::Vector2& GetMaxSize() const { return m_vMaxSize; }
    // The scale the text is drawn at (1 when it fits or the label is not fitted), with
    // glyphs of the font's average width.
    float GetFitScale() const;
    // Width and height of the text at the font size, before fitting, in HUD units.
    Math::Vector2 MeasureText() const;
    void SetFont(const char* pFontPath, float fSize);
    const std::string& GetFontPath() const { return m_sFontPath; }
    float GetFontSize() const { return m_fFontSize; }
    void SetAlign(HorizontalTextAlign eAlign) { m_eAlign = eAlign; }
    HorizontalTextAlign GetAlign() const { return m_eAlign; }

private:
    std::u16string m_sText;
    int m_iTextId = -1;
    std::string m_sFontPath;
    FontPtr m_pFont;
    float m_fFontSize = 32.f;
    HorizontalTextAlign m_eAlign = 0;
    bool m_bFit = false;
    bool m_bSingleLine = false;
    Math::Vector2 m_vMaxSize;
};

// Text of many lines (credits, long descriptions), laid out on ForceUpdate.
class HudMetaLabel : public HudNode {
public:
    struct Desc : HudNode::Desc {
        std::u16string sText;
        std::string sFontPath;
        float fFontSize = 32.f;  // HUD units
        float fLineSpacing = 0.f; // HUD units between lines
    };

    HudMetaLabel() { m_eKind = Kind::MetaLabel; }
    size_t SizeOf() const override { return sizeof(HudMetaLabel); }
    int Create(const HudNode::Desc& desc) override;
    void SetText(const std::u16string& sText);
    const std::u16string& GetText() const { return m_sText; }
    // Cuts the text into lines and computes the height.
    void ForceUpdate();
    const std::vector<std::u16string>& GetLines() const { return m_lines; }
    float GetHeight() const { return m_fHeight; }

private:
    std::u16string m_sText;
    std::string m_sFontPath;
    float m_fFontSize = 32.f;
    float m_fLineSpacing = 0.f;
    std::vector<std::u16string> m_lines;
    float m_fHeight = 0.f;
};

// Lines its children up one after another (left to right for a left stacking pivot, top to
// bottom for a top one), with a spacing between them.
class HudStack : public HudNode {
public:
    struct Desc : HudNode::Desc {
        Desc() { abSwitches[3] = false; }
        Pivot eStackingPivot = PIVOT_LEFT;
        Pivot eStackingPivot2 = PIVOT_CENTER;
        float fSpacing = 0.f; // HUD units
    };

    HudStack() { m_eKind = Kind::Stack; }
    size_t SizeOf() const override { return sizeof(HudStack); }
    int Create(const HudNode::Desc& desc) override;
    // Places the children and returns the stack's length along its direction.
    float Layout();
    Pivot GetStackingPivot() const { return m_eStackingPivot; }
    Pivot GetStackingPivot2() const { return m_eStackingPivot2; }
    float GetSpacing() const { return m_fSpacing; }
    void SetSpacing(float fSpacing) { m_fSpacing = fSpacing; }

    // A stack of three skins of a skin set (left end, stretched middle, right end) in a
    // colour, used as the background of titles and legends. Null when a skin is missing.
    static StrongPtr<HudStack> BuildHorizontalBackgroundStack(const char* pName, const char* pSkinsetPath,
                                                              const char* pLeft, const char* pCentre,
                                                              const char* pRight, const Math::Color& color,
                                                              float fMargin, float fHeight);

private:
    Pivot m_eStackingPivot = PIVOT_LEFT;
    Pivot m_eStackingPivot2 = PIVOT_CENTER;
    float m_fSpacing = 0.f;
};

// Top of a drawing list; also keeps 3D node lists drawn with it.
class HudItemList : public HudNode {
public:
    HudItemList() { m_eKind = Kind::ItemList; }
    size_t SizeOf() const override { return sizeof(HudItemList); }
    void Add3DList(HudNode* pList);
    void Remove3DList(HudNode* pList);
    const std::vector<HudNodePtr>& Get3DLists() const { return m_3dLists; }

private:
    std::vector<HudNodePtr> m_3dLists;
};

// A panel showing a texture file (backdrops, plain colour fills), not yet in any tree.
// Null when the texture cannot be loaded and there is no default texture.
StrongPtr<HudPanel> CreateTexture(const char* pTexturePath, const HudCoords& coords, Pivot eAnchor, Pivot ePivot);

// Width over height of the virtual screen the GUI is laid out on (1920 x 1080).
float ComputeOriginalAspectRatio();

} // namespace Brenmor::Graphics

namespace Brenmor::Game {

// The stage map of the HUD; the game moves it under the camera.
class MiniMap : public Graphics::HudNode {
public:
    size_t SizeOf() const override { return sizeof(MiniMap); }
    // World position (m, x and y) shown at the map's centre.
    void SetOffset(const Math::Vector2& vOffset) { m_vOffset = vOffset; }
    const Math::Vector2& GetOffset() const { return m_vOffset; }

private:
    Math::Vector2 m_vOffset;
};

} // namespace Brenmor::Game
