#include "game/race/QorStopCarTrigger.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorStopCarTrigger, "QorStopCarTrigger", Brenmor::GameServices::TriggerAction)

QorStopCarTrigger::QorStopCarTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : TriggerAction(owner, desc)
{
}

QorStopCarTrigger::~QorStopCarTrigger() = default;

void QorStopCarTrigger::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorStopCarTrigger> t; // no rows
}
