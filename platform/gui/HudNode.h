#pragma once
// The HUD node tree: every menu scene, text, skin and stack is a node with a name, a place,
// colours, a depth and a visibility; nodes are found by dotted paths of names
// ("Contenu.JaugeFreins.Barre"). A parent holds its children by strong reference.
#include "platform/core/Callback.h"
#include "platform/core/Intrusive.h"
#include "platform/gui/HudTypes.h"

#include <string>
#include <vector>

namespace Brenmor::Graphics {

class HudPanel;
class HudTextLabel;
class FlashRenderer;

inline constexpr int HUD_STATUS_OK = 0;
inline constexpr int HUD_STATUS_FAILED = 0x10000;

class HudNode : public Core::Reference {
public:
    // What a node is created from. The caller fills what it needs; the node copies it.
    struct Desc {
        virtual ~Desc() = default;
        std::string sName;
        HudCoords position = HC_HUDCOORDS_0;
        HudCoords size = HC_HUDCOORDS_0;
        float fRotation = 0.f; // radians
        bool bFlag = false;
        Math::Vector2 vScale = Math::V_VECTOR2_1;
        Pivot eAnchor = PIVOT_TOP_LEFT; // point of the parent's rectangle the node hangs on
        Pivot ePivot = PIVOT_TOP_LEFT;  // point of the node's own rectangle placed there
        HudBlendMode eBlendMode = 0;
        Math::Color32 uColor = O_WHITE32;
        Math::Color32 uColor2 = O_WHITE32;
        HudColorMode eColorMode = 0;
        int32_t iInt1 = 0;
        int32_t iInt2 = 0;
        bool abSwitches[4] = {true, false, false, true};
    };

    enum class Kind { Node, Dummy, Panel, Text, MetaLabel, Stack, Flash, ItemList };

    HudNode();
    ~HudNode() override;
    size_t SizeOf() const override { return sizeof(HudNode); }
    virtual Kind GetKind() const { return m_eKind; }

    // Takes the description's values. Returns 0.
    virtual int Create(const Desc& desc);

    const std::string& GetName() const { return m_sName; }
    void SetName(const char* pName) { m_sName = pName ? pName : ""; }
    HudNode* GetParent() const { return m_pParent; }
    const std::vector<StrongPtr<HudNode>>& GetChildren() const { return m_children; }

    // Finds a descendant by a dotted path: each name is looked for first among the direct
    // children, then deeper (breadth first). Null when a name is missing.
    HudNode* GetChild(const char* pPath) const;
    HudNode* GetDirectChild(const char* pName) const;

    // Adds a node as the front-most child; a node that has a parent leaves it first.
    int AddNode(HudNode* pChild);
    // Adds a node as the front-most child of the descendant at the path.
    int AddSubNode(const char* pPath, HudNode* pChild);
    // Takes the node out of its parent. The parent's reference goes: keep your own.
    void Unlink();
    void RemoveAllChildren();

    // Text of the text label at the path: a localisation id or a wide text. 0 or 0x10000.
    int FillSublabel(const char* pPath, int iLocalisationId);
    int FillSublabel(const char* pPath, const char16_t* pText);
    // Plays a label on the Flash scene at the path (see FlashRenderer::AutoPlay).
    int SubAutoplay(const char* pPath, const char* pLabel, CallbackPtr pOnEnd = nullptr, bool bLoop = false);
    int StopSubFlash(const char* pPath);
    // Skin element of a skin set, placed in the dummy named pName (or as a new child of
    // that name when there is no such dummy). Null when the skin set or element is missing.
    HudPanel* AddSkin(const char* pName, const char* pSkinsetPath, const char* pSkinName, const HudCoords& coords,
                      Pivot eAnchor, Pivot ePivot);
    // A Flash scene created from a file, placed in the dummy named pName (or as a new child).
    FlashRenderer* AddFlash(const char* pName, const char* pFlashPath);
    // A text label named pName with a font, size, pivot and colour.
    HudTextLabel* AddText(const char* pName, const char* pFontPath, float fSize, Pivot ePivot,
                          const Math::Color& color);
    // Empties the dummy (or any node) named pName. 0, or 0x10000 when it is missing.
    int ClearDummy(const char* pName);

    void SetPosition(const HudCoords& position) { m_position = position; }
    const HudCoords& GetPosition() const { return m_position; }
    virtual void SetSize(const HudCoords& size) { m_size = size; }
    const HudCoords& GetSize() const { return m_size; }
    void SetPivots(Pivot eAnchor, Pivot ePivot)
    {
        m_eAnchor = eAnchor;
        m_ePivot = ePivot;
    }
    Pivot GetAnchor() const { return m_eAnchor; }
    Pivot GetPivot() const { return m_ePivot; }
    void SetRotation(float fRadians) { m_fRotation = fRadians; }
    float GetRotation() const { return m_fRotation; }
    void SetScale(const Math::Vector2& vScale) { m_vScale = vScale; }
    const Math::Vector2& GetScale() const { return m_vScale; }
    virtual void SetColor(const Math::Color& color) { m_uColor = ToColor32(color); }
    Math::Color GetColor() const { return ToColor(m_uColor); }
    void SetColor2(const Math::Color& color) { m_uColor2 = ToColor32(color); }
    Math::Color GetColor2() const { return ToColor(m_uColor2); }
    void SetColorMode(HudColorMode eMode) { m_eColorMode = eMode; }
    HudColorMode GetColorMode() const { return m_eColorMode; }
    void SetBlendMode(HudBlendMode eMode) { m_eBlendMode = eMode; }
    HudBlendMode GetBlendMode() const { return m_eBlendMode; }
    void SetDepth(int iDepth) { m_iDepth = iDepth; }
    int GetDepth() const { return m_iDepth; }
    // Colours the node at a dotted path below this one. 0, or 0x10000 when it is missing.
    int SetSubColor(const char* pPath, const Math::Color& color);
    // The drawing pass a node is drawn in after the others (0: drawn with its parent). Menus
    // lift a selection highlight into a later pass so it is drawn over its neighbours.
    void SetDefferedLayerId(int iLayer) { m_iDeferredLayer = iLayer; }
    int GetDefferedLayerId() const { return m_iDeferredLayer; }
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    bool IsVisible() const { return m_bVisible; }
    // Visible itself and through all its parents, and (for Flash scenes) not stopped.
    bool IsShown() const;
    virtual bool IsDrawn() const { return m_bVisible; }
    // Size of the resource the node draws (a skin element, a texture); zero otherwise.
    virtual Math::Vector2 GetResourceSize() const { return {}; }

    // Every descendant in depth-first order (tests, dumps).
    void CollectDescendants(std::vector<HudNode*>& out) const;

protected:
    Kind m_eKind = Kind::Node;

private:
    HudNode* FindDescendant(const std::string& sName) const;

    std::string m_sName;
    HudNode* m_pParent = nullptr; // not owned: the parent owns us
    std::vector<StrongPtr<HudNode>> m_children; // back = front-most
    HudCoords m_position = HC_HUDCOORDS_0;
    HudCoords m_size = HC_HUDCOORDS_0;
    float m_fRotation = 0.f;
    Math::Vector2 m_vScale = Math::V_VECTOR2_1;
    Pivot m_eAnchor = PIVOT_TOP_LEFT;
    Pivot m_ePivot = PIVOT_TOP_LEFT;
    HudBlendMode m_eBlendMode = 0;
    Math::Color32 m_uColor = O_WHITE32;
    Math::Color32 m_uColor2 = O_WHITE32;
    HudColorMode m_eColorMode = 0;
    int m_iDepth = 0;
    int m_iDeferredLayer = 0;
    bool m_bVisible = true;
};

using HudNodePtr = StrongPtr<HudNode>;

// A node kept empty in a scene so content can be added to it at run time.
class HudDummy : public HudNode {
public:
    HudDummy() { m_eKind = Kind::Dummy; }
    size_t SizeOf() const override { return sizeof(HudDummy); }
};

} // namespace Brenmor::Graphics
