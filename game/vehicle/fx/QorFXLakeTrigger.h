#pragma once
// Fords, lakes and rivers a car can drive through. QorFXLakeTrigger is the volume over
// the water (its actor's box, flattened and stretched); QorFXLakeTriggerAction hands a car
// in the volume the water's surface (level, at the height of its actor) and colour, and
// takes the car out of the water when it leaves. The car decides whether its wheels are
// under the surface; its drive train hears the result as aquaplaning.
#include "platform/math/Color.h"
#include "platform/object/ComponentBases.h"

class QorFXLakeTrigger : public Brenmor::GameServices::TriggerBase {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorFXLakeTrigger)

public:
    QorFXLakeTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorFXLakeTrigger() override;

    // The inverse of the actor's world matrix scaled by (0.5, 0.5, 2): points are tested in
    // the unit box of that frame.
    void ComputeTriggerMatrix() override;
};

class QorFXLakeTriggerAction : public Brenmor::GameServices::TriggerAction {
    QMU_DECLARE_COMPONENT(QorFXLakeTriggerAction, Brenmor::GameServices::TriggerAction)

public:
    static constexpr int kEventEnter = 2;
    static constexpr int kEventLeave = 4;

    QorFXLakeTriggerAction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorFXLakeTriggerAction() override;

    // One trigger notification for the actor: enter (2) hands the car the water, leave (4)
    // takes it out, any other kind changes nothing. Always true.
    bool DoTrigger(Brenmor::GameServices::Actor* pActor, Brenmor::GameServices::Component* pTrigger, int iEvent);
    void OnTriggered(const Brenmor::GameServices::TriggerInfo& info) override;
    // The reports of a physics trigger volume on the same actor.
    void OnTriggerPhysics(const Brenmor::GameServices::TriggerInfo& info) override;

    Brenmor::Math::Color m_waterColor{0.9f, 0.9f, 0.9f, 1.f}; // "Water Color"
};
