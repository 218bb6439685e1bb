#pragma once
// Program-wide store of recorded racing-line paths: one entry per finished recording,
// in order of arrival, kept in three lists of the same length (the recorder actor's
// unique id, the number of points, the points).
#include <memory>
#include <vector>

#include "platform/math/Vector.h"

class Va2RecordedPathStore {
public:
    static Va2RecordedPathStore* s_pInstance;

    // Creates the store with three empty lists: 0, or 0x10000 when it exists already.
    static int Create();
    // Frees the three lists and the store and clears the instance pointer: 0, or
    // 0x10000 when there is no store.
    static int Destroy();

    // Appends one entry: a copy of the points with their count and the recorder actor's id.
    void AddPath(const std::vector<Brenmor::Math::Vector3>& points, int iActorId);

    size_t GetPathCount() const { return m_viActorIds.size(); }
    // Entry i in order of arrival (0 / null outside the list).
    int GetActorId(size_t i) const { return i < m_viActorIds.size() ? m_viActorIds[i] : 0; }
    int GetPointCount(size_t i) const { return i < m_viPointCounts.size() ? m_viPointCounts[i] : 0; }
    const Brenmor::Math::Vector3* GetPoints(size_t i) const
    {
        return i < m_vPoints.size() ? m_vPoints[i].get() : nullptr;
    }

private:
    Va2RecordedPathStore() = default;

    std::vector<int> m_viActorIds;                                    // unique id of the recorder's actor
    std::vector<int> m_viPointCounts;                                 // points per recording
    std::vector<std::unique_ptr<Brenmor::Math::Vector3[]>> m_vPoints; // world positions, metres
};
