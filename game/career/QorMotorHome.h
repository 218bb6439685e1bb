#pragma once
// The service park of a career rally: its menu, submenus and the player's car preview.
// At most one exists. No properties.
#include "platform/object/Component.h"

class QorMotorHome : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorMotorHome, Brenmor::GameServices::Component)

public:
    static QorMotorHome* s_pInstance;

    QorMotorHome(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorMotorHome() override;

    bool m_bPreviewStarted = false; // the car preview was given its car
};
