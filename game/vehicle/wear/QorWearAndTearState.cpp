/*
 * Wear is grouped by repair type: the mean covers the matching slots, and a repair caps those
 * slots at a target.
 */
#include "game/vehicle/wear/QorWearAndTearState.h"

#include <cmath>

void QorWearAndTearState::Reset()
{
    m_afWear.fill(kUnsetWear);
    m_aiRepairType.fill(-1);
}

float QorWearAndTearState::GetAverageWear(int iRepairType) const
{
    float fSum = 0.f;
    int iCount = 0;
    for (int i = 0; i < kSlots; ++i)
        if (m_aiRepairType[static_cast<size_t>(i)] == iRepairType) {
            fSum += m_afWear[static_cast<size_t>(i)];
            ++iCount;
        }
    return iCount > 0 ? fSum / static_cast<float>(iCount) : 0.f;
}

void QorWearAndTearState::LimitWear(float fTarget, int iRepairType)
{
    for (int i = 0; i < kSlots; ++i) {
        const size_t u = static_cast<size_t>(i);
        if (m_aiRepairType[u] != iRepairType)
            continue;
        // The mean is taken again for each slot, so earlier cuts count; wears 0.8 and 0.2 with
        // target 0.5 already match and stay.
        if (std::fabs(fTarget - GetAverageWear(iRepairType)) > 0.01f && !(m_afWear[u] < fTarget))
            m_afWear[u] = fTarget;
    }
}
