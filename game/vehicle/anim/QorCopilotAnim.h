#pragma once
// The co-driver's animation: seated when slow, braced when fast, and a few seconds looking
// down into the pace-note book each time a note is called. The book beside the co-driver
// (the sibling actor "PaceNoteBook") plays the matching state. Uses the component base table.
#include "platform/object/Component.h"

class QorVehicle;

namespace Brenmor::GameServices {
class AnimAutomate;
}

class QorCopilotAnim : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorCopilotAnim)

public:
    static constexpr const char* kBookActorName = "PaceNoteBook";
    static constexpr float kReadingTime = 5.f;   // s looking at the book per note
    static constexpr float kBracedSpeedKmh = 20.f; // below: seated; above: braced

    QorCopilotAnim(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // Finds the actor's automate and the car on the grandparent; 0x10000 when one is missing.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Finds the book and seats both models; 0x10000 without a book or a book without automate.
    int Start(Brenmor::Game::GameContext& context) override;
    int PostManage(Brenmor::Game::GameContext& context) override;

    // A pace note is called: look down into the book and keep reading for 5 s.
    void ReadPaceNote();

    QorVehicle* m_pCar = nullptr;        // set at post-initialisation (grandparent's car)
    Brenmor::GameServices::AnimAutomate* m_pCopilotAutomate = nullptr;
    Brenmor::GameServices::AnimAutomate* m_pBookAutomate = nullptr; // of the "PaceNoteBook" actor
    float m_fReadingTimer = 0.f;         // s left looking at the book
};
