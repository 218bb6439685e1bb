#include "platform/render/SceneGraph.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "platform/math/PackedMatrix34.h"

namespace Brenmor::Graphics {

QMU_IMPLEMENT_ROOT_TYPE(GraphNode, "Brenmor::Graphics::GraphNode")
QMU_IMPLEMENT_TYPE(SkinMesh, "Brenmor::Graphics::SkinMesh", GraphNode)

GraphNode::GraphNode(StringId name) : m_name(name) {}

GraphNode::~GraphNode()
{
    if (m_uPreparingNodes != 0)
        MarkTreeChanged();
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
    if (iCount != 0)
        MarkTreeChanged();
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

#if QMU_PACKED_MATRIX34
namespace {

// Lanes 0-2 of the values, as a mask of the first three bits.
constexpr int kXyzLanes = 0x7;

bool AllFinite(__m128 v)
{
    const __m128 vMagnitude = _mm_andnot_ps(_mm_set1_ps(-0.f), v);
    return (_mm_movemask_ps(_mm_cmplt_ps(vMagnitude, _mm_set1_ps(std::numeric_limits<float>::infinity()))) &
            kXyzLanes) == kXyzLanes;
}

// Every one of the matrix's 12 values finite and none -0 (their bits are not the sign bit alone).
bool AllFiniteNoNegativeZero(const Math::PackedMatrix34& m)
{
    const __m128 vSign = _mm_set1_ps(-0.f);
    const __m128 vInfinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128i iSign = _mm_castps_si128(vSign);
    const __m128 vFinite = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(vSign, m.x), vInfinity),
                                                 _mm_cmplt_ps(_mm_andnot_ps(vSign, m.y), vInfinity)),
                                      _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(vSign, m.z), vInfinity),
                                                 _mm_cmplt_ps(_mm_andnot_ps(vSign, m.t), vInfinity)));
    const __m128i iNegativeZero =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_castps_si128(m.x), iSign),
                                  _mm_cmpeq_epi32(_mm_castps_si128(m.y), iSign)),
                     _mm_or_si128(_mm_cmpeq_epi32(_mm_castps_si128(m.z), iSign),
                                  _mm_cmpeq_epi32(_mm_castps_si128(m.t), iSign)));
    return (_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(iNegativeZero), vFinite)) & kXyzLanes) == kXyzLanes;
}

// The translation in lanes 0-2, read inside the matrix's 48 bytes.
__m128 LoadTranslation(const Math::Matrix34& m)
{
    const __m128 zt = _mm_loadu_ps(&m.zAxis.z);
    return _mm_shuffle_ps(zt, zt, _MM_SHUFFLE(0, 3, 2, 1));
}

} // namespace
#endif

bool GraphNode::IsShiftOnly() const
{
    if (m_uShapeFoundAt != m_uChangedAt) {
#if QMU_PACKED_MATRIX34
        // 0 == -0 for the compares: the zeros' signs do not matter, the ones must be exact
        const __m128 x = _mm_cmpeq_ps(_mm_loadu_ps(&m_localMatrix.xAxis.x), _mm_setr_ps(1.f, 0.f, 0.f, 0.f));
        const __m128 y = _mm_cmpeq_ps(_mm_loadu_ps(&m_localMatrix.yAxis.x), _mm_setr_ps(0.f, 1.f, 0.f, 0.f));
        const __m128 z = _mm_cmpeq_ps(_mm_loadu_ps(&m_localMatrix.zAxis.x), _mm_setr_ps(0.f, 0.f, 1.f, 0.f));
        m_bShiftOnly = (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(x, y), z)) & kXyzLanes) == kXyzLanes;
#else
        const Math::Matrix34& m = m_localMatrix;
        m_bShiftOnly = m.xAxis == Math::Vector3(1.f, 0.f, 0.f) && m.yAxis == Math::Vector3(0.f, 1.f, 0.f) &&
                       m.zAxis == Math::Vector3(0.f, 0.f, 1.f);
#endif
        m_uShapeFoundAt = m_uChangedAt;
    }
    return m_bShiftOnly;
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
    // is one parent times what was found below it. A parent that only shifts (a skeleton's
    // joints, the scene's root) adds its translation instead where that is the product to
    // the bit: while every value found so far is finite and none is -0, its turn's ones
    // and signed zeros give each value back unchanged.
    Math::PackedMatrix34 world = Math::LoadPacked(m_localMatrix);
    bool bPlainKnown = false; // whether bPlain holds for the values in world
    bool bPlain = false;
    for (const GraphNode* pNode = m_pParent; pNode; pNode = pNode->m_pParent) {
        if (pNode->IsShiftOnly()) {
            if (!bPlainKnown) {
                bPlain = AllFiniteNoNegativeZero(world);
                bPlainKnown = true;
            }
            if (bPlain) {
                world.t = _mm_add_ps(world.t, LoadTranslation(pNode->m_localMatrix));
                // a sum of a value that is not -0 is never -0; it may have left the finite range
                bPlain = AllFinite(world.t);
                continue;
            }
        }
        world = Math::MultiplyPacked(Math::LoadPacked(pNode->m_localMatrix), world);
        bPlainKnown = false;
    }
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
        Math::StoreLocalFromWorld(m_pParent->GetWorldMatrix(), world, m_localMatrix);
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

// Prepares the shown subtrees from pNode and its later siblings, parents before children,
// and lists each node prepared in apWalk; the first uDone nodes of apWalk were prepared
// already this frame and are not asked again.
void PrepareSubtree(GraphNode* pNode, uint64_t uFrameIndex, std::vector<GraphNode*>& apWalk, size_t uDone)
{
    for (; pNode; pNode = pNode->GetSiblingNode()) {
        // a subtree of plain nodes has nothing to prepare
        if (!pNode->IsVisible() || pNode->GetPreparingNodeCount() == 0)
            continue;
        if (std::find(apWalk.begin(), apWalk.begin() + static_cast<std::ptrdiff_t>(uDone), pNode) ==
            apWalk.begin() + static_cast<std::ptrdiff_t>(uDone)) {
            apWalk.push_back(pNode);
            pNode->PrepareRender(uFrameIndex);
        }
        PrepareSubtree(pNode->GetChildNode(), uFrameIndex, apWalk, uDone);
    }
}

} // namespace

void Scene::PrepareRender(uint64_t uFrameIndex)
{
    // the root is held for the walk: a node's preparation may not reset the scene under it
    StrongPtr<GraphNode> pRoot = m_pRoot;
    const uint64_t uVersion = GraphNode::GetTreeVersion();
    size_t uDone = 0;
    if (uVersion == m_uWalkVersion) {
        // Nothing was linked, unlinked, shown, hidden, found plain or destroyed since the last
        // walk: the same nodes, in the same order. A preparation that changes the graph ends
        // the list there (a later node might be gone) and the walk goes on through the graph.
        while (uDone < m_apWalk.size()) {
            m_apWalk[uDone++]->PrepareRender(uFrameIndex);
            if (GraphNode::GetTreeVersion() != uVersion)
                break;
        }
        if (GraphNode::GetTreeVersion() == uVersion)
            return;
    }
    m_apWalk.resize(uDone);
    const uint64_t uWalked = GraphNode::GetTreeVersion();
    PrepareSubtree(pRoot.Get(), uFrameIndex, m_apWalk, uDone);
    // kept for the next frames only when this walk saw the whole graph unchanged
    m_uWalkVersion = uDone == 0 && GraphNode::GetTreeVersion() == uWalked ? uWalked : UINT64_MAX;
}

void Scene::Reset()
{
    GraphNode::MarkTreeChanged(); // the old root may live on elsewhere
    m_pRoot = new GraphNode(StringId("SceneRoot"));
    m_vRenderSetting = Math::Vector4(1.f, 0.f, 0.f, 0.f);
}

} // namespace Brenmor::Graphics
