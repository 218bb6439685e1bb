#include "game/vehicle/QorRespawnTriggerAction.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorRespawnTriggerAction, "QorRespawnTriggerAction", Brenmor::GameServices::Component)

QorRespawnTriggerAction::QorRespawnTriggerAction(Brenmor::GameServices::Actor& owner,
                                                 Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorRespawnTriggerAction::~QorRespawnTriggerAction() = default;

void QorRespawnTriggerAction::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorRespawnTriggerAction> t;
    if (!t.IsNew())
        return;
    t.Field("Penalty only", &QorRespawnTriggerAction::m_bPenaltyOnly);
    t.Field("Penalty time", &QorRespawnTriggerAction::m_iPenaltyTime);
}
