/*
 * Turns trees of HUD nodes into flat lists of paint layers kept on a target texture. Bake only
 * queues a request and returns its id; Update later composes the layers of each queued request and
 * then runs the callbacks. Cancel reaches a request in either stage, through the queue or through
 * the batch that m_pCalling points to.
 */
#include "platform/render/TextureBaker.h"

#include <memory>

#include "platform/core/Log.h"

namespace Brenmor::Graphics {

namespace {

std::unique_ptr<TextureBaker>& Instance()
{
    static std::unique_ptr<TextureBaker> s_pInstance;
    return s_pInstance;
}

// Walks depth first, so a node's layer comes before its children's and siblings keep their order.
// A hidden node drops its whole subtree.
void ComposeChildren(const HudNode& parent, int iDepth, std::vector<TextureLayer>& out)
{
    for (const StrongPtr<HudNode>& pChild : parent.GetChildren()) {
        const HudNode& node = *pChild;
        if (!node.IsVisible())
            continue;
        TextureLayer layer;
        layer.sNode = node.GetName();
        // The root gets no layer, so its direct children name no parent. A group still counts: for
        // root > group G > text T, the only layer is T's, with depth 1 and parent G.
        layer.sParent = iDepth > 0 ? parent.GetName() : "";
        layer.iDepth = iDepth;
        layer.vPosition = node.GetPosition().vOffset;
        layer.vSize = node.GetSize().vOffset;
        layer.fRotation = node.GetRotation();
        layer.color = node.GetColor();
        bool bPaints = true;
        if (node.GetKind() == HudNode::Kind::Panel) {
            const HudPanel& panel = static_cast<const HudPanel&>(node);
            // A skin name wins over the texture path, which is read only when the skin name is
            // empty.
            if (!panel.GetSkinName().empty()) {
                layer.eKind = TextureLayer::Kind::Skin;
                layer.sContent = panel.GetSkinName();
            } else {
                layer.eKind = TextureLayer::Kind::Image;
                layer.sSource = panel.GetTexturePath();
            }
        } else if (node.GetKind() == HudNode::Kind::Text) {
            const HudTextLabel& label = static_cast<const HudTextLabel&>(node);
            layer.eKind = TextureLayer::Kind::Text;
            layer.sSource = label.GetFontPath();
            layer.sContent = label.GetTextUtf8();
            layer.fTextScale = node.GetScale().x;
            layer.bFit = label.GetFit();
            layer.iAlign = label.GetAlign();
        } else {
            bPaints = false; // groups paint through their children only
        }
        if (bPaints)
            out.push_back(std::move(layer));
        ComposeChildren(node, iDepth + 1, out);
    }
}

} // namespace

TextureBaker* TextureBaker::GetInstance()
{
    std::unique_ptr<TextureBaker>& pInstance = Instance();
    if (!pInstance)
        pInstance.reset(new TextureBaker());
    return pInstance.get();
}

// Pointers from earlier GetInstance calls dangle after this; the next call builds a new baker.
void TextureBaker::ResetInstance() { Instance().reset(); }

int TextureBaker::Bake(const StrongPtr<HudItemList>& pList, BaseTexture* pTarget, const CallbackPtr& onDone)
{
    if (!pList || !pTarget) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Graphics::TextureBaker::Bake", "Nothing to bake: %s is missing",
                   pList ? "the target texture" : "the item list");
        return -1;
    }
    // Layers are composed in Update, so changes made to the list until then show in the bake.
    Pending pending;
    pending.iId = m_iNextId++;
    pending.pList = pList;
    pending.pTarget = StrongPtr<BaseTexture>(pTarget);
    pending.onDone = onDone;
    m_pending.push_back(std::move(pending));
    return m_pending.back().iId;
}

bool TextureBaker::Cancel(int iId)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->iId == iId) {
            m_pending.erase(it);
            return true;
        }
    }
    // painted in the Update running now but not reported yet: its requester is not called
    if (m_pCalling) {
        // A callback already started or finished was cleared by Update, so cancelling it gives
        // false.
        for (Pending& pending : *m_pCalling) {
            if (pending.iId == iId && pending.onDone) {
                pending.onDone = nullptr;
                return true;
            }
        }
    }
    return false;
}

void TextureBaker::Update()
{
    // Requesters are called after every bake is painted; one may bake or cancel again
    // (that waits for the next Update).
    std::vector<Pending> done;
    // The swap leaves m_pending empty, so a Bake from a callback cannot disturb the batch being
    // walked.
    done.swap(m_pending);
    for (Pending& pending : done) {
        std::vector<TextureLayer> layers;
        ComposeLayers(*pending.pList, layers);
        pending.pTarget->m_layers = std::move(layers);
        ++pending.pTarget->m_iBakeCount;
    }
    // A callback may run Update again; the outer batch is put back afterwards.
    std::vector<Pending>* pOuter = m_pCalling;
    m_pCalling = &done;
    for (size_t u = 0; u < done.size(); ++u) {
        const CallbackPtr onDone = done[u].onDone; // kept alive while it runs
        // Cleared before the call, so a callback cancelling its own id gets false.
        done[u].onDone = nullptr;
        InvokeCallback(onDone);
    }
    m_pCalling = pOuter;
}

void TextureBaker::ComposeLayers(const HudNode& root, std::vector<TextureLayer>& out) { ComposeChildren(root, 0, out); }

} // namespace Brenmor::Graphics
