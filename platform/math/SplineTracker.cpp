/*
 * Answers projection queries from a small table of curves, each entry holding the last position
 * asked about and what was found there. Both public calls go through Search, which returns a
 * stored answer, searches again from the last segment found, or gives an unknown curve a slot. The
 * entry it returns is a reference into the table, and later calls may overwrite it.
 */
#include "platform/math/SplineTracker.h"

namespace Brenmor::GameServices {

SplineTracker::Entry& SplineTracker::Search(const CatmullSpline& spline, const Math::Vector3& position,
                                            bool bWithPoint)
{
    const auto search = [&](Entry& entry, int iHintSegment) {
        entry.position = position;
        entry.bPoint = bWithPoint;
        // With bPoint false, the entry's point, direction and squared distance are left from an
        // earlier position and must not be read.
        if (!bWithPoint) {
            entry.result = spline.GetPositionOnSpline(position, iHintSegment, entry.neighbourhood);
            return;
        }
        const SplineProjection found = spline.ProjectOnSpline(position, iHintSegment, entry.neighbourhood);
        entry.result = found.where;
        entry.point = found.point;
        entry.direction = found.direction;
        entry.fDistanceSquare = found.fDistanceSquare;
    };
    for (Entry& entry : m_entries) {
        // A changed build id makes the same address count as a new curve, so its old segment and
        // neighbourhood are not reused.
        if (entry.pSpline != &spline || entry.uBuildId != spline.GetBuildId())
            continue;
        // the same place: the answer already found (a NaN position is never the same place)
        if (entry.position.x == position.x && entry.position.y == position.y && entry.position.z == position.z)
            return entry;
        search(entry, entry.result.iSegment);
        return entry;
    }
    Entry& entry = m_entries[static_cast<size_t>(m_iNextSlot)];
    // Slots are taken in turn, 0 to 3 and then 0 again, however recently the replaced entry was
    // used.
    m_iNextSlot = (m_iNextSlot + 1) % kCurves;
    entry.pSpline = &spline;
    entry.uBuildId = spline.GetBuildId();
    // The old neighbourhood belongs to the curve that held this slot before.
    entry.neighbourhood = SplineNeighbourhood();
    search(entry, -1);
    return entry;
}

SplinePosition SplineTracker::Project(const CatmullSpline& spline, const Math::Vector3& position)
{
    return Search(spline, position, false).result;
}

SplineProjection SplineTracker::ProjectWithPoint(const CatmullSpline& spline, const Math::Vector3& position)
{
    Entry& entry = Search(spline, position, true);
    if (!entry.bPoint) { // found for a reader of the place alone
        spline.GetPosDirAtProjectedDistance(entry.result.iSegment, entry.result.fT, entry.point, entry.direction);
        entry.fDistanceSquare = Math::VectorDistanceSquare(position, entry.point);
        entry.bPoint = true;
    }
    SplineProjection out;
    out.where = entry.result;
    out.point = entry.point;
    out.direction = entry.direction;
    out.fDistanceSquare = entry.fDistanceSquare;
    return out;
}

} // namespace Brenmor::GameServices
