#pragma once
// Replay component of older levels. It stays known so that such levels load; car replays
// are made by the recorded elements of the car's components instead.
#include "platform/object/Component.h"

class QorVehicleReplay : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorVehicleReplay, Brenmor::GameServices::Component)

public:
    QorVehicleReplay(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // Always refuses (0x10000) after logging that the component is obsolete.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // 0x10000 outside the editor when its actor is not a game car.
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override { return 0; }

    float m_fSamplingTime = -1.f; // s, kept for loading only
};
