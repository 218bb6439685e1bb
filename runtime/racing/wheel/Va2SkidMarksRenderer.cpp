#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"

#include <algorithm>
#include <cmath>

#include "runtime/racing/wheel/Va2SkidMarks.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2SkidMarksRenderer, "Va2SkidMarksRenderer", Graphics::GraphNode)

Va2SkidMarksRenderer::Va2SkidMarksRenderer() : GraphNode(StringId("SkidMarkRenderer")) {}

Va2SkidMarksRenderer::~Va2SkidMarksRenderer() = default;

StrongPtr<Graphics::Material> Va2SkidMarksRenderer::CreateMaterial()
{
    StrongPtr<Graphics::Material> pMaterial(new Graphics::Material());
    pMaterial->SetName(kMaterialName);
    pMaterial->SetEffectName(StringId(kEffectPath));
    return pMaterial;
}

int Va2SkidMarksRenderer::CreateGeometry()
{
    m_uMaxVertices = kMaxVertices;
    m_vertices.assign(kMaxVertices, Va2SkidMarkVertex());
    m_uPrimitiveCount = 0;
    m_bHasGeometry = true;
    return 0;
}

void Va2SkidMarksRenderer::RegisterPool(const Va2SkidMarkQuad* pPool, int iCount)
{
    for (Pool& pool : m_Pools) {
        if (pool.pQuads == pPool) {
            pool.iCount = iCount;
            return;
        }
    }
    m_Pools.push_back({pPool, iCount});
}

void Va2SkidMarksRenderer::UnregisterPool(const Va2SkidMarkQuad* pPool)
{
    auto it = std::find_if(m_Pools.begin(), m_Pools.end(), [pPool](const Pool& p) { return p.pQuads == pPool; });
    if (it != m_Pools.end())
        m_Pools.erase(it);
}

bool Va2SkidMarksRenderer::PrepareRender(uint64_t uFrameIndex)
{
    if (!m_bRendered || uFrameIndex != m_uLastFrame) {
        RebuildVertices();
        m_uLastFrame = uFrameIndex;
        m_bRendered = true;
    }
    return m_uPrimitiveCount > 0;
}

uint32_t Va2SkidMarksRenderer::QuadColor(float fAlpha)
{
    // clamp: a strong mark (slip above 2) or a global factor above 2 must stay opaque, not
    // wrap round to a faint one
    const float fByte = fAlpha * 255.f;
    const uint32_t uAlpha = fByte >= 255.f ? 255u : (fByte > 0.f ? static_cast<uint32_t>(fByte) : 0u);
    return (uAlpha << 24) | 0x00FF0000u | 0x0000B400u | 0x00000032u;
}

void Va2SkidMarksRenderer::RebuildVertices()
{
    uint32_t n = 0;
    if (m_bHasGeometry) {
        static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (const Pool& pool : m_Pools) {
            for (int i = 0; i < pool.iCount && n + 6 <= m_uMaxVertices; ++i) {
                const Va2SkidMarkQuad& quad = pool.pQuads[i];
                if (!quad.m_bActive)
                    continue;
                const uint32_t uColor = QuadColor(quad.m_fAlpha);
                for (int k : kOrder) {
                    Va2SkidMarkVertex& v = m_vertices[n++];
                    v.x = quad.m_avCorners[k].x;
                    v.y = quad.m_avCorners[k].y;
                    v.z = quad.m_avCorners[k].z;
                    v.u = quad.m_avUVs[k].x;
                    v.v = quad.m_avUVs[k].y;
                    v.uColor = uColor;
                }
            }
        }
    }
    m_uPrimitiveCount = n / 3;
    m_Pools.clear();
}
