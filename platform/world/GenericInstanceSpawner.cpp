#include "platform/world/GenericInstanceSpawner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Brenmor::Game {

GenericInstanceSpawner* GenericInstanceSpawner::s_pInstance = nullptr;

GenericInstanceSpawner::GenericInstanceSpawner()
{
    s_pInstance = this;
}

GenericInstanceSpawner::~GenericInstanceSpawner()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

GenericInstance& GenericInstanceSpawner::AddInstance(const Math::Vector3& position, int iParticleEffect)
{
    GenericInstance& instance = m_instances.emplace_back();
    instance.position = position;
    instance.iParticleEffect = iParticleEffect;
    m_bChunksDirty = true;
    return instance;
}

GenericInstance& GenericInstanceSpawner::AddInstance(const Math::Vector3& position, int iParticleEffect,
                                                     uint16_t uType, float fScale)
{
    GenericInstance& instance = AddInstance(position, iParticleEffect);
    instance.uType = uType < m_types.size() ? uType : 0;
    // clamp: the 16-bit scale holds 0..50; NaN reads as 0
    const float fSteps = std::isfinite(fScale) ? std::clamp(fScale / kScaleUnit, 0.f, 65535.f) : 0.f;
    instance.uScale = static_cast<uint16_t>(std::lround(fSteps));
    return instance;
}

uint16_t GenericInstanceSpawner::AddType(float fModelHeight)
{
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
    if (!std::isfinite(fMinX) || !std::isfinite(fMinY) || !std::isfinite(fChunkSize) || !(fChunkSize > 0.f))
        return;
    m_fGridMinX = fMinX;
    m_fGridMinY = fMinY;
    m_fChunkSize = fChunkSize;
    m_bChunksDirty = true;
}

int GenericInstanceSpawner::GetInstanceChunkIndex(const Math::Vector3& position) const
{
    const auto cell = [this](float fCoordinate, float fMin) {
        const float f = std::floor((fCoordinate - fMin) / m_fChunkSize);
        if (!(f >= 0.f)) // NaN too
            return 0;
        return f >= static_cast<float>(kChunkRows - 1) ? kChunkRows - 1 : static_cast<int>(f);
    };
    return cell(position.y, m_fGridMinY) * kChunkRows + cell(position.x, m_fGridMinX);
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
    for (const auto& [iChunk, lists] : byChunk) {
        Chunk& chunk = m_chunks[iChunk];
        const std::vector<uint16_t>& order = typeOrder[iChunk];
        for (size_t k = 0; k < lists.size(); ++k) {
            // a group counts in 16 bits: a larger crowd of one type spreads over several groups
            for (size_t uFirst = 0; uFirst < lists[k].size(); uFirst += 0xFFFFu) {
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
    static const std::vector<ChunkGroup> s_none;
    UpdateChunks();
    const auto it = m_chunks.find(iChunk);
    return it == m_chunks.end() ? s_none : it->second.groups;
}

const GenericInstance* GenericInstanceSpawner::GetChunkInstance(int iChunk, size_t uIndex) const
{
    UpdateChunks();
    const auto it = m_chunks.find(iChunk);
    if (it == m_chunks.end() || uIndex >= it->second.instances.size())
        return nullptr;
    return it->second.instances[uIndex];
}

std::vector<GenericInstance*> GenericInstanceSpawner::GetInstancesInOBB(const OrientedBox& box, float fScale,
                                                                         bool bVisibleOnly)
{
    std::vector<GenericInstance*> inside;
    const Math::Matrix34 toBox = box.pose.InverseRigid();
    const Math::Vector3 h = box.halfExtents * fScale;
    for (GenericInstance& instance : m_instances) {
        if (bVisibleOnly && instance.uDisplay == 0)
            continue;
        const Math::Vector3 p = toBox.TransformPoint(instance.position);
        if (std::fabs(p.x) <= h.x && std::fabs(p.y) <= h.y && std::fabs(p.z) <= h.z)
            inside.push_back(&instance);
    }
    return inside;
}

} // namespace Brenmor::Game
