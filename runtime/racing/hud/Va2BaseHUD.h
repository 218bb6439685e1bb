#pragma once
// The racing library's side of the in-race head-up display: one per stage level, reached
// through s_pInstance (the last one constructed). The race base tells it of race resets;
// the game's HUD derives from it and does the drawing.
#include "platform/object/Component.h"

class Va2BaseHUD : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2BaseHUD, Brenmor::GameServices::Component)

public:
    static Va2BaseHUD* s_pInstance;

    Va2BaseHUD(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2BaseHUD() override;

    // Called by the race when it is put back to pre-start; nothing in the base.
    virtual void OnRaceReset() {}
};
