/*
 * Stores plant instances and their types, and answers which instances lie in a chunk of the ground
 * or inside an oriented box. Adding an instance or changing the grid just sets a dirty flag; the
 * chunk lists and the sorted search cells are rebuilt together by the next read that needs them.
 * Chunk readers get instances grouped by type, while box searches use the search cells to narrow
 * the candidates and then test each one exactly. The caches and the candidate list are shared by
 * these calls, even const ones, so concurrent reads need outside locking.
 */
#include "platform/world/GenericInstanceSpawner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Brenmor::Game {

GenericInstanceSpawner* GenericInstanceSpawner::s_pInstance = nullptr;

GenericInstanceSpawner::GenericInstanceSpawner()
{
    // The newest spawner becomes the current one.
    s_pInstance = this;
}

GenericInstanceSpawner::~GenericInstanceSpawner()
{
    // Guarded so that destroying an older spawner does not clear the pointer to a newer one.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

GenericInstance& GenericInstanceSpawner::AddInstance(const Math::Vector3& position, int iParticleEffect)
{
    GenericInstance& instance = m_instances.emplace_back();
    instance.position = position;
    instance.iParticleEffect = iParticleEffect;
    // Set on adding alone: a position or type changed through the returned reference after the
    // lists are built does not refresh them.
    m_bChunksDirty = true;
    return instance;
}

GenericInstance& GenericInstanceSpawner::AddInstance(const Math::Vector3& position, int iParticleEffect,
                                                     uint16_t uType, float fScale)
{
    GenericInstance& instance = AddInstance(position, iParticleEffect);
    // An unknown type falls back to 0, so the stored index needs no later correction.
    instance.uType = uType < m_types.size() ? uType : 0;
    // clamp: the 16-bit scale holds 0..50; NaN reads as 0
    const float fSteps = std::isfinite(fScale) ? std::clamp(fScale / kScaleUnit, 0.f, 65535.f) : 0.f;
    // Rounds to the nearest step. An infinite factor was turned into 0 above, not into the largest
    // scale.
    instance.uScale = static_cast<uint16_t>(std::lround(fSteps));
    return instance;
}

uint16_t GenericInstanceSpawner::AddType(float fModelHeight)
{
    // Type indices are 16 bits wide: with 65536 types present the last index, 65535, is taken, and
    // further calls share type 0.
    if (m_types.size() > 0xFFFFu)
        return 0;
    GenericInstanceType& type = m_types.emplace_back();
    type.bHasModel = std::isfinite(fModelHeight) && fModelHeight > 0.f;
    type.fModelHeight = type.bHasModel ? fModelHeight : 0.f;
    return static_cast<uint16_t>(m_types.size() - 1);
}

const GenericInstanceType* GenericInstanceSpawner::GetGenericInstanceType(uint16_t uType) const
{
    return uType < m_types.size() ? &m_types[uType] : nullptr;
}

void GenericInstanceSpawner::SetChunkGrid(float fMinX, float fMinY, float fChunkSize)
{
    // Refuses a size that is zero, negative or not finite, since the cell functions divide by it;
    // the old grid then stays.
    if (!std::isfinite(fMinX) || !std::isfinite(fMinY) || !std::isfinite(fChunkSize) || !(fChunkSize > 0.f))
        return;
    m_fGridMinX = fMinX;
    m_fGridMinY = fMinY;
    m_fChunkSize = fChunkSize;
    m_bChunksDirty = true;
}

// Numbers chunks row by row, y choosing the row and x the column. With a grid starting at (0, 0)
// and chunks of 100, the point (250, 130) falls in column 2, row 1, as long as the grid has that
// many rows.
int GenericInstanceSpawner::GetInstanceChunkIndex(const Math::Vector3& position) const
{
    const auto cell = [this](float fCoordinate, float fMin) {
        const float f = std::floor((fCoordinate - fMin) / m_fChunkSize);
        if (!(f >= 0.f)) // NaN too
            return 0;
        // Compared as a float before the cast, because converting a float too large for int is
        // undefined.
        return f >= static_cast<float>(kChunkRows - 1) ? kChunkRows - 1 : static_cast<int>(f);
    };
    return cell(position.y, m_fGridMinY) * kChunkRows + cell(position.x, m_fGridMinX);
}

// Works like the chunk lookup, with the chunk's side divided by kSearchCellsPerChunk. The result
// never falls as the coordinate grows, which lets a box search treat its two edges as the ends of
// a cell range.
int GenericInstanceSpawner::SearchCell(float fCoordinate, float fMin) const
{
    const float f = std::floor((fCoordinate - fMin) / (m_fChunkSize / static_cast<float>(kSearchCellsPerChunk)));
    if (!(f >= 0.f)) // NaN too
        return 0;
    return f >= static_cast<float>(kSearchRows - 1) ? kSearchRows - 1 : static_cast<int>(f);
}

void GenericInstanceSpawner::UpdateChunks() const
{
    if (!m_bChunksDirty)
        return;
    m_bChunksDirty = false;
    m_chunks.clear();
    // per chunk, the instances of each type in placement order, types in order of first appearance
    std::map<int, std::vector<std::vector<const GenericInstance*>>> byChunk;
    std::map<int, std::vector<uint16_t>> typeOrder;
    // Entry k of order names the type whose instances are in entry k of lists, so both must grow
    // together. Instances a, b, c of types 2, 5, 2 in one chunk give order 2, 5 and lists (a, c)
    // and (b).
    for (const GenericInstance& instance : m_instances) {
        const int iChunk = GetInstanceChunkIndex(instance.position);
        std::vector<uint16_t>& order = typeOrder[iChunk];
        std::vector<std::vector<const GenericInstance*>>& lists = byChunk[iChunk];
        const auto it = std::find(order.begin(), order.end(), instance.uType);
        if (it == order.end()) {
            order.push_back(instance.uType);
            lists.emplace_back().push_back(&instance);
        } else {
            lists[static_cast<size_t>(it - order.begin())].push_back(&instance);
        }
    }
    m_aSearchCells.clear();
    m_aSearchCells.reserve(m_instances.size());
    uint32_t uNumber = 0;
    for (const GenericInstance& instance : m_instances) {
        const int iRow = SearchCell(instance.position.y, m_fGridMinY);
        const int iColumn = SearchCell(instance.position.x, m_fGridMinX);
        // uNumber is the instance's index in m_instances, by which the box search finds it again.
        m_aSearchCells.push_back(CellEntry{static_cast<uint32_t>(iRow * kSearchRows + iColumn), uNumber++});
    }
    // Sorted by cell so that a binary search can find the start of a cell range.
    std::sort(m_aSearchCells.begin(), m_aSearchCells.end(), [](const CellEntry& a, const CellEntry& b) {
        return a.uCell != b.uCell ? a.uCell < b.uCell : a.uNumber < b.uNumber;
    });
    for (const auto& [iChunk, lists] : byChunk) {
        Chunk& chunk = m_chunks[iChunk];
        const std::vector<uint16_t>& order = typeOrder[iChunk];
        for (size_t k = 0; k < lists.size(); ++k) {
            // a group counts in 16 bits: a larger crowd of one type spreads over several groups
            for (size_t uFirst = 0; uFirst < lists[k].size(); uFirst += 0xFFFFu) {
                // 70000 plants of one type become groups of 65535 and 4465. The instances are
                // appended in the same order as the groups, so a group begins at the sum of the
                // counts before it.
                const size_t uCount = std::min<size_t>(0xFFFFu, lists[k].size() - uFirst);
                chunk.groups.push_back(ChunkGroup{order[k], static_cast<uint16_t>(uCount)});
                chunk.instances.insert(chunk.instances.end(), lists[k].begin() + static_cast<std::ptrdiff_t>(uFirst),
                                       lists[k].begin() + static_cast<std::ptrdiff_t>(uFirst + uCount));
            }
        }
    }
}

const std::vector<GenericInstanceSpawner::ChunkGroup>& GenericInstanceSpawner::GetChunkGroups(int iChunk) const
{
    // Gives chunks without plants an empty list to refer to. A reference to a filled chunk's
    // groups lasts until the next rebuild, which clears the map.
    static const std::vector<ChunkGroup> s_none;
    UpdateChunks();
    const auto it = m_chunks.find(iChunk);
    return it == m_chunks.end() ? s_none : it->second.groups;
}

const GenericInstance* GenericInstanceSpawner::GetChunkInstance(int iChunk, size_t uIndex) const
{
    UpdateChunks();
    const auto it = m_chunks.find(iChunk);
    // Null marks the end as well as an empty chunk, so a caller can count uIndex up until it
    // appears.
    if (it == m_chunks.end() || uIndex >= it->second.instances.size())
        return nullptr;
    return it->second.instances[uIndex];
}

bool GenericInstanceSpawner::IsInBox(const GenericInstance& instance, const Math::Matrix34& toBox,
                                     const Math::Vector3& h, bool bVisibleOnly)
{
    if (bVisibleOnly && instance.uDisplay == 0)
        return false;
    // In the box's own frame the test is three comparisons, edges included. It looks at the
    // plant's position alone, not at its size.
    const Math::Vector3 p = toBox.TransformPoint(instance.position);
    return std::fabs(p.x) <= h.x && std::fabs(p.y) <= h.y && std::fabs(p.z) <= h.z;
}

std::vector<GenericInstance*> GenericInstanceSpawner::GetInstancesInOBB(const OrientedBox& box, float fScale,
                                                                         bool bVisibleOnly)
{
    std::vector<GenericInstance*> inside;
    const Math::Matrix34 toBox = box.pose.InverseRigid();
    // Scales the box about its centre, as the pose is left as it is.
    const Math::Vector3 h = box.halfExtents * fScale;
    // The box's extent on the ground, a little wider than the corners give (rounding), and
    // the chunks under it: an instance inside the box lies in one of them, as an instance
    // off the grid sits in the edge chunk towards it.
    float fMinX = INFINITY, fMinY = INFINITY, fMaxX = -INFINITY, fMaxY = -INFINITY;
    // The three low bits of i pick the signs: i = 5 (binary 101) is the corner +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        const Math::Vector3 corner = box.pose.TransformPoint(
            Math::Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
        fMinX = std::min(fMinX, corner.x);
        fMaxX = std::max(fMaxX, corner.x);
        fMinY = std::min(fMinY, corner.y);
        fMaxY = std::max(fMaxY, corner.y);
    }
    // The last term grows with distance from the origin, where floats are coarser. Half extents
    // (1, 2, 1) near coordinate 1000 give 0.01 + 0.008 + 0.01 = 0.028.
    const float fMargin = 0.01f + 2e-3f * (std::fabs(h.x) + std::fabs(h.y) + std::fabs(h.z)) +
                          1e-5f * std::max({std::fabs(fMinX), std::fabs(fMaxX), std::fabs(fMinY), std::fabs(fMaxY)});
    // The corners bound the box only for axes that are (nearly) a rotation, as a body's are.
    const Math::Vector3 axes[3] = {box.pose.xAxis, box.pose.yAxis, box.pose.zAxis};
    // Checks that the axes have unit length and are perpendicular, within 1e-3. A NaN axis fails
    // the comparison too and leads to the full scan.
    bool bRotation = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            bRotation = bRotation && std::fabs(axes[i].Dot(axes[j]) - (i == j ? 1.f : 0.f)) <= 1e-3f;
    const bool bFinite = bRotation && std::isfinite(fMinX) && std::isfinite(fMaxX) && std::isfinite(fMinY) &&
                         std::isfinite(fMaxY) && std::isfinite(fMargin);
    constexpr int kMostChunksSearched = 64; // a larger box is served by going over every instance
    if (bFinite) {
        const int iFirst = GetInstanceChunkIndex(Math::Vector3(fMinX - fMargin, fMinY - fMargin, 0.f));
        const int iLast = GetInstanceChunkIndex(Math::Vector3(fMaxX + fMargin, fMaxY + fMargin, 0.f));
        const int iRow0 = iFirst / kChunkRows, iColumn0 = iFirst % kChunkRows;
        const int iRow1 = iLast / kChunkRows, iColumn1 = iLast % kChunkRows;
        // Three rows by four columns make 12 chunks and are searched; nine by eight make 72 and go
        // to the full scan.
        if ((iRow1 - iRow0 + 1) * (iColumn1 - iColumn0 + 1) <= kMostChunksSearched) {
            UpdateChunks();
            m_aCandidates.clear();
            // the same range in the search grid's cells, row by row
            const int iCellRow0 = SearchCell(fMinY - fMargin, m_fGridMinY);
            const int iCellRow1 = SearchCell(fMaxY + fMargin, m_fGridMinY);
            const int iCellColumn0 = SearchCell(fMinX - fMargin, m_fGridMinX);
            const int iCellColumn1 = SearchCell(fMaxX + fMargin, m_fGridMinX);
            // Cells of one row have consecutive numbers, so each row takes one binary search and a
            // walk up to uLast.
            for (int iRow = iCellRow0; iRow <= iCellRow1; ++iRow) {
                const uint32_t uFirst = static_cast<uint32_t>(iRow * kSearchRows + iCellColumn0);
                const uint32_t uLast = static_cast<uint32_t>(iRow * kSearchRows + iCellColumn1);
                auto it = std::lower_bound(m_aSearchCells.begin(), m_aSearchCells.end(), uFirst,
                                           [](const CellEntry& e, uint32_t uCell) { return e.uCell < uCell; });
                for (; it != m_aSearchCells.end() && it->uCell <= uLast; ++it)
                    m_aCandidates.push_back(it->uNumber);
            }
            // Without this the order would follow the cells; sorted, the result has the same order
            // as the full scan.
            std::sort(m_aCandidates.begin(), m_aCandidates.end()); // placement order
            for (const uint32_t uNumber : m_aCandidates) {
                GenericInstance& instance = m_instances[uNumber];
                if (IsInBox(instance, toBox, h, bVisibleOnly))
                    inside.push_back(&instance);
            }
            return inside;
        }
    }
    // Needs neither grid nor caches, so it also serves boxes with skewed axes or bounds that are
    // not finite.
    for (GenericInstance& instance : m_instances)
        if (IsInBox(instance, toBox, h, bVisibleOnly))
            inside.push_back(&instance);
    return inside;
}

} // namespace Brenmor::Game
