#pragma once
// The trigger volume of a race portal: decides from a car's last two positions whether and
// in which direction it crossed the gate rectangle.
#include "platform/math/Vector.h"
#include "platform/object/ComponentBases.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/race/Va2PortalEnums.h"

class Va2PortalTrigger : public Brenmor::GameServices::TriggerBase {
    QMU_DECLARE_COMPONENT(Va2PortalTrigger, Brenmor::GameServices::TriggerBase)

public:
    // Trigger flags a crossing answers.
    enum CrossingFlags : uint32_t { CROSS_NONE = 0, CROSS_NORMAL = 1, CROSS_REVERSE = 4 };

    Va2PortalTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2PortalTrigger() override;

    Va2PortalShape m_shape{Va2PortalShape::Vertical}; // "Type"
    Va2PortalSide m_side{Va2PortalSide::None};         // "Side"

protected:
    // The gate in world space, from the trigger box.
    Brenmor::Math::Vector3 m_cornerA{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_cornerB{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_edge1{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_edge2{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_normal{0.f, 0.f, 0.f}; // unit
    int m_iLastCrossing = 0;                         // Va2PortalSide value of the last crossing
};
