#pragma once
// Where one mover (a car) is on the curves it is measured against. The race, the AI, the HUD,
// the co-driver, the tunnel and the scripts all ask where the car is on the racing line in
// the same frame; the curve is searched once per position of the car, every later question
// about the same position gets the same answer, and a new position is searched from the
// segment the car was found on last time (the answer is the curve's own projection either way).
#include <array>
#include <cstdint>

#include "platform/math/CatmullSpline.h"

namespace Brenmor::GameServices {

class SplineTracker {
public:
    // As spline.GetPositionOnSpline(position).
    SplinePosition Project(const CatmullSpline& spline, const Math::Vector3& position);
    // The same with the curve's point and direction there (as spline.ProjectOnSpline gives
    // them): a car's line searches read both every frame.
    SplineProjection ProjectWithPoint(const CatmullSpline& spline, const Math::Vector3& position);
    // Forgets every curve (a new level brings new ones).
    void Clear() { m_entries = {}; }

private:
    // A car is measured against a handful of curves: the stage's sections, its AI line.
    static constexpr int kCurves = 4;
    struct Entry {
        const CatmullSpline* pSpline = nullptr;
        uint32_t uBuildId = 0;
        Math::Vector3 position;
        SplinePosition result;
        // the point and direction at result, once a reader asked for them at this position
        bool bPoint = false;
        Math::Vector3 point;
        Math::Vector3 direction;
        float fDistanceSquare = 0.f;
        SplineNeighbourhood neighbourhood; // the segments around where the car was searched
    };
    // The curve's entry with the position searched on it; bWithPoint: the point and direction too.
    Entry& Search(const CatmullSpline& spline, const Math::Vector3& position, bool bWithPoint);
    std::array<Entry, kCurves> m_entries{};
    int m_iNextSlot = 0; // the slot a new curve takes, round the table
};

} // namespace Brenmor::GameServices
