#pragma once
// The one render entity that draws every skid mark of every car. Each skid-mark component
// hands its quad pool in every frame; once per frame the renderer lays every active quad
// of every pool it was handed into one dynamic vertex buffer (two triangles a quad), pools
// in hand-in order and quads in pool order, and draws it in a single call with the shared
// "SKIDMARKS" material. From one frame to the next most quads neither change nor leave:
// a pool that also hands in which of its quads were laid anew or changed colour since the
// last rebuild has its unchanged quads moved as whole blocks to their new places (quads
// before them appeared or faded out), and only the laid quads written and the recoloured
// ones given their new colour. Headless nothing is drawn: the buffer, its triangle count
// and the material are kept for tests to read.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/render/Material.h"
#include "platform/render/SceneGraph.h"

struct Va2SkidMarkQuad;

// One vertex of the buffer: position, texture coordinates, colour (24 bytes).
struct Va2SkidMarkVertex {
    float x = 0.f, y = 0.f, z = 0.f;
    float u = 0.f, v = 0.f;
    uint32_t uColor = 0; // 0xAARRGGBB
};
static_assert(sizeof(Va2SkidMarkVertex) == 24, "a skid-mark vertex takes 24 bytes");

class Va2SkidMarksRenderer : public Brenmor::Graphics::GraphNode {
    QMU_DECLARE_TYPE(Va2SkidMarksRenderer)

public:
    static constexpr uint32_t kMaxVertices = 60000; // 10000 quads
    static constexpr const char* kEffectPath = "DATA:/ENGINE/Effects/SkidMark.PFX";
    static constexpr const char* kMaterialName = "SKIDMARKS";
    static constexpr const char* kRenderLayer = "ParticleEmitterUnlit";

    Va2SkidMarksRenderer();
    ~Va2SkidMarksRenderer() override;

    // The shared "SKIDMARKS" material over the skid-mark effect. Headless materials hold no
    // texture nor blend state: the renderer keeps its diffuse map's path and blending.
    static Brenmor::StrongPtr<Brenmor::Graphics::Material> CreateMaterial();

    // Makes the vertex buffer of kMaxVertices vertices and its one triangle-list command
    // (empty); 0 on success.
    int CreateGeometry();
    void SetMaterial(const Brenmor::StrongPtr<Brenmor::Graphics::Material>& pMaterial) { m_spMaterial = pMaterial; }
    Brenmor::Graphics::Material* GetMaterial() const { return m_spMaterial.Get(); }
    // The material's "DiffuseMap" texture, blended multiplicatively with what lies below.
    void SetDiffuseMap(const std::string& sPath) { m_sDiffuseMap = sPath; }
    const std::string& GetDiffuseMap() const { return m_sDiffuseMap; }
    bool IsMultiplicativeAlpha() const { return true; }

    // A pool already handed in gets its new count and bits; another is appended. With
    // pActiveBits (one bit per quad, 64 to a word, set exactly for the active quads) only the
    // quads of set bits are read; without it every quad is looked at. With pLaidBits and
    // pRecolouredBits as well (same layout: the quads whose corners or texture coordinates
    // were written, and those whose colour changed, since the rebuild that last laid the
    // pool), the quads of neither keep the vertices they had and are only moved; the
    // rebuild clears both. Without them every active quad is written again.
    void RegisterPool(const Va2SkidMarkQuad* pPool, int iCount, const uint64_t* pActiveBits = nullptr,
                      uint64_t* pLaidBits = nullptr, uint64_t* pRecolouredBits = nullptr);
    // Takes the pool out, the others keep their order; nothing when it is absent.
    void UnregisterPool(const Va2SkidMarkQuad* pPool);
    size_t GetPoolCount() const { return m_Pools.size(); }

    // Once per view: the buffer is rebuilt on the first call of a frame only. True when
    // there is something to draw.
    bool PrepareRender(uint64_t uFrameIndex) override;
    // Lays every active quad of the pools handed in, in order, while the buffer has room;
    // then forgets the pools (each component hands its pool in again next frame).
    void RebuildVertices();
    // What the last RebuildVertices cost: vertices written whole (6 per quad laid anew),
    // recoloured, and moved unchanged.
    uint32_t GetWrittenVertexCount() const { return m_uWrittenVertices; }
    uint32_t GetRecolouredVertexCount() const { return m_uRecolouredVertices; }
    uint32_t GetMovedVertexCount() const { return m_uMovedVertices; }

    // What the draw call would draw: the buffer's first GetVertexCount() vertices.
    const std::vector<Va2SkidMarkVertex>& GetVertices() const { return m_vertices; }
    uint32_t GetVertexCount() const { return m_uPrimitiveCount * 3; }
    uint32_t GetPrimitiveCount() const { return m_uPrimitiveCount; } // triangles
    uint32_t GetMaxVertices() const { return m_uMaxVertices; }
    bool HasGeometry() const { return m_bHasGeometry; }

    // The colour of a quad of that alpha: white with 0x32 and 0xB4 in its two low bytes and
    // the alpha byte (QuadAlphaByte) in its high byte.
    static uint32_t QuadColor(float fAlpha) { return (QuadAlphaByte(fAlpha) << 24) | 0x00FFB432u; }
    // fAlpha * 255 rounded down, held within 0 to 255. While the alpha only falls, the byte
    // stays until fAlpha * 255 drops below it.
    static uint32_t QuadAlphaByte(float fAlpha)
    {
        // clamp: a strong mark (slip above 2) or a global factor above 2 must stay opaque,
        // not wrap round to a faint one
        const float fByte = fAlpha * 255.f;
        return fByte >= 255.f ? 255u : (fByte > 0.f ? static_cast<uint32_t>(fByte) : 0u);
    }

private:
    struct Pool {
        const Va2SkidMarkQuad* pQuads = nullptr;
        int iCount = 0;
        const uint64_t* pActiveBits = nullptr; // see RegisterPool; null: every quad is looked at
        uint64_t* pLaidBits = nullptr;         // null: every active quad is written
        uint64_t* pRecolouredBits = nullptr;
        size_t uRecord = 0; // index in m_aRecords
    };
    // What the buffer holds of one pool since the rebuild that laid it.
    struct PoolRecord {
        const Va2SkidMarkQuad* pQuads = nullptr;
        uint64_t uHandedIn = 0; // m_uRebuilds when last handed in
        size_t uSlot = 0;       // its place in m_Pools then
        // Valid only when the pool was laid whole by the last rebuild (uLaid == m_uRebuilds)
        // with its laid and recoloured bits: its active quads, in pool order, from uBase on.
        bool bWhole = false;
        uint64_t uLaid = 0;
        uint32_t uBase = 0;
        std::vector<uint64_t> aActive; // the active bits as laid
    };
    // Vertices that keep their content and only change place.
    struct Move {
        uint32_t uFrom = 0, uTo = 0, uCount = 0;
    };
    // A quad to write whole, or only to recolour, at vertex uAt.
    struct QuadAt {
        const Va2SkidMarkQuad* pQuad = nullptr;
        uint32_t uAt = 0;
    };
    // The record of that pool, made when missing; the one at uHint is tried first.
    size_t RecordFor(const Va2SkidMarkQuad* pPool, size_t uHint);
    // Plans pool p, laid from vertex n: the moves, writes and recolours; returns the vertex
    // after it. uOldEnd: where the last pool planned from its record ended before.
    uint32_t PlanPool(Pool& pool, uint32_t n, uint32_t& uOldEnd);
    void AddMove(uint32_t uFrom, uint32_t uTo, uint32_t uCount);
    void WriteQuad(const Va2SkidMarkQuad& quad, uint32_t n);

    Brenmor::StrongPtr<Brenmor::Graphics::Material> m_spMaterial;
    std::string m_sDiffuseMap;
    bool m_bHasGeometry = false;
    uint32_t m_uMaxVertices = 0;
    std::vector<Va2SkidMarkVertex> m_vertices; // the dynamic vertex buffer, sized once
    uint32_t m_uPrimitiveCount = 0;            // triangles of the one draw command
    std::vector<Pool> m_Pools;                 // handed in since the last rebuild
    std::vector<PoolRecord> m_aRecords;        // by pool, kept from rebuild to rebuild
    std::vector<Move> m_aMoves;                // this rebuild's plan, kept for its capacity
    std::vector<QuadAt> m_aWrites;
    std::vector<QuadAt> m_aRecolours;
    uint64_t m_uRebuilds = 0;                  // rebuilds since the renderer was made
    uint32_t m_uWrittenVertices = 0;
    uint32_t m_uRecolouredVertices = 0;
    uint32_t m_uMovedVertices = 0;
    uint64_t m_uLastFrame = 0;
    bool m_bRendered = false;                  // m_uLastFrame is valid
};
