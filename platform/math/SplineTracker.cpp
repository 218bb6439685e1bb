#include "platform/math/SplineTracker.h"

namespace Brenmor::GameServices {

SplinePosition SplineTracker::Project(const CatmullSpline& spline, const Math::Vector3& position)
{
    for (Entry& entry : m_entries) {
        if (entry.pSpline != &spline || entry.uBuildId != spline.GetBuildId())
            continue;
        // the same place: the answer already found (a NaN position is never the same place)
        if (entry.position.x == position.x && entry.position.y == position.y && entry.position.z == position.z)
            return entry.result;
        entry.position = position;
        entry.result = spline.GetPositionOnSpline(position, entry.result.iSegment, entry.neighbourhood);
        return entry.result;
    }
    Entry& entry = m_entries[static_cast<size_t>(m_iNextSlot)];
    m_iNextSlot = (m_iNextSlot + 1) % kCurves;
    entry.pSpline = &spline;
    entry.uBuildId = spline.GetBuildId();
    entry.position = position;
    entry.neighbourhood = SplineNeighbourhood();
    entry.result = spline.GetPositionOnSpline(position, -1, entry.neighbourhood);
    return entry.result;
}

} // namespace Brenmor::GameServices
