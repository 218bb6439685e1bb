#include "game/vehicle/fx/QorFXLakeTrigger.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorFXLakeTrigger, "QorFXLakeTrigger", Brenmor::GameServices::TriggerBase)
QMU_IMPLEMENT_TYPE(QorFXLakeTriggerAction, "QorFXLakeTriggerAction", Brenmor::GameServices::TriggerAction)

QorFXLakeTrigger::QorFXLakeTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : TriggerBase(owner, desc)
{
}

QorFXLakeTrigger::~QorFXLakeTrigger() = default;

QorFXLakeTriggerAction::QorFXLakeTriggerAction(Brenmor::GameServices::Actor& owner,
                                               Brenmor::GameServices::CreationDesc& desc)
    : TriggerAction(owner, desc)
{
}

QorFXLakeTriggerAction::~QorFXLakeTriggerAction() = default;

void QorFXLakeTriggerAction::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorFXLakeTriggerAction> t;
    if (!t.IsNew())
        return;
    t.Field("Water Color", &QorFXLakeTriggerAction::m_waterColor);
}
