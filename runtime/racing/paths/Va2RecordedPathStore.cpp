/*
 * Keeps at most one store alive between Create and Destroy, and lets AddPath grow its three lists
 * together.
 */
#include "runtime/racing/paths/Va2RecordedPathStore.h"

Va2RecordedPathStore* Va2RecordedPathStore::s_pInstance = nullptr;

int Va2RecordedPathStore::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new Va2RecordedPathStore();
    return 0;
}

int Va2RecordedPathStore::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}

void Va2RecordedPathStore::AddPath(const std::vector<Brenmor::Math::Vector3>& points, int iActorId)
{
    // An empty recording still gets an entry, with count 0 and a non-null array, so the same index
    // fits all three lists.
    auto pCopy = std::make_unique<Brenmor::Math::Vector3[]>(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        pCopy[i] = points[i];
    m_vPoints.push_back(std::move(pCopy));
    m_viPointCounts.push_back(static_cast<int>(points.size()));
    m_viActorIds.push_back(iActorId);
}
