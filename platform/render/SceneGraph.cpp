#include "platform/render/SceneGraph.h"

#include <utility>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define QMU_SCENE_GRAPH_SSE 1
#endif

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

namespace {

#if QMU_SCENE_GRAPH_SSE
// A matrix as four registers, one axis (or the translation) each in lanes 0-2; lane 3 carries
// whatever the load brought and is never stored.
struct PackedMatrix {
    __m128 x, y, z, t;
};

// Loads stay inside the 48 bytes of the matrix: the translation comes with the z axis's last
// value in front and is turned into place.
inline PackedMatrix Load(const Math::Matrix34& m)
{
    PackedMatrix p;
    p.x = _mm_loadu_ps(&m.xAxis.x);
    p.y = _mm_loadu_ps(&m.yAxis.x);
    p.z = _mm_loadu_ps(&m.zAxis.x);
    p.t = _mm_shuffle_ps(_mm_loadu_ps(&m.zAxis.z), _mm_loadu_ps(&m.zAxis.z), _MM_SHUFFLE(0, 3, 2, 1));
    return p;
}

inline void Store(const PackedMatrix& p, Math::Matrix34& m)
{
    _mm_storeu_ps(&m.xAxis.x, p.x);
    _mm_storeu_ps(&m.yAxis.x, p.y);
    _mm_storeu_ps(&m.zAxis.x, p.z);
    // then (z.z, t.x, t.y, t.z) over the last 16 bytes, which puts the translation in place
    const __m128 zzt = _mm_shuffle_ps(p.z, p.t, _MM_SHUFFLE(0, 0, 2, 2)); // (z.z, z.z, t.x, t.x)
    _mm_storeu_ps(&m.zAxis.z, _mm_shuffle_ps(zzt, p.t, _MM_SHUFFLE(2, 1, 2, 0)));
}

// a.TransformVector(v) lane by lane, with the same operations in the same order as the
// scalar form: (a.x * v.x + a.y * v.y) + a.z * v.z.
inline __m128 TransformVector(const PackedMatrix& a, __m128 v)
{
    const __m128 vx = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 vy = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 vz = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, vx), _mm_mul_ps(a.y, vy)), _mm_mul_ps(a.z, vz));
}

// a * b, bit for bit the scalar product (each lane is one float of the scalar form).
inline PackedMatrix Multiply(const PackedMatrix& a, const PackedMatrix& b)
{
    PackedMatrix m;
    m.x = TransformVector(a, b.x);
    m.y = TransformVector(a, b.y);
    m.z = TransformVector(a, b.z);
    m.t = _mm_add_ps(TransformVector(a, b.t), a.t);
    return m;
}
#endif

} // namespace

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
#if QMU_SCENE_GRAPH_SSE
    // the parents' local matrices from the node up, as the scalar product does: each step
    // is one parent times what was found below it
    PackedMatrix world = Load(m_localMatrix);
    for (const GraphNode* pNode = m_pParent; pNode; pNode = pNode->m_pParent)
        world = Multiply(Load(pNode->m_localMatrix), world);
    Store(world, m_keptWorld);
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
#if QMU_SCENE_GRAPH_SSE
        Store(Multiply(Load(m_pParent->GetWorldMatrix().InverseRigid()), Load(world)), m_localMatrix);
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
