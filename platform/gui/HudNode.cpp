/*
 * Keeps the HUD tree consistent and lets callers reach its nodes by dotted name paths. A parent
 * owns its children through strong references while a child holds only a plain pointer back, so
 * code that changes one side must change the other. AddNode, Unlink and RemoveAllChildren do this,
 * and the destructor clears the back pointers. The path methods resolve a node through GetChild,
 * then act on it or return the failed status. The helpers that add content build a node, attach it
 * and return a plain pointer that stays valid through the tree's reference.
 */
#include "platform/gui/HudNode.h"

#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"

#include <algorithm>
#include <deque>

namespace Brenmor::Graphics {

HudNode::HudNode() = default;

// A child may outlive this node when someone else holds a reference to it, so its back pointer
// must not be left dangling.
HudNode::~HudNode()
{
    for (HudNodePtr& child : m_children)
        child->m_pParent = nullptr;
}

int HudNode::Create(const Desc& desc)
{
    m_sName = desc.sName;
    m_position = desc.position;
    m_size = desc.size;
    m_fRotation = desc.fRotation;
    m_vScale = desc.vScale;
    m_eAnchor = desc.eAnchor;
    m_ePivot = desc.ePivot;
    m_eBlendMode = desc.eBlendMode;
    m_uColor = desc.uColor;
    m_uColor2 = desc.uColor2;
    m_eColorMode = desc.eColorMode;
    return HUD_STATUS_OK;
}

// With duplicate names the child added earliest wins, because the search runs from the back-most
// child to the front-most.
HudNode* HudNode::GetDirectChild(const char* pName) const
{
    if (!pName)
        return nullptr;
    for (const HudNodePtr& child : m_children)
        if (child->m_sName == pName)
            return child.Get();
    return nullptr;
}

// Children are tested when their parent leaves the queue, so a shallower match wins over a deeper
// one. The starting node itself is not tested.
HudNode* HudNode::FindDescendant(const std::string& sName) const
{
    std::deque<const HudNode*> queue{this};
    while (!queue.empty()) {
        const HudNode* pNode = queue.front();
        queue.pop_front();
        for (const HudNodePtr& child : pNode->m_children) {
            if (child->m_sName == sName)
                return child.Get();
            queue.push_back(child.Get());
        }
    }
    return nullptr;
}

// Each name narrows the search to the node found for the name before it, with no backtracking: in
// "A.B", if the first A found has no B below it, the result is null even when another A has one.
HudNode* HudNode::GetChild(const char* pPath) const
{
    if (!pPath || !*pPath)
        return nullptr;
    const std::string sPath = pPath;
    const HudNode* pNode = this;
    size_t start = 0;
    // The bound includes the size itself so that "A." makes a second round with start 2, finds an
    // empty name and fails instead of returning A.
    while (pNode && start <= sPath.size()) {
        const size_t dot = sPath.find('.', start);
        const std::string sName = sPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (sName.empty())
            return nullptr; // "A..B" or a trailing dot names nothing (unnamed nodes are not found by name)
        HudNode* pNext = pNode->GetDirectChild(sName.c_str());
        pNode = pNext ? pNext : pNode->FindDescendant(sName);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return const_cast<HudNode*>(pNode);
}

int HudNode::AddNode(HudNode* pChild)
{
    if (!pChild || pChild == this)
        return HUD_STATUS_FAILED;
    // Attaching an ancestor below its own descendant would close a ring of strong references that
    // is never freed, and walks up the parents, as in IsShown, would not end.
    for (const HudNode* p = this; p; p = p->m_pParent)
        if (p == pChild) {
            QMU_LOG(Core::LOG_ERROR, 5, "HUD node '%s' cannot become a child of its own descendant",
                    pChild->m_sName.c_str());
            return HUD_STATUS_FAILED;
        }
    HudNodePtr keep(pChild); // survives leaving its old parent
    // This also runs when the old parent is this node, so adding a child again moves it to the
    // front-most place instead of listing it twice.
    if (pChild->m_pParent)
        pChild->Unlink();
    pChild->m_pParent = this;
    m_children.push_back(keep);
    return HUD_STATUS_OK;
}

int HudNode::AddSubNode(const char* pPath, HudNode* pChild)
{
    HudNode* pParent = GetChild(pPath);
    if (!pParent) {
        QMU_LOG(Core::LOG_WARNING, 5, "HUD node '%s' has no child '%s'", m_sName.c_str(), pPath ? pPath : "");
        return HUD_STATUS_FAILED;
    }
    return pParent->AddNode(pChild);
}

void HudNode::Unlink()
{
    HudNode* pParent = m_pParent;
    if (!pParent)
        return;
    // Cleared while the node is certain to exist: once the parent's reference goes, no member may
    // be touched.
    m_pParent = nullptr;
    auto& siblings = pParent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const HudNodePtr& p) { return p.Get() == this; });
    if (it != siblings.end()) {
        // Taking the reference out of the list first delays a possible delete until the erase has
        // finished.
        HudNodePtr keep = std::move(*it); // may delete this node when it goes out of scope
        siblings.erase(it);
    }
}

void HudNode::RemoveAllChildren()
{
    // The list is emptied before any child is released, so code run by a child's destruction sees
    // this node without children. Children that are held elsewhere live on without a parent.
    std::vector<HudNodePtr> children;
    children.swap(m_children);
    for (HudNodePtr& child : children)
        child->m_pParent = nullptr;
}

int HudNode::FillSublabel(const char* pPath, int iLocalisationId)
{
    // The cast gives null both for a missing node and for one that is not a text label, so the two
    // cases share one failure path.
    auto* pLabel = dynamic_cast<HudTextLabel*>(GetChild(pPath));
    if (!pLabel) {
        QMU_LOG(Core::LOG_WARNING, 5, "HUD node '%s' has no text label '%s'", m_sName.c_str(), pPath ? pPath : "");
        return HUD_STATUS_FAILED;
    }
    pLabel->SetTextId(iLocalisationId);
    return HUD_STATUS_OK;
}

int HudNode::FillSublabel(const char* pPath, const char16_t* pText)
{
    auto* pLabel = dynamic_cast<HudTextLabel*>(GetChild(pPath));
    if (!pLabel) {
        QMU_LOG(Core::LOG_WARNING, 5, "HUD node '%s' has no text label '%s'", m_sName.c_str(), pPath ? pPath : "");
        return HUD_STATUS_FAILED;
    }
    pLabel->SetText(pText);
    return HUD_STATUS_OK;
}

int HudNode::SubAutoplay(const char* pPath, const char* pLabel, CallbackPtr pOnEnd, bool bLoop)
{
    auto* pFlash = dynamic_cast<FlashRenderer*>(GetChild(pPath));
    if (!pFlash) {
        QMU_LOG(Core::LOG_WARNING, 5, "HUD node '%s' has no Flash scene '%s'", m_sName.c_str(), pPath ? pPath : "");
        return HUD_STATUS_FAILED;
    }
    // The callback is handed over only once the scene is found; on the failure path above it is
    // dropped without being run here.
    return pFlash->AutoPlay(pLabel, std::move(pOnEnd), bLoop);
}

int HudNode::StopSubFlash(const char* pPath)
{
    auto* pFlash = dynamic_cast<FlashRenderer*>(GetChild(pPath));
    if (!pFlash) {
        QMU_LOG(Core::LOG_WARNING, 5, "HUD node '%s' has no Flash scene '%s'", m_sName.c_str(), pPath ? pPath : "");
        return HUD_STATUS_FAILED;
    }
    pFlash->Stop();
    return HUD_STATUS_OK;
}

namespace {
// Where added content goes: the dummy of that name when there is one, else this node.
HudNode* ContentParent(HudNode* pSelf, const char* pName)
{
    // Any node found by that name serves, whatever its kind. A null, empty or unknown name falls
    // back to the node itself.
    HudNode* pDummy = pName && *pName ? pSelf->GetChild(pName) : nullptr;
    return pDummy ? pDummy : pSelf;
}
} // namespace

HudPanel* HudNode::AddSkin(const char* pName, const char* pSkinsetPath, const char* pSkinName,
                           const HudCoords& coords, Pivot eAnchor, Pivot ePivot)
{
    SkinsetPtr pSkinset;
    if (GetSkinsetManager()->Load(pSkinsetPath, pSkinset) != 0)
        return nullptr;
    const SkinDefinition* pSkin = pSkinset->Get()->FindSkin(pSkinName ? pSkinName : "");
    if (!pSkin) {
        QMU_LOG(Core::LOG_WARNING, 5, "Skin set %s has no skin '%s' (asked by %s)", pSkinsetPath,
                pSkinName ? pSkinName : "", GetName().empty() ? "an unnamed node" : GetName().c_str());
        return nullptr;
    }
    StrongPtr<HudPanel> pPanel(new HudPanel());
    HudPanel::Desc desc;
    desc.sName = pName ? pName : "";
    desc.position = coords;
    desc.eAnchor = eAnchor;
    desc.ePivot = ePivot;
    pPanel->Create(desc);
    // The description names no texture, so the panel takes its resource size from the skin here.
    pPanel->SetSkin(pSkinset, *pSkin);
    ContentParent(this, pName)->AddNode(pPanel.Get());
    // The local reference ends on return and the parent's keeps the panel alive. A caller that may
    // remove it from the tree needs its own strong reference.
    return pPanel.Get();
}

FlashRenderer* HudNode::AddFlash(const char* pName, const char* pFlashPath)
{
    FlashRendererPtr pFlash(new FlashRenderer());
    // On failure nothing has been attached yet, and the local reference frees the new scene.
    if (pFlash->CreateFromFile(pFlashPath, pName) != 0)
        return nullptr;
    ContentParent(this, pName)->AddNode(pFlash.Get());
    return pFlash.Get();
}

HudTextLabel* HudNode::AddText(const char* pName, const char* pFontPath, float fSize, Pivot ePivot,
                               const Math::Color& color)
{
    StrongPtr<HudTextLabel> pLabel(new HudTextLabel());
    HudTextLabel::Desc desc;
    desc.sName = pName ? pName : "";
    desc.sFontPath = pFontPath ? pFontPath : "";
    desc.fFontSize = fSize;
    // One pivot serves as both points, so a label with PIVOT_CENTER has its centre on the centre
    // of its parent.
    desc.eAnchor = ePivot;
    desc.ePivot = ePivot;
    desc.uColor = ToColor32(color);
    pLabel->Create(desc);
    // Unlike skins and Flash scenes, a label goes straight under this node, without looking for a
    // dummy of its name.
    AddNode(pLabel.Get());
    return pLabel.Get();
}

int HudNode::ClearDummy(const char* pName)
{
    HudNode* pDummy = GetChild(pName);
    if (!pDummy) {
        QMU_LOG(Core::LOG_WARNING, 5, "HUD node '%s' has no dummy '%s'", m_sName.c_str(), pName ? pName : "");
        return HUD_STATUS_FAILED;
    }
    pDummy->RemoveAllChildren();
    return HUD_STATUS_OK;
}

bool HudNode::IsShown() const
{
    // IsDrawn is virtual and asked at every level, so one ancestor that is not drawn hides its
    // whole subtree.
    for (const HudNode* p = this; p; p = p->m_pParent)
        if (!p->IsDrawn())
            return false;
    return true;
}

// Appends to the list without clearing it and leaves this node out. The pointers hold no
// references, so they are good only while the tree keeps the nodes.
void HudNode::CollectDescendants(std::vector<HudNode*>& out) const
{
    for (const HudNodePtr& child : m_children) {
        out.push_back(child.Get());
        child->CollectDescendants(out);
    }
}

int HudNode::SetSubColor(const char* pPath, const Math::Color& color)
{
    HudNode* pNode = GetChild(pPath);
    // A missing node is reported by the status alone, without the log entry that ClearDummy
    // writes.
    if (!pNode)
        return HUD_STATUS_FAILED;
    pNode->SetColor(color);
    return HUD_STATUS_OK;
}

} // namespace Brenmor::Graphics
