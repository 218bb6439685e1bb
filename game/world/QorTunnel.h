#pragma once
// Tunnels of a stage: each tunnel is a pair of portal actors (one start, one end, same
// position in the two lists); the followed car is inside a tunnel between them.
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class QorTunnel : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorTunnel, Brenmor::GameServices::Component)

public:
    struct Section {
        int iTunnel = 0;
        float fStartDistance = 0.f; // m along the stage spline
        float fEndDistance = 0.f;
    };

    QorTunnel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorTunnel() override;

    Brenmor::GameServices::EntityPropertyVector m_portalStart; // QorTunnelPortal actors
    Brenmor::GameServices::EntityPropertyVector m_portalEnd;
    std::vector<Section> m_sections;
    float m_fCarDistance = 0.f; // m along the stage spline
    int m_iCurrentTunnel = -1;  // -1: outside every tunnel
    bool m_bEntered = false;    // on the frame the car enters / leaves a tunnel
    bool m_bLeft = false;
};

// Marker actor at a tunnel's entrance or exit; no properties of its own.
class QorTunnelPortal : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorTunnelPortal)

public:
    QorTunnelPortal(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorTunnelPortal() override;
};
