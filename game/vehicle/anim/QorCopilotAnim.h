#pragma once
// The co-driver's animation: reading the pace-note book and reacting to speed. Uses the
// component base table.
#include "platform/object/Component.h"

class QorVehicle;

class QorCopilotAnim : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorCopilotAnim)

public:
    QorCopilotAnim(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    QorVehicle* m_pCar = nullptr;        // set at post-initialisation (grandparent's car)
    void* m_pCopilotAutomate = nullptr;
    void* m_pBookAutomate = nullptr;     // of the "PaceNoteBook" actor
    float m_fReadingTimer = 0.f;         // s left looking at the book
};
