#include "runtime/racing/race/Va2PortalAction.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2PortalAction, "Va2PortalAction", GameServices::TriggerAction)

Va2PortalAction::Va2PortalAction(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerAction(owner, desc)
{
}

Va2PortalAction::~Va2PortalAction() = default;

void Va2PortalAction::RegisterMembers()
{
    Core::MemberTable<Va2PortalAction> t;
    if (!t.IsNew())
        return;
    t.Field("Race", &Va2PortalAction::m_race);
    t.Field("Type", &Va2PortalAction::m_type);
    t.Field("ID", &Va2PortalAction::m_iID);
}
