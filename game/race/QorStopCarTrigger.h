#pragma once
// Trigger action placed where a car must halt (past a stage's finish, at a service park):
// a car entering the trigger loses its controls, so its controller no longer drives it.
// No properties.
#include "platform/object/ComponentBases.h"

class QorStopCarTrigger : public Brenmor::GameServices::TriggerAction {
    QMU_DECLARE_COMPONENT(QorStopCarTrigger, Brenmor::GameServices::TriggerAction)

public:
    QorStopCarTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorStopCarTrigger() override;

    // Nothing to set up or take down: the action only reacts to its trigger.
    int Start(Brenmor::Game::GameContext& context) override { return 0; }
    int Stop(Brenmor::Game::GameContext& context) override { return 0; }

    // One trigger notification for the actor. A racing car (one with race statistics) that
    // is not driven from another machine has its controls switched off and its listeners
    // told of the change; anything else is left alone. Every crossing counts, whatever the
    // flag says. Always true.
    bool DoTrigger(Brenmor::GameServices::Actor* pActor, Brenmor::GameServices::Component* pTrigger, int iFlag);
    void OnTriggered(const Brenmor::GameServices::TriggerInfo& info) override;
    // The reports of a physics trigger volume on the same actor.
    void OnTriggerPhysics(const Brenmor::GameServices::TriggerInfo& info) override;
};
