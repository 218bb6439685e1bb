#pragma once
// The trigger volume of a race portal: decides from a car's last two positions whether and
// in which direction it crossed the gate rectangle. The cars the physics trigger reports
// inside the volume are tested once a frame, after the physics steps, and a crossing is
// handed to the portal's actions on the same actor.
#include <cstdint>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/object/ComponentBases.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/race/Va2PortalEnums.h"

class Va2PortalTrigger : public Brenmor::GameServices::TriggerBase {
    QMU_DECLARE_COMPONENT(Va2PortalTrigger, Brenmor::GameServices::TriggerBase)

public:
    // Frames a car the volume reported leaving is still tested (see m_vInside).
    static constexpr int kLeaveGraceFrames = 30;
    // Trigger flags a crossing answers.
    enum CrossingFlags : uint32_t { CROSS_NONE = 0, CROSS_NORMAL = 1, CROSS_REVERSE = 4 };

    Va2PortalTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2PortalTrigger() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    // A portal stays in place between races: nothing to undo.
    int Stop(Brenmor::Game::GameContext& context) override { return 0; }
    int Manage(Brenmor::Game::GameContext& context) override;
    int DrawGizmo(const Brenmor::GameServices::ViewContext& view) override;
    void OnTriggerPhysics(const Brenmor::GameServices::TriggerInfo& info) override;

    // CROSS_NORMAL or CROSS_REVERSE when the car on the actor crossed the gate between its
    // previous frame's position and its position now, in a direction "Side" accepts;
    // CROSS_NONE otherwise (also for an actor that is not a car).
    uint32_t ComputeFlags(Brenmor::GameServices::Actor* pActor) override;

    // The gate from the actor's world transform: corners A and B at (+x, -z) and (-x, +z)
    // of its scaled axes, the edges from B and the unit normal.
    void ComputeGeometry();
    // Whether the move from P0 to P1 passes through the gate from the normal's side to the
    // other side. A move that ends on the plane has not crossed yet.
    bool Crosses(const Brenmor::Math::Vector3& p0, const Brenmor::Math::Vector3& p1) const;

    const Brenmor::Math::Vector3& GetNormal() const { return m_normal; }
    int GetLastCrossing() const { return m_iLastCrossing; }

    Va2PortalShape m_shape{Va2PortalShape::Vertical}; // "Type"
    Va2PortalSide m_side{Va2PortalSide::None};         // "Side"

protected:
    // Hands a crossing to every portal action of the actor.
    void Fire(Brenmor::GameServices::Actor* pActor, uint32_t uFlags);

    // The gate in world space.
    Brenmor::Math::Vector3 m_cornerA{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_cornerB{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_edge1{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_edge2{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_normal{0.f, 0.f, 0.f}; // unit
    int m_iLastCrossing = 0;                         // Va2PortalSide value of the last crossing

    // Cars inside the volume, by component handle so that a car that goes is simply not
    // found. A car the volume reported leaving is still tested for a few frames: a body deep
    // inside a trigger may lose its contact points for a step or two, and a crossing of the
    // gate in that gap must count (the crossing test itself is geometric, so a car really gone
    // crosses nothing).
    struct Inside {
        uint32_t uVehicleHandle = 0;
        int iFramesSinceLeave = -1; // -1 while inside
        int iBodiesInside = 0;      // the car's bodies (chassis, hanging parts) in the volume
    };
    std::vector<Inside> m_vInside;
    // The buffer Manage copies m_vInside into (kept between frames for its capacity).
    std::vector<Inside> m_vTested;
};
