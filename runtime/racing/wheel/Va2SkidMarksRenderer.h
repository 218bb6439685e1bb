#pragma once
// The one render entity that draws every skid mark of every car. Each skid-mark component
// hands its quad pool in every frame; once per frame the renderer lays every active quad
// of every pool it was handed into one dynamic vertex buffer (two triangles a quad) and
// draws it in a single call with the shared "SKIDMARKS" material. Most quads neither move
// nor change colour from one frame to the next: the buffer keeps what it held, and only a
// quad that is new, was rewritten, changed its colour byte or moved in the buffer (a quad
// before it appeared or faded out) has its vertices written again. Headless nothing is
// drawn: the buffer, its triangle count and the material are kept for tests to read.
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

    // A pool already handed in gets its new count; another is appended. With pActiveBits
    // (one bit per quad, 64 to a word, set exactly for the active quads) only the quads of
    // set bits are read; the pool's owner promises that a quad becomes active again only
    // with a new revision. Without it every quad is looked at.
    void RegisterPool(const Va2SkidMarkQuad* pPool, int iCount, const uint64_t* pActiveBits = nullptr);
    // Takes the pool out, the others keep their order; nothing when it is absent.
    void UnregisterPool(const Va2SkidMarkQuad* pPool);
    size_t GetPoolCount() const { return m_Pools.size(); }

    // Once per view: the buffer is rebuilt on the first call of a frame only. True when
    // there is something to draw.
    bool PrepareRender(uint64_t uFrameIndex) override;
    // Lays every active quad of the pools handed in, in order, while the buffer has room;
    // then forgets the pools (each component hands its pool in again next frame).
    void RebuildVertices();
    // Vertices written by the last RebuildVertices (6 per quad rewritten, colours counted
    // apart): what the frame cost.
    uint32_t GetWrittenVertexCount() const { return m_uWrittenVertices; }
    uint32_t GetRecolouredVertexCount() const { return m_uRecolouredVertices; }

    // What the draw call would draw: the buffer's first GetVertexCount() vertices.
    const std::vector<Va2SkidMarkVertex>& GetVertices() const { return m_vertices; }
    uint32_t GetVertexCount() const { return m_uPrimitiveCount * 3; }
    uint32_t GetPrimitiveCount() const { return m_uPrimitiveCount; } // triangles
    uint32_t GetMaxVertices() const { return m_uMaxVertices; }
    bool HasGeometry() const { return m_bHasGeometry; }

    // The colour of a quad of that alpha: white with 0x32 and 0xB4 in its two low bytes and
    // the alpha in its high byte.
    static uint32_t QuadColor(float fAlpha);

private:
    struct Pool {
        const Va2SkidMarkQuad* pQuads = nullptr;
        int iCount = 0;
        const uint64_t* pActiveBits = nullptr; // see RegisterPool; null: every quad is looked at
    };
    // What the buffer holds of one quad since the last rebuild.
    struct WrittenQuad {
        static constexpr uint32_t kNowhere = UINT32_MAX;
        uint32_t uFirst = kNowhere; // first vertex; kNowhere when the quad is not in the buffer
        uint32_t uRevision = 0;
        uint32_t uColor = 0;
    };
    // The written quads of one pool; valid only when the pool was laid by the last rebuild.
    struct PoolRecord {
        const Va2SkidMarkQuad* pQuads = nullptr;
        uint64_t uRebuild = 0;
        std::vector<WrittenQuad> aWritten;
    };
    // Where each pool handed in since the last rebuild sits in m_Pools, by the pool's address
    // (open addressing): a wheel hands its pool in every frame, and with many cars looking
    // through every pool already handed in cost more than the rest of the hand-in. A slot
    // whose generation is not the current one is empty; a rebuild or a pool taken out starts
    // a new generation, which empties every slot at once.
    struct PoolSlot {
        const Va2SkidMarkQuad* pQuads = nullptr;
        uint32_t uGeneration = 0;
        uint32_t uPool = 0; // index in m_Pools
    };
    // Empties every slot; with a size, the table takes it (a power of two).
    void ClearPoolSlots(size_t uSize = 0);
    // Puts pool uPool of m_Pools in its slot (it must be absent).
    void InsertPoolSlot(uint32_t uPool);
    size_t SlotOf(const Va2SkidMarkQuad* pPool) const;

    // The pool's record, made when missing; the one at uHint is tried first.
    PoolRecord& RecordFor(const Pool& pool, size_t uHint);

    // Where pool p of m_Pools goes this rebuild, worked out before any pool is laid, so that
    // the pools can be laid in any order (at once on the shared runner when there are many).
    struct PoolPlan {
        uint32_t uFirst = 0;      // its first vertex
        uint32_t uRecord = 0;     // its record in m_aRecords
        uint32_t uWritten = 0;    // vertices it wrote, then recoloured, this rebuild
        uint32_t uRecoloured = 0;
    };
    // The quads of the pool the rebuild lays: active in its set (or all without one) and
    // still active themselves.
    static uint32_t CountLaid(const Pool& pool);
    // Lays pool p from its plan's first vertex, leaving its record and its plan's counts up to
    // date; the vertex after its last.
    uint32_t LayPool(size_t p);

    Brenmor::StrongPtr<Brenmor::Graphics::Material> m_spMaterial;
    std::string m_sDiffuseMap;
    bool m_bHasGeometry = false;
    uint32_t m_uMaxVertices = 0;
    std::vector<Va2SkidMarkVertex> m_vertices; // the dynamic vertex buffer, sized once
    uint32_t m_uPrimitiveCount = 0;            // triangles of the one draw command
    std::vector<Pool> m_Pools;                 // handed in since the last rebuild
    std::vector<PoolSlot> m_aPoolSlots;        // see PoolSlot; twice as many as m_Pools or more
    uint32_t m_uSlotGeneration = 1;
    int m_iSlotShift = 64;                     // 64 - log2 of the slot count
    std::vector<PoolRecord> m_aRecords;        // by pool, kept from rebuild to rebuild
    std::vector<PoolPlan> m_aPlans;            // by pool of m_Pools, for the rebuild under way
    std::vector<uint32_t> m_aChunkEnds;        // pools laid together: the end of each run of them
    uint64_t m_uRebuilds = 0;                  // rebuilds since the buffer was made
    uint32_t m_uWrittenVertices = 0;
    uint32_t m_uRecolouredVertices = 0;
    uint64_t m_uLastFrame = 0;
    bool m_bRendered = false;                  // m_uLastFrame is valid
};
