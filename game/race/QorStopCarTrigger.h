#pragma once
// Trigger action placed where a car must halt: a car entering the trigger loses its
// controls. No properties.
#include "platform/object/ComponentBases.h"

class QorStopCarTrigger : public Brenmor::GameServices::TriggerAction {
    QMU_DECLARE_COMPONENT(QorStopCarTrigger, Brenmor::GameServices::TriggerAction)

public:
    QorStopCarTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorStopCarTrigger() override;

    void OnTriggered(const Brenmor::GameServices::TriggerInfo& info) override {}
};
