#pragma once
// The engine's spline component: a Catmull-Rom line a level draws through control points
// given in the actor's frame (a route to follow, a line to measure against).
#include <memory>
#include <vector>

#include "platform/math/CatmullSpline.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Component.h"

namespace Brenmor::GameServices {

class Spline : public Component {
    QMU_DECLARE_COMPONENT(Spline, Component)

public:
    static constexpr size_t kMaxPoints = 4096;
    // m: the farthest a control point lies from its actor along any axis, as a level's
    // positions are bounded (beyond it the curve's lengths and squared distances overflow)
    static constexpr float kMaxCoordinate = 1.0e6f;

    Spline(Actor& owner, CreationDesc& desc);
    ~Spline() override;

    // "Points": x y z of each control point (m, in the actor's frame), one after another.
    // A list that is not whole points, holds more than kMaxPoints, a number that is not
    // finite or a coordinate beyond kMaxCoordinate is refused (logged) and the line is
    // unchanged.
    std::vector<float> GetPoints() const { return m_afPoints; }
    void SetPoints(const std::vector<float>& afPoints);
    // "Closed": the line runs from its last point back to its first.
    bool GetClosed() const { return m_bClosed; }
    void SetClosed(const bool& bClosed);

    // The line in the world (the actor's transform applied to its points), rebuilt when the
    // points or the actor's place changed; null with fewer than two points.
    const CatmullSpline* GetWorldSpline() const;

private:
    std::vector<float> m_afPoints;
    bool m_bClosed = false;
    mutable std::unique_ptr<CatmullSpline> m_pWorld; // built on demand
    mutable Math::Matrix34 m_builtAt;                 // the actor's transform it was built for
};

} // namespace Brenmor::GameServices
