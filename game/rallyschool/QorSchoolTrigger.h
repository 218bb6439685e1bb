#pragma once
// The volume of a rally-school objective: a box of its "Half Extents" around its actor that
// tells the school actions of the same actor about the cars in it, frame by frame. Unlike
// the physics triggers, which report only entering and leaving, an objective needs every
// frame spent inside as well:
//   - the frame a car enters: event 1 (enter), whatever the flags;
//   - each later frame inside, when "Trigger Flags" holds TRIGGER_ON_STAY (4): event 0;
//   - the frame it leaves, when the flags hold TRIGGER_ON_LEAVE (2): event 4 (exit);
// then ManageTrigger on every action, every frame. A car already inside when the trigger
// starts (or when it forgets its cars) counts as entering on the next frame.
#include <vector>

#include "platform/object/ComponentBases.h"

class QorSchoolAction;

class QorSchoolTrigger : public Brenmor::GameServices::TriggerBase {
    QMU_DECLARE_COMPONENT(QorSchoolTrigger, Brenmor::GameServices::TriggerBase)

public:
    QorSchoolTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorSchoolTrigger() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Finds the cars in the box and tells the actions (see above).
    int Manage(Brenmor::Game::GameContext& context) override;

    // Forgets the cars inside: each counts as entering again on the next frame (what a
    // school action asks while no attempt runs, so that an attempt starts with fresh events).
    void ClearFlags();
    // The world point lies in the box (its faces included).
    bool Contains(const Brenmor::Math::Vector3& point) const;
    // The cars (actors carrying a QorVehicle) found inside on the last frame.
    size_t GetInsideCount() const { return m_insideUIDs.size(); }

private:
    // The school actions of this trigger's actor, in component order.
    std::vector<QorSchoolAction*> GetActions() const;

    std::vector<unsigned long> m_insideUIDs; // UIDs: a car may go away while inside
};
