#pragma once
// The action of a race portal (start line, end line or checkpoint): turns a crossing found
// by the portal's trigger into a race event on the race it names.
#include "platform/object/ComponentBases.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/race/Va2PortalEnums.h"

class Va2Race;

class Va2PortalAction : public Brenmor::GameServices::TriggerAction {
    QMU_DECLARE_COMPONENT(Va2PortalAction, Brenmor::GameServices::TriggerAction)

public:
    Va2PortalAction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2PortalAction() override;

    // A portal is numbered and switched by its race path: its own start and stop do nothing.
    int Start(Brenmor::Game::GameContext& context) override { return 0; }
    int Stop(Brenmor::Game::GameContext& context) override { return 0; }
    // Crossings come from the portal trigger's flags (OnTrigger), not from raw volume reports.
    void OnTriggered(const Brenmor::GameServices::TriggerInfo& info) override {}

    // A crossing of the car on pActor with the trigger flag (1 normal, 4 reverse); pSource
    // is not used. Reports it to the race while it is racing; always true.
    virtual bool OnTrigger(Brenmor::GameServices::Actor* pActor, Brenmor::GameServices::Component* pSource,
                           int iFlags);

    // The race the "Race" property names, or null.
    Va2Race* ResolveRace() const;

    int GetPortalId() const { return m_iID; }
    int GetPortalType() const { return m_type.GetIntValue(); }

    Brenmor::GameServices::EntityProperty m_race; // the Va2Race that receives the events
    Va2PortalType m_type{Va2PortalType::StartLine};
    int m_iID = -1;                               // number in the race path: start line -1, checkpoints 0, 1, ...
};
