#pragma once
// Lakes: a trigger volume over the water and, on the same actor, the splash effect of a car
// driving into it, tinted with the water colour.
#include "platform/math/Color.h"
#include "platform/object/ComponentBases.h"

class QorFXLakeTrigger : public Brenmor::GameServices::TriggerBase {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorFXLakeTrigger)

public:
    QorFXLakeTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorFXLakeTrigger() override;
};

class QorFXLakeTriggerAction : public Brenmor::GameServices::TriggerAction {
    QMU_DECLARE_COMPONENT(QorFXLakeTriggerAction, Brenmor::GameServices::TriggerAction)

public:
    QorFXLakeTriggerAction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorFXLakeTriggerAction() override;

    void OnTriggered(const Brenmor::GameServices::TriggerInfo& info) override {}

    bool m_bTriggered = false;
    Brenmor::Math::Color m_waterColor{0.9f, 0.9f, 0.9f, 1.f};
};
