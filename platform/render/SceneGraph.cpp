#include "platform/render/SceneGraph.h"

#include <utility>

#include "platform/math/PackedMatrix34.h"

namespace Brenmor::Graphics {

QMU_IMPLEMENT_ROOT_TYPE(GraphNode, "Brenmor::Graphics::GraphNode")
QMU_IMPLEMENT_TYPE(SkinMesh, "Brenmor::Graphics::SkinMesh", GraphNode)

GraphNode::GraphNode(StringId name) : m_name(name) {}

GraphNode::~GraphNode()
{
    // Children lose their parent and sibling links: one that lives on (a pooled effect) must
    // not carry a stale chain into the next parent it is linked under.
    StrongPtr<GraphNode> pChild = std::move(m_pFirstChild);
    while (pChild) {
        pChild->m_pParent = nullptr;
        pChild->MarkChanged();
        StrongPtr<GraphNode> pNext = std::move(pChild->m_pNextSibling);
        pChild = std::move(pNext);
    }
}

void GraphNode::AddChild(GraphNode* pChild)
{
    if (!pChild || pChild == this)
        return;
    StrongPtr<GraphNode> pHold(pChild);
    pChild->Unlink();
    pChild->m_pParent = this;
    pChild->MarkChanged();
    AddPreparingNodes(static_cast<int32_t>(pChild->m_uPreparingNodes));
    if (!m_pFirstChild) {
        m_pFirstChild = pChild;
        return;
    }
    GraphNode* pLast = m_pFirstChild.Get();
    while (pLast->m_pNextSibling)
        pLast = pLast->m_pNextSibling.Get();
    pLast->m_pNextSibling = pChild;
}

void GraphNode::AddPreparingNodes(int32_t iCount)
{
    for (GraphNode* pNode = this; pNode; pNode = pNode->m_pParent)
        pNode->m_uPreparingNodes = static_cast<uint32_t>(static_cast<int32_t>(pNode->m_uPreparingNodes) + iCount);
}

bool GraphNode::PrepareRender(uint64_t /*uFrameIndex*/)
{
    if (!m_bFoundPlain) {
        m_bFoundPlain = true;
        AddPreparingNodes(-1);
    }
    return false;
}

void GraphNode::Unlink()
{
    if (!m_pParent)
        return;
    StrongPtr<GraphNode> pHold(this);
    GraphNode* pParent = m_pParent;
    pParent->AddPreparingNodes(-static_cast<int32_t>(m_uPreparingNodes));
    m_pParent = nullptr;
    MarkChanged();
    if (pParent->m_pFirstChild.Get() == this) {
        pParent->m_pFirstChild = m_pNextSibling;
    } else {
        GraphNode* pPrevious = pParent->m_pFirstChild.Get();
        while (pPrevious && pPrevious->m_pNextSibling.Get() != this)
            pPrevious = pPrevious->m_pNextSibling.Get();
        if (pPrevious)
            pPrevious->m_pNextSibling = m_pNextSibling;
    }
    m_pNextSibling.Reset();
}

GraphNode* GraphNode::FindChildNode(StringId name) const
{
    for (GraphNode* pChild = m_pFirstChild.Get(); pChild; pChild = pChild->m_pNextSibling.Get())
        if (pChild->m_name == name)
            return pChild;
    return nullptr;
}

Math::Matrix34 GraphNode::GetWorldMatrix() const
{
    if (!m_pParent)
        return m_localMatrix;
    if (m_uKeptAt != UINT64_MAX) {
        const GraphNode* pNode = this;
        while (pNode && pNode->m_uChangedAt <= m_uKeptAt)
            pNode = pNode->m_pParent;
        if (!pNode)
            return m_keptWorld; // nothing on the way up changed since it was found
    }
    const uint64_t uNow = s_uChangeClock.load(std::memory_order_relaxed);
#if QMU_PACKED_MATRIX34
    // the parents' local matrices from the node up, as the scalar product does: each step
    // is one parent times what was found below it
    Math::PackedMatrix34 world = Math::LoadPacked(m_localMatrix);
    for (const GraphNode* pNode = m_pParent; pNode; pNode = pNode->m_pParent)
        world = Math::MultiplyPacked(Math::LoadPacked(pNode->m_localMatrix), world);
    Math::StorePacked(world, m_keptWorld);
#else
    Math::Matrix34 world = m_localMatrix;
    for (const GraphNode* pNode = m_pParent; pNode; pNode = pNode->m_pParent)
        world = pNode->m_localMatrix * world;
    m_keptWorld = world;
#endif
    m_uKeptAt = uNow;
    return m_keptWorld;
}

void GraphNode::ForceWorldMatrix(const Math::Matrix34& world)
{
    if (!m_pParent) {
        m_localMatrix = world;
    } else {
#if QMU_PACKED_MATRIX34
        Math::StorePacked(Math::MultiplyPacked(Math::LoadPacked(m_pParent->GetWorldMatrix().InverseRigid()),
                                               Math::LoadPacked(world)),
                          m_localMatrix);
#else
        m_localMatrix = m_pParent->GetWorldMatrix().InverseRigid() * world;
#endif
    }
    MarkChanged();
}

Scene::Scene() { Reset(); }

Scene& Scene::GetInstance()
{
    static Scene s_scene;
    return s_scene;
}

namespace {

void PrepareSubtree(GraphNode* pNode, uint64_t uFrameIndex)
{
    for (; pNode; pNode = pNode->GetSiblingNode()) {
        // a subtree of plain nodes has nothing to prepare
        if (!pNode->IsVisible() || pNode->GetPreparingNodeCount() == 0)
            continue;
        pNode->PrepareRender(uFrameIndex);
        PrepareSubtree(pNode->GetChildNode(), uFrameIndex);
    }
}

} // namespace

void Scene::PrepareRender(uint64_t uFrameIndex)
{
    // the root is held for the walk: a node's preparation may not reset the scene under it
    StrongPtr<GraphNode> pRoot = m_pRoot;
    PrepareSubtree(pRoot.Get(), uFrameIndex);
}

void Scene::Reset()
{
    m_pRoot = new GraphNode(StringId("SceneRoot"));
    m_vRenderSetting = Math::Vector4(1.f, 0.f, 0.f, 0.f);
}

} // namespace Brenmor::Graphics
