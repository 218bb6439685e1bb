#pragma once
// Editor tool of a special stage: loads the stage's pace notes and places the co-driver
// trigger actors along the stage spline.
#include <vector>

#include "game/copilot/QorCopilotData.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class QorPaceNotesBuilder : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorPaceNotesBuilder, Brenmor::GameServices::Component)

public:
    QorPaceNotesBuilder(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorPaceNotesBuilder() override;

    // Editor actions: place the trigger actors again; read the stage's notes again.
    void Rebuild();
    void Reload();

    int m_iSS = 0;                                 // number of the special stage
    std::vector<QorCopilotData> m_notes;           // the builder's own notes, empty until loaded
    Brenmor::GameServices::EntityProperty m_spline; // actor with the stage spline
};
