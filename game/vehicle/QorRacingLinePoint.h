#pragma once
// The place of a car's racing line at a distance along it, for the readers that want the
// point alone: the recovery rules (how far the car strayed from the line) and the pace-note
// box (where it runs ahead) ask every frame and never use the curve's direction or data.
#include "platform/math/Vector.h"

namespace Brenmor::GameServices {
class CatmullSpline;
} // namespace Brenmor::GameServices

namespace QorRacingLinePoint {

// The position CatmullSpline::GetPosDirAtDistance gives for that distance, bit for bit,
// without working out the direction beside it. iSegmentHint is the segment this reader's
// last distance was found in (-1 at first) and becomes this distance's segment; the answer
// does not depend on it.
Brenmor::Math::Vector3 AtDistance(const Brenmor::GameServices::CatmullSpline& line, float fDistance,
                                  int& iSegmentHint);

} // namespace QorRacingLinePoint
