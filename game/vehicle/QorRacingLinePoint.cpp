#include "game/vehicle/QorRacingLinePoint.h"

#include <algorithm>

#include "platform/math/CatmullSpline.h"

using namespace Brenmor;

namespace QorRacingLinePoint {

Math::Vector3 AtDistance(const GameServices::CatmullSpline& line, float fDistance, int& iSegmentHint)
{
    // the steps of GetPosDirAtDistance up to its position: the segment and parameter of the
    // distance (a line without segments gives segment 0), kept inside the curve
    const GameServices::SplinePosition position = line.DistanceToPosition(fDistance, iSegmentHint);
    int iSegment = position.iSegment < 0 ? 0 : position.iSegment;
    float t = position.fT;
    if (const int iSegments = line.GetSegmentCount(); iSegments > 0) {
        iSegment = std::clamp(iSegment, 0, iSegments - 1);
        t = std::clamp(t, 0.f, 1.f);
    }
    return line.GetPointOnSegment(iSegment, t);
}

} // namespace QorRacingLinePoint
