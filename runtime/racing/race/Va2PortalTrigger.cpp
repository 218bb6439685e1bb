#include "runtime/racing/race/Va2PortalTrigger.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2PortalTrigger, "Va2PortalTrigger", GameServices::TriggerBase)

Va2PortalTrigger::Va2PortalTrigger(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerBase(owner, desc)
{
}

Va2PortalTrigger::~Va2PortalTrigger() = default;

void Va2PortalTrigger::RegisterMembers()
{
    Core::MemberTable<Va2PortalTrigger> t;
    if (!t.IsNew())
        return;
    t.Field("Type", &Va2PortalTrigger::m_shape);
    t.Field("Side", &Va2PortalTrigger::m_side);
}
