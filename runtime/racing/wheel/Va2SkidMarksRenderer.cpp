#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
    for (PoolRecord& record : m_aRecords) // a new buffer holds none of the quads
        record.bWhole = false;
    m_uPrimitiveCount = 0;
    m_bHasGeometry = true;
    return 0;
}

size_t Va2SkidMarksRenderer::RecordFor(const Va2SkidMarkQuad* pPool, size_t uHint)
{
    // the pools come in the same order frame after frame: the record at the pool's own
    // place is tried before the others
    if (uHint < m_aRecords.size() && m_aRecords[uHint].pQuads == pPool)
        return uHint;
    for (size_t r = 0; r < m_aRecords.size(); ++r)
        if (m_aRecords[r].pQuads == pPool)
            return r;
    m_aRecords.emplace_back();
    m_aRecords.back().pQuads = pPool;
    return m_aRecords.size() - 1;
}

void Va2SkidMarksRenderer::RegisterPool(const Va2SkidMarkQuad* pPool, int iCount, const uint64_t* pActiveBits,
                                        uint64_t* pLaidBits, uint64_t* pRecolouredBits)
{
    const size_t r = RecordFor(pPool, m_Pools.size());
    PoolRecord& record = m_aRecords[r];
    if (record.uHandedIn == m_uRebuilds && record.uSlot < m_Pools.size() && m_Pools[record.uSlot].pQuads == pPool) {
        m_Pools[record.uSlot] = {pPool, iCount, pActiveBits, pLaidBits, pRecolouredBits, r};
        return;
    }
    record.uHandedIn = m_uRebuilds;
    record.uSlot = m_Pools.size();
    m_Pools.push_back({pPool, iCount, pActiveBits, pLaidBits, pRecolouredBits, r});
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
    // what was handed in keeps its record under the new numbering
    for (size_t s = 0; s < m_Pools.size(); ++s) {
        m_Pools[s].uRecord = RecordFor(m_Pools[s].pQuads, m_Pools[s].uRecord);
        m_aRecords[m_Pools[s].uRecord].uSlot = s;
    }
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

void Va2SkidMarksRenderer::WriteQuad(const Va2SkidMarkQuad& quad, uint32_t n)
{
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t uColor = QuadColor(quad.m_fAlpha);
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
}

void Va2SkidMarksRenderer::AddMove(uint32_t uFrom, uint32_t uTo, uint32_t uCount)
{
    if (!m_aMoves.empty()) {
        Move& last = m_aMoves.back();
        if (last.uFrom + last.uCount == uFrom && last.uTo + last.uCount == uTo) {
            last.uCount += uCount;
            return;
        }
    }
    m_aMoves.push_back({uFrom, uTo, uCount});
}

uint32_t Va2SkidMarksRenderer::PlanPool(Pool& pool, uint32_t n, uint32_t& uOldEnd)
{
    const int iCount = std::max(pool.iCount, 0);
    const size_t uWords = (static_cast<size_t>(iCount) + 63) / 64;
    PoolRecord& record = m_aRecords[pool.uRecord];
    const bool bWasWhole = record.bWhole && record.uLaid == m_uRebuilds - 1;
    record.bWhole = false;
    if (!pool.pActiveBits) {
        for (int i = 0; i < iCount && n + 6 <= m_uMaxVertices; ++i) {
            if (pool.pQuads[i].m_bActive) {
                m_aWrites.push_back({&pool.pQuads[i], n});
                n += 6;
            }
        }
        return n;
    }
    // bits past the pool's end are not quads
    const uint64_t uLastMask = iCount % 64 == 0 ? ~uint64_t{0} : (uint64_t{1} << (iCount % 64)) - 1;
    auto active = [&](size_t w) { return pool.pActiveBits[w] & (w + 1 == uWords ? uLastMask : ~uint64_t{0}); };
    uint32_t uQuads = 0;
    for (size_t w = 0; w < uWords; ++w)
        uQuads += static_cast<uint32_t>(std::popcount(active(w)));
    const bool bTracked = pool.pLaidBits && pool.pRecolouredBits;
    const bool bFits = n + 6 * uQuads <= m_uMaxVertices;
    // The old vertices can be moved only when they are all there and their blocks come in
    // the order of the pools, so that no move overwrites vertices another has yet to read.
    const bool bMove = bTracked && bWasWhole && bFits && record.aActive.size() == uWords && record.uBase >= uOldEnd;
    if (!bMove) {
        for (size_t w = 0; w < uWords; ++w) {
            for (uint64_t uBits = active(w); uBits != 0 && n + 6 <= m_uMaxVertices; uBits &= uBits - 1) {
                m_aWrites.push_back({&pool.pQuads[w * 64 + static_cast<size_t>(std::countr_zero(uBits))], n});
                n += 6;
            }
        }
    } else {
        uint32_t uOld = record.uBase;
        for (size_t w = 0; w < uWords; ++w) {
            const uint64_t uNow = active(w);
            const uint64_t uBefore = record.aActive[w];
            const uint64_t uLaid = pool.pLaidBits[w];
            const size_t uFirst = w * 64;
            // a quad's place: the word's first place and the active quads before it
            auto at = [&](int b) {
                return n + 6 * static_cast<uint32_t>(std::popcount(uNow & ((uint64_t{1} << b) - 1)));
            };
            for (uint64_t uBits = uNow & (uLaid | ~uBefore); uBits != 0; uBits &= uBits - 1) {
                const int b = std::countr_zero(uBits);
                m_aWrites.push_back({&pool.pQuads[uFirst + static_cast<size_t>(b)], at(b)});
            }
            for (uint64_t uBits = uNow & uBefore & ~uLaid & pool.pRecolouredBits[w]; uBits != 0; uBits &= uBits - 1) {
                const int b = std::countr_zero(uBits);
                m_aRecolours.push_back({&pool.pQuads[uFirst + static_cast<size_t>(b)], at(b)});
            }
            // The quads active before and now move in blocks, broken only where a quad
            // appeared or faded out; a quad laid anew moves with its block and is written
            // over afterwards.
            const uint64_t uBoth = uNow & uBefore;
            uint64_t uDone = 0; // the bits below the current block
            for (uint64_t uEvents = uNow ^ uBefore;; uEvents &= uEvents - 1) {
                const uint64_t uEvent = uEvents & (~uEvents + 1); // lowest one; 0 when none is left
                const uint64_t uBelow = uEvent - 1;                  // all bits when none is left
                if (const uint64_t uBlock = uBoth & uBelow & ~uDone) {
                    const uint64_t uStart = uBlock & (~uBlock + 1);
                    const uint32_t uFrom = uOld + 6 * static_cast<uint32_t>(std::popcount(uBefore & (uStart - 1)));
                    const uint32_t uTo = n + 6 * static_cast<uint32_t>(std::popcount(uNow & (uStart - 1)));
                    AddMove(uFrom, uTo, 6 * static_cast<uint32_t>(std::popcount(uBlock)));
                }
                if (uEvent == 0)
                    break;
                uDone = uBelow | uEvent;
            }
            uOld += 6 * static_cast<uint32_t>(std::popcount(uBefore));
            n += 6 * static_cast<uint32_t>(std::popcount(uNow));
        }
        uOldEnd = uOld;
    }
    if (bTracked) {
        if (bFits) {
            record.bWhole = true;
            record.uLaid = m_uRebuilds;
            record.uBase = n - 6 * uQuads;
            record.aActive.resize(uWords);
            for (size_t w = 0; w < uWords; ++w)
                record.aActive[w] = active(w);
        }
        std::fill(pool.pLaidBits, pool.pLaidBits + uWords, uint64_t{0});
        std::fill(pool.pRecolouredBits, pool.pRecolouredBits + uWords, uint64_t{0});
    }
    return n;
}

void Va2SkidMarksRenderer::RebuildVertices()
{
    uint32_t n = 0;
    m_uWrittenVertices = 0;
    m_uRecolouredVertices = 0;
    m_uMovedVertices = 0;
    ++m_uRebuilds;
    if (m_bHasGeometry) {
        m_aMoves.clear();
        m_aWrites.clear();
        m_aRecolours.clear();
        uint32_t uOldEnd = 0;
        for (Pool& pool : m_Pools)
            n = PlanPool(pool, n, uOldEnd);
        // The moved blocks keep their order: those moving down are moved first to last and
        // those moving up last to first, so none overwrites vertices still to be moved.
        for (const Move& move : m_aMoves)
            if (move.uTo < move.uFrom)
                std::memmove(&m_vertices[move.uTo], &m_vertices[move.uFrom], move.uCount * sizeof(Va2SkidMarkVertex));
        for (auto it = m_aMoves.rbegin(); it != m_aMoves.rend(); ++it)
            if (it->uTo > it->uFrom)
                std::memmove(&m_vertices[it->uTo], &m_vertices[it->uFrom], it->uCount * sizeof(Va2SkidMarkVertex));
        for (const Move& move : m_aMoves)
            m_uMovedVertices += move.uTo != move.uFrom ? move.uCount : 0;
        for (const QuadAt& write : m_aWrites)
            WriteQuad(*write.pQuad, write.uAt);
        m_uWrittenVertices = 6 * static_cast<uint32_t>(m_aWrites.size());
        for (const QuadAt& recolour : m_aRecolours) {
            const uint32_t uColor = QuadColor(recolour.pQuad->m_fAlpha);
            for (uint32_t k = 0; k < 6; ++k)
                m_vertices[recolour.uAt + k].uColor = uColor;
        }
        m_uRecolouredVertices = 6 * static_cast<uint32_t>(m_aRecolours.size());
    } else {
        for (const Pool& pool : m_Pools)
            m_aRecords[pool.uRecord].bWhole = false;
    }
    m_uPrimitiveCount = n / 3;
    m_Pools.clear();
}
