#pragma once
// The level's placed vegetation (bushes, branches, flowers, trees): many light instances
// without actors of their own. Each keeps its position, a 16-bit display value (0 hides it,
// for a plant a car has broken), the particle effect kind of its type that shows it
// breaking (0 none), its type and its scale. A type may have a model, whose height makes
// tall plants (trees) out of some types. A level has at most one spawner; while it exists
// GetInstance names it.
// For searches by place the world is cut into a grid of 128 x 128 square chunks; each chunk
// lists its instances grouped by type (type and count per group, the groups' instances one
// after the other in the same order).
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"

namespace Brenmor::Game {

struct GenericInstance {
    Math::Vector3 position;  // world, m
    uint16_t uDisplay = 0xFFFFu;
    int iParticleEffect = 0; // the type's break effect kind, 0 none
    uint16_t uType = 0;      // GenericInstanceSpawner::AddType's number; 0: a plant without a model
    uint16_t uScale = 1311;  // size factor, 65535 standing for 50 (so 1311 is about 1)

    // The world position with its height replaced by fHeight (m): flat searches pass 0.
    void FillPosition(Math::Vector3& outPosition, float fHeight) const
    {
        outPosition = Math::Vector3(position.x, position.y, fHeight);
    }
};

// A kind of plant: its model's height (m at scale 1, > 0) when it has a model.
struct GenericInstanceType {
    bool bHasModel = false;
    float fModelHeight = 0.f; // m
};

// A box: pose (rotation and centre) and half extents along its own axes (m, >= 0).
struct OrientedBox {
    Math::Matrix34 pose;
    Math::Vector3 halfExtents;
};

class GenericInstanceSpawner {
public:
    GenericInstanceSpawner();
    ~GenericInstanceSpawner();
    GenericInstanceSpawner(const GenericInstanceSpawner&) = delete;
    GenericInstanceSpawner& operator=(const GenericInstanceSpawner&) = delete;

    // The level's spawner, null when it has none.
    static GenericInstanceSpawner* GetInstance() { return s_pInstance; }

    static constexpr int kChunkRows = 128;                    // the grid is kChunkRows x kChunkRows
    static constexpr int kChunkCount = kChunkRows * kChunkRows;  // chunk index = row * 128 + column
    static constexpr float kScaleUnit = 50.f / 65535.f;          // size factor of one step of uScale

    GenericInstance& AddInstance(const Math::Vector3& position, int iParticleEffect);
    // An instance of a type (AddType's number) at a size factor (0..50, rounded to uScale).
    GenericInstance& AddInstance(const Math::Vector3& position, int iParticleEffect, uint16_t uType, float fScale);
    // A new type: with a model of that height (m, > 0 and finite), or without a model (0 or
    // anything else). Type 0 is the plain plant without a model. Past 65535 types every new
    // one is type 0.
    uint16_t AddType(float fModelHeight);
    // The type of that number; null for a number never given.
    const GenericInstanceType* GetGenericInstanceType(uint16_t uType) const;

    // The grid: the world corner of chunk 0 (smallest x and y, m) and a chunk's side (m, > 0).
    // By default it spans -8192..8192 m in x and y with chunks of 128 m. A side that is not
    // a positive finite number, or a corner that is not finite, changes nothing.
    void SetChunkGrid(float fMinX, float fMinY, float fChunkSize);
    // The chunk under a position; positions off the grid take the nearest edge chunk.
    int GetInstanceChunkIndex(const Math::Vector3& position) const;
    struct ChunkGroup {
        uint16_t uType = 0;
        uint16_t uCount = 0;
    };
    // The groups of a chunk in the order their types first appear there; empty for a chunk
    // without instances or an index off the grid.
    const std::vector<ChunkGroup>& GetChunkGroups(int iChunk) const;
    // Instance uIndex of the chunk, counted over its groups one after the other; null past the end.
    const GenericInstance* GetChunkInstance(int iChunk, size_t uIndex) const;
    // The instances inside the box shrunk by the scale (0..1), in placement order; with
    // bVisibleOnly, hidden ones (display value 0) are left out.
    std::vector<GenericInstance*> GetInstancesInOBB(const OrientedBox& box, float fScale, bool bVisibleOnly);
    size_t GetInstanceCount() const { return m_instances.size(); }

private:
    struct Chunk {
        std::vector<ChunkGroup> groups;
        std::vector<const GenericInstance*> instances; // in group order
    };
    // Whether the instance is inside the box of world-to-box transform toBox and half extents h.
    static bool IsInBox(const GenericInstance& instance, const Math::Matrix34& toBox, const Math::Vector3& h,
                        bool bVisibleOnly);
    // Sorts the instances into their chunks again when some were added since.
    void UpdateChunks() const;
    // The row (from fMin = m_fGridMinY) or column (from m_fGridMinX) of the search grid's cell
    // under a coordinate; off the grid the nearest edge cell. Never decreases as the
    // coordinate grows, so the cells between those of a range's ends hold all of it.
    int SearchCell(float fCoordinate, float fMin) const;

    static GenericInstanceSpawner* s_pInstance;
    std::deque<GenericInstance> m_instances; // a deque: references stay valid as plants are added
    std::vector<GenericInstanceType> m_types{GenericInstanceType{}}; // by number; 0 has no model
    float m_fGridMinX = -8192.f;  // m
    float m_fGridMinY = -8192.f;  // m
    float m_fChunkSize = 128.f;   // m
    mutable std::map<int, Chunk> m_chunks; // chunks holding instances, by index
    mutable bool m_bChunksDirty = false;
    std::vector<uint32_t> m_aCandidates; // GetInstancesInOBB's instances of the cells under the box, kept
    // A finer grid for the box search over the chunks' extent, kSearchCellsPerChunk cells to a
    // chunk's side (8 m for 128 m chunks): a car's box covers a few cells where it covers
    // hundreds of plants of a chunk. Every instance's number under its cell, sorted by cell
    // (row x kSearchRows + column) then number; rebuilt with the chunks.
    static constexpr int kSearchCellsPerChunk = 16;
    static constexpr int kSearchRows = kChunkRows * kSearchCellsPerChunk;
    struct CellEntry {
        uint32_t uCell;
        uint32_t uNumber;
    };
    mutable std::vector<CellEntry> m_aSearchCells;
};

} // namespace Brenmor::Game
