#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"

#include <algorithm>
#include <bit>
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
    m_aRecords.clear(); // a new buffer holds none of the quads
    m_uPrimitiveCount = 0;
    m_bHasGeometry = true;
    return 0;
}

void Va2SkidMarksRenderer::RegisterPool(const Va2SkidMarkQuad* pPool, int iCount, const uint64_t* pActiveBits)
{
    for (Pool& pool : m_Pools) {
        if (pool.pQuads == pPool) {
            pool.iCount = iCount;
            pool.pActiveBits = pActiveBits;
            return;
        }
    }
    m_Pools.push_back({pPool, iCount, pActiveBits});
}

void Va2SkidMarksRenderer::UnregisterPool(const Va2SkidMarkQuad* pPool)
{
    auto it = std::find_if(m_Pools.begin(), m_Pools.end(), [pPool](const Pool& p) { return p.pQuads == pPool; });
    if (it != m_Pools.end())
        m_Pools.erase(it);
    // the pool is about to be freed: another one may be made at its address
    auto itRecord = std::find_if(m_aRecords.begin(), m_aRecords.end(),
                                 [pPool](const PoolRecord& r) { return r.pQuads == pPool; });
    if (itRecord != m_aRecords.end())
        m_aRecords.erase(itRecord);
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

Va2SkidMarksRenderer::PoolRecord& Va2SkidMarksRenderer::RecordFor(const Pool& pool, size_t uHint)
{
    // the pools come in the same order frame after frame: the record at the pool's own
    // place is tried before the others
    auto it = uHint < m_aRecords.size() && m_aRecords[uHint].pQuads == pool.pQuads
                  ? m_aRecords.begin() + static_cast<std::ptrdiff_t>(uHint)
                  : std::find_if(m_aRecords.begin(), m_aRecords.end(),
                                 [&pool](const PoolRecord& r) { return r.pQuads == pool.pQuads; });
    if (it == m_aRecords.end()) {
        m_aRecords.emplace_back();
        it = m_aRecords.end() - 1;
        it->pQuads = pool.pQuads;
    }
    const size_t uCount = static_cast<size_t>(std::max(pool.iCount, 0));
    // A pool left out of the last rebuild may have had its place taken by others' quads.
    if (it->uRebuild + 1 != m_uRebuilds || it->aWritten.size() != uCount)
        it->aWritten.assign(uCount, WrittenQuad());
    it->uRebuild = m_uRebuilds;
    return *it;
}

uint32_t Va2SkidMarksRenderer::LayQuad(const Va2SkidMarkQuad& quad, WrittenQuad& written, uint32_t n)
{
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    if (!quad.m_bActive) {
        written.uFirst = WrittenQuad::kNowhere;
        return 0;
    }
    const uint32_t uColor = QuadColor(quad.m_fAlpha);
    if (written.uFirst != n || written.uRevision != quad.m_uRevision) {
        for (uint32_t j = 0; j < 6; ++j) {
            const int k = kOrder[j];
            Va2SkidMarkVertex& v = m_vertices[n + j];
            v.x = quad.m_avCorners[k].x;
            v.y = quad.m_avCorners[k].y;
            v.z = quad.m_avCorners[k].z;
            v.u = quad.m_avUVs[k].x;
            v.v = quad.m_avUVs[k].y;
            v.uColor = uColor;
        }
        m_uWrittenVertices += 6;
        written = WrittenQuad{n, quad.m_uRevision, uColor};
    } else if (written.uColor != uColor) {
        for (uint32_t k = 0; k < 6; ++k)
            m_vertices[n + k].uColor = uColor;
        m_uRecolouredVertices += 6;
        written.uColor = uColor;
    }
    return 6;
}

void Va2SkidMarksRenderer::RebuildVertices()
{
    uint32_t n = 0;
    m_uWrittenVertices = 0;
    m_uRecolouredVertices = 0;
    ++m_uRebuilds;
    if (m_bHasGeometry) {
        for (size_t p = 0; p < m_Pools.size(); ++p) {
            const Pool& pool = m_Pools[p];
            PoolRecord& record = RecordFor(pool, p);
            if (pool.pActiveBits) {
                // Only the active quads, in pool order. An inactive quad's record may keep
                // its old place: it comes back only with a new revision, which rewrites it.
                const int iWords = (std::max(pool.iCount, 0) + 63) / 64;
                for (int w = 0; w < iWords; ++w) {
                    for (uint64_t uBits = pool.pActiveBits[w]; uBits != 0; uBits &= uBits - 1) {
                        const int i = w * 64 + std::countr_zero(uBits);
                        if (i >= pool.iCount)
                            break;
                        WrittenQuad& written = record.aWritten[static_cast<size_t>(i)];
                        if (n + 6 > m_uMaxVertices) {
                            written.uFirst = WrittenQuad::kNowhere; // no room left: not in the buffer
                            continue;
                        }
                        n += LayQuad(pool.pQuads[i], written, n);
                    }
                }
                continue;
            }
            int i = 0;
            for (; i < pool.iCount && n + 6 <= m_uMaxVertices; ++i)
                n += LayQuad(pool.pQuads[i], record.aWritten[static_cast<size_t>(i)], n);
            for (; i < pool.iCount; ++i) // no room left: not in the buffer
                record.aWritten[static_cast<size_t>(i)].uFirst = WrittenQuad::kNowhere;
        }
    }
    m_uPrimitiveCount = n / 3;
    m_Pools.clear();
}
