#pragma once
// A volume that respawns or penalises a car driving into it. A plain component (not a
// trigger action): it owns its own trigger volume and reacts to its reports.
#include <cstdint>

#include "platform/object/Component.h"

class QorRespawnTriggerAction : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorRespawnTriggerAction, Brenmor::GameServices::Component)

public:
    QorRespawnTriggerAction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRespawnTriggerAction() override;

    void* m_pTriggerActor = nullptr;  // the physics volume, made at start
    void* m_pTriggerShape = nullptr;
    int m_iPenaltyTime = 0;           // above 0: a penalty is given
    bool m_bPenaltyOnly = false;      // penalty without respawn
    uint32_t m_uiTriggered = 0;       // a car entered (interlocked)
    Brenmor::GameServices::Actor* m_pTriggeringActor = nullptr;
};
