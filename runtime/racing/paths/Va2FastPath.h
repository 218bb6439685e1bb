#pragma once
// A racing line: a Catmull-Rom curve through the children of a path actor (the actor
// carries a Va2FastPathComp, each child is a control point). The AI follows it, cameras
// fly along it and multi-paths chain several into a stage route. The path is built once
// from the actors as they are; moving them afterwards needs a new path.
#include <memory>
#include <vector>

#include "platform/math/CatmullSpline.h"
#include "platform/math/SplineTracker.h"
#include "runtime/racing/paths/Va2PathProjection.h"

namespace Brenmor::GameServices {
class Actor;
}

class Va2FastPath {
public:
    // A path without a curve (projections fail, moving stays at the zero vector).
    Va2FastPath() = default;
    // The curve through the actor's children in their order, closed when the actor's
    // path component says "Loop". No children: no curve.
    explicit Va2FastPath(const Brenmor::GameServices::Actor& pathActor);
    virtual ~Va2FastPath();
    Va2FastPath(const Va2FastPath&) = delete;
    Va2FastPath& operator=(const Va2FastPath&) = delete;

    // Fills out with the nearest point of the curve; invalid without at least two control
    // points.
    void Project(const Brenmor::Math::Vector3& position, Va2PathProjection& out) const;
    // The same for a car: the search goes through the car's tracker, which answers a position
    // it already projected and starts a new one where the car was last found.
    void Project(const Brenmor::Math::Vector3& position, Va2PathProjection& out,
                 Brenmor::GameServices::SplineTracker& tracker) const;
    // Advances the cursor's distance along by fStep metres (may be negative) and returns
    // the point there. A loop wraps once past its end; an open line is extended straight
    // on along its end direction. No control point: the zero vector; one: that point (the
    // cursor is left alone in both cases).
    Brenmor::Math::Vector3 MoveOnPath(Va2PathProjection& cursor, float fStep) const;
    // Smallest squared distance from the position to the control polygon (the straight
    // segments between control points, closing segment included on a loop); 0 without
    // control points.
    float MinSquaredDistanceToPolygon(const Brenmor::Math::Vector3& position) const;
    // True when the position is on the right of the line at the projection (or on it),
    // looking along the line with the given up vector.
    static bool IsOnRightSide(const Brenmor::Math::Vector3& position, const Va2PathProjection& projection,
                              const Brenmor::Math::Vector3& up);

    const Brenmor::GameServices::CatmullSpline* GetSpline() const { return m_pSpline.get(); }
    int GetCpCount() const { return m_pSpline ? m_pSpline->GetCpCount() : 0; }
    // Total length of the curve, 0 without one.
    float GetLength() const { return m_pSpline ? m_pSpline->m_fLength : 0.f; }
    bool IsClosed() const { return m_bClosed; }
    // The AI path set closes its paths after building them.
    void SetClosed(bool bClosed) { m_bClosed = bClosed; }

protected:
    // Fills out from the curve's point where; invalid (its section kept) without a curve.
    void Fill(const Brenmor::Math::Vector3& position, const Brenmor::GameServices::SplinePosition& where,
              Va2PathProjection& out) const;
    // Fills out from a projection that comes with the curve's point and direction.
    static void Fill(const Brenmor::GameServices::SplineProjection& found, Va2PathProjection& out);

    std::unique_ptr<Brenmor::GameServices::CatmullSpline> m_pSpline; // null when the actor had no children
    bool m_bClosed = false; // includes the closing segment in the polygon distance
};

// A racing line whose control points carry one number each (a Va2FastValuePathComp's
// "Value"); a multi-path reads them as respawn marks.
class Va2FastValuePath : public Va2FastPath {
public:
    Va2FastValuePath() = default;
    explicit Va2FastValuePath(const Brenmor::GameServices::Actor& pathActor);

    // The number of control point i; 0 for an index outside the path. Children without a
    // value component leave their slots at the end, holding 0.
    float GetValue(int iIndex) const;
    int GetValueCount() const { return static_cast<int>(m_afValues.size()); }

private:
    std::vector<float> m_afValues; // one per control point, packed in child order
};
