#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/core/ParallelRunner.h"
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

size_t Va2SkidMarksRenderer::SlotOf(const Va2SkidMarkQuad* pPool) const
{
    // Fibonacci hashing: the pools lie a few kilobytes apart, their high product bits differ
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(pPool) * uint64_t{0x9E3779B97F4A7C15}) >> m_iSlotShift);
}

void Va2SkidMarksRenderer::ClearPoolSlots(size_t uSize)
{
    if (uSize != 0) {
        m_aPoolSlots.assign(uSize, PoolSlot());
        m_iSlotShift = 64 - std::countr_zero(uSize);
        m_uSlotGeneration = 1;
    } else if (++m_uSlotGeneration == 0) { // wrapped round: old slots could pass for current
        m_aPoolSlots.assign(m_aPoolSlots.size(), PoolSlot());
        m_uSlotGeneration = 1;
    }
}

void Va2SkidMarksRenderer::InsertPoolSlot(uint32_t uPool)
{
    const size_t uMask = m_aPoolSlots.size() - 1;
    size_t h = SlotOf(m_Pools[uPool].pQuads);
    while (m_aPoolSlots[h].uGeneration == m_uSlotGeneration)
        h = (h + 1) & uMask;
    m_aPoolSlots[h] = PoolSlot{m_Pools[uPool].pQuads, m_uSlotGeneration, uPool};
}

void Va2SkidMarksRenderer::RegisterPool(const Va2SkidMarkQuad* pPool, int iCount, const uint64_t* pActiveBits)
{
    if (m_aPoolSlots.size() < 2 * (m_Pools.size() + 1)) {
        // at most half full, so that a look-up meets an empty slot soon
        ClearPoolSlots(std::max<size_t>(64, std::bit_ceil(4 * (m_Pools.size() + 1))));
        for (uint32_t u = 0; u < m_Pools.size(); ++u)
            InsertPoolSlot(u);
    }
    const size_t uMask = m_aPoolSlots.size() - 1;
    for (size_t h = SlotOf(pPool);; h = (h + 1) & uMask) {
        PoolSlot& slot = m_aPoolSlots[h];
        if (slot.uGeneration != m_uSlotGeneration) {
            slot = PoolSlot{pPool, m_uSlotGeneration, static_cast<uint32_t>(m_Pools.size())};
            m_Pools.push_back({pPool, iCount, pActiveBits});
            return;
        }
        if (slot.pQuads == pPool) {
            Pool& pool = m_Pools[slot.uPool];
            pool.iCount = iCount;
            pool.pActiveBits = pActiveBits;
            return;
        }
    }
}

void Va2SkidMarksRenderer::UnregisterPool(const Va2SkidMarkQuad* pPool)
{
    auto it = std::find_if(m_Pools.begin(), m_Pools.end(), [pPool](const Pool& p) { return p.pQuads == pPool; });
    if (it != m_Pools.end()) {
        m_Pools.erase(it);
        // the pools after it moved down one place
        ClearPoolSlots();
        for (uint32_t u = 0; u < m_Pools.size(); ++u)
            InsertPoolSlot(u);
    }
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

namespace {

// A quad is laid by copying bytes: a vertex's position and texture coordinates sit in it as
// they sit in the quad's corner and texture coordinates, so each vertex takes one 16-byte
// copy of its corner (the 4 bytes after the corner land where the texture coordinates go),
// one 8-byte copy of its texture coordinates over them and its colour. The bits are the
// quad's, as a copy field by field gives, in a fraction of the instructions.
static_assert(sizeof(Brenmor::Math::Vector3) == 12 && sizeof(Brenmor::Math::Vector2) == 8,
              "corners and texture coordinates are packed floats");
static_assert(std::is_standard_layout_v<Va2SkidMarkQuad>, "a quad is read by byte offsets");
static_assert(offsetof(Va2SkidMarkQuad, m_avUVs) == offsetof(Va2SkidMarkQuad, m_avCorners) + 48,
              "the 16 bytes read from the last corner stay inside the quad");
static_assert(offsetof(Va2SkidMarkVertex, u) == 12 && offsetof(Va2SkidMarkVertex, v) == 16 &&
                  offsetof(Va2SkidMarkVertex, uColor) == 20,
              "a vertex is its corner, then its texture coordinates, then its colour");

struct Bytes16 {
    unsigned char a[16];
};

void WriteQuadVertices(Va2SkidMarkVertex* pOut, const Va2SkidMarkQuad& quad, uint32_t uColor)
{
    const unsigned char* pCorners = reinterpret_cast<const unsigned char*>(&quad) + offsetof(Va2SkidMarkQuad, m_avCorners);
    const unsigned char* pUVs = reinterpret_cast<const unsigned char*>(&quad) + offsetof(Va2SkidMarkQuad, m_avUVs);
    // all read before anything is written: the buffer's bytes could alias the quad's for all
    // the compiler knows, and it would read them again after every write
    Bytes16 aCorner[4];
    uint64_t auUV[4];
    for (int k = 0; k < 4; ++k) {
        std::memcpy(&aCorner[k], pCorners + 12 * k, 16);
        std::memcpy(&auUV[k], pUVs + 8 * k, 8);
    }
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    unsigned char* pBytes = reinterpret_cast<unsigned char*>(pOut);
    for (int j = 0; j < 6; ++j) {
        unsigned char* pVertex = pBytes + sizeof(Va2SkidMarkVertex) * static_cast<size_t>(j);
        std::memcpy(pVertex, &aCorner[kOrder[j]], 16);
        std::memcpy(pVertex + offsetof(Va2SkidMarkVertex, u), &auUV[kOrder[j]], 8);
        std::memcpy(pVertex + offsetof(Va2SkidMarkVertex, uColor), &uColor, 4);
    }
}

} // namespace

uint32_t Va2SkidMarksRenderer::CountLaid(const Pool& pool)
{
    const int iCount = pool.iCount;
    const int iWords = (std::max(iCount, 0) + 63) / 64;
    uint32_t uLaid = 0;
    for (int w = 0; w < iWords; ++w) {
        for (uint64_t uBits = pool.pActiveBits ? pool.pActiveBits[w] : ~uint64_t{0}; uBits != 0; uBits &= uBits - 1) {
            const int i = w * 64 + std::countr_zero(uBits);
            if (i >= iCount)
                break;
            uLaid += pool.pQuads[i].m_bActive ? 1u : 0u;
        }
    }
    return uLaid;
}

uint32_t Va2SkidMarksRenderer::LayPool(size_t p)
{
    const Pool& pool = m_Pools[p];
    PoolPlan& plan = m_aPlans[p];
    Va2SkidMarkVertex* const pVertices = m_vertices.data();
    const uint32_t uMaxVertices = m_uMaxVertices;
    WrittenQuad* const pWritten = m_aRecords[plan.uRecord].aWritten.data();
    const Va2SkidMarkQuad* const pQuads = pool.pQuads;
    const int iCount = pool.iCount;
    const int iWords = (std::max(iCount, 0) + 63) / 64;
    uint32_t n = plan.uFirst, uWritten = 0, uRecoloured = 0;
    // A pool with its set: only the active quads, in pool order. An inactive quad's record
    // may keep its old place: it comes back only with a new revision, which rewrites it.
    // Without a set every quad is looked at.
    for (int w = 0; w < iWords; ++w) {
        for (uint64_t uBits = pool.pActiveBits ? pool.pActiveBits[w] : ~uint64_t{0}; uBits != 0; uBits &= uBits - 1) {
            const int i = w * 64 + std::countr_zero(uBits);
            if (i >= iCount)
                break;
            WrittenQuad& written = pWritten[i];
            const Va2SkidMarkQuad& quad = pQuads[i];
            if (n + 6 > uMaxVertices || !quad.m_bActive) {
                written.uFirst = WrittenQuad::kNowhere; // not in the buffer
                continue;
            }
            const uint32_t uColor = QuadColor(quad.m_fAlpha);
            if (written.uFirst != n || written.uRevision != quad.m_uRevision) {
                WriteQuadVertices(pVertices + n, quad, uColor);
                uWritten += 6;
                written = WrittenQuad{n, quad.m_uRevision, uColor};
            } else if (written.uColor != uColor) {
                for (uint32_t k = 0; k < 6; ++k)
                    pVertices[n + k].uColor = uColor;
                uRecoloured += 6;
                written.uColor = uColor;
            }
            n += 6;
        }
    }
    plan.uWritten = uWritten;
    plan.uRecoloured = uRecoloured;
    return n;
}

void Va2SkidMarksRenderer::RebuildVertices()
{
    // Fewer quads than this are laid on this thread: a run on the shared runner costs a few
    // microseconds of hand-over, about what laying two hundred quads costs.
    constexpr uint32_t kQuadsForARun = 256;
    constexpr uint32_t kChunks = 8;
    uint32_t n = 0, uWritten = 0, uRecoloured = 0;
    ++m_uRebuilds;
    if (m_bHasGeometry) {
        m_aPlans.resize(m_Pools.size());
        // At most the quads of the pools' active sets are laid (a quad of a set may have gone
        // out since): when even those are few, the pools are laid here one after the other,
        // each where the last one ended.
        uint32_t uMostQuads = 0;
        for (const Pool& pool : m_Pools) {
            const int iWords = (std::max(pool.iCount, 0) + 63) / 64;
            if (!pool.pActiveBits) {
                uMostQuads += static_cast<uint32_t>(std::max(pool.iCount, 0));
                continue;
            }
            for (int w = 0; w < iWords; ++w)
                uMostQuads += static_cast<uint32_t>(std::popcount(pool.pActiveBits[w]));
        }
        if (uMostQuads < kQuadsForARun || m_Pools.size() < 2) {
            for (size_t p = 0; p < m_Pools.size(); ++p) {
                m_aPlans[p].uRecord = static_cast<uint32_t>(&RecordFor(m_Pools[p], p) - m_aRecords.data());
                m_aPlans[p].uFirst = n;
                n = LayPool(p);
            }
        } else {
            // Each pool's place first: the pools come in order, each after the quads of those
            // before it, until the buffer's last whole quad. A quad goes in only while six more
            // vertices fit, so the buffer ends at the last multiple of six within it.
            const uint32_t uEnd = m_uMaxVertices / 6 * 6;
            uint32_t uQuads = 0;
            for (size_t p = 0; p < m_Pools.size(); ++p) {
                PoolPlan& plan = m_aPlans[p];
                // (records are all made before any is laid: a new one may move the others)
                plan.uRecord = static_cast<uint32_t>(&RecordFor(m_Pools[p], p) - m_aRecords.data());
                plan.uFirst = n;
                const uint32_t uLaid = CountLaid(m_Pools[p]);
                uQuads += uLaid;
                n = static_cast<uint32_t>(std::min<uint64_t>(uEnd, uint64_t{n} + 6u * uLaid));
            }
            // runs of pools of about equal numbers of quads; each pool writes only its own
            // vertices and records, so the order they are laid in changes nothing
            m_aChunkEnds.clear();
            uint32_t uSoFar = 0;
            for (size_t p = 0; p < m_Pools.size(); ++p) {
                uSoFar += (p + 1 < m_Pools.size() ? m_aPlans[p + 1].uFirst : n) - m_aPlans[p].uFirst;
                if (uSoFar * kChunks >= 6u * uQuads * static_cast<uint32_t>(m_aChunkEnds.size() + 1) ||
                    p + 1 == m_Pools.size())
                    m_aChunkEnds.push_back(static_cast<uint32_t>(p + 1));
            }
            Core::ParallelRunner::Shared().Run(m_aChunkEnds.size(), [this](size_t c) {
                for (uint32_t p = c == 0 ? 0 : m_aChunkEnds[c - 1]; p < m_aChunkEnds[c]; ++p)
                    LayPool(p);
            });
        }
        for (const PoolPlan& plan : m_aPlans) {
            uWritten += plan.uWritten;
            uRecoloured += plan.uRecoloured;
        }
    }
    m_uWrittenVertices = uWritten;
    m_uRecolouredVertices = uRecoloured;
    m_uPrimitiveCount = n / 3;
    m_Pools.clear();
    ClearPoolSlots();
}
