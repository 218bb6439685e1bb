#include "game/world/QorTunnel.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorTunnel, "QorTunnel", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(QorTunnelPortal, "QorTunnelPortal", Brenmor::GameServices::Component)

QorTunnel::QorTunnel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorTunnel::~QorTunnel() = default;

void QorTunnel::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorTunnel> t;
    if (!t.IsNew())
        return;
    t.Field("Tunnel Portal Start", &QorTunnel::m_portalStart);
    t.Field("Tunnel Portal End", &QorTunnel::m_portalEnd);
}

QorTunnelPortal::QorTunnelPortal(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    // Portals update after everything else.
    m_iOrder = 1000;
}

QorTunnelPortal::~QorTunnelPortal() = default;
