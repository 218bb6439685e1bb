#pragma once
// A trackside camera placed along the stage: knows where it stands along the racing line
// and how far around that point it may take over.
#include "platform/math/Vector.h"
#include "platform/object/Component.h"

namespace Brenmor::GameServices {
class CatmullSpline;
}

class Va2ScenaricCamera : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2ScenaricCamera, Brenmor::GameServices::Component)

public:
    Va2ScenaricCamera(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // Places the camera on the stage's racing line: its distance along it and the two
    // ends of its range (distance +- trigger range).
    // A route whose sections are not built yet (it starts later) places the camera on the
    // first frame instead.
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Editor: turns the actor toward its point on the line and draws its range.
    int DrawGizmo(const Brenmor::GameServices::ViewContext& view) override;

    float GetDistanceAlong() const { return m_fDistanceAlong; }
    const Brenmor::Math::Vector3& GetRangeStart() const { return m_rangeStart; }
    const Brenmor::Math::Vector3& GetRangeEnd() const { return m_rangeEnd; }

    bool m_bIsEnabled = true;
    bool m_bFollowTarget = true;   // look at the followed car, else along the actor's -Y axis
    float m_fTriggerRange = 0.f;   // m along the racing line on each side

protected:
    // Distance along the spline and the two range ends, from the actor's place.
    void PlaceOnSpline(const Brenmor::GameServices::CatmullSpline& spline);

    float m_fDistanceAlong = 0.f;  // m along the racing line, computed at start
    Brenmor::Math::Vector3 m_rangeStart{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_rangeEnd{0.f, 0.f, 0.f};
    bool m_bPlacePending = false; // the route was not built at start
};
